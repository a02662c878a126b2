// Where a Modbus or S7 write goes in the send configuration editor: a data point or a
// manual address, the connection and sub-channel, the bit of a register write, and the
// S7 address and type, with the rows each of them needs.
#include "core/command/commandencoder.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "studio/previews/commandinputseditor.h"
#include "studio/previews/connectionsourceedit.h"

#include <QLabel>
#include <QSpinBox>
#include <QTest>

#include "combochoice.h"
#include "sendtestkit.h"

using namespace vtl;
using namespace sendtest;

namespace {

// Opens the send configuration editor on small JSON property sets, works its child widgets as a
// user would, and checks after each step which rows are hidden and what collectChanges() reports.
// Every test opens its own editor through openEditor(), so no edit carries over from one test to
// the next. The Modbus target and bit tests start from the property set below, a function 06 write
// to slave 1 over the connection "rtu", and add keys to a copy when they need more.
const QJsonObject kWrite06{{"commandMode", "Modbus"}, {"mbFunc", "06 写单寄存器"}, {"mbSlave", 1}, {"commandTargetId", "rtu"}};

} // namespace

class TestSendWriteTarget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noWritablePointGivesNoPointRow()
    {
        // Emptying the logic takes away the points a write could name, so the manual target rows
        // are the one way left to say where the write goes.
        Project project = plant();
        project.logic = QJsonObject();
        const Editor e = openEditor(kWrite06, project);
        // isHidden() tells whether the row itself was hidden. isVisible() would also be false for
        // a row whose window is not on screen, so it could not tell the two cases apart.
        QVERIFY(e->writePointChoice->isHidden());
        QVERIFY(!e->targetBlock->isHidden());
    }

    void choosingAPointHidesTheManualRows()
    {
        const Editor e = openEditor(kWrite06);
        QVERIFY(!e->writePointChoice->isHidden());
        QVERIFY(!e->targetBlock->isHidden());
        choose(e->writePointChoice, QStringLiteral("HR"));
        QCOMPARE(e->collectChanges().value("mbWritePoint").toString(), QStringLiteral("HR"));
        QVERIFY(e->targetBlock->isHidden());
        choose(e->writePointChoice, QString());
        // Going back to a manual address is reported as an empty string. A missing key would give
        // an undefined value here, which does not equal a string, so the comparison also proves
        // that the key is present.
        QCOMPARE(e->collectChanges().value("mbWritePoint"), QJsonValue(QString()));
        QVERIFY(!e->targetBlock->isHidden());
    }

    void switchingTheConnectionClearsTheSubChannel()
    {
        const Editor e = openEditor(kWrite06);
        auto *chooser = e->findChild<ConnectionSourceEdit *>("sendConfigurationConnection");
        QVERIFY(chooser);
        // The spaces around the sub-channel are dropped on collecting: " 7 " is reported as "7".
        e->endpointEdit->setText(QStringLiteral(" 7 "));
        QCOMPARE(e->collectChanges().value("commandEndpoint").toString(), QStringLiteral("7"));
        // The empty choice stands for no connection. The sub-channel typed for the former
        // connection has to go with it, both from the edit and from the collected changes.
        choose(chooser, QString());
        QCOMPARE(e->endpointEdit->text(), QString());
        QCOMPARE(e->collectChanges().value("commandEndpoint").toString(), QString());
        QCOMPARE(e->collectChanges().value("commandTargetId").toString(), QString());
    }

    void slaveChangeRefillsTheChooser()
    {
        const Editor e = openEditor(kWrite06);
        auto *chooser = e->findChild<ConnectionSourceEdit *>("sendConfigurationConnection");
        auto *slave = e->findChild<QSpinBox *>("modbusSlaveEditor");
        QVERIFY(chooser && slave);
        // The chooser carries a route filter that includes the slave number. It starts from the
        // stored mbSlave and has to follow the spin box, or the choices would be filtered for the
        // wrong slave.
        QCOMPARE(chooser->routeFilter()->slave, 1);
        slave->setValue(9);
        QCOMPARE(e->collectChanges().value("mbSlave"), QJsonValue(9));
        QCOMPARE(chooser->routeFilter()->slave, 9);
        // The stored target stays chosen.
        QCOMPARE(comboCurrent(chooser), QStringLiteral("rtu"));
    }

    void bitNumberMakesABitWrite()
    {
        const Editor e = openEditor(kWrite06);
        auto *bit = e->findChild<QSpinBox *>("modbusBitEditor");
        QVERIFY(bit);
        // kWrite06 has no mbBit. The missing key reads as -1, which means the whole register and
        // is shown in words instead of as a number.
        QCOMPARE(bit->value(), -1);
        QCOMPARE(bit->text(), QStringLiteral("整个寄存器"));
        QVERIFY(e->bitActionRow->isHidden());
        QVERIFY(!e->inputsEditor->isHidden());
        bit->setValue(4);
        QVERIFY(e->isBitWrite());
        QVERIFY(!e->bitActionRow->isHidden());
        // A bit write takes its value from the action row, so both the inputs and the value block
        // give way to it.
        QVERIFY(e->inputsEditor->isHidden());
        QVERIFY(e->valueBlock->isHidden());
        bit->setValue(-1);
        // The return to a whole register is reported as an explicit -1, so that it can replace a
        // bit number stored earlier.
        QCOMPARE(e->collectChanges().value("mbBit"), QJsonValue(-1));
        QVERIFY(!e->isBitWrite());
        QVERIFY(!e->inputsEditor->isHidden());
    }

    void bitWriteHandsBackNoInput()
    {
        QJsonObject properties = kWrite06;
        properties.insert("mbBit", 2);
        properties.insert("mbInputId", "speedBox");
        const Editor e = openEditor(properties);
        QVERIFY(e->isBitWrite());
        QVERIFY(e->pendingInputs().isEmpty());
        // The stored input id is left as it is.
        QVERIFY(!e->collectChanges().contains("mbInputId"));

        // The counterpart without a bit: here the same untouched input id is reported. Its absence
        // above therefore comes from the bit write, not from the id being unchanged.
        QJsonObject whole = kWrite06;
        whole.insert("mbInputId", "speedBox");
        const Editor w = openEditor(whole);
        QCOMPARE(w->collectChanges().value("mbInputId").toString(), QStringLiteral("speedBox"));
    }

    void s7TypeOnlyEditStoresTheWholeCommand()
    {
        const Editor e = openEditor({{"commandMode", "S7"},
                                     {"commandTargetId", "plc"},
                                     {"s7Command", QJsonObject{{"address", "DB1.DBW2"}, {"dataType", "INT"}, {"value", 5}}}});
        auto *type = e->findChild<SableQt::ComboBox *>("s7WriteDataType");
        QVERIFY(type);
        QCOMPARE(type->currentData().toString(), QStringLiteral("INT"));
        choose(type, QStringLiteral("WORD"));
        // s7Command is one nested object and is handed back whole. With the new type alone in it,
        // storing it would lose the address DB1.DBW2 and the value 5.
        const QJsonObject s7 = e->collectChanges().value("s7Command").toObject();
        QCOMPARE(s7.value("dataType").toString(), QStringLiteral("WORD"));
        QCOMPARE(s7.value("address").toString(), QStringLiteral("DB1.DBW2"));
        QCOMPARE(s7.value("value"), QJsonValue(5));
        // The address is stored as typed.
        e->findChild<SableQt::LineEdit *>("s7WriteAddress")->setText(QStringLiteral(" DB1.DBW4"));
        // Unlike the Modbus sub-channel, the S7 address keeps its leading space.
        QCOMPARE(e->collectChanges().value("s7Command").toObject().value("address").toString(),
                 QStringLiteral(" DB1.DBW4"));
    }

    void s7WithoutDataTypeShowsReal()
    {
        const Editor e = openEditor({{"commandMode", "S7"}, {"s7Command", QJsonObject{{"address", "DB1.DBD0"}}}});
        QCOMPARE(e->findChild<SableQt::ComboBox *>("s7WriteDataType")->currentData().toString(), QStringLiteral("REAL"));
        // REAL is what the box falls back to for display. Opening the editor must not turn that
        // fallback into a change of the stored command.
        QVERIFY(!e->collectChanges().contains("s7Command"));
    }

    void registerOrderFollowsTheInputWidth_data()
    {
        QTest::addColumn<QString>("dataType");
        QTest::addColumn<bool>("shown");

        // A float32 fills two 16-bit registers, so their order matters and the row is needed. A
        // uint16 fits in one register and has no order to choose.
        QTest::newRow("32-bit input") << "float32" << true;
        QTest::newRow("16-bit input") << "uint16" << false;
    }

    void registerOrderFollowsTheInputWidth()
    {
        QFETCH(QString, dataType);
        QFETCH(bool, shown);
        const Editor e = openEditor({{"commandMode", "Modbus"},
                                     {"mbFunc", "16 写多个寄存器"},
                                     {"commandTargetId", "rtu"},
                                     {"commandInputs", QJsonArray{input("speedBox", "p1", dataType)}}});
        QCOMPARE(!e->registerOrderRow->isHidden(), shown);
    }

    void readFunctionLabelsTheValueAsACount()
    {
        const Editor read = openEditor({{"commandMode", "Modbus"}, {"mbFunc", "03 读保持寄存器"}});
        QVERIFY(read->findChild<QLabel *>() != nullptr);
        bool found = false;
        // One matching label anywhere in the value block is enough, so the test does not depend on
        // the layout of the block.
        for (QLabel *label : read->valueBlock->findChildren<QLabel *>())
            found = found || label->text() == QStringLiteral("读取数量");
        QVERIFY(found);
    }

private:
    // Reads the data behind the chosen entry, not its visible text. Qt Test runs private slots
    // only, so this helper is not taken for a test.
    static QString comboCurrent(SableQt::ComboBox *combo) { return combo->currentData().toString(); }
};

QTEST_MAIN(TestSendWriteTarget)
#include "tst_sendwritetarget.moc"
