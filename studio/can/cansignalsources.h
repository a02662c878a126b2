#pragma once

#include "core/can/candatabase.h"
#include "core/project/connectionrouting.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSharedPointer>
#include <QString>

namespace vtl {

class CanSignalSet;
class Project;

// One CAN connection card, or one channel of it, that offers signal definitions. Collected
// from the widget tree whenever needed and never stored.
struct CanSignalSource
{
    QString cardId;
    QString endpoint; // the channel id; empty for a card without channels
    // The card's properties with the channel's effective "dbcFile", "canFd" and
    // "canTransport" written in.
    QJsonObject properties;
    QString label; // the channel's label; empty for a card without channels
};

// One parsed DBC file as read, failures included, so a broken file is not read again
// while it stays the same.
struct CanDatabaseCacheEntry
{
    QDateTime modified;
    qint64 size = 0;
    QSharedPointer<const CanDatabase> database; // null when reading failed
    QString error;                              // empty on success
};

// The CAN sources of the tree that match the route, depth first in tree order. A card id
// that is empty or "@all" matches every card, an empty endpoint every channel.
QList<CanSignalSource> collectCanSignalSources(const QJsonArray &widgets, const DataRoute &route);

// The database of a DBC path, relative paths against the project's folder (the current
// folder without a project). Parsed once and shared while the file keeps its time and size.
// A blank path gives null and leaves *error alone; otherwise *error gets the reader's
// message, empty on success. GUI thread only.
QSharedPointer<const CanDatabase> loadCanDatabase(const Project *project, const QString &path,
                                                  QString *error = nullptr);

// The signal set of a database (null for none) and a signal text, as buildCanSignalSet makes
// it. The last few sets built on a database of the DBC cache, or on none, are kept and shared
// while the text is the same; a file read again drops those of its old database. Null with
// *error set when the text does not build (nothing is kept then). GUI thread only.
QSharedPointer<const CanSignalSet> loadCanSignalSet(const QSharedPointer<const CanDatabase> &database,
                                                    const QString &signalText, QString *error = nullptr);

// The problem of a CAN bit binding read from the source (an FD message on a classic
// channel, a bit field beyond the payload); empty when there is none or the source is a
// card without channels.
QString checkSignalMessages(const QJsonObject &binding, const CanSignalSource &source,
                            const CanSignalSet *signalSet);

// The problem line of a widget's CAN binding: its own fields, the DBC file and signal text
// of the one channel it routes to, then checkSignalMessages.
QString canBindingRouteProblem(const Project *project, const QJsonArray &widgets, const QJsonObject &binding);

} // namespace vtl
