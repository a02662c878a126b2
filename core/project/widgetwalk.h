#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace vtl {

// The deepest "children" level a widget tree may have; the top array is level 0.
constexpr int kMaxWidgetTreeDepth = 64;

// Visits every widget in pre-order, depth first through "children"; stops and
// returns false as soon as the visitor does. Never changes the tree.
bool forEachWidget(const QJsonArray &widgets, const std::function<bool(const QJsonObject &)> &visitor);

// The number of widget objects in the tree, children included.
qsizetype countWidgets(const QJsonArray &widgets);

// The first widget in walk order whose "id" text equals id; an empty object when none.
QJsonObject findWidgetById(const QJsonArray &widgets, const QString &id);

// Rebuilds a tree through an editor that changes one widget in place and returns
// whether it did, widget before its children; only what changed is rebuilt. Levels
// deeper than kMaxWidgetTreeDepth are left as they are. When changed is given, it tells
// whether any widget changed.
QJsonArray editWidgetTree(const QJsonArray &widgets, const std::function<bool(QJsonObject &)> &edit,
                          bool *changed = nullptr);

// One widget of a tree with the members that the checks read of every widget, each looked
// up once: a check over many widgets reads them from here instead of asking the JSON
// object again in every scan.
class WidgetEntry
{
public:
    // An element of a "widgets" or "children" array; a non-object reads as an empty object.
    explicit WidgetEntry(const QJsonValue &element);
    explicit WidgetEntry(const QJsonObject &widget);
    // An entry of a widget that exists only as its id, type and binding, as the project check
    // makes one for each device data point; its widget object stays empty.
    static WidgetEntry bindingOnly(const QString &id, const QString &type, const QJsonObject &binding);

    QJsonObject widget;
    QString id;             // "id" read as text
    QString type;           // "type" read as text
    QJsonObject properties; // "properties" read as an object
    QJsonObject binding;    // "binding" read as an object
    QJsonArray children;    // "children" read as an array
    bool isObject = true;   // the element is an object
    bool typeIsText = false;
    // "children" is present and no array (such a widget has no entries below it).
    bool childrenNotArray = false;

    // The binding of each curve slot the type stores (chartCurveSlots), in slot order, as
    // readBindingObject reads it; read on first use.
    const QList<QJsonObject> &curves() const;
    const QJsonObject &curve(int slot) const { return curves().at(slot); }

private:
    WidgetEntry() = default;
    void read();
    mutable std::optional<QList<QJsonObject>> m_curves;
};

using WidgetEntries = QList<WidgetEntry>;

// Every widget of the tree in walk order, as forEachWidget visits them (non-objects
// included, as empty objects). The one walk of the tree that the project check makes for
// its scans; the scans then go through the list.
WidgetEntries indexWidgets(const QJsonArray &widgets);

// The first entry in walk order whose id and type are the given; null when none.
const WidgetEntry *findEntry(const WidgetEntries &entries, const QString &id, const QString &type);

// True when no "children" array lies deeper than maxDepth below the given array.
// Runs without recursion, so a hostile tree cannot exhaust the stack here.
bool widgetTreeDepthWithin(const QJsonArray &widgets, int maxDepth = kMaxWidgetTreeDepth);

} // namespace vtl
