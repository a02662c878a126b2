#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QStackedLayout;

namespace SableQt {
class SableWidget;
} // namespace SableQt

namespace vtl {

class DesignerPage;
class ProjectLogicWorkspace;

// The main window's "data" page: it hosts the project data workspace, builds the project
// access every workspace page edits through from the designer, and moves the workspace
// into a window of its own and back. Without a designer (or once it is gone) the pages
// see a default project, edits do nothing and the workspace does not float.
class ProjectDataPage : public QWidget
{
    Q_OBJECT

public:
    explicit ProjectDataPage(DesignerPage *designer, QWidget *parent = nullptr);
    ~ProjectDataPage() override;

    // Shows the workspace (raising its window while it floats) on a tab and, when a key is
    // given, that item. Virtual so that the main window's tests can stand a fake in.
    virtual void showLogic(const QString &tab, const QString &key);
    // Floats the workspace, or shows its window again while it floats.
    void floatLogicWindow();
    // Puts a floating workspace back at once, without signals; for shutting down.
    virtual void dockLogicWindow();

    bool eventFilter(QObject *watched, QEvent *event) override;

    ProjectLogicWorkspace *workspace() const { return m_workspace; }
    SableQt::SableWidget *floatingWindow() const;

Q_SIGNALS:
    void showDesignRequested();
    void showDataRequested();

private:
    void showFloatingWindow();
    void moveWorkspace(QWidget *target);
    void showCanvasItem(const QString &id);
    void finishProjectField();

    QPointer<DesignerPage> m_designer;
    QPointer<SableQt::SableWidget> m_window;
    QStackedLayout *m_stack = nullptr;
    ProjectLogicWorkspace *m_workspace = nullptr;
    QWidget *m_placeholder = nullptr;
};

} // namespace vtl
