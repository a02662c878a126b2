/*
 * Checks the back history kept for stacked widgets: route keys are pushed per stack, and a pop
 * drops the newest and shows the page of the one before it. Pages are looked up by key among the
 * stack's widgets, so the fixture builds pages with known names. The emptyChanged signal is
 * watched alongside, since its argument tells whether there is anything left to go back to.
 */
#include "kit/components/navigation/navigationhistory.h"

#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

using namespace SableQt;

namespace {

// A stack of pages named A, B, C (by object name) and D (by the "routeKey" property).
struct HistoryFixture
{
    QStackedWidget stack;
    NavigationHistory history;

    HistoryFixture()
    {
        for (const char *name : {"A", "B", "C"}) {
            auto *page = new QLabel;
            page->setObjectName(QLatin1String(name));
            stack.addWidget(page);
        }
        auto *page = new QLabel;
        // This page sits at index 3 and shares its object name with the one at index 0, so a
        // lookup by name alone would confuse the two.
        page->setObjectName(QStringLiteral("A")); // the property wins over the name
        page->setProperty("routeKey", QStringLiteral("D"));
        stack.addWidget(page);
    }

    QStringList keys() { return history.stackHistory(&stack).routeKeys; }
    QString currentName() const
    {
        // Reads the key in the order the history is expected to use: the property first, then the
        // object name.
        const QString key = stack.currentWidget()->property("routeKey").toString();
        return key.isEmpty() ? stack.currentWidget()->objectName() : key;
    }
};

} // namespace

class TestNavigationHistory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pushRecordsChangesOnly()
    {
        HistoryFixture f;
        f.history.push(&f.stack, QStringLiteral("A"));
        f.history.push(&f.stack, QStringLiteral("A"));
        QCOMPARE(f.keys(), QStringList{"A"});
        f.history.push(&f.stack, QStringLiteral("B"));
        // Only a repeat of the newest key is dropped; an older key may come again, so going back
        // can pass A twice.
        f.history.push(&f.stack, QStringLiteral("A"));
        QCOMPARE(f.keys(), (QStringList{"A", "B", "A"}));
    }

    void nullStacksAndEmptyKeysAreIgnored()
    {
        HistoryFixture f;
        QSignalSpy empty(&f.history, &NavigationHistory::emptyChanged);
        f.history.push(nullptr, QStringLiteral("A"));
        f.history.push(&f.stack, QString());
        f.history.setDefaultRouteKey(nullptr, QStringLiteral("A"));
        f.history.setDefaultRouteKey(&f.stack, QString());
        QCOMPARE(empty.count(), 0);
        QVERIFY(!f.history.canPop(nullptr));
        QVERIFY(!f.history.canPop(&f.stack));
        QCOMPARE(f.history.previousRouteKey(&f.stack), QString());
        f.history.pop(&f.stack); // nothing to go back to
        // A stacked widget shows its first page on its own, so index 0 means that the pop changed
        // nothing.
        QCOMPARE(f.stack.currentIndex(), 0);
    }

    void popsWalkBackAndReportEmptiness()
    {
        HistoryFixture f;
        QSignalSpy empty(&f.history, &NavigationHistory::emptyChanged);
        f.history.setDefaultRouteKey(&f.stack, QStringLiteral("A"));
        f.history.push(&f.stack, QStringLiteral("B"));
        f.history.push(&f.stack, QStringLiteral("C"));
        // The page is put on C by hand, so that the pop below has to bring B back.
        f.stack.setCurrentIndex(2);
        // One report for the default key and one for each of the two pushes.
        QCOMPARE(empty.count(), 3); // every change reports, also when nothing flipped
        QCOMPARE(empty.last().at(0).toBool(), false);
        QCOMPARE(f.history.previousRouteKey(&f.stack), QStringLiteral("B"));

        f.history.pop(&f.stack);
        QCOMPARE(f.currentName(), QStringLiteral("B"));
        QCOMPARE(f.keys(), (QStringList{"A", "B"}));
        QCOMPARE(empty.last().at(0).toBool(), false);

        f.history.pop(&f.stack);
        QCOMPARE(f.currentName(), QStringLiteral("A"));
        // With only the default left there is nothing to go back to, so the history counts as
        // empty.
        QCOMPARE(empty.last().at(0).toBool(), true);
        QVERIFY(!f.history.canPop(&f.stack));
    }

    void defaultReplacesOnlyTheFirstEntry()
    {
        HistoryFixture f;
        f.history.push(&f.stack, QStringLiteral("B"));
        f.history.push(&f.stack, QStringLiteral("C"));
        f.history.setDefaultRouteKey(&f.stack, QStringLiteral("A"));
        // The history was B, C; A takes the place of B, and C stays.
        QCOMPARE(f.keys(), (QStringList{"A", "C"}));
        QCOMPARE(f.history.stackHistory(&f.stack).defaultRouteKey, QStringLiteral("A"));
    }

    void pagesAreFoundByPropertyThenByName()
    {
        HistoryFixture f;
        f.history.push(&f.stack, QStringLiteral("D"));
        f.history.push(&f.stack, QStringLiteral("B"));
        f.history.pop(&f.stack);
        // Popping B leads back to D, the page that carries this key as its property.
        QCOMPARE(f.stack.currentIndex(), 3);
        f.history.push(&f.stack, QStringLiteral("nowhere"));
        // The history is now D, nowhere, B, so the pop below drops B and looks for a page called
        // "nowhere".
        f.history.push(&f.stack, QStringLiteral("B"));
        f.stack.setCurrentIndex(1);
        f.history.pop(&f.stack); // a key no page carries leaves the page as it is
        QCOMPARE(f.stack.currentIndex(), 1);
    }

    void anyStackWithHistoryKeepsTheButtonEnabled()
    {
        HistoryFixture f;
        QStackedWidget other;
        QSignalSpy empty(&f.history, &NavigationHistory::emptyChanged);
        f.history.push(&f.stack, QStringLiteral("A"));
        f.history.push(&f.stack, QStringLiteral("B"));
        // This stack holds a single entry, but the first one can still go back from B to A, so the
        // report must stay false.
        f.history.push(&other, QStringLiteral("X"));
        QCOMPARE(empty.last().at(0).toBool(), false);
    }
};

QTEST_MAIN(TestNavigationHistory)
#include "tst_navigationhistory.moc"
