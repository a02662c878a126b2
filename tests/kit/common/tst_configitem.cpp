/*
 * Checks settings that hold one value under a group and key, a variant that admits just the values
 * on a list, and the shared registry that finds items by full key and relays their changes. An
 * item joins the registry when it is built and leaves it when destroyed, so the tests share that
 * one state and rely on scope to clear it.
 */
#include "kit/common/configitem.h"

#include <QSignalSpy>
#include <QTest>

using namespace SableQt;

class TestConfigItem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fullKeyJoinsGroupAndKey_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("fullKey");
        QTest::newRow("both") << "Studio" << "ThemeMode" << "Studio.ThemeMode";
        QTest::newRow("group only") << "Studio" << "" << "Studio";
        // The dot goes with the key, not the group: an empty group still gives ".Language", while
        // an empty key gives plain "Studio".
        QTest::newRow("key only") << "" << "Language" << ".Language";
        QTest::newRow("neither") << "" << "" << "";
    }

    void fullKeyJoinsGroupAndKey()
    {
        QFETCH(QString, group);
        QFETCH(QString, key);
        QFETCH(QString, fullKey);
        ConfigItem item(group, key, 1);
        QCOMPARE(item.fullKey(), fullKey);
        // An item whose full key is empty cannot be looked up, so the registry answers null for
        // it.
        QCOMPARE(ConfigItemRegistry::instance()->item(fullKey), fullKey.isEmpty() ? nullptr : &item);
    }

    void setValueSignalsOnlyOnChange()
    {
        ConfigItem item("Test", "Value", 5);
        QSignalSpy changed(&item, &ConfigItem::valueChanged);
        item.setValue(5);
        QCOMPARE(changed.count(), 0);
        item.setValue(7);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0), QVariant(7));
        QCOMPARE(item.property("value"), QVariant(7));
        item.reset();
        QCOMPARE(item.value(), QVariant(5));
        QCOMPARE(changed.count(), 2);
    }

    void optionsItemValidatesEveryValue()
    {
        const QVariantList options{"Light", "Dark", "Auto"};
        OptionsConfigItem item("Studio", "ThemeMode", "Purple", options);
        QCOMPARE(item.value(), QVariant("Light")); // a default outside the options
        QCOMPARE(item.options(), options);
        QSignalSpy changed(&item, &ConfigItem::valueChanged);
        item.setValue("Dark");
        item.setValue("Green"); // outside: the first option
        QCOMPARE(item.value(), QVariant("Light"));
        // Light to Dark is the first change; "Green" turns into Light, which differs from Dark,
        // and is the second.
        QCOMPARE(changed.count(), 2);
        item.setValue("Blue"); // first option already held: nothing
        QCOMPARE(changed.count(), 2);
        item.setValue("Auto");
        item.reset(); // the default is validated like any value
        QCOMPARE(item.value(), QVariant("Light"));

        OptionsConfigItem inside("Studio", "Language", "zh", {"en", "zh"});
        QCOMPARE(inside.value(), QVariant("zh"));
    }

    void optionsItemWithoutOptionsAcceptsEverything()
    {
        OptionsConfigItem item("Test", "Free", 3, {});
        QCOMPARE(item.value(), QVariant(3));
        item.setValue("anything");
        QCOMPARE(item.value(), QVariant("anything"));
    }

    void registryReemitsAndKeepsTheLaterItem()
    {
        ConfigItemRegistry *registry = ConfigItemRegistry::instance();
        QSignalSpy relayed(registry, &ConfigItemRegistry::itemValueChanged);
        // Made on the heap so that it can be destroyed while the later item with the same key
        // still lives.
        auto *earlier = new ConfigItem("Dup", "Key", 1);
        ConfigItem later("Dup", "Key", 2);
        QCOMPARE(registry->item("Dup.Key"), &later);
        earlier->setValue(10);
        // The earlier item is no longer found by its key, yet its changes are still relayed.
        QCOMPARE(relayed.count(), 1);
        QCOMPARE(relayed.at(0).at(0).value<ConfigItem *>(), earlier);
        delete earlier;
        // Removing an item must not drop an entry that now belongs to another item.
        QCOMPARE(registry->item("Dup.Key"), &later);
        {
            ConfigItem gone("Gone", "Soon", 1);
            QCOMPARE(registry->item("Gone.Soon"), &gone);
        }
        QCOMPARE(registry->item("Gone.Soon"), nullptr);
    }
};

QTEST_MAIN(TestConfigItem)
#include "tst_configitem.moc"
