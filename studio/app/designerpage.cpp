/*
 * Shows a project's page in a scroll area and keeps the list of recently opened projects in the
 * application settings. The button and the recent menu both lead to openProject(), which replaces
 * the project only after a successful load, then updates the settings, surface and label and tells
 * the listeners. What the preview observes is kept in memory per card id.
 */
#include "studio/app/designerpage.h"

#include "gui/sharedkeys.h"
#include "kit/common/sableicon.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/menu/roundmenu.h"
#include "kit/components/scroll/scrollarea.h"
#include "runtime/hmi/runtimesurface.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QSettings>
#include <QVBoxLayout>

namespace vtl {

namespace {

constexpr int kRecentLimit = 10;

// Moves a known path to the front instead of listing it twice. With ten entries, a new path makes
// eleven and the oldest is dropped; reopening a listed one keeps ten.
void rememberRecent(const QString &path)
{
    QSettings settings;
    QStringList recent = settings.value(kRecentProjectsKey).toStringList();
    recent.removeAll(path);
    recent.prepend(path);
    while (recent.size() > kRecentLimit)
        recent.removeLast();
    settings.setValue(kRecentProjectsKey, recent);
}

} // namespace

DesignerPage::DesignerPage(QWidget *parent)
    : QWidget(parent)
{
}

DesignerPage::~DesignerPage() = default;

StandInDesignerPage::StandInDesignerPage(QWidget *parent)
    : DesignerPage(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 16);
    layout->setSpacing(10);

    auto *tools = new QHBoxLayout();
    auto *open = new SableQt::PushButton(tr("打开工程"), this);
    open->setObjectName(QStringLiteral("openProjectButton"));
    open->setIcon(SableQt::sableIconToIcon(SableQt::SableIcon::Folder));
    // The empty path makes openProject() show the file dialog.
    connect(open, &QPushButton::clicked, this, [this] { openProject(QString()); });
    tools->addWidget(open);
    tools->addSpacing(12);
    m_fileLabel = new SableQt::CaptionLabel(documentTitle(), this);
    m_fileLabel->setObjectName(QStringLiteral("documentLabel"));
    tools->addWidget(m_fileLabel);
    tools->addStretch(1);
    layout->addLayout(tools);

    auto *scroll = new SableQt::ScrollArea(this);
    // The surface keeps its own size and is centred, rather than being stretched to the viewport.
    scroll->setWidgetResizable(false);
    scroll->setAlignment(Qt::AlignCenter);
    scroll->setFrameShape(QFrame::NoFrame);
    // Made without a parent, because setWidget() below hands it to the scroll area, which then
    // owns it.
    m_surface = new RuntimeSurface();
    m_surface->loadPage(m_project, false);
    scroll->setWidget(m_surface);
    scroll->enableTransparentBackground(true);
    layout->addWidget(scroll, 1);
}

StandInDesignerPage::~StandInDesignerPage() = default;

bool StandInDesignerPage::openProject(const QString &path)
{
    if (!maybeSave())
        return false;
    QString file = path;
    if (file.isEmpty()) {
        const QString start = QSettings().value(kLastProjectDirKey).toString();
        file = QFileDialog::getOpenFileName(this, tr("打开工程"), start, tr("Vantelo 工程 (*.orvp)"));
        if (file.isEmpty())
            return false;
    }
    // Loaded into a local project, so a file that fails to load leaves the open project, the
    // recent list and the display as they were.
    Project project;
    QString error;
    if (!loadProjectFileForEditing(file, project, &error)) {
        Q_EMIT notify(tr("无法打开工程"), error, true);
        return false;
    }
    m_project = project;
    const QFileInfo info(file);
    // Stored as an absolute path: the list compares plain strings, and one file reached by a
    // relative and an absolute path would otherwise appear twice.
    rememberRecent(info.absoluteFilePath());
    QSettings().setValue(kLastProjectDirKey, info.absolutePath());
    m_surface->loadPage(m_project, false);
    m_fileLabel->setText(QDir::toNativeSeparators(info.absoluteFilePath()));
    // Emitted once the project and the display are in place, so a slot that calls currentProject()
    // gets the new one.
    Q_EMIT projectChanged(false);
    Q_EMIT titleChanged(documentTitle());
    return true;
}

QString StandInDesignerPage::documentTitle() const
{
    if (m_project.filePath.isEmpty())
        return tr("未命名");
    return QFileInfo(m_project.filePath).fileName();
}

void StandInDesignerPage::showRecentProjectsMenu(const QPoint &globalPos)
{
    const QStringList recent = QSettings().value(kRecentProjectsKey).toStringList();
    if (recent.isEmpty())
        return;
    auto *menu = new SableQt::RoundMenu(this);
    // Each call builds a new menu; without this, closed ones would pile up as children of the page
    // until it is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const QString &path : recent) {
        QAction *action = menu->addAction(QFileInfo(path).fileName());
        action->setToolTip(QDir::toNativeSeparators(path));
        // The path is captured by value, as the action may outlast this loop's reference. A file
        // that no longer loads is reported by openProject() and stays in the list.
        connect(action, &QAction::triggered, this, [this, path] { openProject(path); });
    }
    menu->exec(globalPos);
}

void StandInDesignerPage::recordObservedEndpoint(const QString &cardId, const QString &endpoint)
{
    if (cardId.isEmpty())
        return;
    // The first endpoint of a card creates its empty list here; the reference lets the append
    // below change the stored list.
    QStringList &names = m_endpoints[cardId];
    if (!names.contains(endpoint))
        names.append(endpoint);
}

void StandInDesignerPage::recordTextSample(const QString &cardId, const Message &message)
{
    // Replaces the card's earlier sample, so one message per card is held.
    m_textSamples.insert(cardId, message);
}

void StandInDesignerPage::createReceivePoint(const QJsonObject &, const QString &)
{
    // Data points are made by the property editor, which this page does not have.
}

} // namespace vtl
