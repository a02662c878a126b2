// The widget base: typed property reads with catalog defaults, when properties are applied
// again, the quality badge, and attachment to a page's run-time context.
#include "runtime/hmi/hmiwidget.h"

#include "core/command/commandresult.h"
#include "kit/components/basic/infobadge.h"
#include "kit/components/tooltip/tooltip.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include "kit/kittest.h"
#include "runtime/hmi/hmitestkit.h"

using namespace vtl;
using hmitest::ProbeWidget;
using hmitest::metaOf;

class TestHmiWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    void typedReads_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<bool>("asBool");
        QTest::addColumn<int>("asInt");
        QTest::addColumn<double>("asDouble");
        QTest::addColumn<QString>("asString");
        QTest::newRow("string 1") << QJsonValue("1") << false << 1 << 1.0 << "1";
        QTest::newRow("string true") << QJsonValue("true") << false << 0 << 0.0 << "true";
        QTest::newRow("number 1") << QJsonValue(1) << true << 1 << 1.0 << "1";
        QTest::newRow("number 0.0") << QJsonValue(0.0) << false << 0 << 0.0 << "0";
        QTest::newRow("string 12") << QJsonValue("12") << false << 12 << 12.0 << "12";
        QTest::newRow("string 12.5") << QJsonValue("12.5") << false << 0 << 12.5 << "12.5";
        QTest::newRow("number 12.9") << QJsonValue(12.9) << true << 12 << 12.9 << "12.9";
        QTest::newRow("number -3.7") << QJsonValue(-3.7) << true << -3 << -3.7 << "-3.7";
        QTest::newRow("bool true") << QJsonValue(true) << true << 0 << 0.0 << "true";
        QTest::newRow("bool false") << QJsonValue(false) << false << 0 << 0.0 << "false";
        QTest::newRow("not a number") << QJsonValue("abc") << false << 0 << 0.0 << "abc";
        QTest::newRow("array") << QJsonValue(QJsonArray{1}) << false << 0 << 0.0 << "";
    }
    void typedReads()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(bool, asBool);
        QFETCH(int, asInt);
        QFETCH(double, asDouble);
        QFETCH(QString, asString);
        // A key the catalog does not know keeps whatever it was given.
        ProbeWidget w(metaOf("Label"));
        w.setProperties(QJsonObject{{QStringLiteral("probe"), stored}});
        QCOMPARE(w.property(QStringLiteral("probe")), stored);
        QCOMPARE(w.boolProperty(QStringLiteral("probe")), asBool);
        QCOMPARE(w.intProperty(QStringLiteral("probe")), asInt);
        QCOMPARE(w.doubleProperty(QStringLiteral("probe")), asDouble);
        QCOMPARE(w.stringProperty(QStringLiteral("probe")), asString);
    }

    void missingOrNullReadsTheCatalogDefault()
    {
        ProbeWidget w(metaOf("Label"));
        // Nothing stored yet: every catalog key reads its default.
        QCOMPARE(w.stringProperty(QStringLiteral("text")), QStringLiteral("标签"));
        QCOMPARE(w.intProperty(QStringLiteral("fontSize")), 14);

        w.setProperties(QJsonObject{{QStringLiteral("probe"), QJsonValue::Null}});
        w.setProperties(QJsonObject{{QStringLiteral("text"), QString()}});
        // An empty string is a stored value, not a missing one.
        QCOMPARE(w.stringProperty(QStringLiteral("text")), QString());
        QVERIFY(w.property(QStringLiteral("fontSize")).isDouble());

        // Neither stored nor known: null, read as false, 0 and an empty text.
        QVERIFY(w.property(QStringLiteral("nowhere")).isNull());
        QCOMPARE(w.boolProperty(QStringLiteral("nowhere")), false);
        QCOMPARE(w.intProperty(QStringLiteral("nowhere")), 0);
        QCOMPARE(w.doubleProperty(QStringLiteral("nowhere")), 0.0);
        QCOMPARE(w.stringProperty(QStringLiteral("nowhere")), QString());
    }

    void nullStoredReadsTheDefault()
    {
        ProbeWidget w(metaOf("Label"));
        QJsonObject props{{QStringLiteral("bold"), QJsonValue::Null}};
        w.setProperties(props);
        // Whatever normalising made of it, a null never hides the default.
        QCOMPARE(w.boolProperty(QStringLiteral("bold")), false);
        QVERIFY(!w.property(QStringLiteral("bold")).isNull());
    }

    void qobjectPropertyStaysReachable()
    {
        ProbeWidget w(metaOf("Label"));
        w.QObject::setProperty("vtlWidgetId", QStringLiteral("w1"));
        QCOMPARE(w.widgetId(), QStringLiteral("w1"));
        QCOMPARE(w.QObject::property("vtlWidgetId").toString(), QStringLiteral("w1"));
        QVERIFY(w.property(QStringLiteral("vtlWidgetId")).isNull());
    }

    void valueMapsReapplyOnlyWhereUsed()
    {
        const QJsonObject maps{{QStringLiteral("mode"), QJsonObject{{QStringLiteral("1"), QStringLiteral("自动")}}}};
        ProbeWidget button(metaOf("PushButton"));
        button.setValueMaps(maps);
        QCOMPARE(button.applied, 0);
        QVERIFY(button.valueMaps().isEmpty());

        ProbeWidget combo(metaOf("ComboBox"));
        combo.setValueMaps(maps);
        QCOMPARE(combo.applied, 1);
        QCOMPARE(combo.valueMaps(), maps);
        combo.setValueMaps(maps);
        QCOMPARE(combo.applied, 1);
        combo.setValueMaps(QJsonObject());
        QCOMPARE(combo.applied, 2);
    }

    void baseDirectoryReappliesOnChange()
    {
        ProbeWidget w(metaOf("Label"));
        w.setBaseDirectory(QStringLiteral("/tmp/a"));
        w.setBaseDirectory(QStringLiteral("/tmp/a"));
        QCOMPARE(w.applied, 1);
        QCOMPARE(w.baseDirectory(), QStringLiteral("/tmp/a"));
        w.setBaseDirectory(QString());
        QCOMPARE(w.applied, 2);
    }

    void dataStateAppliedOnChangeOnly()
    {
        ProbeWidget w(metaOf("Label"));
        QCOMPARE(w.dataState(), HmiWidget::DataState::NotBound);
        w.setDataState(HmiWidget::DataState::Waiting);
        w.setDataState(HmiWidget::DataState::Waiting);
        w.setDataState(HmiWidget::DataState::Current);
        QCOMPARE(w.dataStates,
                 (QList<HmiWidget::DataState>{HmiWidget::DataState::Waiting, HmiWidget::DataState::Current}));
    }

    void detachedWidgetDoesNothingAtRunTime()
    {
        ProbeWidget w(metaOf("PushButton"));
        QVERIFY(!w.isAttached());
        QVERIFY(!w.isPeriodicActive());
        QVERIFY(!w.isPeriodicWaiting());
        QVERIFY(!w.stopPeriodic());
        QVERIFY(w.projectJson().isEmpty());
        bool ran = false;
        w.requestSend(CommandResult(), [&ran]() { ran = true; });
        QVERIFY(!ran);
        QCOMPARE(w.loadUiState(QStringLiteral("mode"), 7).toInt(), 7);
        w.detachRuntime();
        QCOMPARE(w.detached, 0);
    }

    void badgePlacement_data()
    {
        QTest::addColumn<int>("widgetWidth");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("atLeftEdge");
        QTest::newRow("room") << 200 << "旧值" << false;
        QTest::newRow("narrow widget") << 50 << "来源配置错误来源配置错误" << true;
    }
    void badgePlacement()
    {
        QFETCH(int, widgetWidth);
        QFETCH(QString, text);
        QFETCH(bool, atLeftEdge);
        ProbeWidget w(metaOf("Label"));
        w.resize(widgetWidth, 40);
        w.show();
        w.setQualityBadge(text, QStringLiteral("等待原来源 A 重新送达数据"));
        SableQt::InfoBadge *badge = w.qualityBadge();
        QVERIFY(badge);
        QCOMPARE(badge->objectName(), QStringLiteral("bindingQualityBadge"));
        QVERIFY(badge->isVisible());
        QCOMPARE(badge->y(), 1);
        if (atLeftEdge) {
            QVERIFY(badge->width() > widgetWidth - 3);
            QCOMPARE(badge->x(), 1);
        } else {
            QCOMPARE(badge->x() + badge->width(), widgetWidth - 2);
        }
        // It follows the widget's right edge.
        w.resize(widgetWidth + 100, 40);
        QCOMPARE(badge->x(), std::max(widgetWidth + 100 - badge->width() - 2, 1));
    }

    void badgeTexts()
    {
        ProbeWidget w(metaOf("Label"));
        w.resize(200, 40);
        w.setQualityBadge(QString());
        QVERIFY(!w.qualityBadge());

        w.setQualityBadge(QStringLiteral("请选择来源连接"), QStringLiteral("缺少连接"));
        SableQt::InfoBadge *badge = w.qualityBadge();
        QCOMPARE(badge->text(), QStringLiteral("请选择来源连接"));
        QCOMPARE(badge->toolTip(), QStringLiteral("请选择来源连接 \u00B7 缺少连接"));
        QCOMPARE(badge->accessibleDescription(), badge->toolTip());
        QVERIFY(!badge->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(badge->margin(), 3);
        QCOMPARE(badge->backgroundColor(), QColor(0x85, 0x40, 0x2B));
        QCOMPARE(badge->findChildren<SableQt::ToolTipFilter *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);

        w.setQualityBadge(QStringLiteral("旧值"));
        QCOMPARE(badge->toolTip(), QStringLiteral("旧值"));
        QCOMPARE(w.qualityBadge(), badge);
        QCOMPARE(badge->findChildren<SableQt::ToolTipFilter *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);

        // An empty text hides the badge it has.
        w.setQualityBadge(QString());
        QVERIFY(badge->isHidden());
        QCOMPARE(w.qualityBadge(), badge);
    }

    void badgePixelsShowOverTheWidget()
    {
        ProbeWidget w(metaOf("Label"));
        w.resize(120, 40);
        w.setQualityBadge(QStringLiteral("旧值"));
        const QImage image = kittest::grabOf(w);
        SableQt::InfoBadge *badge = w.qualityBadge();
        const QPoint centre = badge->geometry().center();
        const QColor sample = image.pixelColor(centre.x() - badge->width() / 3, centre.y());
        // The badge's own rust colour, not the widget's empty background.
        QVERIFY2(qAbs(sample.red() - 0x85) < 30 && qAbs(sample.green() - 0x40) < 30,
                 qPrintable(sample.name()));
    }

    void clampIndexTable_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("expected");
        QTest::newRow("inside") << 1 << 3 << 1;
        QTest::newRow("above") << 5 << 3 << 2;
        QTest::newRow("below") << -4 << 3 << 0;
        QTest::newRow("one page") << 3 << 1 << 0;
        QTest::newRow("no pages") << 3 << 0 << 0;
        QTest::newRow("negative count") << -1 << -5 << 0;
    }
    void clampIndexTable()
    {
        QFETCH(int, index);
        QFETCH(int, count);
        QFETCH(int, expected);
        QCOMPARE(clampIndex(index, count), expected);
    }
};

QTEST_MAIN(TestHmiWidget)
#include "tst_hmiwidget.moc"
