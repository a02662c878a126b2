#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QSpinBox;

namespace SableQt {
class ComboBox;
class InfoBadge;
} // namespace SableQt

namespace vtl {

struct BindingSpec;
struct CommandResult;
struct WidgetMeta;
class RuntimeContext;

// Base of every widget a project page holds. The same object lives on the design
// canvas (detached) and on a running page (attached to that page's RuntimeContext).
// It keeps no context pointer of its own beyond the guarded one below, so a context
// destroyed first simply reads as "detached".
class HmiWidget : public QWidget
{
    Q_OBJECT

public:
    // How current the bound value is. Deliberately apart from ProjectData::Quality:
    // the engine maps a point's quality onto these.
    enum class DataState {
        NotBound = 0,   // designer, or no binding
        Waiting = 1,    // binding registered, no value yet
        Current = 2,    // the shown value is current
        NotCurrent = 3, // old value, conversion failed, ambiguous or misconfigured source
    };

    // meta belongs to the process-wide catalog and outlives every widget.
    explicit HmiWidget(const WidgetMeta &meta, QWidget *parent = nullptr);
    ~HmiWidget() override;

    const WidgetMeta *meta() const { return m_meta; }
    // The catalog type name ("PushButton", "CanMonitor" ...).
    QString typeName() const;
    // The dynamic property "vtlWidgetId" (set by RuntimeContext::addWidget); empty when unset.
    QString widgetId() const;

    const QJsonObject &properties() const { return m_properties; }
    const QJsonObject &valueMaps() const { return m_valueMaps; }
    const QString &baseDirectory() const { return m_baseDirectory; }

    // Stored value unless missing or null, else the catalog default, else null.
    // Hides QObject::property(const char *): call that one qualified for dynamic properties.
    QJsonValue property(const QString &key) const;
    // A JSON bool as is; anything else is true when its number is not 0 ("true" reads false).
    bool boolProperty(const QString &key) const;
    // A string parsed as a base-10 integer (0 when not one); a number truncated toward zero.
    int intProperty(const QString &key) const;
    double doubleProperty(const QString &key) const;
    QString stringProperty(const QString &key) const;
    // A single text as the widget lays it out (a caption, a title, a unit): past
    // kShownTextChars cut there with an ellipsis, read without making the whole text.
    // properties(), stringProperty() and what the widget sends keep it whole.
    QString shownStringProperty(const QString &key) const;
    // A text for the user (a placeholder, a prompt), as shown: left at the catalog's default it
    // is the program's own text and comes in the language of the interface; a project's own
    // text is shown as written.
    QString defaultTranslatedText(const QString &key) const;

    // --- own virtual operations, in slot order ---
    // Stops the periodic job, normalises and stores, then applies.
    virtual void setProperties(const QJsonObject &properties);
    // A new value from the run time.
    virtual void setValue(const QVariant &value, const BindingSpec &binding);
    // The widget's current input when another widget's command reads it.
    virtual std::optional<QVariant> inputValue() const;
    // The widget holding the children of that page of a container; null for plain widgets.
    virtual QWidget *childContainer(int pageIndex);
    // Current tab of a tab container; -1 otherwise.
    virtual int currentPage() const;
    // Height at the top of a container that its children keep clear.
    virtual int contentTopMargin() const;
    virtual bool isConnectionCard() const;

protected:
    // Rebuilds the look and state from the properties.
    virtual void applyProperties() = 0;
    // Last step of attachRuntime: connect to run-time signals (tracked) and restore UI state.
    virtual void onRuntimeAttached();
    // Before the tracked connections are dropped: stop timers, recorders, links.
    virtual void onRuntimeDetached();
    // Called by setDataState when the state changed.
    virtual void applyDataState(vtl::HmiWidget::DataState state);

public:
    // A connection card lays itself out for a width.
    virtual void relayoutForWidth(int width);
    // This widget's periodic job started or stopped.
    virtual void setPeriodicActive(bool active);
    // --- end of own virtual operations ---

    // Re-applies only when the maps changed and the type has an "enumTable" property.
    void setValueMaps(const QJsonObject &maps);
    // Re-applies only when the directory changed.
    void setBaseDirectory(const QString &directory);
    // Frame-template library of the running project; an empty object while detached.
    QJsonObject projectJson() const;

    // Attaching to the context already held does nothing; another context (or null)
    // detaches from the previous one first.
    void attachRuntime(vtl::RuntimeContext *context);
    void detachRuntime();
    RuntimeContext *runtime() const;
    bool isAttached() const;
    void trackConnection(const QMetaObject::Connection &connection);

    // Periodic-send bookkeeping; all false while detached.
    bool isPeriodicActive() const;
    bool isPeriodicWaiting() const;
    bool stopPeriodic();

    // Hands an encoded command to the run-time engine; dropped silently while detached.
    // An empty commandMode means the widget's own "commandMode" property; a period of
    // 1 ms or more starts a periodic job keyed by the widget id. With onFailed, onSent waits
    // for the answers of the devices that give one, and onFailed runs instead when the
    // command does not get through (RuntimeContext::requestSend).
    void requestSend(const CommandResult &result, std::function<void()> onSent = {},
                     const QString &commandMode = QString(), int periodMs = 0,
                     std::function<CommandResult()> reencode = {}, std::function<void()> onFailed = {});

    // User-interface state kept in the settings under RuntimeContext::widgetKey + "/" + key.
    // Without a full key (detached, unsaved project, no id) nothing is stored or read.
    void saveUiState(const QString &key, const QVariant &value);
    QVariant loadUiState(const QString &key, const QVariant &defaultValue = QVariant()) const;
    // Restore a control from the store and save every change; call from onRuntimeAttached.
    void persistComboBox(SableQt::ComboBox *combo, const QString &key);
    void persistCheckable(QAbstractButton *button, const QString &key);
    void persistSpinBox(QSpinBox *spinBox, const QString &key);

    // A value of the receive path. With repeatsShowNothing the same value of the same binding
    // as the one last given is not given again: the widget shows it already. A change of
    // properties, of data state or of the context gives the next value again.
    void showValue(const QVariant &value, const BindingSpec &binding, bool repeatsShowNothing);

    DataState dataState() const { return m_dataState; }
    void setDataState(vtl::HmiWidget::DataState state);
    // Shows a short quality text in the top-right corner (detail in its tool tip);
    // an empty text hides it.
    void setQualityBadge(const QString &text, const QString &detail = QString());
    void placeQualityBadge();
    SableQt::InfoBadge *qualityBadge() const { return m_qualityBadge; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Takes the base directory without applying: the properties that follow apply it.
    friend HmiWidget *createWidget(const QString &type, const QJsonObject &properties, QWidget *parent,
                                   const QString &baseDirectory);

    // id: the widget id read when the job connection was made.
    void onPeriodicChanged(const QString &key, const QString &id);

    const WidgetMeta *m_meta;
    QJsonObject m_properties;
    QJsonObject m_valueMaps;
    QString m_baseDirectory;
    QPointer<RuntimeContext> m_runtime;
    QList<QMetaObject::Connection> m_connections;
    DataState m_dataState = DataState::NotBound;
    // What showValue last gave, and from which binding; m_shownBy null when nothing counts.
    QVariant m_shownValue;
    const BindingSpec *m_shownBy = nullptr;
    SableQt::InfoBadge *m_qualityBadge = nullptr;
};

// The index bounded to 0 .. count-1; never negative, even for a count below 1.
int clampIndex(int index, int count);

} // namespace vtl
