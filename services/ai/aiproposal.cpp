#include "services/ai/aiproposal.h"

#include "services/ai/aiproposalapply.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

namespace vtl {

namespace {

QString tr(const char *sourceText)
{
    return QCoreApplication::translate("vtl::AiService", sourceText);
}

const QRegularExpression &proposalBlockPattern()
{
    static const QRegularExpression pattern(QStringLiteral("```(?:vtl-patch|orvp-patch)\\s*\\n([\\s\\S]*?)```"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression &jsonBlockPattern()
{
    static const QRegularExpression pattern(QStringLiteral("```json\\s*\\n([\\s\\S]*?)```"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// A json block counts only when it carries a member that changes something; a title,
// canvas or widget list alone is taken for an example, not a proposal.
bool carriesProposal(const QJsonObject &object)
{
    static const char *const keys[] = {"upsertWidgets", "removeWidgetIds", "frameTemplates", "points",
                                       "alarms",        "rules",           "enumTables"};
    for (const char *key : keys) {
        if (object.contains(QLatin1String(key)))
            return true;
    }
    return object.value(QLatin1String("logic")).isObject();
}

} // namespace

AiPatchProposal parseAssistantReply(const QString &reply, const Project &baseSnapshot)
{
    AiPatchProposal result;
    result.displayText = reply.trimmed();

    QRegularExpressionMatch chosen = proposalBlockPattern().match(reply);
    if (!chosen.hasMatch()) {
        QRegularExpressionMatchIterator it = jsonBlockPattern().globalMatch(reply);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            const QJsonDocument doc = QJsonDocument::fromJson(match.captured(1).trimmed().toUtf8());
            if (doc.isObject() && carriesProposal(doc.object()))
                chosen = match;
        }
    }
    if (!chosen.hasMatch())
        return result;

    result.hasProposal = true;
    result.displayText = QString(reply.left(chosen.capturedStart(0)) + reply.mid(chosen.capturedEnd(0))).trimmed();

    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(chosen.captured(1).trimmed().toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        const QString detail =
            parseError.error != QJsonParseError::NoError ? parseError.errorString() : tr("内容不是 JSON 对象");
        result.error = tr("AI 生成的变更 JSON 格式有误: %1").arg(detail);
        return result;
    }

    result.patch = doc.object();
    result.title = result.patch.value(QLatin1String("title")).toString().trimmed();
    if (result.title.isEmpty())
        result.title = tr("AI 工程变更建议");

    result.valid = applyAiPatch(baseSnapshot, result.patch, &result.project, &result.changes, &result.widgetIds,
                                &result.error);
    if (result.valid && result.changes.isEmpty())
        result.hasProposal = false;
    return result;
}

} // namespace vtl
