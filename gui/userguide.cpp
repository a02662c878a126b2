/*
 * Shows the Markdown guides bundled as resources in a dialog and decides where a click on one of
 * their links leads. showUserGuide builds the dialog, has loadGuideDocument fill the browser and
 * connects its clicks to GuideLinkHandler::handle. Both halves meet in the document's base URL:
 * loading sets it to the guide's online address, and handling a click resolves the link against it
 * and tells from it which guide is on show. An example project is looked up on disk first and
 * opened only after the dialog has finished.
 */
#include "gui/userguide.h"

#include "core/common/pathtext.h"
#include "core/i18n/translator.h"
#include "gui/appdialog.h"
#include "gui/fieldhelp.h"
#include "kit/common/stylesheet.h"
#include "kit/common/themecolor.h"
#include "kit/components/scroll/scrollarea.h"
#include "kit/components/buttons/button.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTextBlock>
#include <QTextFragment>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace vtl {

namespace {

// Links in the accent colour of the theme: the Markdown reader's default blue is hard to
// read on the dark theme.
void colourLinks(QTextDocument *document)
{
    QTextCharFormat format;
    format.setForeground(SableQt::themeColor());
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // The anchors addHeadingAnchors set before this have a name but no address; without
            // the second test the first character of a heading would take the link colour.
            if (!fragment.charFormat().isAnchor() || fragment.charFormat().anchorHref().isEmpty())
                continue;
            QTextCursor cursor(document);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(format);
        }
    }
}

void addHeadingAnchors(QTextDocument *document)
{
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 0)
            continue;
        const QString anchor = guideAnchorName(block.text());
        if (anchor.isEmpty())
            continue;
        // An anchor name is a property of characters, so it needs at least one to sit on: the
        // heading's first.
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setAnchor(true);
        format.setAnchorNames({anchor});
        cursor.mergeCharFormat(format);
    }
}

} // namespace

// Letters and digits of any script pass, so Chinese headings keep their text. " 1.2 Set-up & Run"
// becomes "12-set-up--run": the dot and the ampersand fall out, and both spaces around the
// ampersand leave their dash.
QString guideAnchorName(const QString &heading)
{
    const QString lower = heading.trimmed().toLower();
    QString anchor;
    anchor.reserve(lower.size());
    for (const QChar ch : lower) {
        if (ch == QLatin1Char(' '))
            anchor.append(QLatin1Char('-'));
        else if (ch.isLetter() || ch.isDigit() || ch == QLatin1Char('_') || ch == QLatin1Char('-'))
            anchor.append(ch);
    }
    return anchor;
}

void loadGuideDocument(QTextEdit *browser, const QString &fileName)
{
    const QUrl address = documentationUrl(fileName);
    QFile file(QStringLiteral(":/vantelo/help/") + fileName);
    if (file.open(QIODevice::ReadOnly)) {
        QString text = QString::fromUtf8(file.readAll());
        // The first line is the manual's title; the dialog carries its own.
        const qsizetype newline = text.indexOf(QLatin1Char('\n'));
        if (newline >= 0)
            text.remove(0, newline + 1);
        browser->setMarkdown(text);
        // After setMarkdown, which replaces the document's content and with it the formats set on
        // it earlier.
        addHeadingAnchors(browser->document());
        colourLinks(browser->document());
    } else {
        // One arg call fills both places in a single pass, so a "%20" in the encoded address is
        // not taken for a place marker.
        browser->setHtml(QStringLiteral("<a href=\"%1\">%2</a>")
                             .arg(address.toString(QUrl::FullyEncoded).toHtmlEscaped(),
                                  translateText("在线详情").toHtmlEscaped()));
    }
    browser->document()->setDocumentMargin(12);
    browser->document()->setBaseUrl(address);
    browser->moveCursor(QTextCursor::Start);
}

QString localExampleForUrl(const QUrl &url, const QString &programFolder)
{
    const QUrl examples = documentationUrl(QStringLiteral("../examples/"));
    const QString path = url.path();
    // Host and path decide, the scheme does not. With an examples path of "/d/examples/", the link
    // path "/d/examples/a/b.orvp" gives "examples/a/b.orvp" below.
    if (url.host() != examples.host() || !path.startsWith(examples.path())
        || !path.endsWith(QLatin1String(".orvp")))
        return QString();
    const QString relative = QStringLiteral("examples/") + path.mid(examples.path().size());
    // Never outside the examples folder, whatever the link's dots say.
    if (QDir::cleanPath(relative).split(QLatin1Char('/')).contains(QLatin1String("..")))
        return QString();
    const QString folder = QDir(programFolder).absolutePath();
    // The program's own folder goes first; the second is where a macOS bundle keeps its resources,
    // next to the executable's folder.
    const QStringList bases{folder, folder + QStringLiteral("/../Resources")};
    for (const QString &base : bases) {
        const QFileInfo candidate(QDir(base).filePath(relative));
        if (candidate.exists() && candidate.isFile())
            return candidate.absoluteFilePath();
    }
    return QString();
}

QString localExampleForUrl(const QUrl &url)
{
    // Beside the program only where its folder's text names that folder, not a twin.
    const QString ownFolder = runningProgramFolder(nullptr);
    // An empty folder must not go on: QDir would read it as the current directory and search
    // there.
    return ownFolder.isEmpty() ? QString() : localExampleForUrl(url, ownFolder);
}

GuideLinkHandler::GuideLinkHandler(QTextEdit *browser, AppDialog *dialog,
                                   std::function<void(const QString &)> openExample, QObject *parent)
    : QObject(parent),
      openExternal([](const QUrl &url) { QDesktopServices::openUrl(url); }),
      m_browser(browser),
      m_dialog(dialog),
      m_openExample(std::move(openExample))
{
}

void GuideLinkHandler::handle(const QUrl &url)
{
    // A disabled browser means an example was already chosen and the dialog is closing, so further
    // clicks must not queue a second one.
    if (!m_browser || !m_browser->isEnabled())
        return;
    const QUrl base = m_browser->document()->baseUrl();
    const QUrl target = base.resolved(url);
    const QUrl page = target.adjusted(QUrl::RemoveFragment);
    if (page == documentationUrl(kGuideChinese) || page == documentationUrl(kGuideEnglish)) {
        bool loaded = false;
        if (page != base.adjusted(QUrl::RemoveFragment)) {
            loadGuideDocument(m_browser, page.fileName());
            loaded = true;
        }
        if (target.hasFragment()) {
            // Anchor names are plain text, while a link may carry its fragment percent-encoded.
            m_browser->scrollToAnchor(target.fragment(QUrl::FullyDecoded));
            return;
        }
        // A link without a fragment to the guide already shown goes on: the fallback page's only
        // link is such a one and has to reach the external opener below.
        if (loaded)
            return;
    }
    const QString example = m_openExample ? localExampleForUrl(target) : QString();
    if (!example.isEmpty() && m_dialog) {
        m_browser->setEnabled(false);
        const std::function<void(const QString &)> open = m_openExample;
        // Connected before reject(), during which finished may already be emitted.
        connect(m_dialog, &QDialog::finished, this, [open, example] { open(example); });
        m_dialog->reject();
        return;
    }
    if (target.scheme() == QLatin1String("https") && openExternal)
        openExternal(target);
}

AppDialog *showUserGuide(QObject *parent, const std::function<void(const QString &)> &openExample)
{
    // A guide already open keeps the openExample it was built with; the one passed now is not
    // used.
    if (parent) {
        const QList<AppDialog *> open = parent->findChildren<AppDialog *>(QStringLiteral("userGuideDialog"));
        if (!open.isEmpty())
            return open.first();
    }
    auto *dialog = new AppDialog(translateText("使用帮助"), qobject_cast<QWidget *>(parent));
    dialog->setObjectName(QStringLiteral("userGuideDialog"));
    // The returned pointer is valid only until the dialog closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setContentSize(QSize(780, 720));
    dialog->hideCancelButton();
    dialog->yesButton()->setText(translateText("关闭"));

    auto *browser = new QTextBrowser(dialog->widget());
    SableQt::setStyleSheet(browser, SableQt::SableStyleSheet::LineEdit);
    browser->setObjectName(QStringLiteral("userGuideDocument"));
    browser->setAccessibleName(translateText("使用帮助"));
    // Otherwise the browser would follow a link itself; this way a click only emits anchorClicked.
    browser->setOpenLinks(false);
    browser->setOpenExternalLinks(false);
    new SableQt::SmoothScrollDelegate(browser);
    dialog->viewLayout()->addWidget(browser, 1);

    loadGuideDocument(browser, currentLanguage() == kLanguageEnglish ? kGuideEnglish : kGuideChinese);
    auto *handler = new GuideLinkHandler(browser, dialog, openExample, browser);
    QObject::connect(browser, &QTextBrowser::anchorClicked, handler, &GuideLinkHandler::handle);
    dialog->open();
    return dialog;
}

} // namespace vtl
