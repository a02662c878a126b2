// Template choices: the format summaries, the two-HEX rule, combo box fills, the receive
// template dialog in group and connection mode, and the group template menu.
#include "gui/appdialog.h"
#include "kit/components/basic/checkbox.h"
#include "kit/components/basic/label.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/menu/roundmenu.h"
#include "studio/templates/grouptemplatemenu.h"
#include "studio/templates/templatechoices.h"
#include "studio/workspace/modaltestkit.h"
#include "tests/studio/templates/templatefixtures.h"

#include <QAction>
#include <QLabel>
#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <clocale>

#include "kit/kittest.h"

using namespace vtl;
using namespace templatetest;

namespace {

// Has two ways to end a frame: the fixed length given here and the footer that hexTemplate puts in
// by itself. The summary must settle on one of them.
const QJsonObject kFixedWithFooter = hexTemplate("Fixed", "AA01", QJsonArray{field("v", 0, 1, "uint8")},
                                                 QJsonObject{{"fixedLength", 8}, {"checksum", "和校验"}});

// A HEX template whose frames can end by silence alone: the footer is emptied and no length is
// set, which leaves the 30 of idleTimeout. The config is a copy, so it has to be inserted again
// after the change.
QJsonObject idleTemplate(const QString &name)
{
    QJsonObject t = hexTemplate(name, "AA02", QJsonArray{}, QJsonObject{{"idleTimeout", 30}});
    QJsonObject config = t.value("parserConfig").toObject();
    config.insert("footer", "");
    t.insert("parserConfig", config);
    return t;
}

// The ids and texts of the combo box's items, "id=text".
QStringList items(const SableQt::ComboBox &combo)
{
    // The entry for no template has an empty id and so reads "=无".
    QStringList out;
    for (int i = 0; i < combo.count(); ++i)
        out << combo.itemData(i).toString() + "=" + combo.itemText(i);
    return out;
}

// The ids of the templates on offer, cut from the check boxes' object names:
// "receiveTemplateCheck_b" gives "b". All check boxes in the dialog are included, so one added for
// another purpose would show up here.
QStringList checkBoxes(QDialog *dialog)
{
    QStringList out;
    for (auto *box : dialog->findChildren<SableQt::CheckBox *>())
        out << box->objectName().mid(QStringLiteral("receiveTemplateCheck_").size());
    return out;
}

// The menu is a window of its own and its pointer is not handed out by chooseGroupTemplate, so it
// is searched among the top-level widgets. Null when none is showing.
SableQt::RoundMenu *visibleMenu()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *menu = qobject_cast<SableQt::RoundMenu *>(w); menu && menu->isVisible())
            return menu;
    }
    return nullptr;
}

// A failed step must not leave the menu's loop waiting.
void closeMenusLater()
{
    // The menu is looked up when the timer fires, not now, as it does not exist yet. If it has
    // closed by then, nothing happens.
    QTimer::singleShot(3000, [] {
        if (SableQt::RoundMenu *menu = visibleMenu())
            menu->close();
    });
}

// A click does not promise that the dialog closes: it stays open when the selection or the apply
// function says no, and several tests rely on that.
void clickAccept(QDialog *dialog)
{
    modaltest::child<QPushButton>(dialog, "appDialogAccept")->click();
}

} // namespace

// The dialogs and menus of all tests open over one shared window. Projects and templates are built
// per test.
class TestTemplateChoices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        std::setlocale(LC_ALL, "C.UTF-8");
        // Sized and shown once here, so that each dialog and menu has a visible parent to open
        // over.
        m_window.resize(1000, 800);
        m_window.show();
    }

    void summariesAndTheTwoHexRule_data()
    {
        QTest::addColumn<QJsonObject>("templates");
        QTest::addColumn<bool>("twoHex");
        QTest::newRow("none") << QJsonObject() << false;
        QTest::newRow("one HEX, one line") << QJsonObject{{"a", hexTemplate("A", "AA01", {})}, {"b", lineTemplate("B")}}
                                           << false;
        QTest::newRow("two HEX") << QJsonObject{{"a", hexTemplate("A", "AA01", {})}, {"b", hexTemplate("B", "AA02", {})}}
                                 << true;
        // The string "hex" in place of a template object must not be taken for a second HEX
        // template.
        QTest::newRow("a non-object entry does not count")
            << QJsonObject{{"a", hexTemplate("A", "AA01", {})}, {"b", "hex"}} << false;
    }
    void summariesAndTheTwoHexRule()
    {
        QFETCH(QJsonObject, templates);
        QFETCH(bool, twoHex);
        QCOMPARE(hasTwoHexFrameTemplates(templates), twoHex);
        QCOMPARE(frameFormatSummary(u"hex"), QStringLiteral("HEX"));
        // The format name is compared with case: upper case HEX is not the hex format and falls
        // through to the text summary, like any other name.
        QCOMPARE(frameFormatSummary(u"HEX"), QStringLiteral("文本 / JSON"));
        QCOMPARE(frameFormatSummary(u"line"), QStringLiteral("文本 / JSON"));
    }

    void fillsChoices_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("select");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("current");
        // Items follow the names, not the ids: Alpha with id 2 comes ahead of Beta with id 1.
        // Entry 4 is a number and gets no item.
        QTest::newRow("all, with summaries") << "" << "2"
                                             << QStringList{"=无", "2=Alpha · HEX", "1=Beta · 文本 / JSON", "3=Gamma · HEX"}
                                             << 1;
        // With one format asked for, the summary would be the same on each item, so the bare name
        // is shown.
        QTest::newRow("HEX only, bare names") << "hex" << "3" << QStringList{"=无", "2=Alpha", "3=Gamma"} << 2;
        // Template 1 exists but is a text template, so the filter removes it; the selection falls
        // back to the item for no template.
        QTest::newRow("an absent id selects the first item") << "hex" << "1" << QStringList{"=无", "2=Alpha", "3=Gamma"}
                                                             << 0;
    }
    void fillsChoices()
    {
        QFETCH(QString, filter);
        QFETCH(QString, select);
        QFETCH(QStringList, expected);
        QFETCH(int, current);
        const QJsonObject templates{{"1", lineTemplate("Beta")},
                                    {"2", hexTemplate("Alpha", "AA01", {})},
                                    {"3", hexTemplate("Gamma", "AA03", {})},
                                    {"4", 7}};
        SableQt::ComboBox combo;
        // The box starts with a foreign item at index 0. The fill has to remove it, and in the
        // first two rows the index really moves, so a signal would be due if it were not held
        // back.
        combo.addItem("old");
        combo.setCurrentIndex(0);
        QSignalSpy index(&combo, &SableQt::ComboBox::currentIndexChanged);
        QSignalSpy text(&combo, &SableQt::ComboBox::currentTextChanged);
        fillFrameTemplateChoices(&combo, templates, select, "无", filter);
        QCOMPARE(items(combo), expected);
        QCOMPARE(combo.currentIndex(), current);
        // Filling is not a choice by the user. A signal here would make listeners store a
        // selection nobody made.
        QCOMPARE(index.count(), 0);
        QCOMPARE(text.count(), 0);
        // Signals must be let through again afterwards, or later choices by the user would go
        // unnoticed.
        QVERIFY(!combo.signalsBlocked());
    }

    // An empty connection name puts the dialog in group mode: text templates are not offered, and
    // fewer than two selected templates are refused.
    void groupModeNeedsTwoHexTemplates()
    {
        const QJsonObject templates{{"a", hexTemplate("A", "AA01", {})},
                                    {"b", hexTemplate("B", "AA02", {})},
                                    {"l", lineTemplate("L")}};
        QList<QStringList> applied;
        QStringList listed;
        QString problem;
        QStringList second;
        const bool seen = modaltest::withDialog(
            "receiveTemplateGroupDialog",
            [&](QDialog *dialog) {
                listed = checkBoxes(dialog);
                // Template a alone is checked at this point, so the dialog must show the problem
                // and stay open.
                clickAccept(dialog);
                auto *label = modaltest::child<SableQt::CaptionLabel>(dialog, "receiveTemplateProblem");
                // The text counts only if the label is visible; a message set on a hidden label
                // would reach nobody.
                problem = label->isVisible() ? label->text() : QString();
                // Inside a lambda a failing QVERIFY leaves the lambda, not the test function.
                QVERIFY(dialog->isVisible());
                modaltest::child<SableQt::CheckBox>(dialog, "receiveTemplateCheck_b")->setChecked(true);
                clickAccept(dialog);
            },
            [&] {
                editReceiveTemplateSelection(templates, {"a"}, &m_window,
                                             [&](const QStringList &ids) {
                                                 // Returning true lets the dialog close. The single
                                                 // entry expected below shows that the refused first
                                                 // attempt did not get as far as this function.
                                                 applied << ids;
                                                 return true;
                                             },
                                             QString());
            });
        QVERIFY(seen);
        QCOMPARE(listed, (QStringList{"a", "b"}));
        QCOMPARE(problem, QStringLiteral("请选择至少两个 HEX 接收模板"));
        QCOMPARE(applied, (QList<QStringList>{{"a", "b"}}));
    }

    // A connection name switches the rules: text templates are offered too, and an empty selection
    // is valid because the connection's own parse settings then apply.
    void connectionModeAcceptsNoneAndReportsGroupProblems()
    {
        // Two templates with one header cannot be told apart: the group check refuses them.
        const QJsonObject templates{{"a", hexTemplate("A", "AA01", {})},
                                    {"b", hexTemplate("B", "AA01", {})},
                                    {"l", lineTemplate("L")}};
        QList<QStringList> applied;
        QStringList listed;
        QString title;
        QString problem;
        int refusals = 0;
        const bool seen = modaltest::withDialog(
            "receiveTemplateGroupDialog",
            [&](QDialog *dialog) {
                listed = checkBoxes(dialog);
                // Collects the text of each label, closed by a bar. A searched text that ends in
                // the bar must therefore stand at the end of its label.
                for (auto *label : dialog->findChildren<QLabel *>())
                    title += label->text() + "|";
                // Template a was checked from the start, so this makes the pair with equal
                // headers.
                modaltest::child<SableQt::CheckBox>(dialog, "receiveTemplateCheck_b")->setChecked(true);
                clickAccept(dialog);
                problem = modaltest::child<SableQt::CaptionLabel>(dialog, "receiveTemplateProblem")->text();
                // Unchecking both leaves an empty selection, which group mode would refuse.
                modaltest::child<SableQt::CheckBox>(dialog, "receiveTemplateCheck_a")->setChecked(false);
                modaltest::child<SableQt::CheckBox>(dialog, "receiveTemplateCheck_b")->setChecked(false);
                clickAccept(dialog); // the apply function refuses once: the dialog stays
                QVERIFY(dialog->isVisible());
                clickAccept(dialog);
            },
            [&] {
                editReceiveTemplateSelection(templates, {"a"}, &m_window,
                                             [&](const QStringList &ids) {
                                                 applied << ids;
                                                 // The old count is compared: 0 > 0 refuses the first
                                                 // call, 1 > 0 accepts the second.
                                                 return refusals++ > 0;
                                             },
                                             "tcp1");
            });
        QVERIFY(seen);
        QCOMPARE(listed, (QStringList{"a", "b", "l"}));
        QVERIFY2(title.contains("更改接收模板 · tcp1|"), qPrintable(title));
        QVERIFY2(title.contains("未勾选时使用连接的解析设置。|"), qPrintable(title));
        QVERIFY2(problem.contains("重叠"), qPrintable(problem));
        // Two empty lists, one for each call. The pair with equal headers is missing since the
        // group check stopped it before the apply function.
        QCOMPARE(applied, (QList<QStringList>{{}, {}}));
    }

    void cancellingNeverApplies()
    {
        bool applied = false;
        QVERIFY(modaltest::withDialog(
            "receiveTemplateGroupDialog", [](QDialog *dialog) { dialog->reject(); },
            [&] {
                // The assignment does two jobs: it records the call and returns true as the
                // answer.
                editReceiveTemplateSelection(QJsonObject{{"a", lineTemplate("A")}}, {"a"}, &m_window,
                                             [&](const QStringList &) { return applied = true; }, "c");
            }));
        QVERIFY(!applied);
    }

    // Height depends on the number of templates and on the mode, while the width stays at 560 in
    // all rows.
    void dialogHeights_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("connection");
        QTest::addColumn<int>("height");
        QTest::newRow("10 templates, connection") << 10 << true << 500;
        QTest::newRow("one template, group") << 1 << false << 272;
        QTest::newRow("three, connection") << 3 << true << 362;
        QTest::newRow("six, group") << 6 << false << 480;
    }
    void dialogHeights()
    {
        QFETCH(int, count);
        QFETCH(bool, connection);
        QFETCH(int, height);
        QJsonObject templates;
        // Adding 10 keeps the headers at two whole bytes: i from 0 to 9 gives AA10 to AA19, where
        // AA0 to AA9 would have an odd number of digits.
        for (int i = 0; i < count; ++i)
            templates.insert(QString::number(i), hexTemplate(QStringLiteral("T%1").arg(i), QStringLiteral("AA%1").arg(i + 10), {}));
        QSize size;
        QVERIFY(modaltest::withDialog(
            "receiveTemplateGroupDialog",
            [&](QDialog *dialog) {
                // Measured while the dialog is open; the cast relies on the dialog being an
                // AppDialog.
                size = static_cast<AppDialog *>(dialog)->contentSize();
                dialog->reject();
            },
            [&] {
                editReceiveTemplateSelection(templates, {}, &m_window, [](const QStringList &) { return true; },
                                             connection ? "c" : "");
            }));
        QCOMPARE(size, QSize(560, height));
    }

    void summaryLines_data()
    {
        QTest::addColumn<QJsonObject>("entry");
        QTest::addColumn<QString>("summary"); // "-" for no summary line
        QTest::newRow("fixed length wins over the footer, checksum named")
            << kFixedWithFooter << "帧头 AA 01 · 固定 8 B · 和校验";
        // The header comes first, then what ends the frame; with neither length nor footer, that
        // is the idle time.
        QTest::newRow("no length field and no footer: idle time-out") << idleTemplate("Idle") << "帧头 AA 02 · 空闲 30 ms";
        // The bytes 0103 at offset 2 appear as "字节 2 = 01 03". The footer 55 AA is not set in this
        // row; it is the one hexTemplate supplies.
        QTest::newRow("footer, command bytes, no checksum")
            << hexTemplate("F", "AA", {}, QJsonObject{{"matchBytes", "0103"}, {"matchOffset", 2}})
            << "帧头 AA · 字节 2 = 01 03 · 帧尾 55 AA";
        // The footer is emptied so that the length field is what ends the frame.
        QTest::newRow("length field") << hexTemplate("L", "AA", {}, QJsonObject{{"lengthOffset", 1}, {"footer", ""}})
                                      << "帧头 AA · 读取长度字段";
        // Without footer, length or idle time nothing says where a frame ends, so the settings do
        // not make a HEX format and no line appears.
        QTest::newRow("not a HEX format") << hexTemplate("Bad", "AA", {}, QJsonObject{{"footer", ""}}) << "-";
        QTest::newRow("a text template, whose empty settings would read as HEX") << lineTemplate("Lines") << "-";
    }
    void summaryLines()
    {
        QFETCH(QJsonObject, entry);
        QFETCH(QString, summary);
        // Stays "-" when the label does not exist, which is what the last two rows expect. The
        // QVERIFY around withDialog makes sure this does not come from a dialog that failed to
        // open.
        QString shown = "-";
        QVERIFY(modaltest::withDialog(
            "receiveTemplateGroupDialog",
            [&](QDialog *dialog) {
                if (auto *label = dialog->findChild<SableQt::CaptionLabel *>("receiveTemplateSummary_x"))
                    shown = label->text();
                dialog->reject();
            },
            [&] {
                // Uses connection mode, because group mode lists HEX templates only and the text
                // template would have no row to look at.
                editReceiveTemplateSelection(QJsonObject{{"x", entry}}, {}, &m_window,
                                             [](const QStringList &) { return true; }, "c");
            }));
        QCOMPARE(shown, summary);
    }

    // A key is the member's percent-encoded id, a dot and the field. The id ends at the first
    // plain dot, so a dot inside an id has to be written as %2E.
    void groupMenuChecksTheMemberOfTheKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("checked");
        QTest::newRow("second member's key") << "b%20two.Temp" << QStringList{"b two"};
        QTest::newRow("empty key") << "" << QStringList{};
        QTest::newRow("a dotted id matches through %2E") << "a%2Ex.Temp" << QStringList{"a.x"};
        // Cut at the first dot, "a.x.Temp" gives "a". Member a.x exists as well but must not be
        // checked, even though the key also starts with its id.
        QTest::newRow("an unencoded dot ends the id") << "a.x.Temp" << QStringList{"a"};
        QTest::newRow("the bare prefix of a member without the dot") << "a.Temp" << QStringList{"a"};
    }
    void groupMenuChecksTheMemberOfTheKey()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, checked);
        // The last member has no id. It still gets a row, but an empty key must not match its
        // missing id; the "empty key" row covers that.
        const QJsonObject config{{"templates", QJsonArray{QJsonObject{{"id", "a"}, {"name", "A"}},
                                                          QJsonObject{{"id", "b two"}, {"name", "B"}},
                                                          QJsonObject{{"id", "a.x"}, {"name", "AX"}},
                                                          QJsonObject{{"name", "no id"}}}}};
        QStringList seenChecked;
        QStringList texts;
        // A start value that is neither an id nor empty, so an assignment that did not happen
        // cannot pass as a result.
        QString chosen = "unset";
        closeMenusLater();
        // chooseGroupTemplate blocks in the menu's own event loop, so the steps are queued before
        // the call and run from inside it.
        QTimer::singleShot(50, [&] {
            SableQt::RoundMenu *menu = visibleMenu();
            // On failure this leaves the lambda with the menu question unanswered; the timer set
            // by closeMenusLater then ends the wait.
            QVERIFY(menu);
            for (QAction *action : menu->menuActions()) {
                texts << action->text();
                if (action->isChecked())
                    seenChecked << action->data().toString();
            }
            // Choosing the second row returns exactly its id.
            menu->menuActions().at(1)->trigger();
        });
        chosen = chooseGroupTemplate(config, key, &m_window);
        // Rows keep the order of the config: sorted by name, AX would come ahead of B.
        QCOMPARE(texts, (QStringList{"A", "B", "AX", "no id"}));
        QCOMPARE(seenChecked, checked);
        QCOMPARE(chosen, QStringLiteral("b two"));
    }

    // Two different ways to end up with an empty result, which callers can treat alike.
    void groupMenuWithoutAChoice_data()
    {
        QTest::addColumn<int>("how"); // 0 Escape, 1 a row without id
        QTest::newRow("Escape") << 0;
        QTest::newRow("a row without id") << 1;
    }
    void groupMenuWithoutAChoice()
    {
        QFETCH(int, how);
        const QJsonObject config{{"templates", QJsonArray{QJsonObject{{"id", "a"}, {"name", "A"}},
                                                          QJsonObject{{"name", "no id"}}}}};
        // An empty result alone would prove little, as it is also the expected value; this flag
        // shows that a menu really was open.
        bool menuSeen = false;
        closeMenusLater();
        QTimer::singleShot(50, [&] {
            SableQt::RoundMenu *menu = visibleMenu();
            if (!menu)
                return;
            menuSeen = true;
            if (how == 0)
                QTest::keyClick(menu, Qt::Key_Escape);
            else
                menu->menuActions().at(1)->trigger();
        });
        // The key belongs to member a, so its row is the checked one. Even so the answer is empty:
        // without a choice the current member is not returned in its place.
        QCOMPARE(chooseGroupTemplate(config, "a.Temp", &m_window), QString());
        QVERIFY(menuSeen);
    }

private:
    // Lives as long as the test object, which QTEST_MAIN creates after the application; a QWidget
    // cannot be built before that.
    QWidget m_window;
};

// The moc file is included below because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestTemplateChoices)
#include "tst_templatechoices.moc"
