#pragma once

#include "core/common/message.h"
#include "core/project/project.h"

#include <QJsonObject>
#include <QString>
#include <QWidget>

class QLabel;
class QPoint;

namespace vtl {

class RuntimeSurface;

// What the main window asks of the design page: the open project, the save question,
// opening files, the document title and the recent list, and where the preview's
// observations go. The designer proper fills it in; until then StandInDesignerPage does.
class DesignerPage : public QWidget
{
    Q_OBJECT

public:
    explicit DesignerPage(QWidget *parent = nullptr);
    ~DesignerPage() override;

    // A copy of the open project as it stands on the canvas.
    virtual Project currentProject() const = 0;
    // False when the user cancels the save question; true when a close or an open may go on.
    virtual bool maybeSave() = 0;
    // An empty path asks for a file. False when refused or when the file does not load
    // (the page reports that itself).
    virtual bool openProject(const QString &path) = 0;
    // The file name, or "未命名", marked when modified.
    virtual QString documentTitle() const = 0;
    virtual void showRecentProjectsMenu(const QPoint &globalPos) = 0;

    // A sub-channel a live connection showed in the preview (an empty card id is ignored).
    virtual void recordObservedEndpoint(const QString &cardId, const QString &endpoint) = 0;
    // The latest text message a card received in the preview.
    virtual void recordTextSample(const QString &cardId, const vtl::Message &message) = 0;
    // Makes sure a project data point exists for a widget binding.
    virtual void createReceivePoint(const QJsonObject &binding, const QString &name) = 0;

Q_SIGNALS:
    // keepPreview: the change leaves a running preview alone.
    void projectChanged(bool keepPreview);
    void titleChanged(const QString &title);
    void notify(const QString &title, const QString &content, bool error);
    void warning(const QString &title, const QString &content);
    void workspaceRequested(const QString &tab, const QString &key);
};

// Stands in for the designer: opens and shows a project's page without running it, keeps
// the recent list and the preview's observations. Nothing here edits or saves.
class StandInDesignerPage : public DesignerPage
{
    Q_OBJECT

public:
    explicit StandInDesignerPage(QWidget *parent = nullptr);
    ~StandInDesignerPage() override;

    Project currentProject() const override { return m_project; }
    bool maybeSave() override { return true; }
    bool openProject(const QString &path) override;
    QString documentTitle() const override;
    void showRecentProjectsMenu(const QPoint &globalPos) override;

    void recordObservedEndpoint(const QString &cardId, const QString &endpoint) override;
    void recordTextSample(const QString &cardId, const vtl::Message &message) override;
    void createReceivePoint(const QJsonObject &binding, const QString &name) override;

    QStringList observedEndpoints(const QString &cardId) const { return m_endpoints.value(cardId); }

private:
    Project m_project;
    QHash<QString, QStringList> m_endpoints;
    QHash<QString, vtl::Message> m_textSamples;
    RuntimeSurface *m_surface = nullptr;
    QLabel *m_fileLabel = nullptr;
};

} // namespace vtl
