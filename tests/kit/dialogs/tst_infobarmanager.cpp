#include "kit/common/thememanager.h"
#include "kit/components/buttons/button.h"
#include "kit/components/infobar/infobar.h"
#include "kit/components/infobar/infobarmanager.h"
#include "kit/kittest.h"

#include <QApplication>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace SableQt;


namespace {

const int kMargin = 24;
const int kSpacing = 16;

// A parent of a known size with bars of one position; texts of different lengths give bars
// of different heights.
struct Stage
{
    explicit Stage(QSize size = QSize(1000, 700))
    {
        parent.resize(size);
        parent.show();
    }
    InfoBar *add(InfoBarPosition position, int lines = 1)
    {
        QStringList text;
        for (int i = 0; i < lines; ++i)
            text << QStringLiteral("line %1 of the bar").arg(i + 1);
        return InfoBar::info(QStringLiteral("Title"), text.join(QLatin1Char('\n')), Qt::Horizontal, true, -1,
                             position, &parent);
    }
    QWidget parent;
};

// Waits for the slide-in and drop animations of the position to settle.
void settle()
{
    QTest::qWait(320);
}

QPoint expectedPos(InfoBarPosition position, QSize parent, QWidget *bar, int stack)
{
    const int W = parent.width();
    const int H = parent.height();
    const int w = bar->width();
    const int h = bar->height();
    switch (position) {
    case InfoBarPosition::Top:
        return {(W - w) / 2, kMargin + stack};
    case InfoBarPosition::TopLeft:
        return {kMargin, kMargin + stack};
    case InfoBarPosition::TopRight:
        return {W - kMargin - w, kMargin + stack};
    case InfoBarPosition::Bottom:
        return {(W - w) / 2, H - kMargin - h - stack};
    case InfoBarPosition::BottomLeft:
        return {kMargin, H - kMargin - h - stack};
    case InfoBarPosition::BottomRight:
        return {W - kMargin - w, H - kMargin - h - stack};
    case InfoBarPosition::None:
        break;
    }
    return {};
}

} // namespace

class TestInfoBarManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kittest::isolateDesktopSettings(); }

    void managerPerPosition_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("className");
        QTest::newRow("top") << 0 << QStringLiteral("TopInfoBarManager");
        QTest::newRow("top right") << 1 << QStringLiteral("TopRightInfoBarManager");
        QTest::newRow("top left") << 2 << QStringLiteral("TopLeftInfoBarManager");
        QTest::newRow("bottom") << 3 << QStringLiteral("BottomInfoBarManager");
        QTest::newRow("bottom right") << 4 << QStringLiteral("BottomRightInfoBarManager");
        QTest::newRow("bottom left") << 5 << QStringLiteral("BottomLeftInfoBarManager");
        QTest::newRow("none") << 6 << QString();
        QTest::newRow("above") << 7 << QString();
        QTest::newRow("negative") << -1 << QString();
    }

    void managerPerPosition()
    {
        QFETCH(int, position);
        QFETCH(QString, className);
        InfoBarManager *manager = InfoBarManager::managerFor(InfoBarPosition(position));
        if (className.isEmpty()) {
            QCOMPARE(manager, nullptr);
            return;
        }
        QVERIFY(manager);
        QCOMPARE(manager, InfoBarManager::managerFor(InfoBarPosition(position)));
        QVERIFY(QByteArray(typeid(*manager).name()).contains(className.toLatin1()));
        QCOMPARE(manager->spacing(), kSpacing);
        QCOMPARE(manager->margin(), kMargin);
    }

    void stackingPerPosition_data()
    {
        QTest::addColumn<SableQt::InfoBarPosition>("position");
        QTest::addColumn<QPoint>("slideShift"); // start - end for the centred bars; (0, 0): side bars
        QTest::newRow("top") << InfoBarPosition::Top << QPoint(0, -16);
        QTest::newRow("top right") << InfoBarPosition::TopRight << QPoint();
        QTest::newRow("top left") << InfoBarPosition::TopLeft << QPoint();
        QTest::newRow("bottom") << InfoBarPosition::Bottom << QPoint(0, 16);
        QTest::newRow("bottom right") << InfoBarPosition::BottomRight << QPoint();
        QTest::newRow("bottom left") << InfoBarPosition::BottomLeft << QPoint();
    }

    void stackingPerPosition()
    {
        QFETCH(SableQt::InfoBarPosition, position);
        QFETCH(QPoint, slideShift);
        Stage stage;
        InfoBarManager *manager = InfoBarManager::managerFor(position);
        InfoBar *first = stage.add(position, 1);
        InfoBar *second = stage.add(position, 3);
        InfoBar *third = stage.add(position, 2);
        QVERIFY(first->height() != second->height());

        // Slide-in start.
        const QPoint end = manager->pos(third);
        const QPoint start = manager->slideStartPos(third);
        if (!slideShift.isNull())
            QCOMPARE(start, end + slideShift);
        else if (position == InfoBarPosition::TopLeft || position == InfoBarPosition::BottomLeft)
            QCOMPARE(start, QPoint(-third->width(), end.y()));
        else
            QCOMPARE(start, QPoint(stage.parent.width(), end.y()));

        settle();
        const QSize size = stage.parent.size();
        QCOMPARE(first->pos(), expectedPos(position, size, first, 0));
        QCOMPARE(second->pos(), expectedPos(position, size, second, first->height() + kSpacing));
        QCOMPARE(third->pos(),
                 expectedPos(position, size, third, first->height() + second->height() + 2 * kSpacing));
        // An explicit size is used instead of the parent's.
        QCOMPARE(manager->pos(first, QSize(500, 300)), expectedPos(position, QSize(500, 300), first, 0));
    }

    void closingTheMiddleBarMovesOnlyLaterOnes_data()
    {
        QTest::addColumn<SableQt::InfoBarPosition>("position");
        QTest::newRow("top right") << InfoBarPosition::TopRight;
        QTest::newRow("bottom") << InfoBarPosition::Bottom;
    }

    void closingTheMiddleBarMovesOnlyLaterOnes()
    {
        QFETCH(SableQt::InfoBarPosition, position);
        Stage stage;
        InfoBarManager *manager = InfoBarManager::managerFor(position);
        InfoBar *first = stage.add(position, 2);
        InfoBar *middle = stage.add(position, 3);
        InfoBar *last = stage.add(position, 1);
        InfoBar *fourth = stage.add(position, 1);
        settle();
        const QPoint firstAt = first->pos();
        const QPoint middleAt = middle->pos();
        const QPoint lastAt = last->pos();
        const int gap = middle->height() + kSpacing;

        QTest::mouseClick(middle->closeButton(), Qt::LeftButton);
        QVERIFY(!manager->remove(&stage.parent, middle));
        // Under way: the later bars move, the first stays.
        QTest::qWait(80);
        QCOMPARE(first->pos(), firstAt);
        QVERIFY(last->pos() != lastAt);
        QTRY_COMPARE_WITH_TIMEOUT(last->pos(), middleAt.y() < lastAt.y() ? lastAt - QPoint(0, gap)
                                                                         : lastAt + QPoint(0, gap),
                                  1000);
        QCOMPARE(last->pos(), manager->pos(last));
        QCOMPARE(fourth->pos(), manager->pos(fourth));
        QCOMPARE(first->pos(), firstAt);
        // The closed bar deletes itself; the queued re-stack after it changes nothing.
        QTest::qWait(50);
        QCOMPARE(last->pos(), manager->pos(last));
    }

    void closingTheFirstBarMovesTheOthers()
    {
        Stage stage;
        InfoBarManager *manager = InfoBarManager::managerFor(InfoBarPosition::TopLeft);
        InfoBar *first = stage.add(InfoBarPosition::TopLeft, 2);
        InfoBar *second = stage.add(InfoBarPosition::TopLeft, 1);
        InfoBar *third = stage.add(InfoBarPosition::TopLeft, 1);
        settle();
        first->close();
        settle();
        QCOMPARE(second->pos(), QPoint(kMargin, kMargin));
        QCOMPARE(third->pos(), QPoint(kMargin, kMargin + second->height() + kSpacing));
        QCOMPARE(third->pos(), manager->pos(third));
    }

    // Notices come and go while others still drop into their places: a bar added meanwhile
    // has no place to drop to yet, so nothing may start moving it, and every bar ends stacked.
    void barsAddedWhileOthersDropEndStacked_data()
    {
        QTest::addColumn<SableQt::InfoBarPosition>("position");
        QTest::newRow("top") << InfoBarPosition::Top;
        QTest::newRow("bottom left") << InfoBarPosition::BottomLeft;
    }

    void barsAddedWhileOthersDropEndStacked()
    {
        QFETCH(SableQt::InfoBarPosition, position);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("animation")));
        Stage stage;
        QPointer<InfoBar> first = stage.add(position, 2);
        QPointer<InfoBar> second = stage.add(position, 1);
        QPointer<InfoBar> third = stage.add(position, 3);
        first->close();
        QPointer<InfoBar> fourth = stage.add(position, 1);
        QTest::qWait(50);
        second->close();
        QPointer<InfoBar> fifth = stage.add(position, 2);
        settle();
        QTRY_VERIFY(!first && !second);
        QVERIFY(third && fourth && fifth);
        QCOMPARE(third->pos(), expectedPos(position, stage.parent.size(), third, 0));
        QCOMPARE(fourth->pos(), expectedPos(position, stage.parent.size(), fourth, third->height() + kSpacing));
        QCOMPARE(fifth->pos(), expectedPos(position, stage.parent.size(), fifth,
                                           third->height() + fourth->height() + 2 * kSpacing));
    }

    void resizingTheParentMovesBarsAtOnce_data()
    {
        QTest::addColumn<SableQt::InfoBarPosition>("position");
        QTest::newRow("top") << InfoBarPosition::Top;
        QTest::newRow("top right") << InfoBarPosition::TopRight;
        QTest::newRow("bottom right") << InfoBarPosition::BottomRight;
        QTest::newRow("bottom left") << InfoBarPosition::BottomLeft;
    }

    void resizingTheParentMovesBarsAtOnce()
    {
        QFETCH(SableQt::InfoBarPosition, position);
        Stage stage;
        InfoBar *first = stage.add(position, 1);
        InfoBar *second = stage.add(position, 2);
        settle();
        stage.parent.resize(1400, 900);
        const QSize size(1400, 900);
        QCOMPARE(first->pos(), expectedPos(position, size, first, 0));
        QCOMPARE(second->pos(), expectedPos(position, size, second, first->height() + kSpacing));
        // A window-state change re-places them too.
        first->move(0, 0);
        second->move(0, 0);
        QWindowStateChangeEvent state(Qt::WindowNoState);
        QApplication::sendEvent(&stage.parent, &state);
        QCOMPARE(first->pos(), expectedPos(position, size, first, 0));
        QCOMPARE(second->pos(), expectedPos(position, size, second, first->height() + kSpacing));
    }

    void addingTwiceChangesNothing()
    {
        Stage stage;
        InfoBarManager *manager = InfoBarManager::managerFor(InfoBarPosition::Top);
        InfoBar *first = stage.add(InfoBarPosition::Top);
        InfoBar *second = stage.add(InfoBarPosition::Top);
        settle();
        const QPoint at = second->pos();
        manager->add(second);
        manager->add(first);
        settle();
        QCOMPARE(second->pos(), at);
        QVERIFY(manager->remove(&stage.parent, second));
        QVERIFY(!manager->remove(&stage.parent, second));
        QVERIFY(manager->remove(&stage.parent, first));
        // A bar without a parent is ignored.
        InfoBar orphan(InfoBarIcon::Info, QStringLiteral("t"), QStringLiteral("c"));
        manager->add(&orphan);
        manager->add(nullptr);
    }

    void parentsAndPositionsStackApart()
    {
        Stage one;
        Stage two;
        InfoBar *a1 = one.add(InfoBarPosition::TopRight, 2);
        InfoBar *b1 = two.add(InfoBarPosition::TopRight, 1);
        InfoBar *c1 = one.add(InfoBarPosition::TopLeft, 1);
        InfoBar *a2 = one.add(InfoBarPosition::TopRight, 1);
        settle();
        QCOMPARE(b1->pos().y(), kMargin);
        QCOMPARE(c1->pos().y(), kMargin);
        QCOMPARE(a2->pos().y(), kMargin + a1->height() + kSpacing);
    }

    void parentDestroyedMidAnimationLeavesNothing()
    {
        InfoBarManager *manager = InfoBarManager::managerFor(InfoBarPosition::Bottom);
        const int groupsBefore = manager->findChildren<QParallelAnimationGroup *>().size();
        auto *stage = new Stage;
        QWidget *parent = &stage->parent;
        InfoBar *first = stage->add(InfoBarPosition::Bottom, 1);
        InfoBar *middle = stage->add(InfoBarPosition::Bottom, 2);
        stage->add(InfoBarPosition::Bottom, 1);
        stage->add(InfoBarPosition::Bottom, 3);
        QCOMPARE(manager->findChildren<QParallelAnimationGroup *>().size(), groupsBefore + 1);
        QTest::qWait(60); // slides under way
        middle->close();  // drops under way
        first->close();
        QTest::qWait(40);
        delete stage;
        // The queued re-stacks of the destroyed bars run now and must find nothing.
        QTest::qWait(100);
        QCOMPARE(manager->findChildren<QParallelAnimationGroup *>().size(), groupsBefore);
        QCOMPARE(manager->findChildren<QPropertyAnimation *>().size(), 0);
        QVERIFY(!manager->remove(parent, middle));
        manager->updateDropAni(parent);
    }

    void destroyedBarRestacksThroughTheEventLoop()
    {
        Stage stage;
        InfoBarManager *manager = InfoBarManager::managerFor(InfoBarPosition::BottomRight);
        InfoBar *first = stage.add(InfoBarPosition::BottomRight, 2);
        InfoBar *second = stage.add(InfoBarPosition::BottomRight, 1);
        settle();
        const QPoint at = second->pos();
        delete first;
        // Not inside the destruction: nothing has moved yet.
        QCOMPARE(second->pos(), at);
        settle();
        QCOMPARE(second->pos(), manager->pos(second));
        QCOMPARE(second->pos(), expectedPos(InfoBarPosition::BottomRight, stage.parent.size(), second, 0));
    }
};

QTEST_MAIN(TestInfoBarManager)
#include "tst_infobarmanager.moc"
