#pragma once

#include "core/project/project.h"
#include "gui/longtask.h"

#include <QJsonObject>
#include <QString>
#include <QWidget>

class QPushButton;

namespace SableQt {
class CaptionLabel;
class PrimaryPushButton;
class PushButton;
}

namespace vtl {

struct DataSource;
class Message;
class RuntimeSurface;

// Runs a copy of the design live, with the Runtime's engine and cards, and tells the
// designer what it sees: the sub-channels of live connections, text lines that arrive in
// line mode, and requests for data points.
class PreviewPage : public QWidget
{
    Q_OBJECT

public:
    explicit PreviewPage(QWidget *parent = nullptr);
    ~PreviewPage() override;

    // Stored for the next run; while stopped the empty page takes the canvas size, a
    // running page keeps what it was started with.
    void setProject(const vtl::Project &project);
    // Builds the page in slices, its progress shown once it has lasted the delay, with Cancel
    // (the preview then stays stopped); a page estimated to need more memory than is left is
    // not built, and the window says why.
    void startPreview();
    void stopPreview();
    // Stops a run because the design changed, and says so. Stopped: nothing changes.
    void stopForDesignChange();

    bool isRunning() const { return m_running; }
    // A start that has lasted this long shows its progress and can be cancelled.
    void setProgressDelay(int ms) { m_progressDelayMs = ms; }
    RuntimeSurface *surface() const { return m_surface; }
    SableQt::PrimaryPushButton *runButton() const { return m_runButton; }
    SableQt::PushButton *exportButton() const { return m_exportButton; }
    SableQt::PushButton *dataMonitorButton() const { return m_monitorButton; }
    SableQt::CaptionLabel *statusLabel() const { return m_status; }

    void showNotification(const QString &title, const QString &content, const QString &level, int durationMs);
    // Every sub-channel of every connected link, once each, as endpointObserved.
    void announceSubchannels();

Q_SIGNALS:
    void exportRequested();
    void endpointObserved(const QString &cardId, const QString &endpoint);
    void textSampleObserved(const QString &cardId, const vtl::Message &message);
    void receivePointRequested(const QJsonObject &binding, const QString &name);

private:
    void onMessageReceived(const vtl::Message &message, const vtl::DataSource &source);

    Project m_project;
    bool m_running = false;
    bool m_starting = false;
    bool m_stopping = false;
    int m_progressDelayMs = LongTask::kShowDelayMs;
    RuntimeSurface *m_surface = nullptr;
    SableQt::PrimaryPushButton *m_runButton = nullptr;
    SableQt::PushButton *m_exportButton = nullptr;
    SableQt::PushButton *m_monitorButton = nullptr;
    SableQt::CaptionLabel *m_status = nullptr;
};

} // namespace vtl
