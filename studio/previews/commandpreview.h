#pragma once

#include "core/can/cansignalset.h"
#include "core/can/isotppairmap.h"
#include "core/catalog/inputrule.h"
#include "core/command/commandencoder.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <optional>

// What a send widget would send, as text for people, before anything is sent: the
// encoder's result for sample input values, with CAN signal writes tried against every
// CAN connection the command could go to. Pure functions of their arguments.
namespace vtl {

// The sample of one command input, keyed by the input id the encoder asks for.
struct CommandInputSample
{
    QVariant value;                 // invalid when the user gave none
    QString label;                  // empty: the id without "@widget:" is shown
    std::optional<InputRule> rule;  // must pass before the value is used
};

// One CAN connection a CAN command may go to: a card, or one channel of a card.
// Self-contained, so that a preview never needs the project again.
struct CanPreviewSource
{
    QString cardId;
    std::optional<CanSignalSet> signalSet; // unset when the DBC or the signal text failed
    QString dbcError;
    QString canTxInitialState;
    QString canTransport; // "ISO-TP", "J1939", "GB/T 27930" or empty
    std::optional<IsoTpPairMap> canIsoTpPairs;
    QString channel; // empty for the card as a whole
    std::optional<bool> canFd;
};

// The example frame of a byte-level preview.
struct BinaryFrameExample
{
    QByteArray bytes;
    CommandEncoder::BinaryFrameLayout layout;
    qint64 length = 0; // leading bytes the byte view shows
    QString title;     // set by the caller
    QString note;      // shown instead of the plain preview text when there are bytes
};

// An input widget the inputs editors ask to be created with the command.
struct PendingCommandInput
{
    QString widgetType;
    QString title;
    QJsonObject properties;
};

QString previewInputCommand(const QJsonObject &properties, const QList<CanPreviewSource> &sources,
                            const QMap<QString, CommandInputSample> &samples, bool showSummary,
                            BinaryFrameExample *example, const QJsonObject &frameTemplates);
QString commandPreviewText(const CommandResult &result, const QString &commandMode,
                           const QList<CanPreviewSource> &sources, bool showSummary, BinaryFrameExample *example);
QString canFramePreviewText(const CanMessageCommand &write, const QList<CanPreviewSource> &sources,
                            BinaryFrameExample *example);
// The on and off writes of a ToggleSwitch in Modbus mode, in one text.
QString modbusSwitchWriteText(const QJsonObject &properties);

// One source per CAN card of the tree without channels, one per channel of a card
// with channels. A DBC path is taken relative to the project folder; an absolute path,
// or one leading out of the folder, is read as it stands, as the Runtime does.
QList<CanPreviewSource> canPreviewSources(const QJsonArray &widgets, const QString &projectFolder);

} // namespace vtl
