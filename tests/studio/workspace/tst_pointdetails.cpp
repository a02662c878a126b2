// The details panel of the data points page: one point's name, group, unit, value source,
// parameter type and initial value, its upstream and downstream references, and the batch
// editor of several points. Each write is checked in the project the test holds, with the
// merge key it came with.
#include "core/project/datapoints.h"
#include "kit/components/basic/checkbox.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/editablecombobox.h"
#include "kit/components/edit/spinbox.h"
#include "studio/review/projectreview.h"
#include "studio/workspace/modaltestkit.h"
#include "studio/workspace/pointdetails.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include "kit/kittest.h"
#include "tests/studio/workspace/workspacetestkit.h"
#include "tests/studio/countededits.h"

using namespace vtl;
using workspacetest::arr;

namespace {

// The project held by the test; after every edit the panel is shown the result, as the page
// does.
struct DetailsFixture : countededits::Store
{
    // The points go straight into the project, not through an edit, so the counted keys are still
    // empty when a test starts. Nothing is selected here: a test calls show() first, because the
    // constructor only builds the panel and its window.
    explicit DetailsFixture(const char *points, const char *widgets = "[]")
    {
        project.widgets = arr(widgets);
        project.logic.insert(QStringLiteral("points"), arr(points));
        // This closes the loop the tests rely on: an edit changes the project, and the panel is
        // then filled again for the same selection. The lambda holds this, so the fixture has to
        // stay where it was built and must not be copied or moved.
        changed = [this] { show(selection); };
        window.resize(600, 900);
        details = new PointDetails(edits(), &window);
        details->resize(600, 900);
        // Visibility and focus checks need a shown window: isVisible() is false for a child whose
        // window is hidden.
        window.show();
    }

    // Remembers the names so that the refresh after an edit shows the same points again. The
    // references are collected anew on each call, so they match the project as it stands now and
    // not as it was at the first selection.
    void show(const QStringList &names)
    {
        selection = names;
        details->showSelection(project, names, collectPointReferences(project, QString()));
    }

    // Reads from the project and not from the panel, so a comparison proves what was written and
    // not just what is displayed.
    QJsonObject point(const QString &name) const { return findDataPoint(project.logic, name); }

    // Widgets are found by object name. Those names are therefore a contract with the panel:
    // renaming one there breaks the tests that ask for it.
    template <typename T>
    T *child(const char *name) const
    {
        return modaltest::child<T>(details, name);
    }

    // The window is the parent of the panel and deletes it, so details is never deleted by hand.
    // As a member, the window goes before the base class does, so the store is still there while
    // the panel is torn down.
    QWidget window;
    QStringList selection;
    PointDetails *details = nullptr;
};

} // namespace

// Most slots come in pairs: the _data slot fills a table and the slot of the same name runs once
// per row. Each run builds its own fixture, so no project state passes from one row to the next.
class TestPointDetails : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once, before the first test, so the isolation is in place before any
    // widget exists.
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    // The number of selected names picks the page: 0 for none, 1 for a single point, 2 for
    // several. Only the batch title carries the count.
    void pagesAndTitles_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("title");
        QTest::newRow("nothing") << QStringList{} << 0 << "选择数据点以查看详情";
        QTest::newRow("one") << QStringList{"A"} << 1 << "数据点详情";
        QTest::newRow("three") << QStringList{"A", "B", "C"} << 2 << "批量编辑（已选 3 项）";
    }
    void pagesAndTitles()
    {
        QFETCH(QStringList, names);
        QFETCH(int, page);
        QFETCH(QString, title);
        // One point of each value source, so the batch row selects a mixed set.
        DetailsFixture f(R"([{"name":"A","initialValue":1},{"name":"B","binding":{}},{"name":"C","expression":"1"}])");
        f.show(names);
        QCOMPARE(f.details->pages()->currentIndex(), page);
        QCOMPARE(f.details->title()->text(), title);
        // Filling the fields must not count as editing them. A key here would mean that merely
        // selecting a point had changed the project.
        QCOMPARE(f.keys, QStringList{});
    }

    // Mode 0 is a device point, 1 a computed one, 2 a parameter. Type 0 is a number, 1 a Boolean,
    // 2 a text. A type of -1 marks rows that are no parameter, for which the parameter fields are
    // not looked at.
    void showsTheValueSource_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("initial");
        QTest::newRow("no binding, expression or initial value: a device point") << "D" << 0 << -1 << "";
        QTest::newRow("a computed point") << "C" << 1 << -1 << "";
        QTest::newRow("a number") << "N" << 2 << 0 << "2.5";
        QTest::newRow("a Boolean") << "B" << 2 << 1 << "True";
        QTest::newRow("a text") << "T" << 2 << 2 << "on";
    }
    void showsTheValueSource()
    {
        QFETCH(QString, name);
        QFETCH(int, mode);
        QFETCH(int, type);
        QFETCH(QString, initial);
        DetailsFixture f(R"([{"name":"D"},{"name":"C","expression":"T[@N@] * 2"},{"name":"N","initialValue":2.5},
                      {"name":"B","initialValue":true},{"name":"T","initialValue":"on"}])");
        f.show({name});
        QCOMPARE(f.child<SableQt::ComboBox>("pointMode")->currentIndex(), mode);
        if (type >= 0) {
            QCOMPARE(f.child<SableQt::ComboBox>("parameterType")->currentIndex(), type);
            QCOMPARE(f.child<QLineEdit>("parameterInitial")->text(), initial);
        }
        // The fixture text spells a name as @N@, which saves escaping quotes inside JSON; the
        // field is expected to show T["N"].
        if (mode == 1)
            QCOMPARE(f.child<QLineEdit>("pointExpression")->text(), QStringLiteral("T[\"N\"] * 2"));
        QCOMPARE(f.keys, QStringList{});
    }

    // The two fields write at different moments. The unit is stored on every text change, exactly
    // as typed, under a key naming the point and the field. The group waits for the end of
    // editing, is trimmed, and comes with an empty key.
    void writesFieldsWithTheirKeys()
    {
        DetailsFixture f(R"([{"name":"P","initialValue":1,"unit":"V"}])");
        f.show({"P"});
        auto *unit = f.child<QLineEdit>("pointUnit");
        unit->setText(QStringLiteral(" mV "));
        QCOMPARE(f.point("P").value("unit").toString(), QStringLiteral(" mV "));
        // An emptied unit removes the entry from the point; an empty string left behind would fail
        // the isUndefined() check.
        unit->clear();
        QVERIFY(f.point("P").value("unit").isUndefined());
        auto *group = f.child<SableQt::EditableComboBox>("pointGroup");
        group->setText(QStringLiteral("  Pumps "));
        // setText() does not emit editingFinished, so the test sends the signal that Enter or a
        // loss of focus would cause.
        Q_EMIT group->editingFinished();
        QCOMPARE(f.point("P").value("group").toString(), QStringLiteral("Pumps"));
        QCOMPARE(dataPointGroupNames(f.project.logic), QStringList{"Pumps"});
        // Three entries for three edits: setting the unit, clearing it, and the group. The two
        // unit edits share a key, while taking on a new group name costs no further edit.
        QCOMPARE(f.keys, (QStringList{"point/P/unit", "point/P/unit", ""}));
    }

    // A point has one value source at a time. Whole objects are compared, so a leftover of the
    // previous source fails the test just as a lost name, group or unit would.
    void switchesTheValueSource()
    {
        DetailsFixture f(R"([{"name":"P","group":"G","unit":"V","initialValue":1}])");
        f.show({"P"});
        auto *mode = f.child<SableQt::ComboBox>("pointMode");
        mode->setCurrentIndex(1);
        QCOMPARE(f.point("P"), QJsonObject({{"name", "P"}, {"group", "G"}, {"unit", "V"}, {"expression", "0"}}));
        // The initial value comes back as 0, not as the 1 the point started with: switching away
        // discards the old source, and switching back starts from the default.
        mode->setCurrentIndex(2);
        QCOMPARE(f.point("P"), QJsonObject({{"name", "P"}, {"group", "G"}, {"unit", "V"}, {"initialValue", 0}}));
        mode->setCurrentIndex(0);
        QCOMPARE(f.point("P"), QJsonObject({{"name", "P"}, {"group", "G"}, {"unit", "V"}, {"binding", QJsonObject()}}));
        QCOMPARE(f.keys, (QStringList{"", "", ""}));
    }

    // Each row types a text under a chosen type. Numbers must parse and fit a double, so 1e999 is
    // refused; a Boolean takes a few words and the digits 1 and 0; a text accepts digits and keeps
    // them as a string.
    void parameterValuesByType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QJsonValue>("stored"); // null: refused with the hint
        QTest::newRow("a number") << 0 << "12.5" << QJsonValue(12.5);
        QTest::newRow("letters as a number") << 0 << "abc" << QJsonValue();
        QTest::newRow("beyond a double") << 0 << "1e999" << QJsonValue();
        QTest::newRow("true") << 1 << "true" << QJsonValue(true);
        QTest::newRow("on") << 1 << "on" << QJsonValue(true);
        QTest::newRow("1") << 1 << "1" << QJsonValue(true);
        QTest::newRow("off") << 1 << "off" << QJsonValue(false);
        QTest::newRow("0") << 1 << "0" << QJsonValue(false);
        QTest::newRow("maybe") << 1 << "maybe" << QJsonValue();
        QTest::newRow("digits as text stay text") << 2 << "12" << QJsonValue(QStringLiteral("12"));
    }
    void parameterValuesByType()
    {
        QFETCH(int, type);
        QFETCH(QString, typed);
        QFETCH(QJsonValue, stored);
        DetailsFixture f(R"([{"name":"P","initialValue":7}])");
        f.show({"P"});
        // Row type 0 changes nothing here, since the point starts as the number 7. For the other
        // types this step can itself rewrite the stored value.
        f.child<SableQt::ComboBox>("parameterType")->setCurrentIndex(type);
        auto *initial = f.child<QLineEdit>("parameterInitial");
        // Read after the type change and before typing, so that a refused text is compared with
        // the value it should have left alone, not with the original 7.
        const QJsonValue before = f.point("P").value("initialValue");
        initial->setText(typed);
        // A refusal has two halves: the hint appears and the project keeps its value. An accepted
        // text must leave the hint empty as well.
        if (stored.isNull()) {
            QCOMPARE(f.details->hint()->text(), QStringLiteral("初始值与所选类型不匹配"));
            QCOMPARE(f.point("P").value("initialValue"), before);
        } else {
            QCOMPARE(f.details->hint()->text(), QString());
            QCOMPARE(f.point("P").value("initialValue"), stored);
        }
    }

    // The digits typed stay when the type becomes text: the string, not the number.
    void aTypeChangeToTextKeepsTheTypedDigits()
    {
        // The value goes 7, then 12, then "12", then false. The last step shows the fallback: "12"
        // is none of the Boolean words, so the type change stores false and does not keep the
        // text.
        DetailsFixture f(R"([{"name":"P","initialValue":7}])");
        f.show({"P"});
        auto *initial = f.child<QLineEdit>("parameterInitial");
        initial->setText(QStringLiteral("12"));
        QCOMPARE(f.point("P").value("initialValue"), QJsonValue(12));
        f.child<SableQt::ComboBox>("parameterType")->setCurrentIndex(2);
        QCOMPARE(f.point("P").value("initialValue"), QJsonValue(QStringLiteral("12")));
        f.child<SableQt::ComboBox>("parameterType")->setCurrentIndex(1);
        QCOMPARE(f.point("P").value("initialValue"), QJsonValue(false));
    }

    // The name column is what the point is called afterwards. It stays "b" both for refused names
    // and for "  b ", which trims to the name it already has and so gives no hint. "a" is free
    // although "A" exists.
    void renames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("hint");
        QTest::newRow("a free name") << "Speed" << "Speed" << "";
        QTest::newRow("names are case-sensitive") << "a" << "a" << "";
        QTest::newRow("the same with spaces") << "  b " << "b" << "";
        QTest::newRow("blank") << "  " << "b" << "数据点名称不能为空或重复";
        QTest::newRow("taken") << "A" << "b" << "数据点名称不能为空或重复";
    }
    void renames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        QFETCH(QString, hint);
        // C refers to b, so a rename has to reach its expression too. With "Speed" typed, C must
        // end as T["Speed"] + 1.
        DetailsFixture f(R"([{"name":"A","initialValue":1},{"name":"b","initialValue":2},{"name":"C","expression":"T[@b@] + 1"}])");
        f.show({"b"});
        QSignalSpy renamed(f.details, &PointDetails::renamed);
        auto *edit = f.child<QLineEdit>("pointName");
        edit->setText(typed);
        // The rename happens at the end of editing, not per keystroke; otherwise half-typed names
        // would run through every expression.
        Q_EMIT edit->editingFinished();
        QCOMPARE(f.details->hint()->text(), hint);
        QVERIFY(!f.point(name).isEmpty());
        // Only a real change of name may emit renamed. The row that merely adds spaces and the two
        // refused rows all expect a count of 0.
        const bool changed = name != QLatin1String("b");
        QCOMPARE(renamed.count(), changed ? 1 : 0);
        QCOMPARE(f.point("C").value("expression").toString(), QStringLiteral("T[\"%1\"] + 1").arg(name));
        if (!hint.isEmpty())
            QCOMPARE(edit->text(), QStringLiteral("b"));
    }

    // Upstream rows are what a point gets its value from, downstream rows are what uses it. D is
    // fed by the serial card and read by C; C reads D and N and is read by the alarm.
    void referencesUpAndDown()
    {
        DetailsFixture f(R"([{"name":"D","binding":{"parseMode":"键值匹配","key":"k"}},
                      {"name":"C","expression":"T[@D@] + T[@D@] * T[@N@]"},{"name":"N","initialValue":1}])",
                  R"([{"id":"ser1","type":"SerialConfigCard","properties":{}}])");
        // Inserted directly, so the panel knows nothing of the alarm until the next show()
        // collects the references again.
        f.project.logic.insert("alarms", arr(R"([{"id":"hot","condition":"T[@C@] > 5"}])"));
        f.show({"D"});
        auto *list = f.child<QListWidget>("pointReferences");
        QStringList rows;
        // A row's text starts with its direction, followed by " · ". The owner's kind is kept
        // under Qt::UserRole and its name or id one role further. The test joins direction and id,
        // giving for example "上游|ser1".
        for (int i = 0; i < list->count(); ++i)
            rows << list->item(i)->text().section(QStringLiteral(" · "), 0, 0) + QLatin1Char('|')
                        + list->item(i)->data(Qt::UserRole + 1).toString();
        // value(0) yields an empty string when there are no rows, so an empty list fails the
        // comparison and does not crash the test.
        QCOMPARE(rows.value(0), QStringLiteral("上游|ser1"));
        QVERIFY(rows.contains(QStringLiteral("下游|C")));

        f.show({"C"});
        rows.clear();
        int alarm = -1;
        for (int i = 0; i < list->count(); ++i) {
            rows << list->item(i)->text();
            if (list->item(i)->data(Qt::UserRole).toUInt() == uint(ProjectIssue::Alarm))
                alarm = i;
        }
        // C names D twice, yet D takes one row: the second row is already N.
        QCOMPARE(rows.mid(0, 2), (QStringList{"上游 · D", "上游 · N"}));
        QVERIFY2(alarm >= 0, qPrintable(rows.join('\n')));
        QSignalSpy navigate(f.details, &PointDetails::navigate);
        // Item views receive mouse events on their viewport, so the click goes there and not to
        // the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(alarm)).center());
        QCOMPARE(navigate.count(), 1);
        // The signal carries the kind of owner, its id and a third text, which is empty for this
        // alarm.
        QCOMPARE(navigate.first().at(0).value<ProjectOwnerKind>(), ProjectIssue::Alarm);
        QCOMPARE(navigate.first().at(1).toString(), QStringLiteral("hot"));
        QCOMPARE(navigate.first().at(2).toString(), QString());
        // Fewer rows afterwards: the surplus goes.
        f.show({"N"});
        QCOMPARE(list->count(), 1);
    }

    // Each row needs a point whose value source has the field: N for the initial value, C for the
    // expression, D for the validity. An unknown key falls back to the name.
    void focusesFields_data()
    {
        QTest::addColumn<QString>("point");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("widget");
        QTest::newRow("name") << "N" << "name" << "pointName";
        QTest::newRow("an unknown key") << "N" << "whatever" << "pointName";
        QTest::newRow("initial value") << "N" << "initialValue" << "parameterInitial";
        QTest::newRow("expression") << "C" << "expression" << "pointExpression";
        QTest::newRow("validity") << "D" << "staleAfterMs" << "pointStaleAfterMs";
    }
    void focusesFields()
    {
        QFETCH(QString, point);
        QFETCH(QString, key);
        QFETCH(QString, widget);
        DetailsFixture f(R"([{"name":"D","binding":{}},{"name":"C","expression":"1 + 2"},{"name":"N","initialValue":5}])");
        // Without an active window Qt reports no focus widget, and the wait below would run out.
        QApplication::setActiveWindow(&f.window);
        f.show({point});
        f.details->focusField(key);
        QTRY_VERIFY(QApplication::focusWidget());
        QWidget *focus = QApplication::focusWidget();
        // Focus may sit on an inner child of a composite widget, such as the line edit within a
        // spin box. The walk goes up until the expected object name turns up, and ends at null
        // when no ancestor has it.
        while (focus && focus->objectName() != widget)
            focus = focus->parentWidget();
        QVERIFY2(focus, qPrintable(QApplication::focusWidget()->objectName()));
        // A focused line edit has its whole text selected, so typing replaces it. The validity box
        // is left out of this check.
        if (auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget()); edit && widget != "pointStaleAfterMs")
            QCOMPARE(edit->selectedText(), edit->text());
    }

    // The panel is filled again after every edit, including edits made elsewhere. If that refresh
    // reset a focused name field, it would wipe a name still being typed.
    void aFocusedNameKeepsWhatIsTyped()
    {
        DetailsFixture f(R"([{"name":"A","initialValue":1},{"name":"B","initialValue":2}])");
        QApplication::setActiveWindow(&f.window);
        f.show({"A"});
        auto *name = f.child<QLineEdit>("pointName");
        name->setFocus();
        QTRY_VERIFY(name->hasFocus());
        // No editingFinished follows, so "Ab" exists only in the field while the project still
        // says "A".
        name->setText(QStringLiteral("Ab"));
        f.show({"A"});
        QCOMPARE(name->text(), QStringLiteral("Ab"));
        // Two points, then one of them again: a changed selection overwrites it.
        f.show({"A", "B"});
        f.show({"A"});
        QCOMPARE(name->text(), QStringLiteral("A"));
    }

    // A validity of -1 is the value shown when there is no common time: 500 against none in the
    // first row, no device points at all in the last. A shared group appears as text; differing or
    // missing groups leave the text empty and speak through the placeholder.
    void batchShowsMixedValues_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("groupPlaceholder");
        QTest::addColumn<QString>("unitPlaceholder");
        QTest::addColumn<int>("validity");
        QTest::addColumn<bool>("devices");
        QTest::newRow("groups A and B") << QStringList{"DA", "DB"} << "" << "混合值" << "混合值" << -1 << true;
        QTest::newRow("one group, one unit") << QStringList{"DA", "DA2"} << "A" << "未分类" << "" << 500 << true;
        QTest::newRow("both ungrouped") << QStringList{"F", "P"} << "" << "未分类" << "" << -1 << false;
    }
    void batchShowsMixedValues()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, group);
        QFETCH(QString, groupPlaceholder);
        QFETCH(QString, unitPlaceholder);
        QFETCH(int, validity);
        QFETCH(bool, devices);
        DetailsFixture f(R"([{"name":"DA","group":"A","unit":"V","binding":{},"staleAfterMs":500},
                      {"name":"DA2","group":"A","unit":"V","binding":{},"staleAfterMs":500},
                      {"name":"DB","group":"B","binding":{}},
                      {"name":"F","expression":"1"},{"name":"P","initialValue":0}])");
        f.show(names);
        auto *groupBox = f.child<SableQt::EditableComboBox>("batchGroup");
        QCOMPARE(groupBox->text(), group);
        QCOMPARE(groupBox->placeholderText(), groupPlaceholder);
        QCOMPARE(f.child<QLineEdit>("batchUnit")->placeholderText(), unitPlaceholder);
        auto *stale = f.child<SableQt::SpinBox>("batchStaleAfterMs");
        QCOMPARE(stale->value(), validity);
        // The validity time and the routes button concern device points only, so a selection of a
        // computed point and a parameter disables one and hides the other.
        QCOMPARE(stale->isEnabled(), devices);
        QCOMPARE(f.child<QPushButton>("batchPointRoutes")->isVisible(), devices);
        // Filling the batch fields must not tick their boxes, or applying would write values
        // nobody had entered.
        for (QCheckBox *box : f.details->findChildren<QCheckBox *>())
            QVERIFY(!box->isChecked());
    }

    // A validity of -2 means the test does not touch the box, and a null unit or group means the
    // same for those fields. The expected JSON lists its keys alphabetically because QJsonObject
    // keeps them sorted.
    void batchApplies_data()
    {
        QTest::addColumn<int>("validity");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("device"); // the device point afterwards, compact
        QTest::addColumn<QString>("parameter");
        QTest::newRow("500 goes to the device point only")
            << 500 << QString() << QString() << R"({"binding":{},"name":"D","staleAfterMs":500})"
            << R"({"initialValue":0,"name":"P"})";
        QTest::newRow("0 removes the time") << 0 << QString() << QString() << R"({"binding":{},"name":"D"})"
                                            << R"({"initialValue":0,"name":"P"})";
        QTest::newRow("mixed leaves it") << -1 << QString() << QString()
                                         << R"({"binding":{},"name":"D","staleAfterMs":100})"
                                         << R"({"initialValue":0,"name":"P"})";
        QTest::newRow("a trimmed unit and group") << -2 << " kg " << " G "
                                                  << R"({"binding":{},"group":"G","name":"D","staleAfterMs":100,"unit":"kg"})"
                                                  << R"({"group":"G","initialValue":0,"name":"P","unit":"kg"})";
        QTest::newRow("a blank group ungroups and adds no name")
            << -2 << QString() << "   " << R"({"binding":{},"name":"D","staleAfterMs":100})"
            << R"({"initialValue":0,"name":"P"})";
    }
    void batchApplies()
    {
        QFETCH(int, validity);
        QFETCH(QString, unit);
        QFETCH(QString, group);
        QFETCH(QString, device);
        QFETCH(QString, parameter);
        DetailsFixture f(R"([{"name":"D","binding":{},"staleAfterMs":100,"group":"Old"},{"name":"P","initialValue":0,"group":"Old"}])");
        // "Old" is also listed as a group in its own right, so it can outlive its last member. The
        // blank group row depends on this.
        f.project.logic.insert("dataPointGroups", arr(R"(["Old"])"));
        f.show({"D", "P"});
        // The boxes are used by position: 1 belongs to the unit and 2 to the validity. A box added
        // or reordered in the panel shifts these indexes, and the count of 3 catches an addition.
        const QList<QCheckBox *> checks = f.details->findChildren<QCheckBox *>();
        QCOMPARE(checks.size(), 3);
        if (validity >= -1) {
            auto *stale = f.child<SableQt::SpinBox>("batchStaleAfterMs");
            // Passing through 7 makes sure the value changes at least once, so the box gets ticked
            // even if -1 was already shown. Back at -1 the box stays ticked, yet applying must
            // leave the stored 100 alone.
            stale->setValue(validity == -1 ? 7 : validity);
            if (validity == -1)
                stale->setValue(-1);
            QVERIFY(checks.at(2)->isChecked());
        }
        if (!unit.isEmpty())
            f.child<QLineEdit>("batchUnit")->setText(unit);
        // Typing a unit ticks its box by itself; an untouched unit stays unticked.
        QCOMPARE(checks.at(1)->isChecked(), !unit.isEmpty());
        if (!group.isEmpty())
            f.child<SableQt::EditableComboBox>("batchGroup")->setText(group);
        // Ticked boxes and typed texts survive a refresh of the same selection.
        f.show({"D", "P"});
        QCOMPARE(checks.at(1)->isChecked(), !unit.isEmpty());
        // The refresh keeps " kg " with its spaces. Trimming belongs to applying, which stores
        // "kg".
        if (!unit.isEmpty())
            QCOMPARE(f.child<QLineEdit>("batchUnit")->text(), unit);
        f.child<QPushButton>("applyPointBatch")->click();
        QJsonObject d = f.point("D");
        QJsonObject p = f.point("P");
        // Rows that leave the group alone do not spell out "Old", so the group is dropped from
        // both copies before comparing. The project itself is not altered.
        if (group.isEmpty()) {
            d.remove("group");
            p.remove("group");
        }
        QCOMPARE(QString::fromUtf8(QJsonDocument(d).toJson(QJsonDocument::Compact)), device);
        QCOMPARE(QString::fromUtf8(QJsonDocument(p).toJson(QJsonDocument::Compact)), parameter);
        // Only the row with three spaces gets here. Both points lose their group, but the list
        // must still hold "Old" and gain no blank entry.
        if (group.trimmed().isEmpty() && !group.isEmpty())
            QCOMPARE(dataPointGroupNames(f.project.logic), QStringList{"Old"});
        // Applying clears the ticks, also when nothing changed. The pointers were taken before the
        // refreshes, so the panel has to reuse its check boxes and not build new ones.
        for (QCheckBox *box : checks)
            QVERIFY(!box->isChecked());
        // One undo step, none when nothing changed.
        QCOMPARE(f.keys, validity == -1 ? QStringList() : QStringList{QString()});
    }

    // The panel does not migrate anything by itself on this click; it emits one request for the
    // whole selection, not one per point.
    void batchRoutesAskForTheMigration()
    {
        DetailsFixture f(R"([{"name":"D","binding":{}},{"name":"E","binding":{}}])");
        f.show({"D", "E"});
        QSignalSpy asked(f.details, &PointDetails::migrateRequested);
        f.child<QPushButton>("batchPointRoutes")->click();
        QCOMPARE(asked.count(), 1);
    }
};

// Supplies main() with a QApplication, which the widgets need. The class with Q_OBJECT lives in a
// source file, so the moc output has to be included after it.
QTEST_MAIN(TestPointDetails)
#include "tst_pointdetails.moc"
