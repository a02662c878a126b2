#pragma once

#include "core/project/project.h"
#include "core/project/projectissue.h"
#include "studio/designer/projectedits.h"

#include <QHash>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QWidget>

class QSplitter;

namespace SableQt {
class CaptionLabel;
class CheckBox;
class ComboBox;
class LineEdit;
class ListWidget;
class PushButton;
class SpinBox;
class TableWidget;
} // namespace SableQt

namespace vtl {

class ExpressionTrial;

// The alarms of the project data workspace: a filtered table of logic "alarms", a form for
// the selected alarm, its review issues, a trial of its condition and the points it names.
// Every change is one project edit; typing into one field of one alarm merges into one step.
class AlarmsPage : public QWidget
{
    Q_OBJECT

public:
    AlarmsPage(const ProjectEdits &edits, QWidget *parent);
    ~AlarmsPage() override;

    // Called whenever the project review ran; the page reads only this snapshot.
    void refresh(const Project &project, const ProjectIssues &issues);
    // Selects the alarm (clearing the filters when they hide it) and focuses the editor of
    // the slot: "id", "level", "ackRequired", anything else the condition.
    void selectAlarm(const QString &id, const QString &slot);

    const Project &snapshot() const { return m_snapshot; }
    const QString &currentAlarmId() const { return m_currentId; }

Q_SIGNALS:
    void pointRequested(const QString &key);

private:
    void fillTable();
    void showSelection();
    void write(const QString &key, const QJsonValue &value, bool merge);
    void checkName();
    void addAlarm();
    void removeAlarm();
    void buildThreshold();

    ProjectEdits m_edits;
    Project m_snapshot;
    QHash<QString, QStringList> m_issues;
    QString m_currentId;
    bool m_updating = false;

    SableQt::LineEdit *m_search = nullptr;
    SableQt::ComboBox *m_levelFilter = nullptr;
    SableQt::ComboBox *m_ackFilter = nullptr;
    SableQt::CheckBox *m_onlyIssues = nullptr;
    SableQt::TableWidget *m_table = nullptr;
    QWidget *m_form = nullptr;
    SableQt::LineEdit *m_name = nullptr;
    SableQt::LineEdit *m_condition = nullptr;
    SableQt::SpinBox *m_level = nullptr;
    SableQt::CheckBox *m_ack = nullptr;
    SableQt::LineEdit *m_text = nullptr;
    SableQt::CaptionLabel *m_issueLabel = nullptr;
    ExpressionTrial *m_trial = nullptr;
    SableQt::ListWidget *m_points = nullptr;
    SableQt::CheckBox *m_sound = nullptr;
};

} // namespace vtl
