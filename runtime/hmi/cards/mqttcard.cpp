/*
 * Shows the settings of one MQTT connection and owns the link that uses them. Properties fill the
 * input widgets; attaching a runtime creates the link and registers it with the hub, and a click
 * on the connect button reads the widgets back into an MqttSettings. Signals from the link lead to
 * updateState, which derives the status text and the locking of the inputs from the link's present
 * state. Detaching closes, unregisters and deletes the link, so m_link is null outside an attached
 * period.
 */
#include "runtime/hmi/cards/mqttcard.h"

#include "comm/mqtt/mqttlink.h"
#include "comm/mqtt/mqttsettings.h"
#include "comm/mqtt/mqtttopic.h"
#include "gui/elidedwidgets.h"
#include "kit/components/basic/checkbox.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "runtime/commhub.h"
#include "runtime/hmi/runtimecontext.h"

#include <QCoreApplication>

namespace vtl {

namespace {

// Strings are looked up under this fixed context, so catalog entries must be filed under exactly
// this name. Without a matching entry Qt returns the source text itself.
QString mqttTr(const char *text)
{
    return QCoreApplication::translate("vtl::MqttConfigCardWidget", text);
}

const QString kSessionLevel = QStringLiteral("{session}");

} // namespace

// Creates each input once; applyProperties later fills them and decides which ones appear. The
// inputs are children of the card, so they outlive any rebuild of the summary rows.
MqttConfigCardWidget::MqttConfigCardWidget(const WidgetMeta &meta, QWidget *parent)
    : LinkCardBase(meta, parent)
{
    m_host = new SableQt::LineEdit(this);
    m_host->setPlaceholderText(mqttTr("broker 地址"));
    m_port = new SableQt::SpinBox(this);
    m_port->setRange(1, 65535);
    m_clientId = new SableQt::LineEdit(this);
    m_clientId->setPlaceholderText(mqttTr("留空自动生成"));
    m_clientId->hide();
    m_user = new SableQt::LineEdit(this);
    m_user->setPlaceholderText(mqttTr("可选"));
    // Masked with no way to reveal it on a plant-floor panel.
    m_password = new SableQt::PasswordLineEdit(this);
    m_password->setPlaceholderText(mqttTr("可选"));
    m_password->setViewPasswordButtonVisible(false);
    m_subscribe = new SableQt::LineEdit(this);
    m_subscribe->setPlaceholderText(mqttTr("多个主题用逗号分隔，支持 + 和 #"));
    m_subscribe->hide();
    m_publish = new SableQt::LineEdit(this);
    m_publish->setPlaceholderText(mqttTr("命令发往的主题"));
    m_publish->hide();
    m_qos = new ElidedComboBox(this);
    addTranslatedComboItems(m_qos, propOptions(meta, QStringLiteral("defaultQos")));
    m_tls = new SableQt::CheckBox(QStringLiteral("TLS"), this);

    // Each container takes one summary row. The numbers are stretch factors: the host gets three
    // parts of the width to the port's one, and a 0 keeps a widget at its own size.
    m_serverRow = makeRow(this, {{m_host, 3}, {m_port, 1}});
    auto *passwordCaption = new SableQt::CaptionLabel(mqttTr("密码"), this);
    m_userRow = makeRow(this, {{m_user, 1}, {passwordCaption, 0}, {m_password, 1}});
    m_qosRow = makeRow(this, {{m_qos, 1}, {m_tls, 0}});
}

// Detaching has to start here: while this destructor runs, virtual calls still reach this class's
// overrides, whereas from the base destructor they would no longer do so.
MqttConfigCardWidget::~MqttConfigCardWidget()
{
    detachRuntime();
}

Link *MqttConfigCardWidget::link() const
{
    return m_link;
}

// Copies the properties into the inputs, then rebuilds the summary from nothing. Inputs left out
// of the compact view still get their values, and toggleConnection still reads them.
void MqttConfigCardWidget::applyProperties()
{
    titleLabel()->setText(shownStringProperty(QStringLiteral("title")));
    m_host->setText(stringProperty(QStringLiteral("defaultHost")));
    m_port->setValue(intProperty(QStringLiteral("defaultPort")));
    m_clientId->setText(stringProperty(QStringLiteral("defaultClientId")));
    m_user->setText(stringProperty(QStringLiteral("defaultUsername")));
    m_password->setText(stringProperty(QStringLiteral("defaultPassword")));
    m_subscribe->setText(stringProperty(QStringLiteral("defaultSubscribe")));
    m_publish->setText(stringProperty(QStringLiteral("defaultPublish")));
    showTextStarts();
    selectComboValue(m_qos, stringProperty(QStringLiteral("defaultQos")));
    m_tls->setChecked(boolProperty(QStringLiteral("defaultTls")));

    selectDefaultParser();
    applyModbusSettings();
    // The old rows go first, and the inputs that the compact view omits are hidden explicitly, so
    // a switch from the full view to the compact one leaves none of them behind.
    clearSummaryRows();
    m_clientId->hide();
    m_userRow->hide();
    m_qosRow->hide();
    parserCombo()->hide();

    // The compact view has three rows: server, subscribe topics and publish topic. The full view
    // has seven.
    const bool compact = stringProperty(QStringLiteral("displayMode")) == QStringLiteral("简洁");
    addSummaryRow(mqttTr("服务器"), m_serverRow);
    if (!compact) {
        addSummaryRow(mqttTr("客户端ID"), m_clientId);
        addSummaryRow(mqttTr("用户名"), m_userRow);
    }
    addSummaryRow(mqttTr("订阅主题"), m_subscribe);
    addSummaryRow(mqttTr("发布主题"), m_publish);
    if (!compact) {
        addSummaryRow(mqttTr("QoS"), m_qosRow);
        addSummaryRow(mqttTr("解析模式"), parserCombo());
    }
    // Must follow the last addSummaryRow, because the connect button is placed by the last row's
    // input: the publish topic in the compact view, the parse mode combo otherwise.
    relayoutSummary();
}

// Puts the hub's instance id into the topic fields themselves, so the operator sees the topics in
// use. Without a runtime or hub the fields keep their text.
void MqttConfigCardWidget::expandSessionTopics()
{
    CommHub *hub = runtime() ? runtime()->commHub() : nullptr;
    if (!hub)
        return;
    const QString session = hub->instanceId();
    // The list is split and rejoined only when it holds the placeholder; otherwise the text keeps
    // its own separators and spacing. After a rewrite, topics a and b read "a, b".
    if (m_subscribe->text().contains(kSessionLevel)) {
        QStringList topics = splitTopicList(m_subscribe->text());
        for (QString &topic : topics)
            topic = expandSessionTopic(topic, session);
        m_subscribe->setText(topics.join(QStringLiteral(", ")));
    }
    m_publish->setText(expandSessionTopic(m_publish->text(), session));
    showTextStarts();
}

void MqttConfigCardWidget::showTextStarts()
{
    // A long address or topic list reads from its start, not from where typing would go on.
    for (SableQt::LineEdit *edit : {m_host, m_clientId, m_user, m_subscribe, m_publish})
        edit->setCursorPosition(0);
}

// Works with or without a link: a null m_link counts as neither started nor connected, which
// unlocks the inputs. "Started" also covers the time spent connecting or reconnecting, so settings
// stay locked then too.
void MqttConfigCardWidget::updateState()
{
    const bool started = m_link && m_link->isStarted();
    const bool connected = m_link && m_link->isConnected();
    // The topic fields become read-only rather than disabled, so their text can still be selected
    // and scrolled while the link runs.
    m_subscribe->setReadOnly(started);
    m_publish->setReadOnly(started);
    for (QWidget *input : {static_cast<QWidget *>(m_host), static_cast<QWidget *>(m_port),
                           static_cast<QWidget *>(m_clientId), static_cast<QWidget *>(m_user),
                           static_cast<QWidget *>(m_password), static_cast<QWidget *>(m_qos),
                           static_cast<QWidget *>(m_tls), static_cast<QWidget *>(parserCombo())})
        input->setEnabled(!started);
    if (connected) {
        setStatus(true, m_link->description(), QString());
    } else if (started) {
        setStatus(false, m_link->wasConnectedSinceStart() ? mqttTr("重连中...") : mqttTr("连接中..."), QString());
        // Set after setStatus, so this caption stands whatever that call did to the button.
        connectButton()->setText(mqttTr("取消"));
    } else {
        setStatus(false, mqttTr("未连接"), QString());
    }
}

// The test is isStarted, not isConnected, so a click during a connection attempt cancels it
// instead of beginning another.
void MqttConfigCardWidget::toggleConnection()
{
    if (!m_link)
        return;
    if (m_link->isStarted()) {
        m_link->close();
        updateState();
        return;
    }
    // No error output is passed, so a refusal is already announced as a notice and the link is
    // left as it was.
    if (!configureParser(m_link))
        return;
    MqttSettings settings;
    settings.host = m_host->text();
    settings.port = m_port->value();
    settings.clientId = m_clientId->text();
    settings.userName = m_user->text();
    settings.password = m_password->text();
    settings.subscribeTopics = splitTopicList(m_subscribe->text());
    settings.publishTopic = m_publish->text();
    settings.qos = comboCurrentValue(m_qos).toInt();
    settings.tls = m_tls->isChecked();
    // Without a hub the session id keeps the default value of MqttSettings.
    if (CommHub *hub = runtime() ? runtime()->commHub() : nullptr)
        settings.sessionId = hub->instanceId();
    settings.keepAlive = 60;
    QString error;
    if (!m_link->configure(settings, &error))
        reportLinkNotice(QStringLiteral("MQTT"), error, kNoticeWindowMs);
    // Runs after a refusal as well, so the controls follow the link's state and not the click.
    updateState();
}

// A new link is made for each attachment. It exists before the base class does its part, so link()
// is not null there.
void MqttConfigCardWidget::onRuntimeAttached()
{
    RuntimeContext *context = runtime();
    m_link = new MqttLink(this);
    if (CommHub *hub = context ? context->commHub() : nullptr)
        hub->addLink(m_link, widgetId());
    // Waits until now because the instance id comes from the hub, which is reached through the
    // runtime.
    expandSessionTopics();
    trackConnection(connect(connectButton(), &QAbstractButton::clicked, this, [this] { toggleConnection(); }));
    trackConnection(connect(m_link, &Link::connectedChanged, this, [this] { updateState(); }));
    trackConnection(connect(m_link, &Link::errorOccurred, this, [this](const QString &message) {
        reportLinkNotice(QStringLiteral("MQTT"), message, kNoticeWindowMs);
        updateState();
    }));
    LinkCardBase::onRuntimeAttached();
}

// Does nothing to the link on a repeated call, since m_link is already null then.
void MqttConfigCardWidget::onRuntimeDetached()
{
    if (m_link) {
        MqttLink *link = m_link;
        m_link = nullptr; // the close below must find the card without a link
        link->close();
        // The hub must let go of the link before the delete below, or it would be left with a
        // dangling pointer.
        if (RuntimeContext *context = runtime()) {
            if (CommHub *hub = context->commHub())
                hub->removeLink(link);
        }
        delete link;
    }
    LinkCardBase::onRuntimeDetached();
    // With m_link null this shows the unconnected state and makes the inputs editable again.
    updateState();
}

} // namespace vtl
