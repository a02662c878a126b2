#pragma once

#include "runtime/hmi/hmiwidget.h"

#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QJsonArray>
#include <QPair>
#include <QPointer>

class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace SableQt {
class BodyLabel;
class ComboBox;
class Dialog;
class FlowLayout;
class PushButton;
class SearchLineEdit;
class TableWidget;
} // namespace SableQt

namespace vtl {

class DateTimeInput;
struct AlarmState;

// The display text of a history event word ("raised" ...); other words unchanged.
QString alarmEventText(const QString &event);
// The alarm history as the export writes it: UTF-8 with a byte order mark, CR LF line
// ends, a plain header line, then every field of every entry quoted, times in UTC.
QByteArray alarmHistoryCsv(const QJsonArray &entries);

// "AlarmList": the project's current alarms or their history in a table, with the alarm
// actions, a filter over keyword, level, state or event and time, and the CSV export of
// the history.
class AlarmListWidget : public HmiWidget
{
public:
    explicit AlarmListWidget(const WidgetMeta &meta, QWidget *parent = nullptr);
    ~AlarmListWidget() override;

    void refresh();
    // A change of the alarms: refreshed at once while the list shows in its window, and over
    // the next turns, a share of the page's lists a turn, while it is scrolled out of view.
    void alarmsChanged();
    // Whether a change waits for its turn.
    bool refreshDue() const { return m_refreshDue; }
    bool matchesFilter(const QString &id, const QString &text, int level, const QDateTime &time,
                       const QDateTime &rangeStart, const QDateTime &rangeEnd, const AlarmState *state,
                       const QString &event) const;
    QPair<QDateTime, QDateTime> filterTimeRange() const;
    QJsonArray historyEntries(bool filtered) const;
    void updateModeControls();
    void updateAcknowledgeButton();
    void acknowledgeSelected();

    void applyFilter();
    void resetFilters();
    bool filterPanelFits() const;
    void onFilterToggled(bool checked);
    void restoreFilterPanel(QScrollArea *area, SableQt::Dialog *dialog);
    // Asks for the target, then writes it.
    void exportHistory(bool filtered);
    // Writes the history to path; false with the reason shown when it cannot be written.
    bool exportHistoryTo(bool filtered, const QString &path);

    int columnWidthFor(int column, int contentWidth) const;
    SableQt::Dialog *filterDialog() const;
    // The filter panel, built (hidden) the first time it is asked for or toggled on.
    QWidget *filterPanel();
    QTimer *refreshTimer() const { return m_refreshTimer; }

protected:
    void applyProperties() override;
    void onRuntimeAttached() override;
    void onRuntimeDetached() override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void fitInitialColumns();
    void buildFilterPanel();
    void addRow(const QDateTime &time, int level, const QString &id, const QString &stateText,
                const QString &text, const QString &key);
    // Rewrites the cells of that row that differ.
    void writeRow(int row, const QDateTime &time, int level, const QString &id, const QString &stateText,
                  const QString &text, const QString &key);
    int textAdvance(const QString &text);
    QWidget *addDateTimeField(const QString &label, const QString &key, const QDateTime &initial);
    bool isHistoryMode() const;
    bool writeHistoryFile(const QJsonArray &entries, const QString &path);

    QVBoxLayout *m_root = nullptr;
    SableQt::FlowLayout *m_toolbar = nullptr;
    SableQt::FlowLayout *m_filterRow = nullptr;
    QPointer<SableQt::Dialog> m_filterDialog;
    SableQt::TableWidget *m_table = nullptr;
    SableQt::ComboBox *m_mode = nullptr;
    SableQt::PushButton *m_acknowledgeSelected = nullptr;
    QList<QWidget *> m_actionButtons;
    SableQt::PushButton *m_exportFiltered = nullptr;
    SableQt::PushButton *m_exportAll = nullptr;
    SableQt::PushButton *m_filterToggle = nullptr;
    QWidget *m_filterPanel = nullptr;
    SableQt::SearchLineEdit *m_keyword = nullptr;
    SableQt::ComboBox *m_level = nullptr;
    SableQt::ComboBox *m_state = nullptr;
    SableQt::ComboBox *m_event = nullptr;
    SableQt::ComboBox *m_timeRange = nullptr;
    QWidget *m_customTimeRow = nullptr;
    DateTimeInput *m_from = nullptr;
    DateTimeInput *m_to = nullptr;
    SableQt::BodyLabel *m_timeProblem = nullptr;
    QTimer *m_refreshTimer = nullptr;
    bool m_refreshDue = false;
    bool m_userSized[5] = {false, false, false, false, false};
    bool m_sizingColumns = false;
    QHash<QString, int> m_advances;
    QPair<QFont, QFont> m_advanceFonts;
};

} // namespace vtl
