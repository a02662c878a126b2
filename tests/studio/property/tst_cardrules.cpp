// The row rules of connection cards and data widgets as one table: a data table's record
// mode, a card's Modbus role rows with and without a loadable point map, the CAN card's
// channel preset, transport, adapter and bit-timing rows, the channel parse error and the
// CAN monitor. Then the point map that the rules read once per file state, counted; the
// count is per process, so that check uses files of its own.
#include "comm/modbus/modbusmap.h"
#include "kit/components/edit/combobox.h"
#include "studio/property/formrules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include "gui/dialoghelpers.h"
#include "kit/kittest.h"
#include "studio/designer/designertestkit.h"
#include "studio/property/paneltestkit.h"

using namespace vtl;
using paneltest::Panel;
using paneltest::labelOf;

namespace {

// Selects one card or widget on a property panel and checks which form rows its properties show or
// hide. Each table row pairs a widget with expectations written as "verb:key", which checkCardRow
// turns into an empty string or a failure text. The two tests outside the table change a property
// or a file after the selection and run the row pass again. Map file names are relative, so a
// panel that uses one must be placed in the shared temporary folder before its card is selected.
const QByteArray kMap = R"({"schema":"vantelo.modbus-map/v1","points":[
    {"key":"t1","name":"T1","address":100,"dataType":"uint16","function":3}]})";

// "show:key", "hide:key", "problem:key" (a text is shown), "preset:value" (the channel
// preset's selected data); empty when the expectation holds.
QString checkCardRow(const Panel &panel, const QString &expectation)
{
    // The first colon separates verb and key: "preset:-1" gives "preset" and "-1". Later colons
    // would stay in the key.
    const QString verb = expectation.section(QLatin1Char(':'), 0, 0);
    const QString key = expectation.section(QLatin1Char(':'), 1);
    // Lets a failed "show" tell a row that was not built, "(no row)", from one that is built but
    // hidden.
    const bool registered = panel.editor.rows.contains(key);
    if (verb == QLatin1String("show"))
        return registered && panel.shows(key) ? QString() : expectation + (registered ? " (hidden)" : " (no row)");
    // Asks just whether the row is visible; registered plays no part here.
    if (verb == QLatin1String("hide"))
        return panel.shows(key) ? expectation + " (shown)" : QString();
    // Needs both a label with text and a visible row. A filled label in a hidden row fails, and so
    // does a visible but empty one.
    if (verb == QLatin1String("problem")) {
        const QLabel *label = labelOf(panel.editorOf(key));
        if (!label || label->text().isEmpty())
            return expectation + " (no text)";
        return panel.shows(key) ? QString() : expectation + " (hidden)";
    }
    if (verb == QLatin1String("preset")) {
        // The preset is looked up by object name in the form, not through the row table. If it is
        // missing, "(no preset)" is compared instead, which matches none of the numbers in the
        // table.
        auto *preset = panel.editor.form->findChild<SableQt::ComboBox *>(QStringLiteral("canChannelPreset"));
        const QString have = preset ? comboCurrentValue(preset) : QStringLiteral("(no preset)");
        return have == key ? QString() : expectation + QStringLiteral(" (have %1)").arg(have);
    }
    // A mistyped verb counts as a failure, so an expectation cannot pass unchecked.
    return expectation + " (unknown verb)";
}

// Empty arguments leave their key out, so channel(0) is {"id": "CAN0"} and nothing more.
// channel(1, "Motor") adds a name, and a transport needs QString() in the name's place if there is
// no name.
QJsonObject channel(int index, const QString &name = QString(), const QString &transport = QString())
{
    QJsonObject object{{"id", QStringLiteral("CAN%1").arg(index)}};
    if (!name.isEmpty())
        object.insert(QStringLiteral("name"), name);
    if (!transport.isEmpty())
        object.insert(QStringLiteral("canTransport"), transport);
    return object;
}

} // namespace

// The table test and the map count test work with files in m_folder. The count test writes its own
// and compares with a starting value, so its result does not depend on which tests ran before it.
class TestCardRules : public QObject
{
    Q_OBJECT

private:
    // A member, so the folder outlives the single tests; it is removed together with the test
    // object.
    QTemporaryDir m_folder;

    // A panel whose project lies in the test's folder, beside "plant.mbmap.json".
    void place(Panel &panel)
    {
        // Just the folder of this path matters here: "plant.mbmap.json" on a card is then found
        // beside it.
        panel.project.filePath = m_folder.filePath(QStringLiteral("line.orvp"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        designertest::quietSizeHintWarnings();
        QVERIFY(m_folder.isValid());
        QFile map(m_folder.filePath(QStringLiteral("plant.mbmap.json")));
        QVERIFY(map.open(QIODevice::WriteOnly));
        map.write(kMap);
        // Closing flushes the buffered text, so the loader below reads the complete file.
        map.close();
        QFile broken(m_folder.filePath(QStringLiteral("broken.mbmap.json")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // Readable JSON with a schema the loader rejects. This gives a map that exists but does
        // not load, as opposed to "gone.mbmap.json", which is not written at all.
        broken.write("{\"schema\":\"other\"}");
        broken.close();
        // Both files are tried with the loader itself first. A wrong row in the table then points
        // to the row rules and not to the fixture files.
        QVERIFY(loadModbusMapRelative(m_folder.path(), QStringLiteral("plant.mbmap.json")));
        QVERIFY(!loadModbusMapRelative(m_folder.path(), QStringLiteral("broken.mbmap.json")));
    }

    void rules_data()
    {
        QTest::addColumn<QJsonObject>("widget");
        QTest::addColumn<QStringList>("expected");
        // Builds the part in which the table rows differ; rules() adds the id and the geometry.
        const auto card = [](const char *type, const QJsonObject &properties) {
            return QJsonObject{{"type", type}, {"properties", properties}};
        };

        // Interval 0 brings up the trigger point row, and 500 in the next entry hides it. The
        // interval row itself stays visible in both, so the user can change back.
        QTest::newRow("data table recording points, interval 0")
            << card("DataTable", {{"recordMode", "逐行记录"}, {"recordSource", "points"}, {"recordIntervalMs", 0}})
            << QStringList{"show:recordSource", "show:recordIntervalMs", "show:recordTriggerPoint", "hide:sourceCardId"};
        QTest::newRow("data table recording points, interval 500")
            << card("DataTable", {{"recordMode", "逐行记录"}, {"recordSource", "points"}, {"recordIntervalMs", 500}})
            << QStringList{"show:recordIntervalMs", "hide:recordTriggerPoint", "hide:sourceCardId"};
        QTest::newRow("data table recording frames")
            << card("DataTable", {{"recordMode", "逐行记录"}, {"recordSource", "frames"}})
            << QStringList{"show:recordSource", "hide:recordIntervalMs", "hide:recordTriggerPoint", "show:sourceCardId"};

        // No role is set here and the role row stays hidden, yet the period and timeout rows show,
        // as they do for the TCP master below.
        QTest::newRow("serial card on Modbus ASCII")
            << card("SerialConfigCard", {{"defaultParser", "modbus_ascii"}})
            << QStringList{"show:modbusMapFile", "show:modbusSlave", "hide:modbusRole", "show:modbusPeriod",
                           "show:modbusTimeout", "hide:slaveHrStart", "hide:applyModbusMapToSlave"};
        QTest::newRow("serial card on lines")
            << card("SerialConfigCard", {{"defaultParser", "line"}})
            << QStringList{"hide:modbusMapFile", "hide:modbusSlave", "hide:modbusRole", "hide:modbusPeriod"};
        // The slave rows take the place of the master's: delay, start and initial values show,
        // while period and timeout hide.
        QTest::newRow("TCP slave with a map")
            << card("TcpConfigCard", {{"defaultParser", "modbus_tcp"}, {"modbusRole", "从站"},
                                      {"modbusMapFile", "plant.mbmap.json"}})
            << QStringList{"show:modbusRole",   "show:applyModbusMapToSlave", "show:modbusDelay", "show:slaveHrStart",
                           "show:slaveInit",    "hide:modbusPeriod",          "hide:modbusTimeout"};
        // Only the row that applies the map depends on loading it. The other slave rows stay,
        // because a slave can be set up by hand.
        QTest::newRow("TCP slave with an unloadable map")
            << card("TcpConfigCard", {{"defaultParser", "modbus_tcp"}, {"modbusRole", "从站"},
                                      {"modbusMapFile", "broken.mbmap.json"}})
            << QStringList{"hide:applyModbusMapToSlave", "show:slaveHrStart"};
        QTest::newRow("TCP slave with a missing map")
            << card("TcpConfigCard", {{"defaultParser", "modbus_tcp"}, {"modbusRole", "从站"},
                                      {"modbusMapFile", "gone.mbmap.json"}})
            << QStringList{"hide:applyModbusMapToSlave"};
        // The map loads, but the role is master, so a loadable map alone is not enough for the
        // apply row.
        QTest::newRow("TCP master with a map")
            << card("TcpConfigCard", {{"defaultParser", "modbus_tcp"}, {"modbusRole", "主站"},
                                      {"modbusMapFile", "plant.mbmap.json"}})
            << QStringList{"hide:applyModbusMapToSlave", "show:modbusPeriod", "hide:slaveHrStart"};

        // No canChannels key at all selects preset 0, without a problem text.
        QTest::newRow("CAN card, implicit channel")
            << card("CanConfigCard", {}) << QStringList{"preset:0", "hide:canChannelsProblem"};
        QTest::newRow("CAN card, CAN0 and CAN1")
            << card("CanConfigCard", {{"canChannels", QJsonArray{channel(0), channel(1)}}}) << QStringList{"preset:2"};
        // The ids still read CAN0 and CAN1, but a channel with a name no longer equals the plain
        // preset, so the selection is -1.
        QTest::newRow("CAN card, second channel renamed")
            << card("CanConfigCard", {{"canChannels", QJsonArray{channel(0), channel(1, "Motor")}}})
            << QStringList{"preset:-1"};
        QTest::newRow("CAN card, four channels")
            << card("CanConfigCard",
                    {{"canChannels", QJsonArray{channel(0), channel(1), channel(2), channel(3)}}})
            << QStringList{"preset:4"};
        // Two channels, but not the preset's pair: the ids count as well as the number of
        // channels.
        QTest::newRow("CAN card, CAN0 and CAN3")
            << card("CanConfigCard", {{"canChannels", QJsonArray{channel(0), channel(3)}}}) << QStringList{"preset:-1"};
        // A string in place of the list is reported and then handled as if there were no channels,
        // hence preset 0 beside the problem text.
        QTest::newRow("CAN card, channels not a list")
            << card("CanConfigCard", {{"canChannels", "CAN0"}})
            << QStringList{"problem:canChannelsProblem", "preset:0"};
        // As in the row above, the unreadable value counts as no channels. The default channel row
        // therefore shows, while "ZLG with channels" hides it.
        QTest::newRow("ZLG, channels not a list")
            << card("CanConfigCard", {{"defaultAdapter", "ZLG"}, {"canChannels", 7}})
            << QStringList{"problem:canChannelsProblem", "show:defaultChannel"};

        // The card's own transport is 关闭 (off). One channel with ISO-TP is enough to bring up the
        // card's ISO-TP rows.
        QTest::newRow("ISO-TP on the second channel alone")
            << card("CanConfigCard", {{"canTransport", "关闭"},
                                      {"canChannels", QJsonArray{channel(0), channel(1, QString(), "ISO-TP")}}})
            << QStringList{"show:canIsoTpPairs", "show:canIsoTpRole", "show:canIsoTpPadding", "show:canLocalAddress",
                           "show:canTpIntervalMs"};
        // J1939 shares the local address and interval rows with ISO-TP but has no use for the
        // pairs.
        QTest::newRow("J1939 on a channel")
            << card("CanConfigCard", {{"canChannels", QJsonArray{channel(0, QString(), "J1939")}}})
            << QStringList{"hide:canIsoTpPairs", "show:canLocalAddress", "show:canTpIntervalMs"};
        QTest::newRow("no transport")
            << card("CanConfigCard", {}) << QStringList{"hide:canIsoTpPairs", "hide:canLocalAddress"};
        QTest::newRow("initial values set")
            << card("CanConfigCard", {{"canTxInitialState", " Speed=Motor.Rpm "}})
            << QStringList{"show:canTxInitialMaxAge"};
        // Blanks count as empty, so the age row stays hidden; the value in the row above has
        // blanks around real text and shows it.
        QTest::newRow("initial values blank")
            << card("CanConfigCard", {{"canTxInitialState", "  "}}) << QStringList{"hide:canTxInitialMaxAge"};

        QTest::newRow("PCAN shows no ZLG rows")
            << card("CanConfigCard", {{"defaultAdapter", "PCAN"}})
            << QStringList{"hide:zlgModel", "hide:defaultDeviceIndex", "hide:defaultChannel", "hide:zlgSamplePoint",
                           "hide:zlgCustomTiming", "show:defaultBitrate", "show:customTiming"};
        QTest::newRow("ZLG, one implicit channel")
            << card("CanConfigCard", {{"defaultAdapter", "ZLG"}, {"zlgModel", "USBCANFD-200U"}})
            << QStringList{"show:zlgModel", "show:defaultDeviceIndex", "show:defaultChannel", "hide:defaultSamplePoint",
                           "hide:customTiming"};
        QTest::newRow("ZLG with channels")
            << card("CanConfigCard", {{"defaultAdapter", "ZLG"}, {"canChannels", QJsonArray{channel(0), channel(1)}}})
            << QStringList{"show:zlgModel", "hide:defaultChannel"};
        // Custom timing replaces the bit rate and sample point rows. CAN FD is switched on so that
        // the data bit rate would otherwise be expected, and it must hide too.
        QTest::newRow("ZLG with custom timing")
            << card("CanConfigCard", {{"defaultAdapter", "ZLG"}, {"zlgModel", "USBCANFD-200U"},
                                      {"zlgCustomTiming", "00,1C"}, {"canFd", true}})
            << QStringList{"hide:defaultBitrate", "hide:zlgSamplePoint", "hide:defaultDataBitrate"};
        QTest::newRow("PCAN with CAN FD")
            << card("CanConfigCard", {{"defaultAdapter", "PCAN"}, {"canFd", true}})
            << QStringList{"show:canFd", "show:canBrs", "show:defaultDataBitrate"};
        QTest::newRow("PCAN without CAN FD")
            << card("CanConfigCard", {{"defaultAdapter", "PCAN"}, {"canFd", false}})
            << QStringList{"hide:canBrs", "hide:defaultDataBitrate", "hide:defaultDataSamplePoint"};

        // Two separate switches: the display mode governs autoScroll, and autoSave governs the
        // rows for saving.
        QTest::newRow("CAN monitor as a log with saving")
            << card("CanMonitor", {{"displayMode", "滚动日志"}, {"autoSave", true}})
            << QStringList{"show:autoScroll", "show:autoSaveRows", "show:autoSaveDirectory"};
        QTest::newRow("CAN monitor without")
            << card("CanMonitor", {{"displayMode", "按 ID 汇总"}, {"autoSave", false}})
            << QStringList{"hide:autoScroll", "hide:autoSaveRows"};
    }
    void rules()
    {
        QFETCH(QJsonObject, widget);
        QFETCH(QStringList, expected);
        // select() below finds the widget by this id.
        widget.insert(QStringLiteral("id"), QStringLiteral("w"));
        widget.insert(QStringLiteral("geometry"), QJsonObject{{"x", 0}, {"y", 0}, {"w", 360}, {"h", 240}});
        Panel panel(QJsonDocument(QJsonArray{widget}).toJson());
        // Must come before select(), which builds the rows and reads the map relative to the
        // project's folder.
        place(panel);
        panel.select(QStringLiteral("w"));
        // Failures are collected instead of stopping at the first, so one run names each wrong row
        // of the entry.
        QStringList failures;
        for (const QString &expectation : expected) {
            const QString failure = checkCardRow(panel, expectation);
            if (!failure.isEmpty())
                failures << failure;
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral("; "))));
    }

    // Renaming a channel moves the preset to "custom" on the next pass.
    void presetFollowsARename()
    {
        QJsonObject widget{{"id", "can1"},
                           {"type", "CanConfigCard"},
                           {"properties", QJsonObject{{"canChannels", QJsonArray{channel(0), channel(1)}}}}};
        Panel panel(QJsonDocument(QJsonArray{widget}).toJson());
        CanvasItem *card = panel.select(QStringLiteral("can1"));
        QCOMPARE(checkCardRow(panel, QStringLiteral("preset:2")), QString());
        // The value is set on the item itself, so the test runs the row pass on its own
        // afterwards. The count of channels stays 2; the name alone turns preset 2 into -1.
        card->setProperty(QStringLiteral("canChannels"), QJsonArray{channel(0), channel(1, QStringLiteral("Motor"))});
        panel.editor.updateRows();
        QCOMPARE(checkCardRow(panel, QStringLiteral("preset:-1")), QString());
    }

    // The pass runs after every edit; the map file is read again only when it changed.
    void theMapIsReadOncePerFileState()
    {
        const QString path = m_folder.filePath(QStringLiteral("counted.mbmap.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kMap);
        file.close();
        QJsonObject widget{{"id", "tcp1"},
                           {"type", "TcpConfigCard"},
                           {"properties", QJsonObject{{"defaultParser", "modbus_tcp"},
                                                      {"modbusRole", "从站"},
                                                      {"modbusMapFile", "counted.mbmap.json"}}}};
        Panel panel(QJsonDocument(QJsonArray{widget}).toJson());
        place(panel);
        // The counter covers the whole process, so the checks use differences from this value. It
        // is taken before select(), which causes the first read.
        const int start = cardMapReadCount();
        panel.select(QStringLiteral("tcp1"));
        QCOMPARE(cardMapReadCount(), start + 1);
        QVERIFY(panel.shows(QStringLiteral("applyModbusMapToSlave")));
        // Five plain passes, an edit of an unrelated property and a full rebuild follow; together
        // they must add no read.
        for (int pass = 0; pass < 5; ++pass)
            panel.editor.updateRows();
        panel.editor.applyProperty(QStringLiteral("title"), QStringLiteral("Line 3"), QString());
        panel.editor.rebuild();
        // Runs work that was queued by the edit or the rebuild, so a late read would still be
        // counted below.
        QCoreApplication::processEvents();
        QCOMPARE(cardMapReadCount(), start + 1);

        // A changed file is read again, once.
        QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
        file.write("{\"schema\":\"broken\"}");
        // setFileTime() works on an open file, so this comes before close().
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
        file.close();
        panel.editor.updateRows();
        // The second pass shows that a failed load is remembered too: the file no longer loads,
        // yet it is not tried again while it stays the same. The count is start + 2, not start +
        // 3.
        panel.editor.updateRows();
        QCOMPARE(cardMapReadCount(), start + 2);
        QVERIFY(!panel.shows(QStringLiteral("applyModbusMapToSlave")));

        // Another file is another read.
        QFile other(m_folder.filePath(QStringLiteral("counted2.mbmap.json")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write(kMap);
        other.close();
        // The new name points to a valid map, so this gives the third read and brings back the row
        // that the broken file had hidden.
        panel.editor.applyProperty(QStringLiteral("modbusMapFile"), QStringLiteral("counted2.mbmap.json"), QString());
        QCoreApplication::processEvents();
        panel.editor.updateRows();
        QCOMPARE(cardMapReadCount(), start + 3);
        QVERIFY(panel.shows(QStringLiteral("applyModbusMapToSlave")));
    }
};

// The panel is made of widgets and needs the application object that this macro creates before the
// tests run.
QTEST_MAIN(TestCardRules)
#include "tst_cardrules.moc"
