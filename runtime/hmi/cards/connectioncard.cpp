/*
 * Implements the shared base of connection cards: a status header, a grid of summary rows, a
 * connect button that moves below the last row when space is short, and the link's parser and
 * Modbus setup. Rows are built by clearSummaryRows(), then addSummaryRow(), then
 * relayoutSummary(). setStatus() stores the plain status, and updateModbusInfo() extends it with
 * what the slave or the poller reports. onRuntimeAttached() fills the parser choices and creates a
 * local slave if the role asks for one; onRuntimeDetached() takes this back. configureParser()
 * applies the chosen format to a link.
 */
#include "runtime/hmi/cards/connectioncard.h"

#include "comm/link/link.h"
#include "comm/modbus/modbusmap.h"
#include "comm/modbus/modbusregisterimage.h"
#include "comm/modbus/modbusslave.h"
#include "comm/modbus/modbusslavesettings.h"
#include "core/catalog/propdef.h"
#include "core/catalog/widgetmeta.h"
#include "core/project/frametemplates.h"
#include "gui/elidedwidgets.h"
#include "kit/common/themecolor.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "runtime/commhub.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgetregistry.h"
#include "runtime/hmi/widgets/ledtheme.h"
#include "runtime/modbuspoller.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace vtl {

namespace {

// The context is spelled out because a free function has no tr() of its own; texts passed here are
// looked up among the class's translations.
QString cardText(const char *text)
{
    return QCoreApplication::translate("vtl::LinkCardBase", text);
}

// Widest label that never wraps.
constexpr int kShortLabelWidth = 72;

bool isSlaveParseMode(const QString &mode)
{
    return mode == LinkParser::kModeModbus || mode == LinkParser::kModeModbusTcp;
}

// Takes every item out of the layout, nested layouts included (and deleted), and hands
// each widget met to the callback.
void takeAllItems(QLayout *layout, const std::function<void(QWidget *)> &onWidget)
{
    // takeAt() hands over ownership of the item, so it is deleted here. Deleting a widget's item
    // leaves the widget alive; what becomes of it is up to the callback.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            onWidget(widget);
        if (QLayout *nested = item->layout()) {
            takeAllItems(nested, onWidget);
            // A nested layout is its own item; deleting it is enough.
            delete nested;
            continue;
        }
        delete item;
    }
}

// Told of each card whose status lines are given their texts anew, by tests.
std::function<void(const LinkCardBase *)> &statusShown()
{
    static std::function<void(const LinkCardBase *)> shown;
    return shown;
}

} // namespace

// Item data rather than a parse mode: it marks the combo entry for the card's receive templates,
// whose ids configureParser() passes to mergeTemplateFormat().
const QString LinkCardBase::kFrameTemplateItem = QStringLiteral("@frame-template");
const QString LinkCardBase::kProjectParserItem = QStringLiteral("项目设置");

QStringList propOptions(const WidgetMeta &meta, const QString &key)
{
    const PropDef *def = meta.findProp(key);
    return def ? def->options : QStringList();
}

SableQt::ComboBox *optionCombo(const WidgetMeta &meta, const char *key, QWidget *parent)
{
    auto *combo = new ElidedComboBox(parent);
    addTranslatedComboItems(combo, propOptions(meta, QString::fromLatin1(key)));
    return combo;
}

LinkCardBase::LinkCardBase(const WidgetMeta &meta, QWidget *parent)
    : HmiWidget(meta, parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(14, 10, 14, 12);
    m_layout->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    m_titleLabel = new SableQt::StrongBodyLabel(this);
    m_titleLabel->setTextFormat(Qt::PlainText);
    // Status texts too long for the card are cut on the right, never at their start.
    m_statusLabel = new ElidedLabel(this);
    m_statusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_statusLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_detailLabel = new ElidedLabel(this);
    m_detailLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_detailLabel->hide();
    setHintToolTip(m_statusLabel, QString());
    setHintToolTip(m_detailLabel, QString());
    header->addWidget(m_titleLabel, 0);
    header->addWidget(m_statusLabel, 1);

    m_grid = new QGridLayout;
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(10);
    m_grid->setVerticalSpacing(6);
    m_grid->setColumnStretch(1, 1);

    m_parserCombo = new ElidedComboBox(this);
    addTranslatedComboItems(m_parserCombo, propOptions(meta, QStringLiteral("defaultParser")));
    m_parserCombo->hide();

    m_connectButton = new SableQt::PrimaryPushButton(this);
    // The button gets the width of its widest caption, so it keeps its size when setStatus()
    // changes the text. If the translated captions need 60, 84 and 72 pixels, the width is fixed
    // at 84.
    int buttonWidth = 0;
    for (const char *text : {"连接", "断开", "取消"}) {
        m_connectButton->setText(cardText(text));
        buttonWidth = std::max(buttonWidth, m_connectButton->sizeHint().width());
    }
    m_connectButton->setFixedWidth(buttonWidth);
    m_connectButton->hide();

    m_layout->addLayout(header);
    m_layout->addLayout(m_grid);
    m_layout->addStretch();

    connectThemeAndAccentRepaint(this);
    setStatus(false, cardText("未连接"), QString());
}

LinkCardBase::~LinkCardBase() = default;

void LinkCardBase::setStatusShownForTests(std::function<void(const LinkCardBase *)> shown)
{
    statusShown() = std::move(shown);
}

SableQt::CaptionLabel *LinkCardBase::statusLabel() const
{
    return m_statusLabel;
}

SableQt::CaptionLabel *LinkCardBase::detailLabel() const
{
    return m_detailLabel;
}

SableQt::ComboBox *LinkCardBase::parserCombo() const
{
    return m_parserCombo;
}

bool LinkCardBase::isConnectionCard() const
{
    return true;
}

void LinkCardBase::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDarkTheme()) {
        painter.setPen(QColor(255, 255, 255, 20));
        painter.setBrush(QColor(255, 255, 255, 13));
    } else {
        painter.setPen(QColor(0, 0, 0, 18));
        painter.setBrush(QColor(255, 255, 255, 200));
    }
    // The half-pixel inset puts the one-pixel outline on pixel centres: a card 200 pixels wide is
    // outlined from 0.5 to 199.5, which keeps the line inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

// ---- summary rows ----

void LinkCardBase::addSummaryRow(const QString &label, QWidget *input, bool small)
{
    // QGridLayout does not lower rowCount() when items are taken out, so rows added after
    // clearSummaryRows() get higher numbers than before. m_lastRow therefore keeps the real index.
    const int row = m_grid->rowCount();
    SableQt::SableLabelBase *name = small ? static_cast<SableQt::SableLabelBase *>(new SableQt::CaptionLabel(label, this))
                                          : static_cast<SableQt::SableLabelBase *>(new SableQt::BodyLabel(label, this));
    name->setWordWrap(true);
    // Wrapping is for long translated labels; a short one keeps its line in a narrow card.
    name->setMinimumWidth(std::min(name->fontMetrics().horizontalAdvance(label), kShortLabelWidth));
    m_grid->addWidget(name, row, 0);
    m_grid->addWidget(input, row, 1);
    name->show();
    input->show();
    // Labels belong to one build of the rows and are deleted by clearSummaryRows(). Inputs are
    // just hidden there, so the same widget can be added again later.
    m_summaryLabels.append(name);
    m_lastRow = row;
    m_lastRowWidget = input;
}

void LinkCardBase::clearSummaryRows()
{
    takeAllItems(m_grid, [this](QWidget *widget) {
        if (widget != m_connectButton)
            widget->hide();
    });
    qDeleteAll(m_summaryLabels);
    m_summaryLabels.clear();
    // With this null, placeConnectButton() returns early, so resize and layout events between two
    // builds leave the button alone.
    m_lastRowWidget = nullptr;
    m_lastRow = -1;
    m_buttonRow = nullptr; // deleted with the grid's items
    m_buttonBelow = false;
}

void LinkCardBase::relayoutSummary()
{
    if (m_lastRowWidget) {
        m_grid->removeWidget(m_lastRowWidget);
        if (m_buttonBelow)
            m_grid->removeWidget(m_connectButton);
        m_buttonBelow = false;
        m_buttonRow = new QHBoxLayout;
        m_buttonRow->setContentsMargins(0, 0, 0, 0);
        m_buttonRow->setSpacing(m_grid->horizontalSpacing());
        m_buttonRow->addWidget(m_lastRowWidget, 1);
        m_buttonRow->addWidget(m_connectButton, 0);
        m_grid->addLayout(m_buttonRow, m_lastRow, 1);
    }
    // The button is shown first because placeConnectButton() does nothing for a hidden one.
    m_connectButton->show();
    refitCardHeight(this);
    placeConnectButton();
}

// Decides whether the connect button sits beside the last input or below it. If the input needs
// 120 pixels, the spacing is 10 and the button is 76 wide, the sum is 206: a column of 206 keeps
// the button beside the input, one of 205 moves it to the next row.
void LinkCardBase::placeConnectButton()
{
    if (!m_lastRowWidget || !m_buttonRow || m_connectButton->isHidden())
        return;
    // The grid has been laid out for the current width: the input column is what it has.
    const int column = m_grid->cellRect(m_lastRow, 1).width();
    // Without a width the row has no geometry yet; a later resize or layout request tries again.
    if (column <= 0)
        return;
    const int input = std::max(m_lastRowWidget->minimumWidth(), m_lastRowWidget->minimumSizeHint().width());
    const bool below = input + m_grid->horizontalSpacing() + m_connectButton->width() > column;
    // Moving the button causes another layout request, which comes back here through event().
    // Stopping at an unchanged result keeps the two from triggering each other endlessly.
    if (below == m_buttonBelow)
        return;
    m_buttonBelow = below;
    if (below) {
        m_buttonRow->removeWidget(m_connectButton);
        m_grid->addWidget(m_connectButton, m_lastRow + 1, 1, Qt::AlignRight);
    } else {
        m_grid->removeWidget(m_connectButton);
        m_buttonRow->addWidget(m_connectButton, 0);
    }
    refitCardHeight(this);
}

bool LinkCardBase::event(QEvent *event)
{
    const bool done = HmiWidget::event(event);
    // Rows show and hide their parts (adapter, display mode): the layout then asks again.
    if (event->type() == QEvent::LayoutRequest)
        placeConnectButton();
    return done;
}

void LinkCardBase::resizeEvent(QResizeEvent *event)
{
    HmiWidget::resizeEvent(event);
    placeConnectButton();
}

QWidget *LinkCardBase::makeRow(QWidget *parent, const QList<QPair<QWidget *, int>> &widgets)
{
    auto *container = new QWidget(parent);
    auto *layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    for (const auto &entry : widgets) {
        entry.first->setParent(container);
        layout->addWidget(entry.first, entry.second);
    }
    container->hide();
    return container;
}

// ---- status ----

void LinkCardBase::setStatus(bool connected, const QString &status, const QString &detail, StatusFault fault)
{
    // The values are stored first so that updateModbusInfo() can rebuild the text from the plain
    // status each time, instead of adding a suffix to an already extended text.
    m_connected = connected;
    m_fault = fault;
    m_statusText = status;
    m_detailText = detail;
    m_connectButton->setText(connected ? cardText("断开") : cardText("连接"));
    updateModbusInfo();
}

void LinkCardBase::colourByFault(SableQt::SableLabelBase *label, StatusFault fault, const QColor &light,
                                 const QColor &dark)
{
    QColor lightColour = light;
    QColor darkColour = dark;
    if (fault != StatusFault::None) {
        const auto kind = fault == StatusFault::Error ? SableQt::SystemColor::Critical : SableQt::SystemColor::Caution;
        lightColour = SableQt::systemColor(kind, SableQt::Theme::Light);
        darkColour = SableQt::systemColor(kind, SableQt::Theme::Dark);
    }
    if (label->lightColor() != lightColour || label->darkColor() != darkColour)
        label->setTextColor(lightColour, darkColour);
}

void LinkCardBase::updateModbusInfo(bool whenChanged)
{
    QString text = m_statusText;
    QString tip;
    bool suffixed = false;
    StatusFault fault = m_fault;
    // The fault can only get worse: a stored Error stays when the slave adds a Warning, and a
    // failed poll read raises a stored Warning to Error. This relies on the enumerators being
    // ordered by severity.
    const auto worsen = [&fault](StatusFault other) { fault = std::max(fault, other); };
    RuntimeContext *context = runtime();
    Link *current = context && m_connected ? link() : nullptr;
    if (current && current->isConnected()) {
        ModbusPoller *poller = context->modbusPoller();
        if (current->isModbusSlave() && current->modbusSlave()) {
            text += QStringLiteral(" · ") + current->modbusSlave()->statusText();
            suffixed = true;
            // Requests the local slave refused: the peer's reads or writes failed.
            if (current->modbusSlave()->exceptionCount() > 0)
                worsen(StatusFault::Warning);
        } else if (isModbusMasterLink(*current) && current->canSend() && poller && poller->isActive()) {
            const QString pollText = poller->linkStatusText(current);
            if (!pollText.isEmpty()) {
                text += QStringLiteral(" · ") + pollText;
                // A block text equal to the visible poll text would add nothing, so the tool tip
                // then falls back to m_detailText.
                tip = poller->linkBlockText(current);
                if (tip == pollText)
                    tip.clear();
                suffixed = true;
                if (poller->linkHasFailedRead(current))
                    worsen(StatusFault::Error);
            }
        }
    }
    const QString shownTip = tip.isEmpty() ? m_detailText : tip;
    // Holds what the labels depend on. m_connected picks the base colours and m_statusText sets
    // the minimum width below, so a change in either counts even if the combined text stays the
    // same.
    ShownStatus shown{text, shownTip, m_statusText, fault, m_connected, suffixed};
    if (whenChanged && m_shownStatus == shown)
        return;
    m_shownStatus = std::move(shown);
    if (statusShown())
        statusShown()(this);
    const QColor light = m_connected ? QColor(16, 124, 16) : QColor(128, 128, 128);
    const QColor dark = m_connected ? QColor(108, 203, 95) : QColor(160, 160, 160);
    for (ElidedLabel *label : {m_statusLabel, m_detailLabel}) {
        label->setTextAndToolTip(text, shownTip);
        colourByFault(label, fault, light, dark);
    }
    // Reserves room for the plain status, so that in a narrow row the cut falls into the appended
    // Modbus part. Without a suffix the label may shrink freely.
    m_detailLabel->setMinimumWidth(suffixed ? m_detailLabel->fontMetrics().horizontalAdvance(m_statusText) : 0);
}

// ---- parse mode and Modbus role ----

QString LinkCardBase::effectiveParseMode(const QString &mode) const
{
    // An empty mode and the project entry both mean the hub's default parser; without a hub the
    // result is an empty string.
    if (mode.isEmpty() || mode == kProjectParserItem) {
        RuntimeContext *context = runtime();
        return context && context->commHub() ? context->commHub()->defaultParser() : QString();
    }
    return mode;
}

bool LinkCardBase::isSlaveRole() const
{
    // The role follows the stored properties, not the combo's current choice, so picking another
    // parser at run time does not change it. A configured receive template rules the slave role
    // out.
    return stringProperty(QStringLiteral("modbusRole")) == QStringLiteral("从站")
        && receiveTemplateIds(properties()).isEmpty()
        && isSlaveParseMode(effectiveParseMode(stringProperty(QStringLiteral("defaultParser"))));
}

void LinkCardBase::selectDefaultParser()
{
    const int templateItem = m_parserCombo->findData(kFrameTemplateItem);
    // The template entry can be missing although an id is configured, as when a single id matches
    // no template in the project. The selection then falls back to defaultParser.
    if (!receiveTemplateIds(properties()).isEmpty() && templateItem >= 0) {
        m_parserCombo->setCurrentIndex(templateItem);
        return;
    }
    selectComboValue(m_parserCombo, stringProperty(QStringLiteral("defaultParser")));
}

void LinkCardBase::onRuntimeAttached()
{
    RuntimeContext *context = runtime();
    CommHub *hub = context ? context->commHub() : nullptr;
    if (!hub)
        return;
    fillModbusProtocolCombo(m_parserCombo, hub->defaultParser());

    const QStringList ids = receiveTemplateIds(properties());
    // The search prevents a second template entry if one is already there. Two or more ids share
    // one entry that shows their number; a single id shows its template's name.
    if (m_parserCombo->findData(kFrameTemplateItem) < 0) {
        if (ids.size() >= 2) {
            m_parserCombo->addItem(cardText("接收模板组 · %1 个").arg(ids.size()), QIcon(), kFrameTemplateItem);
        } else if (ids.size() == 1) {
            if (const auto found = frameTemplate(projectJson(), ids.first()))
                m_parserCombo->addItem(cardText("模板 · %1").arg(found->name), QIcon(), kFrameTemplateItem);
        }
    }
    selectDefaultParser();

    const bool slave = isSlaveRole();
    // For a slave, choices that do not resolve to a Modbus slave mode are disabled. The value is
    // resolved first, so 项目设置 stays available when the hub's default is such a mode.
    for (int i = 0; i < m_parserCombo->count(); ++i) {
        const QString value = m_parserCombo->itemData(i).toString();
        m_parserCombo->setItemEnabled(i, !slave || isSlaveParseMode(effectiveParseMode(value)));
    }

    if (slave && !m_slave) {
        m_slave = new ModbusSlave(readModbusSlaveSettings(properties()), modbusRegisterImageFromCard(properties()),
                                  this);
        hub->addSlave(m_slave, widgetId());
        QObject::connect(m_slave, &ModbusSlave::statusChanged, this, [this] { updateModbusInfo(); });
    }
    // The poller comes from the context and not from this card, so its connection is handed to
    // trackConnection(). The slave's connection ends when onRuntimeDetached() deletes the slave.
    if (ModbusPoller *poller = context->modbusPoller()) {
        trackConnection(QObject::connect(poller, &ModbusPoller::statusChanged, this,
                                         [this] { updateModbusInfo(true); }));
    }
    applyModbusSettings();
}

void LinkCardBase::onRuntimeDetached()
{
    const int templateItem = m_parserCombo->findData(kFrameTemplateItem);
    if (templateItem >= 0)
        m_parserCombo->removeItem(templateItem);
    if (RuntimeContext *context = runtime()) {
        if (ModbusPoller *poller = context->modbusPoller())
            poller->removeLink(this);
    }
    delete m_slave;
    m_slave = nullptr;
    for (int i = 0; i < m_parserCombo->count(); ++i)
        m_parserCombo->setItemEnabled(i, true);
    // Passing false also keeps updateModbusInfo() from asking the link about its slave, which has
    // just been deleted.
    setStatus(false, cardText("未连接"), QString());
    m_notice.timer.invalidate();
}

bool LinkCardBase::configureParser(Link *link, QString *error)
{
    if (!link)
        return false;
    const QString mode = m_parserCombo->currentIndex() >= 0 ? m_parserCombo->currentData().toString() : QString();
    const QStringList ids = mode == kFrameTemplateItem ? receiveTemplateIds(properties()) : QStringList();

    QJsonObject ownConfig;
    // parserConfig may be an object or its JSON text; text that does not parse to an object gives
    // an empty configuration.
    const QJsonValue configValue = property(QStringLiteral("parserConfig"));
    if (configValue.isObject())
        ownConfig = configValue.toObject();
    else if (configValue.isString())
        ownConfig = QJsonDocument::fromJson(configValue.toString().toUtf8()).object();

    LinkParser::Format fallback;
    if (RuntimeContext *context = runtime(); context && context->commHub()) {
        fallback.parseMode = context->commHub()->defaultParser();
        fallback.parserConfig = context->commHub()->defaultParserConfig();
    } else {
        fallback.parseMode = LinkParser::kModeLine;
    }
    const LinkParser::Format format = mergeTemplateFormat(projectJson(), ids, mode, ownConfig, fallback);

    link->setModbusSlave(m_slave);
    // Exceptions counted earlier would otherwise keep the status at Warning after a new
    // connection.
    if (m_slave)
        m_slave->resetCounters();
    QString message;
    if (link->setParseMode(format.parseMode, format.parserConfig, &message))
        return true;
    // With an error pointer the caller receives the message and no notice is raised; without one,
    // the notice carries the reason to the operator.
    if (error)
        *error = message;
    else
        reportLinkNotice(cardText("解析模式无效"), message, kNoticeWindowMs);
    return false;
}

ModbusPollOptions LinkCardBase::modbusPollOptions(const QString &mapFile) const
{
    ModbusPollOptions options;
    // Values out of range are pulled to the nearest limit: a period of 0 becomes 10 ms, and a
    // slave address of 300 becomes 247, the highest individual address in the Modbus standard.
    options.periodMs = std::clamp(intProperty(QStringLiteral("modbusPeriod")), 10, 60000);
    options.timeoutMs = std::clamp(intProperty(QStringLiteral("modbusTimeout")), 10, 60000);
    options.slave = std::clamp(intProperty(QStringLiteral("modbusSlave")), 1, 247);
    if (!mapFile.trimmed().isEmpty()) {
        // The card's own base directory comes first, then the runtime's. If the map cannot be
        // loaded, maxGapRegisters keeps its default.
        QString base = baseDirectory();
        if (base.isEmpty() && runtime())
            base = runtime()->baseDirectory();
        if (const auto map = loadModbusMapRelative(base, mapFile))
            options.maxGapRegisters = map->maxGapRegisters;
    }
    return options;
}

void LinkCardBase::applyModbusSettings()
{
    RuntimeContext *context = runtime();
    if (!context)
        return;
    // The card itself identifies its entry in the poller, matching removeLink(this) in
    // onRuntimeDetached().
    if (ModbusPoller *poller = context->modbusPoller())
        poller->setLinkOptions(this, link(), modbusPollOptions(stringProperty(QStringLiteral("modbusMapFile"))));
    updateModbusInfo();
}

bool LinkCardBase::reportLinkNotice(const QString &title, const QString &text, int durationMs)
{
    // False tells the caller that the repeat check held the notice back. True means that it
    // passed, even if there is no runtime to emit it through.
    if (!allowRepeatedNotice(m_notice, text, durationMs))
        return false;
    if (RuntimeContext *context = runtime())
        Q_EMIT context->notificationRequested(title, text, QStringLiteral("错误"), durationMs);
    return true;
}

} // namespace vtl
