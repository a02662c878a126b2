#pragma once

#include <QList>
#include <QString>

namespace vtl {

// One finding of a collecting check; the project diagnostics list the same records.
struct ProjectIssue
{
    enum SubjectKind { DataPoint = 0, Alarm = 1, Rule = 2, Widget = 3 };

    QString code;
    int subjectKind = Widget;
    QString subject;
    QString field;
    QString value;
    QString message;
};

using ProjectIssues = QList<ProjectIssue>;

// Collects the issues of one widget; an empty message adds nothing.
class WidgetIssueList
{
public:
    explicit WidgetIssueList(const QString &widgetId)
        : m_id(widgetId)
    {
    }

    void add(const char *code, const QString &field, const QString &message, const QString &value = QString());
    // The same, with the message read as "<widget id> · <message>".
    void addPrefixed(const char *code, const QString &field, const QString &message);

    const QString &id() const { return m_id; }
    const ProjectIssues &issues() const { return m_issues; }

private:
    QString m_id;
    ProjectIssues m_issues;
};

} // namespace vtl
