// The initial-state mapping and receive filter dialogs of a CAN card and their shared check.
#include "core/project/project.h"
#include "studio/mapdialogs/canmappingdialogs.h"
#include "kit/components/view/itemviews.h"
#include "mapdialogtestkit.h"
#include "common/testpaths.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace vtl;
using namespace maptest;

namespace {

// Both paths are computed before main runs, so sourcePath has to work without a QApplication. The
// second file knows a message Extra that the first does not, and the channel rows below depend on
// that.
const QString kDbc = vtltest::sourcePath("tests/studio/mapdialogs/data/hmi_io.dbc");
const QString kDbcExtra = vtltest::sourcePath("tests/studio/mapdialogs/data/hmi_io_extra.dbc");

// The smallest card the dialogs take; whatever a test leaves out of properties is absent and not
// empty.
QJsonObject card(const QJsonObject &properties)
{
    return QJsonObject{{"id", "can1"}, {"type", "CanConfigCard"}, {"properties", properties}};
}

// Joins the two cells of a row with a bar, reading a cell without an item as empty. A single id
// such as 7E8 therefore gives "7E8|", which differs from a range like "100|1FF".
QStringList rowTexts(QTableWidget *table)
{
    QStringList rows;
    for (int r = 0; r < table->rowCount(); ++r)
        rows << (table->item(r, 0) ? table->item(r, 0)->text() : QString()) + QLatin1Char('|')
                    + (table->item(r, 1) ? table->item(r, 1)->text() : QString());
    return rows;
}

} // namespace

// Runs the real dialogs with a script in place of the user. The edit functions return after their
// dialog has closed, so each test registers its answers with onDialog first, then makes the call,
// and checks the result afterwards. The callbacks write into the test's locals by reference.
class TestCanMappingDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this after each data row as well, so a watcher whose dialog did not come
    // cannot answer the dialog of the next row.
    void cleanup() { dropPendingWatchers(); }

    // The parent is shown once before the tests, since openDialog accepts visible dialogs only.
    void initTestCase()
    {
        m_window.resize(1100, 760);
        m_window.show();
    }

    // Calls the check without a dialog, so each rule can be tested alone. The accepted rows matter
    // as much as the refused ones, because they show which inputs must not cause a complaint.
    void check_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QString>("mapping");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("problem"); // the start of the message; empty: accepted

        const QJsonObject plain{{"dbcFile", kDbc}};
        // The feedback frame IO has the id 0x200 and filter texts are hexadecimal. Filter 200 lets
        // it through, while 100-1FF in a later row shuts it out and must be refused.
        QTest::newRow("messages pass") << plain << "HMI=IO" << "200" << "";
        QTest::newRow("signals pass") << plain << "HMI.Cmd=IO.Cmd\n# note" << "" << "";
        // The filter is checked for itself even though there is no mapping it could conflict with.
        QTest::newRow("reversed range") << plain << "" << "200-100" << "CAN 过滤范围无效: 200-100";
        QTest::newRow("filter excludes feedback") << plain << "HMI=IO" << "100-1FF"
                                                  << "发送初值来源 IO 被接收过滤器排除";
        // Two blanks count as no mapping, so the missing file goes unnoticed; the next row has the
        // same file and a real mapping, and there it is reported.
        QTest::newRow("empty mapping never reads the DBC")
            << QJsonObject{{"dbcFile", "/nonexistent/none.dbc"}} << "  " << "7E8" << "";
        QTest::newRow("unreadable DBC") << QJsonObject{{"dbcFile", "/nonexistent/none.dbc"}} << "HMI=IO" << ""
                                        << "无法读取 DBC 文件";
        // Numeric ids do not get round the need for definitions: both sides have to be known.
        QTest::newRow("no definitions") << QJsonObject() << "0x100=0x200" << "" << "目标和来源均须有 DBC 或内联信号定义";
        QTest::newRow("unknown signal") << plain << "HMI.Nope=IO.Cmd" << "" << "映射的信号不存在";
        // The separator is there but the right side is empty, which is refused in the same way as
        // a line without it.
        QTest::newRow("missing equals") << plain << "HMI=" << "" << "应为 目标报文=反馈报文";

        // Each channel opens with its own DBC file: the mapping must hold on every one.
        const QJsonArray channels{QJsonObject{{"id", "CAN0"}, {"dbcFile", kDbc}},
                                  QJsonObject{{"id", "CAN1"}, {"dbcFile", kDbcExtra}}};
        QTest::newRow("channels: message on both DBCs")
            << QJsonObject{{"canChannels", channels}} << "HMI=IO" << "" << "";
        // CAN1 knows Extra and CAN0 does not, so one channel that fails is enough to refuse the
        // line, and the message names it by number.
        QTest::newRow("channels: message of one DBC only")
            << QJsonObject{{"canChannels", channels}} << "HMI=Extra" << "" << "第 1 行无效";
        // The mapping refused above passes once the channel without Extra is gone. The card has no
        // dbcFile of its own, so the file has to come from the channel.
        QTest::newRow("one channel: its own DBC")
            << QJsonObject{{"canChannels", QJsonArray{QJsonObject{{"id", "CAN0"}, {"dbcFile", kDbcExtra}}}}}
            << "HMI=Extra" << "" << "";
    }

    void check()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QString, mapping);
        QFETCH(QString, filter);
        QFETCH(QString, problem);
        // An empty result means accepted. For a refusal the expected text may stand anywhere in
        // the message, since a line number or other detail can come before it.
        const QString result = checkCanCardReceiveSettings(nullptr, properties, mapping, filter);
        if (problem.isEmpty())
            QCOMPARE(result, QString());
        else
            QVERIFY2(result.contains(problem), qPrintable(result));
    }

    // Cells are listed in pairs, one pair per row. With "=", the pair " HMI " and "" becomes
    // "HMI=", so an unfinished mapping stays visible to the check; with "-", " 7E8" and a blank
    // become plain "7E8", which is a single id. Ends are trimmed in both cases.
    void tableRowTexts_data()
    {
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("mapping keeps both sides") << QStringList{" HMI ", "", "A", " B "} << "="
                                                  << QStringList{"HMI=", "A=B"};
        QTest::newRow("filter drops an empty end") << QStringList{"100", "1FF", " 7E8", " "} << "-"
                                                   << QStringList{"100-1FF", "7E8"};
    }

    void tableRowTexts()
    {
        QFETCH(QStringList, cells);
        QFETCH(QString, separator);
        QFETCH(QStringList, expected);
        QTableWidget table(0, 2);
        // Takes two cells at a time; a last cell without a partner would be ignored.
        for (int i = 0; i + 1 < cells.size(); i += 2)
            appendMappingRow(&table, cells.at(i), cells.at(i + 1));
        // Appending also selects the new row, so a button that acts on the current row applies to
        // it.
        QCOMPARE(table.currentRow(), table.rowCount() - 1);
        // The qualifier is needed because this test function has the same name and would hide the
        // function under test.
        QCOMPARE(vtl::tableRowTexts(&table, separator.at(0)), expected);
    }

    // Comments come first, blank lines go, a line without "=" is a row with an empty end.
    void mappingRowsAndComments()
    {
        // Covers both comment marks, an indented comment, an empty line and blanks around the
        // equals sign. The comments keep their indentation, the pairs lose their blanks, and the
        // result has no line break at the end.
        const QString stored = QStringLiteral("HMI.Cmd=IO.Cmd\n  # keep me\n\n// and me\nHMI.Level = IO.Level\n");
        QStringList shown;
        onDialog(QStringLiteral("canInitialMappingDialog"), [&](AppDialog *d) {
            shown = rowTexts(child<QTableWidget>(d, "canInitialMappingRows"));
            // When the dialog refuses, accept cancels it and the test would fail with no more than
            // an empty result, so the reason is printed here.
            if (!accept(d))
                qWarning("%s", qPrintable(child<QLabel>(d, "canInitialMappingProblem")->text()));
        });
        const std::optional<QString> result = editCanInitialMapping(
            nullptr, card({{"dbcFile", kDbc}, {"canTxInitialState", stored}}), &m_window);
        QCOMPARE(shown, (QStringList{"HMI.Cmd|IO.Cmd", "HMI.Level|IO.Level"}));
        QVERIFY(result.has_value());
        QCOMPARE(*result, QStringLiteral("  # keep me\n// and me\nHMI.Cmd=IO.Cmd\nHMI.Level=IO.Level"));
    }

    void mappingRefusedThenCancelled()
    {
        QString problem;
        onDialog(QStringLiteral("canInitialMappingDialog"), [&](AppDialog *d) {
            // tryAccept and not accept, which would cancel the dialog at once; here it must be
            // seen to stay open with its message before it is cancelled.
            tryAccept(d);
            problem = child<QLabel>(d, "canInitialMappingProblem")->text();
            QVERIFY(!d->isClosing());
            cancel(d);
        });
        const std::optional<QString> result = editCanInitialMapping(
            nullptr, card({{"dbcFile", kDbc}, {"canTxInitialState", "HMI\n"}, {"canFilter", ""}}), &m_window);
        QVERIFY(!result);
        QVERIFY2(problem.contains(QStringLiteral("应为 目标报文=反馈报文")), qPrintable(problem));
    }

    // Without rows the comments come back at once, even when the DBC file cannot be read.
    void mappingDeleteAll()
    {
        onDialog(QStringLiteral("canInitialMappingDialog"), [&](AppDialog *d) {
            auto *table = child<QTableWidget>(d, "canInitialMappingRows");
            auto *remove = child<QPushButton>(d, "deleteCanMapping");
            // Selects the top row before each click, as the button works on the current row. The
            // count falls with each deletion until the loop ends. The comment that stood between
            // the two pairs is not a row, so it survives.
            while (table->rowCount() > 0) {
                table->setCurrentCell(0, 0);
                remove->click();
            }
            accept(d);
        });
        const std::optional<QString> result = editCanInitialMapping(
            nullptr, card({{"dbcFile", "/nonexistent/x.dbc"}, {"canTxInitialState", "A=B\n# c\nC=D"}}), &m_window);
        QCOMPARE(result, std::optional<QString>(QStringLiteral("# c")));
    }

    // The picker opens in the mode of the row: a dot in either cell means signals.
    void doubleClickPicksAgain_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("acceptText");
        QTest::addColumn<QString>("expected");
        // The text on the accept button shows the mode of the picker. Accepting without a new
        // choice must return the row as it was stored, so 0x100 may not turn into the message's
        // name.
        QTest::newRow("signal row") << "HMI.Cmd=IO.Cmd" << "选用信号" << "HMI.Cmd=IO.Cmd";
        QTest::newRow("message row") << "0x100=0x200" << "选用报文" << "0x100=0x200";
    }

    void doubleClickPicksAgain()
    {
        QFETCH(QString, stored);
        QFETCH(QString, acceptText);
        QFETCH(QString, expected);
        QString pickerButton;
        QString pickerTitle;
        onDialog(QStringLiteral("canInitialMappingDialog"), [&](AppDialog *d) {
            auto *table = child<QTableWidget>(d, "canInitialMappingRows");
            // Registered before the double click, because the handler of that signal returns only
            // after the picker has closed; a later registration would come too late to answer it.
            onDialog(QStringLiteral("canSignalPicker"), [&](AppDialog *picker) {
                pickerButton = picker->yesButton()->text();
                pickerTitle = picker->windowTitle();
                accept(picker); // the preselection is the cell's own text
            });
            // The signal is emitted directly, which spares finding the cell's position for a
            // simulated double click.
            Q_EMIT table->cellDoubleClicked(0, 0);
            accept(d);
        });
        const std::optional<QString> result = editCanInitialMapping(
            nullptr, card({{"dbcFile", kDbc}, {"canTxInitialState", stored}}), &m_window);
        QCOMPARE(pickerButton, acceptText);
        QVERIFY(result.has_value());
        QCOMPARE(*result, expected);
    }

    void addMessageMapping()
    {
        onDialog(QStringLiteral("canInitialMappingDialog"), [&](AppDialog *d) {
            // The feedback picker opens once the control one has closed.
            onDialog(QStringLiteral("canSignalPicker"), [](AppDialog *picker) {
                child<QTableWidget>(picker, "canSignalRows")->setCurrentCell(0, 0);
                accept(picker);
                // Both pickers have the same object name, so the second watcher is set up after
                // the first picker has been accepted; registered earlier, it could answer the
                // first one. Row 0 is taken for the control side and row 1 for the feedback, so
                // the two sides differ.
                onDialog(QStringLiteral("canSignalPicker"), [](AppDialog *second) {
                    child<QTableWidget>(second, "canSignalRows")->setCurrentCell(1, 0);
                    accept(second);
                });
            });
            child<QPushButton>(d, "addCanMessageMapping")->click();
            accept(d);
        });
        const std::optional<QString> result =
            editCanInitialMapping(nullptr, card({{"dbcFile", kDbc}}), &m_window);
        QVERIFY(result.has_value());
        // One equals sign means exactly one row was added, and the absence of a dot below shows
        // that it pairs messages and not signals.
        QCOMPARE(result->count(QLatin1Char('=')), 1);
        QVERIFY2(!result->contains(QLatin1Char('.')), qPrintable(*result));
    }

    void addMappingCancelledAddsNothing()
    {
        // Starts at -1, so a callback that did not run cannot be mistaken for a count.
        int rowsAfter = -1;
        onDialog(QStringLiteral("canInitialMappingDialog"), [&](AppDialog *d) {
            // There is a single watcher, since cancelling the first picker must end the whole
            // addition without asking for the other side. The one row counted afterwards is the
            // stored HMI=IO.
            onDialog(QStringLiteral("canSignalPicker"), [](AppDialog *picker) { cancel(picker); });
            child<QPushButton>(d, "addCanSignalMapping")->click();
            rowsAfter = child<QTableWidget>(d, "canInitialMappingRows")->rowCount();
            cancel(d);
        });
        QVERIFY(!editCanInitialMapping(nullptr, card({{"dbcFile", kDbc}, {"canTxInitialState", "HMI=IO"}}),
                                       &m_window));
        QCOMPARE(rowsAfter, 1);
    }

    // 0xFF0C is the full-width comma, as typed with a Chinese input method. It and the semicolon
    // separate entries on reading, and the result is written back with a plain comma and a blank.
    void filterRowsFullWidth()
    {
        QStringList shown;
        onDialog(QStringLiteral("canReceiveFilterDialog"), [&](AppDialog *d) {
            shown = rowTexts(child<QTableWidget>(d, "canReceiveFilterRows"));
            accept(d);
        });
        const QString stored = QStringLiteral("100-1FF") + QChar(0xFF0C) + QStringLiteral("7E8; 18DA00F1");
        const std::optional<QString> result = editCanReceiveFilter(nullptr, card({{"canFilter", stored}}), &m_window);
        QCOMPARE(shown, (QStringList{"100|1FF", "7E8|", "18DA00F1|"}));
        QCOMPARE(result, std::optional<QString>(QStringLiteral("100-1FF, 7E8, 18DA00F1")));
    }

    void filterRefusals_data()
    {
        QTest::addColumn<QString>("mapping");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("problem");
        // The ends are typed into two cells, and the message quotes them joined as 200-100, the
        // form in which the filter is stored.
        QTest::newRow("reversed range") << "" << "200" << "100" << "CAN 过滤范围无效: 200-100";
        QTest::newRow("excludes the feedback frame")
            << "HMI=IO" << "100" << "" << "发送初值来源 IO 被接收过滤器排除，请先允许接收此报文";
        QTest::newRow("not an id") << "" << "XYZ" << "" << "CAN ID 无效: XYZ";
    }

    void filterRefusals()
    {
        QFETCH(QString, mapping);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, problem);
        QString shown;
        bool stayedOpen = false;
        QString problemOfMapping;
        onDialog(QStringLiteral("canReceiveFilterDialog"), [&](AppDialog *d) {
            auto *table = child<QTableWidget>(d, "canReceiveFilterRows");
            child<QPushButton>(d, "addCanFilterRange")->click();
            // The new row is appended at the end, and its two items must exist already for the
            // texts to be set.
            const int row = table->rowCount() - 1;
            table->item(row, 0)->setText(start);
            table->item(row, 1)->setText(end);
            tryAccept(d);
            // Message and state are read before the dialog is cancelled; afterwards it would be
            // closed whatever the accept button had done.
            shown = child<QLabel>(d, "canReceiveFilterProblem")->text();
            stayedOpen = d->isVisible() && !d->isClosing();
            cancel(d);
        });
        const std::optional<QString> result = editCanReceiveFilter(
            nullptr, card({{"dbcFile", kDbc}, {"canTxInitialState", mapping}, {"canFilter", ""}}), &m_window);
        QVERIFY(!result);
        QVERIFY(stayedOpen);
        // Stricter than in check: the message has to begin with the expected text.
        QVERIFY2(shown.startsWith(problem), qPrintable(shown));
    }

    // An empty mapping lets any filter that parses through, a missing DBC file or not.
    void filterWithoutMapping()
    {
        // No row is selected before the click, so this also relies on the first row being current
        // when the dialog opens: of "7E8 100", 7E8 goes and 100 stays. The blank between them
        // works as a separator.
        onDialog(QStringLiteral("canReceiveFilterDialog"), [&](AppDialog *d) {
            child<QPushButton>(d, "deleteCanFilterRange")->click();
            accept(d);
        });
        const std::optional<QString> result = editCanReceiveFilter(
            nullptr, card({{"dbcFile", "/nonexistent/x.dbc"}, {"canFilter", "7E8 100"}}), &m_window);
        QCOMPARE(result, std::optional<QString>(QStringLiteral("100")));
    }

    void filterChooseFrame()
    {
        onDialog(QStringLiteral("canReceiveFilterDialog"), [&](AppDialog *d) {
            onDialog(QStringLiteral("canSignalPicker"), [](AppDialog *picker) {
                child<QTableWidget>(picker, "canSignalRows")->setCurrentCell(1, 0);
                accept(picker);
            });
            child<QPushButton>(d, "chooseCanFilterMessage")->click();
            accept(d);
        });
        const std::optional<QString> result =
            editCanReceiveFilter(nullptr, card({{"dbcFile", kDbc}, {"canFilter", "7E8"}}), &m_window);
        QVERIFY(result.has_value());
        // The chosen frame goes after the existing entry, as an id with the 0x prefix. Which id it
        // is depends on the order of the picker's rows, so that is left open.
        QVERIFY2(result->startsWith(QStringLiteral("7E8, 0x")), qPrintable(*result));
    }

private:
    // Parent of the dialogs in all tests; as a member it outlives each of them.
    QWidget m_window;
};

// Creates the QApplication before the test object, which the QWidget member requires.
QTEST_MAIN(TestCanMappingDialogs)
#include "tst_canmappingdialogs.moc"
