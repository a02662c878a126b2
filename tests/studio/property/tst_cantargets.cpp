// The CAN sources of a command's target card: one per channel with the names its DBC file
// defines (checked against canmatrix), how a CAN id is classified against them, the ISO-TP
// pairing each channel carries, and the suggestion list of a line edit.
#include "core/can/cansignalset.h"
#include "core/project/project.h"
#include "kit/components/edit/lineedit.h"
#include "studio/property/cantargets.h"

#include <QCompleter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringListModel>
#include <QTest>

#include "common/pythonoracle.h"
#include "common/testpaths.h"
#include "kit/kittest.h"

using namespace vtl;

namespace {

// Checks the sources that canTargetSources builds for a CAN card, and the lookups made on its
// result, against two DBC files. The project path and the card array come from two helpers, so a
// test states just the properties in which it differs from a plain two-channel card. The expected
// names are read from the same DBC files by a Python script instead of being written out here. The
// table tests vary the CAN id, the card or the command mode, and the last test covers a line
// edit's completer alone.
const QString kBody = QStringLiteral("channel_body.dbc");
const QString kDrive = QStringLiteral("channel_drive.dbc");

// A project saved in the fixture folder, so the channels' DBC paths are relative to it.
Project fixtureProject()
{
    Project project;
    project.filePath = vtltest::sourcePath("tests/studio/property/data/panel.orvp");
    return project;
}

// One CAN card "can" with two channels, each with its own DBC file, and a serial card.
QJsonArray twoChannelCard(const QJsonObject &extra = QJsonObject(), const QJsonObject &driveExtra = QJsonObject())
{
    // insert() replaces a key that is present, so driveExtra can override as well as add:
    // {"dbcFile", "missing.dbc"} takes the place of kDrive, while {"canTransport", "ISO-TP"}
    // leaves the DBC file as it is.
    QJsonObject drive{{"id", "CAN1"}, {"dbcFile", kDrive}};
    for (auto it = driveExtra.begin(); it != driveExtra.end(); ++it)
        drive.insert(it.key(), it.value());
    // CAN0 gets no extras of its own, so it can serve as the unaffected neighbour. Tests index the
    // sources in this order, 0 for CAN0 and 1 for CAN1.
    QJsonObject properties{{"canChannels", QJsonArray{QJsonObject{{"id", "CAN0"}, {"dbcFile", kBody}}, drive}}};
    // These land at card level, beside canChannels. An extra named canChannels would replace both
    // channels.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        properties.insert(it.key(), it.value());
    // The serial card stands first, so a lookup that took the first card instead of matching the
    // id would fail.
    return QJsonArray{QJsonObject{{"id", "ser"}, {"type", "SerialConfigCard"}},
                      QJsonObject{{"id", "can"}, {"type", "CanConfigCard"}, {"properties", properties}}};
}

} // namespace

// A slot named like a test plus "_data" fills that test's table and is not run as a test itself.
// Rename the two together, or QFETCH finds no data.
class TestCanTargets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { kittest::quietPlatformNotes(); }

    void twoChannelsGiveTwoSourcesAndTheUnionOfNames()
    {
        const Project project = fixtureProject();
        const CanTargetSources found = canTargetSources(&project, twoChannelCard(), QStringLiteral("can"));
        QCOMPARE(found.sources.size(), 2);
        QCOMPARE(found.sources.at(0).channel, QStringLiteral("CAN0"));
        QCOMPARE(found.sources.at(1).channel, QStringLiteral("CAN1"));
        for (const CanPreviewSource &source : found.sources) {
            QCOMPARE(source.cardId, QStringLiteral("can"));
            QVERIFY2(source.signalSet, qPrintable(source.dbcError));
            QVERIFY(source.dbcError.isEmpty());
        }

        QStringList lines;
        QString error;
        const QJsonArray paths{vtltest::sourcePath("tests/studio/property/data/channel_body.dbc"),
                               vtltest::sourcePath("tests/studio/property/data/channel_drive.dbc")};
        QVERIFY2(vtltest::runOracleScript(vtltest::sourcePath("tests/studio/property/data/can_names_oracle.py"),
                                          QJsonDocument(paths).toJson(QJsonDocument::Compact), &lines, &error),
                 qPrintable(error));
        QSet<QString> messages;
        QSet<QString> signalNames;
        for (const QString &line : lines) {
            // The prefix is cut off with its blank: "message " has 8 characters, so "message
            // Status" gives "Status", and "signal " has 7. Lines with another prefix are ignored.
            if (line.startsWith(QLatin1String("message ")))
                messages.insert(line.mid(8));
            else if (line.startsWith(QLatin1String("signal ")))
                signalNames.insert(line.mid(7));
        }
        // Guards the comparison below: if the script printed no messages, an empty set could match
        // an empty result and prove nothing.
        QVERIFY(messages.contains(QStringLiteral("Status")));
        // Each name once, the union of both files: "Status" is defined by both channels.
        QCOMPARE(found.messageNames.size(), QSet<QString>(found.messageNames.begin(), found.messageNames.end()).size());
        // Sets drop duplicates, so the set comparisons that follow cannot see a repeated name;
        // list length against set size does.
        QCOMPARE(found.signalNames.size(), QSet<QString>(found.signalNames.begin(), found.signalNames.end()).size());
        QCOMPARE(QSet<QString>(found.messageNames.begin(), found.messageNames.end()), messages);
        QCOMPARE(QSet<QString>(found.signalNames.begin(), found.signalNames.end()), signalNames);
        // The first channel's names come first.
        QVERIFY(found.messageNames.indexOf(QStringLiteral("EngineData"))
                < found.messageNames.indexOf(QStringLiteral("Battery")));

        // One channel narrows to its own names.
        const CanTargetSources drive = found.forEndpoint(QStringLiteral("CAN1"));
        QCOMPARE(drive.sources.size(), 1);
        QVERIFY(!drive.messageNames.contains(QStringLiteral("EngineData")));
        QVERIFY(drive.messageNames.contains(QStringLiteral("Battery")));
    }

    // Raw payload is expected when no signals are known for the id, and a free frame format when
    // no DBC message with signals is found. The last row separates the two flags: it has a signal
    // but no message.
    void classifyingACanId_data()
    {
        QTest::addColumn<QString>("signalLines");
        QTest::addColumn<QString>("canId");
        QTest::addColumn<bool>("rawPayload");
        QTest::addColumn<bool>("frameFormatFree");
        QTest::newRow("a message with signals, by name") << "" << "Battery" << false << false;
        QTest::newRow("known to one channel only") << "" << "EngineData" << false << false;
        QTest::newRow("the same message on both") << "" << "Status" << false << false;
        QTest::newRow("a message by its id") << "" << "0x400" << false << false;
        QTest::newRow("a message without signals") << "" << "Heartbeat" << true << true;
        QTest::newRow("an id no source knows") << "" << "0x7FF" << true << true;
        QTest::newRow("a name no source knows") << "" << "Nothing" << true << true;
        // A DBC signal line: Solo starts at bit 0 and is 8 bits long, with factor 1, offset 0 and
        // range 0 to 255. It gives 0x321 a signal without a message definition, hence false and
        // true.
        QTest::newRow("signal lines only, no message")
            << "0x321 Solo : 0|8@1+ (1,0) [0|255] \"\"" << "0x321" << false << true;
    }
    void classifyingACanId()
    {
        QFETCH(QString, signalLines);
        QFETCH(QString, canId);
        QFETCH(bool, rawPayload);
        QFETCH(bool, frameFormatFree);
        const Project project = fixtureProject();
        // Without lines the key is absent, not present and empty.
        const QJsonObject extra = signalLines.isEmpty() ? QJsonObject() : QJsonObject{{"canSignals", signalLines}};
        const CanTargetSources found = canTargetSources(&project, twoChannelCard(extra), QStringLiteral("can"));
        QCOMPARE(found.sources.size(), 2);
        const CanTargetSources::Classification classified = found.classifyCanId(canId);
        QCOMPARE(classified.rawPayload, rawPayload);
        QCOMPARE(classified.frameFormatFree, frameFormatFree);
    }

    void sourcesThatCannotBeRead_data()
    {
        QTest::addColumn<QString>("cardId");
        QTest::addColumn<QJsonObject>("drive");
        QTest::addColumn<int>("sources");
        QTest::addColumn<bool>("driveHasSignals");
        QTest::addColumn<bool>("driveHasError");
        QTest::newRow("a missing DBC file keeps its source with the reason")
            << "can" << QJsonObject{{"dbcFile", "missing.dbc"}} << 2 << false << true;
        QTest::newRow("ISO-TP without pairs takes the default pairing")
            << "can" << QJsonObject{{"canTransport", "ISO-TP"}} << 2 << true << false;
        // The DBC file is readable here. The pairing alone fails, and the signals are still
        // withheld and an error reported.
        QTest::newRow("ISO-TP with unreadable pairs drops the signals")
            << "can" << QJsonObject{{"canTransport", "ISO-TP"}, {"canIsoTpPairs", "not a pair"}} << 2 << false << true;
        QTest::newRow("a card that is no CAN card has none") << "ser" << QJsonObject() << 0 << false << false;
        QTest::newRow("an unknown card has none") << "nowhere" << QJsonObject() << 0 << false << false;
    }
    void sourcesThatCannotBeRead()
    {
        QFETCH(QString, cardId);
        QFETCH(QJsonObject, drive);
        QFETCH(int, sources);
        QFETCH(bool, driveHasSignals);
        QFETCH(bool, driveHasError);
        const Project project = fixtureProject();
        // The pairing is the card's; the transport may be the channel's own.
        QJsonObject card;
        // take() removes the key from drive, so the pairs reach the card and not the channel as
        // well. QFETCH made drive a local copy, so the table row stays unchanged.
        if (drive.contains(QStringLiteral("canIsoTpPairs")))
            card.insert(QStringLiteral("canIsoTpPairs"), drive.take(QStringLiteral("canIsoTpPairs")));
        const CanTargetSources found = canTargetSources(&project, twoChannelCard(card, drive), cardId);
        QCOMPARE(found.sources.size(), sources);
        // at(1) below would be out of range for these rows. "Status" is defined in both DBC files,
        // yet it counts as raw payload when there is no source to know it.
        if (sources == 0) {
            QVERIFY(found.messageNames.isEmpty());
            QVERIFY(found.classifyCanId(QStringLiteral("Status")).rawPayload);
            return;
        }
        const CanPreviewSource &source = found.sources.at(1);
        QCOMPARE(bool(source.signalSet), driveHasSignals);
        QCOMPARE(!source.dbcError.isEmpty(), driveHasError);
        // The other channel is not affected.
        QVERIFY(found.sources.at(0).signalSet);
        if (drive.value(QStringLiteral("canTransport")).toString() == QLatin1String("ISO-TP")) {
            QCOMPARE(source.canTransport, QStringLiteral("ISO-TP"));
            // The pairing is present exactly when the signals are: set for the default pairing,
            // null for "not a pair".
            QCOMPARE(bool(source.canIsoTpPairs), driveHasSignals);
            if (driveHasSignals)
                QVERIFY(source.canIsoTpPairs->normalFixed); // "18DA" of the default pairing
        } else {
            // The row with the missing DBC file is the one that gets here. "Battery" comes from
            // CAN1's file, so it must be gone from the names.
            QVERIFY(!source.canIsoTpPairs);
            QCOMPARE(found.messageNames.contains(QStringLiteral("Battery")), driveHasSignals);
        }
    }

    // The command targets the same CAN card in each row, so the mode alone decides between 2
    // sources and 0.
    void aCommandFindsSourcesOnlyInCanMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("sources");
        QTest::newRow("CAN") << "CAN" << 2;
        QTest::newRow("HEX to a CAN card") << "HEX" << 0;
        QTest::newRow("text") << "文本" << 0;
    }
    void aCommandFindsSourcesOnlyInCanMode()
    {
        QFETCH(QString, mode);
        QFETCH(int, sources);
        const Project project = fixtureProject();
        const QJsonObject command{{"commandMode", mode}, {"commandTargetId", "can"}, {"canId", "Status"}};
        QCOMPARE(commandCanSources(&project, twoChannelCard(), command).size(), sources);
    }

    void suggestionsAreReplacedOnlyWhenTheyDiffer()
    {
        SableQt::LineEdit edit;
        setCompleterItems(&edit, {});
        QVERIFY2(!edit.completer(), "an empty list makes no completer");
        setCompleterItems(&edit, {QStringLiteral("Status"), QStringLiteral("Battery")});
        QCompleter *completer = edit.completer();
        QVERIFY(completer);
        QCOMPARE(completer->caseSensitivity(), Qt::CaseInsensitive);
        // A name is found by any part of it: "tter" leads to "Battery", and with the case setting
        // above so does "TTER".
        QCOMPARE(completer->filterMode(), Qt::MatchContains);
        QCOMPARE(completer->maxVisibleItems(), 12);
        auto *model = qobject_cast<QStringListModel *>(completer->model());
        QVERIFY(model);
        // Counting starts after the first fill. QStringListModel emits modelReset when its list is
        // set, so a reset stands for one replacement.
        int resets = 0;
        connect(model, &QAbstractItemModel::modelReset, this, [&resets] { ++resets; });
        setCompleterItems(&edit, {QStringLiteral("Status"), QStringLiteral("Battery")});
        QCOMPARE(resets, 0);
        QCOMPARE(edit.completer(), completer);
        // A different list goes into the existing model and completer, so both pointers taken
        // earlier stay valid for the checks below.
        setCompleterItems(&edit, {QStringLiteral("EngineData")});
        QCOMPARE(resets, 1);
        QCOMPARE(model->stringList(), QStringList{QStringLiteral("EngineData")});
        QCOMPARE(edit.completer(), completer);
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is declared in a source file,
// not in a header.
QTEST_MAIN(TestCanTargets)
#include "tst_cantargets.moc"
