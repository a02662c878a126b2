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

} // namespace vtl
