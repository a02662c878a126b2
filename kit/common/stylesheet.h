#pragma once

#include "kit/common/theme.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVector>

class QWidget;

namespace SableQt {

// The built-in sheets, named by file: :/qsablewidgets/qss/<light|dark>/<name>.qss.
enum class SableStyleSheet {
    Global = 0, Button, Label, LineEdit, CardWidget, Menu, ComboBox, CheckBox, Slider, SpinBox,
    SwitchButton, ScrollBar, TabView, PipsPager, ListView, TableView, TreeView, InfoBar, InfoBadge, ToolTip,
    StateToolTip, Flyout, TeachingTip, SettingCard, SettingCardGroup, ColorDialog, Dialog, MessageDialog,
    FolderListDialog, NavigationInterface, SableWindow, Pivot, IconWidget, CalendarPicker, DatePicker,
    TimePicker, FlipView, MediaPlayer, ExpandSettingCard
};
constexpr int SableStyleSheetCount = 39;

void setStyleSheet(QWidget *widget, SableStyleSheet sheet, Theme theme = Theme::Auto);
// Tags the widget with its style class (property "sqw") and registers the class's sheet.
void applyStyleClass(QWidget *widget, const QString &className);
void setCustomStyleSheet(QWidget *widget, const QString &lightQss, const QString &darkQss);
void applyGlobalStyleSheet(QWidget *widget, Theme theme);
void updateStyleSheets(Theme theme, bool lazy);
// Re-evaluates property selectors on one widget; re-entry for the same widget is ignored.
void repolish(QWidget *widget);

QString styleSheetName(SableStyleSheet sheet);
// Global for a class the table does not know.
SableStyleSheet styleSheetForClass(const QString &className);
QString loadStyleSheet(SableStyleSheet sheet, Theme theme);
QString substituteStyleVariables(const QString &qss, Theme theme);

// Keeps the registered widgets' kit sheets current across theme and accent changes.
class StyleSheetManager : public QObject
{
    Q_OBJECT

public:
    static StyleSheetManager *instance();

    void registerWidget(QWidget *widget, SableStyleSheet sheet, Theme theme);
    bool contains(const QWidget *widget) const;
    void setCustomStyleSheet(QWidget *widget, const QString &lightQss, const QString &darkQss);
    QString composeStyleSheet(const QWidget *widget, SableStyleSheet sheet, Theme theme) const;
    // The complete text the widget's look stands for in its current theme: its family's whole
    // sheet and its custom text (what it carries itself leaves out the rules it cannot use).
    QString appliedStyleSheet(const QWidget *widget) const;
    // Brings a widget and its descendants up to date when a lazy pass skipped them.
    void applyIfDirty(QWidget *widget);
    int widgetCount() const;

    bool eventFilter(QObject *watched, QEvent *event) override;

public Q_SLOTS:
    void updateWidget(QWidget *widget, SableQt::Theme theme = SableQt::Theme::Auto);
    void updateAll(SableQt::Theme theme = SableQt::Theme::Auto, bool lazy = false);

private:
    // What the service keeps per registered widget besides the properties its selectors and
    // callers read. The texts are shared with every widget that has the same ones.
    struct Record
    {
        QPointer<QWidget> widget; // null once destroyed: the record is then stale
        QString own;              // the text the service put on the widget itself
        QString light;            // the widget's custom texts per theme, before substitution
        QString dark;
        bool unpolished = false;  // unpolished by the service before its first show
        bool dirty = false;       // skipped by a lazy pass, applied when shown or painted
    };

    StyleSheetManager() = default;
    // Drops what is kept for destroyed widgets.
    void purge();
    // Adds the widget to the registered ones (watched); applies nothing.
    void track(QWidget *widget);
    Record *recordOf(const QWidget *widget);
    const Record *recordOf(const QWidget *widget) const;
    // The one copy of a text that many widgets carry.
    QString shared(const QString &text);
    void repolishWidget(QWidget *widget);
    friend void repolish(QWidget *widget);
    // A family's substituted text, or that text pruned for a widget of the style class.
    QString familyText(SableStyleSheet sheet, Theme theme, const QString *prunedFor) const;
    QString withCustomText(const QString &family, const QWidget *widget, Theme theme) const;

    // The family texts by sheet, theme, accent, configured fonts and (pruned) style class: every
    // widget of a class gets the same text (shared, not copied) without reading and substituting it.
    mutable QHash<QString, QString> m_composed;
    QVector<QPointer<QWidget>> m_widgets;
    QHash<const QObject *, Record> m_records;
    // Records (of live and destroyed widgets) at which the next sweep runs.
    qsizetype m_sweepAt = 256;
    // The texts widgets carry, one copy each; swept of those no widget carries any more.
    QSet<QString> m_texts;
    qsizetype m_textSweepAt = 256;
};

} // namespace SableQt
