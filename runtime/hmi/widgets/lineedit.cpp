/*
 * Shows a titled text field that either sends its text to a device or edits a project parameter;
 * onRuntimeAttached picks the role by whether "parameterName" is set. Numeric text passes through
 * m_inputRule, which accepts, adjusts or refuses it. m_commitState follows numeric input: typing
 * makes it Typed, a commit makes it Committed or Failed, and parameter updates reach the field
 * only while it is Committed. Free text relies on the edit's own modified flag instead.
 */
#include "runtime/hmi/widgets/lineedit.h"

#include "core/binding/valueconversion.h"
#include "core/command/commandencoder.h"
#include "core/common/message.h"
#include "core/project/datapoints.h"
#include "core/project/frametemplates.h"
#include "core/project/valuetext.h"
#include "kit/components/basic/label.h"
#include "kit/components/edit/lineedit.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgets/inputcommand.h"
#include "runtime/pointstate.h"
#include "runtime/projectdata.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QSignalBlocker>

namespace vtl {

namespace {

QString hmiText(const char *text)
{
    return QCoreApplication::translate("vtl::HmiWidget", text);
}

} // namespace

LineEditWidget::LineEditWidget(const WidgetMeta &meta, QWidget *parent)
    : HmiWidget(meta, parent), m_inputRule(QJsonObject())
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_titleLabel = new SableQt::BodyLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("hmiInputTitle"));
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_edit = new SableQt::LineEdit(this);
    m_edit->setObjectName(QStringLiteral("hmiLineEdit"));
    m_titleLabel->setBuddy(m_edit);
    layout->addWidget(m_titleLabel, 0, Qt::AlignVCenter);
    layout->addWidget(m_edit, 1);
    connect(m_edit, &QLineEdit::textChanged, this, &LineEditWidget::onTextChanged);
}

void LineEditWidget::applyProperties()
{
    const QString title = shownStringProperty(QStringLiteral("title")).trimmed();
    m_titleLabel->setText(title);
    m_titleLabel->setVisible(!title.isEmpty());
    m_edit->setAccessibleName(title);
    m_edit->setPlaceholderText(defaultTranslatedText(QStringLiteral("placeholderText")));
    // The rule comes before the text, because setText emits textChanged and onTextChanged may
    // check the text against it. That signal can also set Typed, so the state is put back to
    // Committed afterwards.
    m_inputRule = InputRule(properties());
    m_edit->setText(stringProperty(QStringLiteral("text")));
    m_commitState = Committed;
    m_edit->setInputMethodHints(isNumeric() ? Qt::ImhFormattedNumbersOnly : Qt::ImhNone);
    // "readOnly" counts only together with "inputOnly".
    m_edit->setReadOnly(boolProperty(QStringLiteral("inputOnly")) && boolProperty(QStringLiteral("readOnly")));
    // An empty field is not marked as an error before anyone has typed, unless the rule itself has
    // a problem.
    if (m_edit->text().isEmpty() && !m_inputRule.hasProblem())
        showInputProblem(QString(), false, false);
    else
        refreshHint();
}

void LineEditWidget::onTextChanged()
{
    if (!isNumeric())
        return;
    m_commitState = Typed;
    refreshHint();
}

// Previews what a commit would do without changing the field. If the rule would turn 120 into 100,
// the note announces 100; a refused text shows the rule's reason. Both mark the field as an error,
// without a notification.
void LineEditWidget::refreshHint()
{
    const InputRule::Result r = m_inputRule.apply(m_edit->text());
    const QString note =
        r.text && !r.message.isEmpty() ? hmiText("提交时将调整为 %1").arg(*r.text) : r.message;
    showInputProblem(note, !note.isEmpty(), false);
}

// The tool tip has the message on its first line and the designer's hint below it. A notification
// also needs a running page and a message, so a hint alone never raises one.
void LineEditWidget::showInputProblem(const QString &message, bool isError, bool notify)
{
    const QString hint = shownStringProperty(QStringLiteral("inputHint")).trimmed();
    QStringList parts;
    if (!message.isEmpty())
        parts << message;
    if (!hint.isEmpty())
        parts << hint;
    const QString tip = parts.join(QLatin1Char('\n'));
    m_edit->setError(isError);
    m_edit->setToolTip(tip);
    m_edit->setAccessibleDescription(tip);
    if (notify && isAttached() && !message.isEmpty()) {
        QString title = shownStringProperty(QStringLiteral("title")).trimmed();
        if (title.isEmpty())
            title = hmiText("输入框");
        Q_EMIT runtime()->notificationRequested(title, tip, isError ? QStringLiteral("错误") : QStringLiteral("警告"),
                                                3500);
    }
}

// With the edit's signals blocked, a text set by the program does not pass through onTextChanged
// and is not taken for typing.
void LineEditWidget::setTextQuietly(const QString &text) const
{
    const QSignalBlocker blocker(m_edit);
    m_edit->setText(text);
}

// Returns the text to use, or nothing if the rule refuses it. An adjusted text is also written
// back into the field.
std::optional<QString> LineEditWidget::validateText(const QString &text, bool notify) const
{
    const InputRule::Result r = m_inputRule.apply(text);
    auto *self = const_cast<LineEditWidget *>(this);
    if (r.text) {
        if (!r.message.isEmpty() && m_edit->text() != *r.text) {
            setTextQuietly(*r.text);
            // An adjustment is announced even when notify is false, as the flag covers refusals
            // only. It happens once: on the next call the field already holds the adjusted text.
            self->showInputProblem(r.message, false, true);
        }
    } else {
        self->showInputProblem(r.message, true, notify);
    }
    return r.text;
}

void LineEditWidget::setValue(const QVariant &value, const BindingSpec &)
{
    const QString text = isNumeric() ? variantToText(value) : valueToText(value);
    // The operator's unfinished typing wins over a value from the device.
    if (m_edit->hasFocus() && m_edit->isModified())
        return;
    // QLineEdit::setText also clears the modified flag, so the next device value is let in again.
    setTextQuietly(text);
    m_commitState = Committed;
    refreshHint();
}

// With a parameter on a running page, the value comes from the parameter and not from the field.
// Otherwise it is the field's text, which for numeric input must pass the rule.
std::optional<QVariant> LineEditWidget::inputValue() const
{
    const QString name = stringProperty(QStringLiteral("parameterName"));
    QString text = m_edit->text();
    if (isAttached() && !name.isEmpty()) {
        const std::optional<CommandEncoder::InputValue> v = runtime()->commandInput(pointReference(name));
        if (!v)
            return std::nullopt;
        if (!isNumeric())
            return v->value;
        // While a number is typed but not committed, or was refused, there is no value to give;
        // the parameter's old one would contradict the screen.
        if (m_commitState != Committed)
            return std::nullopt;
        text = variantToText(v->value);
    }
    if (isNumeric()) {
        const std::optional<QString> accepted = validateText(text, false);
        if (!accepted)
            return std::nullopt;
        return QVariant(*accepted);
    }
    return QVariant(text);
}

void LineEditWidget::onRuntimeAttached()
{
    const QString name = stringProperty(QStringLiteral("parameterName"));
    if (name.isEmpty()) {
        trackConnection(connect(m_edit, &QLineEdit::returnPressed, this, [this] {
            if (isNumeric()) {
                // Enter emits returnPressed before editingFinished. Being Committed already, the
                // handler below does not validate the same text a second time.
                m_commitState = Committed;
                if (const std::optional<QString> t = validateText(m_edit->text(), true))
                    sendText(*t);
            } else {
                sendText(m_edit->text().trimmed());
            }
        }));
        // Leaving the field only checks and adjusts a typed number; sending takes Enter.
        trackConnection(connect(m_edit, &QLineEdit::editingFinished, this, [this] {
            if (m_commitState != Typed)
                return;
            m_commitState = Committed;
            validateText(m_edit->text(), true);
        }));
        return;
    }
    refreshFromParameter(name);
    trackConnection(connect(runtime()->projectData(), &ProjectData::valuesChanged, this,
                            [this, name](const Message &message) {
                                if (message.contains(name))
                                    refreshFromParameter(name);
                            }));
    // Only numbers are committed here. Free text is stored by the editingFinished that follows
    // Enter, so it is not written twice.
    trackConnection(connect(m_edit, &QLineEdit::returnPressed, this, [this, name] {
        if (isNumeric())
            commitParameter(name);
    }));
    trackConnection(connect(m_edit, &QLineEdit::editingFinished, this, [this, name] {
        if (m_commitState == Typed) {
            commitParameter(name);
        } else if (!isNumeric() && m_edit->isModified()) {
            if (runtime()->projectData()->setParameter(name, m_edit->text(), true, std::nullopt)) {
                // Must come before the refresh, which skips a focused field that is still
                // modified. If setParameter fails, the flag stays and the next editingFinished
                // tries again.
                m_edit->setModified(false);
                refreshFromParameter(name);
            }
        }
    }));
}

void LineEditWidget::sendText(const QString &text)
{
    if (!userEditSends(*this))
        return;
    if (text.isEmpty()) {
        const QString mode = stringProperty(QStringLiteral("commandMode"));
        // In these two modes an empty text goes on to the encoder like any other.
        if (mode != QLatin1String("Modbus") && mode != QLatin1String("S7")) {
            // Empty text only fills a template field that the template requires.
            const QString field = stringProperty(QStringLiteral("sendFrameField"));
            const std::optional<QJsonObject> frame = sendFrameTemplate(projectJson(), properties());
            if (field.isEmpty() || !frame || !sendRequiredFieldList(*frame).contains(field))
                return;
        }
    }
    requestSend(encodeValueWithWritePoint(*this, text));
}

// Writes the field to the parameter and then shows what the parameter really holds. A Failed text
// is not tried again until new typing makes it Typed, and an untouched field does not overwrite a
// parameter that is not valid.
void LineEditWidget::commitParameter(const QString &name)
{
    ProjectData *data = runtime()->projectData();
    if (m_commitState == Failed
        || (m_commitState == Committed && data->pointState(name).quality != PointQuality::Valid))
        return;
    const InputRule::Result r = m_inputRule.apply(m_edit->text());
    if (!r.text) {
        // Failed is set first, so that a valuesChanged raised by the next call cannot replace the
        // refused text the operator still has to correct.
        m_commitState = Failed;
        data->markParameterInvalid(name, r.message);
        showInputProblem(r.message, true, true);
        return;
    }
    // Set before the write, so that a valuesChanged arriving during setParameter may already
    // refresh the field.
    m_commitState = Committed;
    if (!data->setParameter(name, *r.text, true, m_inputRule)) {
        m_commitState = Failed;
        QString message = data->pointState(name).detail;
        if (message.isEmpty())
            message = hmiText("工程参数的值与类型不匹配");
        showInputProblem(message, true, true);
        return;
    }
    const PointState st = data->pointState(name);
    // Handlers that ran during setParameter may have changed the state, hence the second check.
    if (m_commitState == Committed) {
        if (st.quality == PointQuality::Valid) {
            setTextQuietly(variantToText(st.value));
            refreshHint();
        } else {
            showInputProblem(st.detail.isEmpty() ? qualityText(st.quality) : st.detail, true, false);
        }
    }
    if (!r.message.isEmpty()) {
        const QString current = m_edit->text();
        // If 120 was adjusted to 100 and the field now shows 100, the rule's message fits; if the
        // parameter came back as 99, that actual value is reported instead.
        const QString message = current == *r.text ? r.message : hmiText("工程参数实际值为 %1").arg(current);
        showInputProblem(message, false, true);
    }
}

void LineEditWidget::refreshFromParameter(const QString &name)
{
    const PointState st = runtime()->projectData()->pointState(name);
    if (isNumeric()) {
        applyParameterState(st);
        return;
    }
    m_edit->setError(st.quality != PointQuality::Valid);
    // Signals need no blocking here, since onTextChanged ignores free text.
    if (st.quality == PointQuality::Valid && (!m_edit->hasFocus() || !m_edit->isModified()))
        m_edit->setText(valueToText(st.value));
}

// Typed or refused text stays as it is. For a parameter that is not valid the old text stays too,
// marked as an error with the detail or, lacking one, the quality's name.
void LineEditWidget::applyParameterState(const PointState &st)
{
    if (m_commitState != Committed)
        return;
    if (st.quality == PointQuality::Valid) {
        setTextQuietly(variantToText(st.value));
        refreshHint();
    } else {
        showInputProblem(st.detail.isEmpty() ? qualityText(st.quality) : st.detail, true, false);
    }
}

} // namespace vtl
