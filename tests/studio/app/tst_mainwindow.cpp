// The main window with fake pages and services: its navigation, title and size, the
// shortcuts from every page, dropped files, the designer's notices, the wiring between the
// pages, and whether it may close (the save question, a prepared update).
#include "studio/app/mainwindow.h"

#include "gui/appdialog.h"
#include "kit/common/sableconfig.h"
#include "kit/components/infobar/infobar.h"
#include "kit/components/navigation/navigationpanel.h"
#include "kit/components/buttons/button.h"
#include "kit/components/basic/label.h"
#include "kit/components/stack/popupanistackedwidget.h"
#include "runtime/hmi/runtimesurface.h"
#include "studio/app/previewpage.h"
#include "studio/app/settingspage.h"

#include <QAction>
#include <QFileDialog>
#include <QJsonDocument>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <unistd.h>

#include "kit/kittest.h"
#include "studio/app/shellfakes.h"

using namespace vtl;
using shelltest::Parts;
using shelltest::barsOf;

namespace {

// Drag data whose source answers one request for its files, then nothing.
class OnceUrls : public QMimeData
{
public:
    // The counter belongs to the caller and must outlive this object. It sits outside because
    // retrieveData() is const and the test reads the count afterwards.
    OnceUrls(const QUrl &url, int *reads)
        : m_url(url)
        , m_reads(reads)
    {
    }
    // Naming the format here lets hasFormat() answer without a call to retrieveData(), so merely
    // asking what the drag holds does not use up the one answer.
    QStringList formats() const override { return {QStringLiteral("text/uri-list")}; }

protected:
    QVariant retrieveData(const QString &format, QMetaType) const override
    {
        // The format test comes first, so a request for another format is not counted. The first
        // request for files makes the count 1 and is answered; the second makes it 2 and gets an
        // empty value, yet is still counted, so a test can see that it happened.
        if (format != QLatin1String("text/uri-list") || ++*m_reads > 1)
            return QVariant();
        // QMimeData::urls() asks for a list of variants, hence a list even for a single address.
        return QVariantList{m_url};
    }

private:
    QUrl m_url;
    int *m_reads;
};

// The tests tell projects apart by canvas size alone: the size of the preview's surface then says
// which project it has loaded.
Project canvasOf(int width, int height)
{
    Project project;
    project.appName = QStringLiteral("Pump");
    project.canvasWidth = width;
    project.canvasHeight = height;
    return project;
}

// Returns false when the file cannot be opened or fewer bytes are taken than given; write()
// returns -1 on an error, which never equals a size. Callers wrap it in QVERIFY so that a missing
// fixture is not mistaken for a refused file.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Shows the window and makes it the active one, as shortcuts need.
bool activate(QWidget &window)
{
    // A window has to be shown before it can become active. The wait at the end runs the event
    // loop until activation has arrived and gives false on a timeout, so callers must check the
    // result before sending keys.
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}

} // namespace

// Each test builds its own Parts and MainWindow and then works through the fakes: it sets their
// answers, emits their signals and reads the calls they recorded. Parts is declared before the
// window so that it is destroyed after it, because the window is built from what Parts holds. A
// slot ending in _data supplies the rows for the slot of the same name, which then runs once for
// each row.
class TestMainWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    // Runs once before the other slots. The names and the settings file are process-wide, so they
    // have to be in place before the first window is built.
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        QCoreApplication::setOrganizationName(QStringLiteral("Vantelo"));
        QCoreApplication::setApplicationName(QStringLiteral("Vantelo Studio"));
        QVERIFY(m_dir.isValid());
        // The validity check has to come first, since filePath() gives an empty string for a
        // directory that could not be made. The directory is a member so that the settings file
        // keeps its place for the whole run and goes away with the test object.
        SableQt::SableConfig::instance()->setFileName(m_dir.filePath("sable.json"));
    }

    // Walks the expected entries from top to bottom and compares each with the real navigation
    // item. The window is shown first because layouts give widgets their final positions only
    // then.
    void navigationHoldsThePagesAndActionsInOrder()
    {
        Parts parts;
        MainWindow window(parts.parts);
        QVERIFY(activate(window));
        SableQt::NavigationInterface *navigation = window.navigationInterface();
        struct Entry
        {
            const char *key;
            const char *text;
            // True for an entry that opens a page: it must be selectable and findPage() must know
            // its key. An entry that only triggers an action must fail both.
            bool page;
        };
        const Entry entries[] = {{"design", "界面设计", true},  {"data", "工程数据", true},
                                 {"preview", "预览运行", true}, {"recent", "最近打开", false},
                                 {"export", "导出应用", false}, {"help", "使用帮助", false},
                                 {"settings", "设置", true}};
        // Starts below zero so that a first entry at y = 0 would still count as lower than the one
        // before it.
        int lastY = -1;
        for (const Entry &entry : entries) {
            // The cast gives null both for an unknown key and for a widget of another type; the
            // key is passed as the message so that a failure names the entry.
            auto *item = qobject_cast<SableQt::NavigationTreeWidget *>(navigation->widget(QLatin1String(entry.key)));
            QVERIFY2(item, entry.key);
            QCOMPARE(item->text(), QString::fromUtf8(entry.text));
            QCOMPARE(item->isSelectable(), entry.page);
            QCOMPARE(window.findPage(QLatin1String(entry.key)) != nullptr, entry.page);
            // Positions are mapped to the window because y() is relative to each item's own
            // parent, and items with different parents could not be compared by it.
            const int y = item->mapTo(&window, QPoint(0, 0)).y();
            QVERIFY2(y > lastY, entry.key);
            lastY = y;
        }
        QCOMPARE(window.findPage("design"), window.designerPage());
        QCOMPARE(window.findPage("data"), window.dataPage());
        QCOMPARE(window.findPage("preview"), window.previewPage());
        QCOMPARE(window.findPage("settings"), window.settingsPage());
        QCOMPARE(window.stackedWidget()->currentWidget(), window.designerPage());
        // The bottom entries sit in the lower half, the pages' entries in the upper.
        QVERIFY(navigation->widget("recent")->mapTo(&window, QPoint(0, 0)).y() > window.height() / 2);
        QVERIFY(navigation->widget("preview")->mapTo(&window, QPoint(0, 0)).y() < window.height() / 2);

        // The tooltip carries the shortcut only where the entry has one, so the texts here and the
        // key sequences below have to change together.
        QCOMPARE(navigation->widget("recent")->toolTip(), QStringLiteral("最近打开"));
        QCOMPARE(navigation->widget("export")->toolTip(), QStringLiteral("导出应用 (Ctrl+Shift+E)"));
        QCOMPARE(navigation->widget("help")->toolTip(), QStringLiteral("使用帮助 (F1)"));
        QCOMPARE(navigation->widget("help")->accessibleName(), QStringLiteral("使用帮助"));
        QCOMPARE(window.helpAction()->shortcut(), QKeySequence(Qt::Key_F1));
        QCOMPARE(window.exportAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+E")));
    }

    void titleFollowsTheDesigner()
    {
        Parts parts;
        MainWindow window(parts.parts);
        QCOMPARE(window.windowTitle(), QStringLiteral("未命名 — Vantelo Studio"));
        // Changing the fake's title does nothing by itself; the window learns of it through the
        // signal.
        parts.designer->title = QStringLiteral("pump.orvp*");
        // The signal's own text is not used: the title is rebuilt from the page.
        Q_EMIT parts.designer->titleChanged(QStringLiteral("something else"));
        QCOMPARE(window.windowTitle(), QStringLiteral("pump.orvp* — Vantelo Studio"));
    }

    // The expected size is 92 % of the available area, rounded, with a ceiling of 1440 x 900. The
    // minimum is 1000 x 640, or the window's size where that is smaller.
    void sizeFitsTheScreen_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("minimum");
        QTest::newRow("1920 x 1040") << QRect(0, 0, 1920, 1040) << QSize(1440, 900) << QSize(1000, 640);
        // 1366 x 0.92 = 1256.72 gives 1257, and 728 x 0.92 = 669.76 gives 670. The area starts at
        // y = 40, so centring that ignored its origin would fail.
        QTest::newRow("1366 x 728") << QRect(0, 40, 1366, 728) << QSize(1257, 670) << QSize(1000, 640);
        // 1024 x 0.92 = 942.08 gives 942, and 600 x 0.92 = 552. Both are under 1000 x 640, so the
        // minimum has to shrink with them or the window could not take this size.
        QTest::newRow("1024 x 600") << QRect(0, 0, 1024, 600) << QSize(942, 552) << QSize(942, 552);
        // The area starts at x = 1920, so the window must be centred within that screen and not
        // around the origin of the desktop.
        QTest::newRow("second screen") << QRect(1920, 0, 2560, 1400) << QSize(1440, 900) << QSize(1000, 640);
    }

    void sizeFitsTheScreen()
    {
        QFETCH(QRect, available);
        QFETCH(QSize, size);
        QFETCH(QSize, minimum);
        Parts parts;
        MainWindow window(parts.parts);
        window.fitToScreen(available);
        QCOMPARE(window.size(), size);
        QCOMPARE(window.minimumSize(), minimum);
        // One pixel of slack is needed because whole-pixel centring cannot always be exact: 1257
        // in 1366 leaves 109 pixels, 54 on one side and 55 on the other.
        QVERIFY(qAbs(window.geometry().center().x() - available.center().x()) <= 1);
        QVERIFY(qAbs(window.geometry().center().y() - available.center().y()) <= 1);
    }

    void constructorFitsThePrimaryScreen()
    {
        Parts parts;
        MainWindow window(parts.parts);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // Recomputed from the real screen because its size depends on the machine. An available
        // area of 800 x 600, for example, gives 736 x 552, and the minimum below is then cut to
        // the same size. The int casts give both arguments of std::min one type.
        const QSize expected(std::min(1440, int(std::lround(available.width() * 0.92))),
                             std::min(900, int(std::lround(available.height() * 0.92))));
        QCOMPARE(window.size(), expected);
        QCOMPARE(window.minimumSize(), QSize(1000, 640).boundedTo(expected));
    }

    // For each page in turn, F1 must open the guide and Ctrl+Shift+E the folder dialog. Keys are
    // sent to the window itself, not to a control on the page.
    void shortcutsWorkFromEveryPage()
    {
        Parts parts;
        MainWindow window(parts.parts);
        QVERIFY(activate(window));
        int folderDialogs = 0;
        shelltest::ModalDriver driver;
        for (const char *route : {"design", "data", "preview", "settings"}) {
            QVERIFY(window.switchTo(QLatin1String(route)));
            // The current page is polled for, since the stack need not have changed by the time
            // switchTo() returns.
            QTRY_COMPARE(window.stackedWidget()->currentWidget(), window.findPage(QLatin1String(route)));

            QTest::keyClick(&window, Qt::Key_F1);
            auto *guide = window.findChild<AppDialog *>(QStringLiteral("userGuideDialog"));
            QVERIFY2(guide && guide->isVisible(), route);
            guide->reject();
            // The closed guide must be gone before the next round, or findChild() could return the
            // old dialog in place of a new one.
            QTRY_VERIFY(!window.findChild<AppDialog *>(QStringLiteral("userGuideDialog")));

            // Added before the key press, because the count is checked as soon as keyClick()
            // returns and the dialog has to be dismissed by then. The step returns false while the
            // active modal window is not a file dialog, and true once it has rejected one.
            driver.add([&folderDialogs] {
                auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                if (!dialog)
                    return false;
                ++folderDialogs;
                dialog->reject();
                return true;
            });
            QTest::keyClick(&window, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(folderDialogs, 1);
            // Reset for each page, so that a shortcut firing twice on one page cannot make up for
            // one that stays silent on another.
            folderDialogs = 0;
            // The dialog took the activation away; without it the next page's shortcuts would not
            // reach the window.
            QVERIFY(activate(window));
        }
        // Cancelling the folder dialog four times must not have started a single export.
        QCOMPARE(parts.exports->calls.load(), 0);
    }

    void projectFileFromDragData_data()
    {
        QTest::addColumn<QStringList>("entries");
        // Index into entries of the file that must be chosen, or -1 when none may be.
        QTest::addColumn<int>("taken");
        QTest::newRow("capital extension") << QStringList{"PUMP.ORVP"} << 0;
        QTest::newRow("plain") << QStringList{"pump.orvp"} << 0;
        QTest::newRow("folder named like a project") << QStringList{"x.orvp/"} << -1;
        QTest::newRow("text file") << QStringList{"notes.txt"} << -1;
        QTest::newRow("missing file") << QStringList{"gone.orvp"} << -1;
        // The folder and the text file are passed over, and of the two projects left the earlier
        // one wins: index 2, pump.orvp.
        QTest::newRow("first usable of several") << QStringList{"x.orvp/", "notes.txt", "pump.orvp", "PUMP.ORVP"}
                                                 << 2;
        // The name ends like a project's, but the address is not that of a local file.
        QTest::newRow("web address") << QStringList{"https://example.org/pump.orvp"} << -1;
    }

    void projectFileFromDragData()
    {
        QFETCH(QStringList, entries);
        QFETCH(int, taken);
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("pump.orvp"), "{}"));
        QVERIFY(writeFile(dir.filePath("PUMP.ORVP"), "{}"));
        // The content is a project's name, so a choice that went by content and not by file name
        // would be caught.
        QVERIFY(writeFile(dir.filePath("notes.txt"), "pump.orvp"));
        QVERIFY(QDir().mkpath(dir.filePath("x.orvp")));
        QList<QUrl> urls;
        for (const QString &entry : entries) {
            // Entries other than the web address are names inside the temporary directory.
            // "gone.orvp" is never created there, which makes it the missing file.
            urls << (entry.startsWith("https:") ? QUrl(entry) : QUrl::fromLocalFile(dir.filePath(entry)));
        }
        QMimeData data;
        data.setUrls(urls);
        const QString expected = taken < 0 ? QString() : dir.filePath(entries.at(taken));
        QCOMPARE(projectFileFromMimeData(&data), expected);
    }

    // Null data and plain text holding a path both give an empty string; a path has to come as a
    // URL to count.
    void projectFileFromDataWithoutFiles()
    {
        QCOMPARE(projectFileFromMimeData(nullptr), QString());
        QMimeData text;
        text.setText(m_dir.filePath("pump.orvp"));
        QCOMPARE(projectFileFromMimeData(&text), QString());
    }

    void droppedProjectOpensInTheDesigner()
    {
        Parts parts;
        MainWindow window(parts.parts);
        window.show();
        QVERIFY(window.acceptDrops());
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("Line 2.ORVP"), "{}"));
        QVERIFY(QDir().mkpath(dir.filePath("x.orvp")));

        // Sends an enter and then a drop straight to the window and returns true only if both were
        // accepted. The drop is sent even after a refused enter, so the folder case also covers
        // the drop handler. The events only point to the data, which therefore lives until both
        // have been handled.
        const auto drop = [&window](const QString &path) {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(path)});
            QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&window, &enter);
            const bool accepted = enter.isAccepted();
            QDropEvent dropped(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&window, &dropped);
            return accepted && dropped.isAccepted();
        };
        // The refused folder goes first, while the list of opened files is still empty; the
        // project after it must then be the only entry. Its upper-case extension and the space in
        // its name must survive the way through the URL.
        QVERIFY(!drop(dir.filePath("x.orvp")));
        QVERIFY(parts.designer->opened.isEmpty());
        QVERIFY(drop(dir.filePath("Line 2.ORVP")));
        QCOMPARE(parts.designer->opened, QStringList{dir.filePath("Line 2.ORVP")});
    }

    // A project dropped by an address whose name is not valid UTF-8 is named by its bytes in
    // the window, and neither it nor the twin its text reads as is opened.
    void aDroppedProjectNamedWithOtherBytesIsRefused_data()
    {
        // The twin is a real file whose name has U+FFFD where the other has the byte FF. Decoding
        // that byte as UTF-8 yields U+FFFD, so code that went through text would find the twin and
        // open the wrong project.
        QTest::addColumn<bool>("twinThere");
        QTest::newRow("alone") << false;
        QTest::newRow("its twin there") << true;
    }
    void aDroppedProjectNamedWithOtherBytesIsRefused()
    {
        QFETCH(bool, twinThere);
        Parts parts;
        MainWindow window(parts.parts);
        window.show();
        QTemporaryDir dir;
        // Built as bytes, since a QString cannot hold this name: FF never occurs in valid UTF-8.
        const QByteArray mine = QFile::encodeName(dir.path()) + "/p\xff.orvp";
        // Removes the file by its bytes on every way out, a failed check included. Being declared
        // after dir, the guard runs before the directory is removed; unlinking a file that was
        // never made does no harm.
        const auto removeMine = qScopeGuard([&mine] { ::unlink(mine.constData()); });
        FILE *raw = std::fopen(mine.constData(), "wb");
        QVERIFY(raw);
        std::fputs("{}", raw);
        std::fclose(raw);
        if (twinThere)
            QVERIFY(writeFile(dir.filePath(QStringLiteral("p\uFFFD.orvp")), "{}"));
        QMimeData data;
        // The byte travels as %FF. arg() replaces only %1 here, since %FF is not a place marker.
        data.setUrls({QUrl(QStringLiteral("file://%1/p%FF.orvp").arg(dir.path()), QUrl::StrictMode)});
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        // The drag is accepted although the project cannot be used, so that the drop arrives and
        // the reason can be shown.
        QVERIFY(enter.isAccepted());
        QDropEvent dropped(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &dropped);
        QVERIFY(dropped.isAccepted());
        QVERIFY(parts.designer->opened.isEmpty());
        const QList<SableQt::InfoBar *> bars = barsOf(window);
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars.at(0)->kind(), SableQt::InfoBarIcon::Error);
        // The byte appears as the four characters \xff, which is why the literal doubles the
        // backslash.
        QCOMPARE(bars.at(0)->content(),
                 QStringLiteral("路径中有不是有效 UTF-8 的名称，无法按原样使用: %1/p\\xff.orvp").arg(dir.path()));
    }

    // A drag source may answer one request for its data, as one that moves its files does:
    // the window reads the data when the drag comes in, and opens what it read at the drop.
    void aDropReadsItsDataOnce()
    {
        Parts parts;
        MainWindow window(parts.parts);
        window.show();
        QTemporaryDir dir;
        const QString path = dir.filePath("pump.orvp");
        QVERIFY(writeFile(path, "{}"));
        int reads = 0;
        OnceUrls data(QUrl::fromLocalFile(path), &reads);
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        QVERIFY(enter.isAccepted());
        // A move comes between enter and drop in a real drag. It must not ask for the files again,
        // or the count checked below would be 2.
        QDragMoveEvent move(QPoint(60, 60), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &move);
        QDropEvent dropped(QPointF(60, 60), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &dropped);
        QVERIFY(dropped.isAccepted());
        QCOMPARE(parts.designer->opened, QStringList{path});
        QCOMPARE(reads, 1);

        // A drag that left opens nothing at a later drop that came without its own entry.
        reads = 0;
        // A new source with the counter back at 0, so it answers the enter. After the leave it has
        // nothing more to give, and a file could then be opened only from what the window had
        // kept.
        OnceUrls again(QUrl::fromLocalFile(path), &reads);
        QDragEnterEvent back(QPoint(50, 50), Qt::CopyAction, &again, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &back);
        QDragLeaveEvent left;
        QApplication::sendEvent(&window, &left);
        QDropEvent stray(QPointF(60, 60), Qt::CopyAction, &again, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &stray);
        // Still the one entry from the first drop: the leave has made the window forget the second
        // drag.
        QCOMPARE(parts.designer->opened, QStringList{path});
    }

    void designerNoticesBecomeInfoBars_data()
    {
        QTest::addColumn<int>("kind"); // 0 notify, 1 notify as error, 2 warning
        // Carried as int, with a cast on both sides, so that the enum need not be registered as a
        // test data type.
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("duration");
        QTest::newRow("notice") << 0 << int(SableQt::InfoBarIcon::Success) << 1500;
        QTest::newRow("error") << 1 << int(SableQt::InfoBarIcon::Error) << 4000;
        QTest::newRow("warning") << 2 << int(SableQt::InfoBarIcon::Warning) << 3000;
    }

    void designerNoticesBecomeInfoBars()
    {
        QFETCH(int, kind);
        QFETCH(int, icon);
        QFETCH(int, duration);
        Parts parts;
        MainWindow window(parts.parts);
        window.show();
        // The notice comes from the designer while another page is in front; its bar belongs to
        // the window and so does not depend on the current page.
        window.switchTo(QStringLiteral("settings"));
        if (kind == 2)
            Q_EMIT parts.designer->warning(QStringLiteral("标题"), QStringLiteral("内容"));
        else
            Q_EMIT parts.designer->notify(QStringLiteral("标题"), QStringLiteral("内容"), kind == 1);
        const QList<SableQt::InfoBar *> bars = barsOf(window);
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars.at(0)->parentWidget(), &window);
        QCOMPARE(int(bars.at(0)->kind()), icon);
        QCOMPARE(bars.at(0)->duration(), duration);
        QCOMPARE(bars.at(0)->title(), QStringLiteral("标题"));
        QCOMPARE(bars.at(0)->content(), QStringLiteral("内容"));
    }

    void designChangesReachThePreview()
    {
        Parts parts;
        // The factory is replaced before the window is built because the window reads the project
        // while it is being constructed. It also stores the page in parts.designer, through which
        // the test changes the project later.
        parts.parts.createDesignerPage = [&parts](QWidget *parent) -> DesignerPage * {
            parts.designer = new shelltest::FakeDesignerPage(parent);
            parts.designer->project = canvasOf(320, 200);
            return parts.designer;
        };
        MainWindow window(parts.parts);
        PreviewPage *preview = window.previewPage();
        // The preview starts with the designer's project.
        QCOMPARE(preview->surface()->size(), QSize(320, 200));

        preview->startPreview();
        parts.designer->project = canvasOf(500, 300);
        // With true the running preview goes on with the project it has: the surface stays 320 x
        // 200 although the designer now holds 500 x 300.
        Q_EMIT parts.designer->projectChanged(true);
        QVERIFY(preview->isRunning());
        QCOMPARE(preview->surface()->size(), QSize(320, 200));

        parts.designer->project = canvasOf(640, 360);
        // With false the preview stops, says why and takes the new project at once, so the surface
        // is 640 x 360 even before the next start.
        Q_EMIT parts.designer->projectChanged(false);
        QVERIFY(!preview->isRunning());
        QCOMPARE(preview->statusLabel()->text(), QStringLiteral("设计已修改，预览已停止"));
        QCOMPARE(preview->surface()->size(), QSize(640, 360));
        preview->startPreview();
        QCOMPARE(preview->surface()->size(), QSize(640, 360));
    }

    void previewObservationsReachTheDesigner()
    {
        Parts parts;
        MainWindow window(parts.parts);
        PreviewPage *preview = window.previewPage();
        Q_EMIT preview->endpointObserved(QStringLiteral("srv"), QStringLiteral("127.0.0.1:5000"));
        // The fake records both arguments as one string joined by "|", so a single comparison
        // covers their values and their order.
        QCOMPARE(parts.designer->endpoints, QStringList{"srv|127.0.0.1:5000"});
        Message message;
        message.set(QStringLiteral("temp"), 21);
        Q_EMIT preview->textSampleObserved(QStringLiteral("com"), message);
        QCOMPARE(parts.designer->samples, QStringList{"com"});
        QCOMPARE(parts.designer->lastSample, message);

        // The designer acts on a point request once the emitting call has returned.
        const QJsonObject binding{{"key", "temp"}};
        Q_EMIT preview->receivePointRequested(binding, QStringLiteral("temp"));
        // Checked before the event loop runs again: a direct call would already have filled the
        // list. The polling line after it lets the queued call through.
        QVERIFY(parts.designer->points.isEmpty());
        QTRY_COMPARE(parts.designer->points, QStringList{"temp"});
        QCOMPARE(parts.designer->lastBinding, binding);
    }

    void pagesAskForEachOther()
    {
        Parts parts;
        MainWindow window(parts.parts);
        window.show();
        // The designer's request must reach the data page with both arguments in order. Switching
        // pages is tested separately below, through the data page's own signals.
        Q_EMIT parts.designer->workspaceRequested(QStringLiteral("alarms"), QStringLiteral("level_high"));
        QCOMPARE(parts.data->shown, QStringList{"alarms|level_high"});
        Q_EMIT parts.data->showDataRequested();
        QTRY_COMPARE(window.stackedWidget()->currentWidget(), window.dataPage());
        Q_EMIT parts.data->showDesignRequested();
        QTRY_COMPARE(window.stackedWidget()->currentWidget(), window.designerPage());

        // The preview's export button starts the export (the folder dialog is cancelled).
        shelltest::ModalDriver driver;
        // Counts the dialogs seen, so a button that did nothing fails the test. The step is added
        // before the click because the count is read directly after it.
        int dialogs = 0;
        driver.add([&dialogs] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return false;
            ++dialogs;
            dialog->reject();
            return true;
        });
        window.previewPage()->exportButton()->click();
        QCOMPARE(dialogs, 1);
    }

    void recentEntryOpensTheMenuBesideIt()
    {
        Parts parts;
        MainWindow window(parts.parts);
        QVERIFY(activate(window));
        QWidget *entry = window.navigationInterface()->widget(QStringLiteral("recent"));
        QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
        // The menu's corner is 4 pixels right of the entry and level with its top: for an entry 40
        // wide, the point (44, 0) in the entry's own coordinates, mapped to the screen.
        QCOMPARE(parts.designer->recentMenus, QList<QPoint>{entry->mapToGlobal(QPoint(entry->width() + 4, 0))});
        // An action entry never becomes the current page.
        QCOMPARE(window.stackedWidget()->currentWidget(), window.designerPage());
    }

    void helpEntryOpensTheGuide()
    {
        Parts parts;
        MainWindow window(parts.parts);
        QVERIFY(activate(window));
        QWidget *entry = window.navigationInterface()->widget(QStringLiteral("help"));
        QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
        auto *guide = window.findChild<AppDialog *>(QStringLiteral("userGuideDialog"));
        QVERIFY(guide && guide->isVisible());
        // A second request raises the same guide.
        window.helpAction()->trigger();
        QCOMPARE(window.findChildren<AppDialog *>(QStringLiteral("userGuideDialog")).size(), 1);
    }

    void updateControlIsWired()
    {
        Parts parts;
        MainWindow window(parts.parts);
        QPushButton *check = window.settingsPage()->findChild<QPushButton *>(QStringLiteral("checkUpdateButton"));
        QVERIFY(check);
        check->click();
        // The fake keeps the argument of each check; a click on the button must pass true.
        QCOMPARE(parts.update->checks, QList<bool>{true});
        // The button follows the service's signal, not its own click. While a check runs the same
        // button cancels it, so the second click must add a cancel and leave the list of checks as
        // it was.
        Q_EMIT parts.update->checkingChanged(true);
        QCOMPARE(check->text(), QStringLiteral("取消检查"));
        check->click();
        QCOMPARE(parts.update->cancels, 1);
        QCOMPARE(parts.update->checks, QList<bool>{true});
        Q_EMIT parts.update->checkingChanged(false);
        QVERIFY(check->isEnabled());
        QCOMPARE(check->text(), QStringLiteral("检查更新"));

        // The start-up step runs once, 1.5 s after the window was built.
        QCOMPARE(parts.update->startups, 0);
        // Still short of 1.5 s, so nothing may have run. The poll below then allows 2 s more, and
        // the last wait of 1.6 s is longer than one full period, so a repeating timer would be
        // caught.
        QTest::qWait(1200);
        QCOMPARE(parts.update->startups, 0);
        QTRY_COMPARE_WITH_TIMEOUT(parts.update->startups, 1, 2000);
        QTest::qWait(1600);
        QCOMPARE(parts.update->startups, 1);
    }

    void closeIsRefusedWhenTheSaveQuestionIsCancelled()
    {
        Parts parts;
        MainWindow window(parts.parts);
        window.show();
        // A refusal must end the close before anything else happens: the update is not finished
        // and the data page is not docked. Asking later would leave a window that stays open half
        // shut down.
        parts.designer->saveAnswer = false;
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QVERIFY(parts.update->finishes.isEmpty());
        QCOMPARE(parts.data->docked, 0);

        parts.designer->saveAnswer = true;
        // Started so that the accepted close has a running preview to stop.
        window.previewPage()->startPreview();
        QVERIFY(window.close());
        // The argument tells the update service whether to restart: false for an ordinary close,
        // true after restartRequested.
        QCOMPARE(parts.update->finishes, QList<bool>{false});
        QVERIFY(parts.update->unstarted.isEmpty());
        QVERIFY(!window.previewPage()->isRunning());
        QCOMPARE(parts.data->docked, 1);
    }

    // A restart that cannot start the update keeps the window with the reason; an ordinary
    // close goes on and leaves the reason for the next start.
    void preparedUpdateThatCannotStart()
    {
        Parts parts;
        // On the heap because the window deletes itself on closing; one on the stack would be
        // destroyed twice. The guarded pointer turns null at that moment, so it is tested before
        // the window is touched.
        auto *window = new MainWindow(parts.parts);
        QPointer<MainWindow> guard(window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        parts.update->finishResult = false;
        parts.update->finishError = QStringLiteral("安装目录只读");

        Q_EMIT parts.update->restartRequested();
        QVERIFY(guard && window->isVisible());
        QCOMPARE(parts.update->finishes, QList<bool>{true});
        const QList<SableQt::InfoBar *> bars = barsOf(*window);
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars.at(0)->title(), QStringLiteral("无法安装更新"));
        QCOMPARE(bars.at(0)->content(), QStringLiteral("安装目录只读"));
        QCOMPARE(bars.at(0)->kind(), SableQt::InfoBarIcon::Error);
        QCOMPARE(bars.at(0)->duration(), 6000);
        QVERIFY(parts.update->unstarted.isEmpty());

        // A restart answered "cancel" at the save question does not turn a later close into one.
        parts.designer->saveAnswer = false;
        Q_EMIT parts.update->restartRequested();
        QVERIFY(guard && window->isVisible());
        // Still one call: the save question comes before the update, so a cancelled answer never
        // reaches finishing.
        QCOMPARE(parts.update->finishes.size(), 1);

        parts.designer->saveAnswer = true;
        QVERIFY(window->close());
        // The second entry is false, so the cancelled restart was forgotten. The extra parentheses
        // keep the macro from splitting the list at its comma.
        QCOMPARE(parts.update->finishes, (QList<bool>{true, false}));
        QCOMPARE(parts.update->unstarted, QStringList{"安装目录只读"});
        // Deletion on close is deferred to the event loop, hence the poll.
        QTRY_VERIFY(!guard);
    }

    // Destroyed without a close (the application ending): a running preview stops quietly.
    void windowDestroyedWhileThePreviewRuns()
    {
        Parts parts;
        parts.parts.createDesignerPage = [&parts](QWidget *parent) -> DesignerPage * {
            parts.designer = new shelltest::FakeDesignerPage(parent);
            // A project with a TCP card in server mode and a label, so that the preview has a
            // communication widget as well as a plain one when the window goes away.
            parts.designer->project = Project::fromJson(QJsonDocument::fromJson(R"({"appName":"Run",
                "canvas":{"width":400,"height":300},
                "widgets":[{"id":"srv","type":"TcpConfigCard","geometry":{"x":0,"y":0,"w":380,"h":200},
                            "properties":{"defaultMode":"服务端","defaultHost":"127.0.0.1","defaultPort":0}},
                           {"id":"l","type":"Label","geometry":{"x":0,"y":210,"w":100,"h":30}}]})")
                                                                  .object());
            return parts.designer;
        };
        auto *window = new MainWindow(parts.parts);
        window->show();
        window->previewPage()->startPreview();
        // Proves that the text was parsed and both widgets were built; with an empty project the
        // deletion below would test nothing.
        QCOMPARE(window->previewPage()->surface()->widgets().size(), 2);
        const QPointer<PreviewPage> preview(window->previewPage());
        // No close comes first, so the window's own close handling does not get to stop the
        // preview; the destructors have to cope with it running. The page must die with its
        // window.
        delete window;
        QVERIFY(!preview);
    }

    void restartWithAPreparedUpdateCloses()
    {
        Parts parts;
        MainWindow window(parts.parts);
        window.show();
        Q_EMIT parts.update->restartRequested();
        // The window must be hidden as soon as the signal has been handled. It lives on the stack
        // without delete-on-close, so it can still be inspected afterwards.
        QVERIFY(!window.isVisible());
        QCOMPARE(parts.update->finishes, QList<bool>{true});
        QVERIFY(barsOf(window).isEmpty());
    }
};

// Supplies main() with the application object that widgets need. The include after it brings in
// the meta-object code for the Q_OBJECT class defined in this source file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
