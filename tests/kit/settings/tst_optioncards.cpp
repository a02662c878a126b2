/*
 * Checks the cards that hold a choice or a list: options behind a button group, folders with a
 * removal that asks first, and the single rows these are made of. The tests change a card through
 * its setters or by clicking its buttons, then compare the value, the widgets showing it and the
 * number of signals. A repeated value must stay silent, so most of the signal counts are taken
 * after a second, equal call. Only the removal test needs a window on screen, as it answers a
 * dialog.
 */
#include "kit/components/basic/checkbox.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/dialogs/dialog.h"
#include "kit/components/iconwidget.h"
#include "kit/components/settings/optionscards.h"
#include "kit/kittest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace SableQt;

// Qt Test runs the private slots; removeRequestAsksFirst runs once for each row of its _data slot.
class TestOptionCards : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kittest::isolateDesktopSettings(); }
    void firstOptionBecomesTheValue();
    void setValueChecksTheButton();
    void setFoldersCleansAndIgnoresRepeats();
    void addAndRemoveFolders();
    void removeRequestAsksFirst_data();
    void removeRequestAsksFirst();
    void folderItem();
    void groupWidget();
};

// A card without options has an invalid value. The first option added becomes the value and sends
// the one signal; the later ones only add buttons.
void TestOptionCards::firstOptionBecomesTheValue()
{
    OptionsSettingCard card(QIcon(), QStringLiteral("模式"), QString());
    QSignalSpy spy(&card, &OptionsSettingCard::valueChanged);
    QVERIFY(!card.value().isValid());
    card.addOption(QStringLiteral("浅色"), QStringLiteral("Light"));
    QCOMPARE(card.value().toString(), QStringLiteral("Light"));
    card.addOption(QStringLiteral("深色"), QStringLiteral("Dark"));
    // With no value given, the text serves as the value too; the button carries it in a property,
    // read back below.
    card.addOption(QStringLiteral("Auto"));
    QCOMPARE(card.value().toString(), QStringLiteral("Light"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(card.choiceLabel()->text(), QStringLiteral("浅色"));
    QCOMPARE(card.buttonGroup()->buttons().size(), 3);
    QCOMPARE(card.buttonGroup()->buttons().at(2)->property("sqw-option-value").toString(), QStringLiteral("Auto"));
}

// Button, value and label have to agree whichever of them starts the change. Setting 2 again after
// the click on the second button sends no second signal.
void TestOptionCards::setValueChecksTheButton()
{
    OptionsSettingCard card(QIcon(), QStringLiteral("t"), QString());
    card.addOption(QStringLiteral("a"), 1);
    card.addOption(QStringLiteral("b"), 2);
    QSignalSpy spy(&card, &OptionsSettingCard::valueChanged);
    card.buttonGroup()->buttons().at(1)->click();
    QCOMPARE(card.value().toInt(), 2);
    QCOMPARE(card.choiceLabel()->text(), QStringLiteral("b"));
    QCOMPARE(spy.count(), 1);
    card.setValue(2);
    QCOMPARE(spy.count(), 1);
    card.setValue(7); // no button carries it: none checked, label empty
    // An unknown value must not leave the last match, 2, looking chosen.
    for (QAbstractButton *b : card.buttonGroup()->buttons())
        QVERIFY(!b->isChecked());
    QVERIFY(card.choiceLabel()->text().isEmpty());
    // A known value has to find its button again after the state with none checked.
    card.setValue(1);
    QVERIFY(card.buttonGroup()->buttons().at(0)->isChecked());
}

// Of the five entries given, the empty one and the second "/a" are dropped. "/A" stays because the
// comparison minds case, and the order is that of the first occurrence.
void TestOptionCards::setFoldersCleansAndIgnoresRepeats()
{
    FolderListSettingCard card({}, QIcon(), QStringLiteral("t"), QString());
    QSignalSpy spy(&card, &FolderListSettingCard::folderChanged);
    const QStringList given{QStringLiteral("/a"), QString(), QStringLiteral("/b"), QStringLiteral("/a"),
                            QStringLiteral("/A")};
    card.setFolders(given);
    QCOMPARE(card.folders(), (QStringList{"/a", "/b", "/A"}));
    QCOMPARE(card.items().size(), 3);
    QCOMPARE(spy.count(), 1);
    // The same uncleaned list again: it has to be compared in its cleaned form, or the five
    // entries would differ from the three held and send a signal.
    card.setFolders(given);
    QCOMPARE(spy.count(), 1);
}

// The items have to stay in step with the folders: same count, same order. Refused calls return
// false and send nothing, so the final count of 2 is one addition and one removal.
void TestOptionCards::addAndRemoveFolders()
{
    FolderListSettingCard card({QStringLiteral("/x"), QStringLiteral("/y"), QStringLiteral("/z")}, QIcon(),
                               QStringLiteral("t"), QString());
    QSignalSpy spy(&card, &FolderListSettingCard::folderChanged);
    QVERIFY(!card.addFolder(QString()));
    QVERIFY(!card.addFolder(QStringLiteral("/x")));
    QVERIFY(card.addFolder(QStringLiteral("/X")));
    QCOMPARE(spy.count(), 1);
    FolderItem *second = card.items().at(1);
    QCOMPARE(second->path(), QStringLiteral("/y"));
    // QPointer turns null when the item is deleted, so the test can tell without touching a dead
    // object. The wait further down allows for a deletion on a later pass of the event loop.
    QPointer<FolderItem> guard(second);
    QVERIFY(card.removeFolder(QStringLiteral("/y")));
    QVERIFY(!card.removeFolder(QStringLiteral("/y")));
    QCOMPARE(card.folders(), (QStringList{"/x", "/z", "/X"}));
    QCOMPARE(card.items().size(), 3);
    QCOMPARE(card.items().at(1)->path(), QStringLiteral("/z"));
    QTRY_VERIFY(guard.isNull());
    QCOMPARE(spy.count(), 2);
}

// The same click on the remove button, once confirmed and once called off.
void TestOptionCards::removeRequestAsksFirst_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("yes") << true;
    QTest::newRow("cancel") << false;
}

// The folder's name contains markup on purpose. Read as rich text, "<i>" would vanish from the
// question, and the user would be asked about another name than the one removed.
void TestOptionCards::removeRequestAsksFirst()
{
    QFETCH(bool, confirm);
    QWidget window;
    window.resize(800, 600);
    auto *layout = new QVBoxLayout(&window);
    auto *card = new FolderListSettingCard({QStringLiteral("/data/<i>logs")}, QIcon(), QStringLiteral("t"),
                                           QString(), &window);
    layout->addWidget(card);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QString shown;
    // Armed before the click, since the dialog is answered while the click is still running. The
    // text is copied out here because the dialog may be gone once it returns. The cast gives both
    // branches of the choice below one type.
    QTimer::singleShot(0, &window, [&window, confirm, &shown] {
        auto *dialog = window.findChild<Dialog *>();
        QVERIFY(dialog);
        QCOMPARE(dialog->contentLabel()->textFormat(), Qt::PlainText);
        shown = dialog->contentLabel()->text();
        (confirm ? static_cast<QPushButton *>(dialog->yesButton()) : dialog->cancelButton())->click();
    });
    card->items().at(0)->removeButton()->click();
    // The dialog may have wrapped the text, so line breaks are taken out before the search. Only
    // the last part of the path is looked for, in quotation marks.
    QVERIFY2(shown.remove(QLatin1Char(0x0a)).contains(QStringLiteral("\"<i>logs\"")), qPrintable(shown));
    QCOMPARE(card->folders().isEmpty(), confirm);
    QTRY_COMPARE(window.findChildren<Dialog *>().size(), 0);
}

// The row does not remove anything itself: its button only sends a request with the path. That
// must be the present one, "/q", and not the one it was made with.
void TestOptionCards::folderItem()
{
    FolderItem item(QStringLiteral("/p"));
    QCOMPARE(item.height(), 53);
    QCOMPARE(item.removeButton()->size(), QSize(39, 29));
    QCOMPARE(item.removeButton()->property("sqw").toString(), QStringLiteral("FolderRemoveButton"));
    QSignalSpy path(&item, &FolderItem::pathChanged);
    QSignalSpy remove(&item, &FolderItem::removeRequested);
    item.setPath(QStringLiteral("/p"));
    QCOMPARE(path.count(), 0);
    item.setPath(QStringLiteral("/q"));
    QCOMPARE(item.titleLabel()->text(), QStringLiteral("/q"));
    item.removeButton()->click();
    QCOMPARE(remove.count(), 1);
    QCOMPARE(remove.at(0).at(0).toString(), QStringLiteral("/q"));
}

// An empty icon or text hides its label, and setting one brings it back. The widget is not shown
// here, so isHidden() is asked; isVisible() would be false either way.
void TestOptionCards::groupWidget()
{
    GroupWidget group(QIcon(), QStringLiteral("t"), QString());
    QVERIFY(group.iconWidget()->isHidden());
    QVERIFY(group.contentLabel()->isHidden());
    group.setContent(QStringLiteral("c"));
    QVERIFY(!group.contentLabel()->isHidden());
    group.setIcon(SableIcon::Info);
    QVERIFY(!group.iconWidget()->isHidden());
    group.setIconSize(QSize(24, 24));
    QCOMPARE(group.iconWidget()->size(), QSize(24, 24));
    SimpleExpandGroupSettingCard simple(QIcon(), QStringLiteral("t"), QString());
    QCOMPARE(simple.property("sqw").toString(), QStringLiteral("SimpleExpandGroupSettingCard"));
}

QTEST_MAIN(TestOptionCards)
#include "tst_optioncards.moc"
