#pragma once

#include <QObject>
#include <QVariant>

namespace SableQt {

// One named setting value in memory: a control binds to it both ways. Loading and saving
// are the owner's business.
class ConfigItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged)

public:
    ConfigItem(const QString &group, const QString &key, const QVariant &defaultValue, QObject *parent = nullptr);

    QString group() const { return m_group; }
    QString key() const { return m_key; }
    QVariant value() const { return m_value; }
    QVariant defaultValue() const { return m_defaultValue; }
    // "group.key", or the group alone when the key is empty.
    QString fullKey() const;

    // The value as it may be stored; the base keeps it unchanged.
    virtual QVariant validate(const QVariant &value) const;

Q_SIGNALS:
    void valueChanged(QVariant value);

public Q_SLOTS:
    void setValue(const QVariant &value);
    void reset();

protected:
    // Sets the starting value without a signal (for subclasses that validate it).
    void initValue(const QVariant &value) { m_value = value; }

private:
    QString m_group;
    QString m_key;
    QVariant m_value;
    QVariant m_defaultValue;
};

// A config item whose value is one of a fixed list of options.
class OptionsConfigItem : public ConfigItem
{
public:
    OptionsConfigItem(const QString &group, const QString &key, const QVariant &defaultValue,
                      const QVariantList &options, QObject *parent = nullptr);

    QVariantList options() const { return m_options; }
    // An option passes; anything else becomes the first option (every value passes without options).
    QVariant validate(const QVariant &value) const override;

private:
    QVariantList m_options;
};

// Process-wide: every registered item's value changes, re-emitted.
class ConfigItemRegistry : public QObject
{
    Q_OBJECT

public:
    static ConfigItemRegistry *instance();
    void add(ConfigItem *item);
    ConfigItem *item(const QString &fullKey) const { return m_items.value(fullKey); }

Q_SIGNALS:
    void itemValueChanged(SableQt::ConfigItem *item);

private:
    ConfigItemRegistry() = default;
    QHash<QString, ConfigItem *> m_items;
};

} // namespace SableQt
