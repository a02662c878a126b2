/*
 * Drives one offered release from the question to a prepared installation through four states:
 * Offer, Working, Ready and Failed. The primary button starts the download into the staging
 * folder; the service's downloaded signal hands the archive to the installer, whose prepared
 * signal leads to Ready. A failure from either of them leads to Failed, where the same button
 * starts again with the download. setState is the one place that matches the texts, buttons and
 * progress bar to the state, and onPrimaryClicked reads that state to decide what a click means.
 */
#include "services/update/updatedialog.h"

#include "core/i18n/translator.h"
#include "kit/components/basic/label.h"
#include "kit/components/basic/progress.h"
#include "kit/components/buttons/button.h"
#include "kit/components/buttons/buttonvariants.h"
#include "kit/components/edit/textedit.h"
#include "services/studioversion.h"
#include "services/update/updateinstaller.h"
#include "services/update/updateservice.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vtl {

namespace {

// The page address and the links in the notes come from the feed: only web pages are opened.
bool isWebPage(const QUrl &url)
{
    // The scheme is tested as well as the host, because a file address can name a host too, as a
    // network share does. QUrl keeps schemes in lower case, so "HTTPS" in the text still passes.
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

} // namespace

UpdateDialog::UpdateDialog(const ReleaseInfo &release, UpdateService *service, UpdateInstaller *installer,
                           bool showSkip, QWidget *parent)
    : SableQt::MessageBoxBase(parent)
    , m_release(release)
    , m_service(service)
    , m_installer(installer)
{
    // canInstall writes the reason only when it refuses, so an empty m_blockedReason means the
    // update can go ahead. On success the installer also keeps the update lock from here on,
    // before the user has agreed to anything.
    if (release.assetUrl.isValid() && release.checksumUrl.isValid())
        installer->canInstall(&m_blockedReason);
    else
        m_blockedReason = tr("这个版本没有适用于本平台的安装包");

    auto *title = new SableQt::SubtitleLabel(tr("发现新版本 %1").arg(release.tag), this);
    auto *current = new SableQt::BodyLabel(tr("当前版本 v%1").arg(kRunningStudioVersion), this);
    m_notes = new SableQt::TextBrowser(this);
    // With its own link opening off, the browser neither navigates away from the notes nor opens
    // an address that the handler below would refuse.
    m_notes->setOpenLinks(false);
    connect(m_notes, &QTextBrowser::anchorClicked, this, [](const QUrl &url) {
        if (isWebPage(url))
            QDesktopServices::openUrl(url);
    });
    const QString notes = releaseNotesSection(release.notes, currentLanguage() == kLanguageEnglish);
    m_notes->setMarkdown(notes.isEmpty() ? tr("（这个版本没有更新说明）") : notes);
    m_notes->setMinimumWidth(460);
    m_notes->setFixedHeight(220);
    const bool webPage = isWebPage(release.pageUrl);
    auto *page = new SableQt::HyperlinkButton(webPage ? release.pageUrl.toString() : QString(),
                                              tr("在浏览器中查看发布页"), this);
    page->setEnabled(webPage);
    m_progress = new SableQt::ProgressBar(this);
    // The bar counts in thousandths, so its value fits an int whatever the size of the archive.
    m_progress->setRange(0, 1000);
    m_progress->setValue(0);
    m_progress->hide();
    m_status = new SableQt::CaptionLabel(this);
    m_status->setWordWrap(true);
    // The status names files and servers: plain text only.
    m_status->setTextFormat(Qt::PlainText);

    viewLayout()->addWidget(title);
    viewLayout()->addWidget(current);
    viewLayout()->addWidget(m_notes);
    viewLayout()->addWidget(page, 0, Qt::AlignLeft);
    viewLayout()->addWidget(m_progress);
    viewLayout()->addWidget(m_status);

    if (showSkip) {
        m_skip = new SableQt::PushButton(tr("跳过此版本"), buttonGroup());
        buttonLayout()->insertWidget(buttonLayout()->indexOf(cancelButton()), m_skip);
        connect(m_skip, &QPushButton::clicked, this, [this] {
            Q_EMIT skipRequested();
            reject();
        });
    }

    // Cuts every connection from this button's click to the dialog, so that a click runs
    // onPrimaryClicked alone and the dialog stays open while it works.
    disconnect(static_cast<QPushButton *>(yesButton()), &QPushButton::clicked, this, nullptr);
    connect(static_cast<QPushButton *>(yesButton()), &QPushButton::clicked, this,
            &UpdateDialog::onPrimaryClicked);

    connect(service, &UpdateService::progress, this, [this](qint64 received, qint64 total) {
        // Without a known total there is no share to show, and the division below would be by
        // zero.
        if (total <= 0)
            return;
        // For 52428800 of 209715200 bytes this gives 250, a quarter of the bar, and the text reads
        // 50.0 / 200.0 MB.
        m_progress->setValue(int(received * 1000 / total));
        m_status->setText(tr("正在下载 %1 / %2 MB")
                              .arg(QString::number(double(received) / 1048576.0, 'f', 1),
                                   QString::number(double(total) / 1048576.0, 'f', 1)));
    });
    connect(service, &UpdateService::downloaded, this, [this](const QString &path) {
        // The state is set before unpack, which can emit failed before it returns; the other way
        // round, Working would overwrite Failed.
        setState(Working, tr("校验通过，正在解压…"));
        m_installer->unpack(path);
    });
    connect(service, &UpdateService::failed, this,
            [this](const QString &message) { setState(Failed, tr("下载失败：%1").arg(message)); });
    connect(installer, &UpdateInstaller::prepared, this, [this] {
        m_progress->setValue(1000);
        setState(Ready, tr("新版本已就绪。重启 Studio 即完成更新；也可以稍后，退出时会自动更新。"));
    });
    connect(installer, &UpdateInstaller::failed, this, [this](const QString &message) { setState(Failed, message); });

    // Comes last because setState uses the widgets made above, including the optional skip button.
    setState(Offer, m_blockedReason.isEmpty() ? QString() : tr("无法自动更新：%1").arg(m_blockedReason));
}

void UpdateDialog::setState(State state, const QString &status)
{
    m_state = state;
    m_status->setText(status);
    m_status->setVisible(!status.isEmpty());
    m_progress->setError(false);
    m_progress->setVisible(state == Working || state == Ready);
    if (m_skip)
        m_skip->setVisible(state == Offer);
    yesButton()->setEnabled(state != Working);
    switch (state) {
    case Offer:
        yesButton()->setText(m_blockedReason.isEmpty() ? tr("立即更新") : tr("前往下载"));
        cancelButton()->setText(tr("以后再说"));
        break;
    case Working:
        yesButton()->setText(tr("正在更新…"));
        cancelButton()->setText(tr("取消"));
        break;
    case Ready:
        yesButton()->setText(tr("重启并更新"));
        cancelButton()->setText(tr("稍后"));
        break;
    case Failed:
        yesButton()->setText(tr("重试"));
        cancelButton()->setText(tr("关闭"));
        break;
    }
}

void UpdateDialog::onPrimaryClicked()
{
    switch (m_state) {
    case Offer:
    case Failed:
        // A blocked release is never downloaded: the click opens its page, if that is a web page,
        // and closes the dialog as rejected, so no restart follows.
        if (!m_blockedReason.isEmpty()) {
            if (isWebPage(m_release.pageUrl))
                QDesktopServices::openUrl(m_release.pageUrl);
            reject();
            return;
        }
        m_progress->setValue(0);
        setState(Working, tr("正在连接…"));
        m_service->download(m_release, stagingDirectory());
        break;
    case Ready:
        accept();
        break;
    case Working:
        break;
    }
}

} // namespace vtl
