#include "runtime/hmi/hmiwidget.h"

#include "core/binding/bindingspec.h"
#include "core/catalog/widgetmeta.h"
#include "core/catalog/widgetsemantics.h"
#include "core/command/commandresult.h"
#include "kit/components/basic/infobadge.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/tooltip/tooltip.h"

#include <QAbstractButton>
#include <QSpinBox>

namespace vtl {

HmiWidget::HmiWidget(const WidgetMeta &meta, QWidget *parent)
    : QWidget(parent), m_meta(&meta)
{
    setAttribute(Qt::WA_StyledBackground, false);
}

HmiWidget::~HmiWidget() = default;

QString HmiWidget::typeName() const
{
    return m_meta->type;
}

QString HmiWidget::widgetId() const
{
    return QObject::property("vtlWidgetId").toString();
}

QJsonValue HmiWidget::property(const QString &key) const
{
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

void HmiWidget::setProperties(const QJsonObject &properties)
{
    stopPeriodic();
    m_properties = normalizeWidgetProperties(m_meta->type, properties, QString());
    applyProperties();
}

void HmiWidget::setValue(const QVariant &, const BindingSpec &) {}

std::optional<QVariant> HmiWidget::inputValue() const
{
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
    if (maps == m_valueMaps || !m_meta->findProp(QStringLiteral("enumTable")))
        return;
    m_valueMaps = maps;
    applyProperties();
}

void HmiWidget::setBaseDirectory(const QString &directory)
{
    if (directory == m_baseDirectory)
        return;
    m_baseDirectory = directory;
    applyProperties();
}

QJsonObject HmiWidget::projectJson() const
{
    return QJsonObject();
}

void HmiWidget::attachRuntime(RuntimeContext *) {}

void HmiWidget::detachRuntime() {}

RuntimeContext *HmiWidget::runtime() const
{
    return nullptr;
}

bool HmiWidget::isAttached() const
{
    return false;
}

void HmiWidget::trackConnection(const QMetaObject::Connection &connection)
{
    m_connections.append(connection);
}

bool HmiWidget::isPeriodicActive() const
{
    return false;
}

bool HmiWidget::isPeriodicWaiting() const
{
    return false;
}

bool HmiWidget::stopPeriodic()
{
    return false;
}

void HmiWidget::onPeriodicChanged(const QString &) {}

void HmiWidget::requestSend(const CommandResult &, std::function<void()>, const QString &, int,
                            std::function<CommandResult()>)
{
}

void HmiWidget::saveUiState(const QString &, const QVariant &) {}

QVariant HmiWidget::loadUiState(const QString &, const QVariant &defaultValue) const
{
    return defaultValue;
}

void HmiWidget::persistComboBox(SableQt::ComboBox *, const QString &) {}

void HmiWidget::persistCheckable(QAbstractButton *, const QString &) {}

void HmiWidget::persistSpinBox(QSpinBox *, const QString &) {}

void HmiWidget::setDataState(DataState state)
{
    if (state == m_dataState)
        return;
    m_dataState = state;
    applyDataState(state);
}

void HmiWidget::setQualityBadge(const QString &text, const QString &detail)
{
    if (!m_qualityBadge && text.isEmpty())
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
    const QString tip = detail.isEmpty() ? text : text + QStringLiteral(" \u00B7 ") + detail;
    m_qualityBadge->setText(text);
    m_qualityBadge->setToolTip(tip);
    m_qualityBadge->setAccessibleDescription(tip);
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
    m_qualityBadge->move(std::max(width() - m_qualityBadge->width() - 2, 1), 1);
}

void HmiWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeQualityBadge();
}

int clampIndex(int index, int count)
{
    return std::clamp(index, 0, std::max(count - 1, 0));
}

} // namespace vtl
