#include "studio/app/previewpage.h"

#include "comm/link/link.h"
#include "core/common/datasource.h"
#include "core/common/message.h"
#include "gui/levelinfobar.h"
#include "gui/sharedkeys.h"
#include "kit/common/sableicon.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/scroll/scrollarea.h"
#include "runtime/commhub.h"
#include "runtime/hmi/panels/periodictaskspanel.h"
#include "runtime/hmi/panels/projectdatamonitor.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/runtimesurface.h"
#include "studio/studioshared.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QPointer>
#include <QVBoxLayout>

namespace vtl {

namespace {

bool hasDataPoints(const Project &project)
{
    const QJsonValue points = project.logic.value(QLatin1String("points"));
    return points.isArray() && !points.toArray().isEmpty();
}

} // namespace

PreviewPage::PreviewPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("previewPage"));
    m_surface = new RuntimeSurface();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 16);
    layout->setSpacing(10);

    auto *tools = new QHBoxLayout();
    m_runButton = new SableQt::PrimaryPushButton(iconOf(SableQt::SableIcon::Play), tr("运行预览"), this);
    m_runButton->setObjectName(QStringLiteral("runPreviewButton"));
    m_exportButton = new SableQt::PushButton(tr("导出应用"), this);
    m_exportButton->setObjectName(QStringLiteral("exportApplicationButton"));
    m_exportButton->setIcon(iconOf(SableQt::SableIcon::Application));
    m_monitorButton = new SableQt::PushButton(tr("工程数据监视"), this);
    m_monitorButton->setObjectName(QStringLiteral("openProjectDataMonitor"));
    m_monitorButton->hide();
    QPushButton *tasks = createPeriodicTasksButton(m_surface->context()->periodicSender(), this);
    m_status = new SableQt::CaptionLabel(tr("已停止"), this);
    m_status->setObjectName(QStringLiteral("previewStatus"));
    tools->addWidget(m_runButton);
    tools->addWidget(m_exportButton);
    tools->addWidget(m_monitorButton);
    tools->addWidget(tasks);
    tools->addSpacing(12);
    tools->addWidget(m_status);
    tools->addStretch(1);
    layout->addLayout(tools);

    auto *scroll = new SableQt::ScrollArea(this);
    scroll->setWidgetResizable(false);
    scroll->setAlignment(Qt::AlignCenter);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(m_surface);
    scroll->enableTransparentBackground(true);
    layout->addWidget(scroll, 1);

    connect(m_runButton, &QPushButton::clicked, this, [this] {
        if (m_running)
            stopPreview();
        else
            startPreview();
    });
    connect(m_exportButton, &QPushButton::clicked, this, &PreviewPage::exportRequested);
    connect(m_monitorButton, &QPushButton::clicked, this, [this] {
        openProjectDataMonitor(m_project.logic, m_surface->context()->projectData(), window());
    });

    RuntimeContext *context = m_surface->context();
    CommHub *hub = context->commHub();
    connect(hub, &CommHub::wireReceived, this, [this](const QByteArray &, const DataSource &source) {
        if (!source.subchannel.isEmpty())
            Q_EMIT endpointObserved(source.cardId, source.subchannel);
    });
    connect(hub, &CommHub::linksChanged, this, &PreviewPage::announceSubchannels);
    connect(hub, &CommHub::messageReceived, this, &PreviewPage::onMessageReceived);
    connect(context, &RuntimeContext::receivePointRequested, this, &PreviewPage::receivePointRequested);
    connect(m_surface, &RuntimeSurface::notificationRequested, this, &PreviewPage::showNotification);

    setProject(m_project);
}

PreviewPage::~PreviewPage()
{
    // A run still going stops while the page is whole; what the stop reports has no
    // window left to show on.
    disconnect(m_surface, nullptr, this, nullptr);
    if (m_running)
        m_surface->clear();
}

void PreviewPage::setProject(const Project &project)
{
    m_project = project;
    if (!m_running)
        m_surface->setFixedSize(m_project.canvasWidth, m_project.canvasHeight);
}

void PreviewPage::startPreview()
{
    // Not while a stop waits for the page's pending writes: the page would be built after it
    // without its box.
    if (m_running || m_starting || m_stopping)
        return;
    const QPointer<PreviewPage> self(this);
    QString error;
    bool built = false;
    m_starting = true;
    {
        // A page of many widgets takes long to build: made in slices, the window turns
        // meanwhile and takes no other input, and a cancel leaves the preview stopped.
        LongTask task(this, tr("正在启动预览"), m_progressDelayMs);
        task.setCountedStep(tr("正在创建控件（%1 / %2）"));
        built = m_surface->loadPage(m_project, true, task.pacer(), &error);
    }
    if (!self)
        return;
    m_starting = false;
    if (!built) {
        m_surface->clear();
        m_surface->setFixedSize(m_project.canvasWidth, m_project.canvasHeight);
        if (!error.isEmpty())
            showLevelInfoBar(window(), tr("无法运行预览"), error, kLevelError, 6000);
        return;
    }
    m_running = true;
    m_runButton->setText(tr("停止预览"));
    m_runButton->setIcon(iconOf(SableQt::SableIcon::Pause));
    m_status->setText(tr("运行中 · 用链路卡片连接设备"));
    m_monitorButton->setVisible(hasDataPoints(m_project));
}

void PreviewPage::stopPreview()
{
    const QPointer<PreviewPage> self(this);
    const bool outer = !m_stopping;
    m_stopping = true;
    // The page stops at once; detaching thousands of widgets from the stopped run and freeing
    // them takes seconds, so both go in slices under the box, and a cancel leaves the rest of
    // the freeing to go a share per turn (every widget is detached all the same).
    m_running = false;
    m_runButton->setText(tr("运行预览"));
    m_runButton->setIcon(iconOf(SableQt::SableIcon::Play));
    m_status->setText(tr("已停止"));
    m_monitorButton->hide();
    if (!outer) {
        m_surface->clearAndRetire();
        return;
    }
    {
        LongTask task(this, tr("正在停止预览"), m_progressDelayMs);
        task.setCountedStep(tr("正在断开控件（%1 / %2）"));
        // No widget stays attached to the stopped run: the box offers Cancel once they are all
        // detached.
        task.setCancellable(false);
        m_surface->clearAndRetire(task.pacer());
        task.setCountedStep(tr("正在移除控件（%1 / %2）"));
        task.setCancellable(true);
        if (self && m_surface->retiredCount() > 0)
            m_surface->freeRetired(task.pacer());
    }
    if (self)
        m_stopping = false;
}

void PreviewPage::stopForDesignChange()
{
    if (!m_running)
        return;
    stopPreview();
    m_status->setText(tr("设计已修改，预览已停止"));
}

void PreviewPage::showNotification(const QString &title, const QString &content, const QString &level,
                                   int durationMs)
{
    showLevelInfoBar(window(), title, content, level, durationMs);
}

void PreviewPage::announceSubchannels()
{
    // A listener may take links down on the way; each one is looked at while it lives.
    QList<QPointer<Link>> links;
    for (Link *link : m_surface->context()->commHub()->connectedLinks(QString()))
        links.append(link);
    const QPointer<PreviewPage> self(this);
    for (const QPointer<Link> &link : std::as_const(links)) {
        if (!link)
            continue;
        const QString cardId = link->cardId();
        for (const QString &name : link->subchannels()) {
            if (name.isEmpty())
                continue;
            Q_EMIT endpointObserved(cardId, name);
            if (!self)
                return;
        }
    }
}

void PreviewPage::onMessageReceived(const Message &message, const DataSource &source)
{
    if (source.fromCan || source.fromLocalSlave || source.fromModbusMaster || source.cardId.isEmpty())
        return;
    Link *link = m_surface->context()->commHub()->linkForSource(source);
    if (link && link->parseMode() == QLatin1String("line"))
        Q_EMIT textSampleObserved(source.cardId, message);
}

} // namespace vtl
