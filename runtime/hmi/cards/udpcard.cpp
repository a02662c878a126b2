/*
 * Runs one UDP link for a page and shows its settings and state on a summary card. Attaching to
 * the runtime creates the link, registers it with the hub and connects its signals; the button
 * then toggles it, and the link's state signals lead to updateState, which reads the link afresh.
 * Detaching closes and deletes the link and leaves the pointer null, a state in which the card
 * shows as unbound and ignores the button.
 */
#include "runtime/hmi/cards/udpcard.h"

#include "comm/link/udplink.h"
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

// The class declares no Q_OBJECT, so its tr() would use a base class's context; this names the
// card's own.
QString udpTr(const char *text)
{
    return QCoreApplication::translate("vtl::UdpConfigCardWidget", text);
}

} // namespace

UdpConfigCardWidget::UdpConfigCardWidget(const WidgetMeta &meta, QWidget *parent)
    : LinkCardBase(meta, parent)
{
    m_localPort = new SableQt::SpinBox(this);
    // The special text replaces the minimum value, so the range has to start at 0, the port number
    // that lets the system choose one.
    m_localPort->setRange(0, 65535);
    m_localPort->setSpecialValueText(udpTr("自动"));
    m_localPort->hide();
    m_remoteHost = new SableQt::LineEdit(this);
    m_remoteHost->setPlaceholderText(udpTr("留空则回复最后发送方"));
    m_remotePort = new SableQt::SpinBox(this);
    m_remotePort->setRange(1, 65535);
    m_remoteRow = makeRow(this, {{m_remoteHost, 3}, {m_remotePort, 1}});
}

UdpConfigCardWidget::~UdpConfigCardWidget()
{
    // Done here because, once this destructor has finished, a virtual call no longer reaches this
    // class's onRuntimeDetached, which frees the link.
    detachRuntime();
}

Link *UdpConfigCardWidget::link() const
{
    return m_link;
}

void UdpConfigCardWidget::applyProperties()
{
    titleLabel()->setText(shownStringProperty(QStringLiteral("title")));
    m_localPort->setValue(intProperty(QStringLiteral("defaultLocalPort")));
    m_remoteHost->setText(stringProperty(QStringLiteral("defaultHost")));
    m_remoteHost->setCursorPosition(0); // a narrow row shows the address from its start
    m_remotePort->setValue(intProperty(QStringLiteral("defaultPort")));

    selectDefaultParser();
    applyModbusSettings();
    // Properties may be applied again with another display mode, so the rows are rebuilt from
    // nothing and the parser row is added only if wanted.
    clearSummaryRows();
    parserCombo()->hide();
    addSummaryRow(udpTr("本地端口"), m_localPort);
    addSummaryRow(udpTr("远程"), m_remoteRow);
    if (stringProperty(QStringLiteral("displayMode")) != QStringLiteral("简洁"))
        addSummaryRow(udpTr("解析模式"), parserCombo());
    relayoutSummary();
}

void UdpConfigCardWidget::updateState()
{
    const bool bound = m_link && m_link->isConnected();
    const bool resolving = m_link && m_link->isResolving();
    // The inputs are locked while bound or resolving, since the link already works with the values
    // it was given.
    for (QWidget *input : {static_cast<QWidget *>(m_localPort), static_cast<QWidget *>(m_remoteHost),
                           static_cast<QWidget *>(m_remotePort), static_cast<QWidget *>(parserCombo())})
        input->setEnabled(!bound && !resolving);
    if (resolving) {
        setStatus(false, udpTr("正在解析地址…"), QString());
        connectButton()->setText(udpTr("取消"));
        return;
    }
    setStatus(bound, bound ? m_link->description() : udpTr("未连接"), QString());
}

void UdpConfigCardWidget::toggleConnection()
{
    if (!m_link)
        return;
    // Unbinds, or drops the look-up of the remote's name.
    if (m_link->isConnected() || m_link->isResolving()) {
        m_link->close();
        return;
    }
    // The parser is set up first; if that fails, the link is left unbound.
    if (!configureParser(m_link))
        return;
    QString error;
    // The cast cannot lose digits, as the box is limited to 0 to 65535.
    if (!m_link->configure(quint16(m_localPort->value()), m_remoteHost->text(), m_remotePort->value(), &error))
        reportLinkNotice(QStringLiteral("UDP"), error, kNoticeWindowMs);
}

void UdpConfigCardWidget::onRuntimeAttached()
{
    RuntimeContext *context = runtime();
    m_link = new UdpLink(this);
    if (CommHub *hub = context ? context->commHub() : nullptr)
        hub->addLink(m_link, widgetId());
    trackConnection(connect(connectButton(), &QAbstractButton::clicked, this, [this] { toggleConnection(); }));
    trackConnection(connect(m_link, &Link::connectedChanged, this, [this] { updateState(); }));
    trackConnection(connect(m_link, &Link::canSendChanged, this, [this] { updateState(); }));
    trackConnection(connect(m_link, &UdpLink::resolvingChanged, this, [this] { updateState(); }));
    trackConnection(connect(m_link, &Link::errorOccurred, this, [this](const QString &message) {
        reportLinkNotice(QStringLiteral("UDP"), message, kNoticeWindowMs);
    }));
    LinkCardBase::onRuntimeAttached();
}

void UdpConfigCardWidget::onRuntimeDetached()
{
    if (m_link) {
        UdpLink *link = m_link;
        m_link = nullptr; // the close below must find the card without a link
        link->close();
        // The hub must drop the link before it is deleted, or it would be left with a dangling
        // pointer.
        if (RuntimeContext *context = runtime()) {
            if (CommHub *hub = context->commHub())
                hub->removeLink(link);
        }
        delete link;
    }
    LinkCardBase::onRuntimeDetached();
    // With m_link null this shows the card as unbound and unlocks its inputs.
    updateState();
}

} // namespace vtl
