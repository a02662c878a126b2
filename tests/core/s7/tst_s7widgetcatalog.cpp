// The S7 checks fed by the real widget catalog.
#include "core/s7/s7widgetcatalog.h"
#include "s7testkit.h"

#include <QJsonDocument>
#include <QTest>

using namespace vtl;
using s7test::json;
using s7test::tree;

// Pins what the S7 checks conclude when widget traits come from the real catalog. One table fixes
// the traits a type and its properties give, a second runs whole widget trees through
// projectUsesS7, and a last test follows a broken card reference through checkS7Widgets. Qt Test
// calls each _data slot before its namesake and runs that once per row, so a new case needs just a
// new row.
class TestS7WidgetCatalog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void traitsOfRealWidgetTypes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("properties");
        QTest::addColumn<bool>("known");
        QTest::addColumn<bool>("valueProperty");
        QTest::addColumn<bool>("commandMode");
        QTest::addColumn<bool>("binding");
        QTest::addColumn<bool>("sends");

        QTest::newRow("push button") << "PushButton" << QByteArray("{}") << true << true << true << true << true;
        QTest::newRow("toggle switch") << "ToggleSwitch" << QByteArray("{}") << true << true << true << true << true;
        // The same type as the row above, but a parameterName takes away the binding and the
        // sending while the command mode stays.
        QTest::newRow("toggle editing a parameter")
            << "ToggleSwitch" << QByteArray("{\"parameterName\":\"pump\"}") << true << true << true << false << false;
        QTest::newRow("numeric display") << "NumericDisplay" << QByteArray("{}") << true << true << false << true
                                         << true;
        QTest::newRow("slider without send on change")
            << "Slider" << QByteArray("{}") << true << true << true << true << false;
        QTest::newRow("slider sending") << "Slider" << QByteArray("{\"sendOnChange\":true}") << true << true << true
                                        << true << true;
        QTest::newRow("industrial symbol") << "PressureGauge" << QByteArray("{}") << true << true << false << true
                                           << true;
        QTest::newRow("real-time chart") << "RealtimeChart" << QByteArray("{}") << true << false << false << false
                                         << true;
        // The last four columns are placeholders here: the test returns before reading them when a
        // type has no traits.
        QTest::newRow("unknown type") << "Gizmo" << QByteArray("{}") << false << false << false << false << false;
    }

    void traitsOfRealWidgetTypes()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, properties);
        QFETCH(bool, known);
        const std::optional<S7WidgetTraits> traits = catalogS7WidgetTraits(type, json(properties));
        // Compared before the early return, so a known type that loses its traits fails here
        // instead of passing unchecked.
        QCOMPARE(traits.has_value(), known);
        if (!traits)
            return;
        QTEST(traits->hasValueProperty, "valueProperty");
        QTEST(traits->definesCommandMode, "commandMode");
        QTEST(traits->hasWidgetBinding, "binding");
        QTEST(traits->sendsCommands, "sends");
    }

    void findsS7UseWithCatalog_data()
    {
        QTest::addColumn<QByteArray>("widgets");
        QTest::addColumn<bool>("uses");
        QTest::newRow("display bound to S7")
            << QByteArray("[{\"type\":\"NumericDisplay\",\"binding\":{\"parseMode\":\"S7\"}}]") << true;
        QTest::newRow("label bound to S7") << QByteArray("[{\"type\":\"Label\",\"binding\":{\"parseMode\":\"S7\"}}]")
                                           << true;
        // The S7 parse mode alone is not enough: a type without traits does not count as use.
        QTest::newRow("unknown type bound to S7")
            << QByteArray("[{\"type\":\"Gizmo\",\"binding\":{\"parseMode\":\"S7\"}}]") << false;
        QTest::newRow("button sending S7")
            << QByteArray("[{\"type\":\"PushButton\",\"properties\":{\"commandMode\":\"S7\"}}]") << true;
        QTest::newRow("switch editing a parameter")
            << QByteArray("[{\"type\":\"ToggleSwitch\",\"properties\":{\"commandMode\":\"S7\",\"parameterName\":\"p\"}}]")
            << false;
        // The traits table gives this display sendsCommands but not definesCommandMode, so the S7
        // commandMode stored on it does not count.
        QTest::newRow("display cannot send")
            << QByteArray("[{\"type\":\"NumericDisplay\",\"properties\":{\"commandMode\":\"S7\"}}]") << false;
        QTest::newRow("Modbus only")
            << QByteArray("[{\"type\":\"PushButton\",\"properties\":{\"commandMode\":\"Modbus\"}}]") << false;
    }

    void findsS7UseWithCatalog()
    {
        QFETCH(QByteArray, widgets);
        QFETCH(bool, uses);
        QCOMPARE(projectUsesS7(tree(widgets)), uses);
        // Both calls must agree on each row, so the result without a lookup may not drift from the
        // one with the catalog.
        QCOMPARE(projectUsesS7(tree(widgets), catalogS7WidgetLookup()), uses);
    }

    void checksReferencesWithCatalog()
    {
        // The tree does hold an S7 card, but under the id plc, while the display asks for nope.
        const QJsonArray widgets = tree(
            "[{\"type\":\"S7ConfigCard\",\"id\":\"plc\"},"
            "{\"type\":\"NumericDisplay\",\"binding\":{\"parseMode\":\"S7\",\"sourceCardId\":\"nope\","
            "\"s7\":{\"address\":\"MW0\",\"dataType\":\"INT\"}}}]");
        QString error;
        QVERIFY(!checkS7Widgets(widgets, &error, false));
        QCOMPARE(error, QStringLiteral("S7 连接引用不存在或不是 S7 卡片：%1").arg(QStringLiteral("nope")));
        // With the third argument true the same widgets pass, which shows that the reference was
        // the sole objection above.
        QVERIFY(checkS7Widgets(widgets, &error, true));
    }
};

// Runs on a QCoreApplication, so nothing reached from these tests may create a widget.
QTEST_GUILESS_MAIN(TestS7WidgetCatalog)
#include "tst_s7widgetcatalog.moc"
