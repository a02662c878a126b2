#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

namespace vtl {

// One state of the open project: its JSON as it would be saved, and the page each tab
// container shows on the canvas (not saved; it lets undo show the same pages again).
struct HistorySnapshot
{
    QJsonObject project;
    QHash<QString, int> tabPages;
};

// The designer's one linear undo history of whole-project snapshots: at most 100 entries,
// the entry of the current document, the entry that matches the file on disk (-1 once it
// has been dropped), and the merge key of the last change. Consecutive changes with the
// same non-empty key replace the last entry unless it is the first or the saved one, or
// anything (undo, save, load, focus loss) cleared the key in between.
class DesignHistory
{
public:
    static constexpr int kLimit = 100;

    // One entry, current and saved.
    void reset(const HistorySnapshot &first);
    // False, and nothing changes, when json equals the current entry's. tabPages is asked
    // only when something is recorded.
    bool record(const QJsonObject &json, const std::function<QHash<QString, int>()> &tabPages,
                const QString &mergeKey);
    // Makes entry i current (the caller checks the bounds) and ends merging.
    void moveTo(int i);
    // The current entry becomes the saved one and holds json, what was written.
    void markSaved(const QJsonObject &json);
    // Records which page a tab container shows, in the current entry only.
    void setTabPage(const QString &widgetId, int page);
    // Rewrites the project JSON of every entry (a save into another folder).
    void rewriteProjects(const std::function<QJsonObject(const QJsonObject &)> &rewrite);
    void clearMergeKey() { m_lastMergeKey.clear(); }

    int size() const { return int(m_entries.size()); }
    int index() const { return m_index; }
    int savedIndex() const { return m_savedIndex; }
    bool isModified() const { return m_index != m_savedIndex; }
    bool canUndo() const { return m_index > 0; }
    bool canRedo() const { return m_index + 1 < size(); }
    const QString &lastMergeKey() const { return m_lastMergeKey; }
    const HistorySnapshot &at(int i) const { return m_entries.at(i); }
    const HistorySnapshot &current() const { return m_entries.at(m_index); }

private:
    QList<HistorySnapshot> m_entries;
    int m_index = 0;
    int m_savedIndex = 0;
    QString m_lastMergeKey;
};

} // namespace vtl
