#include "studio/app/settingspage.h"

#include "gui/dialoghelpers.h"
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

#include <QDesktopServices>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace vtl {

namespace {

const QColor kDefaultAccent(QStringLiteral("#009faa"));
const QStringList kLanguageChoices{kLanguageAuto, kLanguageChinese, kLanguageEnglish};

} // namespace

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
    if (win11) {
        m_micaCard->setChecked(config->micaEnabled());
        connect(m_micaCard, &SableQt::SwitchSettingCard::checkedChanged, this, [config](bool checked) {
            config->setMicaEnabled(checked);
            config->save();
        });
        connect(config, &SableQt::SableConfig::micaEnabledChanged, m_micaCard,
                &SableQt::SwitchSettingCard::setChecked);
    } else {
        m_micaCard->setEnabled(false);
    }
    appearance->addSettingCard(m_micaCard);
    layout->addWidget(appearance);

    // About.
    auto *about = new SableQt::SettingCardGroup(tr("关于"), content);
    about->setObjectName(QStringLiteral("aboutGroup"));
    auto *info = new SableQt::SettingCard(SableQt::SableIcon::Application, kStudioName,
                                          tr("原生 C++/Qt 6 上位机设计器，支持实时预览和独立应用导出。"), about);
    info->setObjectName(QStringLiteral("projectInfoCard"));
    about->addSettingCard(info);
    m_versionCard = new SableQt::PrimaryPushSettingCard(tr("检查更新"), SableQt::SableIcon::Info, tr("版本"),
                                                        tr("当前版本 v%1").arg(kStudioVersion), about);
    m_versionCard->setObjectName(QStringLiteral("checkUpdateCard"));
    m_versionCard->button()->setObjectName(QStringLiteral("checkUpdateButton"));
    connect(m_versionCard, &SableQt::PushSettingCard::clicked, this, &SettingsPage::checkUpdateRequested);
    about->addSettingCard(m_versionCard);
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
        for (int i = 0; i < links.relatedTools.size() && i < 3; ++i) {
            const RelatedTool &tool = links.relatedTools.at(i);
            addLinkCard(tools, QStringLiteral("tool%1").arg(i + 1), icons[i], tool.name, tool.description, tool.url);
        }
        layout->addWidget(tools);
    }
    layout->addStretch(1);

    scroll->setWidget(content);
    scroll->enableTransparentBackground(true);

    connect(themeItem, &SableQt::ConfigItem::valueChanged, this, [config](const QVariant &value) {
        const auto theme = SableQt::Theme(value.toInt());
        config->setThemeMode(theme);
        config->save();
        SableQt::ThemeManager::instance()->setTheme(theme);
    });
    connect(m_accentCard, &SableQt::CustomColorSettingCard::colorChanged, this, [config](const QColor &color) {
        config->setThemeColor(color);
        config->save();
        SableQt::ThemeManager::instance()->setAccentColor(color);
    });
    connect(SableQt::ThemeManager::instance(), &SableQt::ThemeManager::accentColorChanged, m_accentCard,
            [this](const QColor &color) {
                if (m_accentCard->color() != color)
                    m_accentCard->setColor(color);
            });
    connect(languageItem, &SableQt::ConfigItem::valueChanged, this, [this, config](const QVariant &value) {
        config->setLocaleName(value.toString());
        config->save();
        SableQt::InfoBar::success(tr("语言已更改"), tr("重启软件后生效"), Qt::Horizontal, true, 3000,
                                  SableQt::InfoBarPosition::Top, window());
    });
}

SettingsPage::~SettingsPage() = default;

void SettingsPage::setUpdateChecking(bool checking)
{
    QPushButton *button = m_versionCard->button();
    button->setEnabled(!checking);
    button->setText(checking ? tr("检查中…") : tr("检查更新"));
}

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
    button->setEnabled(isOpenableLink(url));
    connect(card, &SableQt::PushSettingCard::clicked, this, [this, url] {
        if (isOpenableLink(url) && openExternal)
            openExternal(QUrl(url));
    });
    group->addSettingCard(card);
}

} // namespace vtl
