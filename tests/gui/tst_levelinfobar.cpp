// showLevelInfoBar: the level word picks the kind, a duration of 0 or less becomes 2 s,
// and the bar sits at the parent's top right with a close button.
#include "gui/levelinfobar.h"

#include "gui/sharedkeys.h"
#include "kit/components/infobar/infobar.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include "kit/kittest.h"

using namespace vtl;
using SableQt::InfoBar;
using SableQt::InfoBarIcon;

// The bars are children of a parent on the test's stack, so a bar that is still open goes away
// when the function returns.
class TestLevelInfoBar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    void levelWordPicksKind_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<int>("kind");
        QTest::newRow("success") << kLevelSuccess << int(InfoBarIcon::Success);
        QTest::newRow("warning") << kLevelWarning << int(InfoBarIcon::Warning);
        QTest::newRow("error") << kLevelError << int(InfoBarIcon::Error);
        QTest::newRow("info") << kLevelInfo << int(InfoBarIcon::Info);
        // The capital letter makes this a different word from the error level. Unknown words fall
        // back to Info, and so does the empty string in the next row.
        QTest::newRow("other word") << QStringLiteral("Error") << int(InfoBarIcon::Info);
        QTest::newRow("empty") << QString() << int(InfoBarIcon::Info);
    }
    void levelWordPicksKind()
    {
        QFETCH(QString, level);
        QFETCH(int, kind);
        QWidget parent;
        parent.resize(800, 600);
        parent.show();
        InfoBar *bar = showLevelInfoBar(&parent, QStringLiteral("标题"), QStringLiteral("内容"), level, 4000);
        QVERIFY(bar);
        QCOMPARE(int(bar->kind()), kind);
        // A positive duration is passed through unchanged; only 0 and below are replaced.
        QCOMPARE(bar->duration(), 4000);
        QCOMPARE(bar->parentWidget(), &parent);
        QCOMPARE(bar->position(), SableQt::InfoBarPosition::TopRight);
        QCOMPARE(bar->orient(), Qt::Horizontal);
        QVERIFY(bar->isClosable());
        QCOMPARE(bar->title(), QStringLiteral("标题"));
        QCOMPARE(bar->content(), QStringLiteral("内容"));
    }

    void nonPositiveDurationShowsTwoSeconds_data()
    {
        QTest::addColumn<int>("duration");
        QTest::addColumn<int>("expected");
        // The rows sit on both sides of the limit: 0 and -1 become 2000 ms, while 1 is already
        // positive and stays 1 ms.
        QTest::newRow("zero") << 0 << 2000;
        QTest::newRow("negative") << -1 << 2000;
        QTest::newRow("one") << 1 << 1;
    }
    void nonPositiveDurationShowsTwoSeconds()
    {
        QFETCH(int, duration);
        QFETCH(int, expected);
        QWidget parent;
        parent.resize(800, 600);
        parent.show();
        QCOMPARE(showLevelInfoBar(&parent, "t", "c", kLevelInfo, duration)->duration(), expected);
    }

    void zeroDurationBarClosesByItself()
    {
        QWidget parent;
        parent.resize(800, 600);
        parent.show();
        // QPointer turns null when the bar is destroyed, so the last check waits for deletion and
        // not just for hiding.
        QPointer<InfoBar> bar = showLevelInfoBar(&parent, "t", "c", kLevelSuccess, 0);
        // 1500 ms is short of the 2000 ms that replace the 0, so the bar must still exist. The
        // further wait of up to 4000 ms leaves time for the timeout and any closing animation.
        QTest::qWait(1500);
        QVERIFY(bar);
        QTRY_VERIFY_WITH_TIMEOUT(!bar, 4000);
    }
};

QTEST_MAIN(TestLevelInfoBar)
#include "tst_levelinfobar.moc"
