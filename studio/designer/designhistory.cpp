#include "studio/designer/designhistory.h"

#include <QJsonArray>

#include <algorithm>

namespace vtl {

namespace {

QJsonArray shareWidgets(const QJsonArray &now, const QJsonArray &before);

// The parts of now that equal those of before are taken from before, so that consecutive
// snapshots hold one copy of what did not change. Widgets are matched by position.
QJsonObject shareUnchanged(const QJsonObject &now, const QJsonObject &before)
{
    QJsonObject out = now;
    for (auto it = now.constBegin(); it != now.constEnd(); ++it) {
        const QJsonValue previous = before.value(it.key());
        if (previous.isUndefined())
            continue;
        if (it.value() == previous)
            out.insert(it.key(), previous);
        else if (it.value().isArray() && previous.isArray() && it.key() == QLatin1String("widgets"))
            out.insert(it.key(), shareWidgets(it.value().toArray(), previous.toArray()));
        else if (it.value().isObject() && previous.isObject() && it.key() != QLatin1String("widgets"))
            out.insert(it.key(), shareUnchanged(it.value().toObject(), previous.toObject()));
    }
    return out;
}

QJsonArray shareWidgets(const QJsonArray &now, const QJsonArray &before)
{
    QJsonArray out;
    for (qsizetype i = 0; i < now.size(); ++i) {
        const QJsonValue widget = now.at(i);
        const QJsonValue previous = i < before.size() ? before.at(i) : QJsonValue();
        if (widget == previous) {
            out.append(previous);
        } else if (widget.isObject() && previous.isObject()
                   && widget.toObject().value(QLatin1String("id")) == previous.toObject().value(QLatin1String("id"))) {
            out.append(shareUnchanged(widget.toObject(), previous.toObject()));
        } else {
            out.append(widget);
        }
    }
    return out;
}

} // namespace

void DesignHistory::reset(const HistorySnapshot &first)
{
    m_entries = {first};
    m_index = 0;
    m_savedIndex = 0;
    m_lastMergeKey.clear();
}

bool DesignHistory::record(const QJsonObject &json, const std::function<QHash<QString, int>()> &tabPages,
                           const QString &mergeKey)
{
    if (!m_entries.isEmpty() && json == current().project)
        return false;
    const bool merge = !mergeKey.isEmpty() && mergeKey == m_lastMergeKey && m_index > 0
                       && m_index + 1 == size() && m_index != m_savedIndex;
    const QJsonObject stored = m_entries.isEmpty() ? json : shareUnchanged(json, current().project);
    if (merge) {
        m_entries[m_index] = HistorySnapshot{stored, tabPages()};
    } else {
        m_entries.erase(m_entries.begin() + std::min<qsizetype>(m_index + 1, m_entries.size()), m_entries.end());
        if (m_savedIndex > m_index)
            m_savedIndex = -1;
        m_entries.append(HistorySnapshot{stored, tabPages()});
        m_index = size() - 1;
        if (size() > kLimit) {
            m_entries.removeFirst();
            --m_index;
            m_savedIndex = std::max(-1, m_savedIndex - 1);
        }
    }
    m_lastMergeKey = mergeKey;
    return true;
}

void DesignHistory::moveTo(int i)
{
    m_index = i;
    m_lastMergeKey.clear();
}

void DesignHistory::markSaved(const QJsonObject &json)
{
    m_entries[m_index].project = json;
    m_savedIndex = m_index;
    m_lastMergeKey.clear();
}

void DesignHistory::setTabPage(const QString &widgetId, int page)
{
    if (!m_entries.isEmpty())
        m_entries[m_index].tabPages.insert(widgetId, page);
}

void DesignHistory::rewriteProjects(const std::function<QJsonObject(const QJsonObject &)> &rewrite)
{
    for (HistorySnapshot &entry : m_entries)
        entry.project = rewrite(entry.project);
}

} // namespace vtl
