#pragma once

#include "runtime/hmi/hmiwidget.h"

#include <QStringList>

class QTimer;

namespace SableQt {
class BodyLabel;
class TableWidget;
class ToolButton;
} // namespace SableQt

namespace vtl {

class Message;
struct DataSource;

// "DataTable": the latest received frame as Field / Value rows, or one row per record
// event (messages or data points) under configured columns, exportable as CSV.
class DataTableWidget : public HmiWidget
{
public:
    explicit DataTableWidget(const WidgetMeta &meta, QWidget *parent = nullptr);
    ~DataTableWidget() override;

    void appendRows(const Message &values);
    // Asks for a file name, then writes the table.
    void exportCsv();
    // Writes to the chosen name (".csv" added when missing); a failure is reported
    // through the run-time context's notification.
    bool exportTo(const QString &chosen);
    // Writes the table as CSV to the path; the reason in *error on failure. Nothing is
    // left behind on failure: an existing file keeps its bytes.
    bool writeCsv(const QString &path, QString *error) const;
    // The CSV bytes of the table as shown.
    QByteArray csvBytes() const;
    // ".csv" appended unless the name already ends so (any letter case).
    static QString withCsvSuffix(const QString &path);

    void onMessageReceived(const Message &message, const DataSource &source);
    void onPointsChanged(const Message &changed, const QString &trigger);
    void onRecordTimer();
    void setPaused(bool paused);
    void clearRows();

    // Read-outs for tests and the shot program.
    SableQt::TableWidget *table() const { return m_table; }
    SableQt::BodyLabel *hintLabel() const { return m_hint; }
    QWidget *toolBar() const { return m_toolBar; }
    SableQt::ToolButton *pauseButton() const { return m_pause; }
    QTimer *recordTimer() const { return m_recordTimer; }
    bool isPaused() const { return m_paused; }
    QStringList columnSources() const { return m_columnSources; }

protected:
    void applyProperties() override;
    void onRuntimeAttached() override;
    void onRuntimeDetached() override;

private:
    Message currentPointValues() const;

    QWidget *m_toolBar = nullptr;
    SableQt::ToolButton *m_pause = nullptr;
    SableQt::TableWidget *m_table = nullptr;
    SableQt::BodyLabel *m_hint = nullptr;
    QTimer *m_recordTimer = nullptr;
    QStringList m_columnSources;
    bool m_paused = false;
};

} // namespace vtl
