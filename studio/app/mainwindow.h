#pragma once

#include "kit/components/window/framelesswindow.h"
#include "studio/app/studioparts.h"

#include <QString>
#include <functional>

class QAction;
class QMimeData;
class QUrl;

namespace vtl {

class DesignerPage;
class PreviewPage;
class ProjectDataPage;
class SettingsPage;
class UpdateControl;

// The Studio's one window: the design, data, preview and settings pages, the recent list,
// export and help in its navigation, F1 and Ctrl+Shift+E, and the update control. It runs
// the export on a worker thread behind a progress dialog and decides whether it may close.
class MainWindow : public SableQt::SableWindow
{
    Q_OBJECT

public:
    explicit MainWindow(const StudioParts &parts = StudioParts(), QWidget *parent = nullptr);
    ~MainWindow() override;

    // Hands the path to the design page; false when it was not opened.
    bool openProject(const QString &path);
    // The interactive export: a folder, the overwrite question, then the export itself on a
    // worker thread while a progress dialog shows. One at a time.
    void exportApplication();
    void updateWindowTitle();
    // Size and place for the screen's available area: 1440 x 900 at most, 0.92 of the area,
    // centred on it; the minimum 1000 x 640, never above the size taken.
    void fitToScreen(const QRect &available);

    bool isExporting() const { return m_exporting; }
    DesignerPage *designerPage() const { return m_designer; }
    ProjectDataPage *dataPage() const { return m_data; }
    PreviewPage *previewPage() const { return m_preview; }
    SettingsPage *settingsPage() const { return m_settings; }
    UpdateControl *updateControl() const { return m_update; }
    QAction *helpAction() const { return m_helpAction; }
    QAction *exportAction() const { return m_exportAction; }

    // What opens the export folder after an export; the desktop's handler unless replaced.
    std::function<void(const QUrl &)> openExternal;

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void addNavigation();
    void connectPages();
    void finishExport(const QString &folder, const QString &path, const QString &error);

    StudioParts m_parts;
    DesignerPage *m_designer = nullptr;
    ProjectDataPage *m_data = nullptr;
    PreviewPage *m_preview = nullptr;
    SettingsPage *m_settings = nullptr;
    UpdateControl *m_update = nullptr;
    QAction *m_helpAction = nullptr;
    QAction *m_exportAction = nullptr;
    bool m_relaunchAfterUpdate = false;
    bool m_exporting = false;
    // The folder and overwrite questions of an export are open.
    bool m_askingExport = false;
    // The project file of the drag over the window, read from its data once when it came in:
    // a drag source may answer one request for its data only.
    QString m_draggedProject;
    // Why the project file of that drag cannot be taken as it stands, said at the drop.
    QString m_dragRefusal;
};

// The project file that drag data carries: the first local ".orvp" file (any letter case)
// that exists as a file; empty when there is none. One named by bytes its text does not give
// back (not valid UTF-8) is not taken: empty, with why in refusal.
QString projectFileFromMimeData(const QMimeData *data, QString *refusal = nullptr);

} // namespace vtl
