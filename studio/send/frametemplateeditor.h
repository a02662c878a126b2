#pragma once

#include "studio/previews/commandpreview.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>

class QWidget;

namespace vtl {

class CanvasItem;
class Project;

// What the caller of the send configuration editor does with an accepted result. Ok
// false keeps the dialog open with the message under it; ok true closes it.
struct SendConfigurationVerdict
{
    bool ok = true;
    QString message;
};

// The changed widget properties and the input widgets still to be created, keyed by the
// provisional ids the properties use.
using SendConfigurationCallback = std::function<SendConfigurationVerdict(
    const QJsonObject &changes, const QMap<QString, PendingCommandInput> &pendingInputs)>;

// Opens the send configuration editor of the item without blocking (modal to its
// window). The callback runs at most once, when the user accepts and the checks pass.
void openFrameTemplateEditor(CanvasItem *item, const Project &project, QList<CanPreviewSource> canSources,
                             QMap<QString, CommandInputSample> inputSamples, bool allowNewInputs, QWidget *parent,
                             SendConfigurationCallback callback);

// The default command template of a widget's inputs: "p1={p1},p2={p2}" for text, a JSON
// object for JSON, "{p1} {p2}" for HEX and CAN, "Signal={p1},..." where a CAN message of
// the sources names the input's signal. Empty for other kinds.
QString generateCommandTemplate(const QJsonObject &properties, const QList<CanPreviewSource> &canSources,
                                const QMap<QString, CommandInputSample> &samples);

// The CAN signal names the widget's message has in every source that knows it; empty when
// no source knows the message or a known message has no signal.
QStringList commonCanSignalNames(const QJsonObject &properties, const QList<CanPreviewSource> &canSources);

} // namespace vtl
