// The user guide dialog: one per window, the guide with anchors on its headings, language
// switches inside the dialog, local examples opened after the guide closes, and only https
// links leaving the program.
#include "gui/appdialog.h"
#include "gui/fieldhelp.h"
#include "gui/userguide.h"

#include "core/i18n/translator.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

#include "kit/kittest.h"

using namespace vtl;

namespace {

// The list keeps one entry per anchor name and text fragment, with no duplicates removed, so an
// anchor spread over two differently formatted fragments is counted twice. This matters to the
// exact count in headingsCarryAnchors.
QStringList anchorsOf(const QTextDocument *document)
{
    QStringList anchors;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            anchors += it.fragment().charFormat().anchorNames();
    }
    return anchors;
}

} // namespace

// The dialog tests feed URLs straight to the dialog's GuideLinkHandler and tell the outcomes apart
// by two traces: the browser's base URL shows which guide is loaded, and m_opened shows what would
// have gone to the system.
class TestUserGuide : public QObject
{
    Q_OBJECT

private:
    // Created anew by init and deleted by cleanup, so the one dialog per window never carries over
    // to the next test.
    QWidget *m_window = nullptr;
    // Filled only through the hook that handlerOf installs; an empty list proves something only
    // after handlerOf has run.
    QList<QUrl> m_opened;

    QTextBrowser *browserOf(AppDialog *dialog)
    {
        return dialog->findChild<QTextBrowser *>(QStringLiteral("userGuideDocument"));
    }
    // Call this before handing over any link, because it swaps openExternal for a recorder.
    // Calling it again on the same dialog just installs the same recorder again. The dialog must
    // already have a GuideLinkHandler child.
    GuideLinkHandler *handlerOf(AppDialog *dialog)
    {
        auto *handler = dialog->findChild<GuideLinkHandler *>();
        // Nothing leaves the test machine.
        handler->openExternal = [this](const QUrl &url) { m_opened.append(url); };
        return handler;
    }

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }
    void init()
    {
        m_window = new QWidget;
        m_window->resize(1000, 900);
        m_window->show();
        m_opened.clear();
    }
    // Qt Test runs this after a failed test too, and deleting the window takes its child dialogs
    // with it.
    void cleanup() { delete m_window; }

    void showsTheGuideOnce()
    {
        AppDialog *dialog = showUserGuide(m_window, {});
        QCOMPARE(dialog->objectName(), QStringLiteral("userGuideDialog"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("使用帮助"));
        QCOMPARE(dialog->contentSize(), QSize(780, 720));
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(!dialog->cancelButton()->isVisible());
        QTextBrowser *browser = browserOf(dialog);
        QVERIFY(browser);
        // With openLinks off, QTextBrowser does not navigate by itself, which leaves the decision
        // about a clicked link to the handler.
        QVERIFY(!browser->openLinks());
        QCOMPARE(browser->accessibleName(), QStringLiteral("使用帮助"));
        // The base URL is the online address of the guide, even though the text is shown locally.
        // Relative links resolve against it.
        QCOMPARE(browser->document()->baseUrl(), documentationUrl(kGuideChinese));
        // The title line is dropped; the first text is the line of links.
        QVERIFY(!browser->toPlainText().contains(QStringLiteral("Vantelo Studio 使用手册")));
        QVERIFY(browser->toPlainText().startsWith(QStringLiteral("English")));
        QCOMPARE(browser->document()->documentMargin(), 12.0);
        // A second request for the same window hands back the existing dialog instead of stacking
        // another.
        QCOMPARE(showUserGuide(m_window, {}), dialog);
        QCOMPARE(m_window->findChildren<AppDialog *>().size(), 1);
    }

    void headingsCarryAnchors()
    {
        QTextBrowser browser;
        loadGuideDocument(&browser, kGuideChinese);
        const QStringList zh = anchorsOf(browser.document());
        QVERIFY(zh.contains(QStringLiteral("发送确认与周期任务")));
        QVERIFY(zh.contains(QStringLiteral("hex-发送换算")));
        QVERIFY(zh.contains(QStringLiteral("can-监控与自动滚动")));
        // An exact count over the whole Chinese guide: adding or removing an anchored heading
        // there means changing this number.
        QCOMPARE(zh.size(), 17);
        // The same browser is loaded twice on purpose of the check below: the English anchors must
        // come from the second document.
        loadGuideDocument(&browser, kGuideEnglish);
        QVERIFY(anchorsOf(browser.document()).contains(QStringLiteral("commands-confirmation-and-periodic-tasks")));
    }

    // A guide name that cannot be loaded yields a document holding nothing but a link to its
    // online page, and the base URL is still set for that name.
    void missingGuideLinksOnline()
    {
        QTextBrowser browser;
        loadGuideDocument(&browser, QStringLiteral("guide.xx.md"));
        QCOMPARE(browser.toPlainText(), QStringLiteral("在线详情"));
        QVERIFY(browser.toHtml().contains(documentationUrl(QStringLiteral("guide.xx.md")).toString(QUrl::FullyEncoded)));
        QCOMPARE(browser.document()->baseUrl(), documentationUrl(QStringLiteral("guide.xx.md")));
    }

    void switchesLanguageInPlace()
    {
        AppDialog *dialog = showUserGuide(m_window, {});
        QTextBrowser *browser = browserOf(dialog);
        GuideLinkHandler *handler = handlerOf(dialog);
        // A bare file name of the other guide swaps the document inside the dialog; the same kind
        // of link to the guide already shown goes online, as
        // currentGuideWithoutFragmentOpensOnline checks.
        handler->handle(QUrl(kGuideEnglish));
        QCOMPARE(browser->document()->baseUrl(), documentationUrl(kGuideEnglish));
        QVERIFY(browser->toPlainText().contains(QStringLiteral("First run")));
        // A fragment now resolves in the English guide and stays inside.
        handler->handle(QUrl(QStringLiteral("#inspect-traffic-and-troubleshoot")));
        QCOMPARE(browser->document()->baseUrl(), documentationUrl(kGuideEnglish));
        // File name and fragment together: the guide is switched back even though the link also
        // names a place in it.
        handler->handle(QUrl(QStringLiteral("guide.zh.md#联动规则")));
        QCOMPARE(browser->document()->baseUrl(), documentationUrl(kGuideChinese));
        QVERIFY(m_opened.isEmpty());
        QVERIFY(dialog->isVisible());
    }

    void currentGuideWithoutFragmentOpensOnline()
    {
        AppDialog *dialog = showUserGuide(m_window, {});
        handlerOf(dialog)->handle(QUrl(kGuideChinese));
        QCOMPARE(m_opened, QList<QUrl>{documentationUrl(kGuideChinese)});
    }

    void onlyHttpsLeaves_data()
    {
        QTest::addColumn<QUrl>("link");
        QTest::addColumn<bool>("opened");
        // A relative page that is not one of the guides is resolved against the online base URL,
        // so it ends up as https and may leave.
        QTest::newRow("relative page") << QUrl("install.zh.md") << true;
        QTest::newRow("https") << QUrl("https://example.org/a") << true;
        QTest::newRow("http") << QUrl("http://example.org/a") << false;
        QTest::newRow("file") << QUrl("file:///etc/passwd") << false;
        QTest::newRow("mail") << QUrl("mailto:a@example.org") << false;
        // QUrl lowercases the scheme when parsing, so this row behaves like the plain https one.
        QTest::newRow("HTTPS upper case") << QUrl("HTTPS://example.org/a") << true;
    }
    void onlyHttpsLeaves()
    {
        QFETCH(QUrl, link);
        QFETCH(bool, opened);
        AppDialog *dialog = showUserGuide(m_window, {});
        handlerOf(dialog)->handle(link);
        QCOMPARE(m_opened.size(), opened ? 1 : 0);
        // The guard keeps first() from being called on an empty list in the rows where nothing is
        // opened.
        if (opened)
            QCOMPARE(m_opened.first().scheme(), QStringLiteral("https"));
    }

    void exampleOpensAfterGuideCloses()
    {
        // The installed examples sit beside the test program.
        const QString examples = QCoreApplication::applicationDirPath() + QStringLiteral("/examples");
        // Must be read before mkpath creates the folder, as it decides whether the cleanup at the
        // end may delete the whole examples tree or just the one project.
        const bool ownFolder = !QFileInfo::exists(examples);
        const QString folder = examples + QStringLiteral("/tutorials");
        QDir().mkpath(folder);
        const QString project = folder + QStringLiteral("/01-serial-loopback.orvp");
        {
            // An empty file is enough, since only its path is handed on. The inner scope closes it
            // before the link is followed.
            QFile f(project);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QStringList openedProjects;
        bool guideGoneFirst = false;
        // QPointer turns null when the dialog is deleted, so the callback can ask about the dialog
        // whether it is merely hidden or already destroyed.
        QPointer<AppDialog> dialog = showUserGuide(m_window, [&](const QString &path) {
            openedProjects.append(path);
            guideGoneFirst = !dialog || !dialog->isVisible();
        });
        QTextBrowser *browser = browserOf(dialog);
        handlerOf(dialog)->handle(QUrl(QStringLiteral("../examples/tutorials/01-serial-loopback.orvp")));
        // The browser is disabled at once, while the project is opened later from the event loop,
        // which the QTRY macros below keep running.
        QVERIFY(!browser->isEnabled());
        // Clicks while the guide closes do nothing.
        handlerOf(dialog)->handle(QUrl(QStringLiteral("https://example.org/")));
        QTRY_COMPARE(openedProjects.size(), 1);
        QCOMPARE(openedProjects.first(), QFileInfo(project).absoluteFilePath());
        QVERIFY(guideGoneFirst);
        // The https link sent during closing would normally be recorded here, so an empty list
        // shows it was dropped.
        QVERIFY(m_opened.isEmpty());
        QTRY_VERIFY(!dialog);
        QFile::remove(project);
        if (ownFolder)
            QDir(examples).removeRecursively();
    }

    void exampleNotInstalledOpensOnline()
    {
        bool called = false;
        AppDialog *dialog = showUserGuide(m_window, [&](const QString &) { called = true; });
        handlerOf(dialog)->handle(QUrl(QStringLiteral("../examples/industrial/not-here.orvp")));
        // With no local file the link falls back to the online address, the callback stays unused
        // and the guide remains open.
        QCOMPARE(m_opened, QList<QUrl>{documentationUrl(QStringLiteral("../examples/industrial/not-here.orvp"))});
        QVERIFY(!called);
        QVERIFY(dialog->isVisible());
    }

    void englishProcessOpensEnglishGuide()
    {
        // This switches the language for the process and nothing here sets it back. Qt Test runs
        // slots in declaration order, so tests that expect the Chinese guide belong above this
        // one.
        setupTranslator(nullptr, kLanguageEnglish);
        AppDialog *dialog = showUserGuide(m_window, {});
        QCOMPARE(browserOf(dialog)->document()->baseUrl(), documentationUrl(kGuideEnglish));
    }
};

// The moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestUserGuide)
#include "tst_userguide.moc"
