#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QTimer;

namespace vtl {

class Message;
class Project;
class RuntimeContext;

// What the engine needs of the page's widgets; the widgets that provide it fill these in.
struct AutomationHooks
{
    // Sends the command of a push-button widget as if a rule pressed it; false when the
    // object is no push button or nothing was sent.
    std::function<bool(QObject *widget)> triggerButton;
    // The write properties of a device data point checked against its live source
    // (properties, widget type, error out); without it the context resolves them.
    std::function<std::optional<QJsonObject>(const QJsonObject &properties, const QString &widgetType,
                                             QString *error)>
        resolveWritePoint;
};

// A tab page: the tab widget's id and the page index.
struct PageKey
{
    QString tabWidgetId;
    int index = 0;

    bool operator==(const PageKey &other) const
    {
        return index == other.index && tabWidgetId == other.tabWidgetId;
    }
    bool operator!=(const PageKey &other) const { return !(*this == other); }
};

struct AutomationRule
{
    QString trigger;
    QString condition;
    QStringList references;
    QString tabWidgetId;
    int tabIndex = 0;
    QJsonArray actions;
    QTimer *timer = nullptr; // periodic rules only; child of the engine
    std::optional<bool> lastCondition;
};

// Runs a project's automation rules while its page runs: at start and stop, when tab
// pages appear or disappear, when a condition over data points turns true or false, and
// periodically. Actions set parameters, write device data points or press push buttons.
// GUI thread only.
class AutomationEngine : public QObject
{
    Q_OBJECT
public:
    enum State { Stopped = 0, Running = 1, Stopping = 2 };
    // Nesting of actions that lead to further actions stops at this depth.
    static constexpr int MaxDepth = 8;
    static constexpr int MinIntervalMs = 50;
    static constexpr int MaxIntervalMs = 86400000;

    explicit AutomationEngine(RuntimeContext *context);
    ~AutomationEngine() override;

    void setHooks(AutomationHooks hooks) { m_hooks = std::move(hooks); }

    // Stops first; keeps the enabled rules of the project's logic.
    void load(const Project &project);
    void start();
    void stop();
    // Tab containers call this when their current page changes.
    void onPageChanged();
    // All rules when values is null.
    void evaluateConditions(const Message *values);

    State state() const { return m_state; }
    int ruleCount() const { return int(m_rules.size()); }
    QList<PageKey> activePages() const { return m_activePages; }
    QStringList tabWidgets() const { return m_tabWidgets; }

private:
    void fire(const QString &trigger, const std::optional<PageKey> &page);
    void runActions(const AutomationRule &rule);
    void writePoint(const QString &point, const QVariant &value);
    void periodicCheck(int ruleIndex);
    bool conditionHolds(const AutomationRule &rule) const;
    QList<PageKey> computeActivePages() const;
    bool isShown(QObject *tabWidget) const;
    void clearRules();

    QPointer<RuntimeContext> m_context;
    AutomationHooks m_hooks;
    QJsonObject m_logic;
    QList<AutomationRule> m_rules;
    QStringList m_tabWidgets;
    QList<PageKey> m_activePages;
    State m_state = Stopped;
    int m_depth = 0;
};

} // namespace vtl
