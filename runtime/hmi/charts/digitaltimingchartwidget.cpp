/*
 * Shows on/off channels as logic levels over time: a title row with controls sits above a plot
 * that carries a text readout. A new value becomes a time-stamped sample in recordSample, which
 * offers it to the plot first; a sample that changes nothing stops there, while a change goes on
 * to the history and, if its file is open, to the CSV export. The plot reports back through
 * viewChanged, and refreshStatus then rewrites the texts. onRuntimeAttached starts the clock
 * behind the time stamps and loads the stored view settings, then onActiveChanged switches between
 * running and stopped. Without a runtime, applyProperties shows a still preview instead.
 */
#include "runtime/hmi/charts/digitaltimingchartwidget.h"

#include "core/binding/bindingobject.h"
#include "core/binding/valueconversion.h"
#include "core/catalog/bitprofile.h"
#include "core/project/widgetsettingchecks.h"
#include "gui/appdialog.h"
#include "gui/dialoghelpers.h"
#include "kit/common/sableicon.h"
#include "kit/common/thememanager.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/spinbox.h"
#include "kit/components/menu/menuvariants.h"
#include "runtime/hmi/charts/chartviewport.h"
#include "runtime/hmi/charts/digitaltimingplot.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/projectdata.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vtl {

namespace {

const int kWindowPresets[] = {2, 5, 10, 30, 60, 120};
constexpr int kStaleDataState = 3;

QString windowText(int seconds)
{
    return HmiWidget::tr("%1 秒").arg(seconds);
}

} // namespace

// The colour follows the position in the list alone, so a name keeps its colour only while its
// index stays the same. It is stored as "#rrggbb" text, which DigitalTimingPlot::setChannels turns
// back into a QColor.
QJsonArray channelDescriptorsFromNames(const QStringList &names)
{
    QJsonArray array;
    for (int i = 0; i < names.size(); ++i) {
        QJsonObject channel;
        channel.insert(QStringLiteral("name"), names[i]);
        channel.insert(QStringLiteral("color"), chartPaletteColor(i).name(QColor::HexRgb));
        array.append(channel);
    }
    return array;
}

DigitalTimingChartWidget::DigitalTimingChartWidget(const WidgetMeta &meta, QWidget *parent) : HmiWidget(meta, parent)
{
    m_plot = new DigitalTimingPlot(this);
    m_plot->setObjectName(QStringLiteral("digitalTimingPlot"));
    m_plot->setAccessibleName(tr("数字时序图"));
    m_titleLabel = new SableQt::StrongBodyLabel(this);
    // Plain text format shows markup characters in a configured title as typed instead of
    // rendering them.
    m_titleLabel->setTextFormat(Qt::PlainText);
    // The readout is a child of the plot, not of this widget: the layout set on m_plot below
    // pushes it to the plot's bottom edge with a stretch.
    m_readoutLabel = new SableQt::CaptionLabel(m_plot);
    m_readoutLabel->setObjectName(QStringLiteral("timingReadout"));
    m_readoutLabel->setTextFormat(Qt::PlainText);
    m_windowCombo = new SableQt::ComboBox(this);
    m_windowCombo->setObjectName(QStringLiteral("timingWindow"));
    m_windowCombo->setAccessibleName(tr("时间窗"));
    m_channelsButton = new SableQt::PushButton(tr("通道"), this);
    m_followButton = new SableQt::PushButton(this);
    m_followButton->setObjectName(QStringLiteral("timingFollow"));
    m_exportButton = new SableQt::ToolButton(SableQt::sableIconToIcon(SableQt::SableIcon::Save), this);
    m_exportButton->setObjectName(QStringLiteral("timingExport"));
    m_exportButton->setAccessibleName(tr("导出时序数据"));
    setHintToolTip(m_exportButton, tr("导出时序数据"));
    // Export and import start disabled; onActiveChanged enables them once the context is active.
    m_exportButton->setEnabled(false);
    m_importButton = new SableQt::ToolButton(SableQt::sableIconToIcon(SableQt::SableIcon::Folder), this);
    m_importButton->setObjectName(QStringLiteral("timingImport"));
    m_importButton->setAccessibleName(tr("导入时序数据"));
    setHintToolTip(m_importButton, tr("导入时序数据"));
    m_importButton->setEnabled(false);
    m_tickTimer = new QTimer(this);
    m_tickTimer->setInterval(40);
    m_flushTimer = new QTimer(this);
    m_flushTimer->setInterval(1000);

    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->setContentsMargins(4, 3, 4, 3);
    layout->setSpacing(4);
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    // With its width hint ignored, a long title is cut short instead of forcing the row wider and
    // squeezing the controls.
    m_titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_titleLabel, 1);
    row->addWidget(m_windowCombo);
    row->addWidget(m_channelsButton);
    row->addWidget(m_followButton);
    row->addWidget(m_exportButton);
    row->addWidget(m_importButton);
    layout->addLayout(row);
    layout->addWidget(m_plot, 1);
    auto *plotLayout = new QVBoxLayout(m_plot);
    plotLayout->setContentsMargins(6, 0, 6, 1);
    plotLayout->addStretch();
    plotLayout->addWidget(m_readoutLabel);

    for (int seconds : kWindowPresets)
        m_windowCombo->addItem(windowText(seconds), QIcon(), seconds);
    // Data 0 marks the entry that opens the dialog. onWindowChosen tests for values below 1, and
    // setWindowSeconds looks the entry up by findData(0).
    m_windowCombo->addItem(tr("自定义…"), QIcon(), 0);
    // The selection is made before currentIndexChanged is connected, so building the list neither
    // runs onWindowChosen nor saves a setting.
    m_windowCombo->setCurrentIndex(m_windowCombo->findData(10));

    connect(m_tickTimer, &QTimer::timeout, this, [this] { advanceClock(); });
    connect(m_flushTimer, &QTimer::timeout, this, [this] { flushAutoExport(); });
    connect(m_windowCombo, &SableQt::ComboBox::currentIndexChanged, this, [this](int index) { onWindowChosen(index); });
    connect(m_channelsButton, &QAbstractButton::clicked, this, [this] { showChannelMenu(); });
    connect(m_followButton, &QAbstractButton::clicked, this, [this] { toggleFollow(); });
    connect(m_exportButton, &QAbstractButton::clicked, this, [this] { exportMenu(); });
    connect(m_importButton, &QAbstractButton::clicked, this, [this] { importFile(); });
    // The plot calls this on each live refresh, so the readout and the follow button stay in step
    // with ticks, freezing and cursor moves.
    m_plot->viewChanged = [this] { refreshStatus(); };
    connect(SableQt::ThemeManager::instance(), &SableQt::ThemeManager::effectiveThemeChanged, this,
            [this] { onThemeChanged(); });
    refreshStatus();
}

DigitalTimingChartWidget::~DigitalTimingChartWidget()
{
    // The plot's callback must not reach a half-destroyed widget.
    m_plot->viewChanged = nullptr;
    m_plot->cursorMoved = nullptr;
    m_plot->cursorCleared = nullptr;
}

QString DigitalTimingChartWidget::readoutText() const
{
    return m_readoutLabel->text();
}

QString DigitalTimingChartWidget::followText() const
{
    return m_followButton->text();
}

bool DigitalTimingChartWidget::isPerChannel() const
{
    return isPerChannelTiming(properties());
}

// The clock starts in onRuntimeAttached; before that the time is 0.
double DigitalTimingChartWidget::clockSeconds() const
{
    return m_clock.isValid() ? double(m_clock.nsecsElapsed()) / 1e9 : 0.0;
}

void DigitalTimingChartWidget::setBitProfiles(const QJsonObject &profiles)
{
    m_bitProfiles = profiles;
    applyProperties();
}

// Runs both at design time and under a runtime. With a runtime it stops after titles and channels,
// so a property change does not touch recorded samples.
void DigitalTimingChartWidget::applyProperties()
{
    QString title = shownStringProperty(QStringLiteral("title"));
    if (title.isEmpty())
        title = tr("数字时序图");
    m_titleLabel->setText(title);
    setAccessibleName(title);
    m_titleLabel->setVisible(boolProperty(QStringLiteral("showTitle")));
    const bool showValue = boolProperty(QStringLiteral("showValue"));
    m_readoutLabel->setVisible(showValue);
    m_plot->setValueTagsVisible(showValue);
    applyChannels();
    if (runtime())
        return;
    m_plot->clearSamples();
    // The preview needs applyChannels to have run first, because toBits and the known mask both
    // depend on the m_bitCount it sets. Per-channel charts get no preview sample, as they have no
    // single status word.
    if (!isPerChannel()) {
        if (const std::optional<quint16> bits = toBits(property(QStringLiteral("value")).toVariant())) {
            TimingSample sample;
            sample.levels = *bits;
            sample.known = (quint32(1) << m_bitCount) - 1;
            m_plot->appendSample(sample);
        }
    }
    // Setting the time to the window length makes the preview span a full window: with 10 seconds
    // the plot shows 0 to 10.
    m_plot->setNow(m_windowSeconds);
}

// Describes the live channels even while a recording is imported; callers that want the imported
// ones build them from the recording's own names.
QJsonArray DigitalTimingChartWidget::channelDescriptors() const
{
    const QJsonObject props = properties();
    if (isPerChannelTiming(props)) {
        QStringList names;
        const int n = vtl::curveCount(QStringLiteral("DigitalTimingChart"), props);
        for (int i = 0; i < n; ++i)
            names << channelDisplayName(props, i);
        return channelDescriptorsFromNames(names);
    }
    QString name = stringProperty(QStringLiteral("bitProfile"));
    if (name.isEmpty())
        name = QStringLiteral("default");
    return bitProfile(m_bitProfiles, name).value(QStringLiteral("bits")).toArray();
}

void DigitalTimingChartWidget::applyChannels()
{
    const QJsonArray descriptors = channelDescriptors();
    m_channelNames.clear();
    for (const QJsonValue &d : descriptors)
        m_channelNames << d.toObject().value(QStringLiteral("name")).toString();
    const bool perChannel = isPerChannel();
    // The lower limit of 1 keeps the known mask from becoming 0 for an empty profile, and the
    // upper limit of 16 matches the quint16 that toBits returns.
    if (!perChannel)
        m_bitCount = std::clamp(int(descriptors.size()), 1, 16);
    // An imported recording brings its own names and its own visibility mask, so hiding one of its
    // channels leaves the live selection as it was.
    if (m_plot->isImported())
        m_plot->setChannels(channelDescriptorsFromNames(m_plot->imported()->channels), m_importVisibleMask, true);
    else
        m_plot->setChannels(descriptors, m_visibleMask, perChannel);
    refreshStatus();
}

// Palette colours are fixed as text when the descriptors are built, so they must be built again to
// follow the theme. Bit profile channels take their colours from the profile and need no rebuild.
void DigitalTimingChartWidget::onThemeChanged()
{
    if (m_plot->isImported() || isPerChannel())
        applyChannels();
}

void DigitalTimingChartWidget::onBitProfilesChanged()
{
    if (RuntimeContext *context = runtime())
        m_bitProfiles = context->bitProfiles();
    applyProperties();
}

// Accepts only whole numbers that fit the status word. With m_bitCount 8, 255 gives 0xFF, while
// 256, -1, 3.5 and a boolean give no bits.
std::optional<quint16> DigitalTimingChartWidget::toBits(const QVariant &value) const
{
    if (value.typeId() == QMetaType::Bool)
        return std::nullopt;
    const std::optional<double> x = variantToFiniteDouble(value);
    if (!x || *x < 0 || *x >= std::ldexp(1.0, m_bitCount) || *x != std::floor(*x))
        return std::nullopt;
    // The range check above limits the value to below 2^16, since m_bitCount is at most 16, so
    // this cast loses nothing.
    return quint16(*x);
}

void DigitalTimingChartWidget::setValue(const QVariant &value, const BindingSpec &)
{
    TimingSample sample;
    sample.time = clockSeconds();
    if (const std::optional<quint16> bits = toBits(value)) {
        sample.levels = *bits;
        // The known mask marks each bit of the word as valid: 8 bits give (1 << 8) - 1 = 0xFF.
        sample.known = (quint32(1) << m_bitCount) - 1;
    }
    recordSample(sample);
}

// Stale data is recorded as a sample with nothing known, which ends the drawn wave at that moment
// instead of extending the last level. With no samples yet there is no wave to end.
void DigitalTimingChartWidget::applyDataState(HmiWidget::DataState state)
{
    if (int(state) == kStaleDataState && !m_plot->samples().empty())
        recordSample(TimingSample{clockSeconds(), 0, 0});
}

// The single way into the plot, the history and the running export, so the three see the same
// changes in the same order.
void DigitalTimingChartWidget::recordSample(const TimingSample &sample)
{
    // Must be read before appendSample, which would make the list non-empty; the timer start at
    // the end depends on it.
    const bool wasEmpty = m_plot->samples().empty();
    if (isPerChannel() && wasEmpty && sample.known == 0)
        return; // a recording never starts without a level
    // The plot refuses a sample whose levels and known bits equal the last one, so repeated values
    // reach neither the history nor the CSV file.
    if (!m_plot->appendSample(sample))
        return;
    // The first failed append raises one notification and sets the flag. While the flag is set,
    // later samples skip the history too; onRuntimeDetached clears it.
    if (RuntimeContext *context = runtime(); context && !m_recordErrorReported) {
        QString error;
        if (!m_history.append(sample, &error)) {
            m_recordErrorReported = true;
            notify(tr("时序记录失败"), error);
        }
    }
    if (m_autoExportFile.isOpen())
        writeAutoExport(timingCsvRow(sample, int(m_autoExportChannelCount)));
    // updateTimer refuses to run the clock while there are no samples, so the first one has to
    // start it.
    if (wasEmpty)
        updateTimer();
}

void DigitalTimingChartWidget::notify(const QString &title, const QString &text)
{
    if (RuntimeContext *context = runtime())
        Q_EMIT context->notificationRequested(title, text, QStringLiteral("错误"), 2000);
}

void DigitalTimingChartWidget::advanceClock()
{
    m_plot->setNow(clockSeconds());
}

// The 40 ms tick runs only when it has something to move: an active context, a visible widget, at
// least one sample and no import on screen. Call this after changing one of these conditions.
void DigitalTimingChartWidget::updateTimer()
{
    const RuntimeContext *context = runtime();
    if (context && context->isActive() && isVisible() && !m_plot->samples().empty() && !m_plot->isImported()) {
        // Catches up at once, because the plot's time stood still while the timer was stopped.
        advanceClock();
        m_tickTimer->start();
        return;
    }
    m_tickTimer->stop();
}

void DigitalTimingChartWidget::showEvent(QShowEvent *event)
{
    HmiWidget::showEvent(event);
    updateTimer();
}

// Only the redraw clock stops here. Samples are still recorded while hidden, and showEvent brings
// the plot back to the current time.
void DigitalTimingChartWidget::hideEvent(QHideEvent *event)
{
    m_tickTimer->stop();
    HmiWidget::hideEvent(event);
}

// Changes the shown entry with signals blocked, so that onWindowChosen does not run again from
// inside its own handler.
void DigitalTimingChartWidget::selectWindowEntry(int seconds)
{
    const QSignalBlocker blocker(m_windowCombo);
    m_windowCombo->setCurrentIndex(m_windowCombo->findData(seconds));
}

// Applies a window length without saving it; callers reacting to a user choice save it themselves.
// Values outside 1 to 3600 are clamped, which also covers a stored setting that converts to 0.
void DigitalTimingChartWidget::setWindowSeconds(int seconds)
{
    m_windowSeconds = std::clamp(seconds, 1, 3600);
    {
        const QSignalBlocker blocker(m_windowCombo);
        const QString text = windowText(m_windowSeconds);
        if (m_windowCombo->findData(m_windowSeconds) < 0) {
            // One extra entry serves the lengths that are not presets. The first, say 45, is
            // inserted at index 6, just before the custom entry; a later 90 overwrites that same
            // entry, so the list does not grow again.
            if (m_customWindowIndex < 0) {
                m_customWindowIndex = m_windowCombo->findData(0);
                m_windowCombo->insertItem(m_customWindowIndex, text, QIcon(), m_windowSeconds);
            } else {
                m_windowCombo->setItemText(m_customWindowIndex, text);
                m_windowCombo->setItemData(m_customWindowIndex, m_windowSeconds);
            }
        }
        m_windowCombo->setCurrentIndex(m_windowCombo->findData(m_windowSeconds));
    }
    m_plot->setWindowSeconds(m_windowSeconds);
    // An import is only rescaled within its recording. A live chart drops its freeze and cursor,
    // because a frozen plot keeps its current span and would ignore the new length.
    if (m_plot->isImported()) {
        m_plot->applyWindow(m_windowSeconds);
    } else {
        m_plot->unfreeze();
        m_plot->liveRefresh();
    }
    m_plot->update();
    refreshStatus();
    if (!runtime())
        m_plot->setNow(m_windowSeconds);
}

void DigitalTimingChartWidget::onWindowChosen(int index)
{
    const int data = m_windowCombo->itemData(index).toInt();
    if (data < 1) {
        // Puts the old entry back before the dialog opens, so cancelling leaves the list showing
        // the window in use.
        selectWindowEntry(m_windowSeconds);
        // Queued so that the modal dialog opens after the combo box has finished emitting its
        // signal.
        QMetaObject::invokeMethod(this, [this] { chooseCustomWindow(); }, Qt::QueuedConnection);
        return;
    }
    setWindowSeconds(data);
    saveUiState(QStringLiteral("timingWindow"), data);
}

void DigitalTimingChartWidget::chooseCustomWindow()
{
    // exec() runs a nested event loop in which this widget may be deleted, so the pointer is
    // checked before a member is touched.
    QPointer<DigitalTimingChartWidget> self(this);
    AppDialog dialog(tr("自定义时间窗"), dialogParentWindow(this));
    dialog.setContentSize(QSize(390, 205));
    auto *spin = new SableQt::SpinBox(&dialog);
    spin->setObjectName(QStringLiteral("timingWindowSeconds"));
    spin->setAccessibleName(tr("时间窗（秒）"));
    spin->setRange(1, 3600);
    spin->setSuffix(tr(" 秒"));
    spin->setValue(m_windowSeconds);
    dialog.viewLayout()->addWidget(spin);
    const bool accepted = dialog.exec() == 1;
    if (!self || !accepted)
        return;
    setWindowSeconds(spin->value());
    saveUiState(QStringLiteral("timingWindow"), m_windowSeconds);
}

void DigitalTimingChartWidget::toggleFollow()
{
    if (m_plot->isImported()) {
        m_importFileName.clear();
        // The tick timer is stopped during an import, so the plot's time is old. Setting it first,
        // while the import still suppresses redrawing, lets setImported return straight to the
        // current moment.
        m_plot->setNow(clockSeconds());
        m_plot->setImported(std::nullopt);
        const RuntimeContext *context = runtime();
        m_exportButton->setEnabled(context && context->isActive());
        // Brings back the live channel names and the live mask, which the imported ones had
        // replaced in the plot.
        applyChannels();
        updateTimer();
        return;
    }
    if (m_plot->isFrozen())
        m_plot->unfreeze();
    else
        m_plot->freeze();
    m_plot->liveRefresh();
}

// The two modes save under separate keys, so a selection made for status bits is not applied to
// bound channels.
QString DigitalTimingChartWidget::visibleMaskKey() const
{
    return isPerChannel() ? QStringLiteral("timingBoundChannels32") : QStringLiteral("timingChannels");
}

// Bit i of the mask shows channel i, and -1 shows all. Only the live mask is saved, written as
// unsigned: -1 becomes 4294967295. The mask of an import lasts no longer than the widget.
void DigitalTimingChartWidget::setVisibleMask(int mask)
{
    if (m_plot->isImported()) {
        m_importVisibleMask = mask;
    } else {
        m_visibleMask = mask;
        saveUiState(visibleMaskKey(), uint(mask));
    }
    applyChannels();
}

void DigitalTimingChartWidget::showChannelMenu()
{
    auto *menu = new SableQt::CheckableMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *all = menu->addAction(tr("全部显示"));
    connect(all, &QAction::triggered, this, [this] { setVisibleMask(-1); });
    menu->addSeparator();
    const bool imported = m_plot->isImported();
    const QJsonArray channels =
        imported ? channelDescriptorsFromNames(m_plot->imported()->channels) : channelDescriptors();
    const bool bitLabels = !imported && !isPerChannel();
    const int mask = imported ? m_importVisibleMask : m_visibleMask;
    for (int i = 0; i < channels.size() && i < kTimingMaxChannels; ++i) {
        const QString name = channels.at(i).toObject().value(QStringLiteral("name")).toString();
        QString label = name;
        if (bitLabels) {
            const QString bit = QStringLiteral("B%1").arg(i);
            // A bit whose name is just its position reads "B3"; a named one reads "B3 · name".
            label = name == bit ? bit : bit + QStringLiteral(" · ") + name;
        }
        const quint32 bitMask = quint32(1) << i;
        QAction *action = menu->addCheckableAction(label, (quint32(mask) & bitMask) != 0);
        connect(action, &QAction::triggered, this, [this, bitMask] {
            // The mask is read when the action fires, not when the menu was built, so several
            // toggles add up. Toggling channel 1 in 0b111 gives 0b101.
            const int current = m_plot->isImported() ? m_importVisibleMask : m_visibleMask;
            setVisibleMask(int(quint32(current) ^ bitMask));
        });
    }
    menu->exec(m_channelsButton->mapToGlobal(QPoint(0, m_channelsButton->height())), true,
               SableQt::MenuAnimationType::DropDown);
}

// Derives the texts from the plot's current readout. Order matters: an import comes first, then
// per-channel counts, then the status word, whose empty case tells a cursor or freeze on a gap
// from data that is stale, faulty or still awaited.
void DigitalTimingChartWidget::refreshStatus()
{
    const DigitalTimingPlot::Readout r = m_plot->readout();
    const bool imported = m_plot->isImported();
    const bool perChannel = isPerChannel();
    QString text;
    bool prefixCursor = true;
    if (imported) {
        text = tr("记录 · %1").arg(m_importFileName);
    } else if (perChannel && !m_plot->samples().empty()) {
        // Counts the bits known at the readout time against the live channels, for example 3 of 8.
        text = tr("有效 %1/%2 路").arg(qPopulationCount(r.known)).arg(m_channelNames.size());
    } else if (r.known == 0) {
        if (m_plot->cursor() || m_plot->isFrozen()) {
            text = QString(QChar(0x2014));
        } else {
            prefixCursor = false;
            if (int(dataState()) == kStaleDataState)
                text = tr("数据已过期");
            else if (!m_plot->samples().empty())
                text = tr("数据异常");
            else
                text = tr("待数据");
        }
    } else {
        // Pads to one hex digit per four bits, at least one: 8 bits with value 10 read 0x0A. The
        // width is a minimum, so larger values still show in full. Only the digits are
        // upper-cased.
        text = QStringLiteral("0x") + QStringLiteral("%1").arg(r.levels, std::max(m_bitCount / 4, 1), 16, QLatin1Char('0')).toUpper();
    }
    if (prefixCursor && m_plot->cursor())
        text = tr("游标 %1 s · %2").arg(QLocale().toString(*m_plot->cursor(), 'f', 3), text);
    if (m_autoExportFile.isOpen())
        text += QStringLiteral(" · ") + tr("自动导出中");
    m_readoutLabel->setText(text);
    QString description = text;
    if (imported || perChannel) {
        const QStringList channelTexts = m_plot->channelTexts(r.levels, r.known);
        if (!channelTexts.isEmpty())
            description += QStringLiteral(" · ") + channelTexts.join(QStringLiteral(" · "));
    }
    setAccessibleDescription(description);
    m_followButton->setText(imported || m_plot->isFrozen() ? tr("回到实时") : tr("暂停"));
}

// Starts a fresh recording at time 0. The samples are cleared because the design-time preview may
// have left one behind.
void DigitalTimingChartWidget::onRuntimeAttached()
{
    RuntimeContext *context = runtime();
    if (!context)
        return;
    m_clock.start();
    m_plot->clearSamples();
    setWindowSeconds(loadUiState(QStringLiteral("timingWindow"), m_windowSeconds).toInt());
    m_exportDirectory = loadUiState(QStringLiteral("timingExportDirectory"), QString()).toString();
    // Automatic export needs a folder, so a stored "on" without one counts as off.
    m_autoExport = loadUiState(QStringLiteral("timingAutoExport"), false).toBool() && !m_exportDirectory.isEmpty();
    if (isPerChannel()) {
        // When the 32-bit key has no value, the mask under the 16-channel key is used with the
        // upper 16 channels shown: 0x0003 becomes 0xFFFF0003.
        const uint legacy = loadUiState(QStringLiteral("timingBoundChannels"), 0xFFFFu).toUInt();
        m_visibleMask = int(loadUiState(visibleMaskKey(), legacy | 0xFFFF0000u).toUInt());
        applyChannels();
        bindChannels();
    } else {
        m_visibleMask = int(loadUiState(visibleMaskKey(), -1).toUInt());
        m_bitProfiles = context->bitProfiles();
        applyProperties();
        trackConnection(connect(context, &RuntimeContext::bitProfilesChanged, this, [this] { onBitProfilesChanged(); }));
    }
    trackConnection(connect(context, &RuntimeContext::activeChanged, this, [this] { onActiveChanged(); }));
    // The signal reports later changes only, so the state at attach time is handled by a direct
    // call.
    onActiveChanged();
}

void DigitalTimingChartWidget::onActiveChanged()
{
    RuntimeContext *context = runtime();
    const bool running = context && context->isActive();
    m_exportButton->setEnabled(running && !m_plot->isImported());
    m_importButton->setEnabled(running);
    if (running) {
        Message seed;
        // Point bindings start from the values already held, so a channel whose point does not
        // change after the start still gets a level. Points that are not Valid are left out and
        // stay unknown.
        if (context->projectData()) {
            for (const ChannelBinding &channel : m_channelBindings) {
                if (!channel.spec || channel.spec->parseMode != kParseModeDataPoint)
                    continue;
                const PointState state = context->projectData()->pointState(channel.spec->key);
                if (state.quality == ProjectData::Valid)
                    seed.set(channel.spec->key, state.value);
            }
        }
        onPointValues(seed);
        if (m_autoExport)
            openAutoExport();
    } else {
        closeAutoExport();
        // Ends the wave at the moment of stopping, so the pause shows as a gap and not as a held
        // level.
        if (!m_plot->samples().empty())
            recordSample(TimingSample{clockSeconds(), 0, 0});
        // Fresh arbitration keeps the sources of the last run from deciding levels in the next
        // one.
        for (ChannelBinding &channel : m_channelBindings)
            channel.sourceState = SourceArbiter();
    }
    updateTimer();
}

void DigitalTimingChartWidget::onRuntimeDetached()
{
    closeAutoExport();
    m_tickTimer->stop();
    m_exportButton->setEnabled(false);
    m_importButton->setEnabled(false);
    m_channelBindings.clear();
    m_importFileName.clear();
    // The import goes first: with one present, clearSamples returns early and would leave the live
    // view frozen and not redrawn.
    m_plot->setImported(std::nullopt);
    m_plot->clearSamples();
    m_history.clear();
    m_recordErrorReported = false;
}

} // namespace vtl
