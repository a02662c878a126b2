/*
 * The common base of the runtime widgets: it holds the stored properties, the link to the runtime
 * context, and the last value and data state shown. Property or setting changes end in
 * applyProperties, while values come through showValue, which drops repeats before the subclass's
 * setValue. Attaching connects the widget to the periodic sender and calls the subclass hook;
 * detaching undoes this in reverse, with the context still set while the hook runs. Saved UI state
 * goes through the attached context too, so it is neither read nor written before attaching.
 * Clearing m_shownBy anywhere makes the next value show again, even an equal one.
 */
#include "runtime/hmi/hmiwidget.h"

#include "core/binding/bindingspec.h"
#include "core/catalog/widgetmeta.h"
#include "core/catalog/widgetsemantics.h"
#include "core/command/commandresult.h"
#include "core/i18n/translator.h"
#include "gui/longtask.h"
#include "kit/components/basic/infobadge.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/tooltip/tooltip.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/texthead.h"
#include "runtime/periodicsender.h"

#include <QAbstractButton>
#include <QSettings>
#include <QSpinBox>

namespace vtl {

HmiWidget::HmiWidget(const WidgetMeta &meta, QWidget *parent)
    : QWidget(parent), m_meta(&meta)
{
    setAttribute(Qt::WA_StyledBackground, false);
}

HmiWidget::~HmiWidget()
{
    LongTask::spendWidgetFreedCost();
    // The job stops when this object is gone (the destroyed connection); the sender's
    // change notice must not come back into a half-destroyed widget.
    if (RuntimeContext *context = m_runtime.data()) {
        if (PeriodicSender *sender = context->periodicSender())
            QObject::disconnect(sender, nullptr, this, nullptr);
    }
}

QString HmiWidget::typeName() const
{
    return m_meta->type;
}

QString HmiWidget::widgetId() const
{
    // Qualified because the class's own property() reads the JSON properties, not Qt's dynamic
    // ones.
    return QObject::property("vtlWidgetId").toString();
}

QJsonValue HmiWidget::property(const QString &key) const
{
    // A stored null counts as missing, so it also falls back to the catalog default. An unknown
    // key without a default gives a null value.
    const QJsonValue stored = m_properties.value(key);
    if (!stored.isUndefined() && !stored.isNull())
        return stored;
    if (const PropDef *def = m_meta->findProp(key))
        return def->defaultValue;
    return QJsonValue();
}

bool HmiWidget::boolProperty(const QString &key) const
{
    const QJsonValue v = property(key);
    if (v.isBool())
        return v.toBool();
    return v.toDouble(0) != 0;
}

int HmiWidget::intProperty(const QString &key) const
{
    const QJsonValue v = property(key);
    // A string must be a whole decimal number: "12" gives 12, but "12.7" or "abc" gives 0. A JSON
    // number 12.7 is cut to 12.
    if (v.isString())
        return v.toString().toInt(nullptr, 10);
    return static_cast<int>(v.toDouble(0));
}

double HmiWidget::doubleProperty(const QString &key) const
{
    const QJsonValue v = property(key);
    if (v.isString())
        return v.toString().toDouble();
    return v.toDouble(0);
}

QString HmiWidget::stringProperty(const QString &key) const
{
    const QJsonValue v = property(key);
    if (v.isString())
        return v.toString();
    return v.toVariant().toString();
}

QString HmiWidget::shownStringProperty(const QString &key) const
{
    if (std::optional<QString> shown = shownText(m_properties, key))
        return *std::move(shown);
    return stringProperty(key);
}

QString HmiWidget::defaultTranslatedText(const QString &key) const
{
    const QString text = shownStringProperty(key);
    const PropDef *def = m_meta->findProp(key);
    // Only text still equal to the catalog default is translated; anything else is shown as it was
    // entered. Entered text that happens to equal the default is translated as well.
    if (def && def->defaultValue.isString() && text == def->defaultValue.toString())
        return translateString(text);
    return text;
}

void HmiWidget::setProperties(const QJsonObject &properties)
{
    // The running job is stopped before the properties it was started under are replaced.
    stopPeriodic();
    m_shownBy = nullptr;
    m_properties = normalizeWidgetProperties(m_meta->type, properties, QString());
    applyProperties();
}

void HmiWidget::setValue(const QVariant &, const BindingSpec &) {}

std::optional<QVariant> HmiWidget::inputValue() const
{
    // No value means the widget has no input to offer, which differs from an input holding an
    // empty QVariant.
    return std::nullopt;
}

QWidget *HmiWidget::childContainer(int)
{
    return nullptr;
}

int HmiWidget::currentPage() const
{
    return -1;
}

int HmiWidget::contentTopMargin() const
{
    return 0;
}

bool HmiWidget::isConnectionCard() const
{
    return false;
}

void HmiWidget::onRuntimeAttached() {}

void HmiWidget::onRuntimeDetached() {}

void HmiWidget::applyDataState(DataState) {}

void HmiWidget::relayoutForWidth(int) {}

void HmiWidget::setPeriodicActive(bool) {}

void HmiWidget::setValueMaps(const QJsonObject &maps)
{
    // Widgets whose type has no enumTable property do not even keep the maps, so they are spared
    // the reapply.
    if (maps == m_valueMaps || !m_meta->findProp(QStringLiteral("enumTable")))
        return;
    m_valueMaps = maps;
    m_shownBy = nullptr;
    applyProperties();
}

void HmiWidget::setBaseDirectory(const QString &directory)
{
    if (directory == m_baseDirectory)
        return;
    m_baseDirectory = directory;
    m_shownBy = nullptr;
    applyProperties();
}

QJsonObject HmiWidget::projectJson() const
{
    if (RuntimeContext *context = m_runtime.data())
        return context->frameTemplates();
    return QJsonObject();
}

void HmiWidget::attachRuntime(RuntimeContext *context)
{
    // Attaching the same context again must change nothing, or the hook would run twice and
    // connections would double. A null context passes on and acts as a plain detach.
    if (context && m_runtime.data() == context)
        return;
    detachRuntime();
    m_runtime = context;
    m_shownBy = nullptr;
    if (!context)
        return;
    LongTask::spendWidgetAttachedCost();
    if (m_meta->findProp(QStringLiteral("sendIntervalMs"))) {
        PeriodicSender *sender = context->periodicSender();
        // The id is copied into both lambdas, since the destroyed signal comes from ~QObject, when
        // the HmiWidget part can no longer be asked for it.
        const QString id = widgetId();
        trackConnection(connect(sender, &PeriodicSender::changed, this,
                                [this, id](const QString &key) { onPeriodicChanged(key, id); }));
        // A widget deleted while attached must leave no job running behind it.
        trackConnection(connect(this, &QObject::destroyed, sender,
                                [sender, id]() { sender->stop(id); }));
    }
    onRuntimeAttached();
}

void HmiWidget::detachRuntime()
{
    // This needs m_runtime to find the sender, so it must come before the pointer is cleared. The
    // sender's change connection is also still in place here.
    stopPeriodic();
    if (!m_runtime)
        return;
    // Subclasses clean up while runtime() still returns the context and their tracked connections
    // still exist.
    onRuntimeDetached();
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        QObject::disconnect(connection);
    m_connections.clear();
    m_runtime.clear();
    m_shownBy = nullptr;
}

RuntimeContext *HmiWidget::runtime() const
{
    return m_runtime.data();
}

bool HmiWidget::isAttached() const
{
    return !m_runtime.isNull();
}

void HmiWidget::trackConnection(const QMetaObject::Connection &connection)
{
    m_connections.append(connection);
}

bool HmiWidget::isPeriodicActive() const
{
    RuntimeContext *context = m_runtime.data();
    return context && context->periodicSender()->hasJob(widgetId());
}

bool HmiWidget::isPeriodicWaiting() const
{
    RuntimeContext *context = m_runtime.data();
    return context && context->periodicSender()->isAwaitingFirstSend(widgetId());
}

bool HmiWidget::stopPeriodic()
{
    RuntimeContext *context = m_runtime.data();
    return context && context->periodicSender()->stop(widgetId());
}

void HmiWidget::onPeriodicChanged(const QString &key, const QString &id)
{
    // The sender's signal carries the key of whichever job changed, so other widgets' jobs are
    // filtered out. The new state is then asked from the sender instead of being inferred from the
    // signal.
    if (key == id)
        setPeriodicActive(isPeriodicActive());
}

void HmiWidget::requestSend(const CommandResult &result, std::function<void()> onSent,
                            const QString &commandMode, int periodMs,
                            std::function<CommandResult()> reencode, std::function<void()> onFailed)
{
    RuntimeContext *context = m_runtime.data();
    if (!context)
        return;
    // A caller's mode wins over the commandMode property; the two confirmation settings always
    // come from the properties.
    const QString mode = commandMode.isEmpty() ? stringProperty(QStringLiteral("commandMode")) : commandMode;
    context->requestSend(this, result, boolProperty(QStringLiteral("confirmBeforeSend")),
                         boolProperty(QStringLiteral("showSendConfirmationDetails")), mode, std::move(onSent),
                         periodMs, std::move(reencode), std::move(onFailed));
}

namespace {

// The full settings key of a widget's value; empty when the widget is not to store any.
QString uiStateKey(const RuntimeContext *context, const HmiWidget *widget, const QString &key)
{
    if (!context)
        return QString();
    const QString prefix = context->widgetKey(widget);
    if (prefix.isEmpty())
        return QString();
    return prefix + QLatin1Char('/') + key;
}

} // namespace

void HmiWidget::saveUiState(const QString &key, const QVariant &value)
{
    const QString fullKey = uiStateKey(m_runtime.data(), this, key);
    if (fullKey.isEmpty())
        return;
    QSettings().setValue(fullKey, value);
}

QVariant HmiWidget::loadUiState(const QString &key, const QVariant &defaultValue) const
{
    const QString fullKey = uiStateKey(m_runtime.data(), this, key);
    if (fullKey.isEmpty())
        return defaultValue;
    return QSettings().value(fullKey, defaultValue);
}

void HmiWidget::persistComboBox(SableQt::ComboBox *combo, const QString &key)
{
    if (!combo)
        return;
    // The entry's data is stored, not its index, so a saved choice survives reordered entries. If
    // the data is no longer in the list, findData gives -1 and the current selection stays.
    const int index = combo->findData(loadUiState(key, combo->currentData()));
    if (index >= 0)
        combo->setCurrentIndex(index);
    QPointer<SableQt::ComboBox> guarded(combo);
    // Connected after the restore, so restoring does not write the setting back. Tracking the
    // connection ends the saving on detach; otherwise a second attach would save each change
    // twice.
    trackConnection(connect(combo, &SableQt::ComboBox::currentIndexChanged, this, [this, guarded, key]() {
        if (guarded)
            saveUiState(key, guarded->currentData());
    }));
}

void HmiWidget::persistCheckable(QAbstractButton *button, const QString &key)
{
    if (!button)
        return;
    button->setChecked(loadUiState(key, button->isChecked()).toBool());
    trackConnection(connect(button, &QAbstractButton::toggled, this,
                            [this, key](bool checked) { saveUiState(key, checked); }));
}

void HmiWidget::persistSpinBox(QSpinBox *spinBox, const QString &key)
{
    if (!spinBox)
        return;
    // QSpinBox clamps the restored value to its range, so the range must be set before this call.
    // The clamped value is not written back, as saving is connected only afterwards.
    spinBox->setValue(loadUiState(key, spinBox->value()).toInt());
    trackConnection(connect(spinBox, &QSpinBox::valueChanged, this,
                            [this, key](int value) { saveUiState(key, value); }));
}

void HmiWidget::setDataState(DataState state)
{
    if (state == m_dataState)
        return;
    m_dataState = state;
    m_shownBy = nullptr;
    applyDataState(state);
}

void HmiWidget::showValue(const QVariant &value, const BindingSpec &binding, bool repeatsShowNothing)
{
    // The type counts too: 1 and 1.0 may be shown differently.
    if (repeatsShowNothing && m_shownBy == &binding && value == m_shownValue
        && value.metaType() == m_shownValue.metaType())
        return;
    m_shownValue = value;
    // A null here lets every following value through until a call with repeatsShowNothing records
    // a binding again.
    m_shownBy = repeatsShowNothing ? &binding : nullptr;
    setValue(value, binding);
}

void HmiWidget::setQualityBadge(const QString &text, const QString &detail)
{
    // The badge is created at the first non-empty text; later an empty text only hides it, so it
    // can be reused.
    if (!m_qualityBadge && text.isEmpty())
        return;
    const QString tip = detail.isEmpty() ? text : text + QStringLiteral(" \u00B7 ") + detail;
    // Every reply restates the quality; only a change of it is news to the badge.
    if (m_qualityBadge && m_qualityBadge->text() == text && m_qualityBadge->toolTip() == tip
        && m_qualityBadge->isHidden() == text.isEmpty())
        return;
    if (!m_qualityBadge) {
        m_qualityBadge = new SableQt::InfoBadge(this);
        m_qualityBadge->setObjectName(QStringLiteral("bindingQualityBadge"));
        // The badge takes the mouse so that its tool tip can show.
        m_qualityBadge->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        m_qualityBadge->setMargin(3);
        const QColor background(0x85, 0x40, 0x2B);
        m_qualityBadge->setCustomBackgroundColor(background, background);
        if (!m_qualityBadge->findChild<SableQt::ToolTipFilter *>(QString(), Qt::FindDirectChildrenOnly))
            m_qualityBadge->installEventFilter(
                new SableQt::ToolTipFilter(m_qualityBadge, 300, SableQt::ToolTipPosition::Top));
    }
    m_qualityBadge->setText(text);
    m_qualityBadge->setToolTip(tip);
    m_qualityBadge->setAccessibleDescription(tip);
    // Must come before the placing, which skips a hidden badge.
    m_qualityBadge->setVisible(!text.isEmpty());
    if (!text.isEmpty()) {
        placeQualityBadge();
        m_qualityBadge->raise();
    }
}

void HmiWidget::placeQualityBadge()
{
    if (!m_qualityBadge || m_qualityBadge->isHidden())
        return;
    m_qualityBadge->adjustSize();
    // Two pixels from the right edge, but never left of x = 1: a 40 pixel badge sits at 158 in a
    // 200 pixel widget, and at 1 in a 30 pixel one.
    m_qualityBadge->move(std::max(width() - m_qualityBadge->width() - 2, 1), 1);
}

void HmiWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeQualityBadge();
}

int clampIndex(int index, int count)
{
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires. Index 7
    // of 3 gives 2; a count of 0 gives 0, so callers must still check for an empty list before
    // using the result.
    return std::clamp(index, 0, std::max(count - 1, 0));
}

} // namespace vtl
