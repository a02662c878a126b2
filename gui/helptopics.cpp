#include "gui/helptopics.h"

namespace vtl {

const HelpTip &helpTip(HelpTopic topic)
{
    const std::vector<HelpTip> &tips = helpTips();
    for (const HelpTip &tip : tips) {
        if (tip.topic == topic)
            return tip;
    }
    // Every enum value has a row; an out-of-range cast falls back to the first.
    return tips.front();
}

std::optional<HelpTopic> findHelpTopic(const QString &key)
{
    for (const HelpTip &tip : helpTips()) {
        if (key == QLatin1String(tip.key))
            return tip.topic;
    }
    return std::nullopt;
}

} // namespace vtl
