// The page rows of a tab container: which buttons a page may use, moving and deleting pages
// with the automation rules that name them, renaming, the start page and the page selector,
// and a seeded run that holds the rules' pages against the pages the container's children
// end up on.
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "studio/property/formrules.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include "kit/kittest.h"
#include "studio/designer/designertestkit.h"
#include "studio/property/paneltestkit.h"

using namespace vtl;
using paneltest::Panel;

namespace {

// Builds the scene for most tests: the container under test and a second one, "other", whose rules
// must not follow the first one's pages. A line break in names must be written as \\n so that JSON
// decodes it; "A\\nB" gives two pages. The text in extra goes straight after tabNames, so it has
// to begin with a comma.
QByteArray tabs(const QString &names, const QString &extra = QString())
{
    return QStringLiteral(R"([{"id":"tabs","type":"TabWidget","geometry":{"x":0,"y":0,"w":400,"h":300},
        "properties":{"tabNames":"%1"%2}},
        {"id":"other","type":"TabWidget","geometry":{"x":420,"y":0,"w":200,"h":200},"properties":{"tabNames":"X\nY\nZ"}}])")
        .arg(names, extra)
        .toUtf8();
}

// Searches the form as it is now. A rebuild replaces the form, so a button found earlier must not
// be used after events have run.
QAbstractButton *button(const Panel &panel, const char *name)
{
    return panel.editor.form->findChild<QAbstractButton *>(QLatin1String(name));
}

// Passing an undefined page leaves tabIndex out altogether, which is not the same as a rule on
// page 0.
QJsonObject rule(const QString &trigger, const QString &container, const QJsonValue &page)
{
    QJsonObject object{{"trigger", trigger}, {"tabWidgetId", container}, {"actions", QJsonArray()}};
    if (!page.isUndefined())
        object.insert(QStringLiteral("tabIndex"), page);
    return object;
}

QList<int> ruleIndexes(const Project &project)
{
    QList<int> indexes;
    // The value -99 marks a rule without a numeric tabIndex. It must differ from -1, which is what
    // a rule gets when its page is deleted.
    for (const QJsonValue &value : project.logic.value(QStringLiteral("rules")).toArray())
        indexes << value.toObject().value(QStringLiteral("tabIndex")).toInt(-99);
    return indexes;
}

} // namespace

// The tests press the real buttons of the panel's form and compare the container's pages with the
// rules in the project. Page changes rebuild the form later, from the event loop, so the tests let
// events run before they read the form again.
class TestTabPages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        designertest::quietSizeHintWarnings();
    }

    void buttonsPerPage_data()
    {
        QTest::addColumn<QString>("names");
        QTest::addColumn<int>("page");
        QTest::addColumn<QList<bool>>("enabled"); // add, remove, previous, next
        // The last page can be neither deleted nor moved; only adding is left.
        QTest::newRow("one page") << "A" << 0 << QList<bool>{true, false, false, false};
        QTest::newRow("first of three") << "A\\nB\\nC" << 0 << QList<bool>{true, true, false, true};
        QTest::newRow("middle of three") << "A\\nB\\nC" << 1 << QList<bool>{true, true, true, true};
        QTest::newRow("last of three") << "A\\nB\\nC" << 2 << QList<bool>{true, true, true, false};
    }
    void buttonsPerPage()
    {
        QFETCH(QString, names);
        QFETCH(int, page);
        QFETCH(QList<bool>, enabled);
        Panel panel(tabs(names));
        CanvasItem *item = panel.select(QStringLiteral("tabs"));
        item->setEditorPage(page);
        // Lets the form catch up with the new page before its buttons are read.
        QCoreApplication::processEvents();
        const QList<bool> have{button(panel, "addTabPage")->isEnabled(), button(panel, "removeTabPage")->isEnabled(),
                               button(panel, "moveTabPagePrevious")->isEnabled(),
                               button(panel, "moveTabPageNext")->isEnabled()};
        QCOMPARE(have, enabled);
        // The field shows the name of the edited page alone, although the property holds all the
        // names.
        QCOMPARE(panel.editorAs<SableQt::LineEdit>(QStringLiteral("tabNames"))->text(),
                 item->tabPageNames().at(page));
    }

    // Only rules of this container with a page trigger or a period follow its pages.
    void pageActionsRemapRules_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("after");
        // Rules: enter@0, enter@1, enter@2, leave@1, periodic@1, other container enter@1,
        // value trigger@1, enter without index, enter@7.
        QTest::newRow("B forward in A, B, C") << "previous" << 1 << QStringList{"B", "A", "C"}
                                              << QList<int>{1, 0, 2, 0, 0, 1, 1, -1, -1};
        // B goes from 1 to 2 and C from 2 to 1, so rules on these pages swap numbers and page 0
        // stays. The rule of the other container and the value trigger keep their 1. The rule
        // without an index and the one on page 7 name no existing page and become -1.
        QTest::newRow("B back in A, B, C") << "next" << 1 << QStringList{"A", "C", "B"}
                                           << QList<int>{0, 2, 1, 2, 2, 1, 1, -1, -1};
        // Rules on the deleted page get -1 and the page behind it moves up from 2 to 1.
        QTest::newRow("delete page 1") << "remove" << 1 << QStringList{"A", "C"}
                                       << QList<int>{0, -1, 1, -1, -1, 1, 1, -1, -1};
        QTest::newRow("delete page 0") << "remove" << 0 << QStringList{"B", "C"}
                                       << QList<int>{-1, 0, 1, 0, 0, 1, 1, -1, -1};
        // Adding doesn't touch the rules at all: the missing index stays missing, read here as
        // -99, and 7 stays 7. The new page is named after its number, 4.
        QTest::newRow("add keeps every page") << "add" << 1 << QStringList{"A", "B", "C", "页面4"}
                                              << QList<int>{0, 1, 2, 1, 1, 1, 1, -99, 7};
    }
    void pageActionsRemapRules()
    {
        QFETCH(QString, action);
        QFETCH(int, page);
        QFETCH(QStringList, names);
        QFETCH(QList<int>, after);
        Panel panel(tabs(QStringLiteral("A\\nB\\nC")));
        // The nine rules stand in the same order as the expected numbers, since ruleIndexes
        // returns them by position.
        panel.project.logic.insert(
            QStringLiteral("rules"),
            QJsonArray{rule("pageEnter", "tabs", 0), rule("pageEnter", "tabs", 1), rule("pageEnter", "tabs", 2),
                       rule("pageLeave", "tabs", 1), rule("periodic", "tabs", 1), rule("pageEnter", "other", 1),
                       rule("valueChanged", "tabs", 1), rule("pageEnter", "tabs", QJsonValue::Undefined),
                       rule("pageEnter", "tabs", 7)});
        CanvasItem *item = panel.select(QStringLiteral("tabs"));
        item->setEditorPage(page);
        QCoreApplication::processEvents();
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        const QByteArray name = action == QLatin1String("previous") ? "moveTabPagePrevious"
                              : action == QLatin1String("next")     ? "moveTabPageNext"
                              : action == QLatin1String("remove")   ? "removeTabPage"
                                                                    : "addTabPage";
        QAbstractButton *clicked = button(panel, name.constData());
        // The QPointer turns null when the old form is destroyed, so a new form at the same
        // address can't be mistaken for it.
        QPointer<QWidget> oldForm = panel.editor.form;
        clicked->click();
        // The form is rebuilt after the click, not inside it.
        QCOMPARE(panel.editor.form, oldForm.data());
        // Pages and rules change together under one signal, and that signal carries an empty text,
        // not the container's id.
        QCOMPARE(modified.count(), 1);
        QCOMPARE(modified.first().first().toString(), QString());
        QCOMPARE(item->tabPageNames(), names);
        QCOMPARE(ruleIndexes(panel.project), after);
        // Waits in the event loop for the delayed rebuild; only the new form's page selector has
        // the new number of entries.
        QTRY_VERIFY(panel.editor.form != oldForm.data());
        QCOMPARE(panel.editorAs<SableQt::ComboBox>(QStringLiteral("editorPage"))->count(), names.size());
    }

    // Pages move without rules to follow: the logic gains no "rules" of its own.
    void movingWithoutRules()
    {
        Panel panel(tabs(QStringLiteral("A\\nB")));
        // The logic holds something other than rules, so the comparison after the move shows both
        // that it is kept and that nothing is added.
        panel.project.logic = QJsonObject{{"points", QJsonArray()}};
        CanvasItem *item = panel.select(QStringLiteral("tabs"));
        button(panel, "moveTabPageNext")->click();
        QCOMPARE(item->tabPageNames(), (QStringList{"B", "A"}));
        QCOMPARE(panel.project.logic, (QJsonObject{{"points", QJsonArray()}}));
        QCoreApplication::processEvents();

        // Page buttons must also work with no project set, when there are no rules to look for.
        panel.editor.project = nullptr;
        panel.editor.rebuild();
        // The moved page A is still the edited one.
        button(panel, "removeTabPage")->click();
        // Page A moved from 0 to 1 and the edited page went with it. Had it stayed at 0, the
        // button would have deleted B.
        QCOMPARE(item->tabPageNames(), QStringList{"B"});
    }

    void refusedActionsSayNothing()
    {
        Panel panel(tabs(QStringLiteral("A\\nB")));
        panel.project.logic.insert(QStringLiteral("rules"), QJsonArray{rule("pageEnter", "tabs", 0)});
        panel.select(QStringLiteral("tabs"));
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        // Disabled buttons do nothing when clicked; the actions themselves refuse too.
        panel.editor.remapTabRuleIndexes(0, 2, 0);
        // Moving page 0 of two to place 0 changes no number, so the rule stays as it is and no
        // signal is sent.
        QCOMPARE(ruleIndexes(panel.project), QList<int>{0});
        QCOMPARE(modified.count(), 0);
    }

    void renaming_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("signals");
        // Blanks around a typed name are cut off before it is stored, and only the edited page's
        // name changes in the list.
        QTest::newRow("a new name") << "  Motor  " << "Motor" << "A\nMotor\nC" << 1;
        // An empty name is refused: the field shows the old one again and no signal is sent.
        QTest::newRow("blank restores") << "   " << "B" << "A\nB\nC" << 0;
        QTest::newRow("same name") << "B" << "B" << "A\nB\nC" << 0;
    }
    void renaming()
    {
        QFETCH(QString, typed);
        QFETCH(QString, field);
        QFETCH(QString, stored);
        QFETCH(int, signals);
        Panel panel(tabs(QStringLiteral("A\\nB\\nC")));
        CanvasItem *item = panel.select(QStringLiteral("tabs"));
        item->setEditorPage(1);
        QCoreApplication::processEvents();
        auto *edit = panel.editorAs<SableQt::LineEdit>(QStringLiteral("tabNames"));
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        edit->setText(typed);
        // Setting the text from code doesn't count as finished editing in Qt, so the signal that
        // stores the name is emitted by hand.
        Q_EMIT edit->editingFinished();
        QCOMPARE(modified.count(), signals);
        QCOMPARE(item->property(QStringLiteral("tabNames")).toString(), stored);
        QCoreApplication::processEvents();
        // The field is looked up again, because the rename may have led to a new form with a new
        // field.
        QCOMPARE(panel.editorAs<SableQt::LineEdit>(QStringLiteral("tabNames"))->text(), field);
    }

    void startPage_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<int>("shown");
        // A number past the end is shown as the last page: three pages end at index 2.
        QTest::newRow("7 of three") << R"(,"currentTab":7)" << 2;
        QTest::newRow("negative") << R"(,"currentTab":-3)" << 0;
        // A start page stored as text is still read as a number.
        QTest::newRow("text") << R"(,"currentTab":"1")" << 1;
        QTest::newRow("missing") << "" << 0;
    }
    void startPage()
    {
        QFETCH(QString, extra);
        QFETCH(int, shown);
        Panel panel(tabs(QStringLiteral("A\\nB\\nC"), extra));
        panel.select(QStringLiteral("tabs"));
        QCOMPARE(panel.editorAs<SableQt::ComboBox>(QStringLiteral("currentTab"))->currentIndex(), shown);
    }

    // The selector edits a page of the canvas, the start page is the Runtime's: neither
    // touches the other, and the start page is stored as a number.
    void selectorAndStartPageStayApart()
    {
        Panel panel(tabs(QStringLiteral("A\\nB\\nC"), QStringLiteral(R"(,"currentTab":0)")));
        CanvasItem *item = panel.select(QStringLiteral("tabs"));
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        // Choosing a page to edit changes only what the canvas shows. The start page stays 0 and
        // nothing is reported as modified.
        panel.editorAs<SableQt::ComboBox>(QStringLiteral("editorPage"))->setCurrentIndex(2);
        QCOMPARE(item->editorPage(), 2);
        QCOMPARE(item->property(QStringLiteral("currentTab")), QJsonValue(0));
        QCOMPARE(modified.count(), 0);
        // The selector is fetched anew on each try, since the form may be replaced while the test
        // waits.
        QTRY_COMPARE(panel.editorAs<SableQt::ComboBox>(QStringLiteral("editorPage"))->currentIndex(), 2);

        panel.editorAs<SableQt::ComboBox>(QStringLiteral("currentTab"))->setCurrentIndex(1);
        QCOMPARE(item->editorPage(), 2);
        const QJsonValue stored = item->properties().value(QStringLiteral("currentTab"));
        // Checked before toInt, because the type matters here: the index must be stored as a JSON
        // number, not as text.
        QVERIFY(stored.isDouble());
        QCOMPARE(stored.toInt(), 1);
        QCOMPARE(modified.count(), 1);
    }

    void pageOrder_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("target");
        // The order lists, for each new place, the page that was there before: {1, 0, 2} puts old
        // page 1 first.
        QTest::addColumn<QList<int>>("order");
        QTest::newRow("move forward") << 1 << 3 << 0 << QList<int>{1, 0, 2};
        // The pages in between close the gap: page 0 goes behind 3, so 1, 2 and 3 each move up one
        // place.
        QTest::newRow("move to the end") << 0 << 4 << 3 << QList<int>{1, 2, 3, 0};
        // A target of -1 deletes the page, so its number is missing and the list is one shorter.
        QTest::newRow("delete") << 1 << 3 << -1 << QList<int>{0, 2};
        QTest::newRow("same place") << 2 << 3 << 2 << QList<int>{0, 1, 2};
        // A page that doesn't exist leaves the order as it was, even with the delete target.
        QTest::newRow("page out of range") << 5 << 3 << -1 << QList<int>{0, 1, 2};
    }
    void pageOrder()
    {
        QFETCH(int, page);
        QFETCH(int, count);
        QFETCH(int, target);
        QFETCH(QList<int>, order);
        QCOMPARE(tabPageOrder(page, count, target), order);
    }

    // Random moves and deletes through the panel: every rule keeps pointing at the page
    // where the container's child that started beside it now lies (a deleted page: -1).
    void rulesFollowThePagesLikeTheChildren()
    {
        // A new seed is drawn for each run of the test and printed with a failure; putting it here
        // again repeats the same steps.
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        for (int run = 0; run < 20; ++run) {
            // Gives 2 to 6 pages, so at least one of them can always be deleted.
            const int count = 2 + int(random.bounded(5));
            QStringList names;
            QJsonArray children;
            QJsonArray rules;
            for (int i = 0; i < count; ++i) {
                names << QStringLiteral("P%1").arg(i);
                // Page i starts with child c<i> and rule i, so the child's later tabIndex is the
                // number that the rule must have.
                children.append(QJsonObject{{"id", QStringLiteral("c%1").arg(i)}, {"type", "Label"}, {"tabIndex", i},
                                            {"geometry", QJsonObject{{"x", 10}, {"y", 10}, {"w", 60}, {"h", 20}}}});
                // Page triggers and periods take turns, so both kinds of rule that follow pages
                // are covered.
                rules.append(rule(i % 2 ? "periodic" : "pageEnter", "tabs", i));
            }
            QJsonObject container{{"id", "tabs"},
                                  {"type", "TabWidget"},
                                  {"geometry", QJsonObject{{"x", 0}, {"y", 0}, {"w", 400}, {"h", 300}}},
                                  {"properties", QJsonObject{{"tabNames", names.join(QLatin1Char('\n'))}}},
                                  {"children", children}};
            Panel panel(QJsonDocument(QJsonArray{container}).toJson());
            panel.project.logic.insert(QStringLiteral("rules"), rules);
            CanvasItem *item = panel.select(QStringLiteral("tabs"));
            // Remembers which rules still have a page. Each starts as true and is only ever set to
            // false.
            QList<bool> alive(count, true);
            // Stops early when one page is left, since from then on no page can be deleted or
            // moved.
            for (int step = 0; step < 6 && item->tabPageNames().size() > 1; ++step) {
                const int pages = int(item->tabPageNames().size());
                item->setEditorPage(int(random.bounded(pages)));
                // Rebuilds the form for the chosen page, so the button found next is the current
                // one and is enabled or disabled to match.
                QCoreApplication::processEvents();
                const int kind = int(random.bounded(3));
                const char *name = kind == 0 ? "removeTabPage" : kind == 1 ? "moveTabPagePrevious" : "moveTabPageNext";
                // The choice may hit a disabled button, such as "previous" on the first page. The
                // click then does nothing, and the comparison must hold all the same.
                QAbstractButton *clicked = button(panel, name);
                // Children of a deleted page move to its neighbour; rules say -1 for them.
                clicked->click();
                QCoreApplication::processEvents();
                const QList<int> indexes = ruleIndexes(panel.project);
                for (int i = 0; i < count; ++i) {
                    CanvasItem *child = panel.scene.itemById(QStringLiteral("c%1").arg(i));
                    // A child outlives its page, so it must still be found after any deletion.
                    QVERIFY(child);
                    // From here the rule and the child part ways: the child lies on a neighbouring
                    // page, while the rule keeps -1. Their numbers are no longer compared.
                    if (indexes.at(i) == -1) {
                        alive[i] = false;
                        continue;
                    }
                    // A rule once set to -1 must stay there; a later move must not give it a page
                    // again.
                    QVERIFY2(alive.at(i), qPrintable(QStringLiteral("seed %1: a deleted page came back").arg(seed)));
                    QVERIFY2(indexes.at(i) == child->tabIndex(),
                             qPrintable(QStringLiteral("seed %1, run %2, step %3, rule %4: rule %5, child %6")
                                            .arg(seed)
                                            .arg(run)
                                            .arg(step)
                                            .arg(i)
                                            .arg(indexes.at(i))
                                            .arg(child->tabIndex())));
                }
            }
        }
    }
};

QTEST_MAIN(TestTabPages)
#include "tst_tabpages.moc"
