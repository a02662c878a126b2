#include "kit/common/thememanager.h"
#include "kit/components/buttons/button.h"
#include "kit/components/dialogs/colordialog.h"
#include "kit/kittest.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace SableQt;

namespace {

// Every control shows the same colour: the dialog's current one.
void checkAllShow(ColorDialog &d, const QColor &c, bool pickerMoved = true)
{
    QCOMPARE(d.color().rgba(), c.rgba());
    QCOMPARE(d.newColorCard()->color().rgba(), c.rgba());
    QCOMPARE(d.hexLineEdit()->text(), c.name(d.hexLineEdit()->colorFormat()).mid(1));
    QCOMPARE(d.redLineEdit()->text(), QString::number(c.red()));
    QCOMPARE(d.greenLineEdit()->text(), QString::number(c.green()));
    QCOMPARE(d.blueLineEdit()->text(), QString::number(c.blue()));
    QCOMPARE(d.brightnessSlider()->value(), c.value());
    if (pickerMoved) {
        QCOMPARE(d.huePanel()->color().hsvHue(), std::max(0, c.hsvHue()));
        QCOMPARE(d.huePanel()->color().hsvSaturation(), c.hsvSaturation());
    }
}

void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

} // namespace

class TestColorDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kittest::isolateDesktopSettings(); }
    void init()
    {
        window = new QWidget;
        window->resize(900, 900);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    void cleanup() { delete window; }

    void opensWithAccentAndOpaque();
    void layoutAndForms_data();
    void layoutAndForms();
    void eachSourceUpdatesTheOthers_data();
    void eachSourceUpdatesTheOthers();
    void rejectsBadTyping();
    void huePanelClampsToEdges_data();
    void huePanelClampsToEdges();
    void brightnessOnlyChangesValue();
    void opacityRoundsBothWays();
    void announcesOnlyOnOk_data();
    void announcesOnlyOnOk();
    void repeatedOpeningsLeaveNothing();

private:
    QWidget *window = nullptr;
};

void TestColorDialog::opensWithAccentAndOpaque()
{
    ColorDialog invalid(QColor(), QStringLiteral("t"), window);
    QCOMPARE(invalid.color(), ThemeManager::instance()->accentColor());
    ColorDialog translucent(QColor(10, 20, 30, 40), QStringLiteral("t"), window, false);
    QCOMPARE(translucent.color(), QColor(10, 20, 30, 255));
    QCOMPARE(translucent.oldColor(), QColor(10, 20, 30, 255));
    QVERIFY(translucent.opacityLineEdit()->isHidden());
    QVERIFY(translucent.opacityLabel()->isHidden());
    ColorDialog withAlpha(QColor(10, 20, 30, 40), QStringLiteral("t"), window, true);
    QCOMPARE(withAlpha.color().alpha(), 40);
    QVERIFY(!withAlpha.opacityLineEdit()->isHidden());
    // Setting a colour announces nothing.
    QSignalSpy spy(&withAlpha, &ColorDialog::colorChanged);
    withAlpha.setColor(Qt::red);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(withAlpha.oldColorCard()->color(), QColor(10, 20, 30, 40));
}

void TestColorDialog::layoutAndForms_data()
{
    QTest::addColumn<bool>("alpha");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QSize>("scroll");
    QTest::addColumn<QString>("hex");
    QTest::newRow("opaque") << false << QSize(488, 696) << QSize(440, 560) << QStringLiteral("0a141e");
    QTest::newRow("alpha") << true << QSize(488, 736) << QSize(440, 600) << QStringLiteral("280a141e");
}

void TestColorDialog::layoutAndForms()
{
    QFETCH(bool, alpha);
    QFETCH(QSize, frame);
    QFETCH(QSize, scroll);
    QFETCH(QString, hex);
    ColorDialog d(QColor(10, 20, 30, 40), QStringLiteral("Pick"), window, alpha);
    QCOMPARE(d.widget()->maximumSize(), frame);
    QCOMPARE(d.scrollWidget()->size(), scroll);
    QCOMPARE(d.hexLineEdit()->text(), hex);
    QCOMPARE(d.hexLineEdit()->colorFormat(), alpha ? QColor::HexArgb : QColor::HexRgb);
    QCOMPARE(d.huePanel()->pos(), QPoint(0, 46));
    QCOMPARE(d.oldColorCard()->pos(), QPoint(288, 174));
    QCOMPARE(d.yesButton()->width(), 216);
    QCOMPARE(d.windowTitle(), QStringLiteral("Pick"));
    QCOMPARE(d.widget()->property("sqw").toString(), QStringLiteral("ColorDialog"));
}

void TestColorDialog::eachSourceUpdatesTheOthers_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QColor>("expected");
    QTest::addColumn<bool>("pickerMoved");
    const QColor start(100, 150, 200, 255);
    QColor red = start;
    red.setRed(12);
    QTest::newRow("red") << "red" << "12" << red << true;
    QColor green = start;
    green.setGreen(7);
    QTest::newRow("green") << "green" << "7" << green << true;
    QColor blue = start;
    blue.setBlue(255);
    QTest::newRow("blue") << "blue" << "255" << blue << true;
    QTest::newRow("hex") << "hex" << "ff8000" << QColor(255, 128, 0) << true;
    QTest::newRow("hue panel") << "hue" << "128,64" << clampedHsv(180, 191, start.value(), 255) << true;
    QTest::newRow("slider") << "slider" << "40" << clampedHsv(start.hsvHue(), start.hsvSaturation(), 40, 255)
                            << false;
}

void TestColorDialog::eachSourceUpdatesTheOthers()
{
    QFETCH(QString, source);
    QFETCH(QString, input);
    QFETCH(QColor, expected);
    QFETCH(bool, pickerMoved);
    ColorDialog d(QColor(100, 150, 200), QStringLiteral("t"), window);
    d.show();
    const QPoint pickerBefore = d.huePanel()->pickerPosition();
    if (source == QLatin1String("red"))
        typeInto(d.redLineEdit(), input);
    else if (source == QLatin1String("green"))
        typeInto(d.greenLineEdit(), input);
    else if (source == QLatin1String("blue"))
        typeInto(d.blueLineEdit(), input);
    else if (source == QLatin1String("hex"))
        typeInto(d.hexLineEdit(), input);
    else if (source == QLatin1String("hue")) {
        const QStringList xy = input.split(QLatin1Char(','));
        QTest::mousePress(d.huePanel(), Qt::LeftButton, {}, QPoint(xy[0].toInt(), xy[1].toInt()));
    } else {
        d.brightnessSlider()->setValue(input.toInt());
    }
    checkAllShow(d, expected, pickerMoved);
    if (!pickerMoved)
        QCOMPARE(d.huePanel()->pickerPosition(), pickerBefore);
    d.reject();
}

void TestColorDialog::rejectsBadTyping()
{
    ColorDialog d(QColor(100, 150, 200), QStringLiteral("t"), window, true);
    d.show();
    typeInto(d.redLineEdit(), QStringLiteral("30"));
    const QColor before = d.color();
    QCOMPARE(before.red(), 30);
    // 300 is no acceptable value: the colour stays.
    QTest::keyClick(d.redLineEdit(), Qt::Key_0);
    QCOMPARE(d.color(), before);
    // Too few hexadecimal digits: nothing; eight with alpha: ARGB.
    typeInto(d.hexLineEdit(), QStringLiteral("80FF00"));
    QCOMPARE(d.color().alpha(), 255);
    QTest::keyClicks(d.hexLineEdit(), QStringLiteral("00"));
    QCOMPARE(d.color().rgba(), QColor(255, 0, 0, 128).rgba());
    QCOMPARE(d.opacityLineEdit()->text(), QStringLiteral("50"));
}

void TestColorDialog::huePanelClampsToEdges_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QPoint>("picker");
    QTest::addColumn<int>("hue");
    QTest::addColumn<int>("saturation");
    QTest::newRow("top") << QPoint(50, -40) << QPoint(50, 0) << 70 << 255;
    QTest::newRow("bottom") << QPoint(50, 900) << QPoint(50, 256) << 70 << 0;
    QTest::newRow("right") << QPoint(400, 128) << QPoint(256, 128) << 359 << 128;
    QTest::newRow("left") << QPoint(-5, 128) << QPoint(0, 128) << 0 << 128;
}

void TestColorDialog::huePanelClampsToEdges()
{
    QFETCH(QPoint, at);
    QFETCH(QPoint, picker);
    QFETCH(int, hue);
    QFETCH(int, saturation);
    HuePanel panel{QColor(Qt::white)};
    QSignalSpy spy(&panel, &HuePanel::colorChanged);
    QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(10, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(at), panel.mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&panel, &move);
    QCOMPARE(panel.pickerPosition(), picker);
    QCOMPARE(panel.color().hsvHue(), hue);
    QCOMPARE(panel.color().hsvSaturation(), saturation);
    QCOMPARE(panel.color().value(), 255);
    QCOMPARE(spy.count(), 2);
    // Shown, not picked: no signal; position from hue and saturation.
    panel.setColor(QColor::fromHsv(359, 0, 10));
    QCOMPARE(panel.pickerPosition(), QPoint(256, 256));
    QCOMPARE(spy.count(), 2);
}

void TestColorDialog::brightnessOnlyChangesValue()
{
    ColorDialog d(QColor::fromHsv(200, 100, 180), QStringLiteral("t"), window);
    const QPoint picker = d.huePanel()->pickerPosition();
    d.brightnessSlider()->setValue(90);
    QCOMPARE(d.color().hsvHue(), 200);
    QCOMPARE(d.color().hsvSaturation(), 100);
    QCOMPARE(d.color().value(), 90);
    QCOMPARE(d.huePanel()->pickerPosition(), picker);
    BrightnessSlider slider;
    QSignalSpy spy(&slider, &BrightnessSlider::colorChanged);
    slider.setColor(Qt::red);
    QCOMPARE(spy.count(), 0);
    QVERIFY(slider.styleSheet().contains(QStringLiteral("hsv(0, 255, 255)")));
}

void TestColorDialog::opacityRoundsBothWays()
{
    ColorDialog d(QColor(1, 2, 3, 128), QStringLiteral("t"), window, true);
    QCOMPARE(d.opacityLineEdit()->text(), QStringLiteral("50"));
    d.show();
    typeInto(d.opacityLineEdit(), QStringLiteral("50"));
    QCOMPARE(d.color().alpha(), 128);
    typeInto(d.opacityLineEdit(), QStringLiteral("100"));
    QCOMPARE(d.color().alpha(), 255);
    QCOMPARE(d.hexLineEdit()->text(), QStringLiteral("ff010203"));
    typeInto(d.opacityLineEdit(), QStringLiteral("0"));
    QCOMPARE(d.color().alpha(), 0);
    QVERIFY(d.opacityLineEdit()->suffixLabel()->x() > 18);
}

void TestColorDialog::announcesOnlyOnOk_data()
{
    QTest::addColumn<bool>("change");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("signals");
    QTest::newRow("OK unchanged") << false << true << 0;
    QTest::newRow("OK changed") << true << true << 1;
    QTest::newRow("Cancel changed") << true << false << 0;
}

void TestColorDialog::announcesOnlyOnOk()
{
    QFETCH(bool, change);
    QFETCH(bool, ok);
    QFETCH(int, signals);
    ColorDialog d(QColor(100, 150, 200), QStringLiteral("t"), window);
    QSignalSpy spy(&d, &ColorDialog::colorChanged);
    QTimer::singleShot(300, &d, [&d, change, ok] {
        if (change)
            typeInto(d.redLineEdit(), QStringLiteral("1"));
        // Nothing is announced while editing.
        QCOMPARE(QSignalSpy(&d, &ColorDialog::colorChanged).count(), 0);
        (ok ? static_cast<QPushButton *>(d.yesButton()) : d.cancelButton())->click();
        // A second press during the fade-out is ignored.
        (ok ? static_cast<QPushButton *>(d.yesButton()) : d.cancelButton())->click();
    });
    const int result = d.exec();
    QCOMPARE(result, ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(spy.count(), signals);
    if (signals)
        QCOMPARE(spy.at(0).at(0).value<QColor>(), QColor(1, 150, 200));
}

void TestColorDialog::repeatedOpeningsLeaveNothing()
{
    for (int i = 0; i < 100; ++i) {
        auto *d = new ColorDialog(QColor(i, 2, 3), QStringLiteral("t"), window, i % 2);
        d->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<ColorDialog> guard(d);
        QTimer::singleShot(0, d, [d, i] { (i % 3 ? d->cancelButton() : d->yesButton())->click(); });
        d->exec();
        QTRY_VERIFY(guard.isNull());
    }
    QCOMPARE(window->findChildren<ColorDialog *>().size(), 0);
}

QTEST_MAIN(TestColorDialog)
#include "tst_colordialog.moc"
