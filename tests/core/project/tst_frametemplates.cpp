/*
 * Tests the library of frame templates: the checks on it, the receive formats merged from it and
 * the frames encoded with it for sending. Builders make line templates and hex configs, and many
 * tests change one key and compare the exact message, which checkFrameTemplates puts behind the
 * template's name. Positions are counted in two ways: field offsets start after the header, while
 * length and match offsets start at the first byte of the frame. The later tests cover how
 * template ids are read from sender and receiver settings and how a template is written back to
 * JSON.
 */
#include "core/project/frametemplates.h"

#include <QJsonArray>
#include <QTest>

using namespace vtl;

namespace {

// The extra keys are merged last, so they can add to the config or replace the separator.
QJsonObject lineTemplate(const char *name, const QJsonObject &extra = {})
{
    QJsonObject config{{"separator", ","}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        config.insert(it.key(), it.value());
    return QJsonObject{{"name", name}, {"parser", "line"}, {"parserConfig", config}};
}

// Header AA 55, a one-byte length field right after it (frame position 2), no footer.
QJsonObject hexConfig(const QJsonArray &fields, const QJsonObject &extra = {})
{
    // The empty footer works here because the length field tells where a frame ends. Keys in extra
    // overwrite these.
    QJsonObject config{{"header", "AA55"}, {"footer", ""}, {"lengthOffset", 2}, {"lengthSize", 1}, {"fields", fields}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        config.insert(it.key(), it.value());
    return config;
}

// A field is a plain array of name, offset, length and type with no keys, so the position of each
// value is part of the format.
QJsonArray field(const char *name, int offset, int length, const char *type = "uint8")
{
    return QJsonArray{name, offset, length, type};
}

// Keeps the list order, so a comparison checks the order of the fields as well as their names.
QStringList names(const QList<HexField> &fields)
{
    QStringList out;
    for (const HexField &f : fields)
        out.append(f.name);
    return out;
}

} // namespace

// Each test builds its own templates, so the tests can run alone or in any order.
class TestFrameTemplates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void checksLibrary_data()
    {
        QTest::addColumn<QJsonObject>("templates");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QJsonObject() << QString();
        // Names are compared exactly, so a trailing blank makes a different name. The blank name
        // row shows that blanks still do not count as a name.
        QTest::newRow("names differ by trailing blank")
            << QJsonObject{{"a", lineTemplate("Reply")}, {"b", lineTemplate("Reply ")}} << QString();
        QTest::newRow("same name") << QJsonObject{{"a", lineTemplate("Reply")}, {"b", lineTemplate("Reply")}}
                                   << "帧格式模板的名称不能为空或重复";
        QTest::newRow("blank name") << QJsonObject{{"a", lineTemplate("  ")}} << "帧格式模板的名称不能为空或重复";
        // The id is the key in the library. It falls under the same rule and message as the name,
        // and so does an entry that is not an object.
        QTest::newRow("blank id") << QJsonObject{{" ", lineTemplate("A")}} << "帧格式模板的名称不能为空或重复";
        QTest::newRow("not an object") << QJsonObject{{"a", "x"}} << "帧格式模板的名称不能为空或重复";
        QJsonObject group = lineTemplate("G");
        group.insert("parser", "hex_group");
        // A stored template may not use hex_group; mergeTemplateFormat produces that mode when a
        // receiver has several templates.
        QTest::newRow("group parser") << QJsonObject{{"a", group}} << "帧格式模板 G 的解析模式或配置无效";
        QJsonObject noConfig = lineTemplate("N");
        noConfig.remove("parserConfig");
        QTest::newRow("config missing") << QJsonObject{{"a", noConfig}} << "帧格式模板 N 的解析模式或配置无效";
        // Both send keys belong to hex templates. In the next row a line template is refused even
        // though its defaults object is empty.
        QTest::newRow("line with required fields")
            << QJsonObject{{"a", lineTemplate("L", {{"sendRequiredFields", QJsonArray{"x"}}})}}
            << "帧格式模板 L · 发送必填项必须是 HEX 模板的字段列表";
        QTest::newRow("line with defaults") << QJsonObject{{"a", lineTemplate("L", {{"sendDefaults", QJsonObject()}})}}
                                            << "帧格式模板 L · HEX 模板的发送默认值必须是按字段名设置的对象";
    }
    void checksLibrary()
    {
        QFETCH(QJsonObject, templates);
        QFETCH(QString, message);
        QCOMPARE(checkFrameTemplates(templates), message);
    }

    void offersFillableFields()
    {
        // Offsets count after the header; offset 0 is the length field's byte.
        const QJsonObject config = hexConfig({field("len", 0, 1), field("cmd", 1, 1), field("dup", 2, 1), field("dup", 3, 1),
                                              field("value", 4, 2, "uint16"), field("wide", 5, 2, "uint16")},
                                             {{"maxFrameLength", 8}});
        // With two header bytes in front, value covers frame positions 6 and 7 and just fits into
        // 8 bytes, while wide covers 7 and 8 and runs over by one. That wide overlaps value does
        // not stop value from being offered.
        const std::optional<HexFrameFormat> format = readHexFrameFormat(config);
        QVERIFY(format);
        // len meets the length field, dup is named twice, wide ends past byte 8.
        QCOMPARE(names(fillableFormatFields(*format)), (QStringList{"cmd", "value"}));

        // Length position 1 lies inside the two-byte header. The reader may refuse such a format,
        // but if it takes it, no field may be offered for filling.
        const std::optional<HexFrameFormat> lengthInHeader =
            readHexFrameFormat(QJsonObject{{"header", "AA55"}, {"footer", "0D"}, {"lengthOffset", 1}, {"fields", QJsonArray{field("a", 3, 1)}}});
        if (lengthInHeader)
            QCOMPARE(fillableFormatFields(*lengthInHeader).size(), 0);
    }

    void checksRequiredFields_data()
    {
        QTest::addColumn<QJsonArray>("required");
        QTest::addColumn<QString>("message");
        QTest::newRow("fillable") << QJsonArray{"cmd", "value"} << QString();
        // One message covers three causes: the field is unknown, cannot be filled or is listed
        // twice.
        QTest::newRow("twice") << QJsonArray{"cmd", "cmd"} << "必填字段 cmd 不存在、不可写或重复";
        QTest::newRow("on the length field") << QJsonArray{"len"} << "必填字段 len 不存在、不可写或重复";
        QTest::newRow("unknown") << QJsonArray{"nothing"} << "必填字段 nothing 不存在、不可写或重复";
        // An entry that is not a string is read as an empty name, which leaves two blanks side by
        // side in the message.
        QTest::newRow("not a string") << QJsonArray{7} << "必填字段  不存在、不可写或重复";
    }
    void checksRequiredFields()
    {
        QFETCH(QJsonArray, required);
        QFETCH(QString, message);
        const QJsonObject config = hexConfig({field("len", 0, 1), field("cmd", 1, 1), field("value", 2, 2, "uint16")},
                                             {{"sendRequiredFields", required}});
        // The direct check comes first; the library check must then give the same text behind the
        // template's name, or nothing at all when the list is valid.
        QCOMPARE(checkSendRequiredFields("hex", config), message);
        const QJsonObject library{{"t", QJsonObject{{"name", "T"}, {"parser", "hex"}, {"parserConfig", config}}}};
        QCOMPARE(checkFrameTemplates(library), message.isEmpty() ? QString() : "帧格式模板 T · " + message);
    }

    void reportsHexReaderErrors()
    {
        // With an empty footer and no length field nothing marks the end of a frame, so the reader
        // refuses this config.
        const QJsonObject bad{{"header", "AA55"}, {"footer", ""}};
        QString readerError;
        QVERIFY(!readHexFrameFormat(bad, &readerError));
        QCOMPARE(checkFrameTemplates(QJsonObject{{"t", QJsonObject{{"name", "T"}, {"parser", "hex"}, {"parserConfig", bad}}}}),
                 "帧格式模板 T · " + readerError);
        QJsonObject withRequired = bad;
        withRequired.insert("sendRequiredFields", QJsonArray{"a"});
        // The format has to be readable before a field can be looked up, so the reader's own error
        // comes out and not one about field a.
        QCOMPARE(checkSendRequiredFields("hex", withRequired), readerError);
    }

    void checksOverlappingGroup()
    {
        const QJsonObject a{{"name", "A"}, {"parser", "hex"}, {"parserConfig", QJsonObject{{"header", "AA"}, {"footer", "0D"}}}};
        const QJsonObject b{{"name", "B"}, {"parser", "hex"}, {"parserConfig", QJsonObject{{"header", "AA"}, {"footer", "0D"}}}};
        const QJsonObject c{{"name", "C"}, {"parser", "hex"},
                            {"parserConfig", QJsonObject{{"header", "AA"}, {"footer", "0D"}, {"matchOffset", 1}, {"matchBytes", "02"}}}};
        const QJsonObject d{{"name", "D"}, {"parser", "hex"},
                            {"parserConfig", QJsonObject{{"header", "AA"}, {"footer", "0D"}, {"matchOffset", 1}, {"matchBytes", "03"}}}};
        const QJsonObject templates{{"a", a}, {"b", b}, {"c", c}, {"d", d}};
        // A and B share header and footer and have no match bytes, so one frame would fit both. C
        // and D differ in the byte at position 1, 02 against 03, which is enough to tell them
        // apart.
        QVERIFY(!checkReceiveTemplateGroup(templates, QJsonArray{"a", "b"}).isEmpty());
        QCOMPARE(checkReceiveTemplateGroup(templates, QJsonArray{"c", "d"}), QString());
    }

    void encodesOnlyWithRequiredFieldsCovered()
    {
        // The length byte at offset 0 is not part of the data, so the other offsets drop by one
        // there: cmd is data byte 0, and value is bytes 1 and 2.
        const QJsonObject config = hexConfig({field("cmd", 1, 1), field("value", 2, 2, "uint16")},
                                             {{"sendRequiredFields", QJsonArray{"value"}}});
        QString error;
        // The data holds the bytes after the header without the length field: cmd, value.
        QVERIFY(!encodeWithRequiredFields(QByteArray::fromHex("01 00"), config, &error));
        // Two bytes of data reach just the first half of value, and a field that is partly covered
        // counts as missing.
        QCOMPARE(error, QStringLiteral("必填字段 value 缺少发送值"));
        error.clear();
        // The third byte completes value. The checks look at both ends of the frame, header and
        // data, and leave the length byte between them open.
        const std::optional<QByteArray> frame = encodeWithRequiredFields(QByteArray::fromHex("01 00 05"), config, &error);
        QVERIFY2(frame, qPrintable(error));
        QVERIFY(frame->startsWith(QByteArray::fromHex("AA55")));
        QVERIFY(frame->endsWith(QByteArray::fromHex("010005")));
    }

    void matchesCommandBytesOfReplyTemplate()
    {
        const QJsonObject reply{{"header", "AA"}, {"footer", "0D"}, {"matchOffset", 1}, {"matchBytes", "10 20"}};
        // The match offset counts from the start of the command, so 10 20 is expected at bytes 1
        // and 2, right after the header.
        QCOMPARE(checkCommandMatchesTemplate(QByteArray::fromHex("AA10200D"), reply), QString());
        QCOMPARE(checkCommandMatchesTemplate(QByteArray::fromHex("AA10210D"), reply),
                 QStringLiteral("发送内容与接收模板的命令字不同（从字节 1 开始，接收匹配 10 20）。"));
        // The command ends before the second match byte, and that is an error too.
        QVERIFY(!checkCommandMatchesTemplate(QByteArray::fromHex("AA10"), reply).isEmpty());
        // Without match bytes there is nothing to compare, so even a command that lacks the
        // template's header passes this check.
        QCOMPARE(checkCommandMatchesTemplate(QByteArray::fromHex("FFFF"), QJsonObject{{"header", "AA"}, {"footer", "0D"}}), QString());
    }

    void placesMatchBytesAroundFieldsAndLength()
    {
        // Header AA, length at frame position 1, match bytes at frame positions 1 to 3.
        const std::optional<HexFrameFormat> format = readHexFrameFormat(
            QJsonObject{{"header", "AA"}, {"footer", "0D"}, {"lengthOffset", 1}, {"matchOffset", 1}, {"matchBytes", "11 22 33"}});
        QVERIFY(format);
        // The body starts after the one-byte header, so frame position 1 is body index 0. There 11
        // would fall on the length byte and is left out; 22 and 33 go to indexes 1 and 2, and
        // index 3 stays zero.
        QByteArray body(4, '\0');
        placeMatchBytes(body, QByteArray(), *format);
        QCOMPARE(body, QByteArray::fromHex("00223300"));
        QByteArray masked(4, '\0');
        // The second argument marks bytes that are already taken. Its 01 at index 2 keeps 33 from
        // overwriting a field there, while the empty array used above marks nothing.
        placeMatchBytes(masked, QByteArray::fromHex("00000100"), *format);
        QCOMPARE(masked, QByteArray::fromHex("00220000"));
        // Index 2 is past the end of this body, so 33 is dropped and the body keeps its size.
        QByteArray shortBody(2, '\0');
        placeMatchBytes(shortBody, QByteArray(), *format);
        QCOMPARE(shortBody, QByteArray::fromHex("0022"));
    }

    void checksSendSideKeys()
    {
        const QJsonObject hex{{"header", "AA"}};
        // An array is refused even when empty, because defaults are looked up by field name.
        QCOMPARE(checkSendDefaults("hex", QJsonObject{{"sendDefaults", QJsonArray()}}),
                 QStringLiteral("HEX 模板的发送默认值必须是按字段名设置的对象"));
        // No defaults means nothing to encode, so this passes although the config has neither
        // header nor fields.
        QCOMPARE(checkSendDefaults("hex", QJsonObject{{"sendDefaults", QJsonObject()}}), QString());
        QCOMPARE(checkSendDefaults("line", hex), QString());
        QCOMPARE(checkSendRequiredFields("hex", QJsonObject{{"sendRequiredFields", "a"}}),
                 QStringLiteral("发送必填项必须是 HEX 模板的字段列表"));
    }

    // The defaults are encoded into the template's frame, so a default that does not fit fails.
    void checksSendDefaultsByEncoding_data()
    {
        QTest::addColumn<QJsonObject>("defaults");
        QTest::addColumn<QString>("message");
        // 258 is more than one byte can hold, so this row needs both bytes of the uint16 field.
        QTest::newRow("fits") << QJsonObject{{"cmd", "01"}, {"value", "258"}} << QString();
        QTest::newRow("unknown field") << QJsonObject{{"nothing", "1"}} << "模板字段 nothing 不存在或不可写";
        // The len field lies on the frame's length byte, so it gets the same message as a field
        // that does not exist.
        QTest::newRow("length field") << QJsonObject{{"len", "1"}} << "模板字段 len 不存在或不可写";
        // Defaults are stored as text, even for numeric fields; a JSON number is not converted.
        QTest::newRow("not a text") << QJsonObject{{"cmd", 1}} << "请为字段 cmd 设置值来源";
    }
    void checksSendDefaultsByEncoding()
    {
        QFETCH(QJsonObject, defaults);
        QFETCH(QString, message);
        const QJsonObject config = hexConfig({field("len", 0, 1), field("cmd", 1, 1), field("value", 2, 2, "uint16")},
                                             {{"sendDefaults", defaults}});
        QCOMPARE(checkSendDefaults("hex", config), message);
        const QJsonObject library{{"t", QJsonObject{{"name", "T"}, {"parser", "hex"}, {"parserConfig", config}}}};
        QCOMPARE(checkFrameTemplates(library), message.isEmpty() ? QString() : "帧格式模板 T · " + message);
    }
    void refusesUnconvertibleDefault()
    {
        const QJsonObject config = hexConfig({field("len", 0, 1), field("value", 1, 2, "uint16")},
                                             {{"sendDefaults", QJsonObject{{"value", "abc"}}}});
        // Asks for some error without fixing its wording, unlike the rows of the test before.
        QVERIFY(!checkSendDefaults("hex", config).isEmpty());
    }

    void checksReceiveGroup_data()
    {
        QTest::addColumn<QJsonValue>("ids");
        QTest::addColumn<QString>("message");
        // Undefined stands for a setting that is not there. Like an empty list it means that no
        // group is wanted, so both pass, while a single id is too few for a group.
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << QString();
        QTest::newRow("empty") << QJsonValue(QJsonArray()) << QString();
        QTest::newRow("one id") << QJsonValue(QJsonArray{"h1"}) << "请选择至少两个 HEX 接收模板";
        QTest::newRow("not an array") << QJsonValue("h1,h2") << "请选择至少两个 HEX 接收模板";
        // l1 exists but uses the line parser, so it is refused with the same message as an unknown
        // id. The id at the end tells which entry is meant.
        QTest::newRow("second is line") << QJsonValue(QJsonArray{"h1", "l1"}) << "接收模板组仅接受已定义的 HEX 模板 · l1";
        QTest::newRow("unknown id") << QJsonValue(QJsonArray{"h1", "zz"}) << "接收模板组仅接受已定义的 HEX 模板 · zz";
        QTest::newRow("non-string id") << QJsonValue(QJsonArray{"h1", 5}) << "接收模板组仅接受已定义的 HEX 模板 · ";
    }
    void checksReceiveGroup()
    {
        QFETCH(QJsonValue, ids);
        QFETCH(QString, message);
        const QJsonObject templates{
            {"h1", QJsonObject{{"name", "H1"}, {"parser", "hex"}, {"parserConfig", QJsonObject()}}},
            {"h2", QJsonObject{{"name", "H2"}, {"parser", "hex"}, {"parserConfig", QJsonObject()}}},
            {"l1", lineTemplate("L1")},
        };
        QCOMPARE(checkReceiveTemplateGroup(templates, ids), message);
    }

    void mergesReceiveFormats()
    {
        const QJsonObject templates{
            {"h1", QJsonObject{{"name", "H1"}, {"parser", "hex"}, {"parserConfig", QJsonObject{{"header", "AA"}}}}},
            {"h2", QJsonObject{{"name", "H2"}, {"parser", "hex"}, {"parserConfig", QJsonObject{{"header", "BB"}}}}},
        };
        const LinkParser::Format fallback{"line", QJsonObject{{"separator", ","}}};
        // Two ids make a group and override the line mode passed in. The unknown id is not
        // dropped: it stays in the group as an entry with nothing but its id.
        const LinkParser::Format group = mergeTemplateFormat(templates, {"h1", "missing"}, "line", {}, fallback);
        QCOMPARE(group.parseMode, QStringLiteral("hex_group"));
        QCOMPARE(group.parserConfig.value("templates").toArray(),
                 (QJsonArray{QJsonObject{{"id", "h1"}, {"name", "H1"}, {"parser", "hex"}, {"parserConfig", QJsonObject{{"header", "AA"}}}},
                             QJsonObject{{"id", "missing"}}}));
        // A single id gives that template's own parser and config, with no group around it.
        const LinkParser::Format one = mergeTemplateFormat(templates, {"h2"}, "line", {}, fallback);
        QCOMPARE(one.parseMode, QStringLiteral("hex"));
        QCOMPARE(one.parserConfig, (QJsonObject{{"header", "BB"}}));

        // These calls name no known template, so the mode and config passed in decide, with the
        // fallback behind them.
        const auto own = [&](const QStringList &ids, const QString &mode, const QJsonObject &config) {
            return mergeTemplateFormat(templates, ids, mode, config, fallback);
        };
        // Unlike in a group, an unknown id on its own leaves no trace. As the mode is empty too,
        // the fallback applies.
        QCOMPARE(own({"nothing"}, QString(), {}).parseMode, QStringLiteral("line"));
        // This mode stands for the project's setting, so the config with x is ignored. The next
        // line gets the same result another way: it has a mode of its own but an empty config.
        QCOMPARE(own({}, QStringLiteral("项目设置"), QJsonObject{{"x", 1}}).parserConfig, fallback.parserConfig);
        QCOMPARE(own({}, QStringLiteral("line"), {}).parserConfig, fallback.parserConfig);
        // Mode and config are both given, so nothing comes from the fallback.
        const LinkParser::Format mine = own({}, QStringLiteral("hex"), QJsonObject{{"header", "CC"}});
        QCOMPARE(mine.parseMode, QStringLiteral("hex"));
        QCOMPARE(mine.parserConfig, (QJsonObject{{"header", "CC"}}));
    }

    void listsTemplateIds()
    {
        const QJsonObject sender{
            {"sendFrameTemplateId", "t1"},
            {"sendFrameSequence", QJsonArray{QJsonObject{{"sendFrameTemplateId", "t2"}},
                                             QJsonObject{{"sendFrameTemplateId", "t1"}},
                                             QJsonObject{{"sendFrameTemplateId", ""}}}}};
        // The sender's own id comes first, then those of its sequence; the repeated t1 and the
        // empty id are dropped.
        QCOMPARE(sendTemplateIds(sender), (QStringList{"t1", "t2"}));
        // The list wins over the single id. The number 3 turns into an empty string and stays in
        // the list, so the entry is not lost before the ids are checked.
        QCOMPARE(receiveTemplateIds(QJsonObject{{"receiveFrameTemplateIds", QJsonArray{"a", 3}}, {"receiveFrameTemplateId", "x"}}),
                 (QStringList{"a", ""}));
        // An empty list counts as not set, so the single id is used.
        QCOMPARE(receiveTemplateIds(QJsonObject{{"receiveFrameTemplateIds", QJsonArray()}, {"receiveFrameTemplateId", "x"}}),
                 QStringList{"x"});
        QCOMPARE(receiveTemplateIds(QJsonObject()), QStringList());
        QCOMPARE(sendRequiredFieldList(QJsonObject{{"sendRequiredFields", QJsonArray{"a", 1}}}), (QStringList{"a", ""}));
    }

    void picksSendTemplateByFrameKind_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("found");
        QTest::newRow("HEX") << "HEX" << "hex" << true;
        // CAN commands share the hex kind, so hex templates serve them as well.
        QTest::newRow("CAN") << "CAN" << "hex" << true;
        QTest::newRow("text") << "文本" << "line" << false;
        QTest::newRow("empty") << "" << "line" << false;
        QTest::newRow("JSON") << "JSON" << "line" << false;
        // Modbus and S7 have no frame kind at all. Lower-case hex has none either, because modes
        // are compared with their case.
        QTest::newRow("Modbus") << "Modbus" << "" << false;
        QTest::newRow("S7") << "S7" << "" << false;
        QTest::newRow("lower-case hex") << "hex" << "" << false;
    }
    void picksSendTemplateByFrameKind()
    {
        QFETCH(QString, mode);
        QFETCH(QString, kind);
        QFETCH(bool, found);
        QCOMPARE(commandFrameKind(mode), kind);
        QCOMPARE(isFrameCommandMode(mode), kind == "hex");
        const QJsonObject templates{{"t", QJsonObject{{"name", "T"}, {"parser", "hex"}, {"parserConfig", QJsonObject{{"header", "AA"}}}}}};
        // The one template here is a hex template, so it may be found just for the modes whose
        // kind is hex.
        const std::optional<QJsonObject> config =
            sendFrameTemplate(templates, QJsonObject{{"commandMode", mode}, {"sendFrameTemplateId", "t"}});
        QCOMPARE(config.has_value(), found);
    }

    void serialisesTemplate()
    {
        // A parser that is not a string and a missing parserConfig are read as empty values, and
        // the entry still counts as a template. Written back, the empty sample disappears, while
        // parserConfig appears as an empty object.
        const std::optional<FrameTemplate> t =
            frameTemplate(QJsonObject{{"a", QJsonObject{{"name", "A"}, {"parser", 3}, {"sample", ""}}}}, "a");
        QVERIFY(t);
        QCOMPARE(t->parser, QString());
        QCOMPARE(frameTemplateToJson(*t), (QJsonObject{{"name", "A"}, {"parser", ""}, {"parserConfig", QJsonObject()}}));
        QVERIFY(!frameTemplate(QJsonObject{{"a", "x"}}, "a"));
        FrameTemplate withSample{"B", "line", QJsonObject(), "x=1"};
        QCOMPARE(frameTemplateToJson(withSample).value("sample").toString(), QStringLiteral("x=1"));
    }

    void visitsSequenceFrames()
    {
        QJsonObject props{{"k", 0}, {"sendFrameSequence", QJsonArray{QJsonObject{{"k", 1}}, "odd"}}};
        int calls = 0;
        forEachSequenceTemplate(props, [&](QJsonObject &o) {
            ++calls;
            o.insert("seen", true);
        });
        // One call is for props itself and two are for the sequence entries. The string "odd" is
        // not an object, so the callback gets an empty one in its place.
        QCOMPARE(calls, 3);
        QVERIFY(props.value("seen").toBool());
        // What the callback changes is written back into the array. For the second entry this
        // replaces the string with the new object.
        QCOMPARE(props.value("sendFrameSequence").toArray(),
                 (QJsonArray{QJsonObject{{"k", 1}, {"seen", true}}, QJsonObject{{"seen", true}}}));
        QJsonObject untouched{{"sendFrameSequence", QJsonArray{QJsonObject{{"k", 1}}}}};
        // A callback that changes nothing must leave the object equal to what it was, with no keys
        // added.
        forEachSequenceTemplate(untouched, [](QJsonObject &) {});
        QCOMPARE(untouched, (QJsonObject{{"sendFrameSequence", QJsonArray{QJsonObject{{"k", 1}}}}}));
    }
};

// No test here needs a window, so a QCoreApplication is enough. Without the moc include that
// follows, the class would lack its meta-object code and fail to link.
QTEST_GUILESS_MAIN(TestFrameTemplates)
#include "tst_frametemplates.moc"
