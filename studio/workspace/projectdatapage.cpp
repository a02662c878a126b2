#include "studio/workspace/projectdatapage.h"

#include "gui/dialoghelpers.h"
#include "kit/common/sableconfig.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/window/framelesswindow.h"
#include "kit/components/window/titlebar.h"
#include "studio/designer/designerpage.h"
#include "studio/workspace/projectlogicworkspace.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace vtl {

namespace {

void bringForward(QWidget *window)
{
    if (!window)
        return;
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    activateWindowSafely(window);
}

} // namespace

ProjectDataPage::ProjectDataPage(DesignerPage *designer, QWidget *parent)
    : QWidget(parent)
    , m_designer(designer)
{
    setObjectName(QStringLiteral("projectDataPage"));
    m_stack = new QStackedLayout(this);

    const QPointer<DesignerPage> guarded(designer);
    ProjectEdits edits;
    edits.current = [guarded] { return guarded ? guarded->currentProject() : Project(); };
    edits.edit = [guarded](const ProjectEdits::EditFunction &fn, const QString &mergeKey) {
        if (guarded)
            guarded->updateProject(fn, mergeKey);
    };
    m_workspace = new ProjectLogicWorkspace(edits, this);
    m_stack->addWidget(m_workspace);

    m_placeholder = new QWidget(this);
    auto *column = new QVBoxLayout(m_placeholder);
    column->setSpacing(0);
    column->addStretch(1);
    auto *note = new SableQt::BodyLabel(tr("工程数据已在独立窗口中打开。"), m_placeholder);
    note->setAlignment(Qt::AlignCenter);
    column->addWidget(note);
    column->addSpacing(12);
    auto *row = new QHBoxLayout();
    row->setSpacing(10);
    row->addStretch(1);
    auto *show = new SableQt::PushButton(tr("显示独立窗口"), m_placeholder);
    show->setObjectName(QStringLiteral("showProjectLogicWindow"));
    auto *dock = new SableQt::PushButton(tr("收回主窗口"), m_placeholder);
    dock->setObjectName(QStringLiteral("dockProjectLogicWindow"));
    row->addWidget(show);
    row->addWidget(dock);
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
    m_stack->addWidget(m_placeholder);
    m_stack->setCurrentWidget(m_workspace);

    if (designer) {
        designer->addEditActions(this);
        connect(designer, &DesignerPage::projectRevised, m_workspace, &ProjectLogicWorkspace::refresh);
        connect(designer, &DesignerPage::finishProjectField, this, &ProjectDataPage::finishProjectField);
    }
    connect(show, &QAbstractButton::clicked, this, &ProjectDataPage::showFloatingWindow);
    connect(dock, &QAbstractButton::clicked, this, [this] {
        if (m_window)
            m_window->close();
    });
    connect(m_workspace, &ProjectLogicWorkspace::floatRequested, this, [this] {
        if (m_window)
            m_window->close();
        else
            floatLogicWindow();
    });
    connect(m_workspace, &ProjectLogicWorkspace::canvasRequested, this, &ProjectDataPage::showCanvasItem);
}

ProjectDataPage::~ProjectDataPage()
{
    // The page may go with its own window, which cannot take a child any more: the floating
    // window goes with the workspace inside.
    if (m_window) {
        SableQt::SableWidget *window = m_window;
        m_window = nullptr;
        window->removeEventFilter(this);
        delete window;
    }
}

SableQt::SableWidget *ProjectDataPage::floatingWindow() const
{
    return m_window;
}

void ProjectDataPage::showLogic(const QString &tab, const QString &key)
{
    if (m_window)
        showFloatingWindow();
    else
        Q_EMIT showDataRequested();
    m_workspace->showItem(tab, key);
}

void ProjectDataPage::floatLogicWindow()
{
    if (!m_designer)
        return;
    if (!m_window) {
        auto *window = new SableQt::SableWidget();
        m_window = window;
        window->setObjectName(QStringLiteral("projectLogicFloatingWindow"));
        window->setWindowTitle(tr("工程数据"));
        window->setMicaEffectEnabled(SableQt::SableConfig::instance()->micaEnabled());
        window->setWindowIcon(this->window()->windowIcon());
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->installEventFilter(this);
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(6, window->titleBar()->height() + 6, 6, 6);
        window->resize(size().expandedTo(QSize(1060, 660)));
        m_designer->addEditActions(window);
        m_stack->setCurrentWidget(m_placeholder);
        moveWorkspace(window);
        window->titleBar()->raise();
        m_workspace->setFloating(true);
        Q_EMIT showDesignRequested();
    }
    showFloatingWindow();
}

void ProjectDataPage::showFloatingWindow()
{
    if (!m_window)
        return;
    if (m_window->isMinimized())
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    activateWindowSafely(m_window);
}

bool ProjectDataPage::eventFilter(QObject *watched, QEvent *event)
{
    if (m_window && watched == m_window.data() && event->type() == QEvent::Close) {
        SableQt::SableWidget *window = m_window;
        m_window = nullptr;
        window->removeEventFilter(this);
        moveWorkspace(this);
        m_workspace->setFloating(false);
        Q_EMIT showDataRequested();
        bringForward(this->window());
    }
    return QWidget::eventFilter(watched, event);
}

void ProjectDataPage::moveWorkspace(QWidget *target)
{
    QList<QPair<QPointer<QScrollBar>, int>> positions;
    for (QScrollBar *bar : m_workspace->findChildren<QScrollBar *>()) {
        if (bar->value() != 0)
            positions.append({bar, bar->value()});
    }
    if (m_designer)
        m_designer->clearMergeKey();
    m_workspace->setParent(target);
    if (target == this) {
        m_stack->insertWidget(0, m_workspace);
        m_stack->setCurrentWidget(m_workspace);
    } else {
        target->layout()->addWidget(m_workspace);
    }
    m_workspace->show();
    target->layout()->activate();
    for (const auto &[bar, value] : std::as_const(positions)) {
        if (bar)
            bar->setValue(value);
    }
}

void ProjectDataPage::dockLogicWindow()
{
    if (!m_window)
        return;
    SableQt::SableWidget *window = m_window;
    m_window = nullptr;
    window->removeEventFilter(this);
    m_workspace->setParent(this);
    m_stack->insertWidget(0, m_workspace);
    m_stack->setCurrentWidget(m_workspace);
    m_workspace->show();
    m_workspace->setFloating(false);
    delete window;
}

void ProjectDataPage::showCanvasItem(const QString &id)
{
    if (!m_designer)
        return;
    Q_EMIT showDesignRequested();
    if (!m_designer)
        return;
    bringForward(m_designer->window());
    m_designer->selectWidget(id);
}

void ProjectDataPage::finishProjectField()
{
    auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    if (!edit || !m_workspace->isAncestorOf(edit))
        return;
    const QString name = edit->objectName();
    if (name == QLatin1String("pointName") || name == QLatin1String("alarmId") || name == QLatin1String("pointGroup"))
        Q_EMIT edit->editingFinished();
}

} // namespace vtl
