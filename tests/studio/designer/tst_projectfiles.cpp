// The design page's project files: the save question and its answers, the save dialog's
// proposal and suffix, saving into another folder (file, canvas and every undo snapshot),
// saves that fail on a read-only folder or a full disk or are refused by the writer, the
// signals of a save, opening, the open dialog's start folder, and the recent list with its
// menu.
#include "core/catalog/widgetmeta.h"
#include "gui/sharedkeys.h"
#include "kit/components/buttons/button.h"
#include "kit/components/dialogs/messagebox.h"
#include "kit/components/menu/roundmenu.h"
#include "studio/designer/designview.h"
#include "studio/property/propertyeditor.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/studio/designer/designertestkit.h"
#include "tests/studio/designer/pagetestkit.h"
#include "common/englishtable.h"
#include "common/forkedchild.h"
#include "common/savedialogs.h"

using namespace vtl;
using namespace pagetest;

namespace {

// A file that cannot be opened gives empty bytes, just as an empty file does. Comparing two
// results therefore only means something when one of them is known to hold text, for instance
// after a save that returned true.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the missing parent folders first, so a path such as "one/first.orvp" works in a fresh
// temporary folder. A short write counts as a failure, and the file is closed when the local QFile
// goes out of scope.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Bytes that are missing or are not JSON give an empty object. The values looked up in it are then
// undefined, and a comparison with the expected value fails instead of the test crashing.
QJsonObject fileJson(const QString &path)
{
    return QJsonDocument::fromJson(readBytes(path)).object();
}

// Writes a project file of the widgets; its path.
QString writeProject(const QString &path, const QByteArray &widgets, const QByteArray &extra = QByteArray())
{
    // Both parts are pasted in as raw JSON text: widgets must be a complete array, and extra must
    // bring its own leading comma, as in `,"icon":"icon.png"`. With "[]" and no extra the file
    // reads {"version":"1.4","appName":"P","widgets":[]}. An empty returned path tells the caller
    // that the write failed.
    const QByteArray text = "{\"version\":\"1.4\",\"appName\":\"P\",\"widgets\":" + widgets + extra + "}";
    return writeBytes(path, text) ? path : QString();
}

// Answers the next modal window, once, from the event loop that shows it. The kit's message
// boxes are children of the window they cover, so they are looked for there.
void whenModal(std::function<bool(QWidget *modal)> answer, QWidget *covered = nullptr)
{
    // Has to be called before the call that blocks in the dialog, because the answer comes from a
    // timer tick inside that dialog's own event loop. The timer has no parent and outlives this
    // function, so whatever the answer captures by reference must still exist when the window
    // appears.
    auto *timer = new QTimer;
    timer->setInterval(20);
    // The QPointer turns null if the covered window is destroyed before a tick, so the search
    // below does not touch a dead window. Without a covered widget only the application's active
    // modal window is considered.
    const QPointer<QWidget> window(covered ? covered->window() : nullptr);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer, window] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal && window) {
            for (auto *box : window->findChildren<SableQt::MessageBox *>()) {
                if (box->isVisible())
                    modal = box;
            }
        }
        // An answer that returns false leaves the timer polling every 20 ms, which lets a caller
        // pass over a window it was not waiting for. The timer goes through deleteLater because
        // this code runs inside its own timeout signal, where deleting it directly would destroy
        // the sender and the running lambda.
        if (modal && answer(modal))
            timer->deleteLater();
    });
    timer->start();
}

QJsonArray savedPointsOf(const QJsonObject &logic)
{
    return logic.value(QStringLiteral("points")).toArray();
}

QJsonArray savedPointsOf(const Project &project)
{
    return savedPointsOf(project.logic);
}

// Searches the given list only and does not descend into the "children" of a group box. An unknown
// id gives an empty object.
QJsonObject propertiesOf(const QJsonArray &widgets, const QString &id)
{
    for (const QJsonValue &value : widgets) {
        if (value.toObject().value("id").toString() == id)
            return value.toObject().value("properties").toObject();
    }
    return QJsonObject();
}

// Runs a save of the page in a forked child, so that a dropped user id and a file size
// limit stay out of the test process; the child reports what the page said and holds.
vtltest::ChildResult saveInChild(DesignerPage &page, const QString &path, const std::function<void()> &prepare)
{
    return vtltest::runInChild(prepare, [&page, &path](QString *report) {
        // The log is connected before the save so that it catches what the save emits. The report
        // is the logged lines followed by one "modified" line and one "file" line, so a save that
        // said a single thing gives exactly three lines. The arg call fills only the literal it is
        // attached to, so a percent sign in a logged message stays as it is.
        SignalLog log(&page);
        const bool ok = page.saveTo(path);
        *report = log.lines.join(QLatin1Char('\n')) + QStringLiteral("\nmodified %1\nfile %2")
                      .arg(page.isModified() ? "yes" : "no", page.currentProject().filePath);
        return ok;
    });
}

// Finds the menu by object name among the page's children. A closed menu can still be found until
// its deferred deletion has run, so the tests flush that deletion before they look again.
SableQt::RoundMenu *recentMenu(const DesignerPage &page)
{
    return page.findChild<SableQt::RoundMenu *>(QStringLiteral("recentProjectsMenu"));
}

} // namespace

// QtTest runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot named before the suffix. The tests share the settings store,
// which init() empties, and the page behind reusedPage(). The other pages and the temporary
// folders are local to one row.
class TestProjectFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        pagetest::setUpTests(QStringLiteral("Vantelo Studio file tests"));
    }

    // Runs before each row, not only before each test function. The last folder and the recent
    // list are kept in these settings, so without the clearing one row's saves would change the
    // dialogs and lists that the next row sees.
    void init()
    {
        QSettings().clear();
    }

    // A widget must not outlive the QApplication. Dropping the shared page here ends it while the
    // application surely still exists.
    void cleanupTestCase()
    {
        m_page.reset();
    }

    // goOn is what maybeSave() must return, and written is whether the file's bytes must change.
    // Discarding goes on without writing, while Cancel and Escape must have the same outcome.
    void theSaveQuestionHasThreeAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("goOn");
        QTest::addColumn<bool>("written");
        QTest::newRow("save") << "save" << true << true;
        QTest::newRow("don't save") << "discard" << true << false;
        QTest::newRow("cancel") << "cancel" << false << false;
        QTest::newRow("escape") << "escape" << false << false;
    }
    void theSaveQuestionHasThreeAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(bool, goOn);
        QFETCH(bool, written);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.orvp"));
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        // This first save gives the project a path, so the later "save" answer can write without a
        // file dialog and the question can name p.orvp. The text change after it is what makes the
        // page modified.
        QVERIFY(page->saveTo(path));
        const QByteArray before = readBytes(path);
        setText(*page, QStringLiteral("a"), QStringLiteral("changed"));
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));

        QString title;
        QString content;
        // The box is a child of the page's window and may not be the active modal widget, hence
        // the page passed as the covered widget. The title and content are copied out here because
        // they are checked only after maybeSave() has returned.
        whenModal([&](QWidget *modal) {
            auto *box = qobject_cast<SableQt::MessageBox *>(modal);
            if (!box || !box->isVisible())
                return false;
            title = box->titleLabel()->text();
            content = box->content();
            if (answer == QLatin1String("save"))
                box->yesButton()->click();
            else if (answer == QLatin1String("discard"))
                box->findChild<QPushButton *>(QStringLiteral("dontSaveButton"))->click();
            else if (answer == QLatin1String("cancel"))
                box->cancelButton()->click();
            else
                QTest::keyClick(box, Qt::Key_Escape);
            return true;
        }, page.get());
        SignalLog log(page.get());
        QCOMPARE(page->maybeSave(), goOn);
        QCOMPARE(title, QStringLiteral("保存更改？"));
        QCOMPARE(content, QStringLiteral("“p.orvp”有未保存的更改。"));
        QVERIFY(log.finishes >= 1);
        // For "save" the bytes differ and the page is no longer modified. For the other three
        // answers the bytes are the same and the page stays modified: discarding lets the caller
        // go on, but does not itself clear the change.
        QCOMPARE(readBytes(path) != before, written);
        QCOMPARE(page->isModified(), !written);
    }

    void noQuestionWithoutChanges()
    {
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        SignalLog log(page.get());
        QVERIFY(page->maybeSave());
        QVERIFY(!QApplication::activeModalWidget());
        // An unmodified page still reports its finish once, so whoever waits for that report is
        // served whether or not a question was shown.
        QCOMPARE(log.finishes, 1);
    }

    // The project suffix is added only to a name that has none: "demo" becomes demo.orvp, while
    // "demo.json" is written as typed.
    void saveAsProposesAndAppendsTheSuffix_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("no suffix") << "demo" << "demo.orvp";
        QTest::newRow("another suffix") << "demo.json" << "demo.json";
        QTest::newRow("the project suffix") << "demo.orvp" << "demo.orvp";
    }
    void saveAsProposesAndAppendsTheSuffix()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QTemporaryDir dir;
        // The dialog takes its start folder from this setting, which also keeps the files of this
        // test inside the temporary folder.
        QSettings().setValue(kLastProjectDirKey, dir.path());
        Project project = projectWith(kLabels);
        project.appName = QStringLiteral("Pump");
        auto page = pageWith(project);
        QVERIFY(page);
        QString proposal;
        whenModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (!dialog)
                return false;
            // "fileNameEdit" is the name field inside Qt's own widget dialog. A native platform
            // dialog has no such child, so this test depends on the Qt dialog being used.
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            // The proposal must be read before the next statement overwrites the field.
            proposal = QDir(dialog->directory().absolutePath()).filePath(name->text());
            name->setText(typed);
            // QFileDialog declares accept() protected, while in QDialog it is public. The call
            // through the base is virtual and still runs the file dialog's own accept, with its
            // handling of the typed name.
            static_cast<QDialog *>(dialog)->accept();
            return true;
        });
        // The project has no path yet, so a plain save has to go through the save dialog. The
        // proposal is then the application name with the suffix, Pump.orvp, in the stored folder.
        QVERIFY(page->save());
        QCOMPARE(proposal, QDir(dir.path()).filePath(QStringLiteral("Pump.orvp")));
        QVERIFY(QFileInfo::exists(dir.filePath(written)));
        // The folder must hold exactly this one file, so a stray "demo" written next to demo.orvp
        // would fail here.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
        QCOMPARE(page->documentTitle(), written);
    }

    // The suffix added after the dialog asked can name another project: that one is asked
    // about, and kept unless the user agrees.
    void saveAsAsksBeforeReplacingTheProjectTheNameBecomes_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("kept") << false;
        QTest::newRow("replaced") << true;
    }
    void saveAsAsksBeforeReplacingTheProjectTheNameBecomes()
    {
        QFETCH(bool, replace);
        QTemporaryDir dir;
        // The file already there has the application name "P" and the page's project has "Pump",
        // which is how the end of the test tells a replaced file from a kept one.
        const QString other = writeProject(dir.filePath(QStringLiteral("demo.orvp")), "[]");
        QVERIFY(!other.isEmpty());
        const QByteArray before = readBytes(other);
        Project project = projectWith(kLabels);
        project.appName = QStringLiteral("Pump");
        auto page = pageWith(project);
        QVERIFY(page);
        page->show();
        bool saved = false;
        {
            // The helper must exist before saveAs(), which blocks in its dialogs. The typed name
            // is "demo", yet the path shown in the question must be demo.orvp: the question
            // concerns the name after the suffix was added, not the one typed.
            vtltest::SaveDialogAnswers answers(dir.filePath(QStringLiteral("demo")), replace);
            saved = page->saveAs();
            QVERIFY(answers.typedName());
            QVERIFY(answers.asked());
            QCOMPARE(answers.shownPath(), QDir::toNativeSeparators(other));
        }
        // Declining the replacement makes saveAs() return false, and the other project must keep
        // its bytes.
        QCOMPARE(saved, replace);
        if (replace)
            QCOMPARE(fileJson(other).value("appName").toString(), QStringLiteral("Pump"));
        else
            QCOMPARE(readBytes(other), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"demo.orvp"});
    }

    void cancelledDialogsSayNothing()
    {
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        SignalLog log(page.get());
        // The first round cancels Save As, the second cancels the open dialog, which openProject()
        // shows when given an empty path. whenModal() answers once only, so it is set up again in
        // each round.
        for (int i = 0; i < 2; ++i) {
            whenModal([](QWidget *modal) {
                auto *dialog = qobject_cast<QFileDialog *>(modal);
                if (dialog)
                    dialog->reject();
                return dialog != nullptr;
            });
            QVERIFY(i == 0 ? !page->saveAs() : !page->openProject(QString()));
        }
        QCOMPARE(log.lines, QStringList());
    }

    // A relative path is meant from the project file's folder, so saving from A into B has to
    // rewrite it to reach the same file: img/a.png under A becomes ../A/img/a.png as seen from B.
    // Absolute and empty paths must come through unchanged.
    void savingIntoAnotherFolderMovesRelativePaths()
    {
        QTemporaryDir root;
        const QString a = root.filePath(QStringLiteral("A"));
        const QString b = root.filePath(QStringLiteral("B"));
        QVERIFY(QDir().mkpath(b));
        const QString opened = writeProject(a + QStringLiteral("/p.orvp"), QByteArrayLiteral(R"([
            {"id":"img","type":"ImageDisplay","geometry":{"x":10,"y":10,"w":100,"h":100},"properties":{"imagePath":"img/a.png"}},
            {"id":"abs","type":"ImageDisplay","geometry":{"x":200,"y":10,"w":100,"h":100},"properties":{"imagePath":"/opt/pictures/b.png"}},
            {"id":"none","type":"ImageDisplay","geometry":{"x":400,"y":10,"w":100,"h":100},"properties":{"imagePath":""}},
            {"id":"can","type":"CanConfigCard","geometry":{"x":10,"y":300},
             "properties":{"dbcFile":"bus/main.dbc","canChannels":[{"id":"CAN1","dbcFile":"bus/ch1.dbc"},{"id":"CAN2"}]}},
            {"id":"lbl","type":"Label","geometry":{"x":600,"y":10},"properties":{"text":"L"}}])"),
                                                 QByteArrayLiteral(R"(,"icon":"icon.png")"));
        QVERIFY(!opened.isEmpty());
        auto page = std::make_unique<DesignerPage>();
        QVERIFY(page->openProject(opened));
        // Two edits give the undo history several snapshots. Each of them holds the paths as they
        // were in folder A, so the save has to rewrite them along with the file and the canvas.
        setText(*page, QStringLiteral("lbl"), QStringLiteral("L1"));
        setText(*page, QStringLiteral("lbl"), QStringLiteral("L2"));
        // The selection puts this widget into the property editor. After the save the editor must
        // refer to the item that a new lookup by id finds, so it may not be left holding an item
        // that has been replaced.
        page->scene()->itemById(QStringLiteral("img"))->setSelected(true);

        SignalLog log(page.get());
        const QString target = b + QStringLiteral("/p.orvp");
        QVERIFY(page->saveTo(target));
        QCOMPARE(log.starting(QStringLiteral("changed")), QStringList{"changed keep"});
        QCOMPARE(log.starting(QStringLiteral("notify")), QStringList{"notify 已保存|p.orvp|ok"});

        // One set of expectations serves the file, the canvas and the snapshots. A failed
        // comparison leaves only this lambda: the failure is recorded, but the statements after
        // the call still run.
        const auto check = [](const QJsonObject &json, const QString &where) {
            const QJsonArray widgets = json.value("widgets").toArray();
            QCOMPARE(propertiesOf(widgets, "img").value("imagePath").toString(), QStringLiteral("../A/img/a.png"));
            QCOMPARE(propertiesOf(widgets, "abs").value("imagePath").toString(), QStringLiteral("/opt/pictures/b.png"));
            QCOMPARE(propertiesOf(widgets, "none").value("imagePath").toString(), QString());
            const QJsonObject can = propertiesOf(widgets, "can");
            QCOMPARE(can.value("dbcFile").toString(), QStringLiteral("../A/bus/main.dbc"));
            QCOMPARE(can.value("canChannels").toArray().at(0).toObject().value("dbcFile").toString(),
                     QStringLiteral("../A/bus/ch1.dbc"));
            // The channel CAN2 had no dbcFile, and moving the paths must not give it an empty one.
            QVERIFY2(!can.value("canChannels").toArray().at(1).toObject().contains("dbcFile"), qPrintable(where));
            QCOMPARE(json.value("icon").toString(), QStringLiteral("../A/icon.png"));
        };
        check(fileJson(target), QStringLiteral("file"));
        check(page->currentProject().toJson(), QStringLiteral("canvas"));
        for (const QJsonObject &json : snapshots(*page))
            check(json, QStringLiteral("snapshot"));
        QCOMPARE(page->scene()->baseDirectory(), QDir(b).absolutePath());
        QCOMPARE(page->propertyEditor()->item.data(), page->scene()->itemById(QStringLiteral("img")));
        QCOMPARE(page->documentTitle(), QStringLiteral("p.orvp"));

        // Undo shows the moved paths; a save in the same folder moves nothing.
        page->undoAction()->trigger();
        // After two undos the text is back at its opened state, but the paths must stay the moved
        // ones. A snapshot left as it was would bring back img/a.png, which from folder B names
        // B/img/a.png.
        page->undoAction()->trigger();
        check(page->currentProject().toJson(), QStringLiteral("undone"));
        log.take();
        QVERIFY(page->saveTo(target));
        // The target folder is now the project's own, so there is no path to rewrite and the save
        // must not announce a changed document, only a revision.
        QCOMPARE(log.starting(QStringLiteral("changed")), QStringList());
        QCOMPARE(log.starting(QStringLiteral("revised")), QStringList{"revised"});
        check(fileJson(target), QStringLiteral("saved again"));
    }

    void failedSavesChangeNothing_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::newRow("read-only folder") << false;
        QTest::newRow("full disk") << true;
    }
    void failedSavesChangeNothing()
    {
        QFETCH(bool, fullDisk);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("ro"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/p.orvp");
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        QVERIFY(page->saveTo(path));
        const QByteArray before = readBytes(path);
        // The text alone is longer than the 1024 bytes that the full disk row allows per file, so
        // that write is certain to hit the limit.
        setText(*page, QStringLiteral("a"), QString(5000, QLatin1Char('x')));
        // The file itself is made writable for others, so in the read-only row it is the folder's
        // permissions that make the save fail, not those of the file.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther));
        if (!fullDisk) {
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther
                                                      | QFile::ExeOther));
            // A QTemporaryDir is accessible to its owner only. The child may run under another
            // user id and needs to pass through this folder to reach the one below it.
            QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                          | QFile::ReadOther | QFile::ExeOther));
        }
        const vtltest::ChildResult result = saveInChild(*page, path, [fullDisk] {
            if (fullDisk) {
                // The write fails with EFBIG instead of the signal ending the child.
                std::signal(SIGXFSZ, SIG_IGN);
                // The soft and the hard limit are both 1024 bytes. Limits belong to a process, so
                // setting them in the child leaves the test process able to write its own files.
                const rlimit limit{rlim_t(1024), rlim_t(1024)};
                setrlimit(RLIMIT_FSIZE, &limit);
            } else if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
                // Root is not held back by folder permissions, so a child running as root gives up
                // its rights first. The group has to go before the user, since after setuid() the
                // process may no longer change its group. _exit() ends the forked child without
                // running the exit handlers it inherited from the test process.
                _exit(4);
            }
        });
        // Comes before the checks, which leave the function when they fail: with the folder still
        // read-only, the temporary folder could not be removed.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY2(!result.ok, qPrintable(result.message));
        const QStringList lines = result.message.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines.at(0).startsWith(QStringLiteral("notify 保存失败|")) && lines.at(0).endsWith(QLatin1String("|error")),
                 qPrintable(lines.at(0)));
        QCOMPARE(lines.at(1), QStringLiteral("modified yes"));
        QCOMPARE(lines.at(2), QStringLiteral("file ") + QFileInfo(path).absoluteFilePath());
        QCOMPARE(readBytes(path), before);
        // Hidden entries are listed too, so a temporary file left behind by the failed save would
        // show up here.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"p.orvp"});
    }

    // What the writer refuses is a failed save, never "已保存": a FIFO put where the file
    // was, and a label whose property nests 1000 arrays inside 60 group boxes (a file the
    // reader would refuse). The document stays modified and keeps its path.
    void refusedSavesAreNeverReportedSaved_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a FIFO where the file was") << "fifo" << QStringLiteral("不是普通文件");
        QTest::newRow("nested past what opens again")
            << "deep" << QStringLiteral("工程文件的嵌套不能超过 1024 层，否则无法再打开");
    }
    void refusedSavesAreNeverReportedSaved()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.orvp"));
        Project project = projectWith(kLabels);
        if (kind == QLatin1String("deep")) {
            // Counting the levels from outside: the project object and its widgets array make 2,
            // the 60 boxes add an object and a children array each for 120, the label and its
            // properties add 2, and these arrays add 1000. That makes 1124, above the limit of
            // 1024, while the arrays alone would stay below it.
            QJsonValue deep = 1;
            for (int i = 0; i < 1000; ++i)
                deep = QJsonArray{deep};
            QJsonObject widget{{"id", "deep"}, {"type", "Label"}, {"properties", QJsonObject{{"note", deep}}}};
            // Counts down because the nesting is built from the inside out: box60 wraps the label
            // and box1 ends up outermost.
            for (int i = 60; i >= 1; --i)
                widget = QJsonObject{{"id", QStringLiteral("box%1").arg(i)}, {"type", "GroupBox"},
                                     {"children", QJsonArray{widget}}};
            project.widgets.append(widget);
        }
        auto page = pageWith(project);
        QVERIFY(page);
        // Stays empty for the deep project, which has never been saved. The refused save must not
        // give it a path.
        QString expectedPath;
        if (kind == QLatin1String("fifo")) {
            QVERIFY(page->saveTo(path));
            expectedPath = QFileInfo(path).absoluteFilePath();
            QVERIFY(QFile::remove(path));
            // The FIFO takes the very path the page saved to before. A plain open for writing
            // would wait on it until some process reads, so the refusal has to come from the kind
            // of file.
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        setText(*page, QStringLiteral("a"), QStringLiteral("changed"));
        SignalLog log(page.get());
        QVERIFY(!page->saveTo(path));
        // The whole log is compared, so a title, revision or change signal from the refused save
        // would fail here as well.
        QCOMPARE(log.lines, QStringList{QStringLiteral("notify 保存失败|无法写入 %1: %2|error")
                                            .arg(QDir::toNativeSeparators(path), reason)});
        QVERIFY(page->isModified());
        QCOMPARE(page->currentProject().filePath, expectedPath);
        // The FIFO must still be there and the deep project must have left nothing at its path.
        // The next check adds that in neither case a regular file has appeared.
        QCOMPARE(QFileInfo(path).exists(), kind == QLatin1String("fifo"));
        QVERIFY(!QFileInfo(path).isFile());
    }

    // The exact order of the signals is part of the check: the title and the revision come first,
    // and the "已保存" note comes last. A first save also enters the file in the recent list and
    // stores its folder for the next dialog.
    void theFirstSaveOfANewProjectMovesIt()
    {
        QTemporaryDir dir;
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        QCOMPARE(page->documentTitle(), QStringLiteral("未命名"));
        SignalLog log(page.get());
        QVERIFY(page->saveTo(dir.filePath(QStringLiteral("new.orvp"))));
        QCOMPARE(log.lines, (QStringList{"title new.orvp", "revised", "changed keep", "notify 已保存|new.orvp|ok"}));
        QCOMPARE(DesignerPage::recentProjects(), QStringList{QFileInfo(dir.filePath("new.orvp")).absoluteFilePath()});
        QCOMPARE(QSettings().value(kLastProjectDirKey).toString(), QDir(dir.path()).absolutePath());
    }

    void aSaveWarnsOfWhatIsStillIncomplete()
    {
        // Three alarms whose levels the review refuses.
        QTemporaryDir dir;
        // The levels 0, 4 and 9 lie outside 1 to 3 and the fourth alarm's 2 lies inside, which
        // gives the count of 3 in the warning. The conditions are alike in all four, so the level
        // is what sets them apart. The warning spells out only the first problem, that of al1.
        const QJsonObject logic{{"alarms", QJsonArray{QJsonObject{{"id", "al1"}, {"condition", "1 > 0"}, {"level", 0}},
                                                      QJsonObject{{"id", "al2"}, {"condition", "1 > 0"}, {"level", 4}},
                                                      QJsonObject{{"id", "al3"}, {"condition", "1 > 0"}, {"level", 9}},
                                                      QJsonObject{{"id", "ok"}, {"condition", "1 > 0"}, {"level", 2}}}}};
        Project project = projectWith(kLabels);
        project.logic = logic;
        auto page = pageWith(project);
        QVERIFY(page);
        SignalLog log(page.get());
        QVERIFY(page->saveTo(dir.filePath(QStringLiteral("p.orvp"))));
        const QStringList said = log.starting(QStringLiteral("notify")) + log.starting(QStringLiteral("warning"));
        QCOMPARE(said, (QStringList{"notify 已保存|p.orvp|ok",
                                    "warning 已保存工程，仍有 3 项配置待完善|al1 · 报警级别必须为 1、2 或 3，3 级最高"}));
        // The list compared above puts the notes before the warnings whatever their real order, so
        // the order is checked separately on the full log.
        QCOMPARE(log.lines.indexOf(said.at(0)) < log.lines.indexOf(said.at(1)), true);
        QVERIFY(!page->isModified());
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("p.orvp"))));

        // A complete project saves without a warning.
        page->updateProject([](Project &p) { p.logic = QJsonObject(); }, QString());
        // Empties the log so that the warning of the first save is not taken for one of the
        // second.
        log.take();
        QVERIFY(page->saveTo(dir.filePath(QStringLiteral("p.orvp"))));
        QCOMPARE(log.starting(QStringLiteral("warning")), QStringList());
    }

    // Three ways to fail: text that is not JSON, a widget type the program does not know, and a
    // missing file. The widget "keep" is loaded beforehand to show that a failed opening leaves
    // the canvas as it was and adds nothing to the recent list.
    void openingReadsTheFileOrSaysWhy()
    {
        QTemporaryDir dir;
        const QString good = writeProject(dir.filePath(QStringLiteral("good.orvp")), kLabels);
        const QString broken = dir.filePath(QStringLiteral("broken.orvp"));
        QVERIFY(writeBytes(broken, "{not json"));
        const QString unknown = writeProject(dir.filePath(QStringLiteral("unknown.orvp")),
                                             R"([{"id":"x","type":"Hologram"}])");
        auto page = pageWith(projectWith(R"([{"id":"keep","type":"Label"}])"));
        QVERIFY(page);
        SignalLog log(page.get());
        QVERIFY(!page->openProject(broken));
        QVERIFY(!page->openProject(unknown));
        QVERIFY(!page->openProject(dir.filePath(QStringLiteral("missing.orvp"))));
        const QStringList notes = log.starting(QStringLiteral("notify"));
        QCOMPARE(notes.size(), 3);
        for (const QString &note : notes)
            QVERIFY2(note.startsWith(QStringLiteral("notify 无法打开工程|")) && note.endsWith(QLatin1String("|error")),
                     qPrintable(note));
        QVERIFY(page->scene()->itemById(QStringLiteral("keep")));
        QVERIFY(DesignerPage::recentProjects().isEmpty());

        log.take();
        QVERIFY(page->openProject(good));
        QCOMPARE(log.starting(QStringLiteral("notify")), QStringList{"notify 已打开|good.orvp|ok"});
        QCOMPARE(page->documentTitle(), QStringLiteral("good.orvp"));
        QCOMPARE(page->currentProject().filePath, QFileInfo(good).absoluteFilePath());
        QVERIFY(!page->isModified());
        QCOMPARE(DesignerPage::recentProjects(), QStringList{QFileInfo(good).absoluteFilePath()});
    }

    // A project made in one interface language and opened in the other is saved as it was.
    // A card's texts may need another height there, and it is shown at that height; the
    // file keeps what it had until the user changes the card.
    void theOtherLanguageChangesNothingSaved_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("madeInEnglish");
        for (const char *type : {"TcpConfigCard", "SerialConfigCard", "UdpConfigCard", "MqttConfigCard",
                                 "CanConfigCard", "S7ConfigCard", "DataSendCard", "DataRecvCard"}) {
            QTest::addRow("%s made in English", type) << QString::fromLatin1(type) << true;
            QTest::addRow("%s made in Chinese", type) << QString::fromLatin1(type) << false;
        }
    }
    void theOtherLanguageChangesNothingSaved()
    {
        QFETCH(QString, type);
        QFETCH(bool, madeInEnglish);
        QTemporaryDir dir;
        const QString made = dir.filePath(QStringLiteral("made.orvp"));
        const QString again = dir.filePath(QStringLiteral("again.orvp"));
        // The geometry has no width or height, so the card's size comes from the card itself,
        // under the language in force when it is made.
        const QByteArray widgets = "[{\"id\":\"c\",\"type\":\"" + type.toLatin1()
                                   + "\",\"geometry\":{\"x\":10,\"y\":10}}]";
        qreal madeHeight = 0;
        {
            // The inner block ends the first language before the second begins. In each row the
            // English table exists either here or for the opening below, not for both. The page is
            // declared after the table and is therefore destroyed before it.
            std::unique_ptr<vtltest::EnglishTable> english;
            if (madeInEnglish)
                english = std::make_unique<vtltest::EnglishTable>();
            auto page = pageWith(projectWith(widgets));
            QVERIFY(page);
            madeHeight = page->scene()->itemById(QStringLiteral("c"))->size().height();
            QVERIFY(page->saveTo(made));
        }
        std::unique_ptr<vtltest::EnglishTable> english;
        if (!madeInEnglish)
            english = std::make_unique<vtltest::EnglishTable>();
        auto page = std::make_unique<DesignerPage>();
        page->resize(1300, 800);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        QVERIFY(page->openProject(made));
        // Lets the event loop run for 50 ms, so that a layout change arriving after the opening
        // would show in isModified() and in the second file.
        QTest::qWait(50);
        const CanvasItem *card = page->scene()->itemById(QStringLiteral("c"));
        QVERIFY(card);
        // The two heights are only printed. They may differ between the languages, so the test
        // rests on the saved widgets being equal.
        qInfo("%s: %g made, %g shown", qPrintable(type), madeHeight, card->size().height());
        QVERIFY(!page->isModified());
        QVERIFY(page->saveTo(again));
        QCOMPARE(fileJson(again).value(QStringLiteral("widgets")), fileJson(made).value(QStringLiteral("widgets")));
    }

    // A widget as the palette adds it, saved with Save As, opened again and saved with no
    // change: the second file holds the same bytes. A widget that sends leaves its send
    // connection empty, and the empty field is written both times. Each kind that sends, and a
    // button in the other interface language (every kind in both languages, without the page,
    // in the core's round trip tests).
    void anUnchangedProjectSavesTheSameBytes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("english");
        // The rows come from the widget catalog, so a new type with a commandTargetId property is
        // covered without a change here.
        for (const WidgetMeta &meta : widgetCatalog()) {
            if (meta.findProp(QStringLiteral("commandTargetId")))
                QTest::addRow("%s in Chinese", qPrintable(meta.type)) << meta.type << false;
        }
        QTest::newRow("PushButton in English") << QStringLiteral("PushButton") << true;
    }
    void anUnchangedProjectSavesTheSameBytes()
    {
        QFETCH(QString, type);
        QFETCH(bool, english);
        std::unique_ptr<vtltest::EnglishTable> table;
        if (english)
            table = std::make_unique<vtltest::EnglishTable>();
        QTemporaryDir dir;
        const QString made = dir.filePath(QStringLiteral("made.orvp"));
        const QString again = dir.filePath(QStringLiteral("again.orvp"));
        DesignerPage &page = reusedPage();
        // The page is shared between rows. Loading an empty project first keeps the widgets and
        // the path of the previous row out of this one.
        QVERIFY(page.loadProject(Project()));
        QVERIFY(page.scene()->addWidget(type, QPointF(40, 40)));
        QVERIFY(page.saveTo(made));
        QVERIFY(page.openProject(made));
        QVERIFY(!page.isModified());
        QVERIFY(page.saveTo(again));
        const QByteArray first = readBytes(made);
        // Shows that the empty field is really written, and at the same time that the bytes are
        // not the empty result of a failed read, which would make the comparison below pass for
        // nothing. The blank after the colon is that of Qt's indented JSON.
        QVERIFY(first.contains("\"commandTargetId\": \"\""));
        QCOMPARE(readBytes(again), first);
    }

    // A button whose input the designer holds in the older "@data:" form (a paste keeps it):
    // the save writes the reference the opening makes of it, and the save after opening gives
    // the same bytes.
    void anInputInTheOlderFormIsSavedAsItOpens()
    {
        const QByteArray widgets = R"([{"id":"b","type":"PushButton","geometry":{"x":10,"y":10,"w":100,"h":40},
            "properties":{"text":"Go","commandMode":"文本","command":"SET {v1}","commandInputs":[{"inputId":"@data:Temp"}]}}])";
        QTemporaryDir dir;
        const QString made = dir.filePath(QStringLiteral("made.orvp"));
        const QString again = dir.filePath(QStringLiteral("again.orvp"));
        DesignerPage &page = reusedPage();
        QVERIFY(page.loadProject(projectWith(widgets, R"({"points":[{"name":"Temp","initialValue":1}]})")));
        // Before the save the page must still hold the "@data:" form. This shows that the
        // "@point:" reference in the file comes from the saving and not from loadProject().
        QCOMPARE(propertiesOf(page.currentProject().widgets, "b").value("commandInputs"),
                 array(R"([{"inputId":"@data:Temp"}])"));
        QVERIFY(page.saveTo(made));
        QCOMPARE(propertiesOf(fileJson(made).value("widgets").toArray(), "b").value("commandInputs"),
                 array(R"([{"inputId":"@point:Temp"}])"));
        QVERIFY(page.openProject(made));
        QVERIFY(page.saveTo(again));
        QCOMPARE(readBytes(again), readBytes(made));
    }

    void aProjectWithReviewIssuesOpens()
    {
        // Points and alarms the review finds fault with: a run refuses them, the designer
        // opens them so that they can be mended.
        QTemporaryDir dir;
        // T1 reads a point that does not exist, T2 has a negative staleAfterMs and a binding to an
        // unknown card, and the alarm's level 7 is above 3.
        const QJsonObject logic{
            {"points", QJsonArray{QJsonObject{{"name", "T1"}, {"expression", "T[\"Missing\"] + 1"}},
                                  QJsonObject{{"name", "T2"}, {"staleAfterMs", -1},
                                              {"binding", QJsonObject{{"sourceCardId", "nowhere"}, {"key", "t"}}}}}},
            {"alarms", QJsonArray{QJsonObject{{"id", "al1"}, {"condition", "T[\"T1\"] > 3"}, {"level", 7}}}}};
        const QString path =
            writeProject(dir.filePath(QStringLiteral("issues.orvp")), kLabels,
                         ",\"logic\":" + QJsonDocument(logic).toJson(QJsonDocument::Compact));
        QString error;
        Project strict;
        // The strict reader has to refuse the file first. Otherwise the opening below would prove
        // nothing about how the designer treats a project with such problems.
        QVERIFY(!loadProjectFile(path, strict, &error));
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        QVERIFY(page->openProject(path));
        QVERIFY(!page->isModified());
        // Both points must survive the opening, and later the save, without being dropped or
        // mended on the way.
        QCOMPARE(savedPointsOf(page->currentProject()).size(), 2);
        QVERIFY(page->saveTo(path));
        QCOMPARE(savedPointsOf(fileJson(path).value("logic").toObject()).size(), 2);
    }

    void theOpenDialogStartsInTheLastFolder_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("the folder exists") << false;
        QTest::newRow("the folder was deleted") << true;
    }
    void theOpenDialogStartsInTheLastFolder()
    {
        QFETCH(bool, deleted);
        QTemporaryDir dir;
        const QString last = dir.filePath(QStringLiteral("projects"));
        QVERIFY(QDir().mkpath(last));
        QSettings().setValue(kLastProjectDirKey, last);
        if (deleted)
            QVERIFY(QDir(last).removeRecursively());
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        QString shown;
        QString title;
        whenModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (!dialog)
                return false;
            shown = dialog->directory().absolutePath();
            title = dialog->windowTitle();
            dialog->reject();
            return true;
        });
        QVERIFY(!page->openProject(QString()));
        QCOMPARE(title, QStringLiteral("打开工程"));
        // When the stored folder is gone, the dialog must start in its parent, the temporary
        // folder, which still exists.
        QCOMPARE(shown, deleted ? QDir(dir.path()).absolutePath() : QDir(last).absolutePath());
    }

    void theRecentListKeepsTenExistingFiles()
    {
        QTemporaryDir dir;
        QStringList paths;
        for (int i = 0; i < 11; ++i)
            paths << QFileInfo(writeProject(dir.filePath(QStringLiteral("p%1.orvp").arg(i)), kLabels)).absoluteFilePath();
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        for (const QString &path : paths)
            QVERIFY(page->openProject(path));
        QStringList expected;
        // Eleven files p0 to p10 are opened in turn. The list runs from the newest to the oldest
        // and holds ten, so it reads p10 down to p1, and p0 has fallen off the end.
        for (int i = 10; i >= 1; --i)
            expected << paths.at(i);
        QCOMPARE(DesignerPage::recentProjects(), expected);

        // Opening a listed file again moves it to the front and adds no second entry: p4, p10, p9
        // and so on, still ten in all.
        QVERIFY(page->openProject(paths.at(4)));
        expected.removeAll(paths.at(4));
        expected.prepend(paths.at(4));
        QCOMPARE(DesignerPage::recentProjects(), expected);

        // A file that went is dropped, from the stored list as well.
        QVERIFY(QFile::remove(paths.at(7)));
        expected.removeAll(paths.at(7));
        // Reading the list is what drops the missing file and stores the shortened list, so this
        // call has to come before the check of the setting. Nine entries remain.
        QCOMPARE(DesignerPage::recentProjects(), expected);
        QCOMPARE(QSettings().value(kRecentProjectsKey).toStringList(), expected);
    }

    void storedEntriesAreCleaned()
    {
        QTemporaryDir dir;
        const QString p = QFileInfo(writeProject(dir.filePath(QStringLiteral("p.orvp")), kLabels)).absoluteFilePath();
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("folder.orvp"))));
        // Five stored entries must come down to one: p spelled through "sub/..", p itself, an
        // empty string, a folder that merely has the project suffix, and the path in capitals,
        // which on a case-sensitive file system names no existing file.
        QSettings().setValue(kRecentProjectsKey,
                             QStringList{dir.path() + QStringLiteral("/sub/../p.orvp"), p, QString(),
                                         dir.filePath(QStringLiteral("folder.orvp")), p.toUpper()});
        QCOMPARE(DesignerPage::recentProjects(), QStringList{p});
        QCOMPARE(QSettings().value(kRecentProjectsKey).toStringList(), QStringList{p});
    }

    void theRecentMenuOpensAndClears()
    {
        QTemporaryDir dir;
        auto page = pageWith(projectWith(kLabels));
        QVERIFY(page);
        page->show();
        showRecentProjectsMenu(page.get(), QPoint(100, 100));
        SableQt::RoundMenu *menu = recentMenu(*page);
        QVERIFY(menu);
        // With no recent projects the menu holds a single disabled entry, so there is nothing to
        // trigger and no entry for clearing.
        QCOMPARE(menu->menuActions().size(), 1);
        QCOMPARE(menu->menuActions().constFirst()->text(), QStringLiteral("暂无最近打开的工程"));
        QVERIFY(!menu->menuActions().constFirst()->isEnabled());
        menu->close();
        // The closed menu is deleted by a posted event, and this function does not return to the
        // event loop in between. Delivering the event here removes the menu at once. Otherwise the
        // next lookup by name could find the old one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!recentMenu(*page));

        const QString first = QFileInfo(writeProject(dir.filePath(QStringLiteral("one/first.orvp")), kLabels)).absoluteFilePath();
        const QString second = QFileInfo(writeProject(dir.filePath(QStringLiteral("two/second.orvp")),
                                                      R"([{"id":"only","type":"Label"}])"))
                                   .absoluteFilePath();
        // Entries are added without opening the files, so the canvas still has its first project
        // when the menu's entry is triggered. The file added last is listed first.
        DesignerPage::addRecentProject(first);
        DesignerPage::addRecentProject(second);
        page->showRecentProjectsMenu(QPoint(100, 100));
        menu = recentMenu(*page);
        QVERIFY(menu);
        QStringList texts;
        for (const QAction *action : menu->menuActions())
            texts << action->text() + QLatin1Char('|') + action->toolTip();
        QCOMPARE(texts.size(), 3);
        // An entry shows the file name, two blanks and the name of its folder in brackets, which
        // tells files of the same name apart. The full path in native form is in the tooltip.
        QCOMPARE(texts.at(0), QStringLiteral("second.orvp  (two)|") + QDir::toNativeSeparators(second));
        QCOMPARE(texts.at(1), QStringLiteral("first.orvp  (one)|") + QDir::toNativeSeparators(first));
        QVERIFY(texts.at(2).startsWith(QStringLiteral("清空最近列表|")));
        // The widget "only" exists in second.orvp alone, so finding it on the canvas shows that
        // the entry opened its own file.
        menu->menuActions().at(0)->trigger();
        QVERIFY(page->scene()->itemById(QStringLiteral("only")));
        menu->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        page->showRecentProjectsMenu(QPoint(100, 100));
        menu = recentMenu(*page);
        menu->menuActions().last()->trigger();
        // Clearing removes the key itself instead of storing an empty list. The menu shown after
        // it must be back to its one placeholder entry.
        QVERIFY(!QSettings().contains(kRecentProjectsKey));
        menu->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        page->showRecentProjectsMenu(QPoint());
        menu = recentMenu(*page);
        QCOMPARE(menu->menuActions().constFirst()->text(), QStringLiteral("暂无最近打开的工程"));
        menu->close();
    }

private:
    // One page for the many rows that each load a project of their own into it.
    DesignerPage &reusedPage()
    {
        // The page is made on first use and then kept, which spares the many rows the cost of a
        // new one each. It carries its project over from row to row, so a test must load its own
        // before it looks at anything.
        if (!m_page) {
            m_page = std::make_unique<DesignerPage>();
            m_page->resize(1300, 800);
        }
        return *m_page;
    }

    // Null until a test first calls reusedPage(), and released in cleanupTestCase().
    std::unique_ptr<DesignerPage> m_page;
};

// Supplies the main function with a QApplication, which the widgets need. The Q_OBJECT class is
// declared in a source file, so the code that moc generates for it has to be included below the
// class.
QTEST_MAIN(TestProjectFiles)
#include "tst_projectfiles.moc"
