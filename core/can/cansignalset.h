#pragma once

#include "core/can/candatabase.h"
#include "core/can/canframe.h"
#include "core/can/canid.h"
#include "core/can/cansignaldef.h"
#include "core/can/j1939.h"
#include "core/common/message.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <optional>

namespace vtl {

struct CanMessageCommand;
struct IsoTpPairMap;

// Every message and signal one CAN link knows: its DBC database and its signal text.
// Built once by buildCanSignalSet and never changed; copies share one immutable body, so
// any thread may read a set without locking.
class CanSignalSet
{
public:
    // A message as the set resolves it; the signal pointers live as long as the set.
    struct MessageView
    {
        CanId requestedId;
        CanId definedId; // the J1939 match of an extended id
        QString name;    // empty without a database message
        bool hasSignals = false;
        bool fd = false;
        int length = 8;
        int cycleMs = 0;
        QList<const CanSignalDef *> signals; // database message first, then signal text
        bool j1939 = false;
    };

    struct Encoded
    {
        CanFrame frame;
        int cycleMs = 0;
        QByteArray writeMask; // bits the command assigned; empty for raw data
        QByteArray baseData;  // numeric signals at their start values; empty for raw data
        QString label;
    };

    CanSignalSet(); // the empty set: decodes nothing

    const QSharedPointer<const CanDatabase> &database() const;
    const J1939IdIndex &j1939Index() const;
    const QHash<CanId, QList<CanSignalDef>> &signalsById() const;
    const QList<CanId> &messageIds() const; // signal-text messages, in order of first line

    std::optional<MessageView> findMessage(const QString &reference, QString *error = nullptr) const;
    // Values under the plain and the qualified signal names; empty when nothing decodes.
    Message decode(const CanFrame &frame) const;
    // transportIsJ1939: the link's multi-frame transport is J1939 or GB/T 27930;
    // isoTpRules: the link's ISO-TP pairs, null without ISO-TP.
    std::optional<Encoded> encode(const CanMessageCommand &command, QString *error,
                                  bool transportIsJ1939, const IsoTpPairMap *isoTpRules) const;
    // A message defined with another priority is sent with that priority.
    quint32 composeJ1939Id(quint32 priority, quint32 pgn, quint32 destination, quint32 source) const;

    QString messageName(const CanId &id) const;
    QStringList messageNames() const;
    // Every name decode can deliver a value under (array names aside), each once.
    QStringList signalNames() const;
    // "name=value unit, ..." of one frame.
    QString frameSignalsText(const CanFrame &frame) const;
    bool containsSignal(const CanId &id, const QString &signalReference) const;

private:
    struct Data;
    friend std::optional<CanSignalSet> buildCanSignalSet(QSharedPointer<const CanDatabase>,
                                                         const QString &, QString *);
    explicit CanSignalSet(QSharedPointer<const Data> data);

    CanId resolve(const CanId &id) const;

    QSharedPointer<const Data> d;
};

std::optional<CanSignalSet> buildCanSignalSet(QSharedPointer<const CanDatabase> database,
                                              const QString &signalText, QString *error = nullptr);

// "signal=value" pairs separated by commas, semicolons or line feeds.
std::optional<QList<QPair<QString, QString>>> parseCanSignalCommand(const QString &text,
                                                                    QString *error = nullptr);

// Empty when a payload of `size` bytes may be sent in this frame (ISO-TP, CAN FD, or
// classic with the J1939 / GB/T 27930 transport above 8 bytes).
QString canPayloadLimitText(bool isoTp, const CanFrame &frame, qint64 size);

} // namespace vtl
