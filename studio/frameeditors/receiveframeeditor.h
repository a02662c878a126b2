#pragma once

#include "core/parsing/parser.h"
#include "studio/frameeditors/bindingform.h"
#include "studio/templates/receiveframeeditor.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSplitter>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace vtl {

// Edits one receive format on a sample: text lines or HEX frames with their framing and
// field table, and with value settings how the receiver reads its value. Writes nothing
// into the project; none when cancelled. It is the editor the template edits open through
// setReceiveFrameFormatEditor.
std::optional<ReceiveFrameEdit> editReceiveFrameFormat(LinkParser::Format format, const QString &description,
                                                       const std::optional<ReceiveValueSettings> &value,
                                                       QWidget *parent, const FrameEditorOptions &options);

// The entry a new field of a HEX configuration starts from: after the length field and
// every field, or at the clicked byte (an index in the whole frame, -1 for none), named by
// the first free "field%1".
QJsonArray proposedFieldEntry(const QJsonObject &hexConfig, int clickedByteIndex);
// The configuration without field row, its send default and its required entry; keys left
// empty are removed.
QJsonObject removeField(const QJsonObject &hexConfig, int row);

// The editor's two panes: side by side from 720 pixels wide, stacked below; the sizes are
// reset only when the orientation switches.
class ReceiveEditorSplitter : public QSplitter
{
public:
    using QSplitter::QSplitter;

protected:
    void resizeEvent(QResizeEvent *event) override;
};

} // namespace vtl
