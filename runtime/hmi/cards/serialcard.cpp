/*
 * Builds the card for one serial connection and runs the life of its link. Attaching creates the
 * link, registers it with the hub and wires its signals to updateState, which turns the link's
 * state into the status text and locks or frees the inputs. toggleConnection copies the combo
 * boxes into a SerialSettings and opens the port, or closes an open one. Detaching takes the link
 * down again, so methods that may run without one test m_link first. applyProperties copes with
 * both situations and rebuilds the summary rows for the chosen display mode.
 */
#include "runtime/hmi/cards/serialcard.h"

#include "comm/link/seriallink.h"
#include "comm/link/serialsettings.h"
#include "core/catalog/widgetmeta.h"
#include "gui/elidedwidgets.h"
#include "kit/common/sableicon.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "runtime/commhub.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgetregistry.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace vtl {

namespace {

// The context is spelled out because the class declares no Q_OBJECT: a plain tr() would look the
// text up under a base class's name.
QString serialText(const char *text)
{
    return QCoreApplication::translate("vtl::SerialConfigCardWidget", text);
}

} // namespace

SerialConfigCardWidget::SerialConfigCardWidget(const WidgetMeta &meta, QWidget *parent)
    : LinkCardBase(meta, parent)
{
    // Combo box and search button share one widget so that the summary can place them as a single
    // cell.
    m_portRow = new QWidget(this);
    auto *portLayout = new QHBoxLayout(m_portRow);
    portLayout->setContentsMargins(0, 0, 0, 0);
    portLayout->setSpacing(4);
    m_portCombo = new ElidedComboBox(m_portRow);
    m_portCombo->setObjectName(QStringLiteral("serialPort"));
    m_portCombo->setPlaceholderText(serialText("选择串口"));
    m_searchButton = new SableQt::ToolButton(m_portRow);
    m_searchButton->setIcon(SableQt::sableIconToIcon(SableQt::SableIcon::Sync));
    setHintToolTip(m_searchButton, serialText("搜索串口"));
    squareToolButton(m_searchButton, m_portCombo);
    portLayout->addWidget(m_portCombo, 1);
    portLayout->addWidget(m_searchButton, 0);
    m_portRow->hide();

    m_baudCombo = optionCombo(meta, "defaultBaud", this);
    m_dataBitsCombo = optionCombo(meta, "defaultDatabits", this);
    m_parityCombo = optionCombo(meta, "defaultParity", this);
    m_stopBitsCombo = optionCombo(meta, "defaultStopbits", this);
    m_flowCombo = optionCombo(meta, "defaultFlow", this);
    // Which of the inputs appear depends on the display mode, read later in applyProperties.
    m_baudCombo->hide();
    m_flowCombo->hide();

    auto *parityLabel = new SableQt::CaptionLabel(serialText("校验"), this);
    parityLabel->setWordWrap(true);
    auto *stopLabel = new SableQt::CaptionLabel(serialText("停止位"), this);
    stopLabel->setWordWrap(true);
    m_dataBitsRow = makeRow(this, {{m_dataBitsCombo, 1},
                                   {parityLabel, 0},
                                   {m_parityCombo, 1},
                                   {stopLabel, 0},
                                   {m_stopBitsCombo, 1}});

    QObject::connect(m_searchButton, &QAbstractButton::clicked, this, [this] { refreshPorts(); });
    // A newly chosen port can be virtual or real, which decides whether the line parameters apply,
    // so the enabling is worked out again on every change of index.
    QObject::connect(m_portCombo, &SableQt::ComboBox::currentIndexChanged, this,
                     [this] { setEditable(!(m_link && m_link->isConnected())); });
}

SerialConfigCardWidget::~SerialConfigCardWidget()
{
    // Detaches while the object is still of this class: once a base destructor runs, a virtual
    // call no longer reaches the onRuntimeDetached below, which closes and deletes the link.
    detachRuntime();
}

Link *SerialConfigCardWidget::link() const
{
    return m_link.data();
}

void SerialConfigCardWidget::applyProperties()
{
    titleLabel()->setText(shownStringProperty(QStringLiteral("title")));
    // With a link the list comes from refreshPorts and the user's choice stays. Without one it
    // holds just the project's default port, or nothing when that is empty.
    if (!m_link) {
        m_portCombo->clear();
        const QString portName = stringProperty(QStringLiteral("defaultPortName"));
        if (!portName.isEmpty()) {
            m_portCombo->addItem(serialPortLabel(portName), QIcon(), portName);
            m_portCombo->setCurrentIndex(0);
        }
    }
    selectComboValue(m_baudCombo, stringProperty(QStringLiteral("defaultBaud")));
    selectComboValue(m_dataBitsCombo, stringProperty(QStringLiteral("defaultDatabits")));
    selectComboValue(m_parityCombo, stringProperty(QStringLiteral("defaultParity")));
    selectComboValue(m_stopBitsCombo, stringProperty(QStringLiteral("defaultStopbits")));
    selectComboValue(m_flowCombo, stringProperty(QStringLiteral("defaultFlow")));

    selectDefaultParser();
    applyModbusSettings();
    clearSummaryRows();
    // These remain children of the card after the rows are cleared, so what the new mode does not
    // place again has to be hidden. Going from the full layout to "简洁", for example, leaves all
    // three hidden.
    m_dataBitsRow->hide();
    m_flowCombo->hide();
    parserCombo()->hide();

    const QString mode = stringProperty(QStringLiteral("displayMode"));
    const bool singleLine = mode == QStringLiteral("单行");
    titleLabel()->setVisible(!singleLine);
    statusLabel()->setVisible(!singleLine);
    // Spare width goes to the port row in column 0 on a single line, otherwise to the value column
    // 1.
    summaryGrid()->setColumnStretch(0, singleLine ? 1 : 0);
    summaryGrid()->setColumnStretch(1, singleLine ? 0 : 1);

    if (singleLine) {
        cardLayout()->setContentsMargins(8, 4, 8, 4);
        // 90 px, or what the longest rate needs: a clipped "115200" would read as another rate.
        m_baudCombo->setMinimumWidth(0);
        m_baudCombo->setMaximumWidth(QWIDGETSIZE_MAX);
        // A size hint of 76 gives 90 px, one of 112 gives 112 px.
        m_baudCombo->setFixedWidth(std::max(90, m_baudCombo->sizeHint().width()));
        summaryGrid()->addWidget(m_portRow, 0, 0);
        summaryGrid()->addWidget(m_baudCombo, 0, 1);
        summaryGrid()->addWidget(connectButton(), 0, 2);
        summaryGrid()->addWidget(detailLabel(), 0, 3);
        // Placed in the grid directly rather than through addSummaryRow, so they are shown by
        // hand.
        for (QWidget *widget : {m_portRow, static_cast<QWidget *>(m_baudCombo), static_cast<QWidget *>(connectButton()),
                                static_cast<QWidget *>(detailLabel())}) {
            widget->show();
        }
        refitCardHeight(this);
        return;
    }

    cardLayout()->setContentsMargins(14, 10, 14, 12);
    // setFixedWidth in the single-line branch pins both bounds; without this reset the combo box
    // would keep that width after a change of mode.
    m_baudCombo->setMinimumWidth(0);
    m_baudCombo->setMaximumWidth(QWIDGETSIZE_MAX);
    addSummaryRow(serialText("串口"), m_portRow);
    addSummaryRow(serialText("波特率"), m_baudCombo);
    if (mode != QStringLiteral("简洁")) {
        addSummaryRow(serialText("数据位"), m_dataBitsRow, true);
        addSummaryRow(serialText("流控制"), m_flowCombo);
        addSummaryRow(serialText("解析模式"), parserCombo());
    }
    relayoutSummary();
}

void SerialConfigCardWidget::refreshPorts()
{
    // The current choice wins over the project's default, which fills in when nothing is selected.
    QString remembered = comboCurrentValue(m_portCombo);
    if (remembered.isEmpty())
        remembered = stringProperty(QStringLiteral("defaultPortName"));
    // Clearing and filling would otherwise emit index changes and run setEditable against a
    // half-built list.
    const bool wasBlocked = m_portCombo->blockSignals(true);
    m_portCombo->clear();
    for (const QString &name : SerialLink::availablePorts())
        m_portCombo->addItem(serialPortLabel(name), QIcon(), name);
    m_portCombo->blockSignals(wasBlocked);
    // Selected after the signals are back on, so listeners see the final choice. If COM5 was
    // remembered and only COM3 is listed, nothing is selected, rather than another port taking its
    // place unnoticed.
    if (!selectComboValue(m_portCombo, remembered))
        m_portCombo->setCurrentIndex(-1);
    // Called explicitly because the index may end up where it was, with no signal to trigger it.
    setEditable(!m_link || !m_link->isConnected());
}

void SerialConfigCardWidget::setEditable(bool editable)
{
    m_portCombo->setEnabled(editable);
    m_searchButton->setEnabled(editable);
    parserCombo()->setEnabled(editable);
    // Line parameters need an editable card and a real port. With a virtual port chosen while
    // disconnected, port, search and parser stay enabled but baud rate, data bits row and flow
    // control do not.
    const bool lineParameters = editable && !isVirtualSerialPort(comboCurrentValue(m_portCombo));
    m_baudCombo->setEnabled(lineParameters);
    m_dataBitsRow->setEnabled(lineParameters);
    m_flowCombo->setEnabled(lineParameters);
}

void SerialConfigCardWidget::updateState()
{
    const bool connected = m_link && m_link->isConnected();
    QString status = serialText("未连接");
    // An open port whose link cannot send yet counts as connected but reads as waiting for the
    // other end. That is why canSendChanged leads here as well as connectedChanged.
    if (connected)
        status = m_link->canSend() ? m_link->description() : serialText("等待另一端");
    setStatus(connected, status, QString());
    setEditable(!connected);
}

void SerialConfigCardWidget::toggleConnection()
{
    RuntimeContext *context = runtime();
    if (!m_link || !context)
        return;
    // The new status is not set here; it follows from connectedChanged through updateState.
    if (m_link->isConnected()) {
        m_link->close();
        return;
    }
    SerialSettings settings;
    settings.portName = comboCurrentValue(m_portCombo);
    if (settings.portName.isEmpty()) {
        Q_EMIT context->notificationRequested(serialText("提示"), serialText("请先选择串口"), QStringLiteral("警告"),
                                              2000);
        return;
    }
    bool ok = false;
    // Text that is no decimal integer is passed on as rate 0 and does not stop the attempt here.
    settings.baudRate = comboCurrentValue(m_baudCombo).toInt(&ok, 10);
    if (!ok)
        settings.baudRate = 0;
    settings.dataBits = comboCurrentValue(m_dataBitsCombo);
    settings.parity = comboCurrentValue(m_parityCombo);
    settings.stopBits = comboCurrentValue(m_stopBitsCombo);
    settings.flowControl = comboCurrentValue(m_flowCombo);

    // The parser is set up before the port opens, so it is in place when the first bytes arrive.
    if (!configureParser(m_link))
        return;
    QString error;
    if (!m_link->open(settings, &error))
        reportLinkNotice(serialText("打开串口失败"), error, kNoticeWindowMs);
}

void SerialConfigCardWidget::onRuntimeAttached()
{
    RuntimeContext *context = runtime();
    CommHub *hub = context ? context->commHub() : nullptr;
    if (!hub)
        return;
    // Created only when there is a hub; otherwise m_link stays null and toggleConnection does
    // nothing.
    m_link = new SerialLink(this, hub->serialPair());
    hub->addLink(m_link, widgetId());
    refreshPorts();

    SerialLink *link = m_link;
    trackConnection(QObject::connect(connectButton(), &QAbstractButton::clicked, this, [this] { toggleConnection(); }));
    trackConnection(QObject::connect(link, &Link::connectedChanged, this, [this] { updateState(); }));
    trackConnection(QObject::connect(link, &Link::canSendChanged, this, [this] { updateState(); }));
    trackConnection(QObject::connect(link, &Link::errorOccurred, this, [this](const QString &message) {
        reportLinkNotice(serialText("串口错误"), message, kNoticeWindowMs);
    }));
    // The base class runs last, when link() already answers with the new link.
    LinkCardBase::onRuntimeAttached();
}

void SerialConfigCardWidget::onRuntimeDetached()
{
    if (SerialLink *link = m_link.data()) {
        // Nothing is to hear the closing port any more.
        link->disconnect(this);
        link->close();
        // The hub lets go of the link before it is deleted, while the pointer is still valid.
        if (RuntimeContext *context = runtime(); context && context->commHub())
            context->commHub()->removeLink(link);
        m_link = nullptr;
        delete link;
    }
    LinkCardBase::onRuntimeDetached();
    // The link's signals were cut above, so updateState does not run for this close and the inputs
    // are unlocked here.
    setEditable(true);
}

} // namespace vtl
