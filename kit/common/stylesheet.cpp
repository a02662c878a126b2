#include "kit/common/stylesheet.h"

#include "kit/common/sableconfig.h"
#include "kit/common/sheetprune.h"
#include "kit/common/themecolor.h"
#include "kit/common/thememanager.h"

#include <QEvent>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace SableQt {

namespace {

const char *const kSheetNames[SableStyleSheetCount] = {
    "global", "button", "label", "line_edit", "card_widget", "menu", "combo_box", "check_box", "slider",
    "spin_box", "switch_button", "scroll_bar", "tab_view", "pips_pager", "list_view", "table_view", "tree_view",
    "info_bar", "info_badge", "tool_tip", "state_tool_tip", "flyout", "teaching_tip", "setting_card",
    "setting_card_group", "color_dialog", "dialog", "message_dialog", "folder_list_dialog",
    "navigation_interface", "sable_window", "pivot", "icon_widget", "calendar_picker", "date_picker",
    "time_picker", "flip_view", "media_player", "expand_setting_card"};

struct ClassEntry
{
    SableStyleSheet sheet;
    const char *classes; // blank-separated style classes
};

const ClassEntry kClassTable[] = {
    {SableStyleSheet::Button,
     "PushButton PrimaryPushButton TransparentPushButton TogglePushButton TransparentTogglePushButton "
     "DropDownPushButton TransparentDropDownPushButton PrimaryDropDownPushButton ToolButton PrimaryToolButton "
     "TransparentToolButton ToggleToolButton TransparentToggleToolButton DropDownToolButton "
     "TransparentDropDownToolButton PrimaryDropDownToolButton HyperlinkButton PillPushButton PillToolButton "
     "FolderRemoveButton SplitDropButton PrimarySplitDropButton CommandButton MoreActionsButton FilledPushButton "
     "FilledToolButton OutlinedPushButton OutlinedToolButton TextPushButton TextToolButton LuminaPushButton "
     "RoundPushButton RoundToolButton HyperlinkToolButton Chip Tag CommandBar CommandBarView RadioButton "
     "ExpandButton"},
    {SableStyleSheet::Label,
     "CaptionLabel BodyLabel StrongBodyLabel SubtitleLabel TitleLabel LargeTitleLabel DisplayLabel ImageLabel "
     "AvatarWidget HyperlinkLabel"},
    {SableStyleSheet::LineEdit,
     "LineEdit AcrylicLineEdit SearchLineEdit AcrylicSearchLineEdit PasswordLineEdit TextEdit PlainTextEdit "
     "TextBrowser EditableComboBox AcrylicEditableComboBox EditableModelComboBox"},
    {SableStyleSheet::CardWidget, "CardWidget SimpleCardWidget HeaderCardWidget"},
    {SableStyleSheet::Menu,
     "RoundMenu CheckableMenu SystemTrayMenu MenuActionListWidget AcrylicMenu AcrylicCheckableMenu "
     "AcrylicSystemTrayMenu AcrylicCheckableSystemTrayMenu AcrylicLineEditMenu AcrylicCompleterMenu "
     "ComboBoxMenu AcrylicComboBoxMenu"},
    {SableStyleSheet::ComboBox, "ComboBox AcrylicComboBox ModelComboBox"},
    {SableStyleSheet::CheckBox, "CheckBox"},
    {SableStyleSheet::SpinBox,
     "SpinBox DoubleSpinBox TimeEdit DateEdit DateTimeEdit CompactSpinBox CompactDoubleSpinBox CompactTimeEdit "
     "CompactDateEdit CompactDateTimeEdit SpinButton CompactSpinButton"},
    {SableStyleSheet::SwitchButton, "SwitchButton"},
    {SableStyleSheet::ScrollBar, "ScrollBar SmoothScrollBar ScrollArea SingleDirectionScrollArea SmoothScrollArea"},
    {SableStyleSheet::TabView, "TabBar TabWidget TabItem"},
    {SableStyleSheet::PipsPager, "PipsPager PipsPagerScrollButton PipsPagerDot"},
    {SableStyleSheet::ListView, "ListView ListWidget"},
    {SableStyleSheet::TableView, "TableView TableWidget"},
    {SableStyleSheet::TreeView, "TreeView TreeWidget"},
    {SableStyleSheet::InfoBar, "InfoBar InfoBarCloseButton"},
    {SableStyleSheet::InfoBadge, "InfoBadge DotInfoBadge IconInfoBadge"},
    {SableStyleSheet::ToolTip, "ToolTip AcrylicToolTip"},
    {SableStyleSheet::StateToolTip, "StateToolTip"},
    {SableStyleSheet::Flyout,
     "Flyout FlyoutViewBase FlyoutView AcrylicFlyout AcrylicFlyoutViewBase AcrylicFlyoutView"},
    {SableStyleSheet::TeachingTip, "TeachingTip TeachingTipView"},
    {SableStyleSheet::SettingCard,
     "SettingCard PushSettingCard PrimaryPushSettingCard HyperlinkCard SwitchSettingCard RangeSettingCard "
     "ComboBoxSettingCard ColorSettingCard HeaderSettingCard FolderItem GroupSeparator GroupWidget "
     "ColorPickerButton"},
    {SableStyleSheet::SettingCardGroup, "SettingCardGroup"},
    {SableStyleSheet::ColorDialog, "ColorDialogPopup ColorDialog ColorDialogScrollArea"},
    {SableStyleSheet::Dialog, "DialogPopup Dialog MessageBoxPopup MessageBox"},
    {SableStyleSheet::MessageDialog, "MessageDialog"},
    {SableStyleSheet::FolderListDialog, "FolderListDialog"},
    {SableStyleSheet::NavigationInterface,
     "NavigationInterface NavigationBar NavigationBarPushButton NavigationPanel NavigationScrollWidget "
     "NavigationSeparator"},
    {SableStyleSheet::SableWindow, "NavigationStack SableWidget SableWindow MSSableWindow SableTitleBar"},
    {SableStyleSheet::Pivot,
     "Pivot PivotItem SegmentedWidget SegmentedItem SegmentedToolWidget SegmentedToolItem BreadcrumbBar"},
    {SableStyleSheet::IconWidget, "IconWidget"},
    {SableStyleSheet::CalendarPicker, "CalendarPicker CalendarView FastCalendarView FastCalendarPage"},
    {SableStyleSheet::DatePicker, "DatePicker DatePickerPanel"},
    {SableStyleSheet::TimePicker,
     "PickerPanel SeparatorWidget ItemMaskWidget ScrollButton CycleListWidget TimePicker TimePickerPanel"},
    {SableStyleSheet::FlipView, "FlipView"},
    {SableStyleSheet::MediaPlayer, "MediaPlayer"},
    {SableStyleSheet::ExpandSettingCard,
     "ExpandGroupSettingCard SimpleExpandGroupSettingCard OptionsSettingCard FolderListSettingCard "
     "CustomColorSettingCard ExpandSettingCard"},
};

const QHash<QString, SableStyleSheet> &classTable()
{
    static const QHash<QString, SableStyleSheet> table = [] {
        QHash<QString, SableStyleSheet> built;
        for (const ClassEntry &entry : kClassTable) {
            const QStringList names = QString::fromLatin1(entry.classes).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (const QString &name : names)
                built.insert(name, entry.sheet);
        }
        return built;
    }();
    return table;
}

const QString &themeName(Theme theme)
{
    static const QString light = QStringLiteral("light");
    static const QString dark = QStringLiteral("dark");
    return theme == Theme::Dark ? dark : light;
}

// The style classes of the table that map to the sheet, but for one.
QSet<QString> otherClassesOf(SableStyleSheet sheet, const QString &styleClass)
{
    QSet<QString> classes;
    for (auto it = classTable().cbegin(); it != classTable().cend(); ++it) {
        if (it.value() == sheet && it.key() != styleClass)
            classes.insert(it.key());
    }
    return classes;
}

SableStyleSheet sheetOf(const QWidget *widget)
{
    return static_cast<SableStyleSheet>(widget->property("sqw-style-source").toInt());
}

bool isDirty(const QWidget *widget)
{
    return widget->property("sqw-dirty-qss").toBool();
}

bool isPolished(const QWidget *widget)
{
    return widget->testAttribute(Qt::WA_WState_Polished);
}

// Widgets being repolished right now; guards against a polish that changes a property again.
QSet<const QWidget *> &repolishing()
{
    static QSet<const QWidget *> set;
    return set;
}

} // namespace

QString styleSheetName(SableStyleSheet sheet)
{
    const int id = static_cast<int>(sheet);
    if (id < 0 || id >= SableStyleSheetCount)
        return QStringLiteral("global");
    return QLatin1String(kSheetNames[id]);
}

SableStyleSheet styleSheetForClass(const QString &className)
{
    return classTable().value(className, SableStyleSheet::Global);
}

QString loadStyleSheet(SableStyleSheet sheet, Theme theme)
{
    const QString path = QStringLiteral(":/qsablewidgets/qss/%1/%2.qss")
                             .arg(themeFolderName(resolveTheme(theme) == Theme::Dark ? Theme::Dark : Theme::Light),
                                  styleSheetName(sheet));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QString substituteStyleVariables(const QString &qss, Theme theme)
{
    const Theme resolved = resolveTheme(theme);
    const QColor accent = ThemeManager::instance()->accentColor();
    static const struct
    {
        const char *token;
        ThemeColorShade shade;
    } tokens[] = {
        {"--ThemeColorPrimary", ThemeColorShade::Primary}, {"--ThemeColorDark1", ThemeColorShade::Dark1},
        {"--ThemeColorDark2", ThemeColorShade::Dark2},     {"--ThemeColorDark3", ThemeColorShade::Dark3},
        {"--ThemeColorLight1", ThemeColorShade::Light1},   {"--ThemeColorLight2", ThemeColorShade::Light2},
        {"--ThemeColorLight3", ThemeColorShade::Light3},
    };
    QString result = qss;
    for (const auto &entry : tokens)
        result.replace(QLatin1String(entry.token), colorShade(accent, entry.shade, resolved).name());

    QStringList quoted;
    const QStringList families = resolveFontFamilies(SableConfig::instance()->fontFamilies());
    for (const QString &family : families)
        quoted.append(QLatin1Char('"') + family + QLatin1Char('"'));
    result.replace(QLatin1String("--FontFamilies"), quoted.join(QLatin1String(", ")));
    return result;
}

void setStyleSheet(QWidget *widget, SableStyleSheet sheet, Theme theme)
{
    if (widget)
        StyleSheetManager::instance()->registerWidget(widget, sheet, theme);
}

void applyStyleClass(QWidget *widget, const QString &className)
{
    if (!widget)
        return;
    widget->setProperty("sqw", className);
    StyleSheetManager::instance()->registerWidget(widget, styleSheetForClass(className), Theme::Auto);
}

void setCustomStyleSheet(QWidget *widget, const QString &lightQss, const QString &darkQss)
{
    StyleSheetManager::instance()->setCustomStyleSheet(widget, lightQss, darkQss);
}

void applyGlobalStyleSheet(QWidget *widget, Theme theme)
{
    if (widget)
        StyleSheetManager::instance()->registerWidget(widget, SableStyleSheet::Global, theme);
}

void updateStyleSheets(Theme theme, bool lazy)
{
    StyleSheetManager::instance()->updateAll(theme, lazy);
}

void repolish(QWidget *widget)
{
    if (!widget || repolishing().contains(widget))
        return;
    StyleSheetManager::instance()->repolishWidget(widget);
}

StyleSheetManager *StyleSheetManager::instance()
{
    static StyleSheetManager manager;
    return &manager;
}

StyleSheetManager::Record *StyleSheetManager::recordOf(const QWidget *widget)
{
    const auto found = m_records.find(widget);
    return found != m_records.end() && found->widget == widget ? &*found : nullptr;
}

const StyleSheetManager::Record *StyleSheetManager::recordOf(const QWidget *widget) const
{
    const auto found = m_records.constFind(widget);
    return found != m_records.constEnd() && found->widget == widget ? &*found : nullptr;
}

bool StyleSheetManager::contains(const QWidget *widget) const
{
    return widget && recordOf(widget);
}

QString StyleSheetManager::shared(const QString &text)
{
    if (text.isEmpty())
        return text;
    const auto found = m_texts.constFind(text);
    if (found != m_texts.constEnd())
        return *found;
    if (m_texts.size() >= m_textSweepAt) {
        // A text only this set still holds is carried by no widget any more.
        for (auto it = m_texts.begin(); it != m_texts.end();) {
            if (it->isDetached())
                it = m_texts.erase(it);
            else
                ++it;
        }
        m_textSweepAt = std::max<qsizetype>(256, 2 * m_texts.size());
    }
    m_texts.insert(text);
    return text;
}

int StyleSheetManager::widgetCount() const
{
    int count = 0;
    for (const QPointer<QWidget> &widget : m_widgets)
        count += widget ? 1 : 0;
    return count;
}

void StyleSheetManager::purge()
{
    m_widgets.removeIf([](const QPointer<QWidget> &widget) { return widget.isNull(); });
    for (auto it = m_records.begin(); it != m_records.end();) {
        if (it->widget.isNull())
            it = m_records.erase(it);
        else
            ++it;
    }
    m_sweepAt = std::max<qsizetype>(256, 2 * m_records.size());
}

void StyleSheetManager::registerWidget(QWidget *widget, SableStyleSheet sheet, Theme theme)
{
    if (!widget)
        return;
    widget->setProperty("sqw-style-source", static_cast<int>(sheet));
    track(widget);
    updateWidget(widget, theme);
}

void StyleSheetManager::track(QWidget *widget)
{
    if (recordOf(widget))
        return;
    // A destroyed widget's record is known by its cleared pointer and skipped everywhere; one
    // watch per widget fewer than a connection to its destruction. They are swept once they
    // could be half of the records, which keeps closing a large page linear.
    if (m_records.size() >= m_sweepAt)
        purge();
    Record &record = m_records[widget];
    record = Record();
    record.widget = widget;
    m_widgets.append(widget);
    widget->installEventFilter(this);
    // What an earlier pass left for it as an unregistered widget serves nothing now.
    if (widget->property("sqw-applied-qss").isValid())
        widget->setProperty("sqw-applied-qss", QVariant());
}

QString StyleSheetManager::familyText(SableStyleSheet sheet, Theme theme, const QString *prunedFor) const
{
    // The variables never span the line break that joins a family's text and a widget's custom
    // text, so each part can be substituted on its own; the family's part is done once per
    // sheet, theme, accent and fonts (and per style class when pruned), and shared.
    QString key = QString::number(int(sheet)) + QLatin1Char('/') + QString::number(int(theme)) + QLatin1Char('/')
                  + QString::number(ThemeManager::instance()->accentColor().rgba()) + QLatin1Char('/')
                  + SableConfig::instance()->fontFamilies().join(QLatin1Char(','));
    if (prunedFor)
        key += QLatin1String("/=") + *prunedFor;
    auto cached = m_composed.constFind(key);
    if (cached == m_composed.constEnd()) {
        QString text;
        if (prunedFor) {
            text = pruneSheet(familyText(sheet, theme, nullptr), otherClassesOf(sheet, *prunedFor));
        } else {
            text = loadStyleSheet(sheet, theme);
            if (!text.isEmpty())
                text = substituteStyleVariables(text, theme);
        }
        cached = m_composed.insert(key, text);
    }
    return *cached;
}

QString StyleSheetManager::withCustomText(const QString &family, const QWidget *widget, Theme theme) const
{
    const Record *record = widget ? recordOf(widget) : nullptr;
    const QString custom = record ? (theme == Theme::Dark ? record->dark : record->light) : QString();
    if (custom.isEmpty())
        return family;
    const QString substituted = substituteStyleVariables(custom, theme);
    return family.isEmpty() ? substituted : family + QLatin1Char('\n') + substituted;
}

QString StyleSheetManager::composeStyleSheet(const QWidget *widget, SableStyleSheet sheet, Theme theme) const
{
    const Theme resolved = resolveTheme(theme) == Theme::Dark ? Theme::Dark : Theme::Light;
    return withCustomText(familyText(sheet, resolved, nullptr), widget, resolved);
}

QString StyleSheetManager::appliedStyleSheet(const QWidget *widget) const
{
    if (!widget)
        return QString();
    if (!recordOf(widget))
        return widget->property("sqw-applied-qss").toString();
    const Theme theme = widget->property("sqwTheme").toString() == themeName(Theme::Dark) ? Theme::Dark : Theme::Light;
    return composeStyleSheet(widget, sheetOf(widget), theme);
}

void StyleSheetManager::setCustomStyleSheet(QWidget *widget, const QString &lightQss, const QString &darkQss)
{
    if (!widget)
        return;
    if (const Record *known = recordOf(widget); known && known->light == lightQss && known->dark == darkQss)
        return;
    // The widget is applied once, with its new texts: applying its sheet without them first
    // would cost Qt a restyle that the next step undoes.
    widget->setProperty("sqw-style-source", static_cast<int>(sheetOf(widget)));
    track(widget);
    Record *record = recordOf(widget);
    record->light = shared(lightQss);
    record->dark = shared(darkQss);
    updateWidget(widget, Theme::Auto);
}

void StyleSheetManager::updateWidget(QWidget *widget, Theme theme)
{
    if (!widget)
        return;
    const Theme resolved = resolveTheme(theme) == Theme::Dark ? Theme::Dark : Theme::Light;
    const bool themeChanged = widget->property("sqwTheme").toString() != themeName(resolved);
    widget->setProperty("sqwTheme", themeName(resolved));
    const SableStyleSheet sheet = sheetOf(widget);
    // A widget the service keeps no record of has no custom text: its complete text is the
    // family's.
    const QString family = familyText(sheet, resolved, nullptr);
    const Record *record = recordOf(widget);
    const bool tracked = record;
    const bool empty = family.isEmpty() && (!tracked || (resolved == Theme::Dark ? record->dark : record->light).isEmpty());
    const QString current = widget->styleSheet();
    // Only the service's own earlier text may be replaced by an empty one.
    const bool ours = current == (tracked ? record->own : widget->property("sqw-applied-qss").toString());
    bool restyled = false;
    bool unchanged = false;
    if (!empty || ours) {
        // What a registered widget carries itself leaves out the rules that only reach widgets
        // of the family's other style classes: each of those carries them itself; widgets with
        // the same text share one copy of it. A widget the service does not keep a record of
        // gets the complete text, which its applied text then names.
        const QString styleClass = widget->property("sqw").toString();
        const QString own = empty ? QString()
                            : !tracked
                                ? family
                                : shared(withCustomText(familyText(sheet, resolved, &styleClass), widget, resolved));
        if (current != own) {
            // Qt restyles the widget itself when a sheet is set on a polished widget or when the
            // widget gets its first sheet style (nothing cached for it yet); another repolish
            // would only parse the same sheet again. A never-polished widget that already had a
            // sheet style keeps the rules of its old text until it is unpolished.
            const bool fresh = !widget->style()->inherits("QStyleSheetStyle");
            widget->setStyleSheet(own);
            restyled = fresh || isPolished(widget);
        } else {
            unchanged = !themeChanged;
        }
        // Looked up again: setting the text lets the widget register others, which may move
        // the records.
        if (Record *again = recordOf(widget))
            again->own = own;
        else
            widget->setProperty("sqw-applied-qss", own);
    }
    if (isDirty(widget))
        widget->setProperty("sqw-dirty-qss", false);
    // The same text for the same theme restyles nothing: Qt's rules for the widget stand.
    if (!restyled && !unchanged)
        repolish(widget);
}

void StyleSheetManager::repolishWidget(QWidget *widget)
{
    repolishing().insert(widget);
    QStyle *style = widget->style();
    if (isPolished(widget)) {
        style->unpolish(widget);
        style->polish(widget);
    } else {
        // Never polished yet: its first show polishes it anyway, and a polish now would only make
        // Qt parse its sheet once more. Dropping the rules Qt cached for it is enough for style
        // queries until then; a widget Qt never matched rules for has none. A sheet style drops
        // them only while it counts the widget as styled, which its own unpolish clears, so a
        // second change before the show must set that again.
        Record *record = recordOf(widget);
        if (!record || record->unpolished || widget->testAttribute(Qt::WA_StyleSheet)) {
            if (record)
                record->unpolished = true;
            if (style->inherits("QStyleSheetStyle"))
                widget->setAttribute(Qt::WA_StyleSheet, true);
            style->unpolish(widget);
        }
    }
    repolishing().remove(widget);
    widget->update();
}

void StyleSheetManager::updateAll(Theme theme, bool lazy)
{
    purge();
    // Freeze the windows so each repaints once after the pass.
    QVector<QPointer<QWidget>> frozen;
    for (const QPointer<QWidget> &widget : qAsConst(m_widgets)) {
        if (!widget || !widget->isVisible())
            continue;
        QWidget *window = widget->window();
        if (window && window->isVisible() && window->updatesEnabled() && !frozen.contains(window)) {
            window->setUpdatesEnabled(false);
            frozen.append(window);
        }
    }
    const QVector<QPointer<QWidget>> widgets = m_widgets;
    for (const QPointer<QWidget> &widget : widgets) {
        if (!widget)
            continue;
        if (lazy && !widget->isVisible())
            widget->setProperty("sqw-dirty-qss", true);
        else
            updateWidget(widget, theme);
    }
    for (const QPointer<QWidget> &window : qAsConst(frozen)) {
        if (!window)
            continue;
        window->setUpdatesEnabled(true);
        window->update();
    }
}

void StyleSheetManager::applyIfDirty(QWidget *widget)
{
    if (!widget)
        return;
    if (isDirty(widget))
        updateWidget(widget, Theme::Auto);
    const QList<QWidget *> children = widget->findChildren<QWidget *>();
    for (QWidget *child : children) {
        if (isDirty(child))
            updateWidget(child, Theme::Auto);
    }
}

bool StyleSheetManager::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto *widget = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::Show:
        if (isDirty(widget))
            updateWidget(widget, Theme::Auto);
        break;
    case QEvent::Paint:
        if (isDirty(widget)) {
            QPointer<QWidget> guard(widget);
            QMetaObject::invokeMethod(
                this,
                [this, guard] {
                    if (guard && isDirty(guard))
                        updateWidget(guard, Theme::Auto);
                },
                Qt::QueuedConnection);
        }
        break;
    case QEvent::DynamicPropertyChange: {
        const QByteArray name = static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName();
        if (!name.startsWith("sqw") && !name.startsWith("_q_"))
            repolish(widget);
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace SableQt
