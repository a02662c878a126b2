/*
 * Builds the CAN connection card and keeps its input widgets, the stored properties and the
 * CanSettings derived from them in step. applyProperties() loads the stored values with the main
 * signals blocked, while user edits arrive through the connections made in the constructor; both
 * paths end in updateForm(), which sets visibility, enabled state and hint text. cardSettings()
 * turns widgets and properties into one settings record, from which the form, the timing dialog
 * and channelSettings() start. The choice lists depend on adapter and model, so they are refilled
 * before the form is updated. Inputs are locked while a link is connected, opening or closing.
 */
#include "runtime/hmi/cards/cancard.h"

#include "comm/can/canbackendfactory.h"
#include "comm/can/canbittiming.h"
#include "comm/can/canlink.h"
#include "comm/can/zlgtiming.h"
#include "core/can/canadaptercaps.h"
#include "core/can/nodeaddress.h"
#include "core/can/zlgmodel.h"
#include "core/catalog/widgetmeta.h"
#include "gui/elidedwidgets.h"
#include "gui/fieldhelp.h"
#include "kit/common/sableicon.h"
#include "kit/components/basic/checkbox.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/editablecombobox.h"
#include "kit/components/edit/lineedit.h"
#include "runtime/commhub.h"
#include "runtime/hmi/can/canchannelform.h"
#include "runtime/hmi/can/cantimingdialog.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgetregistry.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLayoutItem>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace vtl {

namespace {

// These constants are compared with raw property and combo values, not with displayed text, so
// they are not passed through tr(); a translated string would no longer match.
const QString kCompactMode = QStringLiteral("简洁");
const QString kTransportOff = QStringLiteral("关闭");
const QString kTransportJ1939 = QStringLiteral("J1939");
const QString kTransportGbt = QStringLiteral("GB/T 27930");
const QString kTransportIsoTp = QStringLiteral("ISO-TP");
const QString kDeviceStandard = QStringLiteral("设备标准");
constexpr int kStatusIntervalMs = 250;

int tpIntervalDefault(const QString &transport)
{
    return defaultCanTpIntervalMs(transport);
}

// The value of an editable choice: the data of the item with exactly the typed text, else
// the text itself.
QString editableValue(const SableQt::EditableComboBox *combo)
{
    // Picking the item labelled "56（充电机）" yields its data "56", while a typed "A0" that matches no
    // item is returned as typed. Surrounding blanks are dropped first, otherwise a padded entry
    // would miss its item.
    const QString text = combo->currentText().trimmed();
    const int index = combo->findText(text);
    if (index >= 0) {
        const QVariant data = combo->itemData(index);
        // Tests for validity and not for emptiness: the listen-only entry carries an empty string
        // as data, and that empty string has to be returned instead of the entry's label.
        if (data.isValid())
            return data.toString();
    }
    return text;
}

// Refills a combo without emitting change signals, which would otherwise run the form update on a
// half-filled list. The wanted value survives if the new list holds it, else the fallback is
// tried: channel "5" on a list of "0" and "1" becomes "0".
void fillChoice(SableQt::ComboBox *combo, const QStringList &values, const QString &wanted,
                const QString &fallback)
{
    const QSignalBlocker blocker(combo);
    combo->clear();
    addTranslatedComboItems(combo, values);
    if (!selectComboValue(combo, wanted))
        selectComboValue(combo, fallback);
}

// True for the transports that keep the multi-frame row visible in compact mode; "关闭" or an empty
// value gives false, and updateForm() then hides the row there.
bool isRouted(const QString &transport)
{
    return transport == kTransportJ1939 || transport == kTransportGbt || transport == kTransportIsoTp;
}

} // namespace

// Creates the widgets, groups them into rows and connects them last, so filling the combos here
// does not reach the handlers. The stored values are not loaded at this point and the rows are not
// yet in the summary grid; applyProperties() does both.
CanConfigCardWidget::CanConfigCardWidget(const WidgetMeta &meta, QWidget *parent)
    : LinkCardBase(meta, parent)
{
    parserCombo()->hide();

    m_adapter = optionCombo(meta, "defaultAdapter", this);
    m_adapter->setObjectName(QStringLiteral("canAdapter"));
    // An ignored horizontal policy stops the longest item from dictating the combo's width, so a
    // long adapter name cannot push its neighbours out of the row.
    m_adapter->setSizePolicy(QSizePolicy::Ignored, m_adapter->sizePolicy().verticalPolicy());
    m_model = optionCombo(meta, "zlgModel", this);
    m_model->setObjectName(QStringLiteral("canZlgModel"));
    m_model->setSizePolicy(QSizePolicy::Ignored, m_model->sizePolicy().verticalPolicy());
    m_detectButton = new SableQt::ToolButton(this);
    m_detectButton->setIcon(SableQt::sableIconToIcon(SableQt::SableIcon::Search));
    setHintToolTip(m_detectButton, tr("识别已连接设备"));

    m_channel = new SableQt::EditableComboBox(this);
    m_channel->setPlaceholderText(tr("选择或输入通道"));
    m_searchButton = new SableQt::ToolButton(this);
    m_searchButton->setIcon(SableQt::sableIconToIcon(SableQt::SableIcon::Sync));
    setHintToolTip(m_searchButton, tr("搜索通道"));
    squareToolButton(m_searchButton, m_channel);

    m_deviceIndex = new ElidedComboBox(this);
    // Item position equals device number, which lets applyProperties() select a device by index.
    // Inserting an entry or changing the order would break that.
    for (int i = 0; i <= 15; ++i)
        m_deviceIndex->addItem(QString::number(i), QIcon(), QString::number(i));
    m_zlgChannel = new ElidedComboBox(this);
    m_zlgChannel->setObjectName(QStringLiteral("canZlgChannel"));
    // Only a starting list: fillAdapterChoices() replaces it with as many channels as the chosen
    // adapter and model report.
    for (int i = 0; i <= 7; ++i)
        m_zlgChannel->addItem(QString::number(i), QIcon(), QString::number(i));
    // Two digits stay readable however narrow the row gets.
    const int digitsWidth = m_deviceIndex->fontMetrics().horizontalAdvance(QStringLiteral("15")) + 40;
    m_deviceIndex->setMinimumWidth(digitsWidth);
    m_zlgChannel->setMinimumWidth(digitsWidth);
    m_deviceCaption = new SableQt::CaptionLabel(tr("设备"), this);
    m_zlgChannelCaption = new SableQt::CaptionLabel(QStringLiteral("CAN"), this);

    m_bitrate = new ElidedComboBox(this);
    m_bitrate->setObjectName(QStringLiteral("canBitrate"));
    m_samplePointCaption = new SableQt::CaptionLabel(tr("采样点"), this);
    m_samplePoint = new ElidedComboBox(this);
    m_samplePoint->setObjectName(QStringLiteral("canSamplePoint"));
    m_fd = new SableQt::CheckBox(QStringLiteral("FD"), this);
    m_fd->setObjectName(QStringLiteral("canFd"));
    m_dataBitrate = new ElidedComboBox(this);
    m_dataBitrate->setObjectName(QStringLiteral("canDataBitrate"));
    m_dataSamplePointCaption = new SableQt::CaptionLabel(tr("采样点"), this);
    m_dataSamplePoint = optionCombo(meta, "defaultDataSamplePoint", this);
    m_dataSamplePoint->setObjectName(QStringLiteral("canDataSamplePoint"));

    m_transport = optionCombo(meta, "canTransport", this);
    m_transport->setObjectName(QStringLiteral("canTransport"));
    m_localAddress = new SableQt::EditableComboBox(this);
    m_localAddress->setObjectName(QStringLiteral("canLocalAddress"));
    m_localAddress->setPlaceholderText(tr("仅监听"));
    m_localAddress->setAccessibleName(tr("本地节点地址"));
    m_localAddress->setToolTip(tr("本地节点地址"));
    // The label is for display and the data is what cardSettings() reads. applyProperties() looks
    // items up by data built as upper-case hex without prefix, so a new entry has to follow the
    // form of "56" and "F4" to be found.
    m_localAddress->addItem(tr("仅监听"), QIcon(), QString());
    m_localAddress->addItem(tr("56（充电机）"), QIcon(), QStringLiteral("56"));
    m_localAddress->addItem(tr("F4（BMS）"), QIcon(), QStringLiteral("F4"));
    m_localAddress->setSizePolicy(QSizePolicy::Ignored, m_localAddress->sizePolicy().verticalPolicy());
    m_isoTpRole = optionCombo(meta, "canIsoTpRole", this);
    m_isoTpRole->setObjectName(QStringLiteral("canIsoTpRole"));
    m_isoTpRole->setAccessibleName(tr("ISO-TP 角色"));
    m_isoTpRole->setSizePolicy(QSizePolicy::Ignored, m_isoTpRole->sizePolicy().verticalPolicy());
    m_transportHelp = addFieldHelpButton(HelpTopic::CanMultiframe, this);

    m_customTiming = new SableQt::LineEdit(this);
    m_customTiming->setObjectName(QStringLiteral("canCustomTiming"));
    m_customTiming->setClearButtonEnabled(true);
    m_customTiming->setMaxLength(512);
    m_customTiming->setMinimumWidth(0);
    m_calcButton = new SableQt::PushButton(tr("计算"), this);
    m_calcButton->setObjectName(QStringLiteral("canTimingCalculatorButton"));
    m_timingHelp = addFieldHelpButton(HelpTopic::CanTiming, this);
    m_timingHelp->setObjectName(QStringLiteral("canTimingHelp"));

    m_hint = new SableQt::CaptionLabel(this);
    m_hint->setObjectName(QStringLiteral("canTimingHint"));
    m_hint->setWordWrap(true);
    m_hint->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->hide();

    m_counters = new SableQt::CaptionLabel(this);
    m_counters->setObjectName(QStringLiteral("canCounters"));
    m_counters->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_counters->hide();

    m_overview = new QWidget(this);
    m_overview->setObjectName(QStringLiteral("canChannelOverview"));
    auto *overviewLayout = new QVBoxLayout(m_overview);
    overviewLayout->setContentsMargins(0, 0, 0, 0);
    overviewLayout->setSpacing(4);
    m_overview->hide();

    m_manageRow = new QWidget(this);
    m_manageLayout = new QHBoxLayout(m_manageRow);
    m_manageLayout->setContentsMargins(0, 0, 0, 0);
    m_manageLayout->addStretch(1);
    m_manageButton = new SableQt::PushButton(tr("通道管理…"), m_manageRow);
    m_manageButton->setObjectName(QStringLiteral("canManageChannels"));
    m_manageLayout->addWidget(m_manageButton);
    m_manageRow->hide();

    m_adapterRow = makeRow(this, {{m_adapter, 1}, {m_model, 2}, {m_detectButton, 0}});
    m_channelRow = makeRow(this, {{m_channel, 1}, {m_searchButton, 0}});
    m_deviceRow = makeRow(this, {{m_deviceCaption, 0}, {m_deviceIndex, 1}, {m_zlgChannelCaption, 0}, {m_zlgChannel, 1}});
    m_channelDevice = new QWidget(this);
    auto *channelDeviceLayout = new QHBoxLayout(m_channelDevice);
    channelDeviceLayout->setContentsMargins(0, 0, 0, 0);
    // Both rows move into one container so that a single summary row and caption can serve either
    // the named channel or the numbered device. updateForm() shows the row that suits the adapter.
    m_channelRow->setParent(m_channelDevice);
    m_deviceRow->setParent(m_channelDevice);
    channelDeviceLayout->addWidget(m_channelRow, 1);
    channelDeviceLayout->addWidget(m_deviceRow, 1);
    m_channelDevice->hide();
    m_bitrateRow = makeRow(this, {{m_bitrate, 1}, {m_samplePointCaption, 0}, {m_samplePoint, 1}});
    m_fdRow = makeRow(this, {{m_fd, 0}, {m_dataBitrate, 1}, {m_dataSamplePointCaption, 0}, {m_dataSamplePoint, 1}});
    m_transportRow = makeRow(this, {{m_transport, 4}, {m_localAddress, 5}, {m_isoTpRole, 5}, {m_transportHelp, 0}});
    m_timingRow = makeRow(this, {{m_customTiming, 1}, {m_calcButton, 0}, {m_timingHelp, 0}});

    // Below the header and the summary grid.
    cardLayout()->insertWidget(2, m_counters);
    cardLayout()->insertWidget(3, m_overview);
    cardLayout()->insertWidget(4, m_manageRow);

    // The order matters: the channel and rate lists follow the adapter's capabilities, the sample
    // points follow the adapter's own property, and updateForm() reads the resulting selections.
    // Channels are refreshed only on an attached card.
    connect(m_adapter, &SableQt::ComboBox::currentIndexChanged, this, [this] {
        fillAdapterChoices(false);
        fillSamplePointChoices();
        updateForm();
        if (isAttached())
            refreshChannels(false);
    });
    // The sample points are not refilled here because their list depends on the adapter alone, not
    // on the model.
    connect(m_model, &SableQt::ComboBox::currentIndexChanged, this, [this] {
        fillAdapterChoices(false);
        updateForm();
    });
    const auto form = [this] { updateForm(); };
    connect(m_customTiming, &QLineEdit::textChanged, this, form);
    connect(m_fd, &QAbstractButton::toggled, this, form);
    connect(m_transport, &SableQt::ComboBox::currentIndexChanged, this, form);
    connect(m_bitrate, &SableQt::ComboBox::currentIndexChanged, this, form);
    connect(m_samplePoint, &SableQt::ComboBox::currentIndexChanged, this, form);
    connect(m_dataBitrate, &SableQt::ComboBox::currentIndexChanged, this, form);
    connect(m_dataSamplePoint, &SableQt::ComboBox::currentIndexChanged, this, form);
    connect(m_channel, &SableQt::EditableComboBox::currentTextChanged, this, form);
    // Shows the beginning of a long entry; with the cursor at the end, a narrow field would scroll
    // to the tail and hide the address.
    connect(m_localAddress, &SableQt::EditableComboBox::currentIndexChanged, this,
            [this] { m_localAddress->setCursorPosition(0); });
    connect(m_searchButton, &QAbstractButton::clicked, this, [this] { refreshChannels(true); });
    connect(m_detectButton, &QAbstractButton::clicked, this, [this] { refreshChannels(true); });
    connect(m_calcButton, &QAbstractButton::clicked, this, [this] { openTimingCalculator(); });

    SableQt::PrimaryPushButton *button = connectButton();
    setHintToolTip(button, QString());
    // The normal minimum width is saved before the button is measured with the two multi-channel
    // labels. The wider one becomes the fixed width in that mode, so the button keeps its size
    // when the label switches between connect all and disconnect all. The original text is put
    // back afterwards.
    m_singleButtonWidth = button->minimumWidth();
    const QString text = button->text();
    for (const QString &label : {tr("全部连接"), tr("全部断开")}) {
        button->setText(label);
        m_multiButtonWidth = std::max(m_multiButtonWidth, button->sizeHint().width());
    }
    button->setText(text);

    m_statusTimer = new QTimer(this);
    m_statusTimer->setInterval(kStatusIntervalMs);
    connect(m_statusTimer, &QTimer::timeout, this, [this] { onStatusTimer(); });
}

CanConfigCardWidget::~CanConfigCardWidget()
{
    // A card goes with its page's window: the detach must build no widgets then.
    m_destroying = true;
    detachRuntime();
    // The dialog's parent is the window from dialogParentWindow(), not this card, so one that is
    // still open has to be deleted here. Deleting a null pointer does nothing, which covers the
    // case without a dialog.
    delete m_timingDialog.data();
}

Link *CanConfigCardWidget::link() const
{
    return m_link;
}

// Returns null for an index outside the link list, so channelSettings() can pass its index on
// unchecked and test just the result.
CanLink *CanConfigCardWidget::channelLink(int index) const
{
    if (index < 0 || index >= m_channelLinks.size())
        return nullptr;
    return m_channelLinks.at(index).link;
}

bool CanConfigCardWidget::anyLinkActive() const
{
    // Opening and closing count as active too, since settings must not be edited while a link is
    // in transition. A null link is inactive. The form lock and both timing calculator methods
    // rely on this.
    const auto active = [](const CanLink *link) {
        return link && (link->isConnected() || link->isOpening() || link->isClosing());
    };
    if (active(m_link))
        return true;
    return std::any_of(m_channelLinks.cbegin(), m_channelLinks.cend(),
                       [&](const ChannelLink &entry) { return active(entry.link); });
}

// ---- properties ----

void CanConfigCardWidget::applyProperties()
{
    // Compares the stored channels with the configured ones position by position, stopping at the
    // first difference; a mere reordering therefore counts as a change. Links are torn down only
    // for such a change, so editing a title, for instance, does not remove them.
    const QList<CanChannel> channels = readCanChannels(properties());
    bool changed = channels.size() != m_configuredChannels.size();
    for (int i = 0; !changed && i < channels.size(); ++i)
        changed = !sameCanChannelSettings(channels.at(i), m_configuredChannels.at(i));
    if (changed) {
        // The dialog and the links go before the channel lists are replaced, because links and
        // channels are matched by index and an old link must not be paired with a new channel.
        closeChannelsDialog();
        removeLinks();
        m_configuredChannels = channels;
        m_activeChannels = channels;
        rebuildChannelOverview();
    }

    {
        // Without these blockers each selection below would run the adapter, model or transport
        // handler on a partly loaded form. They last to the end of the block, so the choice lists
        // are filled explicitly and updateForm() is called once at the end.
        const QSignalBlocker adapterBlock(m_adapter);
        const QSignalBlocker modelBlock(m_model);
        const QSignalBlocker transportBlock(m_transport);
        titleLabel()->setText(shownStringProperty(QStringLiteral("title")));
        selectComboValue(m_adapter, stringProperty(QStringLiteral("defaultAdapter")));
        selectComboValue(m_model, stringProperty(QStringLiteral("zlgModel")));
        // The clamp keeps the index within the sixteen items: a stored 20 selects device 15 and a
        // stored -1 selects device 0.
        m_deviceIndex->setCurrentIndex(std::clamp(intProperty(QStringLiteral("defaultDeviceIndex")), 0, 15));
        // Has to follow the adapter and model selection, because the lists and their accepted
        // values come from the capabilities of that pair.
        fillAdapterChoices(true);
        fillSamplePointChoices();
        {
            const QSignalBlocker fdBlock(m_fd);
            m_fd->setChecked(boolProperty(QStringLiteral("canFd")));
        }
        {
            const QSignalBlocker block(m_dataSamplePoint);
            selectComboValue(m_dataSamplePoint, stringProperty(QStringLiteral("defaultDataSamplePoint")));
        }
        const QString transport = stringProperty(QStringLiteral("canTransport"));
        selectComboValue(m_transport, transport.isEmpty() ? kTransportOff : transport);
        selectComboValue(m_isoTpRole, stringProperty(QStringLiteral("canIsoTpRole")));

        const QString address = stringProperty(QStringLiteral("canLocalAddress")).trimmed();
        // Normalises the stored address before the lookup: a parsed value of 244 becomes "F4" and
        // selects the BMS entry. An address that does not parse, or has no entry of its own, is
        // placed in the field as text; an empty one leaves the placeholder visible.
        const std::optional<quint8> parsed = parseLocalNodeAddress(address);
        const int item = parsed ? m_localAddress->findData(QString::number(*parsed, 16).toUpper()) : -1;
        if (item >= 0)
            m_localAddress->setCurrentIndex(item);
        else
            m_localAddress->setCurrentText(address);
        m_localAddress->setCursorPosition(0);

        const QSignalBlocker timingBlock(m_customTiming);
        m_customTiming->setText(stringProperty(QStringLiteral("zlgCustomTiming")));

        // Runs after the inputs are loaded, since cardSettings() and channelSettings() read
        // adapter, rates and transport from the widgets, which would still hold the previous
        // values further up.
        if (changed && isAttached()) {
            createLinks();
            refreshChannels(false);
        }

        applyModbusSettings();
        clearSummaryRows();
        // Remembers the caption of the row added last, so it must be called directly after its
        // addSummaryRow(). updateForm() needs it to hide row and caption together, and skips a row
        // whose caption is null. The adapter row has no call because it is not hidden.
        const auto keepCaption = [this](QPointer<QWidget> &caption) {
            QLayoutItem *item = summaryGrid()->itemAtPosition(lastRow(), 0);
            caption = item ? item->widget() : nullptr;
        };
        addSummaryRow(tr("适配器"), m_adapterRow);
        addSummaryRow(tr("波特率"), m_bitrateRow);
        keepCaption(m_bitrateCaption);
        addSummaryRow(tr("数据域"), m_fdRow);
        keepCaption(m_dataCaption);
        addSummaryRow(tr("多帧"), m_transportRow);
        keepCaption(m_transportCaption);
        addSummaryRow(tr("自定义"), m_timingRow);
        keepCaption(m_timingCaption);
        addSummaryRow(QStringLiteral("ip link"), m_hint, true);
        keepCaption(m_hintCaption);
        addSummaryRow(tr("通道"), m_channelDevice);
        keepCaption(m_channelCaption);

        SableQt::PrimaryPushButton *button = connectButton();
        if (isMultiChannel()) {
            button->setFixedWidth(m_multiButtonWidth);
            m_manageRow->show();
            // Index 1 lies between the leading stretch and the manage button. The lookup keeps the
            // button from being inserted again each time the properties are applied.
            if (m_manageLayout->indexOf(button) < 0)
                m_manageLayout->insertWidget(1, button);
            button->show();
        } else {
            button->setFixedWidth(m_singleButtonWidth);
            m_manageRow->hide();
            relayoutSummary();
            // The status is reset only if the channels changed, because the links were removed
            // then. On other property edits a running connection keeps its displayed state and its
            // button.
            if (changed) {
                button->setEnabled(true);
                setStatus(false, tr("未连接"), QString());
            }
        }
        updateForm();
    }
}

// With fromProperties the stored values are selected; without it the present selections are kept
// as far as the new lists still contain them. Signals stay blocked during the refill, so the
// caller has to run updateForm() afterwards.
void CanConfigCardWidget::fillAdapterChoices(bool fromProperties)
{
    const CanAdapterCaps caps = canAdapterCaps(comboCurrentValue(m_adapter), comboCurrentValue(m_model));

    QStringList channels;
    // A count below 1 means no usable number was reported, and eight channels, 0 to 7, are
    // offered. A count of 2 gives "0" and "1".
    const int count = caps.channelCount >= 1 ? caps.channelCount : 8;
    for (int i = 0; i < count; ++i)
        channels << QString::number(i);
    const QString wantedChannel = fromProperties ? QString::number(intProperty(QStringLiteral("defaultChannel")))
                                                 : comboCurrentValue(m_zlgChannel);
    fillChoice(m_zlgChannel, channels, wantedChannel, QStringLiteral("0"));

    // An empty rate list from the capabilities falls back to the options declared for the property
    // in the widget's meta data; the data rates below work the same way.
    const QStringList rates = caps.bitrates.isEmpty() ? propOptions(*meta(), QStringLiteral("defaultBitrate"))
                                                      : caps.bitrates;
    fillChoice(m_bitrate, rates,
               fromProperties ? stringProperty(QStringLiteral("defaultBitrate")) : comboCurrentValue(m_bitrate),
               QStringLiteral("500k"));

    const QStringList dataRates = caps.dataBitrates.isEmpty()
                                      ? propOptions(*meta(), QStringLiteral("defaultDataBitrate"))
                                      : caps.dataBitrates;
    fillChoice(m_dataBitrate, dataRates,
               fromProperties ? stringProperty(QStringLiteral("defaultDataBitrate")) : comboCurrentValue(m_dataBitrate),
               QStringLiteral("2M"));
}

void CanConfigCardWidget::fillSamplePointChoices()
{
    // ZLG keeps its sample point under a property of its own, with its own options. The selection
    // comes from the stored property and not from the combo, so switching the adapter drops an
    // unsaved choice.
    const QString key = comboCurrentValue(m_adapter) == kAdapterZlg ? QStringLiteral("zlgSamplePoint")
                                                                  : QStringLiteral("defaultSamplePoint");
    const QSignalBlocker blocker(m_samplePoint);
    m_samplePoint->clear();
    addTranslatedComboItems(m_samplePoint, propOptions(*meta(), key));
    selectComboValue(m_samplePoint, stringProperty(key));
}

// Takes a snapshot of what the card would connect with. Text that does not parse to a positive
// number leaves the default of CanSettings in place, and features the adapter lacks are switched
// off whatever the widgets or properties say.
CanSettings CanConfigCardWidget::cardSettings() const
{
    CanSettings s;
    s.adapter = comboCurrentValue(m_adapter);
    s.device = editableValue(m_channel);
    if (s.adapter == kAdapterVirtual && m_activeChannels.isEmpty())
        s.device.clear(); // the loopback bus
    s.model = comboCurrentValue(m_model);
    const CanAdapterCaps caps = canAdapterCaps(s.adapter, s.model);
    s.deviceIndex = comboCurrentValue(m_deviceIndex).toInt();
    s.channelIndex = comboCurrentValue(m_zlgChannel).toInt();

    if (const int rate = parseBitrateText(comboCurrentValue(m_bitrate)); rate > 0)
        s.bitrate = quint32(rate);
    const QString samplePoint = comboCurrentValue(m_samplePoint);
    // The device standard entry is a word, not a percentage, so it sets a flag and leaves the
    // numeric sample point at its default. For other adapters the text goes to the parser.
    if (s.adapter == kAdapterZlg && samplePoint == kDeviceStandard) {
        s.deviceStandardTiming = true;
    } else if (const double value = parseSamplePointText(samplePoint); value > 0) {
        s.samplePoint = value;
    }

    // The check box keeps its tick while its row is hidden, so the capability has to be tested as
    // well; otherwise FD would stay on after switching to an adapter without it.
    s.canFd = caps.canFd && m_fd->isChecked();
    if (const int rate = parseBitrateText(comboCurrentValue(m_dataBitrate)); rate > 0)
        s.dataBitrate = quint32(rate);
    if (const double value = parseSamplePointText(comboCurrentValue(m_dataSamplePoint)); value > 0)
        s.dataSamplePoint = value;
    s.brs = boolProperty(QStringLiteral("canBrs"));

    // ZLG timing is typed into the card's field, while other adapters take theirs from a property.
    // Without the capability nothing is assigned, so text left over from another adapter has no
    // effect.
    if (caps.customTiming)
        s.customTiming = (s.adapter == kAdapterZlg ? m_customTiming->text()
                                                   : stringProperty(QStringLiteral("customTiming")))
                             .trimmed();

    s.listenOnly = boolProperty(QStringLiteral("listenOnly")) && caps.listenOnly;
    s.termination = boolProperty(QStringLiteral("termination")) && caps.termination;
    s.autoRecover = boolProperty(QStringLiteral("autoRecover")) && caps.autoRecover;

    s.txInitialState = stringProperty(QStringLiteral("canTxInitialState"));
    s.txInitialMaxAgeMs = intProperty(QStringLiteral("canTxInitialMaxAge"));
    s.transport = comboCurrentValue(m_transport);
    s.isoTpPairs = stringProperty(QStringLiteral("canIsoTpPairs"));
    s.isoTpRole = comboCurrentValue(m_isoTpRole);
    s.isoTpPadding = stringProperty(QStringLiteral("canIsoTpPadding"));

    // The address field is hidden for ISO-TP, so the stored property is used there. J1939 and GB/T
    // 27930 read the visible field, where the listen-only entry results in an empty address.
    if (s.transport == kTransportIsoTp)
        s.localAddress = stringProperty(QStringLiteral("canLocalAddress")).trimmed();
    else if (s.transport == kTransportJ1939 || s.transport == kTransportGbt)
        s.localAddress = editableValue(m_localAddress);

    // An interval left at the stored transport's default follows the transport chosen here.
    const QString stored = stringProperty(QStringLiteral("canTransport"));
    const QJsonValue raw = properties().value(QStringLiteral("canTpIntervalMs"));
    int interval = tpIntervalDefault(stored);
    if (raw.isDouble() || raw.isString())
        interval = intProperty(QStringLiteral("canTpIntervalMs"));
    // If, say, the stored transport defaulted to 10 ms and the chosen one to 50 ms, a stored 10
    // would become 50 but a stored 25 would stay 25. A missing property starts out as the stored
    // transport's default and follows the same way.
    if (s.transport != stored && interval == tpIntervalDefault(stored))
        interval = tpIntervalDefault(s.transport);
    s.tpIntervalMs = interval;
    return s;
}

CanSettings CanConfigCardWidget::channelSettings(int index) const
{
    // A connected channel reports the settings its link holds, not those the form would now
    // produce. Otherwise the card's settings are combined with the channel's own entry; an index
    // without a channel gets the plain card settings, which covers a card with no channels
    // configured.
    if (CanLink *link = channelLink(index); link && link->isConnected())
        return link->settings();
    if (index < 0 || index >= m_activeChannels.size())
        return cardSettings();
    return canChannelSettings(cardSettings(), properties(), m_activeChannels.at(index), index, m_detectedDevices);
}

// Builds the text below the inputs: the rate from a custom timing, the resolved ZLG timing, or the
// ip link command for a single SocketCAN channel. An empty result makes updateForm() hide the row.
QString CanConfigCardWidget::hintText(const CanSettings &s, bool multi, bool compact) const
{
    const CanAdapterCaps caps = canAdapterCaps(s.adapter, s.model);
    const CustomTimingUse custom = checkAdapterCustomTiming(s.adapter, s.customTiming);
    QString hint;
    if (s.adapter != kAdapterSocketCan || multi) {
        if (s.adapter != kAdapterZlg && custom.applies) {
            bool ok = false;
            const CustomBitTiming timing = parseCustomBitTiming(s.customTiming, &ok);
            if (ok) {
                const auto rateOf = [](double clock, const CanBitTiming &t) {
                    // A bit is one sync quantum plus both segments. At 8 MHz with brp 1, tseg1 13
                    // and tseg2 2 that is 16 quanta, so 500000 bit/s, and the point computed below
                    // is 14 / 16 = 87.5%. A prescaler or quanta sum below 1 gives 0 instead of a
                    // division by zero.
                    const int quanta = t.tseg1 + t.tseg2 + 1;
                    return t.brp < 1 || quanta < 1 ? 0.0 : clock / (double(t.brp) * quanta);
                };
                const double clock = s.canFd ? 80000000.0 : 8000000.0;
                const int divisor = timing.nominal.tseg1 + 1 + timing.nominal.tseg2;
                const double point = divisor > 0 ? double(timing.nominal.tseg1 + 1) / divisor * 100.0 : 0.0;
                hint = QStringLiteral("%1 · %2%").arg(bitrateText(quint32(rateOf(clock, timing.nominal))),
                                                      QString::number(point, 'g', 5));
                if (s.canFd) {
                    // A custom timing may cover just the nominal phase; the data rate shown is
                    // then the one from the settings.
                    const quint32 data = timing.hasData ? quint32(rateOf(80000000.0, timing.data)) : s.dataBitrate;
                    hint += QStringLiteral(" / ") + bitrateText(data);
                }
            } else {
                hint = tr("位时序无效");
            }
        } else if (s.adapter == kAdapterZlg) {
            if (const ZlgModel *model = findZlgModel(s.model)) {
                QString message;
                const ZlgTimingResult result = ZlgTiming::resolve(*model, s, &message);
                // BTR models show their resolved timing in any case. Other models show it once a
                // custom timing is entered, or in compact mode with FD, where the row with the
                // data rate is hidden. An unknown model gives no text.
                if (model->timingKind == int(ZlgTimingKind::Btr) || !s.customTiming.isEmpty()
                    || (compact && s.canFd))
                    hint = result.ok ? result.description : tr("位时序无效");
            }
        }
    } else {
        // The command is built from the stored rates and sample points instead of the card's
        // selections. A stored value that does not parse leaves the one from cardSettings() in
        // place.
        CanSettings command = s;
        if (const int rate = parseBitrateText(stringProperty(QStringLiteral("defaultBitrate"))); rate > 0)
            command.bitrate = quint32(rate);
        if (const double point = parseSamplePointText(stringProperty(QStringLiteral("defaultSamplePoint"))); point > 0)
            command.samplePoint = point;
        if (const int rate = parseBitrateText(stringProperty(QStringLiteral("defaultDataBitrate"))); rate > 0)
            command.dataBitrate = quint32(rate);
        if (const double point = parseSamplePointText(stringProperty(QStringLiteral("defaultDataSamplePoint")));
            point > 0)
            command.dataSamplePoint = point;
        hint = socketCanSetupCommand(s.device, command);
    }
    // Compact mode hides the FD row, so the hint has to tell that FD is on. If there is no timing
    // text, the two rates are used when the adapter lets them be set; failing that, "CAN FD"
    // stands alone.
    if (compact && s.canFd && s.adapter != kAdapterSocketCan) {
        if (hint.isEmpty() && caps.bitrateSettable)
            hint = bitrateText(s.bitrate) + QLatin1Char('/') + bitrateText(s.dataBitrate);
        hint = hint.isEmpty() ? QStringLiteral("CAN FD") : QStringLiteral("CAN FD · ") + hint;
    }
    return hint;
}

// Derives the whole presentation from one settings snapshot. It changes visibility, enabled state
// and texts but not the value of an input, so it does not trigger the signals that lead back here.
void CanConfigCardWidget::updateForm()
{
    const CanSettings s = cardSettings();
    const CanAdapterCaps caps = canAdapterCaps(s.adapter, s.model);
    const bool editable = !anyLinkActive();
    const bool compact = stringProperty(QStringLiteral("displayMode")) == kCompactMode;
    const bool multi = isMultiChannel();
    const CustomTimingUse custom = checkAdapterCustomTiming(s.adapter, s.customTiming);
    const bool zlg = s.adapter == kAdapterZlg;
    const ZlgModel *model = zlg ? findZlgModel(s.model) : nullptr;
    const bool btrModel = model && model->timingKind == int(ZlgTimingKind::Btr);

    const auto show = [](QWidget *widget, bool visible) {
        if (widget)
            widget->setVisible(visible);
    };
    // Only rows placed in the grid are shown; the others stay hidden with their captions.
    const auto showRow = [&](QWidget *row, const QPointer<QWidget> &caption, bool visible) {
        if (!caption)
            return;
        show(row, visible);
        show(caption.data(), visible);
    };

    show(m_channelRow, !multi && !zlg && caps.namedDevices);
    show(m_deviceRow, zlg);
    show(m_model, zlg);
    show(m_zlgChannel, !multi);
    show(m_zlgChannelCaption, !multi);
    show(m_detectButton, zlg || (multi && s.adapter == kAdapterPcan));
    showRow(m_channelDevice, m_channelCaption, (!multi || zlg) && (zlg || (!multi && caps.namedDevices)));
    if (m_channelCaption)
        show(m_channelDevice, !multi || zlg);

    // A custom timing that applies already fixes the nominal rate, so the rate row gives way to
    // it. The data rate is judged separately below and stays visible with FD on unless the custom
    // timing covers the data phase too.
    const bool rateRow = caps.bitrateSettable && !custom.applies;
    showRow(m_bitrateRow, m_bitrateCaption, rateRow);
    show(m_samplePoint, caps.samplePointSettable);
    show(m_samplePointCaption, caps.samplePointSettable);
    showRow(m_fdRow, m_dataCaption, caps.canFd && !compact);
    const bool dataRate = caps.bitrateSettable && s.canFd && !custom.coversDataPhase;
    show(m_dataBitrate, dataRate);
    show(m_dataSamplePoint, dataRate && caps.dataSamplePointSettable);
    show(m_dataSamplePointCaption, dataRate && caps.dataSamplePointSettable);
    const QString transport = s.transport;
    // Compact mode drops this row only while no multi-frame protocol is selected; an active one
    // stays visible together with its address or role.
    showRow(m_transportRow, m_transportCaption, !compact || isRouted(transport));
    show(m_localAddress, transport == kTransportJ1939 || transport == kTransportGbt);
    show(m_isoTpRole, transport == kTransportIsoTp);
    showRow(m_timingRow, m_timingCaption, zlg && caps.customTiming);
    show(m_calcButton, zlg && btrModel);

    // ZLG: the field's placeholder, error state and message follow the model.
    m_customTiming->setError(false);
    // Tooltip and error mark are cleared before the model is checked. Without a model the block
    // below is skipped, and the marks of the previous ZLG model would otherwise remain.
    m_customTiming->setToolTip(QString());
    if (model) {
        m_customTiming->setPlaceholderText(ZlgTiming::customHint(*model));
        QString message;
        const ZlgTimingResult result = ZlgTiming::resolve(*model, s, &message);
        // An empty field means no custom timing and is not marked as an error, even if the
        // selected rate cannot be resolved; the message still reaches the tooltip.
        m_customTiming->setError(!s.customTiming.isEmpty() && !result.ok);
        m_customTiming->setToolTip(message);
    }

    const QString hint = hintText(s, multi, compact);
    m_hint->setText(hint);
    showRow(m_hint, m_hintCaption, !hint.isEmpty());
    if (m_hintCaption) {
        if (auto *label = dynamic_cast<SableQt::CaptionLabel *>(m_hintCaption.data()))
            label->setText(s.adapter == kAdapterSocketCan ? QStringLiteral("ip link") : tr("时序"));
    }

    // The inputs are locked as long as a link is active, so the form does not drift away from the
    // settings that link is using.
    for (QWidget *control : std::initializer_list<QWidget *>{
             m_channel, m_adapter, m_model, m_deviceIndex, m_zlgChannel, m_bitrate, m_samplePoint, m_fd,
             m_dataBitrate, m_dataSamplePoint, m_customTiming, m_transport, m_localAddress, m_isoTpRole})
        control->setEnabled(editable);
    // The detecting flag keeps the search and detect buttons off while a detection runs, so a
    // second one cannot be started on top of it from here.
    m_searchButton->setEnabled(editable && caps.namedDevices && !m_detecting);
    m_detectButton->setEnabled(editable && !m_detecting);
    m_calcButton->setEnabled(editable && zlg && btrModel);

    const QString tip = !caps.available && editable ? tr("此系统不支持 %1 适配器").arg(s.adapter) : QString();
    setHintToolTip(connectButton(), tip);
    if (tip.isEmpty())
        connectButton()->setToolTip(QString());

    show(m_overview, multi && !compact);
    if (multi)
        refreshChannelStatus();
    // Comes last because the card's height depends on which rows were shown or hidden above.
    refitCardHeight(this);
}

// takeAt() hands over the layout item, and deleting that item does not delete its widget, so both
// are deleted. The label list is cleared because it points into the deleted rows, then refilled in
// channel order so that entry i belongs to active channel i.
void CanConfigCardWidget::rebuildChannelOverview()
{
    QLayout *layout = m_overview->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_overviewLabels.clear();
    for (const CanChannel &channel : std::as_const(m_activeChannels)) {
        auto *row = new QWidget(m_overview);
        row->setObjectName(channel.id);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto *name = new ElidedLabel(row);
        // With the ignored policy and the stretch of 1 below, the name gives up width first and is
        // shortened, while the state text keeps the space it needs.
        name->setSizePolicy(QSizePolicy::Ignored, name->sizePolicy().verticalPolicy());
        auto *state = new ElidedLabel(row);
        rowLayout->addWidget(name, 1);
        rowLayout->addWidget(state, 0);
        layout->addWidget(row);
        m_overviewLabels.append(qMakePair(name, state));
    }
}

// ---- timing calculator ----

void CanConfigCardWidget::openTimingCalculator()
{
    const QString model = comboCurrentValue(m_model);
    const ZlgModel *entry = findZlgModel(model);
    // The calculator covers BTR models only, and its result could not be used while a link is
    // active, so the method returns without opening anything in the other cases.
    if (comboCurrentValue(m_adapter) != kAdapterZlg || !entry || entry->timingKind != int(ZlgTimingKind::Btr)
        || anyLinkActive())
        return;
    if (m_timingDialog) {
        m_timingDialog->raise();
        return;
    }
    auto *dialog = new CanTimingDialog(cardSettings(), dialogParentWindow(this));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_timingDialog = dialog;
    // The model is captured on opening so that the result can be checked against the model
    // selected on acceptance. WA_DeleteOnClose defers the deletion to the event loop, so the
    // dialog can still be asked for its selection here. open() returns at once, hence the result
    // arrives through this signal.
    connect(dialog, &QDialog::accepted, this,
            [this, dialog, model] { applyCalculatedTiming(model, dialog->selectedParameter()); });
    dialog->open();
}

void CanConfigCardWidget::applyCalculatedTiming(const QString &model, const QString &parameter)
{
    // Adapter, model or link state may have changed while the dialog was open, and a timing
    // computed for another model must not be entered. The test for an empty parameter keeps the
    // existing text when no row was selected.
    if (comboCurrentValue(m_adapter) != kAdapterZlg || comboCurrentValue(m_model) != model || anyLinkActive()
        || parameter.isEmpty())
        return;
    // Setting the text emits textChanged, which runs updateForm(); the new pair is thereby
    // resolved and the error mark and hint are refreshed without a further call.
    m_customTiming->setText(parameter);
}

} // namespace vtl
