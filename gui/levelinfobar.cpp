/*
 * Maps a level word to an icon kind and a duration to a usable one, then has the kit create the
 * bar.
 */
#include "gui/levelinfobar.h"

#include "gui/sharedkeys.h"
#include "kit/components/infobar/infobar.h"

namespace vtl {

namespace {

constexpr int kDefaultDurationMs = 2000;

SableQt::InfoBarIcon kindOfLevel(const QString &level)
{
    // Whole words are compared, so a level with a stray space ends as Info.
    if (level == kLevelSuccess)
        return SableQt::InfoBarIcon::Success;
    if (level == kLevelWarning)
        return SableQt::InfoBarIcon::Warning;
    if (level == kLevelError)
        return SableQt::InfoBarIcon::Error;
    return SableQt::InfoBarIcon::Info;
}

} // namespace

SableQt::InfoBar *showLevelInfoBar(QWidget *parent, const QString &title, const QString &content,
                                   const QString &level, int durationMs)
{
    // Replaced before the kit sees it: -1 becomes 2000, while 1 stays 1.
    const int duration = durationMs <= 0 ? kDefaultDurationMs : durationMs;
    return SableQt::InfoBar::create(kindOfLevel(level), title, content, Qt::Horizontal, true, duration,
                                    SableQt::InfoBarPosition::TopRight, parent);
}

} // namespace vtl
