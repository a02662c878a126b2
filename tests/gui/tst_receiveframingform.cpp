// The framing form: which rows each parse mode builds, what each editor writes (and that
// building writes nothing), the terminator escapes, the field table text, the frame length
// rule and the row visibility taken from a stored configuration alone.
#include "gui/frame/receiveframingform.h"

#include "core/parsing/parser.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/editablecombobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "kit/components/edit/textedit.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

#include "kit/kittest.h"

using namespace vtl;

namespace {

// A caller that keeps the configuration, records each write and maps keys to editors.
struct FormFixture
{
    // Parent of the editors, and so their owner; the `editors` hash merely borrows the pointers.
    QWidget parent;
    QJsonObject config;
    // Kept in call order with repeats, so comparing it with a list checks the number of writes as
    // well as their keys.
    QStringList writtenKeys;
    QStringList rowKeys;
    QStringList helpTopics;
    QHash<QString, QWidget *> editors;

    explicit FormFixture(const QJsonObject &initial, QStringView mode = u"hex", bool withFields = true)
        : config(initial)
    {
        // The callbacks capture `this`, so a fixture has to stay where it was built; its `QWidget`
        // member rules out copying in any case.
        buildFramingForm(
            &parent, [this] { return config; },
            [this](const QJsonObject &updated, const QString &key) {
                // Replaces the whole object instead of merging one key. A key missing from
                // `updated` is therefore lost, and the tests can see whether the form carries the
                // others along.
                config = updated;
                writtenKeys << key;
            },
            [this](const QString &key, const QString &, QWidget *editor, const QString &help) {
                // `rowKeys` and `helpTopics` grow together, so the same index in both means the
                // same row. The second argument is ignored.
                rowKeys << key;
                helpTopics << help;
                editors.insert(key, editor);
            },
            withFields, mode);
    }

    // Gives null for a key without a row and for an editor of another type, so `T` must be the
    // class the form really builds for that key.
    template<typename T>
    T *editor(const QString &key) const
    {
        return qobject_cast<T *>(editors.value(key));
    }
};

// The tests compare these lists in order, so they fix the sequence of the rows and not just their
// presence.
const QStringList kLineKeys{"separator", "terminator", "kvSeparator", "encoding"};
// `lengthMode` is a row and a write key, but never a key of the configuration: its choice is
// derived from `fixedLength` and `lengthOffset`.
const QStringList kHexKeys{"header",       "footer",       "matchBytes",     "matchOffset", "lengthMode",
                           "lengthOffset", "lengthSize",   "lengthEndian",   "lengthCovers", "fixedLength",
                           "maxFrameLength", "idleTimeout", "checksum",      "checksumStart", "checksumEndian"};

} // namespace

// Most tests build a `FormFixture`, drive an editor the way a user would, then look at two things:
// which keys were written and what the configuration holds afterwards. The escape, field text and
// visibility functions are called directly, without a form.
class TestReceiveFramingForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    void rowsPerParseMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("withFields");
        QTest::addColumn<QStringList>("keys");
        // Line mode gets no field table even though `withFields` is true; the flag matters just
        // for the rows that include the HEX keys.
        QTest::newRow("line") << "line" << true << kLineKeys;
        // An empty mode builds both groups, line keys first, with the field table last when it is
        // asked for.
        QTest::newRow("empty mode, fields") << "" << true << (kLineKeys + kHexKeys + QStringList{"fields"});
        QTest::newRow("empty mode") << "" << false << (kLineKeys + kHexKeys);
        QTest::newRow("hex") << "hex" << false << kHexKeys;
        QTest::newRow("hex, fields") << "hex" << true << (kHexKeys + QStringList{"fields"});
        // Builds the same rows as `hex`; the difference between the two shows in
        // `visibilityTable`, where `hex_group` has them all hidden.
        QTest::newRow("hex_group") << "hex_group" << false << kHexKeys;
    }
    void rowsPerParseMode()
    {
        QFETCH(QString, mode);
        QFETCH(bool, withFields);
        QFETCH(QStringList, keys);
        // A configuration with every key set: building still writes nothing.
        const QJsonObject full{{"separator", ";"},     {"terminator", "\r\n"},  {"kvSeparator", ":"},
                               {"encoding", "gbk"},     {"header", "A5"},        {"footer", "5A"},
                               {"matchBytes", "10"},    {"matchOffset", 2},      {"lengthOffset", 3},
                               {"lengthSize", 2},       {"lengthEndian", "小端(LE)"},
                               {"lengthCovers", "整帧"}, {"fixedLength", 0},      {"maxFrameLength", 512},
                               {"idleTimeout", 50},     {"checksum", "CRC8"},    {"checksumStart", 1},
                               {"checksumEndian", "大端(BE)"},
                               {"fields", QJsonArray{QJsonArray{"t", 0, 2, "uint16"}}}};
        FormFixture form(full, mode, withFields);
        QCOMPARE(form.rowKeys, keys);
        // Filling an editor with its stored value can emit the same change signal as a user's
        // edit, so an empty list shows that filling is kept apart from writing.
        QVERIFY(form.writtenKeys.isEmpty());
        QCOMPARE(form.config, full);
        for (int i = 0; i < form.rowKeys.size(); ++i)
            QCOMPARE(form.helpTopics.at(i),
                     form.rowKeys.at(i) == QLatin1String("fields") ? QStringLiteral("receive.framing") : QString());
        // Deleting the parent must take the editors with it, including those a caller has not yet
        // placed in a layout.
        for (QWidget *editor : std::as_const(form.editors))
            QCOMPARE(editor->parentWidget(), &form.parent);
    }

    void initialValuesFromStoredConfig()
    {
        FormFixture form(QJsonObject{{"separator", "|"},
                                     {"encoding", "UTF-8"},
                                     {"kvSeparator", "=>"},
                                     {"lengthSize", 2},
                                     {"fixedLength", 0},
                                     {"maxFrameLength", 100},
                                     {"checksum", "CRC16-Modbus"},
                                     {"lengthEndian", "小端(LE)"}},
                         u"");
        QCOMPARE(form.editor<SableQt::LineEdit>("separator")->text(), QStringLiteral("|"));
        // Defaults for what is not stored.
        QCOMPARE(form.editor<SableQt::LineEdit>("header")->text(), QStringLiteral("AA55"));
        QCOMPARE(form.editor<SableQt::LineEdit>("footer")->text(), QStringLiteral("55AA"));
        QCOMPARE(form.editor<SableQt::LineEdit>("matchBytes")->text(), QString());
        QCOMPARE(form.editor<SableQt::LineEdit>("matchBytes")->placeholderText(), QStringLiteral("可选，如 10 或 A5 01"));
        // The stored 0 means that no fixed length is in use, yet the spin box offers 8 instead,
        // ready for a switch to the fixed rule. The stored 0 stays, since nothing is written.
        QCOMPARE(form.editor<SableQt::SpinBox>("fixedLength")->value(), 8);
        QCOMPARE(form.editor<SableQt::SpinBox>("maxFrameLength")->value(), 100);
        QCOMPARE(form.editor<SableQt::SpinBox>("idleTimeout")->maximum(), 60000);
        // With keyboard tracking off, typing 500 reports one value when the edit ends, not 5, 50
        // and 500 on the way.
        QVERIFY(!form.editor<SableQt::SpinBox>("idleTimeout")->keyboardTracking());
        QCOMPARE(form.editor<SableQt::ComboBox>("lengthSize")->currentText(), QStringLiteral("2"));
        // The stored value lives in the item's data, so the comparison does not depend on the text
        // shown for the item.
        QCOMPARE(form.editor<SableQt::ComboBox>("checksum")->currentData().toString(), QStringLiteral("CRC16-Modbus"));
        QCOMPARE(form.editor<SableQt::ComboBox>("lengthEndian")->currentIndex(), 1);

        // Case is ignored when matching; nothing is written until the user chooses.
        auto *encoding = form.editor<SableQt::ComboBox>("encoding");
        QCOMPARE(encoding->currentData().toString(), QStringLiteral("utf-8"));
        // A value matching no item leaves the first item selected, unwritten.
        QCOMPARE(form.editor<SableQt::ComboBox>("kvSeparator")->currentIndex(), 0);
        QVERIFY(form.writtenKeys.isEmpty());
        // The item carries `utf-8`, but the stored spelling must survive until a choice is made.
        QCOMPARE(form.config.value("encoding").toString(), QStringLiteral("UTF-8"));

        // The index has to differ from the current one, as a combo box emits no change for the
        // item already selected.
        encoding->setCurrentIndex(1);
        QCOMPARE(form.writtenKeys, QStringList{"encoding"});
        QCOMPARE(form.config.value("encoding").toString(), QStringLiteral("gbk"));
    }

    void editorsWriteTheirKey()
    {
        // The empty mode gives both row groups, and `other` stands for a key the form knows
        // nothing of.
        FormFixture form(QJsonObject{{"other", 1}}, u"", false);
        form.editor<SableQt::LineEdit>("header")->setText(QStringLiteral("A5 5A"));
        form.editor<SableQt::SpinBox>("matchOffset")->setValue(3);
        // The item is shown as the text 2 but stored as the number 2, as the comparison at the end
        // requires.
        form.editor<SableQt::ComboBox>("lengthSize")->setCurrentIndex(1);
        form.editor<SableQt::ComboBox>("checksum")->setCurrentIndex(4);
        form.editor<SableQt::ComboBox>("lengthCovers")->setCurrentIndex(2);
        // One write per edit and in the order of the edits; an editor that also wrote a
        // neighbouring key would lengthen this list.
        QCOMPARE(form.writtenKeys, (QStringList{"header", "matchOffset", "lengthSize", "checksum", "lengthCovers"}));
        // Every write starts from a fresh read, so earlier keys and foreign keys survive.
        QCOMPARE(form.config, (QJsonObject{{"other", 1},
                                           {"header", "A5 5A"},
                                           {"matchOffset", 3},
                                           {"lengthSize", 2},
                                           {"checksum", "CRC16-Modbus"},
                                           {"lengthCovers", "整帧"}}));
    }

    void terminatorEscapes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // In these rows `"\\t"` is what a user types, a backslash and a letter, while `"\t"` is
        // the single tab character to be stored.
        QTest::newRow("tab") << "\\t" << "\t";
        QTest::newRow("crlf item") << "\\r\\n" << "\r\n";
        // An unknown escape keeps both of its characters, so no typed text disappears.
        QTest::newRow("backslash q kept") << "\\q" << "\\q";
        // A doubled backslash stores one, which is how a literal backslash can be typed in front
        // of an n, r or t.
        QTest::newRow("double backslash") << "a\\\\b" << "a\\b";
        // A backslash with nothing after it has no partner to form an escape and is kept as it is.
        QTest::newRow("trailing backslash") << "x\\" << "x\\";
        QTest::newRow("plain") << ";" << ";";
    }
    void terminatorEscapes()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        FormFixture form(QJsonObject{}, u"line");
        auto *terminator = form.editor<SableQt::EditableComboBox>("terminator");
        QVERIFY(terminator);
        QCOMPARE(terminator->text(), QStringLiteral("\\n")); // a line feed by default
        terminator->setText(typed);
        // `value(0)` yields an empty string when nothing was written, so a missing write fails the
        // comparison instead of reading past the end of the list.
        QCOMPARE(form.writtenKeys.value(0), QStringLiteral("terminator"));
        QCOMPARE(form.config.value("terminator").toString(), stored);
    }

    void terminatorShownEscaped()
    {
        FormFixture crlf(QJsonObject{{"terminator", "\r\n"}}, u"line");
        auto *terminator = crlf.editor<SableQt::EditableComboBox>("terminator");
        QCOMPARE(terminator->text(), QStringLiteral("\\r\\n"));
        // The escaped text is matched to a listed item where there is one. A terminator of the
        // user's own, as in the second form, shows its text with index -1.
        QCOMPARE(terminator->currentIndex(), 1);

        FormFixture own(QJsonObject{{"terminator", "\t|"}}, u"line");
        terminator = own.editor<SableQt::EditableComboBox>("terminator");
        QCOMPARE(terminator->text(), QStringLiteral("\\t|"));
        QCOMPARE(terminator->currentIndex(), -1);

        // An emptied field leaves the stored terminator.
        terminator->clear();
        // `clear` and an empty `setText` are both tried, and the empty key list shows that neither
        // one wrote.
        terminator->setText(QString());
        QVERIFY(own.writtenKeys.isEmpty());
        QCOMPARE(own.config.value("terminator").toString(), QStringLiteral("\t|"));
        QVERIFY(own.writtenKeys.isEmpty());
    }

    void escapeRoundTrip_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("controls") << "\r\n\t" << "\\r\\n\\t";
        QTest::newRow("backslash") << "a\\b" << "a\\\\b";
        // Raw text of a backslash and an n must not come back as a line feed. Escaping doubles the
        // backslash; unescaping reads the pair as one backslash and then meets a plain n.
        QTest::newRow("backslash n text") << "\\n" << "\\\\n";
        QTest::newRow("plain") << "; " << "; ";
        QTest::newRow("empty") << "" << "";
        // Just carriage return, line feed, tab and backslash are escaped in these rows; another
        // control character passes unchanged both ways.
        QTest::newRow("other control kept") << QString(QChar(0x1F)) << QString(QChar(0x1F));
    }
    void escapeRoundTrip()
    {
        QFETCH(QString, raw);
        QFETCH(QString, escaped);
        // Each direction is compared with a written-out text. A bare round trip would also pass if
        // both functions shared the same mistake.
        QCOMPARE(escapeControlText(raw), escaped);
        QCOMPARE(unescapeControlText(escaped), raw);
    }

    void parseFieldLinesTable_data()
    {
        QTest::addColumn<QString>("text");
        // 0 means that the whole text was accepted; otherwise it is the line number counted from
        // 1, and `fields` is empty even if earlier lines were good.
        QTest::addColumn<int>("badLine");
        QTest::addColumn<QJsonArray>("fields");
        QTest::newRow("empty") << "" << 0 << QJsonArray();
        QTest::newRow("four parts") << "temp,0,2,int16" << 0 << QJsonArray{QJsonArray{"temp", 0, 2, "int16"}};
        // Spaces round each part are dropped. The fifth part, the byte order, is optional and
        // appears in the result just when it was typed.
        QTest::newRow("five parts, spaces")
            << "  temp , 1 , 2 , uint16 , 小端(LE) " << 0 << QJsonArray{QJsonArray{"temp", 1, 2, "uint16", "小端(LE)"}};
        QTest::newRow("full-width commas") << "a，0，1，uint8" << 0 << QJsonArray{QJsonArray{"a", 0, 1, "uint8"}};
        QTest::newRow("comment and blank lines keep numbering")
            << "a,0,1,uint8\n# note\n\nb,1,4,float32\r\n" << 0
            << QJsonArray{QJsonArray{"a", 0, 1, "uint8"}, QJsonArray{"b", 1, 4, "float32"}};
        QTest::newRow("three parts on line 3") << "a,0,1,uint8\n#c\nb,1,2" << 3 << QJsonArray();
        QTest::newRow("six parts") << "a,0,1,uint8,大端(BE),x" << 1 << QJsonArray();
        QTest::newRow("no name") << " ,0,1,uint8" << 1 << QJsonArray();
        // Offset and length must be whole decimal numbers: `0x1` fails here and `1.5` in the next
        // row.
        QTest::newRow("hex offset") << "a,0x1,1,uint8" << 1 << QJsonArray();
        QTest::newRow("fraction length") << "a,0,1.5,uint8" << 1 << QJsonArray();
        QTest::newRow("unknown type") << "a,0,1,uint7" << 1 << QJsonArray();
        // The length has to agree with the type: a uint16 takes 2 bytes, so 4 is refused, while
        // ASCII in the last row may take 6.
        QTest::newRow("size not of type") << "a,0,4,uint16" << 1 << QJsonArray();
        // The byte order must be given in full as `小端(LE)` or `大端(BE)`; the short form is not
        // accepted.
        QTest::newRow("unknown byte order") << "a,0,2,uint16,LE" << 1 << QJsonArray();
        QTest::newRow("negative offset") << "a,-1,1,uint8" << 1 << QJsonArray();
        QTest::newRow("first bad line wins") << "a,0,1,uint8\nb\nc" << 2 << QJsonArray();
        QTest::newRow("ascii of any length") << "s,2,6,ASCII" << 0 << QJsonArray{QJsonArray{"s", 2, 6, "ASCII"}};
    }
    void parseFieldLinesTable()
    {
        QFETCH(QString, text);
        QFETCH(int, badLine);
        QFETCH(QJsonArray, fields);
        const FieldLines parsed = parseFieldLines(text);
        QCOMPARE(parsed.badLine, badLine);
        QCOMPARE(parsed.fields, fields);
    }

    void fieldLinesTextRoundTrip()
    {
        const QJsonArray fields{QJsonArray{"a", 0, 1, "uint8"}, QJsonArray{"b", 12, 2, "int16", "小端(LE)"}};
        const QString text = fieldLinesText(fields);
        // Lines are joined without a final line feed, and an entry of four parts is not padded
        // with a default byte order.
        QCOMPARE(text, QStringLiteral("a,0,1,uint8\nb,12,2,int16,小端(LE)"));
        QCOMPARE(parseFieldLines(text).fields, fields);
        QCOMPARE(fieldLinesText(QJsonArray()), QString());
    }

    void fieldTableWritesOnlyGoodText()
    {
        const QJsonArray stored{QJsonArray{"a", 0, 1, "uint8"}};
        FormFixture form(QJsonObject{{"fields", stored}});
        // The editor of this row is a container holding both the text box and the error label,
        // hence the lookups below it.
        QWidget *block = form.editors.value("fields");
        auto *text = block->findChild<SableQt::PlainTextEdit *>();
        auto *error = block->findChild<QLabel *>();
        QVERIFY(text && error);
        QCOMPARE(text->toPlainText(), QStringLiteral("a,0,1,uint8"));
        QCOMPARE(text->height(), 96);
        // `isHidden` tells whether the label itself was hidden. `isVisible` would be false in any
        // case here, because the parent is never shown.
        QVERIFY(error->isHidden());

        text->setPlainText(QStringLiteral("a,0,1,uint8\n# c\nb,1,2"));
        QVERIFY(!error->isHidden());
        QCOMPARE(error->text(), QStringLiteral("第 3 行格式错误"));
        // One bad line holds back the whole text, including the good first line, so the
        // configuration never holds half a table.
        QVERIFY(form.writtenKeys.isEmpty());
        QCOMPARE(form.config.value("fields").toArray(), stored);

        text->setPlainText(QStringLiteral("a,0,1,uint8\nb,1,2,uint16"));
        QVERIFY(error->isHidden());
        QCOMPARE(error->text(), QString());
        // A single entry: the write for the good text, with none left over from the bad text
        // before it.
        QCOMPARE(form.writtenKeys, QStringList{"fields"});
        QCOMPARE(form.config.value("fields").toArray(),
                 (QJsonArray{QJsonArray{"a", 0, 1, "uint8"}, QJsonArray{"b", 1, 2, "uint16"}}));
    }

    void lengthRuleInitialIndex_data()
    {
        QTest::addColumn<QJsonObject>("config");
        // The rule is worked out from two stored numbers: index 1 for a fixed length above 0, else
        // 2 for a `lengthOffset` of 0 or more, else 0 for frames ended by a delimiter.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("idleText");
        QTest::newRow("nothing stored") << QJsonObject{} << 0 << "关闭超时";
        // Both numbers are set, and the fixed length of 12 wins over the length field at offset 2.
        QTest::newRow("fixed length") << QJsonObject{{"fixedLength", 12}, {"lengthOffset", 2}} << 1 << "关闭超时";
        // Offset 0 is a valid place for a length field, the first byte of the frame; -1 in the
        // next row means there is none.
        QTest::newRow("length field") << QJsonObject{{"fixedLength", 0}, {"lengthOffset", 0}} << 2 << "自动（1000 ms）";
        QTest::newRow("no length field") << QJsonObject{{"fixedLength", 0}, {"lengthOffset", -1}} << 0 << "关闭超时";
    }
    void lengthRuleInitialIndex()
    {
        QFETCH(QJsonObject, config);
        QFETCH(int, index);
        QFETCH(QString, idleText);
        FormFixture form(config);
        QCOMPARE(form.editor<SableQt::ComboBox>("lengthMode")->currentIndex(), index);
        // A spin box shows its special text in place of its minimum value, so this is what the
        // user reads at that value. It changes with the length rule.
        QCOMPARE(form.editor<SableQt::SpinBox>("idleTimeout")->specialValueText(), idleText);
        QVERIFY(form.writtenKeys.isEmpty());
        QVERIFY(!form.config.contains("lengthMode"));
    }

    void lengthRuleWrites_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("fixedLength");
        QTest::addColumn<int>("lengthOffset");
        // The last two columns are the values expected after the switch. Going to fixed length
        // takes 8 from its spin box and sets the offset to -1.
        QTest::newRow("to fixed length") << 0 << 1 << 8 << -1;
        QTest::newRow("to delimiter") << 2 << 0 << 0 << -1;
        // The stored length 16 becomes 0, as otherwise it would still win over the length field,
        // and the offset 5 is taken from its spin box.
        QTest::newRow("to length field") << 1 << 2 << 0 << 5;
    }
    void lengthRuleWrites()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, fixedLength);
        QFETCH(int, lengthOffset);
        // Index 0 is the start unless one of the two numbers is changed below, so `from` is
        // reached through stored values and not by a user's choice.
        QJsonObject start{{"lengthOffset", -1}, {"fixedLength", 0}};
        if (from == 1)
            start.insert("fixedLength", 16);
        if (from == 2)
            start.insert("lengthOffset", 5);
        FormFixture form(start);
        auto *mode = form.editor<SableQt::ComboBox>("lengthMode");
        QCOMPARE(mode->currentIndex(), from);
        // The spin box needs the 5 without saving it. With signals on, the change would be written
        // under `lengthOffset` and would break the check for a single `lengthMode` write.
        form.editor<SableQt::SpinBox>("lengthOffset")->blockSignals(true);
        form.editor<SableQt::SpinBox>("lengthOffset")->setValue(5);
        form.editor<SableQt::SpinBox>("lengthOffset")->blockSignals(false);
        if (from != 1) {
            // The fixed length spin shows its default when no fixed length is stored.
            QCOMPARE(form.editor<SableQt::SpinBox>("fixedLength")->value(), 8);
        }
        mode->setCurrentIndex(to);
        // Both numbers change in one write, so no reader sees a state with the old length and the
        // new offset. The key names the row that was used, although it is not stored.
        QCOMPARE(form.writtenKeys, QStringList{"lengthMode"});
        // The fallback -99 tells a missing key apart from a stored 0 or -1.
        QCOMPARE(form.config.value("fixedLength").toInt(-99), fixedLength);
        QCOMPARE(form.config.value("lengthOffset").toInt(-99), lengthOffset);
        QVERIFY(!form.config.contains("lengthMode"));
        QCOMPARE(form.editor<SableQt::SpinBox>("idleTimeout")->specialValueText(),
                 to == 2 ? QStringLiteral("自动（1000 ms）") : QStringLiteral("关闭超时"));
    }

    void ruleOutlivesDroppedRows()
    {
        FormFixture form(QJsonObject{});
        // `take` removes the entry before the widget is deleted, so the hash keeps no dangling
        // pointer. It imitates a caller that throws away rows it does not want while the rule's
        // combo box lives on.
        delete form.editors.take("idleTimeout");
        delete form.editors.take("fixedLength");
        auto *mode = form.editor<SableQt::ComboBox>("lengthMode");
        mode->setCurrentIndex(2);
        // Nothing to read the fixed length from: nothing written, nothing touched.
        QVERIFY(form.writtenKeys.isEmpty());
    }

    void visibilityTable_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<QStringList>("shown");
        // The rows that every `hex` case below shows, whatever else is configured.
        const QStringList always{"header", "footer", "matchBytes", "checksum", "idleTimeout", "fields", "lengthMode"};
        QTest::newRow("line") << "line" << QJsonObject{} << kLineKeys;
        // `maxFrameLength` is shown as long as the length is not fixed; the last case, with a
        // length of 10, is the one that drops it.
        QTest::newRow("hex defaults") << "hex" << QJsonObject{} << (always + QStringList{"maxFrameLength"});
        QTest::newRow("hex_group hides all") << "hex_group" << QJsonObject{{"checksum", "CRC8"}} << QStringList{};
        QTest::newRow("empty mode hides all") << "" << QJsonObject{} << QStringList{};
        QTest::newRow("modbus hides all") << "modbus_rtu" << QJsonObject{} << QStringList{};
        // Blanks are trimmed before the test: `" 10 "` counts as match bytes and brings up
        // `matchOffset`, while the two spaces in the next case do not.
        QTest::newRow("match bytes") << "hex" << QJsonObject{{"matchBytes", " 10 "}}
                                     << (always + QStringList{"matchOffset", "maxFrameLength"});
        QTest::newRow("blank match bytes") << "hex" << QJsonObject{{"matchBytes", "  "}}
                                           << (always + QStringList{"maxFrameLength"});
        // CRC8 shows a start position but no byte order, as its result is a single byte; the
        // two-byte CRC16 below adds `checksumEndian`.
        QTest::newRow("CRC8") << "hex" << QJsonObject{{"checksum", "CRC8"}}
                              << (always + QStringList{"checksumStart", "maxFrameLength"});
        QTest::newRow("CRC16-CCITT") << "hex" << QJsonObject{{"checksum", "CRC16-CCITT"}}
                                     << (always + QStringList{"checksumStart", "checksumEndian", "maxFrameLength"});
        QTest::newRow("checksum none") << "hex" << QJsonObject{{"checksum", "无"}}
                                       << (always + QStringList{"maxFrameLength"});
        // Names are compared with their case here, so `crc8` is treated like no checksum at all.
        QTest::newRow("checksum not listed") << "hex" << QJsonObject{{"checksum", "crc8"}}
                                             << (always + QStringList{"maxFrameLength"});
        QTest::newRow("length field, two bytes")
            << "hex" << QJsonObject{{"fixedLength", 0}, {"lengthOffset", 2}, {"lengthSize", 2}}
            << (always + QStringList{"lengthOffset", "lengthSize", "lengthEndian", "lengthCovers", "maxFrameLength"});
        // With no `lengthSize` stored the field counts as one byte, and a single byte has no byte
        // order to choose; the case above stores 2 and shows `lengthEndian`.
        QTest::newRow("length field, one byte")
            << "hex" << QJsonObject{{"lengthOffset", 0}}
            << (always + QStringList{"lengthOffset", "lengthSize", "lengthCovers", "maxFrameLength"});
        QTest::newRow("fixed length beats length field")
            << "hex" << QJsonObject{{"fixedLength", 10}, {"lengthOffset", 2}, {"lengthSize", 2}}
            << (always + QStringList{"fixedLength"});
    }
    void visibilityTable()
    {
        QFETCH(QString, mode);
        QFETCH(QJsonObject, config);
        QFETCH(QStringList, shown);
        QHash<QString, bool> visible;
        QStringList order;
        // The format is passed in directly with no form behind it, so visibility can depend on
        // nothing but the mode and the stored keys. Hidden rows are reported too, with false.
        applyFramingRowVisibility(LinkParser::Format{mode, config}, [&](const QString &key, bool v) {
            // A failure here returns from the lambda alone; the test is marked as failed, and the
            // key is left out of `order`.
            QVERIFY2(!visible.contains(key), qPrintable(key));
            visible.insert(key, v);
            order << key;
        });
        // Every key once: the four line keys, then the sixteen HEX keys.
        QCOMPARE(order.size(), 20);
        QCOMPARE(order.mid(0, 4), kLineKeys);
        QStringList actual;
        for (const QString &key : std::as_const(order)) {
            if (visible.value(key))
                actual << key;
        }
        QStringList expected = shown;
        // Both lists are sorted because this table states which rows are shown, not their
        // sequence; beyond the four line keys no order is checked.
        std::sort(expected.begin(), expected.end());
        std::sort(actual.begin(), actual.end());
        QCOMPARE(actual, expected);
    }

    void checksumHelp_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("start");
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("sum") << 1 << "逐字节求和，保留低 8 位。";
        QTest::newRow("xor") << 2 << "逐字节异或，结果占 1 字节。";
        QTest::newRow("crc8") << 3 << "多项式 0x07，初值 0x00，高位先算。";
        QTest::newRow("crc16 modbus") << 4 << "反射多项式 0xA001，初值 0xFFFF，低位先算。";
        QTest::newRow("crc16 ccitt") << 5 << "CCITT-FALSE，多项式 0x1021，初值 0xFFFF，高位先算。";
    }
    void checksumHelp()
    {
        QFETCH(int, index);
        QFETCH(QString, start);
        // Starts on CRC8, which is index 3. In the row for index 3 the later `setCurrentIndex`
        // changes nothing and emits nothing, so its text must come from the label's first fill.
        FormFixture form(QJsonObject{{"checksum", "CRC8"}});
        auto *choice = form.editor<SableQt::ComboBox>("checksum");
        QLabel *label = checksumHelpLabel(choice, &form.parent);
        QCOMPARE(label->parentWidget(), &form.parent);
        QVERIFY(label->wordWrap());
        QVERIFY(!label->isHidden()); // CRC8 at once
        choice->setCurrentIndex(index);
        // An empty `start` stands for the item without a checksum, where there is nothing to
        // explain and the label hides.
        QCOMPARE(label->isHidden(), start.isEmpty());
        if (!start.isEmpty())
            QCOMPARE(label->text(), start + QStringLiteral(" 整帧字节从 0 编号。校验覆盖起始字节到校验字段前一字节。"));
        // Index -1 means no item is selected, so the label has to cope with a choice that has no
        // data behind it.
        choice->setCurrentIndex(-1);
        QVERIFY(label->isHidden());
    }
};

QTEST_MAIN(TestReceiveFramingForm)
#include "tst_receiveframingform.moc"
