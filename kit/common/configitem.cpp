/*
 * Keeps named setting values in memory and tells listeners when one changes. Items add themselves
 * to the process-wide registry on construction; setValue validates, stores and signals, and the
 * registry passes the signal on.
 */
#include "kit/common/configitem.h"

#include <QPointer>

namespace SableQt {

ConfigItem::ConfigItem(const QString &group, const QString &key, const QVariant &defaultValue, QObject *parent)
    : QObject(parent), m_group(group), m_key(key), m_value(defaultValue), m_defaultValue(defaultValue)
{
    ConfigItemRegistry::instance()->add(this);
}

QString ConfigItem::fullKey() const
{
    return m_key.isEmpty() ? m_group : m_group + QLatin1Char('.') + m_key;
}

QVariant ConfigItem::validate(const QVariant &value) const
{
    return value;
}

void ConfigItem::setValue(const QVariant &value)
{
    const QVariant validated = validate(value);
    // Compared after validation, so a refused value that falls back to the current one sends no
    // signal.
    if (validated == m_value)
        return;
    m_value = validated;
    Q_EMIT valueChanged(m_value);
}

void ConfigItem::reset()
{
    setValue(m_defaultValue);
}

OptionsConfigItem::OptionsConfigItem(const QString &group, const QString &key, const QVariant &defaultValue,
                                     const QVariantList &options, QObject *parent)
    : ConfigItem(group, key, defaultValue, parent), m_options(options)
{
    // The base constructor stored the default as given, since a virtual call there would not reach
    // this class's validate.
    initValue(validate(defaultValue));
}

QVariant OptionsConfigItem::validate(const QVariant &value) const
{
    if (m_options.isEmpty() || m_options.contains(value))
        return value;
    return m_options.first();
}

ConfigItemRegistry *ConfigItemRegistry::instance()
{
    // Never deleted, so it is still there for items destroyed at the program's end.
    static ConfigItemRegistry *registry = new ConfigItemRegistry;
    return registry;
}

void ConfigItemRegistry::add(ConfigItem *item)
{
    const QString fullKey = item->fullKey();
    if (fullKey.isEmpty())
        return;
    m_items.insert(fullKey, item);
    connect(item, &ConfigItem::valueChanged, this, [this, item] { Q_EMIT itemValueChanged(item); });
    // The item is half destroyed when this runs: compare addresses only.
    connect(item, &QObject::destroyed, this, [this, fullKey, item] {
        // A later item with the same key may have taken the entry, which then has to stay.
        const auto it = m_items.constFind(fullKey);
        if (it != m_items.constEnd() && it.value() == item)
            m_items.erase(it);
    });
}

} // namespace SableQt
