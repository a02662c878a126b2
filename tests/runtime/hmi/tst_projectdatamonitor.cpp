/*
 * Drives the project data monitor through openProjectDataMonitor and editParameterValue and reads
 * the results back from child widgets looked up by object name. The window tests load a
 * ProjectData from a points object, open a window on that same object, then feed values in and
 * compare the table cells. Monitors are top-level windows found through QApplication, so cleanup()
 * has to close them before the next test takes monitors().value(0) as its own. Value changes reach
 * an open table only after a delay, so checks after such a change poll with the QTRY macros.
 */
#include "gui/appdialog.h"
#include "kit/common/thememanager.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/view/itemviews.h"
#include "runtime/hmi/panels/projectdatamonitor.h"
#include "runtime/projectdata.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace vtl;

namespace {

// The order of the points gives table rows 0 to 3, which the tests address by number: temp, speed,
// setpoint, double. speed is the one point without a group, setpoint has a fixed initial value,
// and double is calculated from temp, so a change of temp touches rows 0 and 3.
const char kLogic[] = R"({"points":[
    {"name":"temp","unit":"°C","group":"Boiler"},
    {"name":"speed","unit":"rpm"},
    {"name":"setpoint","initialValue":40,"group":"Boiler"},
    {"name":"double","expression":"T['temp'] * 2","group":"Calc"}]})";

QJsonObject logic(const char *json = kLogic)
{
    // Malformed JSON gives a null document and so an empty object; a typo in a test's points shows
    // up as missing rows, not as a parse error.
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

QList<QWidget *> monitors()
{
    // Only visible windows count, so one that is closed but not yet deleted is left out, while a
    // minimised one still counts. The order of topLevelWidgets() is not fixed, so an index means
    // something only while a single monitor is open.
    QList<QWidget *> found;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("projectDataMonitor") && widget->isVisible())
            found.append(widget);
    }
    return found;
}

QStringList shownNames(const SableQt::TableWidget *table)
{
    // The filter hides rows and does not remove them, so row numbers stay valid while filtering.
    // The names come back in table order, and expected lists must be written in that order.
    QStringList names;
    for (int r = 0; r < table->rowCount(); ++r) {
        if (!table->isRowHidden(r))
            names.append(table->item(r, 0)->text());
    }
    return names;
}

void setValue(ProjectData &data, const QString &name, double value)
{
    // Stores a valid value stamped with the current time, so the time cell changes along with the
    // value. The recalculate() that follows brings calculated points up to date: temp 20 makes
    // double 40.
    data.setPointValue(name, value, DataSource(), ProjectData::Valid, QDateTime::currentDateTimeUtc(), QString());
    data.recalculate();
}

} // namespace

class TstProjectDataMonitor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after every test function and after each data row, also when the test
    // failed halfway.
    void cleanup();
    void oneMonitorPerRunRestoredWhenOpenedAgain();
    void closesWhenTheRunStopsOrTheHostCloses();
    void rowsShowPointsSourcesAndGroups();
    void searchAndGroupFilter_data();
    void searchAndGroupFilter();
    void searchFollowsSourceChanges();
    void burstWithinCoalescingUpdatesEachRowOnce();
    void problemColourFollowsQualityAndTheme();
    void parameterEditRefusesAValueOfTheWrongType();
};

void TstProjectDataMonitor::cleanup()
{
    // monitors() returns a list of its own, so closing windows does not disturb the loop.
    for (QWidget *monitor : monitors())
        monitor->close();
    // The theme manager is one instance for the whole process; without this reset the dark theme
    // set in the colour test would carry over into later tests.
    SableQt::ThemeManager::instance()->setTheme(SableQt::Theme::Light);
    // Runs the event loop briefly so that pending deletions of the closed windows are carried out
    // before the next test.
    QTest::qWait(1);
}

void TstProjectDataMonitor::oneMonitorPerRunRestoredWhenOpenedAgain()
{
    ProjectData data;
    data.load(logic(), QString());
    // Without run data the call opens nothing.
    openProjectDataMonitor(logic(), nullptr, nullptr);
    QCOMPARE(monitors().size(), 0);
    openProjectDataMonitor(logic(), &data, nullptr);
    QCOMPARE(monitors().size(), 1);
    QWidget *first = monitors().first();
    QCOMPARE(first->windowTitle(), QStringLiteral("工程数据监视"));
    // Opening again for the same run must bring back the very same window and lift its minimised
    // state, not create a second one.
    first->showMinimized();
    openProjectDataMonitor(logic(), &data, nullptr);
    QCOMPARE(monitors().size(), 1);
    QCOMPARE(monitors().first(), first);
    QVERIFY(!first->isMinimized());

    // The window belongs to the ProjectData object, not to the points: identical logic with
    // another object gets its own monitor.
    ProjectData other;
    other.load(logic(), QString());
    openProjectDataMonitor(logic(), &other, nullptr);
    QCOMPARE(monitors().size(), 2);
}

void TstProjectDataMonitor::closesWhenTheRunStopsOrTheHostCloses()
{
    // Held by pointer so that the run data can be destroyed in the middle of the test while the
    // monitor is open.
    auto data = std::make_unique<ProjectData>();
    data->load(logic(), QString());
    openProjectDataMonitor(logic(), data.get(), nullptr);
    // The QPointer turns null when the window is deleted, so the test checks real deletion and not
    // mere hiding.
    QPointer<QWidget> monitor = monitors().value(0);
    QVERIFY(monitor);
    data.reset();
    QTRY_VERIFY(!monitor);

    // This run data stays alive to the end, so the second closing can only come from the host
    // window.
    ProjectData run;
    run.load(logic(), QString());
    QWidget host;
    host.show();
    openProjectDataMonitor(logic(), &run, &host);
    monitor = monitors().value(0);
    QVERIFY(monitor);
    host.close();
    QTRY_VERIFY(!monitor);
    // A fresh window opens for the same run afterwards.
    openProjectDataMonitor(logic(), &run, nullptr);
    QCOMPARE(monitors().size(), 1);
}

void TstProjectDataMonitor::rowsShowPointsSourcesAndGroups()
{
    ProjectData data;
    data.load(logic(), QString());
    data.recalculate();
    // Set before the window opens, so the first fill already shows 21.5 and the cells can be
    // compared without waiting.
    setValue(data, QStringLiteral("temp"), 21.5);
    openProjectDataMonitor(logic(), &data, nullptr);
    QWidget *monitor = monitors().value(0);
    // Columns as used here: 0 name, 1 value, 2 unit, 3 quality, 4 source, 5 time, 6 group.
    auto *table = monitor->findChild<SableQt::TableWidget *>(QStringLiteral("projectDataReadings"));
    QCOMPARE(table->rowCount(), 4);
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("21.5"));
    QCOMPARE(table->item(0, 2)->text(), QStringLiteral("°C"));
    QVERIFY(!table->item(0, 5)->text().isEmpty());
    QCOMPARE(table->item(1, 1)->text(), QString()); // no value yet
    QCOMPARE(table->item(1, 5)->text(), QString());
    QCOMPARE(table->item(2, 4)->text(), QStringLiteral("工程参数"));
    QCOMPARE(table->item(3, 4)->text(), QStringLiteral("T['temp'] * 2"));
    QCOMPARE(table->item(0, 6)->text(), QStringLiteral("Boiler"));
    QVERIFY(!table->isColumnHidden(6));

    // The edit button follows the selection: off with no row selected, on for setpoint in row 2,
    // off again for temp, which is not a parameter.
    auto *edit = monitor->findChild<QPushButton *>(QStringLiteral("projectDataEditParameter"));
    QVERIFY(!edit->isEnabled());
    table->selectRow(2);
    QVERIFY(edit->isEnabled());
    table->selectRow(0);
    QVERIFY(!edit->isEnabled());

    // Without groups: no group filter, no group column.
    ProjectData plain;
    const QJsonObject ungrouped = logic(R"({"points":[{"name":"a"},{"name":"b"}]})");
    plain.load(ungrouped, QString());
    openProjectDataMonitor(ungrouped, &plain, nullptr);
    // Either window may come first in the list, so the second one is picked as the one that is not
    // the first.
    QWidget *second = monitors().value(0) == monitor ? monitors().value(1) : monitors().value(0);
    QVERIFY(second->findChild<SableQt::ComboBox *>(QStringLiteral("projectDataGroupFilter"))->isHidden());
    QVERIFY(second->findChild<SableQt::TableWidget *>(QStringLiteral("projectDataReadings"))->isColumnHidden(6));
}

void TstProjectDataMonitor::searchAndGroupFilter_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("all") << "全部分类" << "" << QStringList{"temp", "speed", "setpoint", "double"};
    QTest::newRow("ungrouped") << "未分类" << "" << QStringList{"speed"};
    QTest::newRow("one group") << "Boiler" << "" << QStringList{"temp", "setpoint"};
    QTest::newRow("capitals find lower case") << "全部分类" << "SPEED" << QStringList{"speed"};
    QTest::newRow("by unit") << "全部分类" << "rpm" << QStringList{"speed"};
    // This word appears in no name, unit or expression, only in the source cell of setpoint.
    QTest::newRow("by source text only") << "全部分类" << "工程参数" << QStringList{"setpoint"};
    QTest::newRow("by expression") << "全部分类" << "t['TEMP']" << QStringList{"double"};
    // The blanks around the search are ignored. "temp" alone would also match double through its
    // expression, but the group Boiler leaves out double, so only temp remains.
    QTest::newRow("group and search") << "Boiler" << "  temp " << QStringList{"temp"};
}

void TstProjectDataMonitor::searchAndGroupFilter()
{
    QFETCH(QString, group);
    QFETCH(QString, search);
    QFETCH(QStringList, shown);
    ProjectData data;
    data.load(logic(), QString());
    openProjectDataMonitor(logic(), &data, nullptr);
    QWidget *monitor = monitors().value(0);
    auto *combo = monitor->findChild<SableQt::ComboBox *>(QStringLiteral("projectDataGroupFilter"));
    QCOMPARE(combo->itemText(1), QStringLiteral("未分类"));
    // The group is chosen by its text. Both filters take effect at once, so the rows are compared
    // without waiting.
    combo->setCurrentIndex(combo->findText(group));
    monitor->findChild<SableQt::LineEdit *>(QStringLiteral("projectDataSearchEdit"))->setText(search);
    QCOMPARE(shownNames(monitor->findChild<SableQt::TableWidget *>(QStringLiteral("projectDataReadings"))), shown);
}

void TstProjectDataMonitor::searchFollowsSourceChanges()
{
    const QJsonObject bound = logic(R"({"points":[{"name":"p","binding":{"parseMode":"键值匹配","key":"p"}},{"name":"q"}]})");
    ProjectData data;
    data.load(bound, QString());
    openProjectDataMonitor(bound, &data, nullptr);
    QWidget *monitor = monitors().value(0);
    auto *table = monitor->findChild<SableQt::TableWidget *>(QStringLiteral("projectDataReadings"));
    monitor->findChild<SableQt::LineEdit *>(QStringLiteral("projectDataSearchEdit"))->setText(QStringLiteral("serialA"));
    // No value has arrived for p yet, so its source does not name the card and neither row
    // matches.
    QCOMPARE(shownNames(table), QStringList());
    // The card becomes known only with the value. The search text is not touched again, so p can
    // appear only if the filter is run anew when the source cell changes.
    DataSource source;
    source.cardId = QStringLiteral("serialA");
    data.setPointValue(QStringLiteral("p"), 1, source, ProjectData::Valid, QDateTime::currentDateTimeUtc(), QString());
    data.recalculate();
    QTRY_COMPARE(shownNames(table), QStringList{"p"});
    QVERIFY(table->item(0, 4)->text().contains(QStringLiteral("serialA")));
}

void TstProjectDataMonitor::burstWithinCoalescingUpdatesEachRowOnce()
{
    ProjectData data;
    data.load(logic(), QString());
    data.recalculate();
    openProjectDataMonitor(logic(), &data, nullptr);
    QWidget *monitor = monitors().value(0);
    auto *table = monitor->findChild<SableQt::TableWidget *>(QStringLiteral("projectDataReadings"));
    // Attached after the first fill, so it counts updates alone.
    QSignalSpy changes(table->model(), &QAbstractItemModel::dataChanged);
    // The loop never returns to the event loop, so the 40 changes pile up before a delayed refresh
    // can run.
    for (int i = 1; i <= 20; ++i) {
        setValue(data, QStringLiteral("temp"), i);
        setValue(data, QStringLiteral("speed"), 100 + i);
    }
    QCOMPARE(changes.count(), 0); // nothing shown before the 150 ms are up
    // Only the last values may show: temp 20, speed 100 + 20 = 120, and double 20 * 2 = 40.
    QTRY_COMPARE(table->item(0, 1)->text(), QStringLiteral("20.0"));
    // Longer than the 150 ms delay, so a needless second refresh would still land in the counts
    // below.
    QTest::qWait(200);
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("120.0"));
    QCOMPARE(table->item(3, 1)->text(), QStringLiteral("40.0"));
    // Each changed cell once: per row value, quality and time (the calculated row too).
    QMap<int, int> perRow;
    // The first argument of dataChanged is the top left index of the change; its row is what gets
    // counted.
    for (const QList<QVariant> &change : std::as_const(changes))
        ++perRow[change.at(0).toModelIndex().row()];
    // Three cells per row can change, so 4 is a loose upper limit, while passing on all 20 rounds
    // one by one would go far beyond it.
    QVERIFY2(perRow.value(0) <= 4 && perRow.value(1) <= 4 && perRow.value(3) <= 4,
             qPrintable(QStringLiteral("%1 %2 %3").arg(perRow.value(0)).arg(perRow.value(1)).arg(perRow.value(3))));
    QCOMPARE(perRow.value(2), 0); // the parameter did not change
}

void TstProjectDataMonitor::problemColourFollowsQualityAndTheme()
{
    ProjectData data;
    data.load(logic(), QString());
    data.recalculate();
    setValue(data, QStringLiteral("temp"), 1);
    openProjectDataMonitor(logic(), &data, nullptr);
    QWidget *monitor = monitors().value(0);
    auto *table = monitor->findChild<SableQt::TableWidget *>(QStringLiteral("projectDataReadings"));
    // A valid point carries no colour of its own; the empty role leaves the text to the normal
    // palette.
    QCOMPARE(table->item(0, 3)->data(Qt::ForegroundRole), QVariant());

    data.setPointQuality(QStringLiteral("temp"), ProjectData::Stale, QStringLiteral("no data for 5 s"));
    data.recalculate();
    QTRY_COMPARE(table->item(0, 3)->foreground().color(), QColor(QStringLiteral("#93400d")));
    table->selectRow(0);
    auto *detail = monitor->findChild<SableQt::CaptionLabel *>();
    QVERIFY(detail);
    SableQt::ThemeManager::instance()->setTheme(SableQt::Theme::Dark);
    // Compared without waiting: the theme switch itself must recolour cells that are already
    // filled, with no new data coming in.
    QCOMPARE(table->item(0, 3)->foreground().color(), QColor(QStringLiteral("#ffb270")));
    // A valid value ends the stale state, and the colour must be removed again, not replaced by a
    // fixed one.
    setValue(data, QStringLiteral("temp"), 2);
    QTRY_COMPARE(table->item(0, 3)->data(Qt::ForegroundRole), QVariant());
}

void TstProjectDataMonitor::parameterEditRefusesAValueOfTheWrongType()
{
    ProjectData data;
    data.load(logic(), QString());
    QString firstError;
    bool stayedOpen = false;
    // editParameterValue returns only once its dialog is done, so the steps are queued beforehand
    // and run inside the dialog's event loop.
    QTimer::singleShot(50, [&] {
        auto *dialog = qobject_cast<AppDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            // If the active modal widget is not the dialog, it is looked for among the visible
            // top-level windows.
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (auto *found = qobject_cast<AppDialog *>(widget); found && found->isVisible())
                    dialog = found;
        }
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("修改工程参数 · setpoint"));
        auto *edit = dialog->findChild<SableQt::LineEdit *>(QStringLiteral("parameterValueEdit"));
        QCOMPARE(edit->text(), QStringLiteral("40"));
        edit->setText(QStringLiteral("warm"));
        dialog->yesButton()->click();
        // The error text and the visibility are read before the second click, because accepting 55
        // closes the dialog.
        firstError = dialog->findChild<SableQt::CaptionLabel *>(QStringLiteral("parameterValueError"))->text();
        stayedOpen = dialog->isVisible();
        edit->setText(QStringLiteral("55"));
        dialog->yesButton()->click();
    });
    editParameterValue(&data, QStringLiteral("setpoint"), nullptr);
    QCOMPARE(firstError, QStringLiteral("工程参数的值与类型不匹配"));
    QVERIFY(stayedOpen);
    // Only the accepted 55 reaches the run data; the refused text must leave no trace.
    QCOMPARE(data.pointState(QStringLiteral("setpoint")).value.toDouble(), 55.0);
}

QTEST_MAIN(TstProjectDataMonitor)
#include "tst_projectdatamonitor.moc"
