// The DBC point import: the preview of a fixture file against canmatrix's reading of it,
// proposed names and skipped signals, search, message filter and selection, groups, the one
// undo step of a commit, a DBC file picked in the dialog and where it is stored, and the
// refusal when the project or the file changed after the preview.
#include "common/filedialog.h"
#include "common/files.h"
#include "common/pythonoracle.h"
#include "core/project/datapoints.h"
#include "gui/appdialog.h"
#include "kit/components/basic/checkbox.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/editablecombobox.h"
#include "studio/workspace/dbcpointimport.h"
#include "studio/workspace/modaltestkit.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "kit/kittest.h"
#include "tests/studio/workspace/workspacetestkit.h"
#include "tests/studio/countededits.h"

using namespace vtl;
using workspacetest::pointNamed;

namespace {

// Initialised before main, so sourcePath runs before a QApplication exists. The tests rely on the
// six signals in this file and their order: Engine.Speed, Engine.VehicleSpeed, Engine.Torque,
// Brake.Speed, Brake.Pressure, Gearbox.Gear. Adding or moving one breaks row indices and summary
// counts below.
const QString kEngine = vtltest::sourcePath("tests/studio/workspace/data/engine.dbc");

// Malformed JSON gives an empty array rather than an error, so a typo in a fixture string shows up
// as a project without points.
QJsonArray arrayOf(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).array();
}

using Store = countededits::Store;

// can1 without channels on the engine file; can2 with CAN0 on the file and CAN1 without one.
Project fixture(const QString &dbc = kEngine, const QByteArray &points = "[]")
{
    // An empty dbc still writes the dbcFile key, with an empty string; storesAPickedFile starts
    // from that state to get a table without rows.
    Project p;
    QJsonObject can1{{"id", "can1"},
                     {"type", "CanConfigCard"},
                     {"properties", QJsonObject{{"dbcFile", dbc}}}};
    // CAN1 has to stay second in the list: storesAPickedFile looks its file up at index 1, and
    // anotherChannelDropsThePickedFile selects it by index 1.
    QJsonObject can2{{"id", "can2"},
                     {"type", "CanConfigCard"},
                     {"properties", QJsonObject{{"canChannels", QJsonArray{QJsonObject{{"id", "CAN0"}, {"dbcFile", dbc}},
                                                                          QJsonObject{{"id", "CAN1"}}}}}}};
    p.widgets = QJsonArray{can1, can2};
    p.logic.insert(QStringLiteral("points"), arrayOf(points));
    return p;
}

// Reads and operates the signal table of an open dialog. Column 0 carries the check box, 2 the key
// (message.signal), 5 the proposed point name, 6 the group and 7 the status. Use it only while the
// dialog lives, and copy out what is needed later.
struct Rows
{
    explicit Rows(QDialog *d)
        : table(modaltest::child<QTableWidget>(d, "dbcImportSignals"))
    {
    }

    // Includes rows hidden by search or filter, so indices into the result match table rows.
    QStringList column(int c) const
    {
        QStringList out;
        for (int r = 0; r < table->rowCount(); ++r)
            out << table->item(r, c)->text();
        return out;
    }
    // Goes by the hidden flag of the row, which reflects search and message filter together, not
    // by what is scrolled into view.
    QStringList visibleKeys() const
    {
        QStringList out;
        for (int r = 0; r < table->rowCount(); ++r) {
            if (!table->isRowHidden(r))
                out << table->item(r, 2)->text();
        }
        return out;
    }
    // Hidden rows are included on purpose: a signal stays selected when the filter hides it.
    QStringList checkedKeys() const
    {
        QStringList out;
        for (int r = 0; r < table->rowCount(); ++r) {
            if (table->item(r, 0)->checkState() == Qt::Checked)
                out << table->item(r, 2)->text();
        }
        return out;
    }
    // Sets the state whether or not the row is user-checkable, and on each row with that key. An
    // unknown key changes nothing.
    void check(const QString &key, bool on)
    {
        for (int r = 0; r < table->rowCount(); ++r) {
            if (table->item(r, 2)->text() == key)
                table->item(r, 0)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        }
    }
    // Leaves exactly the given keys checked among the checkable rows. The flag is tested because
    // setCheckState works from code even on a row the user cannot check, and would put a state on
    // a skipped signal.
    void only(const QStringList &keys)
    {
        for (int r = 0; r < table->rowCount(); ++r) {
            if (table->item(r, 0)->flags() & Qt::ItemIsUserCheckable)
                table->item(r, 0)->setCheckState(keys.contains(table->item(r, 2)->text()) ? Qt::Checked : Qt::Unchecked);
        }
    }

    // Owned by the dialog, not by this struct.
    QTableWidget *table;
};

QString summaryOf(QDialog *d)
{
    return modaltest::child<QLabel>(d, "dbcImportSummary")->text();
}

// Opens the import and runs steps while it is blocked on its dialog, then hands back what it
// returned. Steps have to close the dialog, by reject or by a commit that succeeds. A failing
// QCOMPARE inside steps leaves only the lambda, so the code after run still executes.
QStringList run(Store &store, const DataRoute &route, const std::function<void(QDialog *)> &steps, QWidget *parent)
{
    // Tells an import that never returned from a cancelled one, which returns an empty list.
    QStringList names{QStringLiteral("unset")};
    const bool seen = modaltest::withDialog(QStringLiteral("dbcPointImportDialog"), steps,
                                            [&] { names = importDbcPoints(store.edits(), route, parent); });
    // Only a warning, because QVERIFY returns without a value and cannot be used in a function
    // that returns one.
    if (!seen)
        qWarning("the import dialog never showed");
    return names;
}

// Picks the file in the file dialog the import opens.
void pickFile(const QString &path)
{
    // Has to be called before the click that opens the file dialog, since that click may block in
    // the dialog's own event loop; the timer then fires from inside that loop. It lives on the
    // heap because it must outlast this function.
    auto *poll = new QTimer;
    poll->setInterval(10);
    // With the timer as context object the connection ends when the timer is destroyed.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, path] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            // An instance that exists but is not yet shown is passed over until a later tick.
            if (dialog && dialog->isVisible()) {
                vtltest::chooseInFileDialog(dialog, path);
                // Not a plain delete: this runs inside the timer's own timeout signal. Without it
                // the timer would go on and answer the next file dialog as well.
                poll->deleteLater();
                return;
            }
        }
    });
    poll->start();
}

} // namespace

// The tests share only the parent window. Each one builds its own Store, drives the dialog through
// run, copies what it saw into locals and mostly compares after the dialog has closed, when its
// widgets can no longer be read.
class TestDbcPointImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once before the first test. Both kittest calls come before the window is
    // first shown.
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        m_window.resize(1400, 1000);
        m_window.show();
    }

    // Brings the script's output and the table into the same text form and compares them as lists,
    // so the order of the rows counts as well as their content.
    void previewEqualsCanmatrix()
    {
        QByteArray output;
        QString error;
        QVERIFY2(vtltest::runPython({vtltest::sourcePath("tests/studio/workspace/data/dbc_rows.py"), kEngine}, QByteArray(),
                                    &output, &error),
                 qPrintable(error));
        QStringList oracle;
        for (const QJsonValue &row : QJsonDocument::fromJson(output).array()) {
            const QJsonArray r = row.toArray();
            // A row ["Msg", "Sig", 8, 16, "V"] becomes "Msg|Sig|8 / 16|V".
            oracle << QStringLiteral("%1|%2|%3 / %4|%5")
                          .arg(r.at(0).toString(), r.at(1).toString())
                          .arg(r.at(2).toInt())
                          .arg(r.at(3).toInt())
                          .arg(r.at(4).toString());
        }
        // Without a fixed count, an empty script result and an empty table would compare equal.
        QCOMPARE(oracle.size(), 6);
        Store store{fixture()};
        QStringList ours;
        QStringList keys;
        run(store, {"can1", ""},
            [&](QDialog *d) {
                Rows rows(d);
                // Column 4 is read before column 3 to follow the order of the script's fields.
                for (int r = 0; r < rows.table->rowCount(); ++r)
                    ours << QStringLiteral("%1|%2|%3|%4")
                                .arg(rows.table->item(r, 0)->text(), rows.table->item(r, 1)->text(),
                                     rows.table->item(r, 4)->text(), rows.table->item(r, 3)->text());
                keys = rows.column(2);
                QCOMPARE(modaltest::child<SableQt::ComboBox>(d, "dbcImportCard")->currentText(), QStringLiteral("can1"));
                // can1 has no channel list, so its only endpoint is the unnamed one, passed in the
                // route as an empty string.
                QCOMPARE(modaltest::child<SableQt::ComboBox>(d, "dbcImportEndpoint")->currentText(), QStringLiteral("单通道"));
                auto *filter = modaltest::child<SableQt::ComboBox>(d, "dbcMessageFilter");
                QStringList messages;
                for (int i = 0; i < filter->count(); ++i)
                    messages << filter->itemText(i);
                // A message without signals is not offered.
                QCOMPARE(messages, (QStringList{"全部报文", "Engine", "Brake", "Gearbox"}));
                // A fresh preview starts with every importable signal checked.
                QCOMPARE(summaryOf(d), QStringLiteral("可见 6 / 共 6 个信号，已选 6 项"));
                d->reject();
            },
            &m_window);
        QCOMPARE(ours, oracle);
        QCOMPARE(keys.first(), QStringLiteral("Engine.Speed"));
        // The store notes a key for an edit, so an empty list means that opening and rejecting
        // wrote nothing.
        QCOMPARE(store.keys, QStringList{});
    }

    void proposesFreeNames_data()
    {
        // The proposal goes from the signal name to message_signal and then to message_signal_2,
        // _3 and so on, taking the first that is free. Names count as taken when a point of the
        // project or an earlier row has them, hence Brake.Speed never gets plain Speed here.
        QTest::addColumn<QByteArray>("points");
        QTest::addColumn<QStringList>("names"); // Engine.Speed, Brake.Speed
        QTest::addColumn<QStringList>("status");
        QTest::newRow("no point yet: the second Speed takes its message") << QByteArray("[]")
                                                                          << QStringList{"Speed", "Brake_Speed"}
                                                                          << QStringList{"待导入", "已调整点名"};
        QTest::newRow("Speed taken") << QByteArray(R"([{"name":"Speed","initialValue":0}])")
                                     << QStringList{"Engine_Speed", "Brake_Speed"}
                                     << QStringList{"已调整点名", "已调整点名"};
        // Speed and Engine_Speed are both gone, so the counter starts, and it starts at 2.
        QTest::newRow("Engine_Speed taken too")
            << QByteArray(R"([{"name":"Speed","initialValue":0},{"name":"Engine_Speed","initialValue":0}])")
            << QStringList{"Engine_Speed_2", "Brake_Speed"} << QStringList{"已调整点名", "已调整点名"};
        QTest::newRow("and Engine_Speed_2")
            << QByteArray(R"([{"name":"Speed","initialValue":0},{"name":"Engine_Speed","initialValue":0},{"name":"Engine_Speed_2","initialValue":0}])")
            << QStringList{"Engine_Speed_3", "Brake_Speed"} << QStringList{"已调整点名", "已调整点名"};
    }
    void proposesFreeNames()
    {
        QFETCH(QByteArray, points);
        QFETCH(QStringList, names);
        QFETCH(QStringList, status);
        Store store{fixture(kEngine, points)};
        QStringList shown;
        QStringList shownStatus;
        run(store, {"can1", ""},
            [&](QDialog *d) {
                Rows rows(d);
                const QStringList keys = rows.column(2);
                // Looks rows up by key, so the test does not depend on their position. Both keys
                // must be in the table: indexOf would give -1 otherwise, and there is no item at
                // that row.
                for (const char *key : {"Engine.Speed", "Brake.Speed"}) {
                    const int r = int(keys.indexOf(QLatin1String(key)));
                    shown << rows.table->item(r, 5)->text();
                    shownStatus << rows.table->item(r, 7)->text();
                }
                d->reject();
            },
            &m_window);
        QCOMPARE(shown, names);
        QCOMPARE(shownStatus, status);
    }

    // A signal counts as imported only if parse mode, card, endpoint and key all match. Point A
    // matches on all four, B sits on CAN1 and C has a different parse mode, so only Engine.Torque
    // in row 2 is skipped.
    void skipsSignalsImportedForTheSameChannel()
    {
        Store store{fixture(kEngine, R"([
            {"name":"A","binding":{"parseMode":"CAN 信号名称","sourceCardId":"can2","sourceEndpoint":"CAN0","key":"Engine.Torque"}},
            {"name":"B","binding":{"parseMode":"CAN 信号名称","sourceCardId":"can2","sourceEndpoint":"CAN1","key":"Brake.Pressure"}},
            {"name":"C","binding":{"parseMode":"CAN信号","sourceCardId":"can2","sourceEndpoint":"CAN0","key":"Gearbox.Gear"}}])")};
        QStringList status;
        QStringList names;
        QStringList checked;
        // Starts as true so that the check below fails if the steps never ran.
        bool checkable = true;
        run(store, {"can2", "CAN0"},
            [&](QDialog *d) {
                Rows rows(d);
                status = rows.column(7);
                names = rows.column(5);
                checked = rows.checkedKeys();
                checkable = rows.table->item(2, 0)->flags() & Qt::ItemIsUserCheckable;
                // Neither selection button touches it.
                modaltest::child<QPushButton>(d, "dbcSelectVisible")->click();
                rows.table->item(2, 0)->setCheckState(Qt::Checked);
                d->reject();
            },
            &m_window);
        // Row 3 is Brake.Speed, which is renamed because Engine.Speed above it already proposes
        // Speed.
        QCOMPARE(status, (QStringList{"待导入", "待导入", "已存在（跳过）", "已调整点名", "待导入", "待导入"}));
        // A skipped row proposes no name, so it cannot take one from another signal.
        QCOMPARE(names.at(2), QString());
        QVERIFY(!checkable);
        // Six signals less the skipped one.
        QCOMPARE(checked.size(), 5);
        QVERIFY(!checked.contains(QStringLiteral("Engine.Torque")));
    }

    // The two messages differ in id (416 and 417) but share the name Engine, so both signals get
    // the key Engine.Speed. The first row keeps it and the second is treated like a signal that is
    // already there.
    void aSignalDefinedTwiceIsSkippedTheSecondTime()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("twice.dbc"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("VERSION \"\"\n\nBO_ 416 Engine: 8 ECU\n SG_ Speed : 0|16@1+ (1,0) [0|0] \"\" Vector__XXX\n\n"
                   "BO_ 417 Engine: 8 ECU\n SG_ Speed : 0|16@1+ (1,0) [0|0] \"\" Vector__XXX\n");
        // Flushes the buffered text to disk before the dialog reads the file.
        file.close();
        Store store{fixture(path)};
        QStringList status;
        run(store, {"can1", ""},
            [&](QDialog *d) {
                status = Rows(d).column(7);
                d->reject();
            },
            &m_window);
        QCOMPARE(status, (QStringList{"待导入", "已存在（跳过）"}));
    }

    void searchFilterAndSelection()
    {
        Store store{fixture()};
        run(store, {"can1", ""},
            [&](QDialog *d) {
                Rows rows(d);
                auto *search = modaltest::child<QLineEdit>(d, "dbcImportSearch");
                auto *filter = modaltest::child<SableQt::ComboBox>(d, "dbcMessageFilter");
                // The blanks and the lower case are deliberate: the search trims its text and
                // ignores case. It also matches inside a name, which is how VehicleSpeed is found.
                search->setText(QStringLiteral(" speed "));
                QCOMPARE(rows.visibleKeys(), (QStringList{"Engine.Speed", "Engine.VehicleSpeed", "Brake.Speed"}));
                // Search and message filter both have to match, so Brake.Speed drops out.
                filter->setCurrentIndex(filter->findText(QStringLiteral("Engine")));
                QCOMPARE(rows.visibleKeys(), (QStringList{"Engine.Speed", "Engine.VehicleSpeed"}));
                search->clear();
                // Emptying the search keeps the message filter, so Engine.Torque comes back but
                // the other messages do not.
                QCOMPARE(rows.visibleKeys(), (QStringList{"Engine.Speed", "Engine.VehicleSpeed", "Engine.Torque"}));
                // Clearing unchecks hidden rows too; selecting checks the visible ones only.
                modaltest::child<QPushButton>(d, "dbcClearSelection")->click();
                QCOMPARE(rows.checkedKeys(), QStringList{});
                QCOMPARE(summaryOf(d), QStringLiteral("可见 3 / 共 6 个信号，已选 0 项"));
                // With nothing checked there is nothing to import, and the button is disabled.
                QVERIFY(!static_cast<AppDialog *>(d)->yesButton()->isEnabled());
                modaltest::child<QPushButton>(d, "dbcSelectVisible")->click();
                QCOMPARE(rows.checkedKeys(), (QStringList{"Engine.Speed", "Engine.VehicleSpeed", "Engine.Torque"}));
                // From three checked rows, dropping Torque leaves two and adding Gear makes three.
                // The search for brake then shows Brake.Speed and Brake.Pressure, neither of them
                // checked, yet the summary still says three.
                rows.check(QStringLiteral("Engine.Torque"), false);
                // Index 0 is the entry for all messages.
                filter->setCurrentIndex(0);
                rows.check(QStringLiteral("Gearbox.Gear"), true);
                search->setText(QStringLiteral("brake"));
                // Hidden checked rows count.
                QCOMPARE(summaryOf(d), QStringLiteral("可见 2 / 共 6 个信号，已选 3 项"));
                d->reject();
            },
            &m_window);
        QCOMPARE(store.keys, QStringList{});
    }

    void importsAsOneStep_data()
    {
        QTest::addColumn<bool>("autoGroup");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QStringList>("groups"); // of the project afterwards
        // "-" stands for a point without a group.
        QTest::addColumn<QString>("groupOfSpeed");
        // Gearbox gets no group because none of its signals is chosen in the test.
        QTest::newRow("grouped by message") << true << QString() << QStringList{"Old", "Engine", "Brake"} << "Engine";
        QTest::newRow("one shared group, trimmed") << false << "  Chassis " << QStringList{"Old", "Chassis"} << "Chassis";
        // Naming a group the project already has must not list it twice.
        QTest::newRow("an existing group") << false << "Old" << QStringList{"Old"} << "Old";
        QTest::newRow("no group") << false << QString() << QStringList{"Old"} << "-";
    }
    void importsAsOneStep()
    {
        QFETCH(bool, autoGroup);
        QFETCH(QString, group);
        QFETCH(QStringList, groups);
        QFETCH(QString, groupOfSpeed);
        Store store{fixture()};
        // Set before run, so the group is in the project when the dialog opens.
        store.project.logic.insert("dataPointGroups", QJsonArray{"Old"});
        QStringList shownGroups;
        const QStringList names = run(
            store, {"can1", ""},
            [&](QDialog *d) {
                Rows rows(d);
                // Comes before the group box is used, because this switch decides whether the box
                // is enabled.
                modaltest::child<QCheckBox>(d, "dbcAutoGroup")->setChecked(autoGroup);
                auto *groupBox = modaltest::child<SableQt::EditableComboBox>(d, "dbcImportGroup");
                QCOMPARE(groupBox->isEnabled(), !autoGroup);
                groupBox->setText(group);
                rows.only({"Engine.Speed", "Brake.Speed", "Brake.Pressure"});
                // Read before the click: a commit closes the dialog, which is also why no reject
                // follows.
                shownGroups = rows.column(6);
                static_cast<AppDialog *>(d)->yesButton()->click();
            },
            &m_window);
        // Returned in table order and with the adjusted name: Brake.Speed arrives as Brake_Speed.
        QCOMPARE(names, (QStringList{"Speed", "Brake_Speed", "Pressure"}));
        // One entry for three points and their groups, so a single undo takes the whole import
        // back.
        QCOMPARE(store.keys, QStringList{QString()});
        const QString expectedGroup = groupOfSpeed == QLatin1String("-") ? QString() : groupOfSpeed;
        QCOMPARE(shownGroups.first(), autoGroup ? QStringLiteral("Engine") : expectedGroup);
        // Compared as a whole object, so an additional field in the stored point fails the test
        // too.
        QJsonObject speed{{"name", "Speed"},
                          {"unit", "km/h"},
                          {"binding", QJsonObject{{"parseMode", "CAN 信号名称"}, {"key", "Engine.Speed"},
                                                  {"sourceCardId", "can1"}, {"sourceEndpoint", ""}}}};
        // An ungrouped point has no group key at all, not an empty one.
        if (!expectedGroup.isEmpty())
            speed.insert("group", expectedGroup);
        QCOMPARE(pointNamed(store.project, "Speed"), speed);
        // The unit has to be stored as an empty string. A missing key would give an undefined
        // value, which does not equal it.
        QCOMPARE(pointNamed(store.project, "Brake_Speed").value("unit"), QJsonValue(QString()));
        QCOMPARE(dataPointNames(store.project.logic, false).size(), 3);
        // Existing groups stay in front and new ones follow in the order of the messages.
        QCOMPARE(dataPointGroupNames(store.project.logic), groups);
    }

    // What the reader skipped or mended is listed above the table, line by line; a clean file
    // shows no list.
    void showsTheReadersWarnings_data()
    {
        QTest::addColumn<QByteArray>("dbc"); // empty: the clean fixture
        QTest::addColumn<QStringList>("warnings");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("clean file") << QByteArray() << QStringList()
                                    << QStringList{"Engine.Speed", "Engine.VehicleSpeed", "Engine.Torque", "Brake.Speed",
                                                   "Brake.Pressure", "Gearbox.Gear"};
        QTest::newRow("comment without semicolon, multiplexed signals")
            << QByteArray("BO_ 100 Engine: 8 ECU\n SG_ Speed : 0|16@1+ (0.1,0) [0|250] \"km/h\" Dash\n"
                          "CM_ \"Front target\"\n"
                          "BO_ 200 Mux: 8 ECU\n SG_ Sw M : 0|8@1+ (1,0) [0|0] \"\" N\n"
                          " SG_ A m0 : 8|8@1+ (1,0) [0|0] \"\" N\n SG_ B m1 : 8|8@1+ (1,0) [0|0] \"\" N\n")
            << QStringList{"DBC 第 3 行: CM_ 语句缺少结尾的分号，在第 4 行前结束；它本会延续到第 8 行，其间这些行读作语句: "
                           "报文 Mux（第 4 行）",
                           "DBC 第 6 行: 报文 Mux 的多路复用信号不支持，已跳过"}
            << QStringList{"Engine.Speed", "Mux.Sw"};
        // A comment whose quote never closes pairs with an inch mark further on: the messages
        // between are offered, and the warning names them.
        QTest::newRow("stray quotes around messages")
            << QByteArray("BO_ 100 A: 8 ECU\n SG_ SA : 0|8@1+ (1,0) [0|255] \"\" Dash\nCM_ BO_ 100 \"never closed\n"
                          "BO_ 101 B: 8 ECU\n SG_ SB : 0|8@1+ (1,0) [0|255] \"\" Dash\n"
                          "BO_ 102 C: 8 ECU\n SG_ SC : 0|8@1+ (1,0) [0|255] \"\" Dash\nCM_ SG_ 102 SC \"2\" pipe\";\n")
            << QStringList{"DBC 第 3 行: CM_ 语句的引号未配对，在第 4 行前结束，引号内的这些行读作语句: "
                           "报文 B（第 4 行）、报文 C（第 6 行）、CM_ 语句（第 8 行）"}
            << QStringList{"A.SA", "B.SB", "C.SC"};
        // A closed comment that quotes an old message line offers no such message, and the
        // reader says which lines it kept as text.
        const QString kept = QStringLiteral("DBC 第 %1 行: CM_ 语句的引号内有以关键字开头的行，按闭合的引号读作文本，未读作语句: %2");
        // The line numbers belong to a data file kept with the core CAN tests, so inserting lines
        // there changes the expected text here. The two-argument arg fills both places in one
        // pass.
        QTest::newRow("closed comments quoting keyword lines")
            << vtltest::readBytes(vtltest::sourcePath("tests/core/can/data/closed_comments.dbc"))
            << QStringList{kept.arg(QStringLiteral("25"), QStringLiteral("报文 OldLimits（第 26 行）")),
                           kept.arg(QStringLiteral("29"), QStringLiteral("VAL_ 语句（第 31 行）"))}
            << QStringList{"Limits.MaxSpeed", "Limits.MaxTorque", "Status.Mode", "Status.Fault"};
    }
    void showsTheReadersWarnings()
    {
        QFETCH(QByteArray, dbc);
        QFETCH(QStringList, warnings);
        QFETCH(QStringList, keys);
        QTemporaryDir dir;
        QString path = kEngine;
        if (!dbc.isEmpty()) {
            path = dir.filePath(QStringLiteral("radar.dbc"));
            // The file is local to this block, so it is closed and flushed before the dialog opens
            // it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(dbc);
        }
        Store store{fixture(path)};
        bool listed = false;
        QString title;
        QStringList shown, rowKeys;
        run(store, {"can1", ""},
            [&](QDialog *d) {
                rowKeys = Rows(d).column(2);
                // Looked up with findChild because the widgets may be absent; for a clean file,
                // absent and hidden both pass as not listed.
                const auto *list = d->findChild<QPlainTextEdit *>(QStringLiteral("dbcImportWarnings"));
                const auto *caption = d->findChild<QLabel *>(QStringLiteral("dbcImportWarningsTitle"));
                listed = list && caption && !list->isHidden() && !caption->isHidden();
                if (list && caption) {
                    title = caption->text();
                    shown = list->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                }
                d->reject();
            },
            &m_window);
        QCOMPARE(rowKeys, keys);
        QCOMPARE(listed, !warnings.isEmpty());
        if (!warnings.isEmpty()) {
            // The number in the title is the number of lines in the list.
            QCOMPARE(title, QStringLiteral("DBC 文件有 %1 条警告").arg(warnings.size()));
            QCOMPARE(shown, warnings);
        }
    }

    void cancelChangesNothing()
    {
        Store store{fixture()};
        const QStringList names = run(store, {"can1", ""}, [](QDialog *d) { d->reject(); }, &m_window);
        // An empty list and not "unset", so the import did run and return.
        QCOMPARE(names, QStringList{});
        QCOMPARE(store.keys, QStringList{});
    }

    void withoutCardOrFile_data()
    {
        QTest::addColumn<bool>("card");
        // The label is the same in both cases; the summary tells a missing card from a channel
        // without a file.
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("summary");
        QTest::newRow("no CAN card") << false << "此通道尚未关联 DBC 文件" << "请先在画布添加 CAN 连接卡";
        QTest::newRow("a channel without a file") << true << "此通道尚未关联 DBC 文件"
                                                  << "可见 0 / 共 0 个信号，已选 0 项";
    }
    void withoutCardOrFile()
    {
        QFETCH(bool, card);
        QFETCH(QString, label);
        QFETCH(QString, summary);
        Store store{fixture()};
        // The route still names can2, so the dialog also has to cope with a card that does not
        // exist.
        if (!card)
            store.project.widgets = QJsonArray();
        run(store, {"can2", "CAN1"},
            [&](QDialog *d) {
                QCOMPARE(summaryOf(d), summary);
                const auto labels = d->findChildren<QLabel *>();
                // Searches all labels by their text instead of by object name.
                QVERIFY(std::any_of(labels.begin(), labels.end(), [&](QLabel *l) { return l->text() == label; }));
                QVERIFY(!static_cast<AppDialog *>(d)->yesButton()->isEnabled());
                // Browsing needs a card on which the picked file can be stored, so it stays
                // enabled for a channel that merely has no file.
                QCOMPARE(modaltest::child<QPushButton>(d, "browseImportDbc")->isEnabled(), card);
                QCOMPARE(Rows(d).table->rowCount(), 0);
                d->reject();
            },
            &m_window);
    }

    // A point taking a proposed name, or the file changing, between preview and commit.
    void refusesAStalePreview_data()
    {
        QTest::addColumn<int>("change"); // 0 a name taken, 1 the file touched
        QTest::newRow("a name taken meanwhile") << 0;
        QTest::newRow("the file touched meanwhile") << 1;
    }
    void refusesAStalePreview()
    {
        QFETCH(int, change);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("engine.dbc"));
        // Works on a copy, because one of the cases appends to the file.
        QVERIFY(QFile::copy(kEngine, path));
        Store store{fixture(path)};
        QString summary;
        QString proposed;
        bool stayed = false;
        const QStringList names = run(
            store, {"can1", ""},
            [&](QDialog *d) {
                Rows rows(d);
                rows.only({"Engine.Speed"});
                if (change == 0) {
                    // Written straight into the project and not through the store's edits, so
                    // store.keys stays empty unless the import itself commits.
                    store.project.logic.insert("points", arrayOf(R"([{"name":"Speed","initialValue":1}])"));
                } else {
                    QFile file(path);
                    QVERIFY(file.open(QIODevice::Append));
                    file.write("\nBO_ 500 Later: 8 ECU\n SG_ Late : 0|8@1+ (1,0) [0|0] \"\" Vector__XXX\n");
                    // The new content has to be on disk before the click, when the import compares
                    // the file with its preview.
                    file.close();
                }
                static_cast<AppDialog *>(d)->yesButton()->click();
                // The refusal leaves the dialog open with a renewed preview, so message,
                // visibility and new proposal are read here, before reject closes it.
                summary = summaryOf(d);
                stayed = d->isVisible();
                proposed = rows.table->item(0, 5)->text();
                d->reject();
            },
            &m_window);
        QVERIFY(stayed);
        QCOMPARE(summary, QStringLiteral("工程或 DBC 已变化，请重新核对预览"));
        QCOMPARE(store.keys, QStringList{});
        QCOMPARE(names, QStringList{});
        // With Speed taken, the renewed preview moves on to Engine_Speed. The appended message has
        // no Speed signal, so in the other case the proposal stays the same.
        QCOMPARE(proposed, change == 0 ? QStringLiteral("Engine_Speed") : QStringLiteral("Speed"));
    }

    void storesAPickedFile_data()
    {
        // Only a file inside the folder of a saved project is stored with a relative path; the
        // other two cases expect the absolute one.
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("inside");
        QTest::addColumn<QString>("endpoint");
        QTest::newRow("inside a saved project's folder, a channel") << true << true << "CAN1";
        QTest::newRow("outside it, a channel") << true << false << "CAN1";
        QTest::newRow("a project never saved, the card") << false << true << "";
    }
    void storesAPickedFile()
    {
        QFETCH(bool, saved);
        QFETCH(bool, inside);
        QFETCH(QString, endpoint);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("project/dbc")));
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("elsewhere")));
        const QString file = root.filePath(inside ? QStringLiteral("project/dbc/engine.dbc") : QStringLiteral("elsewhere/engine.dbc"));
        QVERIFY(QFile::copy(kEngine, file));
        Store store{fixture(QString())};
        // Only the path is set and no project file is written. Left empty, it stands for a project
        // never saved, which has no folder to be relative to.
        if (saved)
            store.project.filePath = root.filePath(QStringLiteral("project/line.orvp"));
        const QString card = endpoint.isEmpty() ? QStringLiteral("can1") : QStringLiteral("can2");
        QString label;
        const QStringList names = run(
            store, {card, endpoint},
            [&](QDialog *d) {
                QCOMPARE(Rows(d).table->rowCount(), 0);
                // Armed before the click, which opens the file dialog.
                pickFile(file);
                modaltest::child<QPushButton>(d, "browseImportDbc")->click();
                // Retries because the choice is made by a timer and may arrive after click
                // returns. Rows is built anew for every attempt.
                QTRY_COMPARE(Rows(d).table->rowCount(), 6);
                Rows(d).only({"Gearbox.Gear"});
                label = modaltest::child<QLabel>(d, "dbcImportSummary")->text();
                static_cast<AppDialog *>(d)->yesButton()->click();
            },
            &m_window);
        QCOMPARE(names, QStringList{"Gear"});
        // With the project at project/line.orvp, the file project/dbc/engine.dbc is stored as
        // dbc/engine.dbc.
        const QString stored = saved && inside ? QStringLiteral("dbc/engine.dbc") : QFileInfo(file).absoluteFilePath();
        QJsonObject properties;
        for (const QJsonValue &w : store.project.widgets) {
            if (w.toObject().value("id").toString() == card)
                properties = w.toObject().value("properties").toObject();
        }
        // A card without channels keeps the file in its own properties, a channel in its entry of
        // canChannels; CAN1 is entry 1.
        if (endpoint.isEmpty())
            QCOMPARE(properties.value("dbcFile").toString(), stored);
        else
            QCOMPARE(properties.value("canChannels").toArray().at(1).toObject().value("dbcFile").toString(), stored);
        // The file reference and the new point go in as one edit, so undo cannot leave one without
        // the other.
        QCOMPARE(store.keys, QStringList{QString()});
    }

    // Another channel after picking a file brings back that channel's own file.
    void anotherChannelDropsThePickedFile()
    {
        QTemporaryDir dir;
        const QString other = dir.filePath(QStringLiteral("other.dbc"));
        QFile file(other);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("VERSION \"\"\n\nBO_ 300 Other: 8 ECU\n SG_ X : 0|8@1+ (1,0) [0|0] \"\" Vector__XXX\n");
        file.close();
        Store store{fixture()};
        run(store, {"can2", "CAN0"},
            [&](QDialog *d) {
                QCOMPARE(Rows(d).table->rowCount(), 6);
                pickFile(other);
                modaltest::child<QPushButton>(d, "browseImportDbc")->click();
                QTRY_COMPARE(Rows(d).column(2), QStringList{"Other.X"});
                auto *endpoints = modaltest::child<SableQt::ComboBox>(d, "dbcImportEndpoint");
                // CAN1 has no file, so the table must be empty at once; the picked file does not
                // carry over to it.
                endpoints->setCurrentIndex(1);
                QCOMPARE(Rows(d).table->rowCount(), 0);
                // Back on CAN0 the six fixture signals return, not the single Other.X: the pick
                // was never committed and is forgotten.
                endpoints->setCurrentIndex(0);
                QCOMPARE(Rows(d).table->rowCount(), 6);
                d->reject();
            },
            &m_window);
    }

private:
    // Parent of all dialogs; it stays open for the whole run.
    QWidget m_window;
};

// Creates the QApplication that the widgets need. The moc include below it is required because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestDbcPointImport)
#include "tst_dbcpointimport.moc"
