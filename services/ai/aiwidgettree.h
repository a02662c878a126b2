#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>

namespace vtl {

// A widget tree as a proposal changes it, each widget found by its id as a walk of the tree
// from the front finds it: the first widget, depth first, a widget before its children, among
// the levels the walk looks at (the top array is level 0). Every widget is held as a node that
// keeps its place: a removed one is only marked, new children come after the old ones, so
// finding, removing and adding cost neither a scan of the tree nor a shift of its arrays, and
// a proposal of n entries on a tree of m widgets costs n + m steps, not n × m. The tree is put
// together once at the end, with the parts that nothing changed taken as they were.
class IndexedWidgetTree
{
public:
    explicit IndexedWidgetTree(const QJsonArray &tree);

    // The node of the first widget whose id (a text) is the given one, at a level up to
    // maxLevel; -1 when there is none. An empty id names no widget.
    qsizetype find(const QString &id, int maxLevel) const;
    int level(qsizetype node) const { return m_nodes.at(node).level; }
    // The widget without the children held as nodes below it.
    QJsonObject widget(qsizetype node) const { return m_nodes.at(node).widget; }
    // New members for the widget; the children below it stay.
    void setWidget(qsizetype node, const QJsonObject &widget);
    // The children below the widget become these; the old ones leave its list of children,
    // so that replacing them again and again costs what the new ones hold.
    void setChildren(qsizetype node, const QJsonArray &children);
    // How many widgets of the tree have the id, trimmed, as their trimmed id; and how many of
    // those sit below the node.
    qsizetype trimmedIdCount(const QString &trimmedId) const { return m_trimmedIds.value(trimmedId); }
    QHash<QString, qsizetype> trimmedIdsBelow(qsizetype node) const;

    // Removes the first widget with the id at a level up to maxLevel, with all below it.
    bool remove(const QString &id, int maxLevel);
    // Appends the widget to the children of the first widget with the parent id at a level up
    // to maxLevel; false when there is none.
    bool appendChild(const QString &parentId, int maxLevel, const QJsonObject &widget);
    // Appends an element to the top array.
    void append(const QJsonValue &element);

    // Elements of the top array (widgets or not).
    qsizetype topLevelCount() const { return m_topCount; }
    // The ids (texts, not empty) of the widgets at a level up to maxLevel.
    QSet<QString> ids(int maxLevel) const;
    QJsonArray toJson() const;

private:
    struct Node
    {
        QJsonValue original; // the element as it came, while nothing below it changed
        QJsonObject widget;  // without "children" when they are held as nodes
        QString id;          // when the widget's id is a text
        QString trimmedId;
        qsizetype parent = -1;
        qsizetype place = 0; // in the parent's children, or in the top array
        int level = 0;
        bool hasId = false;
        bool childNodes = false; // "children" is an array, held as the nodes below
        bool dead = false;
        bool changed = false; // the element is no longer the original
        QList<qsizetype> children;
    };

    // The element and everything below it as nodes; the node of the element.
    qsizetype addTree(const QJsonValue &element, qsizetype parent, int level);
    qsizetype addNode(const QJsonValue &element, qsizetype parent, int level);
    void removeNode(qsizetype node);
    void markChanged(qsizetype node);
    // Whether a comes before b in a walk of the tree from the front.
    bool walksBefore(qsizetype a, qsizetype b) const;
    void index(qsizetype node);

    QJsonArray m_original;
    QList<Node> m_nodes;
    QList<qsizetype> m_top;
    qsizetype m_topCount = 0;
    bool m_topChanged = false;
    // The nodes of each id in walk order; removed ones leave as they are met.
    mutable QHash<QString, QList<qsizetype>> m_byId;
    QHash<QString, qsizetype> m_trimmedIds;
};

} // namespace vtl
