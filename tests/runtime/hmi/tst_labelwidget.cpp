// The label widget: its static text, font and alignment from the properties, and bound
// values replacing the text as plain text.
#include "runtime/hmi/widgets/labelwidget.h"

#include "kit/components/basic/label.h"

#include <QTest>

#include "kit/kittest.h"
#include "runtime/hmi/displaytestkit.h"

using namespace vtl;
using displaytest::make;

// Each case builds its own widget through make and reads the result from the inner label, so no
// text or font carries over between rows. Qt Test pairs a slot with its table by name:
// fontFromSizeAndWeight runs once for each row that fontFromSizeAndWeight_data adds.
class TestLabelWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    void alignmentIsExact_data()
    {
        QTest::addColumn<QString>("alignment");
        QTest::addColumn<int>("expected");
        // Alignment flags travel as int, so both sides of the comparison are cast the same way.
        QTest::newRow("Center") << "Center" << int(Qt::AlignHCenter | Qt::AlignVCenter);
        QTest::newRow("Right") << "Right" << int(Qt::AlignRight | Qt::AlignVCenter);
        QTest::newRow("Left") << "Left" << int(Qt::AlignLeft | Qt::AlignVCenter);
        // The match is case-sensitive: "center" ends up left-aligned, just like the unknown
        // "justify".
        QTest::newRow("lower-case center") << "center" << int(Qt::AlignLeft | Qt::AlignVCenter);
        QTest::newRow("unknown") << "justify" << int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    void alignmentIsExact()
    {
        QFETCH(QString, alignment);
        QFETCH(int, expected);
        auto w = make<LabelWidget>("Label", {{"alignment", alignment}});
        // QVERIFY leaves the function on failure, so the label is not reached through a null
        // widget.
        QVERIFY(w);
        QCOMPARE(int(w->label()->alignment()), expected);
    }

    void fontFromSizeAndWeight_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<int>("weight");
        QTest::newRow("defaults") << QJsonObject() << 14 << int(QFont::Normal);
        QTest::newRow("large bold") << QJsonObject{{"fontSize", 30}, {"bold", true}} << 30 << int(QFont::Bold);
        // A size may arrive as text ("20" gives 20 points), but the bold flag must be a real JSON
        // boolean: the string "true" in the next row leaves the weight normal.
        QTest::newRow("size as text") << QJsonObject{{"fontSize", "20"}} << 20 << int(QFont::Normal);
        QTest::newRow("bold as text reads false") << QJsonObject{{"bold", "true"}} << 14 << int(QFont::Normal);
        QTest::newRow("zero keeps the default") << QJsonObject{{"fontSize", 0}} << 14 << int(QFont::Normal);
    }
    void fontFromSizeAndWeight()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(int, pointSize);
        QFETCH(int, weight);
        auto w = make<LabelWidget>("Label", properties);
        QCOMPARE(w->label()->font().pointSize(), pointSize);
        QCOMPARE(int(w->label()->font().weight()), weight);
    }

    void boundValuesReplaceTheText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("true") << QVariant(true) << "True";
        QTest::newRow("false") << QVariant(false) << "False";
        QTest::newRow("text") << QVariant("运行中") << "运行中";
        QTest::newRow("double") << QVariant(25.5) << "25.5";
        // A value without content is still shown: an invalid QVariant replaces the text with
        // "None" and does not leave the old text standing.
        QTest::newRow("invalid") << QVariant() << "None";
    }
    void boundValuesReplaceTheText()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        auto w = make<LabelWidget>("Label", {{"text", "温度"}});
        // Checked before the value arrives, so the later comparison proves a replacement.
        QCOMPARE(w->label()->text(), QStringLiteral("温度"));
        w->setValue(value, displaytest::binding());
        QCOMPARE(w->label()->text(), shown);
        // Applying the properties again brings the designer's text back.
        w->setProperties(QJsonObject{{"text", "温度"}});
        QCOMPARE(w->label()->text(), QStringLiteral("温度"));
    }

    // Markup from a device is shown as characters; the designer's own text may be rich.
    void deviceTextIsPlainDesignerTextIsAutomatic()
    {
        auto w = make<LabelWidget>("Label", {{"text", "<b>标签</b>"}});
        QCOMPARE(w->label()->textFormat(), Qt::AutoText);
        w->setValue(QStringLiteral("<img src=x>"), displaytest::binding());
        // The received value switches the format as well as the text. Under AutoText the img tag
        // would be rendered as markup, and setProperties has to switch back or the designer's bold
        // tag would appear as characters.
        QCOMPARE(w->label()->textFormat(), Qt::PlainText);
        QCOMPARE(w->label()->text(), QStringLiteral("<img src=x>"));
        w->setProperties(QJsonObject{{"text", "<b>标签</b>"}});
        QCOMPARE(w->label()->textFormat(), Qt::AutoText);
    }
};

QTEST_MAIN(TestLabelWidget)
#include "tst_labelwidget.moc"
