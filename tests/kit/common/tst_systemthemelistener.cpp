/*
 * Checks how a listener tracks the desktop's light or dark preference, by writing that preference
 * under a separate configuration directory and watching the listener's getters and signals. Tests
 * either build the listener after the write, to see what construction reads, or write afterwards
 * and then trigger a reread through start(), a palette event or a resume. All of them share the
 * one directory, so the preference is set again before each test.
 */
#include "kit/common/systemthemelistener.h"
#include "kit/kittest.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

#include "common/forkedchild.h"

using namespace SableQt;

class TestSystemThemeListener : public QObject
{
    Q_OBJECT

private:
    // Filled once before the first test; the preference writes and the FIFO path all start from
    // it.
    QString m_configHome;

private Q_SLOTS:
    void initTestCase() { m_configHome = kittest::isolateDesktopSettings(); }

    // Qt Test calls this before each test function and each data row. Later tests rely on a
    // listener built right after it reporting Light.
    void init() { kittest::setDesktopPrefersDark(m_configHome, nullptr); }

    void readsTheDesktopSettingAtConstruction_data()
    {
        QTest::addColumn<QByteArray>("preferDark");
        QTest::addColumn<Theme>("expected");
        QTest::newRow("prefers dark") << QByteArray("1") << Theme::Dark;
        QTest::newRow("prefers dark, word") << QByteArray("true") << Theme::Dark;
        QTest::newRow("prefers light") << QByteArray("0") << Theme::Light;
    }

    void readsTheDesktopSettingAtConstruction()
    {
        QFETCH(QByteArray, preferDark);
        QFETCH(Theme, expected);
        // Must come before the constructor: start() is never called here, so construction is the
        // only chance to read the value.
        kittest::setDesktopPrefersDark(m_configHome, preferDark.constData());
        QObject owner;
        SystemThemeListener listener(&owner);
        QCOMPARE(listener.systemTheme(), expected);
        QVERIFY(!listener.isRunning());
        QVERIFY(!listener.isSuspended());
    }

    // The desktop's settings file is read only as a regular file: a FIFO in its place holds
    // nothing, and the desktop's choice is then unknown.
    void aFifoInPlaceOfTheDesktopSettingsHoldsNothing()
    {
        const QString file = m_configHome + QStringLiteral("/gtk-3.0/settings.ini");
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        // mkfifo() fails if the path exists. The result is ignored because there may be no file to
        // remove.
        QFile::remove(file);
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        // A failing check returns from the function at once, so a guard is needed to keep the FIFO
        // from reaching later tests.
        const auto removeFifo = qScopeGuard([&file] { QFile::remove(file); });
        // Opening a FIFO for reading can block until a writer appears. In a child with a time
        // limit, that becomes a failed check instead of a hung test run. The theme comes back as
        // text holding the enum's number.
        const vtltest::ChildResult result = vtltest::runInChildWithin(20000, [] {}, [](QString *message) {
            QObject owner;
            SystemThemeListener listener(&owner);
            *message = QString::number(int(listener.systemTheme()));
            return true;
        });
        QVERIFY2(!result.timedOut, "the read waits on the FIFO");
        QVERIFY(result.ok);
        // Rules out Dark only; the test doesn't fix which other value stands for an unknown
        // choice.
        QVERIFY(result.message != QString::number(int(Theme::Dark)));
    }

    void startsAndStopsOnce()
    {
        QObject owner;
        SystemThemeListener listener(&owner);
        QSignalSpy running(&listener, &SystemThemeListener::runningChanged);
        listener.start();
        listener.start();
        QCOMPARE(running.count(), 1);
        QCOMPARE(running.at(0).at(0).toBool(), true);

        // One filter: one palette change gives one refresh, seen as one change signal.
        QSignalSpy changed(&listener, &SystemThemeListener::systemThemeChanged);
        kittest::setDesktopPrefersDark(m_configHome, "1");
        QEvent paletteChange(QEvent::ApplicationPaletteChange);
        // sendEvent() delivers before it returns, so the signal count can be checked without
        // running an event loop.
        QCoreApplication::sendEvent(qApp, &paletteChange);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<Theme>(), Theme::Dark);

        listener.stop();
        listener.stop();
        // The spy's count is cumulative: one signal from the two starts plus one from the two
        // stops.
        QCOMPARE(running.count(), 2);
        QCOMPARE(running.at(1).at(0).toBool(), false);

        // Stopped: palette changes are no longer watched.
        kittest::setDesktopPrefersDark(m_configHome, "0");
        QCoreApplication::sendEvent(qApp, &paletteChange);
        QCOMPARE(changed.count(), 1);
    }

    void startReportsAChangeMadeBeforehand()
    {
        QObject owner;
        SystemThemeListener listener(&owner);
        // Attached before start(), because the change is reported during that call.
        QSignalSpy changed(&listener, &SystemThemeListener::systemThemeChanged);
        kittest::setDesktopPrefersDark(m_configHome, "1");
        listener.start();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(listener.systemTheme(), Theme::Dark);
    }

    void suspendedIgnoresChangesAndResumingRereadsAfterHalfASecond()
    {
        QObject owner;
        SystemThemeListener listener(&owner);
        listener.start();
        QSignalSpy changed(&listener, &SystemThemeListener::systemThemeChanged);
        listener.setSuspended(true);
        kittest::setDesktopPrefersDark(m_configHome, "1");
        // Both routes to a reread, the direct call and the palette event, must be ignored while
        // suspended.
        listener.refresh();
        QEvent paletteChange(QEvent::ApplicationPaletteChange);
        QCoreApplication::sendEvent(qApp, &paletteChange);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(listener.systemTheme(), Theme::Light);

        QElapsedTimer clock;
        clock.start();
        listener.setSuspended(false);
        QCOMPARE(changed.count(), 0);
        QVERIFY(changed.wait(2000));
        // The clock starts before the resume, so it covers the whole delay. The bound of 450
        // leaves 50 ms of tolerance below the half second.
        QVERIFY2(clock.elapsed() >= 450, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(listener.systemTheme(), Theme::Dark);
    }

    void anApplicationPaletteNoLongerDecides()
    {
        // Once the application sets its own palette (the theme manager does), a palette change
        // says nothing about the system.
        QObject owner;
        SystemThemeListener listener(&owner);
        listener.start();
        const Theme before = listener.systemTheme();
        QSignalSpy changed(&listener, &SystemThemeListener::systemThemeChanged);
        QPalette palette = QApplication::palette();
        const bool wasDark = before == Theme::Dark;
        // Picks the shade opposite to the reported theme, so a listener judging by window colour
        // would flip: from Light, the window becomes 10, 10, 10.
        palette.setColor(QPalette::Window, wasDark ? QColor(250, 250, 250) : QColor(10, 10, 10));
        // Applies to the whole process, and Qt Test runs slots in declaration order, so tests that
        // rely on palette events must be declared above this one.
        QApplication::setPalette(palette);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(listener.systemTheme(), before);
    }
};

QTEST_MAIN(TestSystemThemeListener)
#include "tst_systemthemelistener.moc"
