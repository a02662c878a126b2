#pragma once

#include "runtime/hmi/hmiwidget.h"

class QAbstractButton;

namespace SableQt {
class BodyLabel;
class SwitchButton;
} // namespace SableQt

namespace vtl {

// "ToggleSwitch": sends an on or off command when flipped, follows device feedback, or
// edits a Boolean project parameter. Looks: switch, latching button, pill, check box.
class ToggleSwitchWidget : public HmiWidget
{
    Q_OBJECT

public:
    explicit ToggleSwitchWidget(const WidgetMeta &meta, QWidget *parent = nullptr);

    void setValue(const QVariant &value, const BindingSpec &binding) override;

    bool isChecked() const { return m_checked; }
    // The clickable part of the current look.
    QWidget *control() const { return m_control; }
    SableQt::SwitchButton *switchButton() const { return m_switchButton; }
    QAbstractButton *button() const { return m_button; }
    SableQt::BodyLabel *label() const { return m_label; }

protected:
    void applyProperties() override;
    void onRuntimeAttached() override;

private:
    void buildControl(const QString &style);
    void applyChecked(bool state);
    void checkedEdited(bool state);
    void syncFromParameter();

    QWidget *m_control = nullptr;
    SableQt::BodyLabel *m_label = nullptr;
    SableQt::SwitchButton *m_switchButton = nullptr;
    QAbstractButton *m_button = nullptr;
    QString m_style;
    bool m_checked = false;
    bool m_lastCheckedProperty = false;
    bool m_applied = false;
};

} // namespace vtl
