#pragma once

// Stand-ins the shell tests give the main window: a design page, a data page, an update
// control and an export that record what they are asked and answer as told. The export can
// be held at a gate, to look at the window while it runs on its worker thread. And the
// window's info bars, as the tests look for them.
#include "core/common/message.h"
#include "core/project/project.h"
#include "studio/designer/designerpage.h"
#include "studio/workspace/projectdatapage.h"
#include "studio/app/studioparts.h"
#include "studio/app/updatecontrol.h"
#include "kit/components/infobar/infobar.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMutex>
#include <QPoint>
#include <QSemaphore>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

namespace shelltest {

class FakeDesignerPage : public vtl::DesignerPage
{
public:
    explicit FakeDesignerPage(QWidget *parent)
        : DesignerPage(Unbuilt(), parent)
    {
    }

    vtl::Project currentProject() const override { return project; }
    bool maybeSave() override
    {
        ++saveQuestions;
        return saveAnswer;
    }
    bool openProject(const QString &path) override
    {
        opened << path;
        windowShownAtOpen = window()->isVisible();
        return openResult;
    }
    QString documentTitle() const override { return title; }
    void showRecentProjectsMenu(const QPoint &globalPos) override { recentMenus << globalPos; }
    void recordObservedEndpoint(const QString &cardId, const QString &endpoint) override
    {
        endpoints << cardId + QLatin1Char('|') + endpoint;
    }
    void recordTextSample(const QString &cardId, const vtl::Message &message) override
    {
        samples << cardId;
        lastSample = message;
    }
    void createReceivePoint(const QJsonObject &binding, const QString &name) override
    {
        points << name;
        lastBinding = binding;
    }

    vtl::Project project;
    QString title = QStringLiteral("未命名");
    bool saveAnswer = true;
    bool openResult = true;
    bool windowShownAtOpen = false;
    int saveQuestions = 0;
    QStringList opened;
    QList<QPoint> recentMenus;
    QStringList endpoints;
    QStringList samples;
    vtl::Message lastSample;
    QStringList points;
    QJsonObject lastBinding;
};

class FakeDataPage : public vtl::ProjectDataPage
{
public:
    using ProjectDataPage::ProjectDataPage;

    void showLogic(const QString &tab, const QString &key) override { shown << tab + QLatin1Char('|') + key; }
    void dockLogicWindow() override { ++docked; }

    QStringList shown;
    int docked = 0;
};

class FakeUpdateControl : public vtl::UpdateControl
{
public:
    using UpdateControl::UpdateControl;

    void checkNow(bool userAsked) override { checks << userAsked; }
    void cancelCheck() override { ++cancels; }
    void startupTasks() override { ++startups; }
    bool checkAtStartup() const override { return startupCheck; }
    void setCheckAtStartup(bool enabled) override { startupCheck = enabled; }
    bool finishOnExit(bool relaunch, QString *error) override
    {
        finishes << relaunch;
        if (!finishResult && error)
            *error = finishError;
        return finishResult;
    }
    void recordUnstartedUpdate(const QString &reason) override { unstarted << reason; }

    QList<bool> checks;
    int cancels = 0;
    int startups = 0;
    bool startupCheck = true;
    bool finishResult = true;
    QString finishError = QStringLiteral("swap script missing");
    QList<bool> finishes;
    QStringList unstarted;
};

// What the export was asked, what it answers, and a gate it waits at when closed.
struct ExportProbe
{
    QString answer;
    QString error;
    bool gated = false;
    QSemaphore gate;
    std::atomic<int> calls{0};
    std::atomic<bool> done{false};
    QMutex mutex;
    vtl::Project project;
    QString folder;
    bool overwrite = false;
    std::optional<vtl::ExportAppearance> appearance;
    std::atomic<int> updates{0};
    int updateAnswer = 0;

    void open() { gate.release(1); }
};

// The window's parts, all fakes; the pages are reachable once the window has made them.
struct Parts
{
    Parts()
    {
        parts.createDesignerPage = [this](QWidget *parent) -> vtl::DesignerPage * {
            designer = new FakeDesignerPage(parent);
            return designer;
        };
        parts.createDataPage = [this](vtl::DesignerPage *, QWidget *parent) -> vtl::ProjectDataPage * {
            data = new FakeDataPage(nullptr, parent);
            return data;
        };
        parts.createUpdateControl = [this](QWidget *host) -> vtl::UpdateControl * {
            update = new FakeUpdateControl(host);
            return update;
        };
        const std::shared_ptr<ExportProbe> probe = exports;
        parts.exportApplication = [probe](const vtl::Project &project, const QString &folder, QString *error,
                                          bool overwrite, const std::optional<vtl::ExportAppearance> &appearance) {
            ++probe->calls;
            {
                QMutexLocker lock(&probe->mutex);
                probe->project = project;
                probe->folder = folder;
                probe->overwrite = overwrite;
                probe->appearance = appearance;
            }
            if (probe->gated)
                probe->gate.acquire(1);
            if (error)
                *error = probe->error;
            const QString answer = probe->answer;
            probe->done = true;
            return answer;
        };
        parts.commandLineUpdate = [probe] {
            ++probe->updates;
            return probe->updateAnswer;
        };
        parts.exportPath = [](const vtl::Project &project, const QString &folder) -> QString {
            return folder + QLatin1Char('/') + project.appName;
        };
    }

    vtl::StudioParts parts;
    FakeDesignerPage *designer = nullptr;
    FakeDataPage *data = nullptr;
    FakeUpdateControl *update = nullptr;
    std::shared_ptr<ExportProbe> exports = std::make_shared<ExportProbe>();
};

// A step for the modal driver: answers the folder dialog with the folder (cancels it when the
// folder is empty), after noting the folder the dialog showed.
inline std::function<bool()> chooseFolder(const QString &folder, QString *shown = nullptr)
{
    return [folder, shown] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return false;
        if (shown)
            *shown = dialog->directory().absolutePath();
        if (folder.isEmpty()) {
            dialog->reject();
        } else {
            // The name field may hold a start folder that does not exist; empty, the
            // dialog answers with the folder it shows.
            dialog->setDirectory(folder);
            if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->clear();
            QMetaObject::invokeMethod(dialog, "accept");
        }
        return true;
    };
}

// Answers the modal questions that come up while a test waits in a nested event loop: each
// handler is asked on every tick until it returns true, then dropped.
class ModalDriver : public QObject
{
public:
    ModalDriver()
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            for (int i = 0; i < m_steps.size();) {
                if (m_steps.at(i)()) {
                    m_steps.removeAt(i);
                    return;
                }
                ++i;
            }
        });
        m_timer.start();
    }

    void add(std::function<bool()> step) { m_steps.append(std::move(step)); }
    bool idle() const { return m_steps.isEmpty(); }

private:
    QTimer m_timer;
    QList<std::function<bool()>> m_steps;
};

inline QList<SableQt::InfoBar *> barsOf(const QWidget &window)
{
    return window.findChildren<SableQt::InfoBar *>();
}

} // namespace shelltest
