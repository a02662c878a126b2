#pragma once

#include "studio/app/settingslinks.h"

#include <QWidget>
#include <functional>

class QUrl;

namespace SableQt {
class ComboBoxSettingCard;
class CustomColorSettingCard;
class PrimaryPushSettingCard;
class PushSettingCard;
class SettingCardGroup;
class SwitchSettingCard;
enum class SableIcon;
}

namespace vtl {

// The Studio's settings: appearance (theme, accent colour, language, Mica), the product and
// its version with the update check, and links to the project's pages. Every change is
// stored at once; there is nothing to confirm.
class SettingsPage : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsPage(QWidget *parent = nullptr, const SettingsLinks &links = settingsLinks());
    ~SettingsPage() override;

    SableQt::ComboBoxSettingCard *themeCard() const { return m_themeCard; }
    SableQt::CustomColorSettingCard *accentCard() const { return m_accentCard; }
    SableQt::ComboBoxSettingCard *languageCard() const { return m_languageCard; }
    SableQt::SwitchSettingCard *micaCard() const { return m_micaCard; }
    SableQt::PrimaryPushSettingCard *versionCard() const { return m_versionCard; }

    // What opens an address outside the program; the system browser unless replaced.
    std::function<void(const QUrl &)> openExternal;

Q_SIGNALS:
    void checkUpdateRequested();

public Q_SLOTS:
    void setUpdateChecking(bool checking);

private:
    void addLinkCard(SableQt::SettingCardGroup *group, const QString &prefix, SableQt::SableIcon icon, const QString &title,
                     const QString &content, const QString &url);

    SableQt::ComboBoxSettingCard *m_themeCard = nullptr;
    SableQt::CustomColorSettingCard *m_accentCard = nullptr;
    SableQt::ComboBoxSettingCard *m_languageCard = nullptr;
    SableQt::SwitchSettingCard *m_micaCard = nullptr;
    SableQt::PrimaryPushSettingCard *m_versionCard = nullptr;
};

} // namespace vtl
