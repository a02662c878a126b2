#pragma once

#include <QMetaType>
#include <QString>

namespace vtl {

// Where received data came from, or which connection a status concerns.
// Deliberately without equality: each comparison names the fields it needs.
struct DataSource
{
    QString cardId;
    quint64 token = 0;          // 0: no origin token drawn
    QString subchannel;
    QString encoding = QStringLiteral("utf-8");
    bool fromCan = false;
    bool fromLocalSlave = false;
    QString peer;
    bool fromModbusMaster = false;
};

} // namespace vtl

Q_DECLARE_METATYPE(vtl::DataSource)
