// The command preview: sample inputs pass their rules before the encoder sees them, the
// result is rendered per command kind, and a CAN signal write is tried against every CAN
// connection, its covered bits checked against python3-canmatrix on a small DBC.
#include "core/can/candatabase.h"
#include "core/can/cansignalset.h"
#include "core/can/isotppairmap.h"
#include "core/command/commandencoder.h"
#include "studio/previews/commandpreview.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include "common/pythonoracle.h"
#include "common/testpaths.h"
#include "tests/studio/previews/previewstestkit.h"

using namespace vtl;
using previewtest::kDbcPath;

namespace {

// Reads a DBC and turns it into a signal set for the tests to share by value. Either step failing
// ends the whole run through qFatal, because no comparison below means anything without the
// fixture; callers can therefore use the result without checking it.
CanSignalSet loadSet(const QString &path = kDbcPath, const QString &signalText = QString())
{
    QString error;
    std::optional<CanDatabase> db = readDbcFile(path, &error);
    if (!db)
        qFatal("fixture DBC does not read: %s", qPrintable(error));
    // The database is moved into a shared const object, so db must not be read after this
    // statement.
    const std::optional<CanSignalSet> set =
        buildCanSignalSet(QSharedPointer<const CanDatabase>::create(std::move(*db)), signalText, &error);
    if (!set)
        qFatal("signal set: %s", qPrintable(error));
    return *set;
}

// Builds one CAN connection as the preview sees it. fd has three states: nullopt is an unknown
// state, true is FD and false is classic. The DBC error, transport, ISO-TP pairs and initial
// mapping keep their defaults, and tests that need them set them on the returned value.
CanPreviewSource source(const QString &card, const std::optional<CanSignalSet> &set, const QString &channel = QString(),
                        std::optional<bool> fd = std::nullopt)
{
    CanPreviewSource s;
    s.cardId = card;
    s.signalSet = set;
    s.channel = channel;
    s.canFd = fd;
    return s;
}

// Samples from rows {id, value, label, rule: properties of an input rule}.
QMap<QString, CommandInputSample> samplesOf(const QJsonArray &rows)
{
    // Keyed by input id, so the order of the rows is lost and a repeated id would keep only its
    // last row.
    QMap<QString, CommandInputSample> samples;
    for (const QJsonValue &v : rows) {
        const QJsonObject row = v.toObject();
        CommandInputSample sample;
        // The value is set only when the row has one, which keeps "no sample value" apart from an
        // empty value. toVariant also keeps the JSON type, so "150" arrives as text and 150 as a
        // number.
        if (row.contains("value"))
            sample.value = row.value("value").toVariant();
        sample.label = row.value("label").toString();
        // Without this key the sample keeps its default rule, and the value is used as it stands.
        if (row.contains("rule"))
            sample.rule = InputRule(row.value("rule").toObject());
        samples.insert(row.value("id").toString(), sample);
    }
    return samples;
}

// Builds a text-mode command whose variables are numbered by position: ids {"a", "b", "c"} become
// p1, p2 and p3, so the template has to use those names and not the ids. No line ending is
// configured, which is why the expected texts stop right after the command.
QJsonObject textCommand(const QString &templateText, const QStringList &ids)
{
    QJsonArray inputs;
    for (int i = 0; i < ids.size(); ++i)
        inputs.append(QJsonObject{{"inputId", ids.at(i)}, {"variable", QStringLiteral("p%1").arg(i + 1)}});
    return QJsonObject{{"commandMode", "文本"}, {"commandTemplate", templateText}, {"commandNewline", "无"},
                       {"commandInputs", inputs}};
}

// Both rules accept integers from 0 to 100 and differ only in what happens outside: 150 becomes
// 100 with a note under kClamp and is an error under kReject.
const QJsonObject kClamp{{"inputType", "integer"}, {"inputMin", 0}, {"inputMax", 100}, {"outOfRange", "clamp"}};
const QJsonObject kReject{{"inputType", "integer"}, {"inputMin", 0}, {"inputMax", 100}, {"outOfRange", "reject"}};

} // namespace

// Each slot calls one of the preview functions and compares the text it would show the user. Most
// comparisons are exact, down to blank lines and separators, so a change of wording or layout
// shows up here. Slots ending in _data supply the rows that Qt Test runs through the slot of the
// same name, one call per row.
class TestCommandPreview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void samplesPassTheirRules_data()
    {
        // Column names and types must match the QFETCH lines of the slot below; a mismatch is
        // found only at run time.
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QJsonArray>("samples");
        QTest::addColumn<bool>("showSummary");
        QTest::addColumn<QString>("expected");

        const QJsonObject one = textCommand("SET {p1}", {"speedBox"});
        const QJsonObject three = textCommand("{p1} {p2} {p3}", {"a", "b", "c"});
        QTest::newRow("no rule: used as it is")
            << one << QJsonArray{QJsonObject{{"id", "speedBox"}, {"value", "150"}}} << false << "SET 150";
        QTest::newRow("clamped: a line above, the clamped value used")
            << one << QJsonArray{QJsonObject{{"id", "speedBox"}, {"value", 150}, {"label", "速度"}, {"rule", kClamp}}}
            << false << "速度 · 超出输入上限，已调整为 100\n\nSET 100";
        QTest::newRow("accepted unchanged: no line")
            << one << QJsonArray{QJsonObject{{"id", "speedBox"}, {"value", 42}, {"rule", kClamp}}} << false
            << "SET 42";
        // Only the leading "@widget:" is dropped from the id; the "@point:" that follows stays in
        // the text shown.
        QTest::newRow("rejected, no label: the id without its widget prefix")
            << textCommand("SET {p1}", {"@widget:@point:box"})
            << QJsonArray{QJsonObject{{"id", "@widget:@point:box"}, {"value", "150"}, {"rule", kReject}}} << false
            << "@point:box · 输入值不能大于 100";
        // With limits 0 to 100, a = -5 is rejected, b = 500 is clamped to 100 and c = 300 is
        // rejected. The note of b survives, the error of c replaces that of a, and no command text
        // follows because an input was refused.
        QTest::newRow("two rejections: the last one, after the other inputs' notes")
            << three
            << QJsonArray{QJsonObject{{"id", "a"}, {"value", "-5"}, {"label", "A"}, {"rule", kReject}},
                          QJsonObject{{"id", "b"}, {"value", "500"}, {"label", "B"}, {"rule", kClamp}},
                          QJsonObject{{"id", "c"}, {"value", "300"}, {"label", "C"}, {"rule", kReject}}}
            << false << "B · 超出输入上限，已调整为 100\n\nC · 输入值不能大于 100";
        // The expected text is asked of the encoder, with input index 0 and the id, so the preview
        // has to pass its message on unchanged whatever the wording is.
        QTest::newRow("a sample missing: the encoder's own words")
            << one << QJsonArray() << false
            << CommandEncoder::missingInputError(0, "speedBox").error;
        // The sample exists but holds no value, so the rule itself answers that an integer is
        // needed. This differs from the row above, where the whole sample is absent and the
        // encoder reports it.
        QTest::newRow("no sample value: no text sent")
            << one << QJsonArray{QJsonObject{{"id", "speedBox"}, {"label", "速度"}, {"rule", kClamp}}} << false
            << "速度 · 请输入整数";
        QTest::newRow("summary asked: after the body")
            << one << QJsonArray{QJsonObject{{"id", "speedBox"}, {"value", "7"}, {"label", "速度"}}} << true
            << "SET 7\n\n速度 = 7";
        // The summary is asked for here, yet with no template and no inputs only the "nothing
        // configured" text appears.
        QTest::newRow("nothing configured")
            << QJsonObject{{"commandMode", "文本"}} << QJsonArray() << true << "未配置发送内容";
    }
    void samplesPassTheirRules()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QJsonArray, samples);
        QFETCH(bool, showSummary);
        QFETCH(QString, expected);
        // The null pointer means no byte example is wanted; these rows check the text alone.
        QCOMPARE(previewInputCommand(properties, {}, samplesOf(samples), showSummary, nullptr, {}), expected);
    }

    // Follows one value through rule, expression and encoding: 150 is clamped to 100, round(100 *
    // 10) gives 1000, and 1000 as a uint16 is 03 E8 behind the fixed byte 01. The summary appears
    // although showSummary is false, because the value sent differs from the value entered.
    void convertedInputPutsTheSummaryFirst()
    {
        // A HEX command whose uint16 input is scaled before it is sent.
        const QJsonObject properties{
            {"commandMode", "HEX"},
            {"commandTemplate", "01 {p1}"},
            {"commandInputs", QJsonArray{QJsonObject{{"inputId", "temp"}, {"variable", "p1"}, {"dataType", "uint16"},
                                                     {"valueExpression", "round(value * 10)"}}}}};
        QMap<QString, CommandInputSample> samples = samplesOf(
            QJsonArray{QJsonObject{{"id", "temp"}, {"value", "150"}, {"label", "温度"}, {"rule", kClamp}}});
        BinaryFrameExample example;
        // Filled beforehand so that the check further down can tell a cleared title from one that
        // was not touched.
        example.title = QStringLiteral("left over");
        const QString text = previewInputCommand(properties, {}, samples, false, &example, {});
        // In the text, note, summary and bytes are separated by blank lines; in the example's note
        // below, the first two are joined by a single line break.
        QCOMPARE(text, QStringLiteral("温度 · 超出输入上限，已调整为 100\n\n温度 = 100 → 1000\n\n01 03 E8"));
        // The byte view shows the frame with the notes in front of the summary.
        QCOMPARE(example.bytes, QByteArray::fromHex("0103E8"));
        QCOMPARE(example.length, 3);
        QCOMPARE(example.note, QStringLiteral("温度 · 超出输入上限，已调整为 100\n温度 = 100 → 1000"));
        QVERIFY(example.title.isEmpty());
        // One byte for the literal 01 and two for the uint16, which add up to the length of 3.
        QCOMPARE(example.layout.segmentSizes, QList<qsizetype>({1, 2}));
    }

    // The number in each row selects a case in the switch of the slot below, so the two must be
    // changed together. Row 0 has no case of its own and runs with the untouched default result.
    void resultsPerKind_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no command, no error") << 0 << "未配置发送内容";
        QTest::newRow("an error as it is") << 1 << "坏了";
        QTest::newRow("FD frame, FD state unknown: previewed") << 2 << "0x123 [FD] [2] 01 02";
        QTest::newRow("FD frame, one source known classic: refused")
            << 3 << "通道是经典 CAN，不能发送 CAN FD 报文（勾选 CAN FD 后重新连接）";
        QTest::newRow("classic frame on a classic source") << 4 << "0x123 [2] 01 02";
        QTest::newRow("the command's note last") << 5 << "41 42\n\n命令字不同";
    }
    void resultsPerKind()
    {
        QFETCH(int, which);
        QFETCH(QString, expected);
        CommandResult result;
        // The first source has an unknown FD state in every row. The cases append a second one, so
        // what they show depends on a mix of sources and not on a single connection.
        QList<CanPreviewSource> sources{source("can1", std::nullopt)};
        QString mode = QStringLiteral("CAN");
        EncodedCommand frame;
        frame.kind = EncodedCommand::CanFrame;
        frame.canFrame.id = 0x123;
        frame.canFrame.fd = true;
        frame.canFrame.data = QByteArray::fromHex("0102");
        switch (which) {
        case 1:
            result = CommandResult::failure(QStringLiteral("坏了"));
            break;
        case 2:
            result = CommandResult::success(frame);
            sources.append(source("can2", std::nullopt, QString(), true));
            break;
        // One source known to be classic is enough to refuse an FD frame, even though the source
        // before it is unknown.
        case 3:
            result = CommandResult::success(frame);
            sources.append(source("can2", std::nullopt, "CAN1", false));
            break;
        // The same sources as in the case above with only the frame's FD flag cleared, which shows
        // that the combination is refused and not the classic source itself.
        case 4:
            frame.canFrame.fd = false;
            result = CommandResult::success(frame);
            sources.append(source("can2", std::nullopt, "CAN1", false));
            break;
        // The braces are required: without them the jump to default would pass the initialisation
        // of bytes, which C++ does not allow. The text "AB" is the bytes 41 42 in the expected
        // result.
        case 5: {
            EncodedCommand bytes;
            bytes.bytes = "AB";
            bytes.warning = QStringLiteral("命令字不同");
            result = CommandResult::success(bytes);
            mode = QStringLiteral("HEX");
            break;
        }
        default:
            break;
        }
        QCOMPARE(commandPreviewText(result, mode, sources, true, nullptr), expected);
    }

    // Checks how much is repeated when several connections carry the same write: the header and
    // the bit count appear per source, while the assignment or data line is shown once, under the
    // first source.
    void signalWritesAgainstEverySource()
    {
        const CanSignalSet set = loadSet();
        CanMessageCommand write;
        write.message = QStringLiteral("Engine");
        write.signalText = QStringLiteral("Speed=12.5,Gear=3");
        const QList<CanPreviewSource> two{source("can1", set), source("can2", set, "CAN1")};
        // Speed covers 16 bits, as the Speed=1 rows further down show, and Gear adds 4, which
        // gives 20 of the 64 bits in the message.
        QCOMPARE(canFramePreviewText(write, two, nullptr),
                 QStringLiteral("CAN 报文 Engine\n"
                                "can1 · 0x123 · CAN · 标准帧\n"
                                "信号赋值 Speed=12.5,Gear=3\n"
                                "本次写入 20/64 位\n"
                                "can2 · CAN1 · 0x123 · CAN · 标准帧\n"
                                "本次写入 20/64 位"));

        // Raw data of an id the DBC does not know: one data line for both sources.
        CanMessageCommand raw;
        raw.message = QStringLiteral("0x321");
        raw.payload = QByteArray::fromHex("010203");
        BinaryFrameExample example;
        QCOMPARE(canFramePreviewText(raw, two, &example),
                 QStringLiteral("CAN 报文 0x321\n"
                                "can1 · 0x321 · CAN · 标准帧\n"
                                "数据 01 02 03\n"
                                "can2 · CAN1 · 0x321 · CAN · 标准帧"));
        // The example holds the raw payload and takes the first source's header line as its title,
        // even with two sources listed.
        QCOMPARE(example.bytes, QByteArray::fromHex("010203"));
        QCOMPARE(example.length, 3);
        QCOMPARE(example.title, QStringLiteral("can1 · 0x321 · CAN · 标准帧"));

        // A signal write leaves the byte example alone.
        BinaryFrameExample untouched;
        canFramePreviewText(write, two, &untouched);
        QVERIFY(untouched.bytes.isEmpty());
        QCOMPARE(untouched.length, 0);
    }

    // Compares covered bits, id, frame type and FD flag with an independent DBC reader, so the
    // expected numbers are not written by hand. Each write is described to the script, and the
    // answer at the same position is checked against the preview of both sources.
    void coveredBitsEqualCanmatrix()
    {
        struct Write
        {
            QString message;
            QStringList signalNames;
            QString text;
        };
        // The script gets only the signal names and the preview only the assignment text, so both
        // must name the same signals in a row; otherwise the two sides count different bits.
        const QList<Write> writes{{"Engine", {"Speed", "Gear"}, "Speed=12.5,Gear=3"},
                                  {"Body", {"Lamp", "Level"}, "Lamp=1,Level=4000"},
                                  {"Wide", {"Block", "Tail"}, "Block=7,Tail=9"},
                                  {"Engine", {"Temp"}, "Temp=-3"}};
        QJsonArray request;
        for (const Write &w : writes)
            request.append(QJsonObject{{"message", w.message}, {"signals", QJsonArray::fromStringList(w.signalNames)}});
        QByteArray output;
        QString error;
        QVERIFY2(vtltest::runPython({vtltest::sourcePath("tests/studio/previews/data/canwrite_oracle.py")},
                                    QJsonDocument(QJsonObject{{"path", kDbcPath}, {"writes", request}}).toJson(),
                                    &output, &error),
                 qPrintable(error));
        const QJsonArray answers = QJsonDocument::fromJson(output).array();
        // Output that is not valid JSON parses to an empty array. This check stops the test there,
        // before missing answers are read as zeros in the loop.
        QCOMPARE(answers.size(), writes.size());

        const CanSignalSet set = loadSet();
        // Both sources are marked as FD, since an FD message such as Wide would be refused on a
        // classic one and leave nothing to compare.
        const QList<CanPreviewSource> sources{source("can1", set, QString(), true), source("can2", set, "CAN3", true)};
        for (int i = 0; i < writes.size(); ++i) {
            const QJsonObject answer = answers.at(i).toObject();
            CanMessageCommand write;
            write.message = writes.at(i).message;
            write.signalText = writes.at(i).text;
            const QStringList lines = canFramePreviewText(write, sources, nullptr).split(u'\n');
            const QString bits = QStringLiteral("本次写入 %1/%2 位").arg(answer.value("bits").toInt()).arg(answer.value("total").toInt());
            // Whole lines are counted, so exactly one matching bit count is required from each of
            // the two sources.
            QCOMPARE(lines.count(bits), 2);
            const bool extended = answer.value("extended").toBool();
            // Standard ids are padded to 3 hex digits and extended ones to 8. toUpper raises the
            // prefix as well, so it is put back: 0x1a3 becomes 0X1A3 and then 0x1A3.
            const QString id = QStringLiteral("0x%1")
                                   .arg(answer.value("id").toInteger(), extended ? 8 : 3, 16, QLatin1Char('0'))
                                   .toUpper()
                                   .replace(QLatin1String("0X"), QLatin1String("0x"));
            const QString header = QStringLiteral("%1 · %2 · %3")
                                       .arg(id, answer.value("fd").toBool() ? "CAN FD" : "CAN",
                                            extended ? "扩展帧" : "标准帧");
            QCOMPARE(lines.at(1), QStringLiteral("can1 · ") + header);
            QVERIFY2(lines.contains(QStringLiteral("can2 · CAN3 · ") + header), qPrintable(lines.join('|')));
        }
    }

    // As above, the row number selects the case in the slot below. Some rows expect a single error
    // line, others the full preview with or without an added last line.
    void signalWriteProblems_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("expected");
        // With no source there is no DBC to find the name Engine in, so it is taken for a hex id
        // and refused as one.
        QTest::newRow("no source: an empty signal set's own error") << 0 << "CAN ID 无效: Engine（十六进制，如 102 或 18FF50E5）";
        QTest::newRow("DBC error of the first source, with its label") << 1 << "can1 · CAN2 · 无法读取 DBC 文件: x.dbc";
        QTest::newRow("FD message on a classic channel")
            << 2 << "can1 · 报文 Wide 是 CAN FD 报文，请在 CAN 卡片上勾选 CAN FD 后重新连接";
        QTest::newRow("unreadable initial mapping: its error alone") << 3 << "发送初值映射第 1 行无效：应为 目标报文=反馈报文，例如 HMI=IO";
        // The mapping targets Engine, the message being written, so a line saying that the first
        // send needs valid feedback follows the preview.
        QTest::newRow("mapped message: first send needs feedback")
            << 4 << "CAN 报文 Engine\ncan1 · 0x123 · CAN · 标准帧\n信号赋值 Speed=1\n本次写入 16/64 位\n首次发送需要有效反馈";
        QTest::newRow("mapping of another message: nothing added")
            << 5 << "CAN 报文 Engine\ncan1 · 0x123 · CAN · 标准帧\n信号赋值 Speed=1\n本次写入 16/64 位";
        QTest::newRow("a signal write that does not encode") << 6 << "can1 · 报文 Engine 没有信号 Nope";
    }
    // Starts from a valid Speed=1 write on a single source and lets each case spoil or extend one
    // part, so the difference in the output belongs to that part.
    void signalWriteProblems()
    {
        QFETCH(int, which);
        QFETCH(QString, expected);
        const CanSignalSet set = loadSet();
        CanMessageCommand write;
        write.message = QStringLiteral("Engine");
        write.signalText = QStringLiteral("Speed=1");
        QList<CanPreviewSource> sources{source("can1", set)};
        switch (which) {
        case 0:
            sources.clear();
            break;
        case 1:
            // The second source has a usable signal set, yet the first one's DBC error is the
            // whole result: a good connection does not hide a bad one.
            sources = {source("can1", std::nullopt, "CAN2"), source("can2", set)};
            sources.first().dbcError = QStringLiteral("无法读取 DBC 文件: x.dbc");
            break;
        case 2:
            write.message = QStringLiteral("Wide");
            write.signalText = QStringLiteral("Block=1");
            // Wide is an FD message, so a source known to be classic is refused; with the unknown
            // state left by source() this case would not test that.
            sources.first().canFd = false;
            break;
        case 3:
            // A mapping line needs a target and a feedback side joined by "="; a bare message name
            // does not parse, and its error replaces the preview.
            sources.first().canTxInitialState = QStringLiteral("Engine");
            break;
        case 4:
            sources.first().canTxInitialState = QStringLiteral("Engine.Speed=Feedback.SpeedBack");
            break;
        case 5:
            // A valid mapping whose target is Panel, so it has no bearing on a write to Engine.
            sources.first().canTxInitialState = QStringLiteral("Panel.SpeedSet=Feedback.SpeedBack");
            break;
        case 6:
            write.signalText = QStringLiteral("Nope=1");
            break;
        default:
            break;
        }
        QCOMPARE(canFramePreviewText(write, sources, nullptr), expected);
    }

    // Sends the same 20 bytes twice, first over plain classic CAN, where a frame holds at most 8,
    // then over ISO-TP, which splits longer payloads. Passing the second half requires the
    // source's transport and pairs to reach the encoder.
    void isoTpPairsReachTheEncoder()
    {
        // A 20-byte raw payload fits only where the source's transport carries it.
        CanMessageCommand raw;
        raw.message = QStringLiteral("0x7E0");
        raw.payload = QByteArray(20, '\x11');
        // An empty signal set is enough, because a raw payload on a hex id needs no message
        // definition.
        CanPreviewSource plain = source("can1", CanSignalSet(), QString(), false);
        const QString refused = canFramePreviewText(raw, {plain}, nullptr);
        // Only the source label and the absence of a data line are checked, so the encoder may
        // reword its refusal.
        QVERIFY2(refused.startsWith(QStringLiteral("can1 · ")) && !refused.contains(QStringLiteral("数据 ")),
                 qPrintable(refused));
        // A copy that still has FD switched off, so the ISO-TP transport and its address pairs are
        // the only differences from the refused source.
        CanPreviewSource isoTp = plain;
        isoTp.canTransport = QStringLiteral("ISO-TP");
        isoTp.canIsoTpPairs = parseIsoTpPairs(kDefaultIsoTpPairs);
        const QString sent = canFramePreviewText(raw, {isoTp}, nullptr);
        QVERIFY2(sent.contains(QStringLiteral("数据 11 11")), qPrintable(sent));
    }

    // Rows for the write a toggle switch makes: a coil uses function 05 with 0xFF00 and 0x0000, a
    // holding register uses 06 with 1 and 0, and a register bit names the bit that changes.
    void toggleSwitchModbusWrites_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QString>("expected");
        QTest::newRow("coil") << QJsonObject{{"commandMode", "Modbus"}, {"mbArea", "线圈"}, {"mbAddress", 4}}
                              << "05 写单线圈\n开 0xFF00 · 关 0x0000";
        QTest::newRow("register")
            << QJsonObject{{"commandMode", "Modbus"}, {"mbArea", "保持寄存器"}, {"mbAddress", 4}}
            << "06 写单寄存器\n开 1 · 关 0";
        QTest::newRow("register bit")
            << QJsonObject{{"commandMode", "Modbus"}, {"mbArea", "保持寄存器位"}, {"mbAddress", 4}, {"mbBit", 3}}
            << "06 写单寄存器\n开 位 3 = 1 · 关 位 3 = 0";
        // 70000 lies beyond 65535, the highest 16-bit Modbus address, so the write fails. The
        // expected text is the encoder's own error for the on state.
        QTest::newRow("the on state's error")
            << QJsonObject{{"commandMode", "Modbus"}, {"mbArea", "线圈"}, {"mbAddress", 70000}}
            << CommandEncoder::toggleModbusWrite(
                   QJsonObject{{"commandMode", "Modbus"}, {"mbArea", "线圈"}, {"mbAddress", 70000}}, true)
                   .error;
    }
    void toggleSwitchModbusWrites()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QString, expected);
        // Guards the row that asks the encoder for its error: if that address were ever accepted,
        // the error would be empty and the comparison would no longer prove that a message is
        // shown.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(modbusSwitchWriteText(properties), expected);
    }

    // Builds a small project tree on disk and reads cards from it. DBC paths are tried inside the
    // project folder, above it through "..", as an absolute path and as a file that does not
    // exist; other cards cover inline signals and separate channels.
    void sourcesReadTheCardsDbcRelativeToTheProjectFolder()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // QFile::copy does not create folders, so both have to exist before the fixtures are
        // copied in.
        QDir(root.path()).mkpath("project/dbc");
        QDir(root.path()).mkpath("shared");
        QVERIFY(QFile::copy(kDbcPath, root.filePath("project/dbc/a.dbc")));
        QVERIFY(QFile::copy(kDbcPath, root.filePath("shared/b.dbc")));
        QVERIFY(QFile::copy(kDbcPath, root.filePath("c.dbc")));
        const QString folder = root.filePath("project");
        const auto card = [](const QString &id, const QJsonObject &properties) {
            return QJsonObject{{"id", id}, {"type", "CanConfigCard"}, {"properties", properties}};
        };
        // The first path has blanks around it, which must not stop the file from being found. One
        // card sits inside a container to check that children are searched, and the TCP card must
        // produce no source.
        const QJsonArray widgets{
            card("inFolder", {{"dbcFile", " dbc/a.dbc "}, {"canFd", true}, {"canTransport", "ISO-TP"}}),
            QJsonObject{{"id", "page"},
                        {"type", "Container"},
                        {"children", QJsonArray{card("outside", {{"dbcFile", "../shared/b.dbc"}})}}},
            card("absolute", {{"dbcFile", root.filePath("c.dbc")}, {"canTxInitialState", "Engine=Feedback"}}),
            card("missing", {{"dbcFile", "nowhere.dbc"}}),
            card("inline", {{"canSignals", "0x200 Flag : 0|1@1+"}}),
            card("channels", {{"dbcFile", "dbc/a.dbc"},
                              {"canChannels", QJsonArray{QJsonObject{{"id", "CAN0"}},
                                                         QJsonObject{{"id", "CAN1"}, {"dbcFile", "../shared/b.dbc"},
                                                                     {"canTransport", "J1939"}}}}}),
            QJsonObject{{"id", "tcp"}, {"type", "TcpConfigCard"}}};
        const QList<CanPreviewSource> sources = canPreviewSources(widgets, folder);
        QStringList names;
        for (const CanPreviewSource &s : sources)
            names.append(s.channel.isEmpty() ? s.cardId : s.cardId + '/' + s.channel);
        // Sources follow the order of the widget tree. A card with channels gives one source per
        // channel and none for the card itself, so index 5 is CAN0 and index 6 is CAN1.
        QCOMPARE(names, QStringList({"inFolder", "outside", "absolute", "missing", "inline", "channels/CAN0",
                                     "channels/CAN1"}));
        // Index 3 is the missing file and index 4 the inline card, so both are checked separately.
        // CAN0 names no DBC of its own and still has to know Engine through the card's file.
        for (int i : {0, 1, 2, 5, 6}) {
            QVERIFY2(sources.at(i).dbcError.isEmpty(), qPrintable(sources.at(i).dbcError));
            QVERIFY(sources.at(i).signalSet && sources.at(i).signalSet->findMessage("Engine"));
        }
        // The error shows the path resolved against the project folder and not the relative text
        // typed in the card.
        QCOMPARE(sources.at(3).dbcError,
                 QStringLiteral("无法读取 DBC 文件: %1").arg(QDir(folder).absoluteFilePath("nowhere.dbc")));
        QVERIFY(!sources.at(3).signalSet);
        // Signals written in the card itself give a usable set without a DBC file, and the message
        // is found by its id.
        QVERIFY(sources.at(4).signalSet && sources.at(4).signalSet->findMessage("0x200"));
        QCOMPARE(sources.at(0).canTransport, QStringLiteral("ISO-TP"));
        // This card selects ISO-TP without listing pairs, yet pairs covering 0x7E0 are present.
        // The card at index 1 does not select ISO-TP and has none.
        QVERIFY(sources.at(0).canIsoTpPairs);
        QVERIFY(sources.at(0).canIsoTpPairs->covers(CanId{0x7E0, false}));
        QVERIFY(!sources.at(1).canIsoTpPairs);
        QCOMPARE(sources.at(2).canTxInitialState, QStringLiteral("Engine=Feedback"));
        QCOMPARE(sources.at(6).canTransport, QStringLiteral("J1939"));
        // A card without the canFd property counts as known classic and not as unknown, so an FD
        // frame is refused for it.
        QCOMPARE(sources.at(1).canFd, std::optional<bool>(false));
    }
};

// Runs with a QCoreApplication, so the tests need no display. The include after it brings in the
// moc output, which is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCommandPreview)
#include "tst_commandpreview.moc"
