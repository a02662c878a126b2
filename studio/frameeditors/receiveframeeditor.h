#pragma once

#include "core/parsing/parser.h"
#include "studio/frameeditors/bindingform.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSplitter>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace vtl {

// What the caller adds to the plain receive format editor: a template name (non-empty: the
// template role) with the names it may not take, a kept sample, a locked mode and two checks
// run on accept.
struct FrameEditorOptions
{
    QString templateName;
    QStringList takenNames;
    QString sample;
    bool lockMode = false;
    std::function<QString(const LinkParser::Format &)> validate;
    // Last step of the accept check: the format, each field's row when the editor opened
    // (-1 for a row added in it) and the dialog.
    std::function<bool(const LinkParser::Format &, const QList<int> &, QWidget *)> confirm;
};

// The edited format ("line" or "hex" with that mode's configuration), the changed value
// settings only, the trimmed template name and the kept sample.
struct ReceiveFrameEdit
{
    QString mode;
    QJsonObject parserConfig;
    QJsonObject bindingChanges;
    QString templateName;
    QString sample;
};

// Edits one receive format on a sample: text lines or HEX frames with their framing and
// field table, and with value settings how the receiver reads its value. Writes nothing
// into the project; none when cancelled.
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
