#pragma once

#include "studio/app/settingslinks.h"

#include <QWidget>
#include <functional>

class QTimer;
class QUrl;

namespace SableQt {
class ComboBox;
class ComboBoxSettingCard;
class EditableComboBox;
class LineEdit;
class PasswordLineEdit;
class PushButton;
class TransparentToolButton;
class CustomColorSettingCard;
class PrimaryPushSettingCard;
class PushSettingCard;
class SettingCardGroup;
class SwitchSettingCard;
enum class SableIcon;
}

namespace vtl {

class AiService;
struct AiSettings;
class UpdateControl;

// The Studio's settings: appearance (theme, accent colour, language, Mica), the AI
// assistant's service (provider, address, key, model, with a model-list refresh and a
// connection test), the product and its version with the update check and the start-up check
// switch, and links to the project's pages. Every change is stored at once, the API key when
// its editing ends (in the background, through AiKeyring); there is nothing to confirm.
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
    SableQt::SwitchSettingCard *startupCheckCard() const { return m_startupCheckCard; }
    SableQt::ComboBox *aiProviderCombo() const { return m_aiProvider; }
    SableQt::LineEdit *aiBaseUrlEdit() const { return m_aiBaseUrl; }
    SableQt::PasswordLineEdit *aiApiKeyEdit() const { return m_aiApiKey; }
    SableQt::EditableComboBox *aiModelEdit() const { return m_aiModel; }
    SableQt::TransparentToolButton *aiRefreshButton() const { return m_aiRefresh; }
    SableQt::PushButton *aiTestButton() const { return m_aiTest; }
    AiService *aiTestService() const { return m_testService; }
    AiService *aiModelService() const { return m_modelService; }

    // The most model ids the model field offers from a fetched list, which is cut there with
    // a message: some thousand are more than a drop-down serves, and the longest lists of
    // public services hold some hundred.
    static constexpr int kMaxKeptModels = 2000;
    // The longest model id the model field offers from a fetched list; longer ones are left
    // out with a message. Ids of public services are some tens of characters, the longest
    // (paths of accounts and deployments) about a hundred.
    static constexpr int kMaxModelIdLength = 256;

    // The start-up check switch shows and stores the control's setting; the main window
    // gives it once the control exists.
    void setUpdateControl(UpdateControl *control);

    // What opens an address outside the program; the system browser unless replaced.
    std::function<void(const QUrl &)> openExternal;

Q_SIGNALS:
    void checkUpdateRequested();
    // The button pressed again while a check runs.
    void cancelUpdateCheckRequested();

public Q_SLOTS:
    void setUpdateChecking(bool checking);

protected:
    void hideEvent(QHideEvent *event) override;

private:
    // Saves the kit settings; a save that fails says so and names the file.
    bool saveKitSettings();
    void buildAiGroup(QWidget *content, QLayout *layout);
    void connectAiForm();
    AiSettings readAiForm() const;
    void saveAiForm();
    void commitAiKey();
    void onAiKeyLoaded(const QString &entry);
    void showKeyStoreFailure(const QString &message);
    void resetAiRequests();
    void onAiProviderChanged();
    void refreshAiModels();
    void testAiConnection();
    void addLinkCard(SableQt::SettingCardGroup *group, const QString &prefix, SableQt::SableIcon icon, const QString &title,
                     const QString &content, const QString &url);

    SableQt::ComboBoxSettingCard *m_themeCard = nullptr;
    SableQt::CustomColorSettingCard *m_accentCard = nullptr;
    SableQt::ComboBoxSettingCard *m_languageCard = nullptr;
    SableQt::SwitchSettingCard *m_micaCard = nullptr;
    SableQt::PrimaryPushSettingCard *m_versionCard = nullptr;
    SableQt::SwitchSettingCard *m_startupCheckCard = nullptr;
    bool m_updateChecking = false;
    SableQt::ComboBox *m_aiProvider = nullptr;
    SableQt::LineEdit *m_aiBaseUrl = nullptr;
    SableQt::PasswordLineEdit *m_aiApiKey = nullptr;
    SableQt::EditableComboBox *m_aiModel = nullptr;
    SableQt::TransparentToolButton *m_aiRefresh = nullptr;
    SableQt::PushButton *m_aiTest = nullptr;
    AiService *m_testService = nullptr;
    AiService *m_modelService = nullptr;
    // The key store's last failure shown; the same one is not shown again on every edit.
    QString m_keyStoreError;
    // The key field: the provider it was filled for, the credential entry it shows, whether
    // the user has edited it since, and the rest after typing that ends the edit.
    QString m_keyProvider;
    QString m_keyEntry;
    bool m_keyEdited = false;
    QTimer *m_keyTimer = nullptr;
};

} // namespace vtl
