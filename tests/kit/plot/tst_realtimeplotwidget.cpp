// The realtime plot widget: its defaults and slots, the ranges it shows, the repaint throttle,
// the pointer gestures and the context menu, the exports and what it paints.
#include "common/files.h"
#include "common/pythonoracle.h"
#include "kit/common/sableconfig.h"
#include "kit/common/themecolor.h"
#include "kit/common/thememanager.h"
#include "kit/kittest.h"
#include "kit/plot/plotrender.h"
#include "kit/plot/realtimeplotwidget.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include "kit/components/menu/roundmenu.h"

#include <QListWidget>
#include <QMenu>
#include <QAbstractButton>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>
#include <functional>

using namespace SableQt;

namespace {

// 616 x 320 gives a plot area of 500 x 260 at (58, 18).
constexpr int PlotWidth = 616;
// The rest of the widget is margin: 58 on the left, 18 above, 42 below and 58 on the right while
// value tags are shown. Without the tags the right margin is 18 and the area 540 wide. Fixed
// pixels in the tests follow from this, such as row 148, the middle of the area (18 + 130), so a
// new size here means new coordinates there.
constexpr int PlotHeight = 320;

// Delivers the event to the widget directly and returns once it is handled, so the real pointer
// plays no part. `button` is the one that changed and `buttons` the state after the event: a move
// passes NoButton with the held button in `buttons`, and a release no longer lists the released
// one.
void sendMouse(QWidget *w, QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// The delta goes in as the vertical angle, in eighths of a degree, with no pixel delta. One notch
// of an ordinary wheel is 120, and positive values turn away from the user.
void sendWheel(QWidget *w, QPointF pos, int delta)
{
    QWheelEvent event(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

using kittest::PaintedParts;

// Looks at direct children by object name and leaves out hidden ones, so a menu that is closed but
// not yet destroyed does not count as open.
QList<QMenu *> openMenus(QWidget *plot)
{
    QList<QMenu *> menus;
    for (QMenu *menu : plot->findChildren<QMenu *>(QStringLiteral("realtimePlotMenu"), Qt::FindDirectChildrenOnly))
        if (menu->isVisible())
            menus.append(menu);
    return menus;
}

void closeMenus(QWidget *plot)
{
    // openMenus returns a list of its own, so closing a menu does not disturb the loop that walks
    // it.
    for (QMenu *menu : openMenus(plot))
        menu->close();
    // A deletion posted with deleteLater normally waits for the event loop. Running the posted
    // ones here destroys menus that close that way before the next one is opened, so pointers to a
    // menu, its actions and its submenus must not be used after this call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The cast is unchecked, so `menu` has to be a RoundMenu and not null. The text must match
// exactly, and null comes back when no action bears it.
QAction *menuAction(QMenu *menu, const QString &text)
{
    for (QAction *action : static_cast<SableQt::RoundMenu *>(menu)->menuActions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// The rows as the user sees them, "-" for a separator.
QStringList menuRows(QMenu *menu)
{
    // Read from the list view the menu displays and not from its actions, which makes the order
    // and the separators part of what is compared. An item without any flags counts as a
    // separator, and padding around a text is trimmed away.
    QStringList rows;
    const QListWidget *view = static_cast<SableQt::RoundMenu *>(menu)->view();
    for (int i = 0; i < view->count(); ++i) {
        const QListWidgetItem *item = view->item(i);
        rows.append(item->flags() == Qt::NoItemFlags ? QStringLiteral("-") : item->text().trimmed());
    }
    return rows;
}

// Has the same preconditions as menuAction: a RoundMenu that is not null, and a title that matches
// exactly. Null means there is no such submenu.
SableQt::RoundMenu *subMenu(QMenu *menu, const QString &title)
{
    for (SableQt::RoundMenu *sub : static_cast<SableQt::RoundMenu *>(menu)->subMenus())
        if (sub->title() == title)
            return sub;
    return nullptr;
}

// Runs `answer` on the next modal dialog as soon as it is shown.
void answerNextDialog(std::function<void(QWidget *)> answer)
{
    // The dialog may block its opener in an event loop of its own, so the answer has to be
    // arranged before the action is triggered; the timer also fires in such a loop. It stays armed
    // until some modal widget turns up, so each call must be matched by one expected dialog.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            // Stopped before the answer runs, because accepting a dialog can open another one in a
            // nested event loop, and a timer still ticking would give that one the same answer.
            // The deletion is deferred since this code runs from the timer's own signal and the
            // captured `answer` is still needed.
            timer->stop();
            timer->deleteLater();
            answer(modal);
        }
    });
    timer->start();
}

// Must be called before the export action is triggered. It answers the file dialog alone; a
// message box that follows needs a timer of its own, as in failedExportIsReported.
void saveAs(const QString &path)
{
    answerNextDialog([path](QWidget *modal) {
        // A failed QVERIFY in here leaves the lambda and not the test: the failure is recorded,
        // the dialog stays open and the test runs on.
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        // Typed into the name field of the dialog's folder, as a user would.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(path);
        // QFileDialog declares accept() protected while it is public in QDialog. The cast makes
        // the call possible, and as accept() is virtual the file dialog's own version still runs,
        // with its checks of the typed name.
        static_cast<QDialog *>(dialog)->accept();
    });
}

// Compares channel by channel and ignores alpha. The tolerance is inclusive: with the default of
// 3, red 248 matches 245 but not 244.
bool close(const QColor &a, const QColor &b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QColor &c)
{
    return QStringLiteral("rgb(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

} // namespace

// Each test builds its own plot, and what they share is the temporary folder and the process-wide
// theme and configuration. A slot ending in _data fills the table for the slot of the same name,
// which then runs once for each row. Tests of painting show the plot in a window or on a page and
// record what is painted; the others read getters, signals or a grabbed image.
class TestRealtimePlotWidget : public QObject
{
    Q_OBJECT

private:
    // One folder for the whole run, removed with the test object. Tests that write here use names
    // of their own, and those that list a folder's exact contents create a separate one.
    QTemporaryDir m_dir;

    // A plot as a window of its own, exposed before the test goes on. Tests that wait for repaints
    // need this, since a widget that is not on screen gets no paint events from update requests.
    struct Shown
    {
        RealtimePlotWidget plot;
        Shown()
        {
            plot.resize(PlotWidth, PlotHeight);
            plot.show();
            if (!QTest::qWaitForWindowExposed(&plot))
                qWarning("plot window not exposed");
        }
    };

    // A plot on a page of a flat colour, with ranges of its own and three samples, not shown
    // yet; change makes the change a row names: a sample, samples replaced, a new x or y range.
    struct PlotOnPage
    {
        struct Page : QWidget
        {
            void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(200, 30, 160)); }
        } page;
        // Owned by `page` as its child, so it is never deleted here. `page` has to stay declared
        // before it, because the constructor passes the page's address while initialising this
        // pointer.
        RealtimePlotWidget *plot;
        explicit PlotOnPage(const QSize &size = QSize(PlotWidth, PlotHeight)) : plot(new RealtimePlotWidget(&page))
        {
            // Leaves 20 pixels of page on each side of the plot, so a point of the plot lies at
            // the same point plus (20, 20) on the page.
            page.resize(size + QSize(40, 40));
            plot->setGeometry(QRect(QPoint(20, 20), size));
            plot->setLegendVisible(false);
            plot->setValueTagsVisible(false);
            // Setting a range turns off following the samples on that axis. With the legend and
            // the value tags off as well, a new sample changes nothing outside the plot area,
            // which the repaint tests start from.
            plot->setXRange(0, 50);
            plot->setYRange(-2, 2);
            plot->appendSamples({0.5, -0.5, 1.0});
        }
        // Any name other than the three tested sets the y range, so a misspelt row would quietly
        // test that. "sample" adds a fourth sample after the three of the constructor, and
        // "samples" leaves series 0 with two.
        void change(const QString &what)
        {
            if (what == QLatin1String("sample"))
                plot->appendSample(1.5);
            else if (what == QLatin1String("samples"))
                plot->setSamples(0, {-1.5, 0.25});
            else if (what == QLatin1String("x"))
                plot->setXRange(0, 80);
            else
                plot->setYRange(-5, 5);
        }
    };

    // Opens the context menu with a right click in the plot area.
    static QMenu *openMenu(RealtimePlotWidget &plot)
    {
        // Press and release at one point make a click and not a zoom drag. (300, 150) lies in the
        // plot area at the default size. The result is null unless exactly one menu is open
        // afterwards, so an earlier menu must be closed first.
        sendMouse(&plot, QEvent::MouseButtonPress, QPointF(300, 150), Qt::RightButton, Qt::RightButton);
        sendMouse(&plot, QEvent::MouseButtonRelease, QPointF(300, 150), Qt::RightButton, Qt::NoButton);
        const QList<QMenu *> menus = openMenus(&plot);
        return menus.size() == 1 ? menus.first() : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        // A failure in initTestCase keeps all the tests from running, so none of them writes
        // exports without this folder.
        QVERIFY(m_dir.isValid());
        // Exports start in the kit's download folder: a private one, never the user's.
        SableConfig::instance()->setDownloadFolder(m_dir.path());
        ThemeManager::instance()->setTheme(Theme::Light);
    }

    // Runs after each test and after each data row, also when it failed, so a dark theme set by
    // one test does not reach the colours another expects.
    void cleanup() { ThemeManager::instance()->setTheme(Theme::Light); }

    void startsWithOneEmptySeries()
    {
        RealtimePlotWidget plot;
        QCOMPARE(plot.seriesCount(), 1);
        QCOMPARE(plot.seriesData()[0].name, QStringLiteral("Series 1"));
        QCOMPARE(plot.sampleCount(), 0);
        QCOMPARE(plot.capacity(), 120000);
        // Without samples there is nothing to fit, so the plot falls back to 0..1 in x and -1..1
        // in y instead of an empty range.
        QCOMPARE(plot.effectiveXMinimum(), 0.0);
        QCOMPARE(plot.effectiveXMaximum(), 1.0);
        double yMin = 0;
        double yMax = 0;
        plot.effectiveYRange(0, 1, &yMin, &yMax);
        QCOMPARE(yMin, -1.0);
        QCOMPARE(yMax, 1.0);
        QCOMPARE(plot.sizeHint(), QSize(680, 320));
        QCOMPARE(plot.minimumSizeHint(), QSize(220, 140));
        QCOMPARE(plot.curveColor(), themeColor());
        // Milliseconds between throttled repaints: 1000 / 60 rounded to 17. A rate of 30 gives 33
        // in slotsNormaliseTheirArguments.
        QCOMPARE(plot.repaintInterval(), 17);
    }

    void yRangeFollowsTheShownData_data()
    {
        QTest::addColumn<QList<qreal>>("samples");
        QTest::addColumn<double>("yMin");
        QTest::addColumn<double>("yMax");
        QTest::addColumn<double>("xMax");
        // The expected bounds fit a margin of 12% of the data's span, but at least 0.2. Three
        // equal values have no span, so the minimum applies: 5 - 0.2 = 4.8 and 5 + 0.2 = 5.2. x
        // counts from 0, which puts the third sample at 2.
        QTest::newRow("three 5s: margin 0.2") << QList<qreal>{5, 5, 5} << 4.8 << 5.2 << 2.0;
        // The span of 10 gives a margin of 1.2, so the top is 11.2. The bottom would be -1.2, but
        // data that never goes below 0 keeps 0 as its lower bound.
        QTest::newRow("0..10: lower bound held at 0") << QList<qreal>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10} << 0.0 << 11.2
                                                      << 10.0;
        // 12% of the span of 1 is 0.12, less than the minimum, so the margin is 0.2 and the bottom
        // is -1.2. The top stays at 0 because no value is above it.
        QTest::newRow("-1..0: upper bound held at 0") << QList<qreal>{-1, -0.5, 0} << -1.2 << 0.0 << 2.0;
        // The span of 20 gives a margin of 2.4 on both sides. The data lies on both sides of 0, so
        // neither bound is held there.
        QTest::newRow("-10..10: both margins") << QList<qreal>{-10, 10} << -12.4 << 12.4 << 1.0;
    }

    void yRangeFollowsTheShownData()
    {
        QFETCH(QList<qreal>, samples);
        QFETCH(double, yMin);
        QFETCH(double, yMax);
        QFETCH(double, xMax);
        RealtimePlotWidget plot;
        for (qreal y : samples)
            plot.appendSample(y);
        QCOMPARE(plot.effectiveXMinimum(), 0.0);
        QCOMPARE(plot.effectiveXMaximum(), xMax);
        double lo = 0;
        double hi = 0;
        plot.effectiveYRange(plot.effectiveXMinimum(), plot.effectiveXMaximum(), &lo, &hi);
        // Compared with a tolerance because sums such as 10 + 1.2 need not equal the written
        // decimal bit for bit.
        QVERIFY2(std::abs(lo - yMin) < 1e-12, qPrintable(QString::number(lo)));
        QVERIFY2(std::abs(hi - yMax) < 1e-12, qPrintable(QString::number(hi)));
    }

    void windowFollowsTheNewestSamples()
    {
        RealtimePlotWidget plot;
        // 100 points at steps of 1 span 99, so after 1000 samples (x from 0 to 999) the window is
        // 900..999.
        plot.setMaximumVisiblePoints(100);
        for (int i = 0; i < 1000; ++i)
            plot.appendSample(i % 7 == 0 ? 50.0 : 1.0);
        QCOMPARE(plot.effectiveXMaximum(), 999.0);
        QCOMPARE(plot.effectiveXMinimum(), 900.0);
        // An x of its own instead of the next count. The window keeps its width of 99 and ends at
        // the newest x.
        plot.appendPoint(0, 5000, 1); // x jumps: the window jumps with it
        QCOMPARE(plot.effectiveXMaximum(), 5000.0);
        // One x smaller than its predecessor marks the series as unsorted. The end is then the
        // last sample added, not the largest x: 10, and 10 - 99 = -89 for the start.
        plot.appendPoint(0, 10, 1); // x went back: the newest sample sets the window's end
        QVERIFY(!plot.seriesData()[0].xSorted);
        QCOMPARE(plot.effectiveXMaximum(), 10.0);
        QCOMPARE(plot.effectiveXMinimum(), -89.0); // unsorted: not held at the oldest sample
    }

    void hiddenSeriesShapeNoRange()
    {
        RealtimePlotWidget plot;
        plot.appendSamples(0, {1, 2, 3});
        plot.addSeries(QStringLiteral("big"));
        plot.appendSamples(1, {100, 200, 300, 400, 500});
        QSignalSpy series(&plot, &RealtimePlotWidget::seriesChanged);
        QSignalSpy range(&plot, &RealtimePlotWidget::rangeChanged);
        // Hiding a series changes both the list of series and the ranges fitted to the data, hence
        // one signal of each kind. Repeating the call changes nothing and must stay silent.
        plot.setSeriesVisible(1, false);
        QCOMPARE(series.count(), 1);
        QCOMPARE(range.count(), 1);
        plot.setSeriesVisible(1, false);
        QCOMPARE(series.count(), 1);
        // The remaining series has samples at x = 0, 1 and 2. The hidden one would have stretched
        // x to 4 and y to 500 and more, whereas 1..3 with its margin ends at 3.24.
        QCOMPARE(plot.effectiveXMaximum(), 2.0);
        double lo = 0;
        double hi = 0;
        plot.effectiveYRange(0, 2, &lo, &hi);
        QVERIFY(hi < 4);
        QVERIFY(!plot.isSeriesVisible(1));
        // There is no series 7. An index out of range reads as not visible instead of failing.
        QVERIFY(!plot.isSeriesVisible(7));
    }

    void slotsNormaliseTheirArguments()
    {
        RealtimePlotWidget plot;
        QSignalSpy capacity(&plot, &RealtimePlotWidget::capacityChanged);
        // Two samples are the least a plot will hold. -5 is raised to 2 as well, which is the
        // value already set, so the second call emits nothing and the count stays at 1.
        plot.setCapacity(1);
        QCOMPARE(plot.capacity(), 2);
        plot.setCapacity(-5);
        QCOMPARE(plot.capacity(), 2);
        QCOMPARE(capacity.count(), 1);
        plot.setMaximumVisiblePoints(1000);
        // Points and span are two views of one setting: n points at steps of 1 cover n - 1. The
        // other way round, a span of 2.5 becomes 4 points, since 3 would cover just 2.
        QCOMPARE(plot.visibleSpan(), 999.0);
        plot.setVisibleSpan(2.5);
        QCOMPARE(plot.maximumVisiblePoints(), 4);
        // NaN cannot be ordered against a limit, so it has to be caught explicitly. It yields the
        // smallest window, a span of 1 with 2 points.
        plot.setVisibleSpan(std::nan(""));
        QCOMPARE(plot.visibleSpan(), 1.0);
        QCOMPARE(plot.maximumVisiblePoints(), 2);

        QSignalSpy range(&plot, &RealtimePlotWidget::rangeChanged);
        QSignalSpy interaction(&plot, &RealtimePlotWidget::interactionChanged);
        QList<int> order;
        // The spies count the signals but cannot tell their order across two signals, so both are
        // also logged in one list. rangeChanged (1) has to come before interactionChanged (2).
        connect(&plot, &RealtimePlotWidget::rangeChanged, this, [&order] { order.append(1); });
        connect(&plot, &RealtimePlotWidget::interactionChanged, this, [&order] { order.append(2); });
        // An empty range would make the mapping to pixels divide by zero, so the maximum moves to
        // one above the minimum, 5..6. A range set by hand also ends auto-scroll, which is what
        // interactionChanged reports.
        plot.setXRange(5, 5);
        QCOMPARE(plot.xMinimum(), 5.0);
        QCOMPARE(plot.xMaximum(), 6.0);
        QVERIFY(!plot.autoScroll());
        QCOMPARE(order, (QList<int>{1, 2}));
        // The arguments are normalised to 5..6 again, which is the current range, so neither
        // signal is repeated.
        plot.setXRange(5, 5);
        QCOMPARE(range.count(), 1);
        QCOMPARE(interaction.count(), 1);
        // A range with a NaN end is refused as a whole: the axis stays automatic and no signal is
        // sent.
        plot.setYRange(0, std::nan(""));
        QVERIFY(plot.autoYRange());
        QCOMPARE(range.count(), 1);
        plot.setYRange(2, 3);
        QVERIFY(!plot.autoYRange());
        plot.resetView();
        QVERIFY(plot.autoScroll() && plot.autoYRange());

        QSignalSpy refresh(&plot, &RealtimePlotWidget::refreshRateChanged);
        plot.setRefreshRate(30);
        QCOMPARE(plot.repaintInterval(), 33);
        // A negative rate becomes 0, which stands for no throttling; throttleDefersLargeWindows
        // relies on that. The two signals counted below are for 30 and for 0.
        plot.setRefreshRate(-4);
        QCOMPARE(plot.refreshRate(), 0);
        QCOMPARE(refresh.count(), 2);
    }

    void seriesComeAndGo()
    {
        RealtimePlotWidget plot;
        QSignalSpy series(&plot, &RealtimePlotWidget::seriesChanged);
        QSignalSpy samples(&plot, &RealtimePlotWidget::samplesChanged);
        // addSeries returns the new index. A name of blanks alone is replaced by the numbered
        // default, where the number is the index plus one, while the name added next keeps its
        // outer blanks.
        QCOMPARE(plot.addSeries(QStringLiteral("   ")), 1);
        QCOMPARE(plot.seriesData()[1].name, QStringLiteral("Series 2"));
        plot.addSeries(QStringLiteral(" padded "));
        QCOMPARE(plot.seriesData()[2].name, QStringLiteral(" padded "));
        // Three series exist, so index 3 is one past the end. The sample is dropped without a
        // signal and no series is created for it.
        plot.appendSample(3, 1.0);
        QCOMPARE(samples.count(), 0);
        plot.setSeriesName(2, QString());
        QCOMPARE(plot.seriesData()[2].name, QStringLiteral("Series 3"));
        plot.clearSeries();
        QCOMPARE(plot.seriesCount(), 0);
        // The spy has counted the earlier additions and the clearing, so it is emptied to make the
        // next count stand for the single append.
        series.clear();
        // With no series at all, a sample for index 0 creates the first one with its default name.
        // This differs from the append to index 3 above, which was ignored.
        plot.appendSample(0, 1.0);
        QCOMPARE(plot.seriesCount(), 1);
        QCOMPARE(plot.seriesData()[0].name, QStringLiteral("Series 1"));
        QCOMPARE(series.count(), 1);
        // One inner list for each series, and missing series are created. Series 0 now holds 1.0
        // and 1, series 1 holds 2 and 3, and series 2 holds 4. sampleCount() gives 2 here and not
        // the total of 5.
        plot.appendSamples(QList<QList<qreal>>{{1}, {2, 3}, {4}});
        QCOMPARE(plot.seriesCount(), 3);
        QCOMPARE(plot.sampleCount(), 2);
        // A single NaN is dropped and uses up no x, so the next sample of series 0 still goes to
        // 2.
        plot.appendSample(std::nan(""));
        QCOMPARE(plot.seriesData()[0].nextX, 2.0);
        // Inside a list a NaN is dropped too, but its place counts: two samples are kept, and the
        // next x is 3 instead of 2. The samples around the gap therefore keep their distance.
        plot.setSamples(1, {7, std::nan(""), 9});
        QCOMPARE(plot.seriesData()[1].count, 2);
        QCOMPARE(plot.seriesData()[1].nextX, 3.0);
    }

    void paletteRepeatsAfterSixSeries()
    {
        RealtimePlotWidget plot;
        // The plot begins with one series, so six more give the indices 0 to 6. Index 6 is the
        // first to wrap round to the first colour of the palette, which is the theme colour.
        for (int i = 1; i < 7; ++i)
            plot.addSeries();
        QCOMPARE(plot.colorForSeries(6), themeColor());
        QCOMPARE(plot.colorForSeries(1), QColor(0x16, 0xA3, 0x4A));
        // A negative index must not reach the palette through a remainder; it gets the first
        // colour.
        QCOMPARE(plot.colorForSeries(-3), themeColor());
        plot.setSeriesColor(6, Qt::red);
        QCOMPARE(plot.colorForSeries(6), QColor(Qt::red));
        plot.setCurveColor(Qt::blue);
        QCOMPARE(plot.curveColor(), QColor(Qt::blue));
    }

    void clearingEmptiesEverySeries()
    {
        RealtimePlotWidget plot;
        plot.appendSamples(QList<QList<qreal>>{{1, 2}, {3}});
        QSignalSpy samples(&plot, &RealtimePlotWidget::samplesChanged);
        // Clears the samples and keeps the series. The automatic x starts again at 0, and clearing
        // a plot that is already empty sends no signal.
        plot.clear();
        QCOMPARE(samples.count(), 1);
        QCOMPARE(plot.sampleCount(), 0);
        QCOMPARE(plot.seriesCount(), 2);
        QCOMPARE(plot.seriesData()[0].nextX, 0.0);
        plot.clear();
        QCOMPARE(samples.count(), 1);
    }

    void throttleDefersLargeWindows()
    {
        Shown shown;
        RealtimePlotWidget &plot = shown.plot;
        plot.setRefreshRate(0);
        // 3000 samples are above the throttle's threshold, so this shows that a rate of 0 turns
        // deferring off whatever the amount.
        plot.appendSamples(QList<qreal>(3000, 1.0));
        QVERIFY(!plot.isRepaintPending());

        plot.setRefreshRate(30);
        // The threshold here is max(2000, 2464) = 2464. The earlier 3000 samples and this one are
        // all in view, so the repaint is put off to the next frame, 33 ms at this rate.
        plot.appendSample(2.0); // 3001 samples shown > max(2000, 4 x 616)
        QVERIFY(plot.isRepaintPending());
        QTRY_VERIFY_WITH_TIMEOUT(!plot.isRepaintPending(), 500);

        // A millisecond feed for 600 ms repaints about 30 times a second, not 600.
        int paints = 0;
        // Counts the paint events sent to the plot itself and returns false, so each one still
        // reaches the plot. The ranges follow the samples here, and that repaints the whole widget
        // and not just its drawing area.
        struct Counter : QObject
        {
            int *paints;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Paint)
                    ++*paints;
                return false;
            }
        } counter;
        counter.paints = &paints;
        plot.installEventFilter(&counter);
        QTimer feed;
        feed.setTimerType(Qt::PreciseTimer);
        int fed = 0;
        connect(&feed, &QTimer::timeout, &plot, [&] {
            plot.appendSample(std::sin(fed++ * 0.01));
        });
        feed.start(1);
        QTest::qWait(600);
        feed.stop();
        plot.removeEventFilter(&counter);
        // Gives the next check its meaning: at most 24 paints are allowed, so with more than 40
        // samples a plot that painted once for each sample could not pass.
        QVERIFY2(fed > 40, qPrintable(QString::number(fed)));
        // 600 ms at 33 ms a frame come to about 18 paints. The lower bound allows for a slow
        // machine, the upper one for a few extra paints.
        QVERIFY2(paints >= 4 && paints <= 24, qPrintable(QStringLiteral("%1 paints for %2 samples").arg(paints).arg(fed)));

        plot.appendSample(1.0);
        QVERIFY(plot.isRepaintPending());
        // Turning the throttle off must not strand a frame that was waiting for it, or the last
        // sample would stay unseen until something else caused a repaint.
        plot.setRefreshRate(0); // the waiting frame is drawn now
        QVERIFY(!plot.isRepaintPending());
        plot.clear();
        plot.setRefreshRate(60);
        // After clear() three samples are in view, far below the threshold, so nothing is deferred
        // even with a rate set.
        plot.appendSamples({1, 2, 3}); // small windows repaint at once
        QVERIFY(!plot.isRepaintPending());
    }

    // New samples repaint the plot area's inside alone while nothing around it follows them: scaled
    // down on a page, a repaint of the whole widget would reach into whatever lies beside it.
    // Ranges that follow the samples, value tags and the legend repaint the whole widget.
    void newSamplesRepaintThePlotAreaAlone_data()
    {
        QTest::addColumn<QString>("follows");
        QTest::addColumn<bool>("whole");
        QTest::newRow("ranges of its own") << QString() << false;
        QTest::newRow("x range following the samples") << QStringLiteral("x") << true;
        QTest::newRow("y range following the samples") << QStringLiteral("y") << true;
        QTest::newRow("value tags") << QStringLiteral("tags") << true;
        QTest::newRow("legend") << QStringLiteral("legend") << true;
    }
    void newSamplesRepaintThePlotAreaAlone()
    {
        QFETCH(QString, follows);
        QFETCH(bool, whole);
        Shown shown;
        RealtimePlotWidget &plot = shown.plot;
        plot.setLegendVisible(follows == QLatin1String("legend"));
        plot.setValueTagsVisible(follows == QLatin1String("tags"));
        plot.setXRange(0, 50);
        plot.setYRange(-2, 2);
        // Has to come after setXRange and setYRange, because these switch following off. In the
        // other order the rows with a following range would test a fixed one.
        plot.setAutoScroll(follows == QLatin1String("x"));
        plot.setAutoYRange(follows == QLatin1String("y"));
        plot.appendSamples({0.5, -0.5, 1.0});
        // Lets the paints caused by showing and setting up the plot finish, so that the recorder
        // created next sees nothing but the change under test.
        QTest::qWait(50);
        PaintedParts regions(plot);
        for (const QList<qreal> &samples : {QList<qreal>{1.5}, QList<qreal>{-1.5, 0.25}}) {
            // Both ways of changing data are tried in turn, one sample appended and all samples
            // replaced, so the region recorded for the first must be emptied before the second.
            regions.painted = QRegion();
            if (samples.size() == 1)
                plot.appendSample(samples.first());
            else
                plot.setSamples(0, samples);
            QTRY_VERIFY(!regions.painted.isEmpty());
            // The wait above ends at the first paint. A little more time lets a second, wider
            // repaint show up as well and fail the exact comparison.
            QTest::qWait(20);
            // The area within its frame line: the frame and the axes stay as they are.
            const QRect expected = whole ? plot.rect() : plot.plotArea().toAlignedRect().adjusted(1, 1, -1, -1);
            QCOMPARE(regions.painted, QRegion(expected));
        }
    }

    // A new range of one axis repaints the plot area and that axis's labels, not the panel
    // above and beside the area nor the other axis's labels.
    void newRangeRepaintsTheAreaAndItsLabels_data()
    {
        QTest::addColumn<bool>("xAxis");
        QTest::newRow("x range") << true;
        QTest::newRow("y range") << false;
    }
    void newRangeRepaintsTheAreaAndItsLabels()
    {
        QFETCH(bool, xAxis);
        Shown shown;
        RealtimePlotWidget &plot = shown.plot;
        plot.setLegendVisible(false);
        plot.setValueTagsVisible(false);
        plot.setXRange(0, 50);
        plot.setYRange(-2, 2);
        plot.appendSamples({0.5, -0.5, 1.0});
        QTest::qWait(50);
        PaintedParts regions(plot);
        if (xAxis)
            plot.setXRange(0, 80);
        else
            plot.setYRange(-5, 5);
        QTRY_VERIFY(!regions.painted.isEmpty());
        QTest::qWait(20);
        const QRect area = plot.plotArea().toAlignedRect();
        // With value tags off the area is (58, 18), 540 x 260, so this strip is the rows 0 to 5.
        // It stops 12 pixels short of the area, which leaves room for labels next to its edge.
        const QRect above(0, 0, plot.width(), area.top() - 12);
        // Columns 600 to 615, the margin to the right of the area. No label of either axis belongs
        // there, so neither range may repaint it.
        const QRect right(area.right() + 3, area.top(), plot.width() - area.right() - 3, area.height());
        // A band of 10 rows from 285 on, below the area. Together with the next one, a band in the
        // left margin that is 10 pixels shorter than the area at both ends, it avoids the corner
        // where the labels of both axes meet. A repaint of one axis may touch that corner without
        // counting as the other's.
        const QRect xLabels(area.left(), area.bottom() + 8, area.width(), 10);
        const QRect yLabels(6, area.top() + 10, area.left() - 12, area.height() - 20);
        QVERIFY(regions.painted.contains(area.adjusted(1, 1, -1, -1)));
        QVERIFY(!regions.painted.intersects(above));
        QVERIFY(!regions.painted.intersects(right));
        QCOMPARE(regions.painted.intersects(xLabels), xAxis);
        QCOMPARE(regions.painted.intersects(yLabels), !xAxis);
    }

    // A range fitted anew to each sample asks for the same labels again and again: each text
    // is measured once while the font stays, and the repaint is what a plot measuring afresh
    // repaints; a new font has every label measured again.
    void rangesMeasureEachLabelOnce_data()
    {
        QTest::addColumn<bool>("xAxis");
        QTest::newRow("x range") << true;
        QTest::newRow("y range") << false;
    }
    void rangesMeasureEachLabelOnce()
    {
        QFETCH(bool, xAxis);
        // Mixes whole, negative and fractional bounds so that several sets of labels occur. The
        // last range equals the first, so a new pass starts by setting a range that is already
        // there.
        const QList<QPair<double, double>> ranges{{0, 50}, {0, 80}, {-5, 5}, {-2.5, 7.5}, {0, 50}};
        const auto prepare = [](RealtimePlotWidget &plot) {
            plot.setLegendVisible(false);
            plot.setValueTagsVisible(false);
            plot.setXRange(0, 40);
            plot.setYRange(-2, 2);
            plot.appendSamples({0.5, -0.5, 1.0});
        };
        const auto setRange = [xAxis](RealtimePlotWidget &plot, QPair<double, double> range) {
            if (xAxis)
                plot.setXRange(range.first, range.second);
            else
                plot.setYRange(range.first, range.second);
        };
        Shown warm;
        prepare(warm.plot);
        // This first walk through the ranges meets each label text at least once. From then on the
        // counter has to stand still while the five passes below repeat them.
        for (const auto &range : ranges)
            setRange(warm.plot, range);
        const int measured = warm.plot.axisLabelMeasurements();
        QVERIFY(measured > 0);
        for (int pass = 0; pass < 5; ++pass)
            for (const auto &range : ranges)
                setRange(warm.plot, range);
        QCOMPARE(warm.plot.axisLabelMeasurements(), measured);

        // The same repaint as a plot that measures every label afresh, in either font.
        QFont larger = warm.plot.font();
        larger.setPointSizeF(larger.pointSizeF() * 2);
        // The smaller font comes first: the warm plot then answers from what it has measured, and
        // in the second round the same plot must drop those sizes. The fresh plot is built anew in
        // each round, so it has nothing kept from before.
        for (const bool enlarged : {false, true}) {
            if (enlarged)
                warm.plot.setFont(larger);
            Shown fresh;
            prepare(fresh.plot);
            if (enlarged)
                fresh.plot.setFont(larger);
            // Both plots are brought to 0..50 before recording, because a repaint depends on the
            // old labels as well as the new ones. The step recorded afterwards, to -5..5, is then
            // the same for both.
            setRange(fresh.plot, ranges.last());
            const int before = warm.plot.axisLabelMeasurements();
            setRange(warm.plot, ranges.last());
            QTest::qWait(50);
            PaintedParts warmParts(warm.plot);
            PaintedParts freshParts(fresh.plot);
            setRange(warm.plot, ranges.at(2));
            setRange(fresh.plot, ranges.at(2));
            QTRY_VERIFY(!warmParts.painted.isEmpty() && !freshParts.painted.isEmpty());
            QTest::qWait(20);
            QCOMPARE(warmParts.painted, freshParts.painted);
            // Read before the warm plot's range changes in this round. In the old font they must
            // cost no measurement; after setFont at least one label has to be measured again.
            QCOMPARE(warm.plot.axisLabelMeasurements() > before, enlarged);
        }
    }

    // A plot on a page, over a sibling whose rectangle reaches under its drawing area: a
    // repaint of the drawing area (a sample, a new range and its labels) paints the drawing
    // area alone, neither the page under the plot's rounded corners nor the sibling beneath.
    void aRepaintOfTheDrawingAreaPaintsNothingBeneath_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a sample") << QStringLiteral("sample");
        QTest::newRow("samples replaced") << QStringLiteral("samples");
        QTest::newRow("a new x range") << QStringLiteral("x");
        QTest::newRow("a new y range") << QStringLiteral("y");
    }
    void aRepaintOfTheDrawingAreaPaintsNothingBeneath()
    {
        QFETCH(QString, change);
        QWidget page;
        page.resize(PlotWidth + 40, PlotHeight + 40);
        // Created before the plot, so it lies below it in the stacking order. On the page the plot
        // area begins at (78, 38), and this widget reaches to column 299 and row 119, so the two
        // overlap.
        auto *beneath = new QWidget(&page);
        beneath->setGeometry(0, 0, 300, 120);
        auto *plot = new RealtimePlotWidget(&page);
        plot->setGeometry(20, 20, PlotWidth, PlotHeight);
        plot->setLegendVisible(false);
        plot->setValueTagsVisible(false);
        plot->setXRange(0, 50);
        plot->setYRange(-2, 2);
        plot->appendSamples({0.5, -0.5, 1.0});
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTest::qWait(50);
        PaintedParts parts(page);
        if (change == QLatin1String("sample"))
            plot->appendSample(1.5);
        else if (change == QLatin1String("samples"))
            plot->setSamples(0, {-1.5, 0.25});
        else if (change == QLatin1String("x"))
            plot->setXRange(0, 80);
        else
            plot->setYRange(-5, 5);
        QTRY_VERIFY(!parts.painted.isEmpty());
        QTest::qWait(20);
        // plotArea() is in the plot's coordinates while the recorder works in the page's, hence
        // the shift by the plot's position.
        QVERIFY(parts.painted.contains(plot->plotArea().toAlignedRect().adjusted(1, 1, -1, -1).translated(plot->pos())));
        QCOMPARE(parts.paints.value(&page), 0);
        QCOMPARE(parts.paints.value(beneath), 0);
        // The plot itself gets no paint event either: its drawing area belongs to a child widget,
        // realtimePlotCanvas, which takes these repaints alone.
        QCOMPARE(parts.paints.value(plot), 0);
    }

    // A translucent widget lying over the plot's panel and the frame of its area, as a card
    // lies over a chart's top rows on a page scaled down: the frame and the axis lines stay as
    // they are at a sample or a new range, so the widget over them is not painted again, and
    // the pixels stay those of the plot painted whole. One reaching into the area is.
    void aRepaintOfTheAreaLeavesAWidgetOverItsFrame_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QRect>("over"); // in the plot's units; its area is (58, 18) 540 x 260
        QTest::addColumn<bool>("painted");
        // 19 rows from 0 on end at row 18, the area's top line. The repainted inside begins at row
        // 19, so the two just miss each other. The same holds for row 277 at the bottom and for
        // column 58 on the left.
        QTest::newRow("a sample, over the top line") << QStringLiteral("sample") << QRect(200, 0, 120, 19) << false;
        QTest::newRow("a sample, over the bottom line") << QStringLiteral("sample") << QRect(200, 277, 120, 3) << false;
        QTest::newRow("a sample, over the left line") << QStringLiteral("sample") << QRect(40, 100, 19, 60) << false;
        QTest::newRow("a new x range, over the left line") << QStringLiteral("x") << QRect(0, 0, 59, 60) << false;
        QTest::newRow("a new y range, over the bottom line") << QStringLiteral("y") << QRect(200, 277, 120, 3) << false;
        // One row more than the first case: rows 0 to 19 include the first row of the inside, so
        // the widget on top has to be painted again. In the last row a width of 60 reaches column
        // 59 in the same way.
        QTest::newRow("a sample, into the area") << QStringLiteral("sample") << QRect(200, 0, 120, 20) << true;
        QTest::newRow("a new x range, into the area") << QStringLiteral("x") << QRect(0, 0, 60, 60) << true;
    }
    void aRepaintOfTheAreaLeavesAWidgetOverItsFrame()
    {
        QFETCH(QString, change);
        QFETCH(QRect, over);
        QFETCH(bool, painted);
        PlotOnPage shown;
        QWidget &page = shown.page;
        // Paints with partial alpha over whatever is below. Painting it again over its own old
        // pixels, or leaving it out when the area beneath changed, would give other colours, which
        // the comparison of images would show.
        struct Veil : QWidget
        {
            using QWidget::QWidget;
            void paintEvent(QPaintEvent *) override
            {
                QPainter painter(this);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(QColor(0, 0, 0, 18));
                painter.setBrush(QColor(255, 255, 255, 200));
                painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
            }
        };
        // Created after the plot and therefore stacked above it. Its rectangle is given in the
        // plot's coordinates and moved to the page's on the next line.
        auto *veil = new Veil(&page);
        veil->setGeometry(over.translated(shown.plot->pos()));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTest::qWait(50);
        PaintedParts parts(page);
        shown.change(change);
        QTRY_VERIFY(!parts.painted.isEmpty());
        QTest::qWait(20);
        QCOMPARE(parts.paints.value(veil) > 0, painted);
        // What the window shows against the page painted whole.
        const QImage inWindow = page.screen()->grabWindow(page.winId()).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(inWindow, kittest::grabOf(page));
    }

    // A repaint of the area alone, as for each new sample, lays out and draws none of the axes'
    // labels, which it would clip away whole; a new range draws its own axis's labels, and of
    // the other's at most the one in the corner their rows share. The window shows what the
    // plot painted whole shows.
    void aRepaintOfTheAreaDrawsNoLabel_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a sample") << QStringLiteral("sample");
        QTest::newRow("samples replaced") << QStringLiteral("samples");
        QTest::newRow("a new x range") << QStringLiteral("x");
        QTest::newRow("a new y range") << QStringLiteral("y");
    }
    void aRepaintOfTheAreaDrawsNoLabel()
    {
        QFETCH(QString, change);
        PlotOnPage shown;
        QWidget &page = shown.page;
        const RealtimePlotWidget *plot = shown.plot;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTest::qWait(50);
        PaintedParts regions(page);
        // The counters have been running since the first paint, so the test compares differences
        // and not totals.
        const int xBefore = plot->axisLabelsDrawn(Qt::Horizontal);
        const int yBefore = plot->axisLabelsDrawn(Qt::Vertical);
        shown.change(change);
        QTRY_VERIFY(!regions.painted.isEmpty());
        QTest::qWait(20);
        const int x = plot->axisLabelsDrawn(Qt::Horizontal) - xBefore;
        const int y = plot->axisLabelsDrawn(Qt::Vertical) - yBefore;
        const QString drawn = QStringLiteral("%1 x labels, %2 y labels").arg(x).arg(y);
        // A new range has to draw its own axis's labels, at least five of them. One label of the
        // other axis is allowed for the corner, and samples allow none at all.
        if (change == QLatin1String("x"))
            QVERIFY2(x >= 5 && y <= 1, qPrintable(drawn));
        else if (change == QLatin1String("y"))
            QVERIFY2(y >= 5 && x <= 1, qPrintable(drawn));
        else
            QVERIFY2(x == 0 && y == 0, qPrintable(drawn));
        const QImage inWindow = page.screen()->grabWindow(page.winId()).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(inWindow, kittest::grabOf(page));
    }

    // A plot too low or too narrow for its area (as on a page of thousands of widgets) draws
    // its panel alone: no sample nor range changes a pixel of it, and none repaints it, the
    // page beneath or a widget lying over it, whatever follows the samples.
    void aPlotWithoutItsAreaRepaintsNothingForItsData_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("follows");
        // The margins above and below take 18 + 42 = 60 pixels, so a height of 55 leaves no room
        // for an area. The narrow rows work alike: 58 + 18 = 76 pixels of side margin in a width
        // of 70.
        QTest::newRow("too low, a sample") << QSize(400, 55) << QStringLiteral("sample") << QString();
        QTest::newRow("too low, a sample, ranges following") << QSize(400, 55) << QStringLiteral("sample") << QStringLiteral("xy");
        QTest::newRow("too low, a sample, value tags") << QSize(400, 55) << QStringLiteral("sample") << QStringLiteral("tags");
        QTest::newRow("too low, a sample, legend") << QSize(400, 55) << QStringLiteral("sample") << QStringLiteral("legend");
        QTest::newRow("too low, a new x range") << QSize(400, 55) << QStringLiteral("x") << QString();
        QTest::newRow("too low, a new y range") << QSize(400, 55) << QStringLiteral("y") << QString();
        QTest::newRow("too narrow, a new x range") << QSize(70, 200) << QStringLiteral("x") << QString();
        QTest::newRow("too narrow, a sample, ranges following") << QSize(70, 200) << QStringLiteral("sample") << QStringLiteral("xy");
    }
    void aPlotWithoutItsAreaRepaintsNothingForItsData()
    {
        QFETCH(QSize, size);
        QFETCH(QString, change);
        QFETCH(QString, follows);
        PlotOnPage shown(size);
        QWidget &page = shown.page;
        RealtimePlotWidget *plot = shown.plot;
        plot->setLegendVisible(follows == QLatin1String("legend"));
        plot->setValueTagsVisible(follows == QLatin1String("tags"));
        // The constructor of PlotOnPage has fixed both ranges, so following is turned on again
        // here for the rows that ask for it.
        plot->setAutoScroll(follows == QLatin1String("xy"));
        plot->setAutoYRange(follows == QLatin1String("xy"));
        // Lies above the plot, moved 10 pixels up and to the left of it, so it covers most of the
        // plot and would be painted along with any repaint beneath.
        auto *over = new QWidget(&page);
        over->setGeometry(QRect(QPoint(10, 10), size));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTest::qWait(50);
        PaintedParts parts(page);
        shown.change(change);
        // No paint is expected, so there is nothing to wait for. The fixed pause gives an unwanted
        // repaint the time to arrive.
        QTest::qWait(50);
        QCOMPARE(parts.paints.value(plot), 0);
        QCOMPARE(parts.paints.value(&page), 0);
        QCOMPARE(parts.paints.value(over), 0);
        QCOMPARE(parts.painted, QRegion());
    }

    // The drawing area painted apart keeps every pixel of the plot painted whole: the panel's
    // rounded corners and its antialiased edge still show what lies beneath, in either theme.
    void theDrawingAreaPaintedApartKeepsEveryPixel_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void theDrawingAreaPaintedApartKeepsEveryPixel()
    {
        QFETCH(bool, dark);
        ThemeManager::instance()->setTheme(dark ? Theme::Dark : Theme::Light);
        struct Page : QWidget
        {
            void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(200, 30, 160)); }
        } page;
        page.resize(PlotWidth + 40, PlotHeight + 40);
        auto *plot = new RealtimePlotWidget(&page);
        plot->setGeometry(20, 20, PlotWidth, PlotHeight);
        // The legend, the value tags, the grid and the fill keep their defaults, and with two
        // curves of 400 samples both ways of painting have much to agree on.
        plot->addSeries(QStringLiteral("B"));
        for (int i = 0; i < 400; ++i)
            plot->appendSamples(QList<QList<qreal>>{{std::sin(i / 9.0)}, {std::cos(i / 13.0) * 2}});
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *canvas = plot->findChild<QWidget *>(QStringLiteral("realtimePlotCanvas"));
        QVERIFY(canvas);
        // The attribute promises Qt that the canvas fills its whole rectangle, which is why
        // nothing beneath it is painted first. It holds just as long as the canvas leaves no pixel
        // out, and the comparison below checks that.
        QVERIFY(canvas->testAttribute(Qt::WA_OpaquePaintEvent));
        const QImage apart = kittest::grabOf(page);
        canvas->hide(); // the plot paints all of itself
        const QImage whole = kittest::grabOf(page);
        canvas->show();
        QCOMPARE(apart, whole);
        // The corner shows the page, the edge half of it, the inside the panel alone.
        const QColor panel = dark ? QColor(32, 32, 32) : QColor(255, 255, 255);
        QCOMPARE(apart.pixelColor(20, 20), QColor(200, 30, 160));
        // The panel is drawn half a pixel inside the widget, so its outermost column is a blend of
        // panel and page. Two columns further in, the panel's own colour must be reached.
        QVERIFY(apart.pixelColor(20, 20 + PlotHeight / 2) != panel);
        QCOMPARE(apart.pixelColor(22, 20 + PlotHeight / 2), panel);
    }

    void leftDragPansWithThePointer()
    {
        Shown shown;
        RealtimePlotWidget &plot = shown.plot;
        QCOMPARE(plot.plotArea(), QRectF(58, 18, 500, 260));
        plot.setXRange(0, 1000);
        plot.setYRange(0, 260);
        sendMouse(&plot, QEvent::MouseButtonPress, QPointF(200, 100), Qt::LeftButton, Qt::LeftButton);
        // 100 of the area's 500 pixels to the right are a fifth of the x span of 1000, so x moves
        // down by 200. 26 of 260 pixels downwards raise y by 26. The spans stay as they are, and
        // the data under the pointer goes with it.
        sendMouse(&plot, QEvent::MouseMove, QPointF(300, 126), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(plot.xMinimum(), -200.0);
        QCOMPARE(plot.xMaximum(), 800.0);
        QCOMPARE(plot.yMinimum(), 26.0);
        QCOMPARE(plot.yMaximum(), 286.0);
        sendMouse(&plot, QEvent::MouseButtonRelease, QPointF(300, 126), Qt::LeftButton, Qt::NoButton);
        sendMouse(&plot, QEvent::MouseMove, QPointF(350, 126), Qt::NoButton, Qt::NoButton);
        QCOMPARE(plot.xMinimum(), -200.0); // released: hovering does not pan
    }

    void rightDragZoomsAroundThePress()
    {
        Shown shown;
        RealtimePlotWidget &plot = shown.plot;
        plot.appendSamples(QList<qreal>(1000, 1.0));
        QVERIFY(plot.autoScroll());
        // 1000 samples fill x from 0 to 999. The press at 258 is 200 of 500 pixels into the area,
        // which makes the anchor 399.6.
        const double before = plot.effectiveXMaximum() - plot.effectiveXMinimum();
        const QPointF press(258, 148); // x = 40% of the window
        const double anchor = plot.effectiveXMinimum() + 0.4 * before;
        sendMouse(&plot, QEvent::MouseButtonPress, press, Qt::RightButton, Qt::RightButton);
        sendMouse(&plot, QEvent::MouseMove, press + QPointF(50, 0), Qt::NoButton, Qt::RightButton);
        QVERIFY(!plot.autoScroll());
        const double span = plot.xMaximum() - plot.xMinimum();
        // The zoom grows by 1% for each pixel, compounded: 1.01 to the power 50 is about 1.645, so
        // the span shrinks from 999 to about 607.4. The minimum moves to about 156.6, which leaves
        // the anchor at 40% of the window.
        QVERIFY2(std::abs(before / span - std::pow(1.01, 50)) < 1e-9, qPrintable(QString::number(before / span)));
        QVERIFY(std::abs((anchor - plot.xMinimum()) / span - 0.4) < 1e-9);
        sendMouse(&plot, QEvent::MouseButtonRelease, press + QPointF(50, 0), Qt::RightButton, Qt::NoButton);
        // Platforms send a context menu event of their own along with a right click. After a drag
        // it must open nothing, and the plot must not hold on to the mouse either.
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, (press + QPointF(50, 0)).toPoint(), plot.mapToGlobal((press + QPointF(50, 0)).toPoint()));
        QApplication::sendEvent(&plot, &menuEvent);
        QVERIFY(openMenus(&plot).isEmpty());
        QVERIFY(QWidget::mouseGrabber() != &plot);
    }

    void rightClickOpensOneMenu()
    {
        Shown shown;
        RealtimePlotWidget &plot = shown.plot;
        plot.setXRange(0, 100);
        const QPointF press(300, 150);
        sendMouse(&plot, QEvent::MouseButtonPress, press, Qt::RightButton, Qt::RightButton);
        QVERIFY(openMenus(&plot).isEmpty()); // opened on release, not on press
        // Less than the start-drag distance: no zoom, still a click.
        sendMouse(&plot, QEvent::MouseMove, press + QPointF(1, 1), Qt::NoButton, Qt::RightButton);
        QCOMPARE(plot.xMaximum(), 100.0);
        sendMouse(&plot, QEvent::MouseButtonRelease, press + QPointF(1, 1), Qt::RightButton, Qt::NoButton);
        QCOMPARE(openMenus(&plot).size(), 1);
        // The menu was already opened by the release, so the platform's event for the same click
        // must not add a second one.
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, press.toPoint(), plot.mapToGlobal(press.toPoint()));
        QApplication::sendEvent(&plot, &menuEvent);
        QCOMPARE(openMenus(&plot).size(), 1);
        closeMenus(&plot);
        // A keyboard menu request opens it too, once; outside the plot area it is passed on.
        QContextMenuEvent keyEvent(QContextMenuEvent::Keyboard, press.toPoint(), plot.mapToGlobal(press.toPoint()));
        QApplication::sendEvent(&plot, &keyEvent);
        QCOMPARE(openMenus(&plot).size(), 1);
        closeMenus(&plot);
        QContextMenuEvent outside(QContextMenuEvent::Keyboard, QPoint(5, 5), plot.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&plot, &outside);
        QVERIFY(openMenus(&plot).isEmpty());
    }

    void menuShowsAndSetsTheOptions()
    {
        Shown shown;
        RealtimePlotWidget &plot = shown.plot;
        QMenu *menu = openMenu(plot);
        QVERIFY(menu);
        QCOMPARE(menuRows(menu), (QStringList{"View All", "Auto Range", "-", "Maximum visible points", "-", "Auto-scroll X",
                                     "Auto Y Range", "-", "Grid", "Fill under curves", "Points", "Crosshair", "Legend",
                                     "-", "Export CSV", "Export image"}));
        SableQt::RoundMenu *points = subMenu(menu, QStringLiteral("Maximum visible points"));
        QVERIFY(points);
        QStringList checked;
        for (QAction *action : points->menuActions())
            if (action->isChecked())
                checked.append(action->text());
        QCOMPARE(checked, QStringList{QStringLiteral("10000")});
        // The first entry is 1000 points, which also sets the span to 999.
        points->menuActions().first()->trigger();
        QCOMPARE(plot.maximumVisiblePoints(), 1000);
        QCOMPARE(plot.visibleSpan(), 999.0);
        QVERIFY(menuAction(menu, QStringLiteral("Grid"))->isChecked());
        menuAction(menu, QStringLiteral("Grid"))->trigger();
        QVERIFY(!plot.gridVisible());
        QVERIFY(!menuAction(menu, QStringLiteral("Points"))->isChecked());
        menuAction(menu, QStringLiteral("Points"))->trigger();
        QVERIFY(plot.pointsVisible());
        closeMenus(&plot);

        // closeMenus may have destroyed the first menu, so all pointers are fetched again. The new
        // menu has to show the plot's present state, with the grid unchecked and 1000 points
        // checked.
        menu = openMenu(plot);
        QVERIFY(menu);
        QVERIFY(!menuAction(menu, QStringLiteral("Grid"))->isChecked());
        points = subMenu(menu, QStringLiteral("Maximum visible points"));
        QVERIFY(points->menuActions().first()->isChecked());
        plot.setXRange(3, 4);
        menuAction(menu, QStringLiteral("Auto Range"))->trigger();
        QVERIFY(plot.autoScroll() && plot.autoYRange());
        closeMenus(&plot);
    }

    void viewAllShowsEveryStoredSample()
    {
        Shown shown;
        RealtimePlotWidget &plot = shown.plot;
        plot.setMaximumVisiblePoints(100);
        plot.appendSamples(QList<qreal>(5000, 2.0));
        // Leaves following, so that View All has to bring it back besides widening the window.
        plot.setXRange(10, 20);
        QMenu *menu = openMenu(plot);
        QVERIFY(menu);
        menuAction(menu, QStringLiteral("View All"))->trigger();
        closeMenus(&plot);
        QVERIFY(plot.autoScroll());
        // 5000 samples reach from 0 to 4999. The span is widened for them while the chosen maximum
        // of 100 points stays, unlike setVisibleSpan, which changes both.
        QCOMPARE(plot.visibleSpan(), 4999.0);
        QCOMPARE(plot.maximumVisiblePoints(), 100);
        QCOMPARE(plot.effectiveXMinimum(), 0.0);
    }

    void wheelZoomsXAboutThePointer_data()
    {
        QTest::addColumn<int>("delta");
        QTest::addColumn<double>("span");
        // One notch changes the span by 18% of its size: 100 becomes 82 or 118. About the middle,
        // this gives 9..91 and -9..109.
        QTest::newRow("up zooms in") << 120 << 82.0;
        QTest::newRow("down zooms out") << -120 << 118.0;
    }

    void wheelZoomsXAboutThePointer()
    {
        QFETCH(int, delta);
        QFETCH(double, span);
        Shown shown;
        RealtimePlotWidget &plot = shown.plot;
        plot.setXRange(0, 100);
        plot.setYRange(0, 1);
        sendWheel(&plot, QPointF(308, 100), delta); // the middle of the plot area
        QVERIFY(std::abs(plot.xMaximum() - plot.xMinimum() - span) < 1e-9);
        QVERIFY(std::abs((plot.xMaximum() + plot.xMinimum()) / 2 - 50) < 1e-9);
        QCOMPARE(plot.yMaximum(), 1.0);
        sendWheel(&plot, QPointF(20, 100), delta); // in the margin: nothing
        QVERIFY(std::abs(plot.xMaximum() - plot.xMinimum() - span) < 1e-9);
    }

    void doubleClickReturnsToAutomaticRanges()
    {
        Shown shown;
        RealtimePlotWidget &plot = shown.plot;
        plot.setXRange(0, 10);
        plot.setYRange(0, 10);
        // In the margin to the left of and below the area, where a double click must leave the
        // ranges alone.
        sendMouse(&plot, QEvent::MouseButtonDblClick, QPointF(20, 300), Qt::LeftButton, Qt::LeftButton);
        QVERIFY(!plot.autoScroll());
        QSignalSpy interaction(&plot, &RealtimePlotWidget::interactionChanged);
        sendMouse(&plot, QEvent::MouseButtonDblClick, QPointF(300, 150), Qt::LeftButton, Qt::LeftButton);
        QVERIFY(plot.autoScroll() && plot.autoYRange());
        QCOMPARE(interaction.count(), 1);
    }

    void legendClickTogglesTheSeries()
    {
        Shown shown;
        RealtimePlotWidget &plot = shown.plot;
        plot.appendSamples({1, 2, 3});
        // Without a paint there would be no hit area, and the press below would start a pan
        // instead.
        plot.grab(); // the legend's hit areas come from the last paint
        const QPointF entry(plot.plotArea().center().x(), plot.plotArea().top() + 8 + 6);
        QSignalSpy series(&plot, &RealtimePlotWidget::seriesChanged);
        // The series toggles on the press, before any release. The move that follows must not be
        // taken for a drag, since a pan would end auto-scroll.
        sendMouse(&plot, QEvent::MouseButtonPress, entry, Qt::LeftButton, Qt::LeftButton);
        QVERIFY(!plot.isSeriesVisible(0));
        QCOMPARE(series.count(), 1);
        sendMouse(&plot, QEvent::MouseMove, entry + QPointF(80, 0), Qt::NoButton, Qt::LeftButton);
        QVERIFY(plot.autoScroll()); // the click started no pan
        sendMouse(&plot, QEvent::MouseButtonRelease, entry + QPointF(80, 0), Qt::LeftButton, Qt::NoButton);
        sendMouse(&plot, QEvent::MouseButtonPress, entry, Qt::LeftButton, Qt::LeftButton);
        QVERIFY(plot.isSeriesVisible(0));
        sendMouse(&plot, QEvent::MouseButtonRelease, entry, Qt::LeftButton, Qt::NoButton);
        plot.setLegendVisible(false);
        // Painting without the legend has to drop the old hit areas; until then they still
        // describe the last paint.
        plot.grab();
        sendMouse(&plot, QEvent::MouseButtonPress, entry, Qt::LeftButton, Qt::LeftButton);
        QVERIFY(plot.isSeriesVisible(0)); // no legend, no hit area
    }

    void hoverReportsTheDataPoint()
    {
        Shown shown;
        RealtimePlotWidget &plot = shown.plot;
        plot.setXRange(0, 500);
        plot.setYRange(0, 260);
        QSignalSpy moved(&plot, &RealtimePlotWidget::crosshairMoved);
        // 158 is 100 pixels into an area of 500 that shows 0..500, so x = 100. 178 is 160 pixels
        // below the top, which leaves 100 of 260 above the bottom, so y = 100. The second move
        // lies outside the area and must emit nothing.
        sendMouse(&plot, QEvent::MouseMove, QPointF(158, 178), Qt::NoButton, Qt::NoButton);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(moved.first().first().toPointF(), QPointF(100, 100));
        sendMouse(&plot, QEvent::MouseMove, QPointF(10, 10), Qt::NoButton, Qt::NoButton);
        QCOMPARE(moved.count(), 1);
    }

    void csvExportWritesTheMergedRows_data()
    {
        QTest::addColumn<QList<QList<QPointF>>>("series");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QByteArray>("text");
        // One row for each x in rising order and one column for each series. At x = 1 both have a
        // value and share the row; elsewhere the field of the other stays empty, but its separator
        // is written.
        QTest::newRow("two sorted series share x")
            << QList<QList<QPointF>>{{{0, 1}, {1, 2}}, {{1, 5}, {2, 6}}} << QStringList{"Series 1", "Series 2"}
            << QByteArray("x;Series 1;Series 2\n0;1;\n1;2;5\n2;;6\n");
        // A separator or a quote in a name calls for quotes around it, with inner quotes doubled.
        // The second series has no samples and keeps its column.
        QTest::newRow("names quoted when they need it")
            << QList<QList<QPointF>>{{{0.5, -0.125}}, {}} << QStringList{"a;b", "say \"hi\""}
            << QByteArray("x;\"a;b\";\"say \"\"hi\"\"\"\n0.5;-0.125;\n");
        // Samples are paired by their occurrence at an x: the first of p meets the first of q, and
        // the second of p gets a row of its own with q left empty.
        QTest::newRow("repeated x in one series")
            << QList<QList<QPointF>>{{{1, 1}, {1, 2}}, {{1, 3}}} << QStringList{"p", "q"}
            << QByteArray("x;p;q\n1;1;3\n1;2;\n");
        // The rows are sorted by x, yet samples at the same x keep the order they were added in:
        // 10 before 12. The 7 joins the first of them.
        QTest::newRow("unsorted series grouped by x")
            << QList<QList<QPointF>>{{{2, 10}, {1, 11}, {2, 12}}, {{2, 7}}} << QStringList{"u", "v"}
            << QByteArray("x;u;v\n1;11;\n2;10;7\n2;12;\n");
        // Sixteen significant digits, not places after the point: 0.1 stays short, a third gets
        // sixteen 3s, and the seventeen-digit x is rounded to 1.234567890123457e+16.
        QTest::newRow("sixteen digits")
            << QList<QList<QPointF>>{{{0.1, 1.0 / 3}, {12345678901234567.0, 2.5e-300}}} << QStringList{"d"}
            << QByteArray("x;d\n0.1;0.3333333333333333\n1.234567890123457e+16;2.5e-300\n");
    }

    void csvExportWritesTheMergedRows()
    {
        QFETCH(QList<QList<QPointF>>, series);
        QFETCH(QStringList, names);
        QFETCH(QByteArray, text);
        RealtimePlotWidget plot;
        // Drops the series a plot starts with, so that the indices match the row's lists from 0
        // on.
        plot.clearSeries();
        for (int i = 0; i < series.size(); ++i) {
            plot.addSeries(names[i]);
            for (const QPointF &p : series[i])
                plot.appendPoint(i, p.x(), p.y());
        }
        const QString path = m_dir.filePath(QStringLiteral("merged.csv"));
        QVERIFY(plot.writeCsv(path));
        QCOMPARE(vtltest::readBytes(path), text);
        // The folder does not exist: writing has to report failure and not create the path.
        QVERIFY(!plot.writeCsv(m_dir.filePath(QStringLiteral("missing/folder/x.csv"))));
    }

    void csvReadsBackThroughPython()
    {
        RealtimePlotWidget plot;
        // Separator, quotes, a line break and characters beyond ASCII in one name, which covers
        // the quoting and the encoding at once.
        plot.setSeriesName(0, QStringLiteral("温度;\"A\"\n(°C)"));
        plot.addSeries(QStringLiteral("pressure"));
        // A fixed seed gives the same samples in each run, so a failure can be repeated.
        QRandomGenerator rng(7);
        QList<QList<QPointF>> kept(2);
        double x[2] = {0, 0};
        for (int i = 0; i < 400; ++i) {
            const int s = rng.bounded(2);
            // About one step in three repeats the previous x, and the others add less than 1. x
            // never falls, so both series stay sorted while containing duplicates.
            x[s] += rng.bounded(3) == 0 ? 0.0 : rng.bounded(1.0);
            // Values of either sign across many magnitudes, with exponents from -12 to 11, so that
            // plain and exponent notation both have to survive.
            const double y = (rng.generateDouble() - 0.5) * std::pow(10.0, rng.bounded(-12, 12));
            plot.appendPoint(s, x[s], y);
            kept[s].append(QPointF(x[s], y));
        }
        const QString path = m_dir.filePath(QStringLiteral("readback.csv"));
        QVERIFY(plot.writeCsv(path));
        QByteArray out;
        QString error;
        // Python's csv module serves as an independent reader. Opening with newline='' leaves line
        // breaks inside quoted fields to it, as the name of the first series requires.
        const QString script = QStringLiteral(
            "import csv, json, sys\n"
            "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
            "    print(json.dumps(list(csv.reader(f, delimiter=';'))))\n");
        QVERIFY2(vtltest::runPython({QStringLiteral("-c"), script, path}, QByteArray(), &out, &error), qPrintable(error));
        const QJsonArray rows = QJsonDocument::fromJson(out).array();
        QVERIFY(!rows.isEmpty());
        QCOMPARE(rows[0].toArray().toVariantList(),
                 (QVariantList{QStringLiteral("x"), plot.seriesData()[0].name, QStringLiteral("pressure")}));
        // Every sample comes back in its series' order, to sixteen digits.
        int cursor[2] = {0, 0};
        for (int r = 1; r < rows.size(); ++r) {
            const QJsonArray row = rows[r].toArray();
            QCOMPARE(row.size(), 3);
            const double rx = row[0].toString().toDouble();
            for (int s = 0; s < 2; ++s) {
                const QString field = row[s + 1].toString();
                if (field.isEmpty())
                    continue;
                QVERIFY(cursor[s] < kept[s].size());
                // Each series has its own cursor, moved on when its field is filled. A swapped,
                // repeated or lost sample therefore shows up as a mismatch with the next expected
                // one.
                const QPointF want = kept[s][cursor[s]++];
                // Rounding to sixteen digits is off by at most half a unit in the last one, 5e-16
                // of the value, so 1e-15 is enough. For an expected 0 the tolerance is 0 and the
                // field must be exact.
                QVERIFY(std::abs(rx - want.x()) <= 1e-15 * std::abs(want.x()));
                QVERIFY2(std::abs(field.toDouble() - want.y()) <= 1e-15 * std::abs(want.y()), qPrintable(field));
            }
        }
        // Without this check, samples missing at the end of the file would go unnoticed.
        QCOMPARE(cursor[0], int(kept[0].size()));
        QCOMPARE(cursor[1], int(kept[1].size()));
    }

    void menuExportsCsvAndImage()
    {
        Shown shown;
        RealtimePlotWidget &plot = shown.plot;
        plot.appendSamples({1, 4, 2, 8});
        const QString bare = m_dir.filePath(QStringLiteral("typed_bare"));
        saveAs(bare);
        QAction *csv = menuAction(openMenu(plot), QStringLiteral("Export CSV"));
        QVERIFY(csv);
        csv->trigger();
        QTRY_VERIFY(QFile::exists(bare + QStringLiteral(".csv")));
        QCOMPARE(vtltest::readBytes(bare + QStringLiteral(".csv")), QByteArray("x;Series 1\n0;1\n1;4\n2;2\n3;8\n"));
        closeMenus(&plot);

        // An ending already there in another case counts as present, so no second one is added.
        const QString upper = m_dir.filePath(QStringLiteral("LOUD.CSV"));
        saveAs(upper);
        menuAction(openMenu(plot), QStringLiteral("Export CSV"))->trigger();
        QTRY_VERIFY(QFile::exists(upper));
        QVERIFY(!QFile::exists(upper + QStringLiteral(".csv")));
        closeMenus(&plot);

        const QString image = m_dir.filePath(QStringLiteral("shot"));
        saveAs(image);
        menuAction(openMenu(plot), QStringLiteral("Export image"))->trigger();
        QTRY_VERIFY2(QFile::exists(image + QStringLiteral(".png")), qPrintable(QDir(m_dir.path()).entryList().join(u' ')));
        closeMenus(&plot);
        // The eight bytes every PNG file begins with, which shows that the content and not just
        // the name is an image.
        QCOMPARE(vtltest::readBytes(image + QStringLiteral(".png")).left(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
        const QImage saved(image + QStringLiteral(".png"), "PNG");
        // The saved image has device pixels, so on a dense screen it is larger than the widget's
        // logical size.
        QCOMPARE(saved.size(), plot.size() * plot.devicePixelRatio());
        const QImage now = plot.grab().toImage();
        QCOMPARE(saved.pixelColor(300, 100), now.pixelColor(300, 100));

        // The dialog offers a time-stamped name in the download folder; cancelled, it writes nothing.
        QString offered;
        answerNextDialog([&offered](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            offered = QDir(dialog->directory()).filePath(
                dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text());
            static_cast<QDialog *>(dialog)->reject();
        });
        // Counted after the exports above. The number must be unchanged once the dialog has been
        // cancelled.
        const int files = QDir(m_dir.path()).entryList(QDir::Files).size();
        menuAction(openMenu(plot), QStringLiteral("Export CSV"))->trigger();
        QTest::qWait(200);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files).size(), files);
        // Both sides use canonical paths, because the temporary folder may be reached through a
        // symbolic link and would otherwise differ in spelling.
        const QRegularExpression pattern(QRegularExpression::anchoredPattern(
            QRegularExpression::escape(QDir(m_dir.path()).canonicalPath()) + QStringLiteral("/realtime_plot_\\d{8}_\\d{6}_\\d{3}\\.csv")));
        QVERIFY2(pattern.match(QDir(QFileInfo(offered).absolutePath()).canonicalPath() + u'/' + QFileInfo(offered).fileName()).hasMatch(),
                 qPrintable(offered));
        closeMenus(&plot);
    }

    // The ending added after the dialog asked can name another file: that one is asked about,
    // and kept unless the user agrees.
    void exportAsksBeforeReplacingTheFileTheNameBecomes_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("kept") << false;
        QTest::newRow("replaced") << true;
    }
    void exportAsksBeforeReplacingTheFileTheNameBecomes()
    {
        QFETCH(bool, replace);
        Shown shown;
        RealtimePlotWidget &plot = shown.plot;
        plot.appendSamples({1, 2});
        QTemporaryDir dir;
        // The user types x.txt, which does not exist, so the file dialog has nothing to ask about.
        // The export then appends .csv and arrives at this existing file.
        const QString other = dir.filePath(QStringLiteral("x.txt.csv"));
        QVERIFY(vtltest::writeBytes(other, "keep"));
        saveAs(dir.filePath(QStringLiteral("x.txt")));
        QString asked;
        QTimer answer;
        // Two timers work side by side: saveAs answers the file dialog, and this one waits for the
        // question, known by its object name, and ignores other modal widgets.
        connect(&answer, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box->objectName() != QLatin1String("realtimePlotReplaceFile"))
                return;
            asked = box->text();
            box->button(replace ? QMessageBox::Yes : QMessageBox::Cancel)->click();
        });
        answer.start(10);
        menuAction(openMenu(plot), QStringLiteral("Export CSV"))->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!asked.isEmpty(), 3000);
        QVERIFY2(asked.contains(QDir::toNativeSeparators(other)), qPrintable(asked));
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 3000);
        QCOMPARE(vtltest::readBytes(other) == "keep", !replace);
        // Neither x.txt nor a leftover temporary file may remain, whichever answer was given.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"x.txt.csv"});
        closeMenus(&plot);
    }

    // What the dialog took cannot be written: a folder that does not exist, or a name that
    // leads to a device (whose replacing the user agreed to).
    void failedExportIsReported_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("target");
        for (const auto &[action, suffix] : {std::pair{"Export CSV", "csv"}, std::pair{"Export image", "png"}}) {
            for (const char *target : {"missing folder", "link to a device"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(suffix), QLatin1String(target))))
                    << QString::fromLatin1(action) << QString::fromLatin1(suffix) << QString::fromLatin1(target);
        }
    }

    void failedExportIsReported()
    {
        QFETCH(QString, action);
        QFETCH(QString, suffix);
        QFETCH(QString, target);
        Shown shown;
        RealtimePlotWidget &plot = shown.plot;
        plot.appendSamples({1, 2});
        QTemporaryDir dir;
        const bool linked = target == QLatin1String("link to a device");
        const QString taken = linked ? dir.filePath(QStringLiteral("out")) : dir.filePath(QStringLiteral("no_such_folder/out"));
        // The path after the ending is added. It is the one the error message has to name, and the
        // link is created under it.
        const QString written = taken + u'.' + suffix;
        if (linked)
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), written));
        QString reported;
        saveAs(taken);
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return; // the file dialog, answered by saveAs
            // Questions on the way to the write are answered with Yes, whether the file dialog
            // asks (the box is then its child) or the export does. Any other box is taken for the
            // report and noted with its object name.
            if (qobject_cast<QFileDialog *>(box->parentWidget())
                || box->objectName() == QLatin1String("realtimePlotReplaceFile")) {
                box->button(QMessageBox::Yes)->click();
                return;
            }
            reported = box->objectName() + u'|' + box->text();
            box->accept();
        });
        answer.start(10);
        menuAction(openMenu(plot), action)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!reported.isEmpty(), 3000);
        QVERIFY2(reported.startsWith(QStringLiteral("realtimePlotExportError|")), qPrintable(reported));
        QVERIFY(reported.contains(QDir::toNativeSeparators(written)));
        // The link must survive: putting a new regular file in its place would have succeeded
        // silently instead of reporting the device.
        if (linked)
            QCOMPARE(QFile::symLinkTarget(written), QStringLiteral("/dev/null"));
        closeMenus(&plot);
    }

    void paintsTheThemesColours_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("panel");
        QTest::addColumn<QColor>("background");
        QTest::newRow("light") << false << QColor(255, 255, 255) << QColor(248, 250, 252);
        QTest::newRow("dark") << true << QColor(32, 32, 32) << QColor(18, 18, 18);
    }

    void paintsTheThemesColours()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, panel);
        QFETCH(QColor, background);
        ThemeManager::instance()->setTheme(dark ? Theme::Dark : Theme::Light);
        RealtimePlotWidget plot;
        plot.resize(PlotWidth, PlotHeight);
        plot.setYRange(0, 10);
        plot.setSeriesColor(0, QColor(220, 0, 0));
        // The fill would tint the area below the line, where the background is sampled at row 210.
        plot.setFillVisible(false);
        plot.setSamples(QList<qreal>(101, 5.0)); // a flat line at y = 5, x 0..100
        QImage image = plot.grab().toImage();
        QVERIFY2(close(image.pixelColor(30, 6), panel), qPrintable(describe(image.pixelColor(30, 6))));
        QVERIFY2(close(image.pixelColor(333, 210), background), qPrintable(describe(image.pixelColor(333, 210))));
        const QColor line = image.pixelColor(333, 148); // y = 5 is the middle of the plot area
        QVERIFY2(line.red() > 180 && line.green() < 90, qPrintable(describe(line)));
        // The value tag in the right margin carries the series colour.
        bool tagged = false;
        // The right margin begins at 558 while tags are shown. One pixel in which red clearly
        // exceeds green is enough, since both panels are neutral greys.
        for (int x = 564; x < 608 && !tagged; ++x)
            tagged = image.pixelColor(x, 148).red() > image.pixelColor(x, 148).green() + 20;
        QVERIFY(tagged);
        plot.setValueTagsVisible(false);
        QCOMPARE(plot.plotArea().right(), double(PlotWidth - 18));
    }

    void largeWindowsAreDecimated_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<bool>("decimated");
        QTest::newRow("2000 in 700 pixels") << 2000 << true;
        QTest::newRow("1500 in 700 pixels") << 1500 << false;
    }

    void largeWindowsAreDecimated()
    {
        QFETCH(int, samples);
        QFETCH(bool, decimated);
        RealtimePlotWidget plot;
        // 816 - 116 pixels of margins leave 700, and the budget is 1600 samples. 2000 exceed it
        // and are reduced; 1500 do not and keep one path point for each sample.
        plot.resize(816, PlotHeight); // plot area 700 wide: budget max(1600, 1400)
        QList<qreal> values;
        for (int i = 0; i < samples; ++i)
            values.append(std::sin(i * 0.05));
        plot.setSamples(values);
        // The path is built while painting, so the cached fields mean nothing before a first grab.
        plot.grab();
        const PlotSeries &s = plot.seriesData()[0];
        QCOMPARE(s.cachedDecimated, decimated);
        QCOMPARE(s.cachedWidth, 700);
        if (!decimated)
            QCOMPARE(int(s.path.size()), samples);
        const qint64 revision = s.cachedRevision;
        plot.grab(); // nothing changed: the cached path is drawn again
        QCOMPARE(plot.seriesData()[0].cachedRevision, revision);
        QCOMPARE(plot.seriesData()[0].cachedFirst, 0);
    }

    void fillTintsBelowTheCurveOnly_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("alpha");
        QTest::addColumn<int>("ratio");
        QTest::newRow("decimated, drawn by columns") << 4000 << 34 << 1;
        QTest::newRow("decimated on a double-density image") << 4000 << 34 << 2;
        QTest::newRow("sample by sample") << 1000 << 48 << 1;
    }

    void fillTintsBelowTheCurveOnly()
    {
        QFETCH(int, samples);
        QFETCH(int, alpha);
        QFETCH(int, ratio);
        RealtimePlotWidget plot;
        plot.resize(PlotWidth, PlotHeight); // plot area (58, 18) 500 x 260
        plot.setLegendVisible(false);
        plot.setGridVisible(false);
        plot.setYRange(0, 10);
        plot.setSeriesColor(0, QColor(220, 0, 0));
        QList<qreal> values;
        // The wobble of 0.02 in a range of 10 is about half a pixel. The curve stays near row 148,
        // yet neighbouring samples differ as real data does.
        for (int i = 0; i < samples; ++i)
            values.append(5.0 + 0.02 * std::sin(i * 0.7)); // about y = 5, the middle row 148
        plot.setSamples(values);
        QImage image(plot.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        // A black ground makes any part the plot failed to paint stand out in the comparisons.
        image.fill(Qt::black);
        plot.render(&image);
        // For an area 500 wide the limit is 1600 samples too, so 4000 are drawn by columns and
        // 1000 one by one.
        QCOMPARE(plot.seriesData()[0].cachedDecimated, samples > 1600);
        const QColor background(248, 250, 252);
        for (int x : {70, 200, 333, 540}) {
            // Row 100 is above the curve, where the background must stay untinted. Positions are
            // multiplied by the ratio because pixelColor counts device pixels.
            QVERIFY2(close(image.pixelColor(x * ratio, 100 * ratio), background),
                     qPrintable(describe(image.pixelColor(x * ratio, 100 * ratio))));
            // The gradient runs from `alpha` at the top of the plot area to 0 at its bottom.
            const double a = alpha * (1 - (180.5 - 18) / 260) / 255;
            // The series colour (220, 0, 0) blended over the background (248, 250, 252). With
            // alpha 48, a is 48 x 0.375 / 255, about 0.071, which gives rgb(246, 232, 234).
            const QColor expected(int(std::lround(220 * a + 248 * (1 - a))), int(std::lround(250 * (1 - a))),
                                  int(std::lround(252 * (1 - a))));
            const QColor seen = image.pixelColor(x * ratio, 180 * ratio);
            QVERIFY2(close(seen, expected), qPrintable(describe(seen) + QStringLiteral(" for ") + describe(expected)));
        }
    }

    void emptyPlotShowsADashedMiddleLine()
    {
        RealtimePlotWidget plot;
        plot.resize(PlotWidth, PlotHeight);
        plot.setLegendVisible(false);
        plot.setGridVisible(false); // y = 0 would put a grid line there
        const QImage image = plot.grab().toImage();
        const QColor background(248, 250, 252);
        int marked = 0;
        int plain = 0;
        for (int x = 70; x < 540; ++x)
            (close(image.pixelColor(x, 148), background) ? plain : marked)++;
        // Of the 470 pixels in the row some must differ and some must not: a solid line would
        // leave none plain, and a missing one would mark none.
        QVERIFY2(marked > 100 && plain > 50, qPrintable(QStringLiteral("%1 marked, %2 plain").arg(marked).arg(plain)));
    }

    void gridOffDrawsNoTickLabels()
    {
        RealtimePlotWidget plot;
        plot.resize(PlotWidth, PlotHeight);
        plot.setXRange(0, 9999);
        auto labelled = [&plot] {
            const QImage image = plot.grab().toImage();
            int marks = 0;
            // These rows lie below the area, which ends at 277, where the x labels are drawn. Any
            // pixel that is clearly not panel white counts as part of a label.
            for (int y = 285; y < 310; ++y)
                for (int x = 40; x < 600; ++x)
                    marks += !close(image.pixelColor(x, y), QColor(255, 255, 255), 8);
            return marks;
        };
        QVERIFY(labelled() > 20);
        plot.setGridVisible(false);
        QCOMPARE(labelled(), 0);
    }

    void flatPlotAreaShowsOnlyThePanel()
    {
        RealtimePlotWidget plot;
        // The margins take 60 of the 62 pixels. An area this flat is not drawn at all, so even its
        // background and frame must be absent.
        plot.resize(PlotWidth, 62); // plot area 2 pixels high
        plot.appendSamples({1, 2, 3});
        const QImage image = plot.grab().toImage();
        for (int x = 40; x < 580; x += 7)
            for (int y = 4; y < 58; y += 3)
                QVERIFY2(close(image.pixelColor(x, y), QColor(255, 255, 255), 2),
                         qPrintable(QStringLiteral("%1,%2 %3").arg(x).arg(y).arg(describe(image.pixelColor(x, y)))));
    }

    void tooltipFlipsNearTheEdges_data()
    {
        QTest::addColumn<QPointF>("pointer");
        QTest::addColumn<bool>("leftOfPointer");
        QTest::addColumn<bool>("belowPointer");
        QTest::newRow("middle") << QPointF(300, 200) << false << false;
        QTest::newRow("right edge") << QPointF(540, 200) << true << false;
        QTest::newRow("top edge") << QPointF(300, 40) << false << true;
    }

    void tooltipFlipsNearTheEdges()
    {
        QFETCH(QPointF, pointer);
        QFETCH(bool, leftOfPointer);
        QFETCH(bool, belowPointer);
        Shown shown;
        RealtimePlotWidget &plot = shown.plot;
        plot.setLegendVisible(false);
        plot.setGridVisible(false);
        plot.setFillVisible(false);
        sendMouse(&plot, QEvent::MouseMove, pointer, Qt::NoButton, Qt::NoButton);
        const QImage image = plot.grab().toImage();
        // The box is drawn in the panel colour (white) over the plot background.
        // Points in the box's padding, clear of its text.
        const int dx = leftOfPointer ? -13 : 13;
        const int dy = belowPointer ? 12 : -12;
        const QPoint inside = (pointer + QPointF(dx, dy)).toPoint();
        const QPoint mirrored = (pointer + QPointF(-dx, -dy)).toPoint();
        QVERIFY2(close(image.pixelColor(inside), QColor(255, 255, 255), 6), qPrintable(describe(image.pixelColor(inside))));
        QVERIFY2(close(image.pixelColor(mirrored), QColor(248, 250, 252), 2), qPrintable(describe(image.pixelColor(mirrored))));
        // The same point must then show the plot background, which proves that the white came from
        // the box.
        plot.setCrosshairVisible(false);
        const QImage hidden = plot.grab().toImage();
        QVERIFY(close(hidden.pixelColor(inside), QColor(248, 250, 252), 2));
    }

    // The panel comes from a kept image: around the plot area it is what drawing the rounded
    // panel directly gives, also after the theme or the size changed.
    void panelMatchesTheDirectDrawing_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("resized");
        QTest::newRow("light") << false << QSize();
        QTest::newRow("dark after light") << true << QSize();
        QTest::newRow("resized") << false << QSize(420, 230);
    }

    void panelMatchesTheDirectDrawing()
    {
        QFETCH(bool, dark);
        QFETCH(QSize, resized);
        RealtimePlotWidget plot;
        plot.resize(PlotWidth, PlotHeight);
        plot.setLegendVisible(false);
        plot.setGridVisible(false);
        plot.setValueTagsVisible(false);
        // The green ground shows through at the rounded corners and the soft edge, so an error in
        // the kept image's alpha changes the result.
        auto rendered = [&plot] {
            QImage image(plot.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(90, 140, 60));
            plot.render(&image, QPoint(), QRegion(), QWidget::DrawChildren); // no window background
            return image;
        };
        rendered(); // fills the kept image in the light theme
        ThemeManager::instance()->setTheme(dark ? Theme::Dark : Theme::Light);
        // A default QSize is invalid, so the first two rows keep the size.
        if (resized.isValid())
            plot.resize(resized);
        const QImage image = rendered();
        QImage expected(plot.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(QColor(90, 140, 60));
        {
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(dark ? QColor(32, 32, 32) : QColor(255, 255, 255));
            painter.drawRoundedRect(QRectF(expected.rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        }
        // The area with its frame, and two pixels around it, is left out, as the reference picture
        // has the panel alone. The grid is off, so no labels stand in the margins either.
        const QRect around = plot.plotArea().toRect().adjusted(-2, -2, 2, 2);
        int worst = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                if (around.contains(x, y))
                    continue;
                const QColor a = image.pixelColor(x, y);
                const QColor b = expected.pixelColor(x, y);
                worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                  std::abs(a.blue() - b.blue())});
            }
        // One step in a channel is allowed, because blending by way of an image rounds once more
        // than drawing directly.
        QVERIFY2(worst <= 1, qPrintable(QStringLiteral("off by %1").arg(worst)));
    }
};

// Supplies main() with a QApplication, which widgets need. The moc file is included because the
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestRealtimePlotWidget)
#include "tst_realtimeplotwidget.moc"
