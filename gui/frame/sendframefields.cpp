/*
 * Builds a modal form with one line editor per template field and encodes the whole frame again on
 * each text change. editSendFrameFields keeps a FieldsState on its stack, and the editors, the
 * byte view and the accept check reach it through a plain pointer while exec() runs.
 * FieldsState::refresh() is the centre: it gathers the editors' texts, encodes them, then updates
 * either the preview or the message. The widgets it writes to have to exist before its first call,
 * and the texts it gathered last are what the caller gets back.
 */
#include "gui/frame/sendframefields.h"

#include "core/command/commandencoder.h"
#include "core/i18n/translator.h"
#include "core/parsing/hexframeformat.h"
#include "core/project/frametemplates.h"
#include "gui/appdialog.h"
#include "gui/dialoghelpers.h"
#include "gui/frame/framebytesview.h"
#include "gui/frame/framecoverage.h"
#include "gui/frame/framediagram.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/scroll/scrollarea.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace vtl {

namespace {

constexpr int kContentWidth = 820;
constexpr int kFieldRowHeight = 38;
constexpr int kRowsCounted = 5;
constexpr int kFixedHeight = 398;

// Names given to more than one field of the format, in the format's order.
QStringList repeatedFieldNames(const std::optional<HexFrameFormat> &format)
{
    QStringList repeated;
    if (!format)
        return repeated;
    // Counting comes first so that the second pass can report each name at its first place, once:
    // names a, b, a, c, a give just a. Unnamed fields are left out.
    QHash<QString, int> uses;
    for (const HexField &field : format->fields)
        ++uses[field.name];
    for (const HexField &field : format->fields) {
        if (!field.name.isEmpty() && uses.value(field.name) > 1 && !repeated.contains(field.name))
            repeated << field.name;
    }
    return repeated;
}

// What the dialog works on while it is open.
struct FieldsState
{
    QJsonObject properties;
    QJsonObject frameTemplates;
    // May be empty, so each use tests it first; the fields that get editors come from
    // sendTemplateFields(), not from here.
    std::optional<HexFrameFormat> format;
    QJsonObject values;
    // Keyed by field name, the same key the byte view uses for its parts. The widgets belong to
    // their Qt parent, not to this map.
    QMap<QString, SableQt::LineEdit *> editors;
    CommandEncoder::BinaryFrameLayout layout;
    QWidget *preview = nullptr;
    FrameDiagram *diagram = nullptr;
    FrameCoveragePreview *coverage = nullptr;
    SableQt::CaptionLabel *message = nullptr;

    // Encodes the frame from the editors' texts; false when it does not encode.
    bool refresh()
    {
        // Started afresh each time, so clearing an editor removes its key. An empty text is left
        // out rather than passed as "", which lets the encoder see the field as not given.
        values = QJsonObject();
        for (auto it = editors.constBegin(); it != editors.constEnd(); ++it) {
            const QString text = it.value()->text();
            if (!text.isEmpty())
                values.insert(it.key(), text);
        }
        // Emptied so that no ranges of the previous encode remain beside the new ones.
        layout = CommandEncoder::BinaryFrameLayout();
        const CommandResult result = CommandEncoder::encodeTemplateValues(properties, values, frameTemplates, &layout);
        preview->setVisible(result.ok());
        // A frame that encodes may still carry a warning; it appears in the same label while the
        // preview stays visible.
        const QString text = result.ok() ? result.command->warning : result.error;
        message->setText(text);
        message->setVisible(!text.isEmpty());
        if (!result.ok())
            return false; // the views keep the last good frame, hidden

        const EncodedCommand &command = *result.command;
        // A CAN message with a payload shows that payload; everything else, a CAN message without
        // one included, shows the command's bytes.
        const QByteArray bytes = command.kind == EncodedCommand::CanMessage && command.can.payload
            ? *command.can.payload
            : command.bytes;
        QList<FramePart> parts = framePartKinds(layout, bytes.size());
        int tint = 0;
        // The field name serves as the part's key, which is what ties selectPart() and partClicked
        // to the editors. The tint counts up from 0, one step per range.
        for (const CommandEncoder::FieldRange &field : std::as_const(layout.fieldRanges))
            parts.append({field.name, field.name, field.offset, field.length, FramePartKind::Field, tint++});
        if (format && !format->matchBytes.isEmpty())
            parts.append({QStringLiteral("identifier"), translateText("命令字"), format->matchOffset,
                          format->matchBytes.size(), FramePartKind::Fixed, 0});
        diagram->bytesView()->setFrame(bytes, parts, layout, -1);
        coverage->showFrame(bytes, layout);
        return true;
    }
};

QString primaryText(SendFrameAction action)
{
    // A value outside the enum matches no case and gives an empty text, for which the caller
    // leaves the button's own caption alone.
    switch (action) {
    case SendFrameAction::Preview:
        return translateText("关闭");
    case SendFrameAction::SendOnce:
        return translateText("发送");
    case SendFrameAction::StartPeriodic:
        return translateText("开始周期发送");
    case SendFrameAction::Apply:
        return translateText("应用");
    }
    return QString();
}

} // namespace

std::optional<QJsonObject> editSendFrameFields(const QJsonObject &properties, const QJsonObject &frameTemplates,
                                               const QJsonObject &currentValues, QWidget *parent,
                                               SendFrameAction action)
{
    const std::optional<FrameTemplate> frame =
        frameTemplate(frameTemplates, properties.value(QLatin1String("sendFrameTemplateId")).toString());
    if (!frame)
        return std::nullopt;
    const QList<HexField> fields = sendTemplateFields(frameTemplates, properties);
    if (fields.isEmpty())
        return std::nullopt;

    FieldsState state;
    state.properties = properties;
    state.frameTemplates = frameTemplates;
    state.format = readHexFrameFormat(frame->parserConfig);
    const QJsonObject defaults = frame->parserConfig.value(QLatin1String("sendDefaults")).toObject();
    // Used here only to mark the labels; whether a missing value blocks accepting is up to the
    // encode in refresh().
    const QStringList required = sendRequiredFieldList(frame->parserConfig);

    // A send card on a page in a graphics scene has the view's window to cover.
    QPointer<AppDialog> dialog =
        new AppDialog(translateText("按模板字段填写 · %1").arg(frame->name), dialogParentWindow(parent));
    dialog->setObjectName(QStringLiteral("manualSendFieldsDialog"));
    // The height grows with the rows up to five, and the scroll area takes the rest: 3 fields give
    // 3 * 38 + 398 = 512, while 8 fields give 5 * 38 + 398 = 588.
    dialog->setContentSize(
        QSize(kContentWidth, int(std::min<qsizetype>(fields.size(), kRowsCounted)) * kFieldRowHeight + kFixedHeight));
    const QString primary = primaryText(action);
    if (!primary.isEmpty())
        dialog->yesButton()->setText(primary);
    if (action == SendFrameAction::Preview)
        dialog->hideCancelButton();

    auto *area = new SableQt::ScrollArea(dialog->view());
    area->setObjectName(QStringLiteral("manualSendFieldsScroll"));
    area->setWidgetResizable(true);
    area->enableTransparentBackground();
    area->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(area);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 8, 0);
    // Keeps the content from shrinking below what its rows need, so a long form scrolls instead of
    // being squeezed.
    contentLayout->setSizeConstraint(QLayout::SetMinimumSize);

    // The format reader drops fields that share a name from the list; say so rather than
    // leave the user wondering where they went.
    const QStringList repeated = repeatedFieldNames(state.format);
    if (!repeated.isEmpty()) {
        auto *warning = new SableQt::CaptionLabel(content);
        warning->setObjectName(QStringLiteral("manualSendRepeatedFields"));
        warning->setTextFormat(Qt::PlainText);
        warning->setWordWrap(true);
        warning->setTextColor(QColor(0xC4, 0x2B, 0x1C), QColor(0xFF, 0x99, 0xA4));
        warning->setText(translateText("模板中有重名字段，无法按名字分别填写：%1").arg(repeated.join(QStringLiteral(", "))));
        contentLayout->addWidget(warning);
    }

    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    contentLayout->addLayout(form);

    state.preview = new QWidget(content);
    auto *previewLayout = new QVBoxLayout(state.preview);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    auto *headerRow = new QHBoxLayout;
    previewLayout->addLayout(headerRow);
    state.diagram = new FrameDiagram(state.preview, headerRow);
    previewLayout->addWidget(state.diagram);
    state.coverage = new FrameCoveragePreview(state.preview);
    previewLayout->addWidget(state.coverage);
    contentLayout->addWidget(state.preview);

    state.message = new SableQt::CaptionLabel(content);
    state.message->setObjectName(QStringLiteral("manualSendFieldsMessage"));
    state.message->setTextFormat(Qt::PlainText);
    state.message->setWordWrap(true);
    state.message->setTextColor(QColor(0xC4, 0x2B, 0x1C), QColor(0xFF, 0x99, 0xA4));
    state.message->hide();
    contentLayout->addWidget(state.message);
    contentLayout->addStretch(1);

    area->setWidget(content);
    dialog->viewLayout()->addWidget(area, 1);

    FieldsState *s = &state;
    for (const HexField &field : fields) {
        auto *edit = new SableQt::LineEdit(content);
        const QJsonValue current = currentValues.value(field.name);
        const QJsonValue fallback = defaults.value(field.name);
        // The current value wins over the template's default, and only strings count: a current
        // number 12 with default "5" shows "5", while a current "" stays empty.
        edit->setText(current.isString() ? current.toString() : fallback.isString() ? fallback.toString() : QString());
        edit->setPlaceholderText(field.type);
        const QString label = required.contains(field.name) ? translateText("%1（必填）").arg(field.name) : field.name;
        edit->setAccessibleName(label);
        // Names come from the project: shown as they are, never as markup.
        auto *rowLabel = new SableQt::BodyLabel(content);
        rowLabel->setTextFormat(Qt::PlainText);
        rowLabel->setText(label);
        form->addRow(rowLabel, edit);
        state.editors.insert(field.name, edit);
        const QString name = field.name;
        // Connected after setText(), so filling in the starting texts does not encode a half-built
        // form. The refresh goes first because it hands the view new parts, among which the edited
        // field is then selected.
        QObject::connect(edit, &QLineEdit::textChanged, dialog, [s, name] {
            s->refresh();
            s->diagram->bytesView()->selectPart(name);
        });
    }
    // The way back from bytes to editor. A key without an editor, such as the identifier part's,
    // normally finds null and is ignored.
    QObject::connect(state.diagram->bytesView(), &FrameBytesView::partClicked, dialog, [s](const QString &key) {
        if (SableQt::LineEdit *edit = s->editors.value(key))
            edit->setFocus(Qt::OtherFocusReason);
    });

    // Looking only must be able to close even when the values do not encode; the other actions
    // accept only after a successful encode.
    if (action == SendFrameAction::Preview)
        dialog->setAcceptCheck([] { return true; });
    else
        dialog->setAcceptCheck([s] { return s->refresh(); });

    // Needs all editors and preview widgets in place; it shows the frame of the starting values
    // before the user types.
    state.refresh();
    const bool accepted = dialog->exec() == QDialog::Accepted;
    delete dialog; // a parent gone during the nested loop has taken it already
    if (!accepted)
        return std::nullopt;
    // Filled by the last refresh(), which for the sending actions is the one in the accept check.
    return state.values;
}

} // namespace vtl
