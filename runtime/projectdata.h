#pragma once

#include "core/common/message.h"
#include "core/expr/compiledexpression.h"
#include "runtime/alarmstate.h"
#include "runtime/pointstate.h"
#include "runtime/projectdataindex.h"
#include "runtime/sourcearbiter.h"

#include <QHash>
#include <QJsonArray>
#include <QObject>
#include <QSet>
#include <optional>
#include <vector>

class QJsonObject;
class QTimer;

namespace vtl {

class InputRule;

// The run-time state of a project's logic for one running page: every data point with its
// value, time, source and quality, the parameters, the calculated points, the alarms and
// their history. GUI thread only.
class ProjectData : public QObject, public PointQuality
{
    Q_OBJECT

public:
    explicit ProjectData(QObject *parent = nullptr);
    ~ProjectData() override;

    void load(const QJsonObject &logic, const QString &historyPath);

    PointState pointState(const QString &name) const;
    PointState parameterState(const QString &name) const;

    void setPointValue(const QString &name, const QVariant &value, const DataSource &source,
                       Quality quality, const QDateTime &time, const QString &detail);
    void setPointQuality(const QString &name, Quality quality, const QString &detail);
    void markStale(const QString &name, quint64 token);
    void forgetSource(quint64 token);
    void resetSources();
    void markParameterInvalid(const QString &name, const QString &detail);
    bool setParameter(const QString &name, const QString &text, bool reportErrors,
                      const std::optional<InputRule> &rule);

    QVariant calculate(const QString &expression) const;
    void recalculate();
    void acknowledge(const QString &alarmId);
    void silence();
    bool hasAudibleAlarm() const;
    QList<AlarmState> alarms() const { return m_alarmStates; }

    void flushHistory();
    QJsonArray history() const { return m_history; }

Q_SIGNALS:
    void valuesChanged(const vtl::Message &values);
    void alarmsChanged();
    void historyChanged();
    void alarmRaised(const vtl::AlarmState &alarm);
    void storageError(const QString &message);

private:
    // An expression compiled at load with its references resolved to point indices
    // (-1: not a point), so an evaluation neither parses nor looks names up.
    struct Formula
    {
        CompiledExpression compiled;
        QList<int> points;
    };
    struct CalculatedPoint
    {
        int point = -1; // index of the point it sets
        QString name;
        QString expression;
        QSet<QString> references;
        Formula formula;
    };
    struct AlarmCondition
    {
        QString condition;
        QSet<QString> references;
        Formula formula;
    };
    // What a received value and a pass touch comes first, on the entry's first cache line with
    // the accepted sample after it, so an update reads as few lines as it can; the state kept
    // apart from the arbiter and the parameter's initial value are read less often.
    struct alignas(64) PointEntry
    {
        bool parameter = false; // initialValue is valid
        bool changed = false; // listed in m_changedPoints
        // While the point follows one live source with a valid value and time, what it shows
        // is the accepted sample itself and `current` is not kept up to date.
        bool followsAccepted = false;
        // The values message of the point: its shown value when true, else no value.
        bool hasValue = false;
        quint32 announcedIn = 0; // the recalculation pass that listed it for valuesChanged
        qint64 acceptedAtMs = 0; // monotonic time the followed sample was taken
        qint32 staleAfterMs = 0;
        // Its own calculated point (-1: none), and the calculated points and alarms that read
        // it: m_readers[readersFrom, alarmReadersFrom) and [alarmReadersFrom, readersTo).
        qint32 calculated = -1;
        quint32 readersFrom = 0;
        quint32 alarmReadersFrom = 0;
        quint32 readersTo = 0;
        QString name;
        SourceArbiter arbiter;
        PointState current;
        QVariant initialValue; // valid only for parameters

        const PointState &shown() const { return followsAccepted ? *arbiter.accepted : current; }
        const QVariant &messageValue() const;
        void keepShown();
    };

    int indexOf(const QString &name) const { return m_pointIndex.find(name); }
    void applyState(int index, PointState state);
    void storeState(int index, PointState state);
    void applyArbiterState(int index);
    void markChanged(int index);
    void markCalculatedDue(int index, int after);
    void readClock();
    const QDateTime &utcNow();
    void checkStale();
    void addHistoryEntry(int alarmIndex, const QString &event, const QDateTime &time);
    void onHistoryReady(const QString &path, const QJsonArray &records);
    void onHistoryFailed(const QString &path, const QString &message);
    QVariant lookUp(const QString &name) const;
    QVariant lookUpAt(int index) const;
    ExprValue referenceValueAt(int index) const;
    Formula compile(const QString &expression) const;
    QVariant evaluate(const Formula &formula) const;

    QList<CalculatedPoint> m_calculatedPoints;
    QList<AlarmCondition> m_alarmConditions;
    std::vector<int> m_changedPoints; // point indices, each once
    // Points in the order of the logic's array, found by name through the index.
    std::vector<PointEntry> m_points;
    ProjectDataIndex m_pointIndex;
    std::vector<int> m_readers; // calculated and alarm indices, in runs per point
    // Scratch of recalculate, kept between passes: due flags by calculated index (all false
    // outside a pass) and a min-heap of the due indices, so a pass costs what it visits.
    QList<bool> m_calculatedDue;
    std::vector<int> m_dueHeap;
    quint32 m_pass = 0;
    // The monotonic clock last read, in milliseconds, and the UTC date-time of that millisecond.
    qint64 m_nowMonotonicMs = -1;
    QDateTime m_now;
    QTimer *m_staleTimer = nullptr;
    QList<AlarmState> m_alarmStates;
    QList<QJsonObject> m_historyPrototypes; // by alarm: its history entry without id, event, time
    QJsonArray m_history;
    QJsonArray m_unsavedHistory;
    QString m_historyPath;
    QDateTime m_historyTime; // the time last formatted for a history entry, and its text
    QString m_historyTimeText;
    bool m_fullPending = false;
    quint32 m_loads = 0; // so that a pass notices a load by a receiver of its signals
    bool m_historyConnected = false;
};

} // namespace vtl
