// The page rows of a tab container: which page the canvas edits, which page the Runtime
// opens first, the edited page's name and the buttons that add, delete and reorder pages.
// The item does the page work; the panel records it and keeps the automation rules that
// name a page of this container on the same page.
#include "studio/property/propertyeditor.h"

#include "core/binding/bindingobject.h"
#include "core/catalog/tabnames.h"
#include "core/project/logicchecks.h"
#include "core/project/project.h"
#include "gui/dialoghelpers.h"
#include "kit/common/sableicon.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "runtime/hmi/hmiwidget.h"
#include "studio/designer/canvasitem.h"
#include "studio/property/propertylookups.h"

#include <QAbstractButton>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QPointer>

namespace vtl {

namespace {

// The button shows an icon alone, so the same text serves as tooltip and as accessible name.
SableQt::ToolButton *addTabPageButton(QWidget *row, QHBoxLayout *layout, const QString &objectName,
                                      SableQt::SableIcon icon, const QString &text)
{
    auto *button = new SableQt::ToolButton(row);
    button->setObjectName(objectName);
    button->setIcon(SableQt::sableIconToIcon(icon, SableQt::Theme::Auto));
    button->setAccessibleName(text);
    setHintToolTip(button, text);
    layout->addWidget(button);
    return button;
}

// Reads an index that may be stored as a number or as text. 2 and " 2 " both give 2; a fraction
// such as 2.5, an empty text, null or a missing member gives the fallback.
int intValueOr(const QJsonValue &value, int fallback)
{
    if (value.isDouble())
        return value.toInt(fallback);
    bool ok = false;
    const int number = value.toVariant().toString().trimmed().toInt(&ok);
    return ok ? number : fallback;
}

} // namespace

// Entry i of the result is the old index of the page now at position i; target -1 deletes.
QList<int> tabPageOrder(int page, int count, int target)
{
    // Starts as the identity and is changed by one step. With 4 pages, moving page 0 to 2 turns
    // [0,1,2,3] into [1,2,0,3]; with 3 pages, deleting page 1 leaves [0,2]. A page out of range, a
    // target past the end or a target equal to the page leaves the order as it is.
    QList<int> order;
    for (int i = 0; i < count; ++i)
        order << i;
    if (page < 0 || page >= count)
        return order;
    if (target < 0)
        order.removeAt(page);
    else if (target != page && target < count)
        order.move(page, target);
    return order;
}

// The handlers below capture the page and page count from when the rows were built. Both go stale
// with a page edit, which is why each successful one ends in finishTabPageEdit and its rebuild.
void PropertyEditor::addTabPageRows(QFormLayout *layout)
{
    if (!item)
        return;
    const QStringList names = tabNames(jsonValueText(item->property(QStringLiteral("tabNames"))));
    const int count = int(names.size());
    const int page = item->editorPage();
    const QPointer<CanvasItem> shown(item);

    auto *selector = new SableQt::ComboBox(form);
    selector->setObjectName(QStringLiteral("tabPageSelector"));
    selector->addItems(names);
    // Set before the connect, so filling the box does not send a page change back to the item.
    selector->setCurrentIndex(page);
    // The canvas page only: the item rebuilds the panel through its editorPageChanged.
    connect(selector, &SableQt::ComboBox::currentIndexChanged, item, &CanvasItem::setEditorPage);
    addRow(layout, QStringLiteral("editorPage"), tr("当前编辑页"), selector);

    auto *startPage = new SableQt::ComboBox(form);
    startPage->setObjectName(QStringLiteral("tabStartupPage"));
    startPage->addItems(names);
    // A stored start page that is missing or not a whole number counts as page 0.
    startPage->setCurrentIndex(clampIndex(intValueOr(item->property(QStringLiteral("currentTab")), 0), count));
    connect(startPage, &SableQt::ComboBox::currentIndexChanged, this, [this, shown](int index) {
        // Ignores changes made while the form is being built, and those from a box whose item is
        // no longer the one shown.
        if (!building && shown && shown == item)
            applyProperty(QStringLiteral("currentTab"), index, QString());
    });
    addRow(layout, QStringLiteral("currentTab"), tr("运行时启动页"), startPage);

    auto *name = new SableQt::LineEdit(form);
    name->setObjectName(QStringLiteral("tabPageName"));
    name->setText(page >= 0 && page < count ? names.at(page) : QString());
    // editingFinished also comes when the field loses focus, so it can arrive without a real
    // change or during a rebuild.
    connect(name, &QLineEdit::editingFinished, this, [this, shown, name, page] {
        if (!building && shown && shown == item)
            renameTabPageFromEdit(name, page);
    });
    addRow(layout, QStringLiteral("tabNames"), tr("页面名称"), name);

    auto *actions = new QWidget(form);
    auto *row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto *add = addTabPageButton(actions, row, QStringLiteral("addTabPage"), SableQt::SableIcon::Add, tr("添加页面"));
    auto *remove =
        addTabPageButton(actions, row, QStringLiteral("removeTabPage"), SableQt::SableIcon::Remove, tr("删除当前页面"));
    auto *previous = addTabPageButton(actions, row, QStringLiteral("moveTabPagePrevious"),
                                      SableQt::SableIcon::LeftArrow, tr("页面前移"));
    auto *next = addTabPageButton(actions, row, QStringLiteral("moveTabPageNext"), SableQt::SableIcon::RightArrow,
                                  tr("页面后移"));
    row->addStretch(1);
    // A container keeps at least one page. The move buttons stop at the ends: with 3 pages and
    // page 2 shown, 2 + 1 < 3 is false and the next button is off.
    remove->setEnabled(count > 1);
    previous->setEnabled(page > 0);
    next->setEnabled(page + 1 < count);

    connect(add, &QAbstractButton::clicked, this, [this] {
        if (item && item->addTabPage(QString()) >= 0)
            finishTabPageEdit();
    });
    connect(remove, &QAbstractButton::clicked, this, [this, page, count] {
        // The item goes first: if it refuses, the rules must keep their indexes.
        if (!item || !item->removeTabPage(page))
            return;
        // Rules are remapped before finishTabPageEdit announces the change, so that whoever
        // handles the signal finds pages and rules in step. The count passed is the one before the
        // deletion.
        remapTabRuleIndexes(page, count, -1);
        finishTabPageEdit();
    });
    // Shared by both move buttons, which pass the neighbouring position as target; the order of
    // steps is that of the deletion.
    const auto move = [this, page, count](int target) {
        if (!item || !item->moveTabPage(page, target))
            return;
        remapTabRuleIndexes(page, count, target);
        finishTabPageEdit();
    };
    connect(previous, &QAbstractButton::clicked, this, [move, page] { move(page - 1); });
    connect(next, &QAbstractButton::clicked, this, [move, page] { move(page + 1); });
    addRow(layout, QStringLiteral("tabPageActions"), tr("页面管理"), actions);
}

// Common end of a successful page edit: announces it, then has the rows built again with fresh
// page numbers.
void PropertyEditor::finishTabPageEdit()
{
    {
        // The guard covers the signal alone and is released before the queued rebuild runs.
        EditGuard guard(this);
        Q_EMIT modified(QString());
    }
    // Queued: the clicked button is still delivering its signal.
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

// Renames the page the row was built for. When the item refuses the name, the field goes back to
// the stored one, so the panel does not show a name that was not taken.
void PropertyEditor::renameTabPageFromEdit(SableQt::LineEdit *edit, int page)
{
    if (!item)
        return;
    if (item->renameTabPage(page, edit->text())) {
        finishTabPageEdit();
        return;
    }
    const QStringList names = tabNames(jsonValueText(item->property(QStringLiteral("tabNames"))));
    edit->setText(page >= 0 && page < names.size() ? names.at(page) : QString());
}

// Keeps rules that name a page of this container on the same page after a move or deletion. Page,
// count and target must be the values from before the change, the same that were given to the
// item; a target of -1 stands for the deletion.
void PropertyEditor::remapTabRuleIndexes(int page, int count, int target)
{
    // Without stored rules it stops here, so that no empty list is added to the project.
    if (!project || !item || !project->logic.contains(QStringLiteral("rules")))
        return;
    const QList<int> order = tabPageOrder(page, count, target);
    const QString id = item->id();
    QJsonArray rules = project->logic.value(QStringLiteral("rules")).toArray();
    for (qsizetype i = 0; i < rules.size(); ++i) {
        QJsonObject rule = rules.at(i).toObject();
        const QString trigger = rule.value(QStringLiteral("trigger")).toString();
        // Only page and periodic triggers carry a page to follow, and the rule must name this
        // container. The id is compared as text, so one stored as a number matches as well.
        if (!(isPageTrigger(trigger) || trigger == QLatin1String("periodic"))
            || rule.value(QStringLiteral("tabWidgetId")).toVariant().toString() != id)
            continue;
        const int old = intValueOr(rule.value(QStringLiteral("tabIndex")), -1);
        // The order maps new to old, so the new index is the position at which the old one is
        // found. With [1,2,0,3] a rule on page 0 goes to 2, one on page 1 to 0, and page 3 stays.
        // A deleted page, or an index that was missing or out of range, is not found and becomes
        // -1.
        rule.insert(QStringLiteral("tabIndex"), int(order.indexOf(old)));
        // The rule is a copy of the array's element, and the array a copy of the project's; both
        // have to be written back for the change to stick.
        rules.replace(i, rule);
    }
    project->logic.insert(QStringLiteral("rules"), rules);
}

} // namespace vtl
