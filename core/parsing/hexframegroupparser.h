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
class HexFrameGroupParser : public HexScanningParser
{
public:
    struct Member
    {
        HexFrameParser parser; // only its format and checks are used
        QString keyPrefix;
        QSet<QString> plainNames;
    };

    explicit HexFrameGroupParser(QList<HexFrameVariant> variants);

    QList<ParsedUnit> decode(const QByteArray &frame) override;

protected:
    HexMatch match(QByteArrayView view) const override;

private:
    std::vector<Member> m_members;
};

} // namespace vtl
