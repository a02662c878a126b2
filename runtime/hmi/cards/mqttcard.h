#pragma once

#include "runtime/hmi/cards/connectioncard.h"

namespace SableQt {
class CheckBox;
class ComboBox;
class LineEdit;
class PasswordLineEdit;
class SpinBox;
} // namespace SableQt

namespace vtl {

class MqttLink;

// "MqttConfigCard": one MQTT client while the page runs. The button starts it (it then
// reconnects by itself) or stops it. "{session}" topic levels show the page's session id.
class MqttConfigCardWidget : public LinkCardBase
{
public:
    explicit MqttConfigCardWidget(const WidgetMeta &meta, QWidget *parent = nullptr);
    ~MqttConfigCardWidget() override;

    Link *link() const override;
    void updateState();
    void toggleConnection();

    // Read-outs for tests and the shot program.
    SableQt::LineEdit *hostEdit() const { return m_host; }
    SableQt::SpinBox *portSpin() const { return m_port; }
    SableQt::LineEdit *clientIdEdit() const { return m_clientId; }
    SableQt::LineEdit *userEdit() const { return m_user; }
    SableQt::PasswordLineEdit *passwordEdit() const { return m_password; }
    SableQt::LineEdit *subscribeEdit() const { return m_subscribe; }
    SableQt::LineEdit *publishEdit() const { return m_publish; }
    SableQt::ComboBox *qosCombo() const { return m_qos; }
    SableQt::CheckBox *tlsCheck() const { return m_tls; }
    MqttLink *mqttLink() const { return m_link; }

protected:
    void applyProperties() override;
    void onRuntimeAttached() override;
    void onRuntimeDetached() override;

private:
    void expandSessionTopics();
    void showTextStarts();

    SableQt::LineEdit *m_host = nullptr;
    SableQt::SpinBox *m_port = nullptr;
    SableQt::LineEdit *m_clientId = nullptr;
    SableQt::LineEdit *m_user = nullptr;
    SableQt::PasswordLineEdit *m_password = nullptr;
    SableQt::LineEdit *m_subscribe = nullptr;
    SableQt::LineEdit *m_publish = nullptr;
    SableQt::ComboBox *m_qos = nullptr;
    SableQt::CheckBox *m_tls = nullptr;
    QWidget *m_serverRow = nullptr;
    QWidget *m_userRow = nullptr;
    QWidget *m_qosRow = nullptr;
    MqttLink *m_link = nullptr;
};

} // namespace vtl
