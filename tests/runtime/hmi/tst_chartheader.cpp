// The chart header: wrapping of title and entries and the heights that follow, reserved entry
// widths that only grow, clicks, and what it paints, alone and above a chart plot.
#include "kit/common/laidouttext.h"
#include "kit/common/thememanager.h"
#include "kit/kittest.h"
#include "runtime/hmi/charts/chartheader.h"
#include "runtime/hmi/charts/chartplot.h"
#include "runtime/hmi/charts/realtimechartwidget.h"
#include "runtime/hmi/runtimesurface.h"
#include "runtime/hmi/widgetregistry.h"
#include "runtime/hmi/displaytestkit.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

using namespace vtl;
using SableQt::Theme;
using SableQt::ThemeManager;

namespace {

QFont pointFont(const QWidget &w, int points)
{
    QFont f = w.font();
    f.setPointSize(points);
    return f;
}

// The row height: the taller line of the title and the entry fonts, plus 6.
double rowHeight(const QWidget &w)
{
    return std::ceil(std::max(QFontMetricsF(pointFont(w, 10)).height(), QFontMetricsF(pointFont(w, 9)).height())) + 6;
}

double entryWidth(const QWidget &w, const QString &text)
{
    return QFontMetricsF(pointFont(w, 9)).horizontalAdvance(text);
}

QList<ChartLegendEntry> sameEntries(int n, const QString &value = QStringLiteral("1.5"))
{
    QList<ChartLegendEntry> entries;
    for (int i = 0; i < n; ++i)
        entries.append({QStringLiteral("Curve%1").arg(i), value, chartPaletteColor(i), false, true});
    return entries;
}

bool sendPress(QWidget *w, QPointF pos, Qt::MouseButton button)
{
    QMouseEvent event(QEvent::MouseButtonPress, pos, w->mapToGlobal(pos), button, button, Qt::NoModifier);
    event.ignore();
    QApplication::sendEvent(w, &event);
    return event.isAccepted();
}

bool close(const QColor &a, const QColor &b, int tolerance = 16)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// Columns of a sample line (20 pixels from the entry's left edge, on its middle rows) that
// show a colour.
int lineHits(const QImage &image, const QRectF &entry, const QColor &color)
{
    const int y = int(entry.center().y());
    int hits = 0;
    for (int x = int(entry.left()); x < int(entry.left()) + 20; ++x) {
        bool hit = false;
        for (int dy = -1; dy <= 1; ++dy)
            hit = hit || close(image.pixelColor(x, y + dy), color);
        hits += hit;
    }
    return hits;
}

struct PaintCount : QObject
{
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

struct LayoutRequests : QObject
{
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::LayoutRequest;
        return false;
    }
};

// A widget of one flat colour on the page, at the given place.
void flatWidget(QWidget *page, const QColor &colour, const QRect &geometry)
{
    auto *widget = new QWidget(page);
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setGeometry(geometry);
}

// A realtime chart with the given title on the page, at the given place; null if none is made.
RealtimeChartWidget *chartOnPage(QWidget *page, const QString &title, const QRect &geometry)
{
    HmiWidget *made = createWidget(QStringLiteral("RealtimeChart"), {{QStringLiteral("title"), title}}, nullptr, QString());
    auto *chart = dynamic_cast<RealtimeChartWidget *>(made);
    if (!chart) {
        delete made;
        return nullptr;
    }
    chart->setParent(page);
    chart->setGeometry(geometry);
    return chart;
}

class PressCounter : public QWidget
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

} // namespace

class TestChartHeader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        ThemeManager::instance()->setTheme(Theme::Light);
    }

    void cleanup() { ThemeManager::instance()->setTheme(Theme::Light); }

    void emptyHeaderTakesNoRoom()
    {
        ChartHeader header;
        QVERIFY(header.hasHeightForWidth());
        QVERIFY(header.sizePolicy().hasHeightForWidth());
        QCOMPARE(header.sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
        QCOMPARE(header.sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
        QCOMPARE(header.heightForWidth(400), 0);
        QCOMPARE(header.sizeHint(), QSize(8, 0));
        QCOMPARE(header.minimumSizeHint(), QSize(0, 0));
        QCOMPARE(header.textColor(), QColor(32, 32, 32));
        const ChartHeaderLayout layout = header.computeLayout(400);
        QVERIFY(layout.titleRect.isNull());
        QVERIFY(layout.entryRects.isEmpty());
    }

    void titleTakesOneRow()
    {
        ChartHeader header;
        header.resize(400, 40);
        header.setTitle(QStringLiteral("实时曲线"));
        const double r = rowHeight(header);
        const double titleWidth = QFontMetricsF(pointFont(header, 10)).horizontalAdvance(header.title());
        const ChartHeaderLayout layout = header.computeLayout(400);
        QCOMPARE(layout.titleRect, QRectF(8, 2, titleWidth, r));
        QCOMPARE(layout.height, int(r + 4));
        QCOMPARE(header.heightForWidth(10), int(r + 4)); // never wrapped, even when too wide
        QCOMPARE(header.sizeHint(), QSize(int(std::ceil(8 + titleWidth)) + 8, int(r + 4)));
        int clicks = 0;
        header.entryClicked = [&clicks](int) { ++clicks; };
        QVERIFY(sendPress(&header, layout.titleRect.center(), Qt::LeftButton));
        QCOMPARE(clicks, 0);
    }

    // A refresh and a paint each lay the header out again: the title's width and the rows'
    // height are measured once while title and font stay, and anew for a new title or font,
    // which lays it out as a header made with them.
    void theTitleIsMeasuredOnceWhileItAndTheFontStay_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("nothing") << QString();
        QTest::newRow("a new title") << QStringLiteral("title");
        QTest::newRow("a new font") << QStringLiteral("font");
    }
    void theTitleIsMeasuredOnceWhileItAndTheFontStay()
    {
        QFETCH(QString, change);
        const auto entries = [](int reading) {
            ChartLegendEntry e;
            e.name = QStringLiteral("Temperature");
            e.value = QString::number(reading);
            e.color = Qt::red;
            return QList<ChartLegendEntry>{e};
        };
        ChartHeader header;
        header.resize(400, 40);
        header.setTitle(QStringLiteral("实时曲线"));
        header.setEntries(entries(0));
        header.computeLayout(400);
        const int once = header.layoutMeasurements();
        for (int reading = 1; reading < 6; ++reading) {
            header.setEntries(entries(reading));
            header.computeLayout(400);
            header.heightForWidth(300);
        }
        QCOMPARE(header.layoutMeasurements(), once);

        ChartHeader fresh;
        fresh.resize(400, 40);
        QFont bold = header.font();
        bold.setBold(true);
        const QString title = change == QLatin1String("title") ? QStringLiteral("Boiler 2 temperature") : header.title();
        if (change == QLatin1String("font")) {
            header.setFont(bold);
            fresh.setFont(bold);
        }
        header.setTitle(title);
        fresh.setTitle(title);
        fresh.setEntries(entries(5));
        const ChartHeaderLayout layout = header.computeLayout(400);
        const ChartHeaderLayout expected = fresh.computeLayout(400);
        QCOMPARE(layout.titleRect, expected.titleRect);
        QCOMPARE(layout.height, expected.height);
        QCOMPARE(header.layoutMeasurements(), once + (change.isEmpty() ? 0 : 1));
    }

    void entriesWrapIntoRows_data()
    {
        QTest::addColumn<bool>("withTitle");
        QTest::addColumn<int>("perRow"); // entries that fit in one row at the tested width
        QTest::addColumn<int>("slack");  // pixels added to (or taken from) that width
        QTest::addColumn<int>("rows");
        QTest::newRow("all eight in one row") << false << 8 << 0 << 1;
        QTest::newRow("one pixel short of eight") << false << 8 << -1 << 2;
        QTest::newRow("four per row") << false << 4 << 0 << 2;
        QTest::newRow("three per row") << false << 3 << 5 << 3;
        QTest::newRow("one per row") << false << 1 << 0 << 8;
        QTest::newRow("narrower than one entry") << false << 1 << -60 << 8;
        QTest::newRow("title and eight") << true << 8 << 0 << 1;
        QTest::newRow("title and four") << true << 4 << 0 << 2;
    }

    void entriesWrapIntoRows()
    {
        QFETCH(bool, withTitle);
        QFETCH(int, perRow);
        QFETCH(int, slack);
        QFETCH(int, rows);
        ChartHeader header;
        header.resize(300, 40);
        if (withTitle)
            header.setTitle(QStringLiteral("Chart"));
        header.setEntries(sameEntries(8));
        const QList<double> widths = header.columnWidths();
        QCOMPARE(widths.size(), 8);
        const double w = widths[0] + 26; // every name equally long
        const double title = withTitle ? QFontMetricsF(pointFont(header, 10)).horizontalAdvance(header.title()) + 20 : 0;
        const int width = int(std::ceil(8 + title + perRow * w + (perRow - 1) * 14 + 8)) + slack;
        const double r = rowHeight(header);

        const ChartHeaderLayout layout = header.computeLayout(width);
        QCOMPARE(layout.entryRects.size(), 8);
        QCOMPARE(layout.height, int(2 + rows * r + 2));
        QCOMPARE(header.heightForWidth(width), layout.height);
        QCOMPARE(layout.entryRects.last().top(), 2 + (rows - 1) * r);
        for (int i = 0; i < 8; ++i) {
            const QRectF e = layout.entryRects[i];
            QCOMPARE(e.width(), w);
            QCOMPARE(e.height(), r);
            // Every row starts at the indent; inside a row entries follow 14 pixels apart.
            if (i > 0 && e.top() == layout.entryRects[i - 1].top())
                QCOMPARE(e.left(), layout.entryRects[i - 1].right() + 14);
            else if (i > 0 || !withTitle)
                QCOMPARE(e.left(), 8.0);
            else
                QCOMPARE(e.left(), 8 + title);
            QVERIFY(e.right() <= width - 8 || e.left() == 8);
        }
        // sizeHint: everything in one row.
        QCOMPARE(header.sizeHint().width(), int(std::ceil(8 + title + 8 * w + 7 * 14)) + 8);
    }

    void layoutFollowsTheWidthInABox()
    {
        // The chart stacks the header over the plot: a narrower chart gets a taller header
        // and a shorter plot.
        QWidget chart;
        auto *box = new QVBoxLayout(&chart);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(2);
        auto *header = new ChartHeader(&chart);
        auto *plot = new ChartPlot(&chart);
        box->addWidget(header, 0);
        box->addWidget(plot, 1);
        header->setTitle(QStringLiteral("Chart"));
        header->setEntries(sameEntries(8));
        chart.resize(1400, 400);
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        QTRY_COMPARE(header->height(), header->heightForWidth(1400));
        const int wide = plot->height();
        const double r = rowHeight(*header);
        QCOMPARE(header->height(), int(r + 4));
        chart.resize(300, 400);
        QTRY_COMPARE(header->height(), header->heightForWidth(300));
        QVERIFY(header->height() >= int(4 * r + 4));
        QCOMPARE(plot->height(), 400 - 2 - header->height());
        QVERIFY(plot->height() < wide);

        // New values that keep the height ask the chart for no new layout; a wrap does.
        QCoreApplication::processEvents();
        LayoutRequests requests;
        chart.installEventFilter(&requests);
        QList<ChartLegendEntry> entries = sameEntries(8, QStringLiteral("-12.5"));
        header->setEntries(entries);
        QCoreApplication::processEvents();
        QCOMPARE(requests.count, 0);
        entries.append(sameEntries(16).mid(8));
        header->setEntries(entries);
        QCoreApplication::processEvents();
        QCOMPARE(requests.count, 1);
        QTRY_COMPARE(header->height(), header->heightForWidth(300));
    }

    void reservedWidthsOnlyGrow()
    {
        ChartHeader header;
        header.resize(1000, 40);
        const QString name = QStringLiteral("Speed");
        QList<ChartLegendEntry> entries = sameEntries(2);
        entries[0].name = name;
        entries[0].value = QStringLiteral("1");
        header.setEntries(entries);
        const double typical = entryWidth(header, name + QStringLiteral(" -0000.00"));
        QCOMPARE(header.columnWidths()[0], typical);
        const double secondAt = header.computeLayout(1000).entryRects[1].left();

        // Values no wider than "-0000.00" leave every entry where it was.
        for (const QString &value : {QStringLiteral("--"), QStringLiteral("-1234.56"), QStringLiteral("0.5")}) {
            entries[0].value = value;
            header.setEntries(entries);
            QCOMPARE(header.columnWidths()[0], typical);
            QCOMPARE(header.computeLayout(1000).entryRects[1].left(), secondAt);
        }
        // A wider value widens its entry once, and the width stays.
        entries[0].value = QStringLiteral("-1.235e+06 来源不唯一");
        header.setEntries(entries);
        const double wide = entryWidth(header, name + QStringLiteral(" ") + entries[0].value);
        QCOMPARE(header.columnWidths()[0], wide);
        entries[0].value = QStringLiteral("1");
        header.setEntries(entries);
        QCOMPARE(header.columnWidths()[0], wide);
        QCOMPARE(header.computeLayout(1000).entryRects[1].left(), 8 + wide + 26 + 14);

        // Fewer entries: the surplus widths stay reserved but nothing is laid out for them.
        header.setEntries(entries.mid(0, 1));
        QCOMPARE(header.columnWidths().size(), 2);
        QCOMPARE(header.computeLayout(1000).entryRects.size(), 1);
    }

    void resetKeepsTheFirstWidths_data()
    {
        QTest::addColumn<int>("keep");
        QTest::addColumn<int>("left");
        QTest::newRow("rebuilt curves: none") << 0 << 0;
        QTest::newRow("compare curves removed: the live ones") << 2 << 2;
        QTest::newRow("more than there are") << 9 << 3;
        QTest::newRow("negative") << -1 << 0;
    }

    void resetKeepsTheFirstWidths()
    {
        QFETCH(int, keep);
        QFETCH(int, left);
        ChartHeader header;
        QList<ChartLegendEntry> entries = sameEntries(3, QStringLiteral("123456789.123456"));
        header.setEntries(entries);
        const QList<double> wide = header.columnWidths();
        header.resetColumnWidths(keep);
        QCOMPARE(header.columnWidths(), wide.mid(0, left));
        QCOMPARE(header.computeLayout(4000).entryRects.size(), left);
        // The next entries measure the dropped indexes from scratch.
        for (ChartLegendEntry &e : entries)
            e.value = QStringLiteral("1");
        header.setEntries(entries);
        const double fresh = entryWidth(header, QStringLiteral("Curve2 -0000.00"));
        QCOMPARE(header.columnWidths()[2], left > 2 ? wide[2] : fresh);
        QVERIFY(fresh < wide[2]);
    }

    // A chart refreshes its header with every sample; the same readings again are neither
    // measured nor painted. A new font or forgotten widths measure them again.
    void repaintsOnlyForNewEntries_data()
    {
        // 0 none, 1 a value, 2 a colour, 3 hidden, 4 one more entry, 5 a bolder font,
        // 6 the widths past the first forgotten
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("repaints");
        QTest::addColumn<bool>("measures");
        QTest::newRow("the same readings") << 0 << false << false;
        QTest::newRow("a new reading") << 1 << true << true;
        QTest::newRow("another colour") << 2 << true << true;
        QTest::newRow("a curve hidden") << 3 << true << true;
        QTest::newRow("one more curve") << 4 << true << true;
        QTest::newRow("a bolder font") << 5 << true << true;
        QTest::newRow("widths forgotten") << 6 << true << true;
    }
    void repaintsOnlyForNewEntries()
    {
        QFETCH(int, change);
        QFETCH(bool, repaints);
        QFETCH(bool, measures);
        ChartHeader header;
        header.resize(500, 60);
        header.setTitle(QStringLiteral("Chart"));
        header.setEntries(sameEntries(3));
        header.show();
        QVERIFY(QTest::qWaitForWindowExposed(&header));
        QCoreApplication::processEvents();
        QList<ChartLegendEntry> entries = sameEntries(3);
        if (change == 1)
            entries[1].value = QStringLiteral("1.6");
        else if (change == 2)
            entries[1].color = Qt::black;
        else if (change == 3)
            entries[1].visible = false;
        else if (change == 4)
            entries = sameEntries(4);
        QFont font = header.font();
        if (change == 5)
            font.setWeight(QFont::Black);
        displaytest::PaintCounter counter;
        header.installEventFilter(&counter);
        header.setFont(font);
        if (change == 6)
            header.resetColumnWidths(1);
        const int measured = header.entryMeasurements();
        for (int i = 0; i < 100; ++i)
            header.setEntries(entries);
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints > 0, repaints);
        QCOMPARE(header.entryMeasurements() - measured, measures ? 1 : 0);
        QCOMPARE(header.columnWidths().size(), entries.size());
    }

    void leftClickTogglesTheEntryUnderIt()
    {
        PressCounter chart;
        auto *header = new ChartHeader(&chart);
        header->resize(300, 100);
        header->setTitle(QStringLiteral("Chart"));
        header->setEntries(sameEntries(5));
        QList<int> clicked;
        header->entryClicked = [&clicked](int i) { clicked.append(i); };
        const ChartHeaderLayout layout = header->computeLayout(300);
        QCOMPARE(layout.entryRects.size(), 5);
        for (int i : {3, 0, 4})
            QVERIFY(sendPress(header, layout.entryRects[i].center(), Qt::LeftButton));
        QCOMPARE(clicked, (QList<int>{3, 0, 4}));
        // A right click, a click on the title, a click on empty strip: swallowed, nothing toggled.
        QVERIFY(sendPress(header, layout.entryRects[1].center(), Qt::RightButton));
        QVERIFY(sendPress(header, layout.titleRect.center(), Qt::LeftButton));
        QVERIFY(sendPress(header, QPointF(299, 99), Qt::LeftButton));
        QCOMPARE(clicked.size(), 3);
        QCOMPARE(chart.presses, 0);
        // Without a callback a click does nothing at all.
        header->entryClicked = nullptr;
        QVERIFY(sendPress(header, layout.entryRects[1].center(), Qt::LeftButton));
    }

    void paintsEntriesFadedAndDashed()
    {
        ChartHeader header;
        header.resize(700, 40);
        header.setTitle(QStringLiteral("Chart"));
        const QColor red(220, 30, 30);
        const QColor green(30, 160, 30);
        const QColor blue(30, 30, 220);
        header.setEntries({{QStringLiteral("live"), QStringLiteral("1"), red, false, true},
                           {QStringLiteral("hidden"), QStringLiteral("2"), green, false, false},
                           {QStringLiteral("compare"), QStringLiteral("3"), blue, true, true}});
        const ChartHeaderLayout layout = header.computeLayout(700);
        QCOMPARE(layout.entryRects.size(), 3);
        QImage image(header.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        header.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());

        // A live entry: a solid line of its colour over its 20 pixels (the ends may fall
        // between pixels).
        QVERIFY(lineHits(image, layout.entryRects[0], red) >= 19);
        // A hidden entry: no curve colour; the line in the text colour at alpha 82.
        QCOMPARE(lineHits(image, layout.entryRects[1], green), 0);
        const double a = 82 / 255.0;
        const QColor faded(int(std::lround(32 * a + 255 * (1 - a))), int(std::lround(32 * a + 255 * (1 - a))),
                           int(std::lround(32 * a + 255 * (1 - a))));
        QVERIFY(lineHits(image, layout.entryRects[1], faded) >= 18);
        // A compare entry: dashed, so part of the line is plain.
        const int dashes = lineHits(image, layout.entryRects[2], blue);
        QVERIFY2(dashes >= 8 && dashes <= 17, qPrintable(QString::number(dashes)));

        // Texts: the live entry's name darker than the hidden one's, both left of their rect.
        auto darkest = [&image](const QRectF &r) {
            int lowest = 255;
            for (int y = int(r.top()); y < int(r.bottom()); ++y)
                for (int x = int(r.left()) + 26; x < int(r.right()); ++x)
                    lowest = std::min(lowest, image.pixelColor(x, y).lightness());
            return lowest;
        };
        QVERIFY(darkest(layout.entryRects[0]) < 90);
        QVERIFY(darkest(layout.entryRects[1]) > 150);
        QVERIFY(darkest(layout.titleRect) < 90);
        // Nothing between the sample line and the text.
        for (int x = int(layout.entryRects[0].left()) + 21; x < int(layout.entryRects[0].left()) + 25; ++x)
            QVERIFY(close(image.pixelColor(x, int(layout.entryRects[0].center().y())), Qt::white));
    }

    void composesWithThePlotInBothThemes_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("text");
        QTest::newRow("light") << false << QColor("#202020");
        QTest::newRow("dark") << true << QColor("#e5e5e5");
    }

    // The legend over a plot as the chart will stack them; with VTL_CHART_SHOTS set to a folder
    // the picture is saved there for looking at.
    void composesWithThePlotInBothThemes()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, text);
        ThemeManager::instance()->setTheme(dark ? Theme::Dark : Theme::Light);
        QWidget chart;
        chart.setAutoFillBackground(true);
        QPalette palette = chart.palette();
        palette.setColor(QPalette::Window, dark ? QColor(32, 32, 32) : QColor(255, 255, 255));
        chart.setPalette(palette);
        auto *box = new QVBoxLayout(&chart);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(2);
        auto *header = new ChartHeader(&chart);
        auto *plot = new ChartPlot(&chart);
        box->addWidget(header, 0);
        box->addWidget(plot, 1);
        header->setTitle(QStringLiteral("实时曲线"));
        header->setTextColor(text);

        const QStringList names = {QStringLiteral("出口温度"), QStringLiteral("Pressure"), QStringLiteral("Flow"),
                                   QStringLiteral("Speed（run1）")};
        QList<QList<double>> live;
        for (int c = 0; c < 3; ++c) {
            QList<double> values;
            for (int i = 0; i < 200; ++i)
                values.append(20 + 10 * c + 8 * std::sin(i * 0.05 + c));
            live.append(values);
        }
        plot->clearSeries();
        for (int c = 0; c < 3; ++c) {
            plot->addSeries(names[c], chartPaletteColor(c));
            plot->setSamples(c, live[c]);
        }
        QList<double> compare;
        for (int i = 0; i < 200; ++i)
            compare.append(35 + 12 * std::cos(i * 0.04));
        plot->curveSamples = live;
        plot->compareCurves = {compare};
        plot->compareColors = {chartPaletteColor(3)};
        plot->setSeriesVisible(2, false);
        plot->fitToData();
        QList<ChartLegendEntry> entries;
        for (int c = 0; c < 3; ++c)
            entries.append({names[c], QString::number(live[c].last(), 'g', 4), chartPaletteColor(c), false,
                            plot->isSeriesVisible(c)});
        entries.append({names[3], QStringLiteral("--"), chartPaletteColor(3), true, true});
        header->setEntries(entries);
        chart.resize(760, 420);
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, QPoint(58 + 250, 150));
        QVERIFY(plot->cursor());
        QTRY_COMPARE(header->height(), header->heightForWidth(760));

        const QImage image = kittest::grabOf(chart);
        const ChartHeaderLayout layout = header->computeLayout(header->width());
        for (int c : {0, 1})
            QVERIFY(lineHits(image, layout.entryRects[c], chartPaletteColor(c)) >= 19);
        QCOMPARE(lineHits(image, layout.entryRects[2], chartPaletteColor(2)), 0);
        const int dashes = lineHits(image, layout.entryRects[3], chartPaletteColor(3));
        QVERIFY2(dashes >= 8 && dashes <= 17, qPrintable(QString::number(dashes)));
        // The title in the text colour somewhere.
        bool titled = false;
        for (int y = int(layout.titleRect.top()); y < int(layout.titleRect.bottom()) && !titled; ++y)
            for (int x = int(layout.titleRect.left()); x < int(layout.titleRect.right()) && !titled; ++x)
                titled = close(image.pixelColor(x, y), text, 40);
        QVERIFY(titled);

        const QByteArray shots = qgetenv("VTL_CHART_SHOTS");
        if (!shots.isEmpty())
            QVERIFY(image.save(QString::fromLocal8Bit(shots) + (dark ? "/chart-dark.png" : "/chart-light.png")));
    }

    // A new value on a chart lying on a run-time page repaints the header alone, not the chart
    // and page beneath it, with the same pixels as a header the page shows through; a widget
    // beneath the header keeps showing through it.
    void aNewValueRepaintsTheHeaderAlone_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("widgetBeneath");
        QTest::newRow("light") << false << false;
        QTest::newRow("dark") << true << false;
        QTest::newRow("light, a widget beneath") << false << true;
        QTest::newRow("dark, a widget beneath") << true << true;
    }
    void aNewValueRepaintsTheHeaderAlone()
    {
        QFETCH(bool, dark);
        QFETCH(bool, widgetBeneath);
        ThemeManager::instance()->setTheme(dark ? Theme::Dark : Theme::Light);
        RuntimeSurface surface;
        surface.resize(600, 400);
        const QColor beneathColour(200, 30, 30);
        if (widgetBeneath)
            flatWidget(&surface, beneathColour, QRect(20, 10, 560, 30));
        RealtimeChartWidget *chart = chartOnPage(&surface, QStringLiteral("出口温度"), QRect(20, 20, 560, 360));
        QVERIFY(chart);
        surface.show();
        QVERIFY(QTest::qWaitForWindowExposed(&surface));
        ChartHeader *header = chart->header();
        const auto entries = [](const QString &value) {
            return QList<ChartLegendEntry>{{QStringLiteral("Temperature"), value, chartPaletteColor(0), false, true}};
        };
        header->setEntries(entries(QStringLiteral("20.5")));
        QTRY_VERIFY(header->height() > 0);
        QCoreApplication::processEvents();
        QCOMPARE(header->testAttribute(Qt::WA_OpaquePaintEvent), !widgetBeneath);

        PaintCount chartPaints;
        PaintCount headerPaints;
        chart->installEventFilter(&chartPaints);
        header->installEventFilter(&headerPaints);
        header->setEntries(entries(QStringLiteral("21.5")));
        QTRY_VERIFY(headerPaints.count > 0);
        QCoreApplication::processEvents();
        if (!widgetBeneath)
            QCOMPARE(chartPaints.count, 0);

        // The same pixels as the header the page shows through.
        const QRect area(header->mapTo(&surface, QPoint(0, 0)), header->size());
        const QImage shown = surface.grab(area).toImage();
        header->setAttribute(Qt::WA_OpaquePaintEvent, false);
        const QImage through = surface.grab(area).toImage();
        QCOMPARE(shown, through);
        if (widgetBeneath)
            QVERIFY(displaytest::near(shown.pixelColor(shown.width() - 4, 1), beneathColour, 2));
        else
            QVERIFY(displaytest::near(shown.pixelColor(shown.width() - 4, 1), RuntimeSurface::backdropColor(), 0));
    }

    // The header's texts are laid out again only where they change: a new value lays out the
    // entry that shows it, a repaint of the whole with nothing new lays out nothing, and a new
    // font or title lays out what shows in it.
    void aNewValueLaysOutItsEntryAlone_data()
    {
        // 0 the same entries repainted, 1 a value of the second, 2 a bolder font, 3 a new title
        QTest::addColumn<int>("change");
        QTest::addColumn<int>("layouts");
        QTest::newRow("a repaint, nothing new") << 0 << 0;
        QTest::newRow("a new value") << 1 << 1;
        QTest::newRow("a bolder font") << 2 << 4;
        QTest::newRow("a new title") << 3 << 1;
    }
    void aNewValueLaysOutItsEntryAlone()
    {
        QFETCH(int, change);
        QFETCH(int, layouts);
        ChartHeader header;
        header.resize(600, 60);
        header.setTitle(QStringLiteral("Level trend"));
        QList<ChartLegendEntry> entries = sameEntries(3);
        header.setEntries(entries);
        header.show();
        QVERIFY(QTest::qWaitForWindowExposed(&header));
        PaintCount paints;
        header.installEventFilter(&paints);
        header.repaint();
        QCOMPARE(paints.count, 1);
        const int before = SableQt::LaidOutText::layoutsForTests();
        if (change == 1) {
            entries[1].value = QStringLiteral("2.5");
            header.setEntries(entries);
        } else if (change == 2) {
            QFont font = header.font();
            font.setWeight(QFont::Black);
            header.setFont(font);
            header.setEntries(entries);
        } else if (change == 3) {
            header.setTitle(QStringLiteral("Flow trend"));
        }
        header.repaint();
        QCOMPARE(paints.count, 2);
        QCOMPARE(SableQt::LaidOutText::layoutsForTests() - before, layouts);
    }

    // A new value repaints the entry that shows it, not the strip beside it: a translucent widget
    // lying over the header's right end (a card over the chart's top) gets no paint, and what
    // the window shows is what a paint of the whole gives. An entry that grows moves the ones
    // after it, and the strip is painted whole.
    void aNewValueRepaintsItsEntryAlone_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("widgetBeneath");
        QTest::addColumn<int>("changed");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("overPainted");
        QTest::newRow("light, the first") << false << false << 0 << QStringLiteral("21.5") << false;
        QTest::newRow("dark, the first") << true << false << 0 << QStringLiteral("21.5") << false;
        QTest::newRow("light, the second") << false << false << 1 << QStringLiteral("7.25") << false;
        QTest::newRow("dark, the second, a widget beneath") << true << true << 1 << QStringLiteral("7.25") << false;
        QTest::newRow("light, the first, a widget beneath") << false << true << 0 << QStringLiteral("21.5") << false;
        QTest::newRow("light, the first grows") << false << false << 0 << QStringLiteral("-123456789.5") << true;
        QTest::newRow("dark, the first grows") << true << false << 0 << QStringLiteral("-123456789.5") << true;
    }
    void aNewValueRepaintsItsEntryAlone()
    {
        QFETCH(bool, dark);
        QFETCH(bool, widgetBeneath);
        QFETCH(int, changed);
        QFETCH(QString, value);
        QFETCH(bool, overPainted);
        ThemeManager::instance()->setTheme(dark ? Theme::Dark : Theme::Light);
        RuntimeSurface surface;
        surface.resize(700, 300);
        if (widgetBeneath)
            flatWidget(&surface, QColor(200, 30, 30), QRect(10, 10, 680, 30));
        RealtimeChartWidget *chart = chartOnPage(&surface, QStringLiteral("Level trend"), QRect(20, 20, 660, 260));
        QVERIFY(chart);
        // Translucent, lying over the header's right end and the plot's top.
        struct Over : QWidget
        {
            using QWidget::QWidget;
            void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(40, 120, 220, 90)); }
        };
        auto *over = new Over(&surface);
        over->setGeometry(480, 0, 200, 70);
        surface.show();
        QVERIFY(QTest::qWaitForWindowExposed(&surface));
        ChartHeader *header = chart->header();
        QList<ChartLegendEntry> entries{{QStringLiteral("Level"), QStringLiteral("20.5"), chartPaletteColor(0), false, true},
                                        {QStringLiteral("Temperature"), QStringLiteral("6.75"), chartPaletteColor(1), false, true}};
        header->setEntries(entries);
        QTRY_VERIFY(header->height() > 0);
        QTest::qWait(20);
        QCoreApplication::processEvents();
        const ChartHeaderLayout layout = header->computeLayout(header->width());
        QCOMPARE(layout.entryRects.size(), 2);
        QVERIFY(header->mapTo(&surface, layout.entryRects.last().topRight().toPoint()).x() + 20 < over->x());
        QVERIFY(over->geometry().intersects(QRect(header->mapTo(&surface, QPoint(0, 0)), header->size())));

        PaintCount overPaints;
        PaintCount headerPaints;
        over->installEventFilter(&overPaints);
        header->installEventFilter(&headerPaints);
        entries[changed].value = value;
        header->setEntries(entries);
        QTRY_VERIFY(headerPaints.count > 0);
        QCoreApplication::processEvents();
        QCOMPARE(overPaints.count > 0, overPainted);

        // What the window holds now against a paint of the whole.
        const QImage whole = surface.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage shown = surface.screen()
                                 ->grabWindow(surface.winId(), 0, 0, surface.width(), surface.height())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), whole.size());
        int differing = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                differing += shown.pixel(x, y) != whole.pixel(x, y);
        QCOMPARE(differing, 0);
    }
};

QTEST_MAIN(TestChartHeader)
#include "tst_chartheader.moc"
