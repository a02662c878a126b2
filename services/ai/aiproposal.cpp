#include "services/ai/aiproposal.h"

#include "services/ai/aiproposalapply.h"
#include "services/ai/aiservice.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QStringView>

namespace vtl {

namespace {

const QLatin1String kFence("```");

// What the search patterns of the reply call white space: ASCII blanks and line ends.
bool isBlankChar(QChar c)
{
    switch (c.unicode()) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
        return true;
    default:
        return false;
    }
}

// One fenced block of a reply: from its opening backticks to the end of its closing ones.
struct FencedBlock
{
    qsizetype start = -1;
    qsizetype end = -1;
    qsizetype contentStart = -1;
    qsizetype contentEnd = -1;

    bool found() const { return start >= 0; }
    QStringView content(QStringView text) const { return text.mid(contentStart, contentEnd - contentStart); }
};

bool startsWithAsciiNoCase(QStringView text, qsizetype at, QLatin1String tag)
{
    if (text.size() - at < tag.size())
        return false;
    for (qsizetype i = 0; i < tag.size(); ++i) {
        const char16_t c = text.at(at + i).unicode();
        const char16_t lower = c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
        if (lower != char16_t(tag.at(i).unicode()))
            return false;
    }
    return true;
}

// Where the content of a block opened by the fence at `fence` starts: after one of the tags
// and the blanks behind it, just past the last line break among those blanks (the blanks
// must hold one). -1 when the fence opens no such block.
qsizetype contentStartAt(QStringView text, qsizetype fence, std::initializer_list<QLatin1String> tags)
{
    const qsizetype afterFence = fence + kFence.size();
    for (const QLatin1String &tag : tags) {
        if (!startsWithAsciiNoCase(text, afterFence, tag))
            continue;
        qsizetype lastBreak = -1;
        for (qsizetype i = afterFence + tag.size(); i < text.size() && isBlankChar(text.at(i)); ++i) {
            if (text.at(i) == u'\n')
                lastBreak = i;
        }
        return lastBreak < 0 ? -1 : lastBreak + 1;
    }
    return -1;
}

// The first block at or after `from` that opens with one of the tags and a line break and
// runs to the next three backticks. One pass over the text, whatever its size: a fence that
// opens a block leaves no other fence before its content, so when nothing closes that block
// nothing later can close one either.
FencedBlock nextBlock(QStringView text, qsizetype from, std::initializer_list<QLatin1String> tags)
{
    for (qsizetype fence = text.indexOf(kFence, from); fence >= 0; fence = text.indexOf(kFence, fence + 1)) {
        const qsizetype contentStart = contentStartAt(text, fence, tags);
        if (contentStart < 0)
            continue;
        const qsizetype close = text.indexOf(kFence, contentStart);
        if (close < 0)
            return FencedBlock();
        FencedBlock block;
        block.start = fence;
        block.contentStart = contentStart;
        block.contentEnd = close;
        block.end = close + kFence.size();
        return block;
    }
    return FencedBlock();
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

    const QStringView text(reply);
    FencedBlock chosen = nextBlock(text, 0, {QLatin1String("vtl-patch"), QLatin1String("orvp-patch")});
    if (!chosen.found()) {
        for (FencedBlock block = nextBlock(text, 0, {QLatin1String("json")}); block.found();
             block = nextBlock(text, block.end, {QLatin1String("json")})) {
            const QJsonDocument doc = QJsonDocument::fromJson(block.content(text).trimmed().toUtf8());
            if (doc.isObject() && carriesProposal(doc.object()))
                chosen = block;
        }
    }
    if (!chosen.found())
        return result;

    result.hasProposal = true;
    QString shown;
    shown.reserve(text.size() - (chosen.end - chosen.start));
    shown.append(text.left(chosen.start));
    shown.append(text.mid(chosen.end));
    result.displayText = shown.trimmed();

    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(chosen.content(text).trimmed().toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        const QString detail =
            parseError.error != QJsonParseError::NoError ? parseError.errorString() : AiService::tr("内容不是 JSON 对象");
        result.error = AiService::tr("AI 生成的变更 JSON 格式有误: %1").arg(detail);
        return result;
    }

    result.patch = doc.object();
    result.title = result.patch.value(QLatin1String("title")).toString().trimmed();
    if (result.title.isEmpty())
        result.title = AiService::tr("AI 工程变更建议");

    result.valid = applyAiPatch(baseSnapshot, result.patch, &result.project, &result.changes, &result.widgetIds,
                                &result.error);
    if (result.valid && result.changes.isEmpty())
        result.hasProposal = false;
    return result;
}

} // namespace vtl
