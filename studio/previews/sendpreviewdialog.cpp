/*
 * Opens a dialog that shows what a canvas item would send and renders it again as the user edits
 * sample values. openSendPreview() writes the target line, then one builder chosen by the item's
 * type adds the sample controls and, where there are any, connects them to an update function.
 * That function encodes the sample, renders the result through a shared PreviewState and puts the
 * text into the read-only output. openSendPreview() returns while the dialog is still open, so the
 * handlers share ownership of the state. The output must be set in the state before a builder
 * runs, since builders render at once.
 */
#include "studio/previews/sendpreviewdialog.h"

#include "core/can/canid.h"
#include "core/catalog/inputrule.h"
#include "core/command/commandencoder.h"
#include "core/i18n/translator.h"
#include "core/project/frametemplates.h"
#include "core/project/jsonread.h"
#include "gui/appdialog.h"
#include "gui/dialoghelpers.h"
#include "gui/frame/sendframefields.h"
#include "gui/senddatacheck.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "kit/components/edit/textedit.h"
#include "kit/components/scroll/scrollarea.h"
#include "studio/designer/canvasitem.h"
#include "studio/studioshared.h"

#include <QFormLayout>
#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace vtl {

namespace {

using jsonread::k;

// What every rendering of one dialog shares; owned by the dialog's connections.
struct PreviewState
{
    QJsonObject properties;
    QString mode;
    QList<CanPreviewSource> sources;
    QJsonObject frameTemplates;
    // The dialog owns the widget and the state just watches it. show() does nothing while this is
    // null, which is the case before openSendPreview() sets it and after the widget is destroyed.
    QPointer<SableQt::PlainTextEdit> output;

    QString render(const CommandResult &result) const
    {
        return commandPreviewText(result, mode, sources, true, nullptr);
    }
    void show(const QString &text) const
    {
        if (output)
            output->setPlainText(text);
    }
};

using PreviewStatePtr = std::shared_ptr<PreviewState>;

// Decimals use the fewest digits that read back as the same number, so 0.1 stays "0.1". Otherwise
// the fraction is cut off, and 7.0 becomes "7".
QString numberText(double value, bool decimal)
{
    return decimal ? QString::number(value, 'g', QLocale::FloatingPointShortest) : QString::number(qint64(value));
}

// Accepts a number or its text form: " 12.5 " gives 12.5, while "abc", a missing property or
// another type gives the fallback.
double itemNumber(const CanvasItem &item, const char *key, double fallback)
{
    const QJsonValue v = item.property(QLatin1String(key));
    if (v.isDouble())
        return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        return ok ? d : fallback;
    }
    return fallback;
}

// Rounds 2.5 to 3 and -2.5 to -3. The limits are applied before the cast, because converting a
// double outside the int range is undefined; 3e9 becomes 2147483647.
int halfAwayFromZero(double value)
{
    const double rounded = std::round(value);
    return int(std::clamp(rounded, double(INT_MIN), double(INT_MAX)));
}

void buildDataSendCard(const PreviewStatePtr &state, QVBoxLayout *view, QFormLayout *form, AppDialog *dialog)
{
    // The button appears just in HEX mode and when the template yields fields to fill in; the
    // plain sample edit below is there in either case.
    if (state->mode == QLatin1String("HEX") && !sendTemplateFields(state->frameTemplates, state->properties).isEmpty()) {
        auto *fields = new SableQt::PushButton(translateText("按模板字段预览…"), dialog);
        fields->setObjectName(QStringLiteral("previewSendFrameFields"));
        view->addWidget(fields, 0, Qt::AlignLeft);
        QObject::connect(fields, &QAbstractButton::clicked, dialog, [state, dialog] {
            // The fields dialog runs a loop of its own. Started after the click is done, so
            // that the button may be gone when it returns. It covers the same window as the
            // preview, beside it rather than inside it, and would outlive it: it is closed
            // with the preview.
            QTimer::singleShot(0, dialog, [state, dialog] {
                // Guarded because the window may be destroyed while the fields dialog runs its
                // loop; the search then finds nothing.
                const QPointer<QWidget> window = dialogParentWindow(dialog);
                const auto fieldsDialogs = [window] {
                    return window ? window->findChildren<QDialog *>(QStringLiteral("manualSendFieldsDialog"),
                                                                    Qt::FindDirectChildrenOnly)
                                  : QList<QDialog *>();
                };
                // Remembers the fields dialogs that were open before, so that closing this preview
                // rejects only those opened since.
                const QList<QDialog *> before = fieldsDialogs();
                // Has to be connected before the call below, which does not return until the
                // fields dialog is closed.
                const QMetaObject::Connection closer =
                    QObject::connect(dialog, &QDialog::finished, dialog, [fieldsDialogs, before] {
                        for (QDialog *open : fieldsDialogs()) {
                            if (!before.contains(open))
                                open->reject();
                        }
                    });
                editSendFrameFields(state->properties, state->frameTemplates, QJsonObject(), dialog,
                                    SendFrameAction::Preview);
                // The fields dialog is closed by now. A connection left in place would reject a
                // later one that this preview did not open.
                QObject::disconnect(closer);
            });
        });
    }
    auto *edit = new SableQt::LineEdit(dialog);
    addSampleRow(form, translateText("示例值"), edit);
    const bool keepFdLength = std::any_of(state->sources.begin(), state->sources.end(),
                                          [](const CanPreviewSource &s) { return s.canIsoTpPairs.has_value(); });
    // Blank text gets a prompt suited to the mode instead of a check error; other text is passed
    // on untrimmed.
    const auto update = [state, keepFdLength](const QString &text) {
        if (text.trimmed().isEmpty()) {
            state->show(state->mode == QLatin1String("CAN") ? translateText("CAN 链路请按 ID#数据 格式输入")
                                                            : translateText("请输入示例值"));
            return;
        }
        state->show(state->render(checkSendData(state->properties, text, state->frameTemplates, keepFdLength)));
    };
    // The edit starts empty and sends no signal for that, so the first prompt is shown by hand.
    update(QString());
    QObject::connect(edit, &QLineEdit::textChanged, dialog, update);
}

// Offers the item's options, from its own list or an enum table, and encodes the chosen one.
void buildComboBox(const PreviewStatePtr &state, const CanvasItem &item, QFormLayout *form, AppDialog *dialog,
                   const QJsonObject &enumTables)
{
    const QList<ComboOption> options = CommandEncoder::comboOptions(
        item.property(QStringLiteral("options")).toArray(), jsonread::text(item.property(QStringLiteral("enumTable"))),
        enumTables);
    auto *combo = new SableQt::ComboBox(dialog);
    for (const ComboOption &option : options)
        combo->addItem(option.label);
    int index = int(itemNumber(item, "currentIndex", 0));
    // A stored index that no longer fits falls back to the first option: 5 with three options
    // becomes 0. Without options it is -1, which makes the update below ask for options.
    if (index < 0 || index >= options.size())
        index = options.isEmpty() ? -1 : 0;
    combo->setCurrentIndex(index);
    addSampleRow(form, translateText("示例选项"), combo);
    // The options are captured by value, since the handler outlives this function, and i indexes
    // the same list that filled the combo box.
    const auto update = [state, options](int i) {
        if (i < 0 || i >= options.size()) {
            state->show(translateText("请先配置选项"));
            return;
        }
        state->show(state->render(CommandEncoder::encodeText(state->properties, options.at(i), state->frameTemplates)));
    };
    update(combo->currentIndex());
    QObject::connect(combo, &SableQt::ComboBox::currentIndexChanged, dialog, update);
}

// Shared by the line edit and number previews. Empty text means that there is no sample yet, so it
// prompts instead of encoding.
void showValue(const PreviewStatePtr &state, const QString &text)
{
    if (text.isEmpty()) {
        state->show(translateText("请输入示例值"));
        return;
    }
    state->show(state->render(CommandEncoder::encodeValue(state->properties, text, nullptr, state->frameTemplates)));
}

void buildLineEdit(const PreviewStatePtr &state, const CanvasItem &item, QFormLayout *form, AppDialog *dialog)
{
    auto *edit = new SableQt::LineEdit(dialog);
    edit->setText(jsonread::text(item.property(QStringLiteral("text"))));
    addSampleRow(form, translateText("示例值"), edit);
    const InputRule rule(state->properties);
    const QPointer<SableQt::LineEdit> guarded(edit);
    // The rule decides first. If it returns no text, its message goes to the output and the tool
    // tip and the edit is marked; otherwise the text it returns is encoded, not the one typed.
    const auto update = [state, rule, guarded](const QString &text) {
        const InputRule::Result checked = rule.apply(text);
        if (guarded) {
            guarded->setError(!checked.text);
            // Set on success as well, so the message of an earlier error does not linger.
            guarded->setToolTip(checked.message);
        }
        if (!checked.text) {
            state->show(checked.message);
            return;
        }
        // Trimming turns a sample of blanks into empty text, for which showValue() prompts.
        showValue(state, checked.text->trimmed());
    };
    update(edit->text());
    QObject::connect(edit, &QLineEdit::textChanged, dialog, update);
}

// Uses a spin box with the item's own limits and start value: a decimal one for one setting of
// numberMode, a whole-number one for anything else.
void buildNumber(const PreviewStatePtr &state, const CanvasItem &item, QFormLayout *form, AppDialog *dialog)
{
    const double minimum = itemNumber(item, "minimum", 0);
    const double maximum = itemNumber(item, "maximum", 100);
    const double value = itemNumber(item, "value", 0);
    if (jsonread::text(item.property(QStringLiteral("numberMode"))) == QStringLiteral("小数")) {
        auto *spin = new SableQt::DoubleSpinBox(dialog);
        // The order matters. A Qt spin box rounds a value to the decimals in force, so with the
        // usual two 0.126 would become 0.13 before a third was allowed; and it clamps a value to
        // the range in force, so 150 set before the range would be cut to 99.99.
        spin->setDecimals(int(itemNumber(item, "decimals", 2)));
        spin->setRange(minimum, maximum);
        spin->setValue(value);
        addSampleRow(form, translateText("示例值"), spin);
        const QPointer<SableQt::DoubleSpinBox> guarded(spin);
        const auto update = [state, guarded] {
            // value() still holds a number when the field has been emptied, so the text is tested
            // to show the prompt instead of an old number.
            if (guarded)
                showValue(state, guarded->cleanText().trimmed().isEmpty() ? QString() : numberText(guarded->value(), true));
        };
        update();
        QObject::connect(spin, &QDoubleSpinBox::valueChanged, dialog, update);
        return;
    }
    auto *spin = new SableQt::SpinBox(dialog);
    // Limits given as fractions are rounded to whole numbers, so a maximum of 99.5 allows 100.
    spin->setRange(halfAwayFromZero(minimum), halfAwayFromZero(maximum));
    spin->setValue(halfAwayFromZero(value));
    addSampleRow(form, translateText("示例值"), spin);
    const QPointer<SableQt::SpinBox> guarded(spin);
    const auto update = [state, guarded] {
        if (guarded)
            showValue(state, guarded->cleanText().trimmed().isEmpty() ? QString() : numberText(guarded->value(), false));
    };
    update();
    QObject::connect(spin, &QSpinBox::valueChanged, dialog, update);
}

// Shows the command of a button, with one edit for each input it reads. For a hold-to-jog button
// the output has two parts, for pressing and for releasing.
void buildPushButton(const PreviewStatePtr &state, const QMap<QString, CommandInputSample> &samples, QFormLayout *form,
                     AppDialog *dialog)
{
    const bool jog = CommandEncoder::isHoldToJog(state->properties);
    // Encoded once, since the release command takes no input samples and stays the same while the
    // user types.
    const QString release =
        jog ? state->render(CommandEncoder::releaseCommand(state->properties, nullptr, state->frameTemplates)) : QString();
    const auto word = [jog, release](const QString &preview) {
        // Both texts go into one arg() call, which replaces the places together. With chained
        // calls a "%2" inside the first preview would be taken for the second place.
        return jog ? translateText("按下发送\n%1\n\n松开发送\n%2").arg(preview, release) : preview;
    };
    const QStringList ids = CommandEncoder::commandInputIds(state->properties);
    // A command without inputs cannot change while the dialog is open, so it is rendered once and
    // nothing is connected.
    if (ids.isEmpty()) {
        state->show(word(state->render(CommandEncoder::buttonFromProperties(
            state->properties, CommandEncoder::InputLookup(), nullptr, state->frameTemplates))));
        return;
    }

    auto *area = new SableQt::ScrollArea(dialog);
    area->setObjectName(QStringLiteral("commandPreviewInputs"));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setMaximumHeight(150);
    area->enableTransparentBackground();
    auto *content = new QWidget(area);
    auto *fieldsForm = new QFormLayout(content);
    fieldsForm->setContentsMargins(0, 0, 0, 0);
    fieldsForm->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    area->setWidget(content);

    // Holds the samples as they were at the start; each update works on a copy of it and puts in
    // the texts of the edits.
    auto working = std::make_shared<QMap<QString, CommandInputSample>>();
    auto fields = std::make_shared<QList<QPair<QString, QPointer<SableQt::LineEdit>>>>();
    QStringList seen;
    for (const QString &id : ids) {
        // An input used several times gets one row. Ids missing from the samples are skipped,
        // unless no samples were given at all: then each id gets a row with an empty value.
        if (seen.contains(id) || (!samples.isEmpty() && !samples.contains(id)))
            continue;
        seen.append(id);
        const CommandInputSample sample = samples.value(id);
        auto *edit = new SableQt::LineEdit(content);
        edit->setPlaceholderText(translateText("请输入示例值"));
        edit->setText(CommandEncoder::valueText(sample.value));
        addSampleRow(fieldsForm, sample.label.isEmpty() ? id : sample.label, edit);
        working->insert(id, sample);
        fields->append({id, edit});
    }
    // If all ids were skipped, the empty area is hidden, but the command is still rendered below.
    area->setVisible(!fields->isEmpty());
    form->addRow(area);

    const auto update = [state, working, fields, word] {
        QMap<QString, CommandInputSample> map = *working;
        for (const auto &[id, edit] : *fields) {
            if (!edit)
                continue;
            CommandInputSample &sample = map[id];
            sample.value = edit->text();
            // addSampleRow() stored the row's text as the accessible name, so this gives back the
            // label, or the id where there was none.
            sample.label = edit->accessibleName();
        }
        state->show(word(previewInputCommand(state->properties, state->sources, map, true, nullptr, state->frameTemplates)));
    };
    update();
    // Connected after the edits were filled and the first update ran, so opening the dialog
    // renders once rather than once per edit.
    for (const auto &field : std::as_const(*fields))
        QObject::connect(field.second, &QLineEdit::textChanged, dialog, update);
}

} // namespace

// The field must already have its parent, because the label is created under the same one. The row
// text also becomes the field's accessible name, which the button preview reads back as a label.
void addSampleRow(QFormLayout *form, const QString &rowText, QWidget *field)
{
    auto *label = new SableQt::BodyLabel(field->parentWidget());
    // Row texts may be titles from the project: shown as they stand.
    label->setTextFormat(Qt::PlainText);
    label->setText(rowText);
    label->setBuddy(field);
    field->setAccessibleName(rowText);
    form->addRow(label, field);
}

// True as soon as one source knows the message in its signal set and has ISO-TP pairs that match
// its id as a response. Both must come from the same source: a message in one and pairs in another
// do not count.
bool hasIsoTpResponse(const QList<CanPreviewSource> &sources, const QString &canIdText)
{
    for (const CanPreviewSource &source : sources) {
        if (!source.signalSet)
            continue;
        const std::optional<CanSignalSet::MessageView> message = source.signalSet->findMessage(canIdText);
        if (!message || !source.canIsoTpPairs)
            continue;
        if (source.canIsoTpPairs->matchesResponse(message->requestedId, message->requestedId).has_value())
            return true;
    }
    return false;
}

// The commands are encoded from properties, while the item gives the type, the mode and the start
// values of the samples. The function does not wait for the dialog to close.
void openSendPreview(const CanvasItem &item, const QList<CanPreviewSource> &sources, const SendTargetText &target,
                     const QMap<QString, CommandInputSample> &samples, QWidget *parent, const QJsonObject &properties,
                     const QJsonObject &frameTemplates, const QJsonObject &enumTables)
{
    auto state = std::make_shared<PreviewState>();
    state->properties = properties;
    state->mode = item.property(QStringLiteral("commandMode")).toVariant().toString();
    state->sources = sources;
    state->frameTemplates = frameTemplates;
    const QString type = item.typeName();

    auto *dialog = new AppDialog(translateText("发送预览"), parent);
    dialog->setObjectName(QStringLiteral("commandPreviewDialog"));
    // Nobody keeps the dialog, so it deletes itself when closed; its connections go with it and
    // release their shares of the state.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setContentSize(QSize(580, 390));
    dialog->hideCancelButton();
    dialog->yesButton()->setText(translateText("关闭"));
    QVBoxLayout *view = dialog->viewLayout();

    auto *label = new SableQt::BodyLabel(dialog);
    label->setObjectName(QStringLiteral("commandPreviewTarget"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // An error takes the place of the target text, and the period and reply details are then left
    // out of the line.
    const bool failed = !target.error.isEmpty();
    QString line = failed ? target.error : target.text;
    if (!failed && CommandEncoder::periodMs(properties) > 0) {
        line += kDot + translateText("手动周期 %1 ms").arg(CommandEncoder::periodMs(properties));
        // Tells the user that a periodic send picks up later edits, which holds for a data send
        // card and for commands that read inputs in each round.
        if (type == QLatin1String("DataSendCard") || CommandEncoder::periodicReadsInputs(properties))
            line += kDot + translateText("每轮取当前值");
    }
    QString ruleError;
    // The rule is read even if the target failed, because ruleError is needed below to choose what
    // the dialog shows.
    if (CommandEncoder::waitForReply(properties)) {
        const std::optional<ReplyRule> rule = CommandEncoder::replyRule(properties, &ruleError);
        if (rule && !failed) {
            line += kDot + translateText("等待回复 %1 ms").arg(rule->timeoutMs);
            // An explicit reply id is named first. Without one, and just in CAN mode, the line
            // says whether an ISO-TP response is matched or any id will do.
            if (rule->hasCanId)
                line += kDot + translateText("回复报文 ID %1").arg(formatCanId(rule->canId, rule->canIdExtended));
            else if (state->mode == QLatin1String("CAN"))
                line += kDot
                    + (hasIsoTpResponse(sources, jsonread::text(properties, k("canId")))
                           ? translateText("自动匹配 ISO-TP 响应 ID")
                           : translateText("匹配任意 CAN ID"));
        }
    }
    label->setText(line);
    if (failed)
        label->setTextColor(QColor(0xC4, 0x2B, 0x1C), QColor(0xFF, 0x99, 0xA4));
    view->addWidget(label);

    // A blocked target leaves nothing to preview, so a smaller dialog with just the line is shown.
    // A faulty reply rule is the exception: it goes on to the output, where its error text
    // appears.
    if (target.blocked && ruleError.isEmpty()) {
        dialog->setContentSize(QSize(540, 215));
        view->addStretch(1);
        dialog->open();
        return;
    }

    auto *output = new SableQt::PlainTextEdit(dialog);
    output->setObjectName(QStringLiteral("commandPreviewOutput"));
    output->setAccessibleName(translateText("发送预览"));
    output->setReadOnly(true);
    // Set before the builders below, whose first rendering would otherwise be lost.
    state->output = output;
    // With a faulty reply rule the error stands in for the preview and no sample controls are
    // built.
    if (!ruleError.isEmpty()) {
        output->setPlainText(ruleError);
        view->addWidget(output, 1);
        dialog->open();
        return;
    }

    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (type == QLatin1String("DataSendCard")) {
        buildDataSendCard(state, view, form, dialog);
    } else if (type == QLatin1String("ToggleSwitch")) {
        // A switch has just two states, so both commands are shown together and there is no sample
        // to enter.
        state->show(translateText("拨到开\n%1\n\n拨到关\n%2")
                        .arg(state->render(CommandEncoder::toggleCommand(properties, true, frameTemplates)),
                             state->render(CommandEncoder::toggleCommand(properties, false, frameTemplates))));
    } else if (type == QLatin1String("PushButton")) {
        buildPushButton(state, samples, form, dialog);
    } else if (type == QLatin1String("ComboBox")) {
        buildComboBox(state, item, form, dialog, enumTables);
    } else if (type == QLatin1String("LineEdit")) {
        buildLineEdit(state, item, form, dialog);
    } else {
        // Types not named above are previewed as numbers.
        buildNumber(state, item, form, dialog);
    }
    // Added after the builders, so the button that buildDataSendCard() puts straight into the view
    // stands above the sample rows. The output comes last and takes the remaining height.
    view->addLayout(form);
    view->addWidget(output, 1);
    dialog->open();
}

} // namespace vtl
