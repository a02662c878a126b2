/*
 * Shows an on/off state as a switch, a latching button, a pill or a check box. The state comes
 * from a boolean project parameter if one is named, and otherwise from bound values; an edit in
 * turn writes that parameter or sends a command. These routes meet in applyChecked, which sets
 * m_checked and the control together, with signals blocked so that its own changes do not come
 * back as edits. buildControl has to run before it, since it needs a control to write to.
 */
#include "runtime/hmi/widgets/toggleswitch.h"

#include "core/binding/valueconversion.h"
#include "core/catalog/inputrule.h"
#include "core/command/commandencoder.h"
#include "core/common/message.h"
#include "kit/common/stylesheet.h"
#include "kit/components/basic/checkbox.h"
#include "kit/components/basic/label.h"
#include "kit/components/basic/switchbutton.h"
#include "kit/components/buttons/buttonvariants.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgets/inputcommand.h"
#include "runtime/pointstate.h"
#include "runtime/projectdata.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QSignalBlocker>

namespace vtl {

namespace {

const QString kSwitch = QStringLiteral("开关");
const QString kLatch = QStringLiteral("自锁按钮");
const QString kPill = QStringLiteral("胶囊自锁");
const QString kCheckBox = QStringLiteral("复选框");

} // namespace

ToggleSwitchWidget::ToggleSwitchWidget(const WidgetMeta &meta, QWidget *parent)
    : HmiWidget(meta, parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(4, 0, 4, 0);
    buildControl(kSwitch);
}

void ToggleSwitchWidget::buildControl(const QString &style)
{
    // Unknown text becomes the plain switch before the comparison, so it does not rebuild an
    // existing switch.
    const QString normalized = (style == kLatch || style == kPill || style == kCheckBox) ? style : kSwitch;
    if (normalized == m_style)
        return;
    // The old control is deleted below, so its pointers go first. Afterwards either m_button or
    // the switch with its label is set, and applyChecked branches on that.
    m_label = nullptr;
    m_switchButton = nullptr;
    m_button = nullptr;
    m_style = normalized;

    QWidget *created = nullptr;
    if (normalized == kLatch) {
        layout()->setContentsMargins(0, 0, 0, 0);
        m_button = new SableQt::TogglePushButton(this);
        m_button->setObjectName(QStringLiteral("hmiLatchButton"));
    } else if (normalized == kPill) {
        layout()->setContentsMargins(0, 0, 0, 0);
        m_button = new SableQt::PillPushButton(this);
        m_button->setObjectName(QStringLiteral("hmiPillButton"));
        SableQt::setCustomStyleSheet(m_button,
                                     QStringLiteral("QPushButton[sqw=\"PillPushButton\"]:checked { color: white; }"),
                                     QStringLiteral("QPushButton[sqw=\"PillPushButton\"]:checked { color: black; }"));
    } else if (normalized == kCheckBox) {
        layout()->setContentsMargins(4, 0, 4, 0);
        auto *box = new SableQt::CheckBox(this);
        box->setTristate(false);
        box->setObjectName(QStringLiteral("hmiCheckBox"));
        m_button = box;
    } else {
        layout()->setContentsMargins(4, 0, 4, 0);
        created = new QWidget(this);
        auto *row = new QHBoxLayout(created);
        row->setContentsMargins(0, 0, 0, 0);
        m_label = new SableQt::BodyLabel(created);
        m_label->setTextFormat(Qt::PlainText);
        m_switchButton = new SableQt::SwitchButton(created, SableQt::IndicatorPosition::Left);
        m_switchButton->setObjectName(QStringLiteral("hmiToggleSwitch"));
        row->addWidget(m_label);
        row->addStretch(1);
        row->addWidget(m_switchButton);
        connect(m_switchButton, &SableQt::SwitchButton::checkedChanged, this, &ToggleSwitchWidget::checkedEdited);
    }
    if (m_button) {
        created = m_button;
        connect(m_button, &QAbstractButton::toggled, this, &ToggleSwitchWidget::checkedEdited);
    }

    if (m_control) {
        if (QLayoutItem *item = layout()->replaceWidget(m_control, created, Qt::FindChildrenRecursively))
            delete item;
        delete m_control;
    } else {
        layout()->addWidget(created);
    }
    m_control = created;
    m_control->show();
}

void ToggleSwitchWidget::applyChecked(bool state)
{
    m_checked = state;
    const QString caption = shownStringProperty(QStringLiteral("label"));
    if (m_switchButton) {
        const QSignalBlocker blocker(m_switchButton);
        m_switchButton->setChecked(state);
        m_label->setText(caption);
    } else if (m_button) {
        const QSignalBlocker blocker(m_button);
        m_button->setChecked(state);
        // Only a checked button with a non-blank checkedLabel shows it: with Start and Running,
        // off reads Start and on reads Running, while a check box keeps Start.
        const QString checkedCaption = shownStringProperty(QStringLiteral("checkedLabel"));
        m_button->setText(state && m_style != kCheckBox && !checkedCaption.trimmed().isEmpty() ? checkedCaption
                                                                                              : caption);
    }
}

void ToggleSwitchWidget::applyProperties()
{
    const bool property = boolProperty(QStringLiteral("checked"));
    bool shown = property;
    // A repeated property value must not reset a switch that has moved since: with the property
    // still false and the switch on, it stays on.
    if (isAttached() && m_applied && property == m_lastCheckedProperty)
        shown = m_checked;
    buildControl(stringProperty(QStringLiteral("switchStyle")));
    m_lastCheckedProperty = property;
    m_applied = true;
    applyChecked(shown);
    if (isAttached() && !stringProperty(QStringLiteral("parameterName")).isEmpty())
        syncFromParameter();
}

void ToggleSwitchWidget::setValue(const QVariant &value, const BindingSpec &)
{
    // With a parameter named, bound values are ignored, so that two sources do not compete for the
    // state.
    if (!stringProperty(QStringLiteral("parameterName")).isEmpty())
        return;
    if (stringProperty(QStringLiteral("onCondition")) == QStringLiteral("等于指定值")) {
        const std::optional<double> x = variantToFiniteDouble(value);
        const std::optional<double> on = variantToFiniteDouble(QVariant(stringProperty(QStringLiteral("onValue"))));
        if (!x || !on)
            return;
        // Without an off value, any number but the on value means off. With on 5 and off 2, a 3
        // matches neither and leaves the state as it is.
        const QString offText = stringProperty(QStringLiteral("offFeedbackValue")).trimmed();
        if (offText.isEmpty()) {
            applyChecked(*x == *on);
            return;
        }
        const std::optional<double> off = variantToFiniteDouble(QVariant(offText));
        // An off value that is unreadable or equal to the on value cannot decide, so nothing
        // changes.
        if (!off || *off == *on)
            return;
        if (*x == *on)
            applyChecked(true);
        else if (*x == *off)
            applyChecked(false);
        return;
    }
    if (const std::optional<bool> b = variantToBool(value))
        applyChecked(*b);
}

// Called once the control has already flipped itself. Detached, it just keeps the new state; with
// no parameter it sends a command; with one it writes the parameter and sends none.
void ToggleSwitchWidget::checkedEdited(bool state)
{
    if (!isAttached()) {
        applyChecked(state);
        return;
    }
    const QString parameter = stringProperty(QStringLiteral("parameterName"));
    if (parameter.isEmpty()) {
        const QJsonObject templates = projectJson();
        const CommandResult result = encodeWithWritePoint(*this, [state, templates](const QJsonObject &props) {
            return CommandEncoder::toggleCommand(props, state, templates);
        });
        const bool sends = !result.nothingToSend();
        // m_checked has not moved yet, unlike the control, and so gives the state to return to.
        const bool old = m_checked;
        // The new state and the notice wait for the devices that answer a write (Modbus,
        // S7); a refused send, or a device that refuses it or stays silent, leaves the
        // switch where it was, without the success notice.
        if (sends && boolProperty(QStringLiteral("confirmBeforeSend"))) {
            // Turns the control back until the request's callback applies the new state.
            applyChecked(old);
            requestSend(
                result,
                [this, old, state] {
                    // A state received meanwhile stays; the notice is shown either way.
                    if (m_checked == old)
                        applyChecked(state);
                    showSendNotification(this);
                },
                QString(), 0, {}, [] {});
            return;
        }
        applyChecked(state);
        // Called even when no command goes out; the last argument tells the two cases apart.
        runtime()->writeSlaveRegister(this, state ? 1 : 0, sends);
        if (!sends) {
            showSendNotification(this);
            return;
        }
        // The first callback only gives the notice; the last one returns to the old state unless
        // something else has changed it since.
        requestSend(result, [this] { showSendNotification(this); }, QString(), 0, {}, [this, old, state] {
            if (m_checked == state)
                applyChecked(old);
        });
        return;
    }

    ProjectData *data = runtime()->projectData();
    const PointState st = data->parameterState(parameter);
    if (st.value.typeId() == QMetaType::Bool) {
        if (data->setParameter(parameter, state ? QStringLiteral("true") : QStringLiteral("false"), false,
                               std::nullopt))
            showSendNotification(this);
    }
    // Read back whether or not the write succeeded, so a failed one returns the control to the
    // parameter's state.
    syncFromParameter();
}

// A valid boolean is shown as it is. One of another quality is shown as off with a badge, and a
// parameter that holds no boolean also disables the control, so that the operator cannot edit it.
void ToggleSwitchWidget::syncFromParameter()
{
    const QString parameter = stringProperty(QStringLiteral("parameterName"));
    if (parameter.isEmpty() || !isAttached())
        return;
    const PointState st = runtime()->projectData()->parameterState(parameter);
    if (st.value.typeId() == QMetaType::Bool) {
        // Undoes the disabling below once the parameter holds a boolean.
        m_control->setEnabled(true);
        if (st.quality == PointQuality::Valid) {
            applyChecked(st.value.toBool());
            setQualityBadge(QString(), st.detail);
        } else {
            applyChecked(false);
            setQualityBadge(qualityText(st.quality), st.detail);
        }
        return;
    }
    m_control->setEnabled(false);
    applyChecked(false);
    setQualityBadge(qualityText(PointQuality::SourceMisconfigured),
                    QCoreApplication::translate("vtl::HmiWidget", "请选择布尔工程参数：%1").arg(parameter));
}

void ToggleSwitchWidget::onRuntimeAttached()
{
    syncFromParameter();
    ProjectData *data = runtime()->projectData();
    trackConnection(connect(data, &ProjectData::valuesChanged, this, [this](const Message &message) {
        // The name is read at each signal, so a changed parameterName needs no new connection.
        const QString parameter = stringProperty(QStringLiteral("parameterName"));
        if (!parameter.isEmpty() && message.contains(parameter))
            syncFromParameter();
    }));
}

} // namespace vtl
