// The alarms page: adding and removing alarms, field edits and their undo steps, renames,
// the search and the filters, issues per alarm, the referenced points and the sound switch.
#include "core/project/project.h"
#include "kit/components/basic/checkbox.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "kit/components/view/itemviews.h"
#include "studio/logicpages/alarmspage.h"
#include "studio/logicpages/editsfixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include "kit/kittest.h"

using namespace vtl;
using editsfixture::arr;

namespace {

// A null argument leaves the "alarms" key out altogether, which is how a project that never had an
// alarm looks. That differs from passing "[]".
Project projectWith(const char *alarms)
{
    Project p;
    p.logic.insert("points", arr(R"([{"name":"Temp","initialValue":20},{"name":"Flow","initialValue":1}])"));
    if (alarms)
        p.logic.insert("alarms", arr(alarms));
    return p;
}

// The page on a designer stand-in, refreshed after every recorded edit with the issues the
// test hands it.
struct AlarmsFixture
{
    // The designer calls revised after a recorded edit and after an undo, so the page follows both
    // by itself. The callback reads issues at the time of the call: a test that changes f.issues
    // sees them at the next refresh. The window must be active because several tests check
    // hasFocus().
    explicit AlarmsFixture(const Project &start)
        : designer(start)
        , page(designer.edits_(), nullptr)
    {
        designer.revised = [this] { page.refresh(designer.project, issues); };
        page.refresh(designer.project, issues);
        page.resize(1000, 640);
        page.show();
        page.activateWindow();
        QVERIFY2(QTest::qWaitForWindowActive(&page), "page not active");
    }

    // Looks through the whole widget tree by object name. A missing name or a wrong type ends the
    // test program, so callers use the result without a null check.
    template <typename T>
    T *child(const char *name) const
    {
        T *widget = page.findChild<T *>(QLatin1String(name));
        if (!widget)
            qFatal("no child %s", name);
        return widget;
    }
    QTableWidget *table() const { return child<QTableWidget>("projectAlarms"); }
    // Reads the rows that exist in the table, hidden or not. The filter tests built on it
    // therefore expect a filtered alarm to have no row at all.
    QStringList shownIds() const
    {
        QStringList ids;
        for (int row = 0; row < table()->rowCount(); ++row)
            ids.append(table()->item(row, 0)->text());
        return ids;
    }
    // Comes from the project and not from the widgets, so it shows what was really written.
    QJsonArray alarms() const { return designer.project.logic.value("alarms").toArray(); }
    // QAbstractButton::click() does nothing on a disabled button, so a test may press a button
    // without an alarm selected and check that nothing happened.
    void click(const char *name) const { child<QAbstractButton>(name)->click(); }
    // This box is found by its caption, so the caption has to stay as written here, in the source
    // language.
    SableQt::CheckBox *ackBox() const
    {
        for (SableQt::CheckBox *box : page.findChildren<SableQt::CheckBox *>()) {
            if (box->text() == QStringLiteral("需要确认"))
                return box;
        }
        qFatal("no acknowledgement box");
    }

    // The order of these members matters: the page is built from the designer's edit functions,
    // which point back at the designer, so the designer has to be constructed first and destroyed
    // last.
    editsfixture::Designer designer;
    ProjectIssues issues;
    AlarmsPage page;
};

} // namespace

// Each test builds its own project and page, so no test depends on what another left behind. The
// usual path is an action on a widget, the page's call to the designer's edit function, the
// recorded project and the refresh; the checks then look at the project, the undo steps and the
// widgets. A slot ending in _data supplies the rows for the slot of the same name.
class TestAlarmsPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    void addsNumberedAlarmsAndSelectsTheNewOne()
    {
        AlarmsFixture f(projectWith(nullptr));
        // With no alarm selected the fields are disabled.
        QVERIFY(!f.child<QWidget>("alarmId")->isEnabled());
        f.click("addAlarm");
        f.click("addAlarm");
        QCOMPARE(f.alarms().size(), 2);
        for (const QJsonValue &value : f.alarms()) {
            const QJsonObject alarm = value.toObject();
            QCOMPARE(alarm.value("condition").toString(), QStringLiteral("False"));
            QCOMPARE(alarm.value("level").toInt(), 2);
            // The default passed to toBool is the opposite of the expected value, so a missing key
            // fails here instead of passing as true.
            QCOMPARE(alarm.value("ackRequired").toBool(false), true);
            QVERIFY(!alarm.contains("text"));
        }
        QCOMPARE(f.shownIds(), (QStringList{"Alarm1", "Alarm2"}));
        QCOMPARE(f.page.currentAlarmId(), QStringLiteral("Alarm2"));
        QCOMPARE(f.table()->currentRow(), 1);
        QCOMPARE(f.child<QLineEdit>("alarmId")->text(), QStringLiteral("Alarm2"));
        QVERIFY(f.child<QLineEdit>("alarmId")->hasFocus());
        // Two additions in a row are two steps, so one undo takes back one alarm and adding does
        // not merge the way typing does.
        QCOMPARE(f.designer.undoSteps(), 2);
        // A gap is not refilled: the next name counts on from the names in use.
        f.designer.project.logic.insert("alarms", arr(R"([{"id":"Alarm1"},{"id":"Alarm3"}])"));
        // The list was put into the project directly, past the edit function, so revised was not
        // called and the page has to be refreshed by hand. With Alarm1 and Alarm3 in use, the
        // click then gives Alarm2.
        f.page.refresh(f.designer.project, {});
        f.click("addAlarm");
        QCOMPARE(f.page.currentAlarmId(), QStringLiteral("Alarm2"));
    }

    // Each row sets one filter that would hide a fresh alarm. It is named Alarm1, so "zzz" misses
    // it; its level is 2, so level 1 does; it needs acknowledgement, so entry 2 does; and the
    // fixture's issue list is empty, so it has no issue to show.
    void addingClearsTheFilters_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("ack");
        QTest::addColumn<bool>("onlyIssues");
        QTest::newRow("search") << "zzz" << 0 << 0 << false;
        QTest::newRow("level 1") << "" << 1 << 0 << false;
        QTest::newRow("no acknowledgement") << "" << 0 << 2 << false;
        QTest::newRow("issues only") << "" << 0 << 0 << true;
    }
    void addingClearsTheFilters()
    {
        QFETCH(QString, search);
        QFETCH(int, level);
        QFETCH(int, ack);
        QFETCH(bool, onlyIssues);
        AlarmsFixture f(projectWith(R"([{"id":"Old","condition":"True","level":3}])"));
        f.child<QLineEdit>("alarmSearch")->setText(search);
        f.child<SableQt::ComboBox>("alarmFilterLevel")->setCurrentIndex(level);
        f.child<SableQt::ComboBox>("alarmFilterAck")->setCurrentIndex(ack);
        f.child<QCheckBox>("alarmsOnlyIssues")->setChecked(onlyIssues);
        f.click("addAlarm");
        QCOMPARE(f.child<QLineEdit>("alarmSearch")->text(), QString());
        QCOMPARE(f.child<SableQt::ComboBox>("alarmFilterLevel")->currentIndex(), 0);
        QCOMPARE(f.child<SableQt::ComboBox>("alarmFilterAck")->currentIndex(), 0);
        QVERIFY(!f.child<QCheckBox>("alarmsOnlyIssues")->isChecked());
        // Old is back as well, which shows that the filters were really lifted and the new alarm
        // was not just let through them.
        QCOMPARE(f.shownIds(), (QStringList{"Old", "Alarm1"}));
        QCOMPARE(f.page.currentAlarmId(), QStringLiteral("Alarm1"));
    }

    // Follows the designer's merge rule through six steps. The five keys of T["Te share one key
    // and make step 1; the acknowledgement box makes step 2. The rest of the condition makes step
    // 3, because the box came in between and the newest key is no longer the condition's.
    void typingMergesPerFieldAndTogglesSplit()
    {
        AlarmsFixture f(projectWith(R"([{"id":"A","condition":""},{"id":"B","condition":""}])"));
        f.page.selectAlarm("A", "condition");
        auto *condition = f.child<QLineEdit>("alarmCondition");
        // selectAlarm puts the focus in the field named by its second argument; an empty name, as
        // used in other tests, asks for none.
        QVERIFY(condition->hasFocus());
        QTest::keyClicks(condition, "T[\"Te");
        QCOMPARE(f.designer.undoSteps(), 1);
        f.ackBox()->click();
        QCOMPARE(f.designer.undoSteps(), 2);
        QTest::keyClicks(condition, "mp\"] > 5");
        QCOMPARE(f.designer.undoSteps(), 3);
        QCOMPARE(f.alarms().at(0).toObject().value("condition").toString(), QStringLiteral("T[\"Temp\"] > 5"));
        QCOMPARE(f.alarms().at(0).toObject().value("ackRequired").toBool(), false);
        // The refreshes between the keys left the cursor where the user typed.
        QCOMPARE(condition->cursorPosition(), condition->text().size());
        // Another field of the same alarm, or the same field of another alarm, is a new step.
        QTest::keyClicks(f.child<QLineEdit>("alarmText"), "hot");
        QCOMPARE(f.designer.undoSteps(), 4);
        f.page.selectAlarm("B", "condition");
        QTest::keyClicks(f.child<QLineEdit>("alarmCondition"), "1");
        QCOMPARE(f.designer.undoSteps(), 5);
        QCOMPARE(f.alarms().at(1).toObject().value("condition").toString(), QStringLiteral("1"));
        // The level box merges too and writes the number.
        f.child<QSpinBox>("alarmLevel")->setValue(3);
        // Both values change the same field of the same alarm, so the second replaces the first:
        // the count goes from 5 to 6 and not to 7, and the stored level is the last one, 1.
        f.child<QSpinBox>("alarmLevel")->setValue(1);
        QCOMPARE(f.designer.undoSteps(), 6);
        QCOMPARE(f.alarms().at(1).toObject().value("level").toInt(), 1);
    }

    // Names are compared after trimming. " A " is therefore the alarm's own name, which is neither
    // a change nor a clash, while three blanks come down to an empty name and are refused.
    void renamesOrRefuses_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("refused");
        QTest::newRow("new name, trimmed") << "  Hot  " << "Hot" << false;
        QTest::newRow("another alarm's name") << "B" << "A" << true;
        QTest::newRow("blanks") << "   " << "A" << true;
        QTest::newRow("own name with blanks") << " A " << "A" << false;
    }
    void renamesOrRefuses()
    {
        QFETCH(QString, typed);
        QFETCH(QString, id);
        QFETCH(bool, refused);
        AlarmsFixture f(projectWith(R"([{"id":"A","condition":"True"},{"id":"B"}])"));
        f.page.selectAlarm("A", "id");
        auto *name = f.child<QLineEdit>("alarmId");
        name->setText(typed);
        // setText() does not emit editingFinished, so the test emits it in place of Enter or a
        // loss of focus. Until then the typed name is not committed.
        Q_EMIT name->editingFinished();
        QCOMPARE(f.alarms().at(0).toObject().value("id").toString(), id);
        QCOMPARE(f.page.currentAlarmId(), id);
        QCOMPARE(f.designer.undoSteps(), id == QLatin1String("A") ? 0 : 1);
        auto *issue = f.child<QLabel>("alarmIssues");
        // The fixture passes no issues, so any text in this label comes from the refusal itself.
        QCOMPARE(issue->text(), refused ? QStringLiteral("报警名称不能为空或重复") : QString());
        if (refused)
            QCOMPARE(name->text(), QStringLiteral("A"));
    }

    // The numbers are entries of the filter boxes, with 0 for no filter. For acknowledgement, 1 is
    // required and 2 is not required. Pump has neither level nor ackRequired and so stands for the
    // defaults: it is found under level 2 and under acknowledgement required.
    void searchesAndFilters_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("ack");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("everything") << "" << 0 << 0 << QStringList{"Pump", "Tank", "Door"};
        QTest::newRow("name, any case") << "PUMP" << 0 << 0 << QStringList{"Pump"};
        QTest::newRow("condition") << "flow" << 0 << 0 << QStringList{"Tank"};
        QTest::newRow("message") << "open" << 0 << 0 << QStringList{"Door"};
        // Door has level 3 and still does not match, since the search covers name, condition and
        // message but not the level.
        QTest::newRow("not the level") << "3" << 0 << 0 << QStringList{};
        QTest::newRow("level 1") << "" << 1 << 0 << QStringList{"Tank"};
        QTest::newRow("level 2 by default") << "" << 2 << 0 << QStringList{"Pump"};
        QTest::newRow("acknowledgement required, missing counts") << "" << 0 << 1 << QStringList{"Pump", "Tank"};
        QTest::newRow("no acknowledgement") << "" << 0 << 2 << QStringList{"Door"};
    }
    void searchesAndFilters()
    {
        QFETCH(QString, search);
        QFETCH(int, level);
        QFETCH(int, ack);
        QFETCH(QStringList, shown);
        AlarmsFixture f(projectWith(R"([
            {"id":"Pump","condition":"T['Temp'] > 80","text":"Pump hot"},
            {"id":"Tank","condition":"T['Flow'] < 1","level":1,"ackRequired":true},
            {"id":"Door","condition":"True","text":"Door open","level":3,"ackRequired":false}])"));
        f.child<QLineEdit>("alarmSearch")->setText(search);
        f.child<SableQt::ComboBox>("alarmFilterLevel")->setCurrentIndex(level);
        f.child<SableQt::ComboBox>("alarmFilterAck")->setCurrentIndex(ack);
        QCOMPARE(f.shownIds(), shown);
    }

    void issuesShowAndFilter()
    {
        AlarmsFixture f(projectWith(R"([{"id":"A","level":7},{"id":"B"}])"));
        // The third issue carries the id "B", the same as the second alarm, but belongs to a data
        // point. The page has to match the kind as well as the id, or the alarm would show an
        // issue that is not its own.
        f.issues = {ProjectIssue{"alarm.level", ProjectIssue::Alarm, "A", "level", "", "A · bad level"},
                    ProjectIssue{"alarm.condition", ProjectIssue::Alarm, "A", "condition", "", "A · no condition"},
                    ProjectIssue{"point.missing", ProjectIssue::DataPoint, "B", "", "", "not an alarm's"}};
        f.page.refresh(f.designer.project, f.issues);
        // Both issues appear in stored order, one per line, on all five cells of the row, so the
        // tool tip is the same wherever the mouse rests.
        for (int column = 0; column < 5; ++column)
            QCOMPARE(f.table()->item(0, column)->toolTip(), QStringLiteral("A · bad level\nA · no condition"));
        QCOMPARE(f.table()->item(1, 0)->toolTip(), QString());
        // A level out of range is shown as stored; the box clamps it without writing.
        QCOMPARE(f.table()->item(0, 2)->text(), QStringLiteral("7"));
        f.page.selectAlarm("A", QString());
        QCOMPARE(f.child<QSpinBox>("alarmLevel")->value(), 3);
        // edits counts calls to the edit function before the designer compares the projects. Zero
        // therefore means that showing 7 as 3 did not even attempt a write; undoSteps() would not
        // reveal an attempt that changed nothing.
        QCOMPARE(f.designer.edits, 0);
        f.child<QCheckBox>("alarmsOnlyIssues")->setChecked(true);
        QCOMPARE(f.shownIds(), QStringList{"A"});
    }

    void listsReferencedPoints()
    {
        AlarmsFixture f(projectWith(R"([{"id":"A","condition":"T['Flow'] > 1 and T['Temp'] < T['Flow']"}])"));
        QSignalSpy requested(&f.page, &AlarmsPage::pointRequested);
        f.page.selectAlarm("A", QString());
        auto *list = f.page.findChild<SableQt::ListWidget *>();
        // Flow is used twice in the condition and listed once, and the points stand in the order
        // in which they first appear.
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(0)->text(), QStringLiteral("Flow"));
        QCOMPARE(list->item(1)->text(), QStringLiteral("Temp"));
        const QRect rect = list->visualItemRect(list->item(1));
        // Item views take mouse events on their viewport, and visualItemRect() gives its rectangle
        // in viewport coordinates, so the click goes there and not to the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(requested.count(), 1);
        QCOMPARE(requested.first().first().toString(), QStringLiteral("Temp"));
        // Typing another condition rewrites the list in place.
        f.child<QLineEdit>("alarmCondition")->setText("T[\"Temp\"]");
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), QStringLiteral("Temp"));
    }

    void removesTheSelectedAlarm()
    {
        AlarmsFixture f(projectWith(R"([{"id":"A"},{"id":"B"}])"));
        // Nothing is selected yet, so this must not fall back to the first or last alarm.
        f.click("removeAlarm");
        QCOMPARE(f.designer.edits, 0);
        f.page.selectAlarm("B", QString());
        f.click("removeAlarm");
        QCOMPARE(f.shownIds(), QStringList{"A"});
        // After a removal no neighbour takes over the selection, so a second click on the button
        // can't delete another alarm unnoticed.
        QCOMPARE(f.table()->currentRow(), -1);
        QCOMPARE(f.page.currentAlarmId(), QString());
        QVERIFY(!f.child<QWidget>("alarmCondition")->isEnabled());
        // undo() puts the previous project back and calls revised, and that refresh alone brings
        // the row back.
        f.designer.undo();
        QCOMPARE(f.shownIds(), (QStringList{"A", "B"}));
    }

    void switchesTheSound()
    {
        AlarmsFixture f(projectWith(nullptr));
        auto *sound = f.child<QCheckBox>("alarmSound");
        QVERIFY(!sound->isChecked());
        QCOMPARE(f.designer.edits, 0);
        sound->click();
        // Comparing with a QJsonValue checks the type too: the switch must store the boolean true,
        // not a number or a text.
        QCOMPARE(f.designer.project.logic.value("soundEnabled"), QJsonValue(true));
        QCOMPARE(f.designer.undoSteps(), 1);
        // A refresh with the switch on writes nothing back.
        f.page.refresh(f.designer.project, {});
        QCOMPARE(f.designer.edits, 1);
        f.designer.undo();
        QVERIFY(!sound->isChecked());
    }

    // A name still being typed when the page goes is neither committed nor read from the
    // half-destroyed page.
    void closingWithATypedNameWritesNothing()
    {
        // The designer is used without AlarmsFixture here because the page has to be deleted in
        // the middle of the test, while the designer lives on to be asked for its count.
        editsfixture::Designer designer(projectWith(R"([{"id":"A"}])"));
        auto *page = new AlarmsPage(designer.edits_(), nullptr);
        designer.revised = [&] { page->refresh(designer.project, {}); };
        page->refresh(designer.project, {});
        page->show();
        page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page));
        page->selectAlarm("A", "id");
        auto *name = page->findChild<QLineEdit *>("alarmId");
        QVERIFY(name->hasFocus());
        name->setText("B");
        // The callback refers to the page, so it is cleared before the page is deleted. A name
        // committed during destruction would still raise edits, which is what the last check looks
        // at.
        designer.revised = nullptr;
        delete page;
        QCOMPARE(designer.edits, 0);
    }

    void fieldsDoNothingWithoutAnAlarm()
    {
        AlarmsFixture f(projectWith(R"([{"id":"A"}])"));
        // setText() and setValue() emit their change signals on disabled widgets too, so the page
        // itself has to ignore them when no alarm is selected.
        f.child<QLineEdit>("alarmCondition")->setText("True");
        f.child<QSpinBox>("alarmLevel")->setValue(3);
        QCOMPARE(f.designer.edits, 0);
    }
};

// Supplies main() with a QApplication and runs the slots. The class with Q_OBJECT is defined in
// this .cpp file, so its moc output has to be included below.
QTEST_MAIN(TestAlarmsPage)
#include "tst_alarmspage.moc"
