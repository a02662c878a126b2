// The Runtime's project picker on a real X server, where nothing else is shown before it: a
// settings file it refused (Qt's own dialogs' settings as a FIFO) is named in the picker, on
// the screen's own pixels, once; the picker takes Escape as the user presses it and the
// Runtime ends. Run under xvfb-run; on any other platform it skips.
#include "runtime_app/startup.h"

#include "gui/settingsfiles.h"
#include "kit/components/infobar/infobar.h"
#include "kit/kittest.h"
#include "kit/menuroundtrip.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "common/filenodes.h"
#include "common/files.h"

namespace {

// The run's folders. Made before the private settings folder the run makes in them, so gone
// only after it at the end of the process.
QTemporaryDir &runFolders()
{
    static QTemporaryDir dir;
    return dir;
}

QFileDialog *shownPicker()
{
    auto *picker = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    return picker && picker->isVisible() && QTest::qWaitForWindowExposed(picker, 0) ? picker : nullptr;
}

} // namespace

class TestPickerXcb : public QObject
{
    Q_OBJECT

    QString m_fifo;

private Q_SLOTS:
    void initTestCase()
    {
        if (const QString why = menutrip::unrunnableHere(); !why.isEmpty())
            QSKIP(qPrintable(why));
        kittest::quietPlatformNotes();
        const QTemporaryDir &folders = runFolders();
        QVERIFY(folders.isValid());
        const QString config = folders.filePath(QStringLiteral("config"));
        m_fifo = config + QStringLiteral("/QtProject.conf");
        QVERIFY(QDir().mkpath(config));
        QVERIFY(vtltest::makeNode(QStringLiteral("fifo"), m_fifo));
        QVERIFY(QDir().mkpath(folders.filePath(QStringLiteral("tmp"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        qputenv("XDG_DATA_HOME", QFile::encodeName(folders.filePath(QStringLiteral("data"))));
        qputenv("TMPDIR", QFile::encodeName(folders.filePath(QStringLiteral("tmp"))));
    }

    void thePickerNamesARefusedSettingsFileOnce()
    {
        vtltest::FifoWatch watch(m_fifo);
        int code = -1;
        bool ended = false;
        QTimer::singleShot(0, qApp, [&] {
            code = vtl::runRuntime(*qApp, {QStringLiteral("VanteloRuntime")});
            ended = true;
        });
        QPointer<QFileDialog> picker;
        QPointer<SableQt::InfoBar> bar;
        menutrip::Steps steps;
        steps.add(QStringLiteral("the picker shows"), [&] {
            picker = shownPicker();
            return !picker.isNull();
        });
        steps.add(QStringLiteral("one notice shows in the picker"), [&] {
            const QList<SableQt::InfoBar *> bars = picker->findChildren<SableQt::InfoBar *>();
            bar = bars.size() == 1 ? bars.first() : nullptr;
            return bar && bar->isVisible();
        });
        steps.check(QStringLiteral("the notice names the file"),
                    [&] { return bar && bar->content() == vtl::settingsFileRefusal(m_fifo); });
        steps.check(QStringLiteral("the notice hides none of the picker's buttons"), [&] {
            for (QWidget *button : picker->findChildren<QAbstractButton *>()) {
                if (button->isVisible() && !button->window()->isHidden() && bar
                    && QRect(bar->mapTo(picker, QPoint(0, 0)), bar->size())
                           .intersects(QRect(button->mapTo(picker, QPoint(0, 0)), button->size()))
                    && !bar->isAncestorOf(button)) {
                    return false;
                }
            }
            return true;
        });
        steps.check(QStringLiteral("the screen shows the notice"), [&] {
            const double share = bar ? menutrip::drawnShare(bar, bar->rect()) : 0;
            steps.note(QStringLiteral("%1 % shown").arg(share * 100, 0, 'f', 1));
            return share >= 0.97;
        });
        steps.add(QStringLiteral("the picker holds the keyboard"), [&] {
            picker->activateWindow();
            return QGuiApplication::focusWindow() == picker->windowHandle();
        });
        steps.act(QStringLiteral("Escape"), [] { menutrip::pressKey(QStringLiteral("Escape")); });
        steps.add(QStringLiteral("the picker goes and the Runtime ends"), [&] { return ended; });
        steps.run(120000);
        QVERIFY2(steps.failure().isEmpty(), qPrintable(steps.failure()));
        QCOMPARE(code, 0);
        QVERIFY2(!watch.opened(), "the picker opened the FIFO");
    }
};

QTEST_MAIN(TestPickerXcb)
#include "tst_pickerxcb.moc"
