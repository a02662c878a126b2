// Children of containers stay where the designer put them: on pages offset inside their
// container, after the container re-lays out or is resized, with one pass per event-loop
// turn however many events arrive.
#include "runtime/hmi/childgeometrykeeper.h"

#include <QHBoxLayout>
#include <QTest>
#include <QWidget>

using namespace vtl;

class TestChildGeometryKeeper : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void childOnAnOffsetPage()
    {
        QWidget container;
        container.resize(300, 200);
        auto *page = new QWidget(&container);
        page->setGeometry(1, 33, 298, 166);
        auto *keeper = new ChildGeometryKeeper(&container);
        auto *child = new QWidget;
        keeper->addChild(child, page, QRect(20, 40, 80, 30));
        QCOMPARE(child->parentWidget(), page);
        // At once, not only from the event loop.
        QCOMPARE(child->geometry(), QRect(19, 7, 80, 30));
        container.show();

        // Something moves it; a resize of the container puts it back.
        child->move(100, 100);
        container.resize(500, 400);
        QTRY_COMPARE(child->geometry(), QRect(19, 7, 80, 30));
        QVERIFY(!keeper->isPending());

        // The page itself moves inside the container: the child keeps its place in the
        // container, so its place in the page changes.
        page->move(5, 40);
        QTRY_COMPARE(child->geometry(), QRect(15, 0, 80, 30));
    }

    void childOnTheContainerItself()
    {
        QWidget container;
        auto *layout = new QHBoxLayout(&container);
        layout->addWidget(new QWidget);
        auto *keeper = new ChildGeometryKeeper(&container);
        auto *child = new QWidget;
        keeper->addChild(child, &container, QRect(20, 40, 80, 30));
        QCOMPARE(child->geometry(), QRect(20, 40, 80, 30));
        container.resize(400, 300);
        container.show();
        child->setGeometry(0, 0, 10, 10);
        // A layout pass of the container's own layout counts too.
        layout->invalidate();
        QTRY_COMPARE(child->geometry(), QRect(20, 40, 80, 30));
    }

    void twoResizesOnePass()
    {
        QWidget container;
        container.resize(200, 200);
        container.show();
        auto *keeper = new ChildGeometryKeeper(&container);
        keeper->addChild(new QWidget, &container, QRect(10, 10, 20, 20));
        QTRY_VERIFY(!keeper->isPending());
        const int before = keeper->passCount();

        container.resize(300, 300);
        container.resize(350, 320);
        QCOMPARE(keeper->passCount(), before); // nothing inside the events themselves
        QVERIFY(keeper->isPending());
        QTRY_VERIFY(!keeper->isPending());
        QCoreApplication::processEvents();
        QCOMPARE(keeper->passCount(), before + 1);
    }

    void deletedChildIsSkipped()
    {
        QWidget container;
        auto *keeper = new ChildGeometryKeeper(&container);
        auto *gone = new QWidget;
        auto *kept = new QWidget;
        keeper->addChild(gone, &container, QRect(1, 1, 5, 5));
        keeper->addChild(kept, &container, QRect(30, 30, 5, 5));
        delete gone;
        kept->move(0, 0);
        keeper->reapply();
        QCOMPARE(kept->pos(), QPoint(30, 30));
    }

    void childTakenElsewhereIsLeftAlone()
    {
        QWidget container;
        QWidget elsewhere;
        auto *keeper = new ChildGeometryKeeper(&container);
        auto *child = new QWidget;
        keeper->addChild(child, &container, QRect(30, 30, 5, 5));
        child->setParent(&elsewhere);
        child->move(3, 4);
        keeper->reapply();
        QCOMPARE(child->pos(), QPoint(3, 4));
    }
};

QTEST_MAIN(TestChildGeometryKeeper)
#include "tst_childgeometrykeeper.moc"
