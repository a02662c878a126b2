#pragma once

#include "runtime/hmi/hmiwidget.h"

#include <QList>
#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <array>
#include <memory>

class QFileDialog;
class QTimer;
class QWidget;

namespace SableQt {
class CheckBox;
class ComboBox;
class LineEdit;
class SpinBox;
class TableView;
class ToolButton;
} // namespace SableQt

namespace vtl {

class CanLink;
class CanMonitorModel;
class CanMonitorProxy;
class CanRecorder;
class Link;
struct CanFrame;
struct DataSource;

// The "CanMonitor" page widget: lists the CAN traffic of one card, filters it, keeps the
// operator's reading place while rows age out, exports CSV and records in the background.
class CanMonitorWidget : public HmiWidget
{
public:
    explicit CanMonitorWidget(const WidgetMeta &meta, QWidget *parent = nullptr);
    ~CanMonitorWidget() override;

    void onCanLinkConnected(vtl::CanLink *link);
    void onCanFrames(vtl::CanLink *link, const QList<vtl::CanFrame> &frames, bool sent,
                     const vtl::DataSource &source);
    void onLinkDisconnected();
    void clearMessages();
    void applyDisplayMode();
    void applyFilter();
    void scheduleRefresh();
    void refreshLayout();
    bool fitRowHeights();
    void fitColumnWidths();
    void unfreeze();
    void inspectRow(const QModelIndex &proxyIndex);
    void showContextMenu(const QPoint &pos);
    // Takes the pending frames into the table; freezes the view when the operator's
    // reading place would be trimmed away.
    void refreshRows();
    int rowTopOffset(const QModelIndex &proxyIndex) const;
    void restoreReadingPosition(const QModelIndex &proxyIndex, int offset);

    // ---- export and automatic saving ----
    void exportCsv();
    // The export after the file dialog: ".csv" appended when missing, failures notified.
    bool exportCsvTo(QString path);
    bool writeCsv(const QString &path, QString *error);
    QString effectiveAutoSaveDirectory() const;
    void updateAutoSaveControls();
    void chooseAutoSaveDirectory(bool force);
    void restartRecorder();
    void showFolderMenu();
    // Opens the recording folder in the file browser; only an existing directory is opened.
    bool openAutoSaveDirectory();
    void reportAutoSave(const QString &message, quint64 unsaved, bool stopped);

    // ---- state read by the page and its tests ----
    CanMonitorModel *liveModel() const { return m_live; }
    CanMonitorModel *frozenModel() const { return m_frozen; }
    CanMonitorProxy *proxy() const { return m_proxy; }
    SableQt::TableView *table() const { return m_table; }
    CanRecorder *recorder() const { return m_recorder; }
    QFileDialog *folderDialog() const;
    bool isPaused() const { return m_paused; }
    bool followPosition() const { return m_followPosition; }

protected:
    void applyProperties() override;
    void onRuntimeAttached() override;
    void onRuntimeDetached() override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool isScrollingLogChosen() const;
    bool belongsHere(const DataSource &source) const;
    QList<CanLink *> monitoredLinks() const;
    void notify(const QString &title, const QString &content, int durationMs);
    void setPaused(bool paused);

    SableQt::LineEdit *m_idFilter = nullptr;
    SableQt::ComboBox *m_typeFilter = nullptr;
    QWidget *m_filterBar = nullptr;
    SableQt::TableView *m_table = nullptr;
    SableQt::ComboBox *m_displayMode = nullptr;
    SableQt::SpinBox *m_maxMessages = nullptr;
    SableQt::CheckBox *m_autoScroll = nullptr;
    SableQt::ToolButton *m_pause = nullptr;
    SableQt::ToolButton *m_clear = nullptr;
    SableQt::ToolButton *m_inspect = nullptr;
    SableQt::ToolButton *m_export = nullptr;
    SableQt::CheckBox *m_autoSave = nullptr;
    SableQt::ToolButton *m_folderButton = nullptr;
    QWidget *m_fileRowsBox = nullptr;
    SableQt::SpinBox *m_autoSaveRows = nullptr;

    CanMonitorModel *m_live = nullptr;
    CanMonitorModel *m_frozen = nullptr;
    CanMonitorProxy *m_proxy = nullptr;
    CanRecorder *m_recorder = nullptr;
    QTimer *m_timer = nullptr;
    QString m_folderText;
    QPointer<QFileDialog> m_folderDialog;

    bool m_paused = false;
    bool m_followPosition = true;
    bool m_refreshScheduled = false;
    bool m_programmatic = false;
    bool m_applyingWidths = false;
    std::array<bool, 12> m_resizedByOperator{};
};

} // namespace vtl
