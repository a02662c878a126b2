#pragma once

#include "core/can/canid.h"
#include "core/can/cansignaldef.h"
#include "core/can/j1939.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace vtl {

// The messages of one DBC file. Built once by the reader, then shared read-only
// (QSharedPointer<const CanDatabase>) by every link and dialog that uses the file.
struct CanDatabase
{
    QList<CanMessageDef> messages; // in the order of their BO_ statements
    QStringList warnings;          // one per skipped statement or refused setting
    QHash<quint64, int> indexById; // canIdKey -> position; a later message wins
    QHash<QString, int> indexByName;
    J1939IdIndex j1939Index; // every extended message

    const CanMessageDef *messageByExactId(const CanId &id) const;
    // An extended id first goes through the J1939 index (priority or destination may differ).
    const CanMessageDef *messageById(const CanId &id) const;
    const CanMessageDef *messageByName(const QString &name) const;
    void rebuildIndex();
};

// UTF-8 (a byte-order mark is dropped), or GBK when the bytes are not valid UTF-8.
// The error is written only when no database is returned.
std::optional<CanDatabase> parseDbc(const QByteArray &bytes, QString *error = nullptr);
std::optional<CanDatabase> readDbcFile(const QString &path, QString *error = nullptr);

} // namespace vtl
