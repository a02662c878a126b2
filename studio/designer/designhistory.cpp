#include "studio/designer/designhistory.h"

#include <algorithm>

namespace vtl {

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
    if (merge) {
        m_entries[m_index] = HistorySnapshot{json, tabPages()};
    } else {
        m_entries.erase(m_entries.begin() + std::min<qsizetype>(m_index + 1, m_entries.size()), m_entries.end());
        if (m_savedIndex > m_index)
            m_savedIndex = -1;
        m_entries.append(HistorySnapshot{json, tabPages()});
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
