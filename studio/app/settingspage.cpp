/*
 * Builds the settings page as one scrolling column of cards and passes changes on to where they
 * are kept: the look and language to SableConfig, the AI fields to the AI settings, the API key to
 * AiKeyring. Controls are filled first and connected afterwards, so showing a stored value does
 * not store it again. The key waits in its field until commitAiKey() and stays tied to the
 * provider it was typed for. Model fetches and connection tests answer by signals, and an edit of
 * address, key or provider cancels both. Update checks are only requested here;
 * setUpdateChecking() brings their state back.
 */
#include "studio/app/settingspage.h"

#include "gui/appdialog.h"
#include "gui/dialoghelpers.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/editablecombobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/textedit.h"
#include "services/ai/aikeyring.h"
#include "services/ai/aiservice.h"
#include "services/ai/aisettings.h"
#include "services/export/appexport.h"
#include "studio/app/updatecontrol.h"
#include "kit/components/infobar/infobar.h"
#include "gui/sharedkeys.h"
#include "kit/common/configitem.h"
#include "kit/common/osversion.h"
#include "kit/common/sableconfig.h"
#include "kit/common/sableicon.h"
#include "kit/common/thememanager.h"
#include "kit/components/basic/label.h"
#include "kit/components/scroll/scrollarea.h"
#include "kit/components/settings/expandsettingcard.h"
#include "kit/components/settings/settingcard.h"
#include "studio/app/studioidentity.h"
#include "studio/assistant/fittedlabel.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace vtl {

namespace {

// Handed to the accent card as its default, next to the colour currently configured.
const QColor kDefaultAccent(QStringLiteral("#009faa"));
// Typing that rests this long counts as the end of an edit of the key.
constexpr int kKeyIdleMs = 1500;
// Used to check the stored locale; one that is not among these is shown as kLanguageAuto.
const QStringList kLanguageChoices{kLanguageAuto, kLanguageChinese, kLanguageEnglish};

// The usual form of the provider's keys, shown as is in every language.
QString keyPlaceholder(const QString &provider)
{
    // Asked before the key forms, because a local service needs no key and the hint should say so.
    if (isLocalAiProvider(provider))
        return SettingsPage::tr("本地模型服务无需密钥");
    if (provider == QLatin1String("gemini"))
        return QStringLiteral("AIza…");
    return QStringLiteral("sk-…");
}

// Bars hang on the window, not on the page, so they are placed against the whole window and do not
// depend on how far the settings are scrolled.
QWidget *infoBarParent(QWidget *page)
{
    return page->window();
}

// What a bar shows of a service's message: the start of a long one, as the assistant shows
// it (an error body of megabytes would make a bar of that height, laid out on every resize).
QString aiBarText(const QString &message)
{
    return shownText(message).text;
}

// The licence texts the program carries in its resources, each with a heading of its path:
// the adapter libraries', then those of the libraries linked into the programs.
QString carriedLicenceTexts()
{
    // Each text follows its path and a line of as many equals signs as the path has characters, so
    // a path of 12 characters is underlined with 12.
    QString texts;
    for (const QString &path : kLicenceTextPaths + runtimeLicenceTexts()) {
        QFile file(QStringLiteral(":/vantelo/") + path);
        // A text that does not open is left out together with its heading, and the rest are still
        // shown.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The extra line break goes only between texts, so the first heading starts at the very
        // top.
        if (!texts.isEmpty())
            texts += QLatin1Char('\n');
        texts += QStringLiteral("%1\n%2\n\n").arg(path, QString(path.size(), QLatin1Char('=')));
        texts += QString::fromUtf8(file.readAll());
    }
    return texts;
}

// The texts are read anew each time the dialog is opened. open() returns at once, so the dialog
// lives on the heap and outlasts this function.
void showLicenceTexts(QWidget *parent)
{
    auto *dialog = new AppDialog(SettingsPage::tr("许可证"), parent->window());
    dialog->setObjectName(QStringLiteral("licenceDialog"));
    // Nothing keeps a pointer to the dialog, so it has to delete itself on closing; otherwise each
    // showing would leave one more under the window until that goes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *text = new SableQt::PlainTextEdit(dialog->widget());
    text->setObjectName(QStringLiteral("licenceText"));
    text->setReadOnly(true);
    text->setPlainText(carriedLicenceTexts());
    dialog->viewLayout()->addWidget(text, 1);
    dialog->hideCancelButton();
    dialog->yesButton()->setText(SettingsPage::tr("关闭"));
    dialog->setContentSize(QSize(680, 520));
    dialog->open();
}

} // namespace

// The groups are built from top to bottom, and the handlers that store theme, accent, language and
// the AI fields are connected only at the end. A control added here should likewise get its stored
// value before its handler, or opening the page would write settings.
SettingsPage::SettingsPage(QWidget *parent, const SettingsLinks &links)
    : QWidget(parent)
    , openExternal([](const QUrl &url) { QDesktopServices::openUrl(url); })
{
    setObjectName(QStringLiteral("settingsPage"));
    SableQt::SableConfig *config = SableQt::SableConfig::instance();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new SableQt::ScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);

    auto *content = new QWidget(scroll);
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(36, 16, 36, 24);
    layout->setSpacing(12);
    layout->addWidget(new SableQt::TitleLabel(tr("设置"), content));

    // Appearance.
    auto *appearance = new SableQt::SettingCardGroup(tr("外观"), content);
    // The values 0, 1 and 2 pair by position with the three texts of the card below, and the
    // handler casts the chosen one to SableQt::Theme. Picking the third text gives 2, so values
    // and texts must be reordered together.
    auto *themeItem = new SableQt::OptionsConfigItem(QStringLiteral("Studio"), QStringLiteral("ThemeMode"),
                                                     int(config->themeMode()), QVariantList{0, 1, 2}, this);
    m_themeCard = new SableQt::ComboBoxSettingCard(
        themeItem, SableQt::SableIcon::Brush, tr("主题"), tr("设计画布、预览和导出的应用都跟随这里的选择"),
        {tr("浅色"), tr("深色"), tr("跟随系统")}, appearance);
    m_themeCard->setObjectName(QStringLiteral("themeCard"));
    appearance->addSettingCard(m_themeCard);

    m_accentCard = new SableQt::CustomColorSettingCard(kDefaultAccent, config->themeColor(),
                                                       SableQt::SableIcon::Palette, tr("主题色"),
                                                       tr("选择 Sable 控件的强调色"), appearance);
    m_accentCard->setObjectName(QStringLiteral("accentColorCard"));
    appearance->addSettingCard(m_accentCard);

    const QString locale = config->localeName();
    // The fallback changes only what the card shows. The config keeps its locale until the user
    // picks a language, as the handler that stores it is connected further down.
    auto *languageItem = new SableQt::OptionsConfigItem(
        QStringLiteral("Studio"), QStringLiteral("Language"),
        kLanguageChoices.contains(locale) ? locale : kLanguageAuto,
        QVariantList{kLanguageAuto, kLanguageChinese, kLanguageEnglish}, this);
    // The two language names read the same in every language.
    m_languageCard = new SableQt::ComboBoxSettingCard(
        languageItem, SableQt::SableIcon::Language, tr("语言"), tr("界面和导出应用的语言，重启后生效"),
        {tr("跟随系统"), QStringLiteral("简体中文"), QStringLiteral("English")}, appearance);
    m_languageCard->setObjectName(QStringLiteral("languageCard"));
    appearance->addSettingCard(m_languageCard);

    const bool win11 = SableQt::isWin11();
    m_micaCard = new SableQt::SwitchSettingCard(SableQt::SableIcon::Transparent, tr("云母效果"),
                                                win11 ? tr("窗口和表面显示半透明") : tr("需要 Windows 11"), appearance);
    m_micaCard->setObjectName(QStringLiteral("micaEffectCard"));
    // Without Windows 11 the switch is disabled and left unconnected, so the stored choice is
    // neither shown nor changed there.
    if (win11) {
        // Set before the connect below, so that showing the stored state does not save it.
        m_micaCard->setChecked(config->micaEnabled());
        connect(m_micaCard, &SableQt::SwitchSettingCard::checkedChanged, this, [this, config](bool checked) {
            config->setMicaEnabled(checked);
            saveKitSettings();
        });
        // The way back: when the setting is changed elsewhere, the switch follows.
        connect(config, &SableQt::SableConfig::micaEnabledChanged, m_micaCard,
                &SableQt::SwitchSettingCard::setChecked);
    } else {
        m_micaCard->setEnabled(false);
    }
    appearance->addSettingCard(m_micaCard);
    layout->addWidget(appearance);

    // Placed between appearance and the product group. This only builds and fills the AI controls;
    // their handlers come with connectAiForm() at the end of the constructor.
    buildAiGroup(content, layout);

    // About.
    auto *about = new SableQt::SettingCardGroup(tr("关于"), content);
    about->setObjectName(QStringLiteral("aboutGroup"));
    auto *info = new SableQt::SettingCard(SableQt::SableIcon::Application, kStudioName,
                                          tr("原生 C++/Qt 6 上位机设计器，支持实时预览和独立应用导出。"), about);
    info->setObjectName(QStringLiteral("projectInfoCard"));
    about->addSettingCard(info);
    auto *licences = new SableQt::PushSettingCard(
        tr("查看"), SableQt::SableIcon::Certificate, tr("许可证"),
        tr("适配器库和 Snap7（LGPL-3.0）的许可证文本，以及如何重新链接"), about);
    licences->setObjectName(QStringLiteral("licenceCard"));
    licences->button()->setObjectName(QStringLiteral("showLicencesButton"));
    connect(licences, &SableQt::PushSettingCard::clicked, this, [this] { showLicenceTexts(this); });
    about->addSettingCard(licences);
    m_versionCard = new SableQt::PrimaryPushSettingCard(tr("检查更新"), SableQt::SableIcon::Info, tr("版本"),
                                                        tr("当前版本 v%1").arg(kStudioVersion), about);
    m_versionCard->setObjectName(QStringLiteral("checkUpdateCard"));
    m_versionCard->button()->setObjectName(QStringLiteral("checkUpdateButton"));
    // While a check runs the same button stops it: a feed that never ends keeps no one waiting.
    connect(m_versionCard, &SableQt::PushSettingCard::clicked, this, [this] {
        if (m_updateChecking)
            Q_EMIT cancelUpdateCheckRequested();
        else
            Q_EMIT checkUpdateRequested();
    });
    about->addSettingCard(m_versionCard);
    m_startupCheckCard = new SableQt::SwitchSettingCard(SableQt::SableIcon::Update, tr("启动时检查更新"),
                                                        tr("Studio 启动后在后台查看发布页是否有新版本"), about);
    m_startupCheckCard->setObjectName(QStringLiteral("startupCheckCard"));
    // Until the update control is given there is nothing to store the choice in.
    m_startupCheckCard->setEnabled(false);
    about->addSettingCard(m_startupCheckCard);
    layout->addWidget(about);

    // The project's pages.
    auto *repository = new SableQt::SettingCardGroup(tr("代码仓库"), content);
    repository->setObjectName(QStringLiteral("repositoryGroup"));
    addLinkCard(repository, QStringLiteral("repository"), SableQt::SableIcon::GitHub,
                tr("%1 仓库").arg(QStringLiteral("GitHub")), links.repository, links.repository);
    addLinkCard(repository, QStringLiteral("issues"), SableQt::SableIcon::Question, tr("问题反馈"),
                tr("报告问题或提交功能建议"), links.issues);
    addLinkCard(repository, QStringLiteral("releases"), SableQt::SableIcon::Download, tr("发布版本"),
                tr("查看发布说明和下载安装包"), links.releases);
    layout->addWidget(repository);

    // Tools of the same maker, as many as this build names.
    if (!links.relatedTools.isEmpty()) {
        auto *tools = new SableQt::SettingCardGroup(tr("相关工具"), content);
        tools->setObjectName(QStringLiteral("relatedToolsGroup"));
        const SableQt::SableIcon icons[] = {SableQt::SableIcon::Code, SableQt::SableIcon::Globe,
                                            SableQt::SableIcon::Application};
        // The limit of 3 matches the icons array and keeps icons[i] in range, so a fourth tool
        // gets no card. Raising it needs another icon. The object names count from 1: i = 0 gives
        // tool1Card and tool1Button.
        for (int i = 0; i < links.relatedTools.size() && i < 3; ++i) {
            const RelatedTool &tool = links.relatedTools.at(i);
            addLinkCard(tools, QStringLiteral("tool%1").arg(i + 1), icons[i], tool.name, tool.description, tool.url);
        }
        layout->addWidget(tools);
    }
    layout->addStretch(1);

    scroll->setWidget(content);
    scroll->enableTransparentBackground(true);

    // The theme is applied whatever the save returns, so a file that cannot be written costs only
    // the memory of the choice, not the choice for this run.
    connect(themeItem, &SableQt::ConfigItem::valueChanged, this, [this, config](const QVariant &value) {
        const auto theme = SableQt::Theme(value.toInt());
        config->setThemeMode(theme);
        saveKitSettings();
        SableQt::ThemeManager::instance()->setTheme(theme);
    });
    connect(m_accentCard, &SableQt::CustomColorSettingCard::colorChanged, this, [this, config](const QColor &color) {
        config->setThemeColor(color);
        saveKitSettings();
        SableQt::ThemeManager::instance()->setAccentColor(color);
    });
    // The accent can also change outside this card. The comparison ends the circle of card, theme
    // manager and card: a colour picked here comes back equal and is not set again.
    connect(SableQt::ThemeManager::instance(), &SableQt::ThemeManager::accentColorChanged, m_accentCard,
            [this](const QColor &color) {
                if (m_accentCard->color() != color)
                    m_accentCard->setColor(color);
            });
    connect(languageItem, &SableQt::ConfigItem::valueChanged, this, [this, config](const QVariant &value) {
        config->setLocaleName(value.toString());
        // The language takes effect through the file at the next start, so the notice about
        // restarting appears only when the file was written. On failure saveKitSettings() has
        // already shown its own bar.
        if (saveKitSettings()) {
            SableQt::InfoBar::success(tr("语言已更改"), tr("重启软件后生效"), Qt::Horizontal, true, 3000,
                                      SableQt::InfoBarPosition::Top, window());
        }
    });
    connectAiForm();
}

// Returns whether the file was written. The theme, accent and Mica handlers carry on either way;
// the language handler depends on the result.
bool SettingsPage::saveKitSettings()
{
    SableQt::SableConfig *config = SableQt::SableConfig::instance();
    if (config->save())
        return true;
    // The change holds for this run; the file keeps what it had.
    SableQt::InfoBar::error(tr("设置未保存"), tr("无法写入 %1").arg(QDir::toNativeSeparators(config->fileName())),
                            Qt::Horizontal, true, 5000, SableQt::InfoBarPosition::Top, window());
    return false;
}

// An edit of the key may still be waiting for its timer, which goes with the page. The child
// widgets still exist in this body, so the field can be read one last time.
SettingsPage::~SettingsPage()
{
    commitAiKey();
}

// Leaving the page ends an edit of the key at once, without waiting for the typing to rest.
void SettingsPage::hideEvent(QHideEvent *event)
{
    commitAiKey();
    QWidget::hideEvent(event);
}

// May be called again with another control or with null. Null leaves the switch disabled and
// connected to nothing.
void SettingsPage::setUpdateControl(UpdateControl *control)
{
    // Drops every receiver of the signal, so that a control given earlier is no longer told of
    // changes once a new one takes over.
    disconnect(m_startupCheckCard, &SableQt::SwitchSettingCard::checkedChanged, nullptr, nullptr);
    m_startupCheckCard->setEnabled(control != nullptr);
    if (!control)
        return;
    {
        // Showing the control's setting is not a choice of the user, so it is kept from being
        // announced as one.
        const QSignalBlocker blocker(m_startupCheckCard);
        m_startupCheckCard->setChecked(control->checkAtStartup());
    }
    // The control is also the context object, so the connection ends when it is destroyed and the
    // captured pointer is not used after that.
    connect(m_startupCheckCard, &SableQt::SwitchSettingCard::checkedChanged, control,
            [control](bool checked) { control->setCheckAtStartup(checked); });
}

// Creates the services, the key timer and the cards, and fills them from the stored settings. The
// order matters: key store signals first, then the settings, then the controls, since the
// placeholders and the model list depend on the provider the combo box ends up showing.
void SettingsPage::buildAiGroup(QWidget *content, QLayout *layout)
{
    // One service for each button, so that a test and a model fetch each have their own request
    // and their own answer.
    m_testService = new AiService(this);
    m_modelService = new AiService(this);
    m_keyTimer = new QTimer(this);
    m_keyTimer->setSingleShot(true);
    m_keyTimer->setInterval(kKeyIdleMs);
    // Before the first load: what the key store reports while it loads is shown too.
    AiKeyring &keyring = AiKeyring::instance();
    connect(&keyring, &AiKeyring::keyStoreFailed, this,
            [this](const QString &, const QString &message) { showKeyStoreFailure(message); });
    // A key that was stored ends the run of failures. Forgetting the last message lets the same
    // failure be shown again if it returns later.
    connect(&keyring, &AiKeyring::keyStored, this, [this] { m_keyStoreError.clear(); });
    connect(&keyring, &AiKeyring::keyLoaded, this, [this](const QString &entry) { onAiKeyLoaded(entry); });
    const AiSettings stored = loadAiSettings();
    // Remembers which entry the key field shows, so that onAiKeyLoaded() can tell a late key for
    // this field from one for another entry.
    m_keyEntry = selectedAiCredentialEntry();

    auto *group = new SableQt::SettingCardGroup(tr("AI 助手"), content);
    group->setObjectName(QStringLiteral("aiSettingGroup"));

    auto *providerCard = new SableQt::SettingCard(SableQt::SableIcon::Robot, tr("服务提供商"),
                                                  tr("选择云端 OpenAI 兼容服务或本地离线 Ollama 模型"), group);
    providerCard->setObjectName(QStringLiteral("aiProviderCard"));
    m_aiProvider = new SableQt::ComboBox(providerCard);
    m_aiProvider->setObjectName(QStringLiteral("aiProviderCombo"));
    m_aiProvider->setMinimumWidth(220);
    // The id travels as item data behind the display name; readAiForm() and the provider change
    // read the data, so display names can change freely.
    for (const QString &id : aiProviderIds())
        m_aiProvider->addItem(aiProviderDisplayName(id), QIcon(), id);
    // A stored provider that is not in the list gives -1, which becomes 0, the first entry, so
    // that a provider is selected.
    const int current = std::max(0, m_aiProvider->findData(stored.provider));
    m_aiProvider->setCurrentIndex(current);
    providerCard->widgetLayout()->addWidget(m_aiProvider, 0, Qt::AlignRight);
    group->addSettingCard(providerCard);

    // Read back from the combo box and not from the stored settings, so that hints, models and key
    // belong to the provider on show even after the fallback above.
    const QString provider = m_aiProvider->itemData(current).toString();
    m_keyProvider = provider;
    auto *baseCard = new SableQt::SettingCard(
        SableQt::SableIcon::Cloud, tr("接口地址 (Base URL)"),
        tr("OpenAI 兼容接口的基础地址，例如 https://api.deepseek.com/v1；本地 Ollama 为 http://127.0.0.1:11434/v1"),
        group);
    baseCard->setObjectName(QStringLiteral("aiBaseUrlCard"));
    m_aiBaseUrl = new SableQt::LineEdit(baseCard);
    m_aiBaseUrl->setObjectName(QStringLiteral("aiBaseUrlEdit"));
    m_aiBaseUrl->setMinimumWidth(300);
    m_aiBaseUrl->setClearButtonEnabled(true);
    m_aiBaseUrl->setText(stored.baseUrl);
    // Seen only while the field is empty; it is a hint and is not stored as the address.
    m_aiBaseUrl->setPlaceholderText(aiProviderBaseUrl(provider));
    baseCard->widgetLayout()->addWidget(m_aiBaseUrl, 0, Qt::AlignRight);
    group->addSettingCard(baseCard);

    auto *keyCard = new SableQt::SettingCard(
        SableQt::SableIcon::Certificate, tr("API 密钥"),
        tr("仅保存在本机配置中，不会写入 .orvp 工程文件（本地 Ollama 可留空）"), group);
    keyCard->setObjectName(QStringLiteral("aiApiKeyCard"));
    m_aiApiKey = new SableQt::PasswordLineEdit(keyCard);
    m_aiApiKey->setObjectName(QStringLiteral("aiApiKeyEdit"));
    m_aiApiKey->setMinimumWidth(300);
    m_aiApiKey->setClearButtonEnabled(true);
    m_aiApiKey->setText(stored.apiKey);
    m_aiApiKey->setPlaceholderText(keyPlaceholder(provider));
    keyCard->widgetLayout()->addWidget(m_aiApiKey, 0, Qt::AlignRight);
    group->addSettingCard(keyCard);

    auto *modelCard = new SableQt::SettingCard(SableQt::SableIcon::Code, tr("模型名称"),
                                               tr("可从下拉列表选择常用模型，也可直接输入自定义模型标识"), group);
    modelCard->setObjectName(QStringLiteral("aiModelCard"));
    m_aiModel = new SableQt::EditableComboBox(modelCard);
    m_aiModel->setObjectName(QStringLiteral("aiModelEdit"));
    m_aiModel->setMinimumWidth(240);
    m_aiModel->setMaxVisibleItems(10);
    m_aiModel->addItems(aiProviderModels(provider));
    m_aiModel->setCurrentText(stored.model);
    m_aiModel->setPlaceholderText(aiProviderDefaultModel(provider));
    m_aiRefresh = new SableQt::TransparentToolButton(
        SableQt::sableIconToIcon(SableQt::SableIcon::Sync, SableQt::Theme::Auto), modelCard);
    m_aiRefresh->setObjectName(QStringLiteral("aiRefreshModelsButton"));
    m_aiRefresh->setFixedSize(32, 32);
    setHintToolTip(m_aiRefresh, tr("从接口在线拉取可用模型列表"));
    m_aiTest = new SableQt::PushButton(tr("测试连接"), modelCard);
    m_aiTest->setObjectName(QStringLiteral("aiTestConnectionButton"));
    modelCard->widgetLayout()->addWidget(m_aiModel, 0, Qt::AlignRight);
    modelCard->widgetLayout()->addSpacing(4);
    modelCard->widgetLayout()->addWidget(m_aiRefresh, 0, Qt::AlignRight);
    modelCard->widgetLayout()->addSpacing(6);
    modelCard->widgetLayout()->addWidget(m_aiTest, 0, Qt::AlignRight);
    group->addSettingCard(modelCard);

    layout->addWidget(group);
}

// Made once the controls are filled, so that filling them stores nothing.
void SettingsPage::connectAiForm()
{
    // A request under way was made for the old address, so its answer would no longer fit the
    // form. The address itself is stored with each change, unlike the key.
    connect(m_aiBaseUrl, &QLineEdit::textChanged, this, [this] {
        resetAiRequests();
        saveAiForm();
    });
    // The key goes to the key store when its editing ends (or the typing rests), not per
    // keystroke: each write may keep the store busy for a while.
    connect(m_aiApiKey, &QLineEdit::textChanged, this, [this] {
        resetAiRequests();
        // Marks the text as the user's own: commitAiKey() stores only marked text, and a key that
        // arrives late from the store no longer replaces it.
        m_keyEdited = true;
        // Starting a running timer begins the wait again. With keystrokes at 0, 1000 and 2000 ms
        // it fires once, at 3500 ms.
        m_keyTimer->start();
    });
    // The end of editing and the timer may both come for one edit. The first stores the key and
    // clears the mark, so the second finds nothing to do.
    connect(m_aiApiKey, &QLineEdit::editingFinished, this, [this] { commitAiKey(); });
    connect(m_keyTimer, &QTimer::timeout, this, [this] { commitAiKey(); });
    connect(m_aiModel, &SableQt::EditableComboBox::currentTextChanged, this, [this] { saveAiForm(); });
    connect(m_aiModel, &QLineEdit::editingFinished, this, [this] { saveAiForm(); });
    connect(m_aiProvider, &SableQt::ComboBox::currentIndexChanged, this, [this] { onAiProviderChanged(); });
    connect(m_aiRefresh, &QAbstractButton::clicked, this, [this] { refreshAiModels(); });
    connect(m_aiTest, &QAbstractButton::clicked, this, [this] { testAiConnection(); });

    connect(m_modelService, &AiService::modelsFetched, this,
            [this](bool ok, const QStringList &models, const QString &message) {
                // Comes before the early returns below, so the button works again after a failure
                // too.
                m_aiRefresh->setEnabled(true);
                // A successful answer without any model is treated as a failure: an empty list
                // would only wipe the choices on offer.
                if (!ok || models.isEmpty()) {
                    SableQt::InfoBar::error(tr("获取模型列表失败"), aiBarText(message), Qt::Horizontal, true, 4000,
                                            SableQt::InfoBarPosition::Top, infoBarParent(this));
                    return;
                }
                // An id of megabytes would hold the page whenever the drop-down lays it out.
                QStringList offered;
                for (const QString &id : models) {
                    // An id of exactly 256 characters is kept, one of 257 is left out and counted
                    // in tooLong.
                    if (id.size() <= kMaxModelIdLength)
                        offered.append(id);
                }
                const qsizetype tooLong = models.size() - offered.size();
                const QString leftOut = tr("%1 个模型名称超过 %2 个字符，未列入列表。")
                                            .arg(QString::number(tooLong), QString::number(kMaxModelIdLength));
                // Happens when every id was too long. The field keeps its list and text, and
                // offered.constFirst() below can rely on at least one entry.
                if (offered.isEmpty()) {
                    SableQt::InfoBar::error(tr("获取模型列表失败"), leftOut, Qt::Horizontal, true, 4000,
                                            SableQt::InfoBarPosition::Top, infoBarParent(this));
                    return;
                }
                {
                    // Clearing and refilling would otherwise announce passing texts, and each
                    // would be saved as the model. The one saveAiForm() after this block stores
                    // the final choice.
                    const QSignalBlocker blocker(m_aiModel);
                    // Taken before clear(), which may drop the text.
                    const QString kept = m_aiModel->text();
                    m_aiModel->clear();
                    // With 2500 usable ids the list gets the first 2000. If the current model is
                    // number 2300 it is still kept, because the test below asks the full answer
                    // and not the shortened list; a model not in the answer gives way to the first
                    // one offered.
                    m_aiModel->addItems(offered.mid(0, kMaxKeptModels));
                    // A model the service offers stays chosen even where the list is cut before it.
                    m_aiModel->setCurrentText(models.contains(kept) ? kept : offered.constFirst());
                }
                saveAiForm();
                // Both notes can apply at once: of 2500 models with 3 overlong ids, 2497 are
                // usable, so one line names 2500 returned and 2000 kept, and another the 3 left
                // out. Any note turns the success bar into a warning that stays longer.
                QStringList notes;
                if (offered.size() > kMaxKeptModels) {
                    notes << tr("服务端返回了 %1 个模型，列表只保留前 %2 个；其余的模型可直接输入名称。")
                                 .arg(QString::number(models.size()), QString::number(kMaxKeptModels));
                }
                if (tooLong > 0)
                    notes << leftOut;
                if (!notes.isEmpty()) {
                    SableQt::InfoBar::warning(tr("模型列表已更新"), notes.join(QLatin1Char('\n')), Qt::Horizontal, true,
                                              5000, SableQt::InfoBarPosition::Top, infoBarParent(this));
                    return;
                }
                SableQt::InfoBar::success(tr("模型列表已更新"), aiBarText(message), Qt::Horizontal, true, 3000,
                                          SableQt::InfoBarPosition::Top, infoBarParent(this));
            });
    connect(m_testService, &AiService::testFinished, this, [this](bool ok, const QString &message) {
        // Undoes what testAiConnection() did to the button, whether the test succeeded or failed.
        m_aiTest->setEnabled(true);
        m_aiTest->setText(tr("测试连接"));
        if (ok) {
            SableQt::InfoBar::success(tr("AI 连接成功"), aiBarText(message), Qt::Horizontal, true, 3000,
                                      SableQt::InfoBarPosition::Top, infoBarParent(this));
        } else {
            SableQt::InfoBar::error(tr("AI 连接失败"), aiBarText(message), Qt::Horizontal, true, 5000,
                                    SableQt::InfoBarPosition::Top, infoBarParent(this));
        }
    });
}

// The single reading of the form, shared by saving, fetching and testing, so all three work with
// the same values. Spaces around the texts are dropped, and an empty model field stands for the
// provider's default model.
AiSettings SettingsPage::readAiForm() const
{
    AiSettings settings;
    settings.provider = m_aiProvider->currentData().toString();
    settings.baseUrl = m_aiBaseUrl->text().trimmed();
    settings.apiKey = m_aiApiKey->text().trimmed();
    settings.model = m_aiModel->text().trimmed();
    if (settings.model.isEmpty())
        settings.model = aiProviderDefaultModel(settings.provider);
    return settings;
}

void SettingsPage::saveAiForm()
{
    // The form does contain the key, but this call leaves it out; the key reaches the store only
    // through commitAiKey().
    saveAiSettingsWithoutKey(readAiForm());
}

// May be called at any moment and repeatedly, as each event that ends an edit does. Only an edited
// key is written, so a field that is empty because its key has not been loaded yet does not
// overwrite the stored one.
void SettingsPage::commitAiKey()
{
    // Stopped even if there is nothing to store, so that no timeout of an edit already dealt with
    // follows.
    if (m_keyTimer)
        m_keyTimer->stop();
    if (!m_keyEdited || !m_aiApiKey)
        return;
    m_keyEdited = false;
    // Uses the remembered provider, not the combo box, which already shows the new one when a
    // provider change leads here. A field the user has emptied is passed on as an empty key.
    AiKeyring::instance().setKey(aiCredentialEntry(m_keyProvider), m_aiApiKey->text().trimmed());
}

// A key the store gave only after the page was filled; what the user typed meanwhile wins.
void SettingsPage::onAiKeyLoaded(const QString &entry)
{
    // The entry is compared because loading may end after a change of provider: a key asked for
    // the previous one must not appear in the field of the next.
    if (!m_aiApiKey || m_keyEdited || entry != m_keyEntry)
        return;
    QString key;
    if (!AiKeyring::instance().knownKey(entry, &key) || key == m_aiApiKey->text())
        return;
    // Without this the loaded key would count as typing: it would cancel running requests, be
    // marked as edited and be written straight back.
    const QSignalBlocker blocker(m_aiApiKey);
    m_aiApiKey->setText(key);
}

void SettingsPage::showKeyStoreFailure(const QString &message)
{
    // The same failure is said once, not again with every edit; it stays until closed.
    if (message == m_keyStoreError)
        return;
    // Kept until a key is stored successfully; a different message replaces it and is shown at
    // once.
    m_keyStoreError = message;
    SableQt::InfoBar::error(tr("API 密钥未保存"), aiBarText(message), Qt::Horizontal, true, -1, SableQt::InfoBarPosition::Top,
                            infoBarParent(this));
}

// Used when the address, key or provider changes. The buttons are restored here and not left to
// the answer handlers, so they are usable again whether or not a cancelled request still reports.
void SettingsPage::resetAiRequests()
{
    m_testService->cancel();
    m_modelService->cancel();
    m_aiTest->setEnabled(true);
    m_aiTest->setText(tr("测试连接"));
    m_aiRefresh->setEnabled(true);
}

// Swaps the form over to the newly chosen provider. The combo box has already changed when this
// runs, while m_keyProvider still names the provider being left, which is what commitAiKey()
// needs; it must therefore be called before that field is updated.
void SettingsPage::onAiProviderChanged()
{
    commitAiKey(); // what was typed belongs to the provider being left
    resetAiRequests();
    const QString provider = m_aiProvider->currentData().toString();
    const AiSettings loaded = loadAiProviderSettings(provider);
    // The three blockers hold until the function returns. Filling the fields one by one would
    // otherwise save mixtures of the old and new provider's values and mark the loaded key as
    // edited.
    const QSignalBlocker baseBlocker(m_aiBaseUrl);
    const QSignalBlocker keyBlocker(m_aiApiKey);
    const QSignalBlocker modelBlocker(m_aiModel);
    m_aiBaseUrl->setText(loaded.baseUrl);
    m_aiBaseUrl->setPlaceholderText(aiProviderBaseUrl(provider));
    m_aiModel->clear();
    m_aiModel->addItems(aiProviderModels(provider));
    // A model the user typed by hand may be missing from the provider's list. The selection is
    // then cleared and the name set as plain text, so that it is not replaced by a listed model.
    const int index = m_aiModel->findText(loaded.model);
    if (index >= 0) {
        m_aiModel->setCurrentIndex(index);
    } else {
        m_aiModel->setCurrentIndex(-1);
        m_aiModel->setText(loaded.model);
    }
    m_aiModel->setPlaceholderText(aiProviderDefaultModel(provider));
    m_aiApiKey->setText(loaded.apiKey);
    m_aiApiKey->setPlaceholderText(keyPlaceholder(provider));
    // From here on a commit goes to the new provider's entry, and a late key is accepted for that
    // entry only.
    m_keyProvider = provider;
    m_keyEntry = aiCredentialEntry(provider);
    m_keyEdited = false;
    // Called directly because the blocked signals did not do it; this stores the newly selected
    // provider along with its address and model.
    saveAiForm();
}

// Stores what is in the form before using it. The request takes the key from the form itself, so
// it does not wait for the key store.
void SettingsPage::refreshAiModels()
{
    commitAiKey();
    saveAiForm();
    // Disabled before the request starts, so that an answer arriving during the call would still
    // have the last word and enable it again.
    m_aiRefresh->setEnabled(false);
    m_modelService->fetchModels(readAiForm());
}

// Works like refreshAiModels(), with the button's text also showing that a test runs. The text
// returns with the answer or through resetAiRequests().
void SettingsPage::testAiConnection()
{
    commitAiKey();
    saveAiForm();
    m_aiTest->setEnabled(false);
    m_aiTest->setText(tr("测试中…"));
    m_testService->testConnection(readAiForm());
}

void SettingsPage::setUpdateChecking(bool checking)
{
    // The flag and the text change together: the flag decides whether a press asks for a check or
    // cancels one, and the text tells the user which. A press changes neither by itself; both wait
    // for this call.
    m_updateChecking = checking;
    m_versionCard->button()->setText(checking ? tr("取消检查") : tr("检查更新"));
}

// The prefix names both parts for lookup: issues gives issuesCard and issuesButton. The address is
// also put on both as the targetUrl property and shown as the button's hint.
void SettingsPage::addLinkCard(SableQt::SettingCardGroup *group, const QString &prefix, SableQt::SableIcon icon,
                               const QString &title, const QString &content, const QString &url)
{
    auto *card = new SableQt::PushSettingCard(tr("打开"), icon, title, content, group);
    card->setObjectName(prefix + QStringLiteral("Card"));
    card->setProperty("targetUrl", url);
    QPushButton *button = card->button();
    button->setObjectName(prefix + QStringLiteral("Button"));
    button->setProperty("targetUrl", url);
    setHintToolTip(button, url);
    // An empty address, or one with http in place of https, leaves the card visible but its button
    // disabled.
    button->setEnabled(isOpenableLink(url));
    connect(card, &SableQt::PushSettingCard::clicked, this, [this, url] {
        // The address is tested again since the signal comes from the card, not directly from the
        // disabled button. openExternal is public and can be replaced, even by an empty function,
        // and calling an empty std::function would throw.
        if (isOpenableLink(url) && openExternal)
            openExternal(QUrl(url));
    });
    group->addSettingCard(card);
}

} // namespace vtl
