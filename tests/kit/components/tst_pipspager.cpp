/*
 * Checks a pager that shows a row of page dots through a sliding window, with an arrow at either
 * end. Most tests never show the widget: they ask which children would be visible, set the scroll
 * animation's time by hand and send hover events directly, so they wait for neither a window nor a
 * clock. The expected sizes follow one rule: a dot takes 12 pixels, and the pager's length is 12
 * for each visible dot plus 30. The scroll offset is counted in dots, not in pixels. Only the
 * click test puts the pager on the screen.
 */
#include "kit/common/sabletranslator.h"
#include "kit/common/thememanager.h"
#include "kit/components/navigation/pipspager.h"
#include "kit/kittest.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace SableQt;

namespace {

// Jumps a running scroll to its end, which also stops it. The 500 is the animation's duration,
// checked in constructsWithoutDotsOrArrows(); if that grew, this would stop short of the end. An
// index change that needs no scroll leaves nothing to finish.
void finishScroll(PipsPager &pager)
{
    if (pager.scrollAnimation()->state() == QAbstractAnimation::Running)
        pager.scrollAnimation()->setCurrentTime(500);
}

// Returns the indexes of the dots that are not hidden. isVisibleTo() tells what would show if the
// pager did; isVisible() would be false for every dot of a pager that is not on the screen.
QList<int> shownDots(PipsPager &pager)
{
    QList<int> shown;
    const QList<QToolButton *> dots = pager.dots();
    for (int k = 0; k < dots.size(); ++k)
        if (dots.at(k)->isVisibleTo(&pager))
            shown.append(k);
    return shown;
}

// sendEvent() delivers at once, so the pager has handled the hover when this returns, and the real
// pointer plays no part.
void hoverPager(PipsPager &pager, bool inside)
{
    if (inside) {
        QEnterEvent event(QPointF(5, 5), pager.mapToGlobal(QPointF(5, 5)), pager.mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(&pager, &event);
    } else {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(&pager, &event);
    }
}

} // namespace

class TestPipsPager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kittest::isolateDesktopSettings(); }
    // The theme manager is shared by the tests, so the theme is set again before each one.
    void init() { ThemeManager::instance()->setTheme(Theme::Light); }

    void constructsWithoutDotsOrArrows()
    {
        // Built by way of the meta-object, which works only if the constructor taking a parent is
        // invokable. Without a match the result is null, and the check of the cast below fails.
        std::unique_ptr<QObject> object(PipsPager::staticMetaObject.newInstance(Q_ARG(QWidget *, nullptr)));
        auto *pager = qobject_cast<PipsPager *>(object.get());
        QVERIFY(pager);
        QCOMPARE(pager->orientation(), Qt::Horizontal);
        QCOMPARE(pager->pageNumber(), 0);
        QCOMPARE(pager->visibleNumber(), 5);
        // With no pages there is no current one, and -1 stands for that.
        QCOMPARE(pager->currentIndex(), -1);
        QCOMPARE(pager->previousButtonDisplayMode(), PipsScrollButtonDisplayMode::Never);
        QVERIFY(pager->dots().isEmpty());
        QVERIFY(!pager->previousButton()->isVisibleTo(pager));
        QVERIFY(!pager->nextButton()->isVisibleTo(pager));
        // Five dots of 12 and 30 more: 5 * 12 + 30 = 90.
        QCOMPARE(pager->sizeHint(), QSize(90, 12));
        // Five is just the default here: until a visible number is written, the length is a hint
        // and the width stays free. lengthIsFixedOnceANumberIsWritten() covers the other case.
        QCOMPARE(pager->minimumWidth(), 0);
        QCOMPARE(pager->maximumWidth(), QWIDGETSIZE_MAX);
        QCOMPARE(pager->height(), 12);
        // Even without dots the container keeps the size of one.
        QCOMPARE(pager->pipContainer()->size(), QSize(12, 12));
        QCOMPARE(pager->property("sqw").toString(), QStringLiteral("PipsPager"));
        QCOMPARE(pager->scrollAnimation()->duration(), 500);
        QCOMPARE(pager->scrollAnimation()->easingCurve().type(), QEasingCurve::OutCubic);
        QCOMPARE(pager->previousButton()->property("displayMode").toString(), QStringLiteral("Never"));
        QCOMPARE(pager->previousButton()->toolTip(), QStringLiteral("Previous Page"));

        std::unique_ptr<QObject> vertical(VerticalPipsPager::staticMetaObject.newInstance(Q_ARG(QWidget *, nullptr)));
        QCOMPARE(qobject_cast<PipsPager *>(vertical.get())->sizeHint(), QSize(12, 90));
        QCOMPARE(qobject_cast<PipsPager *>(vertical.get())->orientation(), Qt::Vertical);
    }

    // The start is the current page less half the visible number, rounded down, held between 0 and
    // pages less visible. For 10/5 at 6 that is 6 - 2 = 4; at 9 it would be 7, but the last full
    // window starts at 5.
    void windowKeepsTheCurrentPageInView_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("visible");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("start");
        QTest::newRow("10/5 at 9") << 10 << 5 << 9 << 5;
        QTest::newRow("10/5 at 2") << 10 << 5 << 2 << 0;
        QTest::newRow("10/5 at 3") << 10 << 5 << 3 << 1;
        QTest::newRow("10/5 at 6") << 10 << 5 << 6 << 4;
        // An even window cannot be centred: 5 - 2 = 3 shows pages 3 to 6, two before the current
        // page and one after it.
        QTest::newRow("10/4 at 5") << 10 << 4 << 5 << 3;
        // Fewer pages than places: the window stays at 0, though pages less visible is negative.
        QTest::newRow("3/5 at 2") << 3 << 5 << 2 << 0;
        QTest::newRow("10/1 at 7") << 10 << 1 << 7 << 7;
        QTest::newRow("8/8 at 7") << 8 << 8 << 7 << 0;
    }

    void windowKeepsTheCurrentPageInView()
    {
        QFETCH(int, pages);
        QFETCH(int, visible);
        QFETCH(int, current);
        QFETCH(int, start);
        PipsPager pager;
        pager.setVisibleNumber(visible);
        pager.setPageNumber(pages);
        // Asked before the index is set: the answer depends on the page passed in, not on the
        // current one.
        QCOMPARE(pager.windowStart(current), start);
        pager.setCurrentIndex(current);
        finishScroll(pager);
        QCOMPARE(pager.pipScrollOffset(), double(start));
        QList<int> expected;
        // The smaller number bounds the row: 3 pages in 5 places give dots 0 to 2.
        for (int k = start; k < start + std::min(visible, pages); ++k)
            expected.append(k);
        QCOMPARE(shownDots(pager), expected);
        // The window's first dot sits at the container's start.
        QCOMPARE(pager.dots().at(start)->pos(), QPoint(0, 0));
        QVERIFY(pager.dots().at(current)->isChecked());
        QCOMPARE(pager.dots().at(current)->property("current").toBool(), true);
        QCOMPARE(pager.windowStart(-1), 0);
    }

    void windowSlidesWithTheAnimation()
    {
        PipsPager pager;
        pager.setPageNumber(10);
        pager.setCurrentIndex(9);
        QCOMPARE(pager.scrollAnimation()->state(), QAbstractAnimation::Running);
        // Back to the start, whatever time has passed since the scroll began. No event loop runs
        // in this test, so the running animation does not overwrite the offset set by hand below.
        pager.scrollAnimation()->setCurrentTime(0);
        QCOMPARE(pager.pipScrollOffset(), 0.0);
        pager.setPipScrollOffset(2.5);
        // Dots move by whole pixels; the shown window starts at the rounded offset.
        QCOMPARE(pager.dots().at(0)->x(), -30);
        QCOMPARE(shownDots(pager), (QList<int>{3, 4, 5, 6, 7}));
    }

    void pageNumberMovesTheIndex()
    {
        PipsPager pager;
        // Both signals write into one list, which shows their order; two separate spies could not.
        QList<QString> order;
        connect(&pager, &PipsPager::pageNumberChanged, this, [&](int n) { order.append(QStringLiteral("pages %1").arg(n)); });
        connect(&pager, &PipsPager::currentIndexChanged, this, [&](int i) { order.append(QStringLiteral("index %1").arg(i)); });
        pager.setPageNumber(3);
        // The first pages move the index from -1 to 0, and the number is announced before the
        // index.
        QCOMPARE(order, (QList<QString>{"pages 3", "index 0"}));
        QCOMPARE(pager.dots().size(), 3);
        // The tool tip counts from 1, the pageIndex property from 0.
        QCOMPARE(pager.dots().at(1)->toolTip(), QStringLiteral("Page 2"));
        QCOMPARE(pager.dots().at(1)->property("pageIndex").toInt(), 1);
        QCOMPARE(pager.dots().at(1)->size(), QSize(12, 12));
        QCOMPARE(pager.pipContainer()->size(), QSize(36, 12));

        pager.setPageNumber(8);
        pager.setCurrentIndex(6);
        order.clear();
        // Page 6 no longer exists among four, so the index falls back to the last one, 3.
        pager.setPageNumber(4);
        QCOMPARE(order, (QList<QString>{"pages 4", "index 3"}));
        QCOMPARE(pager.pipContainer()->size(), QSize(48, 12));
        order.clear();
        pager.setPageNumber(0);
        QCOMPARE(pager.currentIndex(), -1);
        QCOMPARE(pager.pipContainer()->size(), QSize(12, 12));
        // A negative number counts as 0, which is already set, so the list below gains no third
        // entry.
        pager.setPageNumber(-4);
        QCOMPARE(pager.pageNumber(), 0);
        QCOMPARE(order, (QList<QString>{"pages 0", "index -1"}));
    }

    void oldDotsAreDeletedLater()
    {
        PipsPager pager;
        pager.setPageNumber(2);
        // Changing the number of pages builds new dots. The old one has left the list at once but
        // is deleted from the event loop; the QPointer turns null when that happens.
        QPointer<QToolButton> old = pager.dots().first();
        pager.setPageNumber(3);
        QVERIFY(!pager.dots().contains(old.data()));
        QTRY_VERIFY(!old);
    }

    void lengthIsFixedOnceANumberIsWritten()
    {
        PipsPager pager;
        // Zero is raised to 1, and writing a number fixes the length: 12 + 30 = 42 as both minimum
        // and maximum.
        pager.setVisibleNumber(0);
        QCOMPARE(pager.visibleNumber(), 1);
        QCOMPARE(pager.minimumWidth(), 42);
        QCOMPARE(pager.maximumWidth(), 42);
        QSignalSpy visible(&pager, &PipsPager::visibleNumberChanged);
        // Already 1, so nothing is announced.
        pager.setVisibleNumber(1);
        QCOMPARE(visible.count(), 0);
        pager.setVisibleNumber(6);
        QCOMPARE(visible.count(), 1);
        QCOMPARE(pager.maximumWidth(), 102);
        QSignalSpy orientation(&pager, &PipsPager::orientationChanged);
        // The fixed length, 6 * 12 + 30 = 102, moves from the width to the height, and the width
        // becomes one dot.
        pager.setOrientation(Qt::Vertical);
        QCOMPARE(orientation.count(), 1);
        QCOMPARE(orientation.at(0).at(0).toInt(), int(Qt::Vertical));
        QCOMPARE(pager.maximumHeight(), 102);
        QCOMPARE(pager.maximumWidth(), 12);
        pager.setPageNumber(10);
        QCOMPARE(pager.pipContainer()->size(), QSize(12, 72));
        pager.setCurrentIndex(9);
        finishScroll(pager);
        // The window starts at 10 - 6 = 4, so dot 4 is at the top and dot 9 is five dots lower, at
        // 60.
        QCOMPARE(pager.dots().at(4)->pos(), QPoint(0, 0));
        QCOMPARE(pager.dots().at(9)->pos(), QPoint(0, 60));
    }

    void indexStopsAtTheEnds()
    {
        PipsPager pager;
        pager.setPageNumber(3);
        // Made after the pages are set, so the move from -1 to 0 is not counted.
        QSignalSpy index(&pager, &PipsPager::currentIndexChanged);
        // Three calls that change nothing: there is no page before 0, index 3 is past the last
        // page, and 0 is already current.
        pager.scrollPrevious();
        pager.setCurrentIndex(3);
        pager.setCurrentIndex(0);
        QCOMPARE(index.count(), 0);
        pager.scrollNext();
        pager.scrollNext();
        // The third step finds no page after 2, so three calls give two signals.
        pager.scrollNext();
        QCOMPARE(pager.currentIndex(), 2);
        QCOMPARE(index.count(), 2);
    }

    // An arrow shows when its mode allows it and there is a page on its side. The test changes one
    // of the two at a time.
    void arrowsFollowTheirModes()
    {
        PipsPager pager;
        pager.setPageNumber(3);
        pager.setPreviousButtonDisplayMode(PipsScrollButtonDisplayMode::OnHover);
        pager.setNextButtonDisplayMode(PipsScrollButtonDisplayMode::OnHover);
        QCOMPARE(pager.nextButton()->property("displayMode").toString(), QStringLiteral("OnHover"));
        QVERIFY(!pager.nextButton()->isVisibleTo(&pager));
        hoverPager(pager, true);
        QVERIFY(pager.isHover());
        // Page 0: no previous arrow.
        QVERIFY(!pager.previousButton()->isVisibleTo(&pager));
        QVERIFY(pager.nextButton()->isVisibleTo(&pager));
        // The last page, still hovered: the arrows change places.
        pager.setCurrentIndex(2);
        QVERIFY(pager.previousButton()->isVisibleTo(&pager));
        QVERIFY(!pager.nextButton()->isVisibleTo(&pager));
        hoverPager(pager, false);
        QVERIFY(!pager.previousButton()->isVisibleTo(&pager));
        // Always drops the need for a hover, but not for a page to go to.
        pager.setPreviousButtonDisplayMode(PipsScrollButtonDisplayMode::Always);
        QVERIFY(pager.previousButton()->isVisibleTo(&pager));
        // A value outside the enum gets a name too, that of Never.
        QCOMPARE(pipsScrollButtonDisplayModeName(PipsScrollButtonDisplayMode(7)), QStringLiteral("Never"));
    }

    void clickingDotsAndArrowsPages()
    {
        PipsPager pager;
        pager.setPageNumber(4);
        pager.setNextButtonDisplayMode(PipsScrollButtonDisplayMode::Always);
        pager.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pager));
        QTest::mouseClick(pager.dots().at(2), Qt::LeftButton);
        QCOMPARE(pager.currentIndex(), 2);
        QTest::mouseClick(pager.nextButton(), Qt::LeftButton);
        QCOMPARE(pager.currentIndex(), 3);
        // The last page is reached, so the arrow hides although its mode is Always.
        QVERIFY(!pager.nextButton()->isVisible());
    }

    void dotsPaintTheirState()
    {
        PipsPager pager;
        pager.setPageNumber(2);
        // grab() paints a widget without showing it, so the pixels can be read here.
        const QImage current = pager.dots().at(0)->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage other = pager.dots().at(1)->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // Radius 3 for the current page, 2 for the others: the pixel 2.5 from the centre differs.
        QVERIFY(qGray(current.pixel(6, 3)) + 40 < qGray(other.pixel(6, 3)));
        // The dot's centre against its corner: this proves that the smaller dot is painted at all,
        // since the check above would also pass if it were missing.
        QVERIFY(qGray(other.pixel(6, 6)) + 40 < qGray(other.pixel(1, 1)));
    }

    void textsAreTranslated()
    {
        // The translators are asked directly and not installed, so the application's language
        // stays as it is for the other tests.
        SableTranslator translator;
        QVERIFY(translator.load(QLocale(QStringLiteral("zh_CN"))));
        QCOMPARE(translator.translate("SableQt::PipsPager", "Page %1"), QStringLiteral("第 %1 页"));
        QCOMPARE(translator.translate("SableQt::PipsPager", "Next Page"), QStringLiteral("下一页"));
        // A second translator, since Hong Kong's texts use traditional characters and the ones
        // above are simplified.
        SableTranslator traditional;
        QVERIFY(traditional.load(QLocale(QStringLiteral("zh_HK"))));
        QCOMPARE(traditional.translate("SableQt::PipsPager", "Previous Page"), QStringLiteral("上一頁"));
    }
};

QTEST_MAIN(TestPipsPager)
#include "tst_pipspager.moc"
