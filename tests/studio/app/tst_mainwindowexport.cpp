// The window's export with a fake export service held at a gate: one export at a time, the
// progress dialog that only the export's end removes, the folder it starts in and keeps,
// the overwrite question (a link whose target is gone is in the way too), the question that
// lists files from outside the project's folder, the result notices, and a window destroyed
// while it runs.
#include "studio/app/mainwindow.h"

#include "gui/sharedkeys.h"
#include "kit/common/sableconfig.h"
#include "kit/components/basic/label.h"
#include "kit/components/dialogs/messagebox.h"
#include "kit/components/dialogs/messageboxbase.h"
#include "kit/components/infobar/infobar.h"
#include "kit/components/navigation/navigationpanel.h"
#include "kit/components/buttons/button.h"

#include <QAction>
#include <QFileDialog>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QScopeGuard>
#include <sys/stat.h>
#include <unistd.h>

#include "kit/kittest.h"
#include "studio/app/shellfakes.h"

using namespace vtl;
using shelltest::Parts;
using shelltest::barsOf;

namespace {

// Looks the dialog up by object name and answers null when it is absent and also when it is
// hidden, so a dialog that was closed but not yet destroyed already counts as gone. The modal
// steps poll it to learn when the export has started, and the final checks poll it to learn when
// it has ended.
SableQt::MessageBoxBase *progressOf(const QWidget &window)
{
    auto *dialog = window.findChild<SableQt::MessageBoxBase *>(QStringLiteral("exportProgressDialog"));
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

} // namespace

// Each test builds its own Parts, queues its answers in a ModalDriver and only then calls
// exportApplication(), because the dialogs run inside that call and nothing after it executes
// until they are answered. The temporary folder and the settings are shared between tests, so a
// test that needs a target folder already present, or needs none there, uses an output folder of
// its own.
class TestMainWindowExport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // A window whose designer holds a saved project named "泵站 Pump".
    static void giveProject(Parts &parts, const QString &file)
    {
        // The window calls this factory itself, so parts is captured by reference and must outlive
        // the window; the tests declare it first for that reason. The file is captured by value
        // because callers pass temporaries, which are gone once giveProject() has returned.
        parts.parts.createDesignerPage = [&parts, file](QWidget *parent) -> DesignerPage * {
            parts.designer = new shelltest::FakeDesignerPage(parent);
            parts.designer->project.appName = QStringLiteral("泵站 Pump");
            // An empty path makes the project an unsaved one.
            parts.designer->project.filePath = file;
            return parts.designer;
        };
    }

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        // The desktop folder, where an unsaved project's export starts, lies in a private home.
        static QTemporaryDir home;
        // The home is static because a plain local QTemporaryDir would delete its folder when this
        // function returns, while the later tests still resolve the desktop folder through HOME.
        qputenv("HOME", QFile::encodeName(home.path()));
        // A default-constructed QSettings finds its storage through these two names, and both the
        // tests and init() use it that way, so they are set before the first access.
        QCoreApplication::setOrganizationName(QStringLiteral("Vantelo"));
        QCoreApplication::setApplicationName(QStringLiteral("Vantelo Studio"));
        QVERIFY(m_dir.isValid());
        SableQt::SableConfig::instance()->setFileName(m_dir.filePath("sable.json"));
        // Only the folders are made. The project file itself is never written, since the start
        // folder depends on where the file lies. "gone", used by one startFolder row, is left out
        // on purpose.
        QDir().mkpath(m_dir.filePath("project"));
        QDir().mkpath(m_dir.filePath("out"));
    }

    // Runs before every test and every data row. Without it the folder kept by an earlier export
    // would win over the project's folder, and the "saved project" row, for example, would start
    // in "out".
    void init() { QSettings().remove(kLastExportDirKey); }

    // While the export runs nothing starts a second one, the progress dialog stays whatever
    // the user presses, and the window does not close.
    void exportRunsOnceBehindItsDialog()
    {
        Parts parts;
        giveProject(parts, m_dir.filePath("project/pump.orvp"));
        // Holds the fake service inside its call until open(), which gives the second step a
        // stable moment in which the export is certainly running.
        parts.exports->gated = true;
        const QString out = m_dir.filePath("out");
        parts.exports->answer = out + QStringLiteral("/泵站 Pump");
        // Theme and language are set to values other than the ones put back at the end, so the
        // appearance handed to the export is shown to come from the current configuration.
        SableQt::SableConfig::instance()->setThemeMode(SableQt::Theme::Dark);
        SableQt::SableConfig::instance()->setLocaleName(QStringLiteral("en_US"));
        MainWindow window(parts.parts);
        QList<QUrl> opened;
        // Records the address instead of starting a file manager on the machine that runs the
        // tests.
        window.openExternal = [&opened](const QUrl &url) { opened << url; };
        window.show();

        // The step only records what it sees and the checks follow after the call: QVERIFY leaves
        // its function with a plain return, which a lambda returning bool cannot do. The starting
        // values are the failing ones, such as closed being true, so a step that never ran cannot
        // pass.
        QString shown;
        bool checked = false;
        QStringList texts;
        bool buttonsHidden = false;
        bool exportingMeanwhile = false;
        bool closed = true;
        bool dialogStayed = false;
        int callsMeanwhile = 0;
        shelltest::ModalDriver driver;
        driver.add(shelltest::chooseFolder(out, &shown));
        // A step returns false while its dialog is not up yet and true once it has done its work,
        // so it may run several times and must change nothing before the dialog is found.
        driver.add([&] {
            SableQt::MessageBoxBase *dialog = progressOf(window);
            if (!dialog)
                return false;
            for (QLabel *label : dialog->findChildren<QLabel *>())
                texts << label->text();
            // isHidden() asks whether the group itself was hidden, independent of whether its
            // parents are on screen.
            buttonsHidden = dialog->buttonGroup()->isHidden();
            exportingMeanwhile = window.isExporting();

            // A second start by every road does nothing.
            QWidget *entry = window.navigationInterface()->widget(QStringLiteral("export"));
            // Emits the entry's signal directly, which reaches the same connections as a click but
            // does not depend on the modal dialog letting a mouse event through.
            Q_EMIT static_cast<SableQt::NavigationWidget *>(entry)->clicked(true);
            window.exportAction()->trigger();
            window.exportApplication();
            QTest::qWait(50);
            // Escape, the mask and a close leave the dialog where it is; so does the window.
            QTest::keyClick(dialog, Qt::Key_Escape);
            QTest::mouseClick(dialog->windowMask(), Qt::LeftButton, {}, QPoint(3, 3));
            dialog->close();
            // QWidget::close() returns false when the close event was refused, and that is the
            // expected result here.
            closed = window.close();
            // Proving that something does not happen takes time: a dialog that closes late or
            // fades out would still be visible right after the key press.
            QTest::qWait(250);
            // Comparing with the same pointer also rules out that the dialog was closed and a new
            // one shown in its place.
            dialogStayed = progressOf(window) == dialog && window.isVisible();
            callsMeanwhile = parts.exports->calls.load();
            checked = true;
            // The gate opens last, after everything has been read. Any earlier and the export
            // could finish in between, and the values would describe an idle window.
            parts.exports->open();
            return true;
        });
        window.exportApplication();
        QVERIFY(checked);
        // Idle means that no queued step is left over, so each expected dialog did appear.
        QVERIFY(driver.idle());
        QVERIFY2(texts.contains(QStringLiteral("正在导出应用")), qPrintable(texts.join('|')));
        QVERIFY(texts.contains(QStringLiteral("正在打包“泵站 Pump”，请稍候…")));
        QVERIFY(buttonsHidden);
        QVERIFY(exportingMeanwhile);
        QVERIFY(!closed);
        QVERIFY(dialogStayed);
        QCOMPARE(callsMeanwhile, 1);
        // The result comes back from a worker thread through the event loop, so the end is awaited
        // rather than checked at once.
        QTRY_VERIFY(!progressOf(window));
        QVERIFY(!window.isExporting());

        // With no remembered folder, the dialog starts in the folder that holds the project file.
        QCOMPARE(shown, m_dir.filePath("project"));
        QCOMPARE(QSettings().value(kLastExportDirKey).toString(), out);
        QCOMPARE(parts.exports->folder, out);
        QCOMPARE(parts.exports->project.appName, QStringLiteral("泵站 Pump"));
        // The "out" folder holds no entry with the application's name, so no question was asked
        // and the export is not told to overwrite.
        QVERIFY(!parts.exports->overwrite);
        // Checked before the two lines below dereference the optional; a failing QVERIFY returns
        // first.
        QVERIFY(parts.exports->appearance.has_value());
        QCOMPARE(parts.exports->appearance->themeMode, int(SableQt::Theme::Dark));
        QCOMPARE(parts.exports->appearance->language, QStringLiteral("en_US"));
        const QList<SableQt::InfoBar *> bars = barsOf(window);
        // Guards the at(0) calls that follow and also shows that the refused second starts left no
        // notice of their own.
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars.at(0)->title(), QStringLiteral("导出完成"));
        QCOMPARE(bars.at(0)->content(), QDir::toNativeSeparators(parts.exports->answer));
        QCOMPARE(bars.at(0)->kind(), SableQt::InfoBarIcon::Success);
        QCOMPARE(bars.at(0)->duration(), 4000);
        // The chosen folder opens, not the application folder in it.
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(out)});
        QCOMPARE(parts.exports->calls.load(), 1);
        SableQt::SableConfig::instance()->setThemeMode(SableQt::Theme::Light);
        SableQt::SableConfig::instance()->setLocaleName(QStringLiteral("Auto"));

        // The window closes normally afterwards.
        QVERIFY(window.close());
    }

    // Only the error is set and no answer, which makes the result a failure. An answer alone is a
    // success, and both together give the warning tested in finishedExportNamesWhatItLeft().
    void failedExportShowsWhy()
    {
        Parts parts;
        giveProject(parts, QString());
        parts.exports->error = QStringLiteral("Runtime 程序不在 Studio 旁边");
        MainWindow window(parts.parts);
        QList<QUrl> opened;
        window.openExternal = [&opened](const QUrl &url) { opened << url; };
        window.show();
        shelltest::ModalDriver driver;
        driver.add(shelltest::chooseFolder(m_dir.filePath("out")));
        window.exportApplication();
        QTRY_VERIFY(!window.isExporting());
        QTRY_VERIFY(!progressOf(window));
        const QList<SableQt::InfoBar *> bars = barsOf(window);
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars.at(0)->title(), QStringLiteral("导出失败"));
        QCOMPARE(bars.at(0)->content(), QStringLiteral("Runtime 程序不在 Studio 旁边"));
        QCOMPARE(bars.at(0)->kind(), SableQt::InfoBarIcon::Error);
        QCOMPARE(bars.at(0)->duration(), 5000);
        // A failed export has no result to show, so no folder is opened.
        QVERIFY(opened.isEmpty());
    }

    // The folder dialog shows a name that is not valid UTF-8 as the text of the folder beside
    // it that holds the replacement characters themselves (its twin): the answer is taken for
    // neither, nothing is exported, and the window names the answer and the folder of other
    // bytes that reads the same.
    void folderNamedWithOtherBytesIsNotTakenForItsTwin()
    {
        Parts parts;
        giveProject(parts, m_dir.filePath("project/pump.orvp"));
        const QString twins = m_dir.filePath("twins");
        const QString twin = twins + QStringLiteral("/target\uFFFD");
        // The byte FF never occurs in valid UTF-8, so decoding turns it into U+FFFD. The folder
        // then reads "target" plus the replacement character, exactly like the twin, whose name
        // really contains that character as the bytes EF BF BD.
        const QByteArray mine = QFile::encodeName(twins) + "/target\xff";
        QVERIFY(QDir().mkpath(twin));
        // Made with the system call because QDir takes a QString, which cannot carry the raw byte.
        QVERIFY(::mkdir(mine.constData(), 0755) == 0);
        // Removes the folder by its bytes as well, and does so even when a check below returns
        // early. The guard holds its own copy of the name.
        const auto removeMine = qScopeGuard([mine] { ::rmdir(mine.constData()); });
        MainWindow window(parts.parts);
        window.show();
        shelltest::ModalDriver driver;
        driver.add(shelltest::chooseFolder(twin));
        window.exportApplication();
        QVERIFY(driver.idle());
        QTRY_VERIFY(!window.isExporting());
        const QList<SableQt::InfoBar *> bars = barsOf(window);
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars.at(0)->title(), QStringLiteral("导出失败"));
        // The second name is shown with the odd byte spelled out: the doubled backslash in the
        // literal yields the four visible characters \xff, which tells the two folders apart for
        // the reader.
        QCOMPARE(bars.at(0)->content(),
                 QStringLiteral("路径 %1 无法按原样使用：同一文件夹中的另一个名称 %2 读起来与它相同（不是有效 UTF-8），"
                                "无法确定指的是哪一个")
                     .arg(QDir::toNativeSeparators(twin), QDir::toNativeSeparators(twins + QStringLiteral("/target\\xff"))));
        QCOMPARE(bars.at(0)->kind(), SableQt::InfoBarIcon::Error);
        QCOMPARE(parts.exports->calls.load(), 0);
        // A refused answer must not become the next start folder either.
        QVERIFY(!QSettings().contains(kLastExportDirKey));
        QVERIFY(QDir(twin).isEmpty());
    }

    // A finished export that left something of the user's beside the application names it
    // with the application, as a warning that stays longer.
    void finishedExportNamesWhatItLeft()
    {
        Parts parts;
        giveProject(parts, QString());
        const QString out = m_dir.filePath("out");
        parts.exports->answer = out + "/泵站 Pump";
        // An error next to a non-empty answer does not turn the export into a failure; it becomes
        // the second line of the notice.
        parts.exports->error = QStringLiteral("%1 不是导出留下的，没有删除").arg(out + "/泵站 Pump.partial");
        MainWindow window(parts.parts);
        QList<QUrl> opened;
        window.openExternal = [&opened](const QUrl &url) { opened << url; };
        window.show();
        shelltest::ModalDriver driver;
        driver.add(shelltest::chooseFolder(out));
        window.exportApplication();
        QTRY_VERIFY(!window.isExporting());
        QTRY_VERIFY(!progressOf(window));
        const QList<SableQt::InfoBar *> bars = barsOf(window);
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars.at(0)->title(), QStringLiteral("导出完成"));
        QCOMPARE(bars.at(0)->content(), QDir::toNativeSeparators(parts.exports->answer) + "\n" + parts.exports->error);
        QCOMPARE(bars.at(0)->kind(), SableQt::InfoBarIcon::Warning);
        QCOMPARE(bars.at(0)->duration(), 8000);
        // The folder still opens, since the application was exported.
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(out)});
    }

    // The rows give the order of preference: the remembered folder if it still exists, then the
    // project's folder, then the desktop. Names are relative to the temporary folder, except for
    // the desktop, which is absolute.
    void startFolder_data()
    {
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("projectFile");
        QTest::addColumn<QString>("start");
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        QTest::newRow("remembered folder") << "out" << "project/pump.orvp" << "out";
        QTest::newRow("remembered folder gone") << "gone" << "project/pump.orvp" << "project";
        QTest::newRow("saved project") << "" << "project/pump.orvp" << "project";
        QTest::newRow("unsaved project") << "" << "" << desktop;
    }

    void startFolder()
    {
        QFETCH(QString, remembered);
        QFETCH(QString, projectFile);
        QFETCH(QString, start);
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        // The private home begins empty, so the desktop folder has to be made before the dialog
        // can start in it.
        QDir().mkpath(desktop);
        if (!remembered.isEmpty())
            QSettings().setValue(kLastExportDirKey, m_dir.filePath(remembered));
        Parts parts;
        giveProject(parts, projectFile.isEmpty() ? QString() : m_dir.filePath(projectFile));
        MainWindow window(parts.parts);
        window.show();
        QString shown;
        shelltest::ModalDriver driver;
        // An empty choice cancels the dialog; the folder it started in is still written to shown.
        driver.add(shelltest::chooseFolder(QString(), &shown));
        window.exportApplication();
        // The desktop is compared on its own because QTemporaryDir::filePath() refuses absolute
        // paths and returns an empty string for them.
        QCOMPARE(shown, start == desktop ? QDir(desktop).absolutePath() : m_dir.filePath(start));
        // Cancelled: nothing exported, nothing remembered anew.
        QCOMPARE(parts.exports->calls.load(), 0);
        // In the "gone" row the key still names the missing folder: falling back to the project's
        // folder does not rewrite it.
        QCOMPARE(QSettings().value(kLastExportDirKey).toString(),
                 remembered.isEmpty() ? QString() : m_dir.filePath(remembered));
    }

    // Both answers are tried against a real folder and against a dangling link.
    void overwriteQuestion_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("danglingLink");
        QTest::newRow("cancel") << false << false;
        QTest::newRow("overwrite") << true << false;
        QTest::newRow("a link whose target is gone, cancel") << false << true;
        QTest::newRow("a link whose target is gone, overwrite") << true << true;
    }

    void overwriteQuestion()
    {
        QFETCH(bool, accept);
        QFETCH(bool, danglingLink);
        QTemporaryDir out;
        // The link carries the application's name and points to "moved away", which is never
        // created. A plain existence test follows the link and reports nothing there, yet the name
        // is taken, so the question must appear in this case too.
        if (danglingLink)
            QVERIFY(QFile::link(out.filePath("moved away"), out.filePath("泵站 Pump")));
        else
            QVERIFY(QDir().mkpath(out.filePath("泵站 Pump")));
        Parts parts;
        giveProject(parts, QString());
        parts.exports->answer = out.filePath("泵站 Pump");
        MainWindow window(parts.parts);
        window.openExternal = [](const QUrl &) {};
        window.show();
        QString title;
        QString content;
        QStringList buttons;
        shelltest::ModalDriver driver;
        driver.add(shelltest::chooseFolder(out.path()));
        driver.add([&] {
            auto *box = window.findChild<SableQt::MessageBox *>(QStringLiteral("overwriteQuestion"));
            if (!box || !box->isVisible())
                return false;
            title = box->titleLabel()->text();
            content = box->content();
            buttons = QStringList{box->yesButton()->text(), box->cancelButton()->text()};
            if (accept)
                box->yesButton()->click();
            else
                box->cancelButton()->click();
            return true;
        });
        window.exportApplication();
        // Comparing the title also proves that the question was shown, since it stays empty if the
        // step never ran.
        QCOMPARE(title, QStringLiteral("覆盖已有应用？"));
        QCOMPARE(content, QStringLiteral("“%1”已存在，是否覆盖？").arg(QDir::toNativeSeparators(out.filePath("泵站 Pump"))));
        QCOMPARE(buttons, (QStringList{"覆盖", "取消"}));
        // The folder is remembered either way.
        QCOMPARE(QSettings().value(kLastExportDirKey).toString(), out.path());
        QTRY_VERIFY(!window.isExporting());
        QCOMPARE(parts.exports->calls.load(), accept ? 1 : 0);
        if (accept)
            QVERIFY(parts.exports->overwrite);
        // Waits for the box to be destroyed, not merely hidden, so questions do not pile up as
        // children of the window.
        QTRY_VERIFY(!window.findChild<SableQt::MessageBox *>(QStringLiteral("overwriteQuestion")));
        // Cancelled, a new export can start at once.
        if (!accept) {
            // The second dialog is cancelled at once. An idle driver shows that it did open, which
            // it would not if the window still believed an export was running.
            driver.add(shelltest::chooseFolder(QString()));
            window.exportApplication();
            QVERIFY(driver.idle());
        }
    }

    // Files the project names from outside its folder are listed before the export, which
    // starts only when the user agrees; a project without such files is not asked about.
    void outsideFilesQuestion_data()
    {
        QTest::addColumn<int>("outside"); // files the project names from outside its folder
        QTest::addColumn<bool>("accept");
        QTest::newRow("none") << 0 << true;
        QTest::newRow("two, export") << 2 << true;
        QTest::newRow("two, cancel") << 2 << false;
        QTest::newRow("twelve, the list cut") << 12 << true;
    }

    void outsideFilesQuestion()
    {
        QFETCH(int, outside);
        QFETCH(bool, accept);
        QTemporaryDir out;
        Parts parts;
        giveProject(parts, m_dir.filePath("project/pump.orvp"));
        parts.exports->answer = out.filePath("泵站 Pump");
        MainWindow window(parts.parts);
        window.openExternal = [](const QUrl &) {};
        window.show();
        QStringList listed;
        for (int i = 0; i < outside; ++i) {
            // The markup in the name would vanish or turn bold if the question were rendered as
            // rich text, so the name has to come back letter for letter.
            const QString path = m_dir.filePath(QStringLiteral("shared/<b>pic %1</b>.png").arg(i));
            listed << QDir::toNativeSeparators(path);
            // Odd indexes use the absolute path and even ones a path relative to the project's
            // folder: "../shared/..." seen from "project" is the same place as "shared/..." in the
            // temporary folder. Both forms must be listed as the absolute path. The designer
            // exists by now because the window has already been built.
            parts.designer->project.widgets.append(
                QJsonObject{{"id", QStringLiteral("img%1").arg(i)},
                            {"type", "ImageDisplay"},
                            {"properties", QJsonObject{{"imagePath", i % 2 ? path : QStringLiteral("../shared/<b>pic %1</b>.png").arg(i)}}}});
        }
        // A relative path that stays within the project's folder must neither be listed nor cause
        // the question.
        parts.designer->project.widgets.append(
            QJsonObject{{"id", "inside"}, {"type", "ImageDisplay"}, {"properties", QJsonObject{{"imagePath", "pics/a.png"}}}});

        bool asked = false;
        QString title;
        QString content;
        Qt::TextFormat format = Qt::AutoText;
        QStringList buttons;
        shelltest::ModalDriver driver;
        driver.add(shelltest::chooseFolder(out.path()));
        // Queued only when the question is expected; otherwise the step would wait forever and the
        // driver would never be idle.
        if (outside > 0) {
            driver.add([&] {
                auto *box = window.findChild<SableQt::MessageBox *>(QStringLiteral("outsideFilesQuestion"));
                if (!box || !box->isVisible())
                    return false;
                asked = true;
                title = box->titleLabel()->text();
                content = box->content();
                format = box->contentLabel()->textFormat();
                buttons = QStringList{box->yesButton()->text(), box->cancelButton()->text()};
                if (accept)
                    box->yesButton()->click();
                else
                    box->cancelButton()->click();
                return true;
            });
        }
        window.exportApplication();
        QVERIFY(driver.idle());
        QTRY_VERIFY(!window.isExporting());
        QCOMPARE(parts.exports->calls.load(), accept ? 1 : 0);
        // The output folder is fresh, so the question about outside files is the only one that may
        // appear.
        QVERIFY(!window.findChild<SableQt::MessageBox *>(QStringLiteral("overwriteQuestion")));
        if (outside == 0) {
            QVERIFY(!asked);
            return;
        }
        QVERIFY(asked);
        QCOMPARE(title, QStringLiteral("导出项目文件夹之外的文件？"));
        // At most ten paths are listed, in the order of the widgets. With twelve, indexes 0 to 9
        // are shown and the closing line counts the remaining 2.
        QStringList lines = listed.mid(0, 10);
        if (outside > 10)
            lines << QStringLiteral("……以及另外 %1 个文件").arg(outside - 10);
        QCOMPARE(content, QStringLiteral("项目引用了项目文件夹之外的文件，导出会把它们复制到应用中：\n") + lines.join('\n'));
        // Plain text is what keeps the markup in the file names from being interpreted.
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(buttons, (QStringList{"导出", "取消"}));
    }

    // The export goes on without the window; its result is dropped.
    void windowDestroyedDuringTheExport()
    {
        Parts parts;
        giveProject(parts, QString());
        parts.exports->gated = true;
        parts.exports->answer = m_dir.filePath("out/泵站 Pump");
        // Created on the heap because a step deletes it while the export runs. The QPointer turns
        // null at that moment and is what the code uses from then on.
        auto *window = new MainWindow(parts.parts);
        int opened = 0;
        window->openExternal = [&opened](const QUrl &) { ++opened; };
        window->show();
        QPointer<MainWindow> guard(window);
        shelltest::ModalDriver driver;
        driver.add(shelltest::chooseFolder(m_dir.filePath("out")));
        driver.add([&] {
            if (!guard || !progressOf(*guard))
                return false;
            // This runs inside exportApplication() of the very window being deleted, so that
            // method has to return without touching its members again.
            delete guard.data();
            return true;
        });
        window->exportApplication();
        QVERIFY(!guard);
        // The gate is still closed, so the window's destruction neither waited for the export nor
        // ended it.
        QVERIFY(!parts.exports->done);
        parts.exports->open();
        QTRY_VERIFY(parts.exports->done);
        // The answer arrives and finds nobody; the worker thread goes away by itself.
        QTest::qWait(200);
        // The result must not reach the window's callback after its destruction. The counter is a
        // local, so it can still be read here.
        QCOMPARE(opened, 0);
        QCOMPARE(parts.exports->calls.load(), 1);
    }
};

// The class is declared in this source file, so its generated meta-object code has to be included
// after it.
QTEST_MAIN(TestMainWindowExport)
#include "tst_mainwindowexport.moc"
