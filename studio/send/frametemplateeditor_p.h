#pragma once

// The send configuration dialog itself, for the editor's own sources and its tests.

#include "core/project/project.h"
#include "gui/appdialog.h"
#include "gui/frame/framebytesview.h"
#include "studio/previews/commandpreview.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QVBoxLayout;

namespace SableQt {
class ComboBox;
class DropDownPushButton;
class LineEdit;
class PlainTextEdit;
class PushButton;
class SegmentedWidget;
class TableWidget;
} // namespace SableQt

namespace vtl {

class CanvasItem;
class CommandInputsEditor;
class FrameCoveragePreview;
class FrameDiagram;
class FrameFieldInputsEditor;
class FrameSequenceEditor;
struct WidgetMeta;

// What a send widget sends, edited on copies: nothing reaches the widget before the
// caller takes collectChanges() from an accepted dialog.
class FrameTemplateEditor : public AppDialog
{
public:
    // One row of the frame parts table: a fixed piece or an input, in signal mode for one
    // CAN signal.
    struct FramePart
    {
        QString signal;
        QString source;
        QString fixed;

        bool operator==(const FramePart &o) const
        {
            return signal == o.signal && source == o.source && fixed == o.fixed;
        }
    };

    FrameTemplateEditor(CanvasItem *item, const Project &project, QList<CanPreviewSource> canSources,
                        const QMap<QString, CommandInputSample> &inputSamples, bool allowNewInputs,
                        QWidget *parent = nullptr);
    ~FrameTemplateEditor() override;

    QJsonObject collectChanges() const;
    QJsonObject effectiveProperties() const;
    QList<CommandInput> effectiveInputs() const;
    // The first problem of the configuration under the dialog; then the caller's check.
    bool validate() override;
    void focusProblem(const QString &key);
    void registerFramePart(const QString &key, QWidget *widget);
    bool usesTemplateFields() const;
    bool isBitWrite() const;
    QMap<QString, PendingCommandInput> pendingInputs() const;

    // The template page.
    QString templateText() const;
    void setTemplateText(const QString &text);
    QString generateTemplate() const;
    QString variableLabel(const CommandInput &input) const;
    void rebuildVariableMenu();
    void onInputsChanged(const QString &previousVariable, const QString &variable);
    void refreshInputSamples();

    // The frame parts table.
    int addPartRow(const FramePart &part);
    void fillPartsTable(const QList<FramePart> &parts);
    QList<FramePart> tableParts() const;
    void addInputPart();
    void addFixedPart();
    void movePart(int step);
    void removeCurrentPart();
    bool partsTableShown() const;
    void toggleTemplateView();

    // The send example.
    void refreshPreview();
    QList<::vtl::FramePart> coverageParts(const BinaryFrameExample &example) const;

    // --- state (names as the editor's documentation uses them) ---
    const WidgetMeta *meta = nullptr;
    QJsonObject props;
    Project project;
    QList<CanPreviewSource> canSources;
    QStringList canSignalNames;
    int kind = 0;
    bool fieldMode = false;
    QMap<QString, CommandInputSample> inputSamples;
    CommandInputsEditor *inputsEditor = nullptr;
    FrameFieldInputsEditor *fieldInputsEditor = nullptr;
    FrameSequenceEditor *sequenceEditor = nullptr;
    SableQt::SegmentedWidget *sequenceSwitch = nullptr;
    bool sequenceMode = false;
    QWidget *templateRow = nullptr;
    SableQt::ComboBox *templateChoice = nullptr;
    QWidget *targetBlock = nullptr;
    QStackedWidget *editorStack = nullptr;
    SableQt::SegmentedWidget *payloadModeSwitch = nullptr;
    QLabel *payloadModeLabel = nullptr;
    QLabel *templateNote = nullptr;
    bool payloadModeChosen = false;
    QWidget *valueBlock = nullptr;
    QWidget *bitActionRow = nullptr;
    QWidget *registerOrderRow = nullptr;
    QWidget *frameEndsRow = nullptr;
    QWidget *byteOrderRow = nullptr;
    SableQt::DropDownPushButton *insertVariableButton = nullptr;
    QString generatedTemplate;
    bool hasInputs = false;
    QSet<QString> knownVariables;
    QStackedWidget *templateStack = nullptr;
    SableQt::SegmentedWidget *templateTabs = nullptr;
    QStackedWidget *templateTabPages = nullptr;
    QHash<QString, QWidget *> framePartWidgets;
    SableQt::PlainTextEdit *templateTextEdit = nullptr;
    QWidget *partsToolbar = nullptr;
    SableQt::TableWidget *partsTable = nullptr;
    SableQt::PushButton *viewToggle = nullptr;
    QAbstractButton *partUpButton = nullptr;
    QAbstractButton *partDownButton = nullptr;
    QAbstractButton *partDeleteButton = nullptr;
    SableQt::PlainTextEdit *previewText = nullptr;
    QLabel *targetSummary = nullptr;
    FrameBytesView *byteView = nullptr;
    FrameDiagram *frameDiagram = nullptr;
    QWidget *diagramBar = nullptr;
    FrameCoveragePreview *coveragePreview = nullptr;
    QLabel *byteCountLabel = nullptr;
    QAbstractButton *copyHexButton = nullptr;
    QLabel *problemLabel = nullptr;
    QWidget *jsonReuseButton = nullptr;
    // Write target editors.
    SableQt::ComboBox *writePointChoice = nullptr;
    QWidget *connectionChoice = nullptr;
    SableQt::LineEdit *endpointEdit = nullptr;
    QJsonObject edits;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QMetaObject::Connection focusConnection;

    void buildWriteTargetBlock(QVBoxLayout *column);
    void updateEndpointRow();
    void setS7CommandField(const QString &key, const QString &text);
    void buildHexTemplateBlock(QVBoxLayout *content);
    void updateTemplateBlock();
    void buildTextTemplate(QVBoxLayout *column);
    QWidget *buildFrameOptions(QWidget *parent);
    void buildFramePartsTable();
    QWidget *buildPartsToolbar();
    void updatePartValueCell(int row);
    void updatePartButtons();
    void buildBytePreview(QVBoxLayout *area, QHBoxLayout *header);
    QWidget *addPropertyRow(QHBoxLayout *row, const QString &key, const QString &label);
    QJsonValue itemProperty(const QString &key) const;
    QJsonObject resolvedProperties(QString *error, bool *resolved) const;
    void applyValueBlockRule();
    int sourceColumn() const;
    void focusChanged(QWidget *now);
};

// Text to parts and back: byte mode splits at placeholders, signal mode at , ; and line
// breaks into "signal=value" items.
QList<FrameTemplateEditor::FramePart> parseTemplateParts(const QString &text, bool signalMode);
QString templateTextOfParts(const QList<FrameTemplateEditor::FramePart> &parts, bool signalMode);

} // namespace vtl
