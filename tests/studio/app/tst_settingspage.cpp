// The settings page: appearance changes stored in sable.json and applied at once (the
// language only at the next start), the version card's check button, Mica outside
// Windows 11, and the link cards that open only secure addresses.
#include "studio/app/settingspage.h"

#include "gui/sharedkeys.h"
#include "kit/common/sableconfig.h"
#include "kit/common/thememanager.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/infobar/infobar.h"
#include "kit/components/layout/expandlayout.h"
#include "kit/components/settings/expandsettingcard.h"
#include "kit/components/settings/settingcard.h"
#include "services/export/appexport.h"

#include <QFile>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QPointer>
#include <QJsonObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include "kit/kittest.h"

using namespace vtl;

namespace {

// The page inside a window, its kit settings in a file of their own.
struct Fixture
{
    // The config and the theme manager are process-wide singletons, so each fixture puts theme,
    // accent and language back to known values. The setters alone write no file:
    // micaNeedsWindows11 finds no sable.json after building a fixture. Whatever stored() reads was
    // therefore saved by the page.
    explicit Fixture(const SettingsLinks &links = SettingsLinks())
    {
        SableQt::SableConfig *config = SableQt::SableConfig::instance();
        // The file name is set first, so that a save made by the page lands in this fixture's own
        // folder.
        config->setFileName(dir.filePath("sable.json"));
        config->setThemeMode(SableQt::Theme::Light);
        config->setThemeColor(QColor(QStringLiteral("#009faa")));
        config->setLocaleName(QStringLiteral("Auto"));
        SableQt::ThemeManager::instance()->setTheme(SableQt::Theme::Light);
        // Built after the settings are in place, because the cards take their first values from
        // them. The window is the parent and deletes the page.
        page = new SettingsPage(&window, links);
        // Addresses are recorded instead of handed to the desktop, so a test can count them and no
        // browser starts.
        page->openExternal = [this](const QUrl &url) { opened.append(url); };
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(page);
        window.resize(1000, 800);
    }

    // Reads the file anew on each call and unwraps the kit's group. A missing or unparsable file
    // gives an empty object, so a later value().toString() is an empty string and the comparison
    // fails with a readable message.
    QJsonObject stored() const
    {
        QFile file(dir.filePath("sable.json"));
        if (!file.open(QIODevice::ReadOnly))
            return QJsonObject();
        return QJsonDocument::fromJson(file.readAll()).object().value("SableQtWidgets").toObject();
    }

    // Declared before the window and so destroyed after it: the folder is still there while the
    // page goes.
    QTemporaryDir dir;
    QWidget window;
    SettingsPage *page = nullptr;
    QList<QUrl> opened;
};

// Looks the button up by object name at any depth, so "checkUpdate" finds "checkUpdateButton". The
// result is null when there is no such button, which callers have to check.
QPushButton *buttonOf(const SettingsPage &page, const QString &prefix)
{
    return page.findChild<QPushButton *>(prefix + QStringLiteral("Button"));
}

} // namespace

// Slots ending in _data supply the rows for the slot of the same name. The kit's singletons
// outlive each slot, so a test that builds no Fixture puts the setting it changed back at its end.
class TestSettingsPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, so before any page or fixture exists.
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    // choice is the index in the combo box, whose order is light, dark, system. The theme travels
    // as an int, which spares registering the enum as a meta type for QFETCH.
    void themeIsStoredAndAppliedAtOnce_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("theme");
        QTest::newRow("dark") << 1 << "Dark" << int(SableQt::Theme::Dark);
        QTest::newRow("follow the system") << 2 << "Auto" << int(SableQt::Theme::Auto);
        QTest::newRow("light again") << 0 << "Light" << int(SableQt::Theme::Light);
    }

    void themeIsStoredAndAppliedAtOnce()
    {
        QFETCH(int, choice);
        QFETCH(QString, stored);
        QFETCH(int, theme);
        Fixture f;
        SableQt::ComboBox *combo = f.page->themeCard()->comboBox();
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->itemText(0), QStringLiteral("浅色"));
        QCOMPARE(combo->itemText(1), QStringLiteral("深色"));
        QCOMPARE(combo->itemText(2), QStringLiteral("跟随系统"));
        // Something else first, so that every row is a change.
        combo->setCurrentIndex(choice == 1 ? 2 : 1);
        // The "light again" row needs the detour: the fixture starts at Light, index 0, and
        // setting 0 directly would be no change. Through index 1 it goes 0, 1, 0, and the last
        // step has to be applied and stored.
        combo->setCurrentIndex(choice);
        // The three checks cover the running theme, the settings in memory and the file. For
        // "follow the system" the manager reports Auto itself, not the light or dark it resolves
        // to.
        QCOMPARE(int(SableQt::ThemeManager::instance()->theme()), theme);
        QCOMPARE(int(SableQt::SableConfig::instance()->themeMode()), theme);
        QCOMPARE(f.stored().value("ThemeMode").toString(), stored);
    }

    void themeCardStartsFromTheSettings()
    {
        SableQt::SableConfig::instance()->setThemeMode(SableQt::Theme::Dark);
        // No parent, since this page lives on the stack. The setting has to be changed before this
        // line to show in the combo box.
        SettingsPage page(nullptr, SettingsLinks());
        QCOMPARE(page.themeCard()->comboBox()->currentIndex(), 1);
        SableQt::SableConfig::instance()->setThemeMode(SableQt::Theme::Light);
    }

    void accentColourIsStoredAndFollowed()
    {
        Fixture f;
        QCOMPARE(f.page->accentCard()->color(), QColor(QStringLiteral("#009faa")));
        const QColor red(QStringLiteral("#c42b1c"));
        // The colour is given first and then switched on. The checks come after both steps, so
        // they do not tell which of the two stores it.
        f.page->accentCard()->setCustomColor(red);
        f.page->accentCard()->setCustomColorEnabled(true);
        QCOMPARE(SableQt::SableConfig::instance()->themeColor(), red);
        QCOMPARE(SableQt::ThemeManager::instance()->accentColor(), red);
        QCOMPARE(f.stored().value("ThemeColor").toString(), QStringLiteral("#c42b1c"));
        // A colour set from elsewhere shows on the card.
        const QColor green(QStringLiteral("#0f7b0f"));
        // This goes past the card and the config, so the card can only learn of it from the theme
        // manager.
        SableQt::ThemeManager::instance()->setAccentColor(green);
        QCOMPARE(f.page->accentCard()->color(), green);
    }

    // Both rows differ from the fixture's "Auto" at index 0, so each one is a real change.
    void languageWaitsForTheNextStart_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("stored");
        QTest::newRow("English") << 2 << "en_US";
        QTest::newRow("Chinese") << 1 << "zh_CN";
    }

    void languageWaitsForTheNextStart()
    {
        QFETCH(int, choice);
        QFETCH(QString, stored);
        Fixture f;
        f.window.show();
        SableQt::ComboBox *combo = f.page->languageCard()->comboBox();
        QCOMPARE(combo->currentIndex(), 0);
        QCOMPARE(combo->itemText(1), QStringLiteral("简体中文"));
        QCOMPARE(combo->itemText(2), QStringLiteral("English"));
        const QString before = f.page->versionCard()->title();

        combo->setCurrentIndex(choice);
        QCOMPARE(SableQt::SableConfig::instance()->localeName(), stored);
        QCOMPARE(f.stored().value("LocaleName").toString(), stored);
        // The search covers the whole window at any depth, so a second bar for the same change
        // would be counted wherever it is parented.
        const QList<SableQt::InfoBar *> bars = f.window.findChildren<SableQt::InfoBar *>();
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars.at(0)->title(), QStringLiteral("语言已更改"));
        QCOMPARE(bars.at(0)->content(), QStringLiteral("重启软件后生效"));
        QCOMPARE(bars.at(0)->kind(), SableQt::InfoBarIcon::Success);
        QCOMPARE(bars.at(0)->duration(), 3000);
        QCOMPARE(bars.at(0)->position(), SableQt::InfoBarPosition::Top);
        QVERIFY(bars.at(0)->isClosable());
        // Nothing is translated again while running.
        QCOMPARE(f.page->versionCard()->title(), before);
        // tr() returns its source text while no translation is installed. In the English row this
        // would fail if the choice had loaded a table at once.
        QCOMPARE(SettingsPage::tr("设置"), QStringLiteral("设置"));
    }

    // Only an exact match selects a language. "fr_FR" and "EN_us" both fall back to index 0, the
    // entry for the system's language.
    void languageCardShowsTheStoredSetting_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("index");
        QTest::newRow("English") << "en_US" << 2;
        QTest::newRow("Chinese") << "zh_CN" << 1;
        QTest::newRow("another language follows the system") << "fr_FR" << 0;
        QTest::newRow("other letter case") << "EN_us" << 0;
    }

    void languageCardShowsTheStoredSetting()
    {
        QFETCH(QString, setting);
        QFETCH(int, index);
        // Set before the page is built, which reads it then. With "fr_FR" the combo box shows
        // index 0 while the setting stays "fr_FR": the fallback is for display and must not
        // overwrite the stored value.
        SableQt::SableConfig::instance()->setLocaleName(setting);
        SettingsPage page(nullptr, SettingsLinks());
        QCOMPARE(page.languageCard()->comboBox()->currentIndex(), index);
        // Showing it stores nothing.
        QCOMPARE(SableQt::SableConfig::instance()->localeName(), setting);
        SableQt::SableConfig::instance()->setLocaleName(QStringLiteral("Auto"));
    }

    void micaNeedsWindows11()
    {
        Fixture f;
        // The fixture does not reset this setting, so the test compares with the value it found.
        const bool before = SableQt::SableConfig::instance()->micaEnabled();
        QCOMPARE(f.page->micaCard()->title(), QStringLiteral("云母效果"));
        QCOMPARE(f.page->micaCard()->content(), QStringLiteral("需要 Windows 11"));
        QVERIFY(!f.page->micaCard()->isEnabled());
        f.page->micaCard()->setChecked(true);
        // Emitted by hand so that the page's handler is reached even though the card is disabled.
        // It has to refuse by itself, leaving both the setting and the file untouched.
        Q_EMIT f.page->micaCard()->checkedChanged(true);
        QCOMPARE(SableQt::SableConfig::instance()->micaEnabled(), before);
        QVERIFY(!QFile::exists(f.dir.filePath("sable.json")));
    }

    // The about group: the product, the licence texts it carries, the version, the start-up
    // check, in that order; the licence card shows the texts from the resources: the adapter
    // libraries', then Snap7's (linked into the programs) with the note on relinking.
    void aboutGroupShowsTheLicenceTexts()
    {
        Fixture f;
        f.window.show();
        auto *about = f.page->findChild<SableQt::SettingCardGroup *>(QStringLiteral("aboutGroup"));
        QVERIFY(about);
        QStringList order;
        // Walks the layout, not the child list, because the layout gives the order on screen.
        // Items that hold no widget, such as spacers, are skipped.
        for (int i = 0; i < about->cardLayout()->count(); ++i) {
            if (QWidget *card = about->cardLayout()->itemAt(i)->widget())
                order << card->objectName();
        }
        QCOMPARE(order, (QStringList{"projectInfoCard", "licenceCard", "checkUpdateCard", "startupCheckCard"}));
        QStringList texts;
        // The order of joining fixes the indices used below: 0 and 1 are the adapter library's
        // texts, 2 is Snap7's licence, 3 the GPL and 4 the relinking note.
        for (const QString &path : kLicenceTextPaths + runtimeLicenceTexts()) {
            QFile file(QStringLiteral(":/vantelo/") + path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            texts << QString::fromUtf8(file.readAll());
            // A resource that is present but empty or cut to a stub fails here.
            QVERIFY2(texts.constLast().size() > 200, qPrintable(path));
        }
        // Both lists are pinned in full before texts is read by index, so at(4) is in range and
        // refers to the expected file. A licence added to either list has to be added here too.
        QCOMPARE(kLicenceTextPaths, (QStringList{"licenses/pcbusb/LICENSE", "licenses/pcbusb/NOTICE"}));
        QCOMPARE(runtimeLicenceTexts(), (QStringList{"licenses/snap7/LICENSE.txt", "licenses/snap7/GPL-3.0.txt",
                                                     "licenses/snap7/RELINKING.txt"}));
        QVERIFY(texts.at(2).contains(QStringLiteral("GNU LESSER GENERAL PUBLIC LICENSE"))
                && texts.at(2).contains(QStringLiteral("Version 3, 29 June 2007")));
        // LGPL-3.0 adds its permissions to the GPL-3.0, whose text must go with it.
        QVERIFY(texts.at(3).contains(QStringLiteral("GNU GENERAL PUBLIC LICENSE"))
                && texts.at(3).contains(QStringLiteral("Version 3, 29 June 2007")));
        QVERIFY(texts.at(4).contains(QStringLiteral("-DVTL_SNAP7_ROOT=<prefix>")));
        auto *card = f.page->findChild<SableQt::PushSettingCard *>(QStringLiteral("licenceCard"));
        QVERIFY(card);
        QCOMPARE(card->title(), QStringLiteral("许可证"));
        QCOMPARE(card->content(), QStringLiteral("适配器库和 Snap7（LGPL-3.0）的许可证文本，以及如何重新链接"));

        QPushButton *button = buttonOf(*f.page, QStringLiteral("showLicences"));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QWidget *dialog = nullptr;
        // The lookup is repeated until the dialog exists and is visible, and the assignment inside
        // the condition keeps the pointer for the lines below.
        QTRY_VERIFY((dialog = f.window.findChild<QWidget *>(QStringLiteral("licenceDialog"))) && dialog->isVisible());
        auto *shown = dialog->findChild<QPlainTextEdit *>(QStringLiteral("licenceText"));
        QVERIFY(shown && shown->isReadOnly());
        for (const QString &text : texts)
            QVERIFY(shown->toPlainText().contains(text));
        // The pointer turns null when the dialog is deleted, so the wait below proves that
        // accepting destroys it. A dialog that was merely hidden would time out.
        const QPointer<QWidget> open(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("appDialogAccept")), Qt::LeftButton);
        QTRY_VERIFY(!open);
    }

    void checkButtonAsksOncePerClick()
    {
        Fixture f;
        f.window.show();
        QCOMPARE(f.page->versionCard()->title(), QStringLiteral("版本"));
        // The version is written out here, so it has to follow each change of the program's
        // version.
        QCOMPARE(f.page->versionCard()->content(), QStringLiteral("当前版本 v0.10.6"));
        QPushButton *button = buttonOf(*f.page, QStringLiteral("checkUpdate"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("检查更新"));
        QSignalSpy asked(f.page, &SettingsPage::checkUpdateRequested);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(asked.size(), 1);
        // The second click asks again because a click alone does not put the page into its
        // checking state; the caller does that through setUpdateChecking.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(asked.size(), 2);

        // While a check runs, the button stops it.
        QSignalSpy cancelled(f.page, &SettingsPage::cancelUpdateCheckRequested);
        f.page->setUpdateChecking(true);
        QVERIFY(button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("取消检查"));
        QTest::mouseClick(button, Qt::LeftButton);
        // The same button now has the other role: the count of requests stays at 2 while one
        // cancellation is added.
        QCOMPARE(asked.size(), 2);
        QCOMPARE(cancelled.size(), 1);
        f.page->setUpdateChecking(false);
        QVERIFY(button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("检查更新"));
    }

    void linkCardsOpenOnlySecureAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opens");
        QTest::newRow("none given") << "" << false;
        QTest::newRow("https") << "https://git.example.org/vantelo/studio" << true;
        QTest::newRow("plain http") << "http://git.example.org/vantelo/studio" << false;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("no host") << "https:///vantelo" << false;
    }

    void linkCardsOpenOnlySecureAddresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, opens);
        SettingsLinks links;
        // All three cards get the same address, so a row ends with either three openings or none.
        links.repository = url;
        links.issues = url;
        links.releases = url;
        Fixture f(links);
        f.window.show();
        for (const char *prefix : {"repository", "issues", "releases"}) {
            auto *card = f.page->findChild<SableQt::PushSettingCard *>(QLatin1String(prefix) + QStringLiteral("Card"));
            QVERIFY(card);
            // A refused address is still kept on the card and the button and shown as the tool
            // tip; only the button is disabled.
            QCOMPARE(card->property("targetUrl").toString(), url);
            QPushButton *button = buttonOf(*f.page, QLatin1String(prefix));
            QCOMPARE(button, card->button());
            QCOMPARE(button->text(), QStringLiteral("打开"));
            QCOMPARE(button->property("targetUrl").toString(), url);
            QCOMPARE(button->toolTip(), url);
            QCOMPARE(button->isEnabled(), opens);
            // Even a click that reaches the card opens nothing but a secure address.
            Q_EMIT card->clicked();
        }
        // One emitted click for each of the three cards. In the refused rows the signal went past
        // the disabled button, so a count of 0 shows that the page checks the address again when
        // it opens.
        QCOMPARE(f.opened.size(), opens ? 3 : 0);
        if (opens)
            QCOMPARE(f.opened.at(0), QUrl(url));
        // The repository card shows its address.
        QCOMPARE(f.page->findChild<SableQt::PushSettingCard *>("repositoryCard")->content(), url);
    }

    void relatedToolsAreTheOnesNamed()
    {
        {
            // The inner scope ends this fixture before the next is built, as both set up the same
            // singletons.
            Fixture f;
            QVERIFY(!f.page->findChild<QWidget *>("relatedToolsGroup"));
        }
        SettingsLinks links;
        // The second tool has no address: it still gets a card, but its button stays disabled.
        links.relatedTools = {{QStringLiteral("Bus Probe"), QStringLiteral("Watch a CAN bus"),
                               QStringLiteral("https://tools.example.org/probe")},
                              {QStringLiteral("Logger"), QStringLiteral("Keep traces"), QString()}};
        Fixture f(links);
        QVERIFY(f.page->findChild<QWidget *>("relatedToolsGroup"));
        // Cards are numbered from 1 in list order, so two tools give tool1Card and tool2Card and
        // no tool3Card.
        auto *probe = f.page->findChild<SableQt::PushSettingCard *>("tool1Card");
        auto *logger = f.page->findChild<SableQt::PushSettingCard *>("tool2Card");
        QVERIFY(probe && logger);
        QVERIFY(!f.page->findChild<SableQt::PushSettingCard *>("tool3Card"));
        QCOMPARE(probe->title(), QStringLiteral("Bus Probe"));
        QCOMPARE(probe->content(), QStringLiteral("Watch a CAN bus"));
        QVERIFY(probe->button()->isEnabled());
        QVERIFY(!logger->button()->isEnabled());
        QTest::mouseClick(probe->button(), Qt::LeftButton);
        // Comparing the whole list also catches a click that opens its address twice.
        QCOMPARE(f.opened, QList<QUrl>{QUrl(QStringLiteral("https://tools.example.org/probe"))});
    }
};

// The test class is declared in a .cpp file, so the moc output has to be included after it for its
// meta-object code to be built.
QTEST_MAIN(TestSettingsPage)
#include "tst_settingspage.moc"
