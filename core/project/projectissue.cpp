#include "core/project/projectissue.h"

#include "core/i18n/translator.h"

namespace vtl {

void WidgetIssueList::add(const char *code, const QString &field, const QString &message, const QString &value)
{
    if (!message.isEmpty())
        m_issues.append({QLatin1String(code), ProjectIssue::Widget, m_id, field, value, message});
}

void WidgetIssueList::addPrefixed(const char *code, const QString &field, const QString &message)
{
    if (!message.isEmpty())
        add(code, field, translateText("%1 · %2").arg(m_id, message));
}

} // namespace vtl
