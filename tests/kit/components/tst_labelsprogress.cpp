/*
 * Checks text labels, progress bars, progress rings and badge text, partly through getters and
 * partly by counting coloured pixels in a grabbed image. The pixel checks go through runOf and
 * arcDegrees, which both rest on progressNear, so changing its comparison shifts the results of
 * several tests. The theme is shared state held by ThemeManager, so init puts it back to light
 * before each test function. QtTest calls a slot ending in _data first and then runs its partner
 * once per row, which reads the row with QFETCH.
 */
#include "kit/common/laidouttext.h"
#include "kit/common/themecolor.h"
#include "kit/common/thememanager.h"
#include "kit/components/basic/infobadge.h"
#include "kit/components/basic/label.h"
#include "kit/components/basic/progress.h"
#include "kit/kittest.h"

#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QTest>

#include <functional>
#include <memory>

using namespace SableQt;

namespace {

using kittest::grabOf;

// Compares each channel on its own and ignores alpha, so a caller that cares about coverage must
// test alpha itself, as runOf does. With the default tolerance a channel of 100 matches 103 but
// not 104.
bool progressNear(const QColor &a, const QColor &b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Columns of row y whose pixel is near the colour (the antialiased round ends are not counted).
int runOf(const QImage &image, int y, const QColor &color)
{
    // The total covers the whole row, gaps included, so two separate segments would add up to one
    // number.
    int count = 0;
    // The alpha test is needed because a faint edge pixel can carry the bar's colour. && binds
    // tighter than ?:, so both tests together choose between 1 and 0.
    for (int x = 0; x < image.width(); ++x)
        count += image.pixelColor(x, y).alpha() > 200 && progressNear(image.pixelColor(x, y), color) ? 1 : 0;
    return count;
}

// The label's text colour as the style sheet gives it (palette after polish).
QColor textColour(QLabel &label)
{
    // Without this call a label that was never shown could still report its unstyled palette.
    label.ensurePolished();
    return label.palette().color(QPalette::WindowText);
}

// Degrees (clockwise from 12 o'clock) up to the first point of the ring circle that is not
// bar-coloured; the round cap adds a few degrees.
int arcDegrees(const QImage &image, const QColor &bar, double radius)
{
    // Angle 0 points up: x follows the sine, and y follows the negated cosine because image rows
    // count downwards. At 90 degrees the probe is at the right of the circle.
    const QPointF c(image.width() / 2.0, image.height() / 2.0);
    for (int deg = 0; deg < 360; ++deg) {
        // The half degree puts the probe in the middle of each one-degree step, so the first one
        // is not exactly on the start of the arc.
        const double a = (deg + 0.5) * M_PI / 180.0;
        const QPoint p = (c + QPointF(std::sin(a) * radius, -std::cos(a) * radius)).toPoint();
        // The wide tolerance of 40 still accepts slightly blended pixels, since rounding to whole
        // pixels can put the probe a little off the circle.
        if (!progressNear(image.pixelColor(p), bar, 40))
            return deg;
    }
    return 360;
}

// Counts the paints a widget receives.
class ProgressPaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false passes the paint on to the widget; true would swallow it and nothing
        // would be drawn.
        return false;
    }
};

} // namespace

class TestLabelsProgress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first init, so the settings are isolated before this class first
    // touches ThemeManager.
    void initTestCase() { kittest::isolateDesktopSettings(); }
    // Runs before each data row too, so a test that fails while the theme is dark does not hand
    // that theme to the next one.
    void init() { ThemeManager::instance()->setTheme(Theme::Light); }

    // The kind number selects the class in the switch of typeStyles. The "base" row builds the
    // plain base class and expects the same style class, size and weight as "body".
    void typeStyles_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("styleClass");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<int>("weight");
        QTest::newRow("caption") << 0 << "CaptionLabel" << 12 << 400;
        QTest::newRow("body") << 1 << "BodyLabel" << 14 << 400;
        QTest::newRow("strong") << 2 << "StrongBodyLabel" << 14 << 600;
        QTest::newRow("subtitle") << 3 << "SubtitleLabel" << 20 << 600;
        QTest::newRow("title") << 4 << "TitleLabel" << 28 << 600;
        QTest::newRow("base") << 5 << "BodyLabel" << 14 << 400;
    }

    void typeStyles()
    {
        QFETCH(int, kind);
        QFETCH(QString, styleClass);
        QFETCH(int, pixelSize);
        QFETCH(int, weight);
        const QString text = QStringLiteral("<b>bold?</b>");
        QScopedPointer<SableLabelBase> label;
        switch (kind) {
        case 0: label.reset(new CaptionLabel(text)); break;
        case 1: label.reset(new BodyLabel(text)); break;
        case 2: label.reset(new StrongBodyLabel(text)); break;
        case 3: label.reset(new SubtitleLabel(text)); break;
        case 4: label.reset(new TitleLabel(text)); break;
        default: label.reset(new SableLabelBase(text)); break;
        }
        QCOMPARE(label->property("sqw").toString(), styleClass);
        // The label has not been shown, so its font must already be in place when the constructor
        // returns.
        QCOMPARE(label->font().pixelSize(), pixelSize);
        QCOMPARE(label->font().weight(), QFont::Weight(weight));
        QCOMPARE(label->pixelFontSize(), pixelSize);
        // With AutoText Qt decides from the text whether it is rich text, so markup such as this
        // is rendered as bold and not shown literally.
        QCOMPARE(label->textFormat(), Qt::AutoText);
        // The meta-object reports the base class for each kind, so the class name cannot tell them
        // apart; the sqw property checked above does.
        QCOMPARE(QString::fromLatin1(label->metaObject()->className()), QStringLiteral("SableQt::SableLabelBase"));
    }

    void themeColours()
    {
        ThemeManager::instance()->setTheme(Theme::Dark);
        TitleLabel title(QStringLiteral("Title"));
        title.show(); // hidden widgets are re-styled only when shown
        QCOMPARE(textColour(title), QColor(Qt::white));
        ThemeManager::instance()->setTheme(Theme::Light);
        QCOMPARE(textColour(title), QColor(Qt::black));

        BodyLabel custom(QStringLiteral("x"));
        custom.show();
        // The first colour is for the light theme and the second for the dark one. Both must
        // survive theme changes, which the switch to dark and back checks.
        custom.setTextColor(Qt::red, Qt::yellow);
        QCOMPARE(textColour(custom), QColor(Qt::red));
        ThemeManager::instance()->setTheme(Theme::Dark);
        QCOMPARE(textColour(custom), QColor(Qt::yellow));
        ThemeManager::instance()->setTheme(Theme::Light);
        QCOMPARE(textColour(custom), QColor(Qt::red));

        // Setting only the dark colour must leave the light one alone: black when none was set,
        // red when setTextColor gave one before.
        BodyLabel darkOnly(QStringLiteral("x"));
        darkOnly.setDarkColor(Qt::green);
        QCOMPARE(darkOnly.lightColor(), QColor(Qt::black));
        custom.setDarkColor(Qt::blue);
        QCOMPARE(custom.lightColor(), QColor(Qt::red));
        // Alpha is written as a whole number like the other channels, here 4, not as a fraction.
        QCOMPARE(labelColorSheet(QStringLiteral("QLabel"), QColor(1, 2, 3, 4)),
                 QStringLiteral("QLabel{color:rgba(1, 2, 3, 4)}"));
    }

    void fontAttributes()
    {
        BodyLabel label(QStringLiteral("x"));
        const QStringList families = label.font().families();
        // The new size must change nothing else in the font, so the families are saved first and
        // compared, and the weight must stay normal.
        label.setPixelFontSize(18);
        QCOMPARE(label.pixelFontSize(), 18);
        QCOMPARE(label.font().families(), families);
        QCOMPARE(label.font().weight(), QFont::Normal);
        label.setUnderline(true);
        label.setStrikeOut(true);
        QVERIFY(label.underline());
        QVERIFY(label.strikeOut());
    }

    // A val of -1.0 means "use value only". The last two rows set val outside 0 to 100 and expect
    // it to be clamped: -30 fills nothing, 250 fills all 200 pixels.
    void barWidthFollowsValue_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<double>("val");
        QTest::addColumn<int>("filled");
        QTest::newRow("half") << 50 << -1.0 << 100;
        QTest::newRow("full") << 100 << -1.0 << 200;
        QTest::newRow("zero") << 0 << -1.0 << 0;
        QTest::newRow("val below") << 0 << -30.0 << 0;
        QTest::newRow("val above") << 0 << 250.0 << 200;
    }

    void barWidthFollowsValue()
    {
        QFETCH(int, value);
        QFETCH(double, val);
        QFETCH(int, filled);
        ProgressBar bar(nullptr, false);
        bar.resize(200, 4);
        bar.setRange(0, 100);
        bar.setValue(value);
        // Skips setVal for the -1.0 marker. The small margin avoids comparing doubles for exact
        // equality.
        if (val >= -1 + 1e-9 || val < -1 - 1e-9)
            bar.setVal(val);
        const int run = runOf(grabOf(bar), 2, themeColor());
        // Up to two columns may be missing at the round ends: 50 of 100 on a 200 pixel bar is 100,
        // so 98 to 100 pass. For 0 only an empty run passes.
        QVERIFY2(run <= filled && run >= filled - 2, qPrintable(QString::number(run)));
    }

    // A shown bar draws a new value with the next frame, as other widgets do, not inside
    // setValue (which flushed the whole window's dirty list once per bar); the same value
    // again draws nothing, whichever way it is set.
    void valueChangeRepaintsWithTheNextFrame_data()
    {
        QTest::addColumn<bool>("asQtBar");
        QTest::newRow("kit bar") << false;
        QTest::newRow("through Qt's slot") << true;
    }
    void valueChangeRepaintsWithTheNextFrame()
    {
        QFETCH(bool, asQtBar);
        QWidget window;
        auto *bar = new ProgressBar(&window, false);
        bar->setGeometry(0, 0, 200, 4);
        bar->setRange(0, 100);
        window.resize(200, 4);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ProgressPaintCounter counter;
        bar->installEventFilter(&counter);
        // The call by name goes through the meta-object. Bar and caller share a thread, so it runs
        // at once and the paint count below is read after the change in both rows.
        if (asQtBar)
            QMetaObject::invokeMethod(bar, "setValue", Q_ARG(int, 60));
        else
            bar->setValue(60);
        // No event loop has run since the change, so a paint counted here could only have been
        // made inside setValue.
        QCOMPARE(counter.paints, 0);
        QTRY_VERIFY(counter.paints > 0);
        QCOMPARE(bar->value(), 60);
        const int run = runOf(grabOf(*bar), 2, themeColor());
        QVERIFY2(run <= 120 && run >= 118, qPrintable(QString::number(run)));

        // Pending paints are drained before the counter is cleared, so that only the two calls
        // below can raise it.
        QCoreApplication::processEvents();
        counter.paints = 0;
        bar->setValue(60);
        bar->setValue(500); // out of range: ignored, as Qt's bar does
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 0);
        QCOMPARE(bar->value(), 60);
    }

    void barGlidesWithAnimation()
    {
        ProgressBar bar(nullptr, true);
        bar.resize(200, 4);
        bar.setValue(50);
        // value() takes the new number at once while val() is the animated one that the bar draws,
        // so the two differ until the animation ends.
        QCOMPARE(bar.ani()->duration(), 150);
        QCOMPARE(bar.ani()->endValue().toDouble(), 50.0);
        QCOMPARE(bar.value(), 50);
        // Jumping to the end of the animation sets the final val without waiting 150 ms.
        bar.ani()->setCurrentTime(bar.ani()->duration());
        QCOMPARE(bar.val(), 50.0);
        QVERIFY(std::abs(runOf(grabOf(bar), 2, themeColor()) - 99) <= 1);
    }

    void emptyRangeDrawsOnlyTheLine()
    {
        ProgressBar bar(nullptr, false);
        bar.resize(200, 4);
        // With equal ends there is no fraction to compute, so even a val of 5 must not draw any
        // bar colour.
        bar.setRange(0, 0);
        bar.setVal(5);
        const QImage image = grabOf(bar);
        QCOMPARE(runOf(image, 0, themeColor()), 0);
        QVERIFY(image.pixelColor(100, 2).alpha() > 0); // the background line at y = 2
    }

    void barStates()
    {
        ProgressBar bar(nullptr, false);
        QCOMPARE(bar.barColor(), themeColor());
        bar.pause();
        QCOMPARE(bar.barColor(), QColor(157, 93, 0));
        bar.error();
        QCOMPARE(bar.barColor(), QColor(157, 93, 0)); // paused wins
        // resume ends the pause and clears the error as well, which is why the theme colour
        // returns and isError is false.
        bar.resume();
        QCOMPARE(bar.barColor(), themeColor());
        QVERIFY(!bar.isError());
        bar.setError(true);
        QCOMPARE(bar.barColor(), QColor(196, 43, 28));
        ThemeManager::instance()->setTheme(Theme::Dark);
        QCOMPARE(bar.barColor(), QColor(255, 153, 164));
        bar.setError(false);
        // The light colour is stored even while the dark theme is on, and takes effect when the
        // theme changes back.
        bar.setLightBarColor(Qt::red);
        QCOMPARE(bar.barColor(), themeColor()); // light colour unused in the dark theme
        ThemeManager::instance()->setTheme(Theme::Light);
        QCOMPARE(bar.barColor(), QColor(Qt::red));
        QCOMPARE(bar.darkBarColor(), themeColor());
    }

    void ringArc_data()
    {
        QTest::addColumn<double>("val");
        QTest::addColumn<int>("degrees");
        QTest::newRow("quarter") << 25.0 << 90;
        QTest::newRow("half") << 50.0 << 180;
        QTest::newRow("three quarters") << 75.0 << 270;
    }

    // The span is the val's share of 360 degrees, so 25 of 100 gives 90. The round cap adds half
    // the stroke, 3 pixels on a radius of 47 or about 3.7 degrees, hence the allowance of 5. The
    // last probe is 0.3 radians, about 17 degrees, before 12 o'clock, well beyond the cap.
    void ringArc()
    {
        QFETCH(double, val);
        QFETCH(int, degrees);
        ProgressRing ring(nullptr, false);
        ring.setRange(0, 100);
        ring.setVal(val);
        const QColor bar(255, 0, 0);
        ring.setCustomBarColor(bar, bar);
        const QImage image = grabOf(ring);
        // The circle of radius (100 - 6) / 2 = 47 centred in the ring.
        const int measured = arcDegrees(image, bar, 47);
        QVERIFY2(measured >= degrees && measured <= degrees + 5, qPrintable(QString::number(measured)));
        // Counter-clockwise of 12 o'clock only the round cap shows.
        QVERIFY(!progressNear(image.pixelColor(QPointF(50 - 47 * std::sin(0.3), 50 - 47 * std::cos(0.3)).toPoint()), bar, 40));
    }

    void ringText()
    {
        ProgressRing ring(nullptr, false);
        // A range other than 0 to 100 shows that the percentage is computed and not just val
        // itself: 500 of 1000 gives 50%.
        ring.setRange(0, 1000);
        ring.setVal(500);
        QCOMPARE(ring.progressValueText(), QStringLiteral("50%"));
        ring.setFormat(QStringLiteral("%v/%m"));
        QCOMPARE(ring.progressValueText(), QStringLiteral("500/1000"));
        // An empty range has no percentage, so the text is empty whatever the format.
        ring.setRange(0, 0);
        QCOMPARE(ring.progressValueText(), QString());
        // A width of 0 is raised to 1, and the ring keeps its 100 x 100 size.
        ring.setStrokeWidth(0);
        QCOMPARE(ring.strokeWidth(), 1);
        QCOMPARE(ring.size(), QSize(100, 100));
    }

    // A ring or a badge beside a change is painted again with it: its text is laid out again
    // only when it changes.
    void aRepaintLaysOutTheTextOnlyWhenItChanges_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("ring") << QStringLiteral("ring");
        QTest::newRow("badge") << QStringLiteral("badge");
    }
    void aRepaintLaysOutTheTextOnlyWhenItChanges()
    {
        QFETCH(QString, kind);
        std::unique_ptr<QWidget> widget;
        // Holds the one step that differs between the two widgets, so the checks below are shared.
        // The lambdas keep a plain pointer; the unique_ptr owns the widget and outlives them.
        std::function<void(int)> show;
        if (kind == QLatin1String("ring")) {
            auto *ring = new ProgressRing(nullptr, false);
            ring->setTextVisible(true);
            ring->setRange(0, 100);
            widget.reset(ring);
            show = [ring](int v) { ring->setVal(v); };
        } else {
            auto *badge = new InfoBadge;
            badge->resize(40, 20);
            widget.reset(badge);
            show = [badge](int v) { badge->setText(QString::number(v)); };
        }
        show(40);
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
        // This repaint takes the first layout out of the count. The counter is shared by the
        // LaidOutText users, so only differences from before are compared.
        widget->repaint();
        const int before = LaidOutText::layoutsForTests();
        widget->repaint();
        widget->repaint();
        QCOMPARE(LaidOutText::layoutsForTests() - before, 0);
        show(41);
        widget->repaint();
        // One layout in total since before: the two repaints with 40 added none, and the change to
        // 41 added one.
        QCOMPARE(LaidOutText::layoutsForTests() - before, 1);
    }

    void busyBarStartsPausedByHiding()
    {
        IndeterminateProgressBar bar(nullptr, true);
        // The bar was asked to start but is not visible yet, so its animation waits in the paused
        // state until show().
        QVERIFY(bar.isPausedByHiding());
        QCOMPARE(bar.aniGroup()->state(), QAbstractAnimation::Paused);
        QCOMPARE(bar.barColor(), themeColor()); // paused by hiding keeps the normal colour
        QCOMPARE(bar.aniGroup()->duration(), 1952);
        bar.resize(200, 4);
        bar.show();
        QCOMPARE(bar.aniGroup()->state(), QAbstractAnimation::Running);
        QVERIFY(!bar.isPausedByHiding());
        bar.pause();
        QCOMPARE(bar.barColor(), QColor(157, 93, 0));
        bar.resume();
        QCOMPARE(bar.barColor(), themeColor());
        bar.error();
        QCOMPARE(bar.barColor(), QColor(196, 43, 28));
        // An error stops the animation instead of pausing it, so only start, checked at the end,
        // brings back movement and the normal colour.
        QCOMPARE(bar.aniGroup()->state(), QAbstractAnimation::Stopped);
        bar.stop();
        QCOMPARE(runOf(grabOf(bar), 1, QColor(196, 43, 28)), 0);
        // The error colour stays until start; the short segment covers 0.4 of the width,
        // from (shortPos - 0.4) x width.
        bar.setShortPos(0.8);
        // On 200 pixels 0.8 puts the segment from 80 to 160, about 79 solid columns. At 1.2 it
        // would run from 160 to 240, and the right edge cuts it to about 39.
        QVERIFY(std::abs(runOf(grabOf(bar), 2, QColor(196, 43, 28)) - 79) <= 1);
        bar.setShortPos(1.2);
        QVERIFY(std::abs(runOf(grabOf(bar), 2, QColor(196, 43, 28)) - 39) <= 1);
        bar.start();
        QCOMPARE(bar.barColor(), themeColor());
    }

    void busyRing()
    {
        IndeterminateProgressRing ring(nullptr, false);
        QCOMPARE(ring.startAngle(), -180);
        QCOMPARE(ring.spanAngle(), 0);
        QCOMPARE(ring.size(), QSize(80, 80));
        ring.start();
        // The ring is hidden, so start leaves it waiting just like the bar.
        QVERIFY(ring.isPausedByHiding());
        QCOMPARE(ring.aniGroup()->duration(), 2000);
        // A paused group still updates its values when its time is set, so the midpoint can be
        // checked without showing the ring or waiting.
        ring.aniGroup()->setCurrentTime(1000);
        QCOMPARE(ring.spanAngle(), 180);
        QCOMPARE(ring.startAngle(), 450);
        ring.stop();
        // stop sets the start angle to 0, not back to the -180 of a new ring.
        QCOMPARE(ring.startAngle(), 0);
        QCOMPARE(ring.spanAngle(), 0);
    }
};

// Defines main, so this source builds into its own test program. The moc output is included below
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestLabelsProgress)
#include "tst_labelsprogress.moc"
