#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

namespace vtl {

class IndexedWidgetTree;

// A new widget of the canvas form from a proposed one: a catalog type, an id free in
// usedIds (which receives every id given here), a geometry of at least the type's
// minimum size (placed four to a row by index when not given), completed properties and a
// normalised binding, children built alike. An empty object when a type, at any depth, is
// unknown or the children nest too deep; the error then says which.
QJsonObject buildProposedWidget(const QJsonObject &proposal, QSet<QString> &usedIds, int index,
                                QString *error = nullptr);

// The type name with its first letter in lower case and the first free number: pushButton1.
// Does not take the id.
QString uniqueWidgetId(const QString &type, const QSet<QString> &usedIds);

// The ids taken in a tree, with the number each stem was last given. Ids are only ever
// added, so the first free number of a stem never goes down: many new widgets of one type
// get the same ids as uniqueWidgetId gives, in one pass instead of one scan from 1 each.
class WidgetIdPool
{
public:
    WidgetIdPool() = default;
    explicit WidgetIdPool(QSet<QString> used)
        : m_used(std::move(used))
    {
    }

    bool contains(const QString &id) const { return m_used.contains(id); }
    void insert(const QString &id) { m_used.insert(id); }
    // The first free id of the type's stem (see uniqueWidgetId); not taken yet.
    QString unique(const QString &type);
    QSet<QString> takeIds() { return std::move(m_used); }

private:
    QSet<QString> m_used;
    QHash<QString, qint64> m_next;
};

// The same with the ids in a pool that lives across many calls.
QJsonObject buildProposedWidget(const QJsonObject &proposal, WidgetIdPool &ids, int index, QString *error = nullptr);

// The parse mode and expression of each chart curve ("_curve_<0-31>_...") in their stored form.
QJsonObject normalizeCurveProperties(const QString &type, QJsonObject properties);

// Changes the first widget (depth first) with the id by the proposal: type, geometry,
// properties (LED effects merged by state), binding, tab index and children merged in place.
// True when it was changed. False with the error left empty when no widget has the id; false
// with the error set when the proposed children are refused (a type the catalog does not
// have, an id that is empty or taken elsewhere in the tree or among themselves). The tree
// is unchanged whenever the result is false.
bool updateProposedWidget(QJsonArray &tree, const QString &id, const QJsonObject &proposal,
                          QString *type = nullptr, QString *error = nullptr);
// The same on a tree that many entries of one proposal change in turn.
bool updateProposedWidget(IndexedWidgetTree &tree, const QString &id, const QJsonObject &proposal,
                          QString *type = nullptr, QString *error = nullptr);

} // namespace vtl
