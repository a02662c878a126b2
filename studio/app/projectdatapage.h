#pragma once

#include <QWidget>

namespace vtl {

class DesignerPage;

// What the main window asks of the project data workspace. The workspace proper fills it
// in; until then StandInDataPage does.
class ProjectDataPage : public QWidget
{
    Q_OBJECT

public:
    explicit ProjectDataPage(QWidget *parent = nullptr);
    ~ProjectDataPage() override;

    // Shows the workspace on a tab and, when a key is given, that item.
    virtual void showLogic(const QString &tab, const QString &key) = 0;
    // Puts a floating workspace window back into the page; nothing when none floats.
    virtual void dockLogicWindow() = 0;

Q_SIGNALS:
    void showDesignRequested();
    void showDataRequested();
};

// An empty data page that lends itself the designer's Save, Undo and Redo: asked to show an
// item, it only asks to be shown.
class StandInDataPage : public ProjectDataPage
{
    Q_OBJECT

public:
    StandInDataPage(DesignerPage *designer, QWidget *parent = nullptr);

    void showLogic(const QString &tab, const QString &key) override;
    void dockLogicWindow() override {}
};

} // namespace vtl
