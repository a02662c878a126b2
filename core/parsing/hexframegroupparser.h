#pragma once

#include "core/parsing/hexframeparser.h"

#include <QSet>
#include <vector>

namespace vtl {

// One receive template of a HEX group.
struct HexFrameVariant
{
    QString id;
    QString name;
    HexFrameFormat format;
    QSet<QString> plainNames; // fields also published without the template prefix
};

std::optional<QList<HexFrameVariant>> readHexGroupFormat(const QJsonObject &config,
                                                         QString *error = nullptr);
// "<percent-encoded id>.<field>"; the dot of an id is encoded too, so the first dot
// always separates the template from the field.
QString qualifiedFieldKey(const QString &templateId, const QString &fieldName);

// Receive parser of a stream that carries frames of several HEX templates.
class HexFrameGroupParser : public Parser
{
public:
    struct Member
    {
        HexFrameParser parser; // only its format and checks are used
        QString keyPrefix;
        QSet<QString> plainNames;
    };

    explicit HexFrameGroupParser(QList<HexFrameVariant> variants);

    QList<QByteArray> feed(const QByteArray &bytes) override;
    QList<ParsedUnit> decode(const QByteArray &frame) override;
    QList<QByteArray> flush() override;
    int idleWaitMs() const override;
    bool endsOnIdle() const override;
    std::optional<FrameNotice> takeNotice() override;
    PendingFrame pending() const override;
    void reset() override;

    QList<QByteArray> scan(bool final);

private:
    HexMatch match(QByteArrayView view) const;

    std::vector<Member> m_members;
    HexScanState m_state;
};

} // namespace vtl
