// The CAN signal form and the inline signal text: rows and starting values per mode, data
// type limits, the form's checks and where their messages show, the sample frame (id taken
// over, mismatch, prefix, decoded value), the bit-map size box and the bit map; the line
// format read back as written, decoded values equal to python3-canmatrix's, and seeded
// random fields and samples against the bit layout and without a crash.
#include "core/can/candatabase.h"
#include "core/can/cansignalset.h"
#include "gui/frame/bitmapview.h"
#include "kit/components/basic/label.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "studio/can/cansignalform.h"

#include <QApplication>
#include <QFormLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include "common/dbcoracle.h"
#include "common/testpaths.h"
#include "kit/kittest.h"
#include "tests/studio/can/cantestkit.h"

using namespace vtl;
using cantest::bitField;
using cantest::kDbcPath;

namespace {

// The set holds only the fixture DBC's messages. Failure ends the run with qFatal because QVERIFY
// expands to a bare return, which does not fit a function that returns a value.
CanSignalSet dbcOnlySet()
{
    const std::optional<CanDatabase> db = readDbcFile(kDbcPath);
    if (!db)
        qFatal("fixture DBC does not read");
    const std::optional<CanSignalSet> set = buildCanSignalSet(QSharedPointer<const CanDatabase>::create(*db), QString());
    if (!set)
        qFatal("fixture set does not build");
    return *set;
}

// The form's controls by object name.
struct Form
{
    // The default arguments give the binding form; a non-null inlineDefinition switches to the
    // inline form. Set and definition go in as pointers, so the tests declare them before the Form
    // and they outlive it.
    explicit Form(const QJsonObject &json, const CanSignalSet *set = nullptr, bool fd = false,
                  const CanSignalDef *inlineDefinition = nullptr)
        : form(json, nullptr, set, fd, inlineDefinition)
    {
    }
    // Searches the whole widget tree by type and object name. A renamed or missing control stops
    // the run with its name instead of crashing later on a null pointer, so checks that a control
    // is absent must call findChild themselves.
    template <typename T>
    T *child(const char *name) const
    {
        T *w = form.findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    SableQt::LineEdit *id() const { return child<SableQt::LineEdit>("canSignalFrameId"); }
    SableQt::LineEdit *sample() const { return child<SableQt::LineEdit>("canSignalSample"); }
    SableQt::SpinBox *start() const { return child<SableQt::SpinBox>("canSignalStartBit"); }
    SableQt::SpinBox *length() const { return child<SableQt::SpinBox>("canSignalBitLength"); }
    SableQt::ComboBox *order() const { return child<SableQt::ComboBox>("canSignalByteOrder"); }
    SableQt::ComboBox *type() const { return child<SableQt::ComboBox>("canSignalValueType"); }
    SableQt::ComboBox *mapSize() const { return child<SableQt::ComboBox>("canBitMapLength"); }
    SableQt::LineEdit *edit(const char *name) const { return child<SableQt::LineEdit>(name); }
    QLabel *status() const { return child<QLabel>("canSignalSampleStatus"); }
    QLabel *error() const { return child<QLabel>("canSignalFormError"); }
    BitMapView *bits() const { return child<BitMapView>("canSignalBits"); }
    // isHidden is true only for a label hidden on purpose. isVisible would be false for every
    // label here, because most tests never show the form. A hidden label reads as empty text, so a
    // stale message cannot pass as a current one.
    QString statusText() const { return status()->isHidden() ? QString() : status()->text(); }
    QString errorText() const { return error()->isHidden() ? QString() : error()->text(); }
    // The bit map has one row per byte, so the row count is the map's size in bytes.
    int mapBytes() const { return bits()->model()->rowCount(); }
    // The bits drawn in the field colour.
    QSet<int> markedBits() const
    {
        // Reads the model instead of the painted view, so it also works on a form that was never
        // shown.
        QSet<int> out;
        const QAbstractItemModel *m = bits()->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            for (int c = 0; c < 8; ++c) {
                // Each row draws its byte with the highest bit on the left, so column 0 is bit 7
                // of that byte. Row 1, column 4 gives 1 * 8 + 7 - 4 = 11. Any valid background
                // counts as the field colour.
                if (m->index(r, c).data(Qt::BackgroundRole).isValid())
                    out.insert(r * 8 + 7 - c);
            }
        }
        return out;
    }
    // Label texts of a form column, top to bottom.
    QStringList rowLabels(int column) const
    {
        // The column number is an index into the form layouts in the order findChildren returns
        // them, 0 being the left one. Another QFormLayout inside the form could shift these
        // numbers. Every row must have a label item, and rows that are hidden at the moment are
        // listed too.
        const QList<QFormLayout *> forms = form.findChildren<QFormLayout *>();
        QStringList out;
        QFormLayout *f = forms.at(column);
        for (int r = 0; r < f->rowCount(); ++r) {
            if (auto *label = qobject_cast<QLabel *>(f->itemAt(r, QFormLayout::LabelRole)->widget()))
                out << label->text();
        }
        return out;
    }

    mutable CanSignalForm form;
};

// The order of the bits is lost and repeated bits fall together, so a caller that cares about the
// count must compare the list's size as well.
QSet<int> setOf(const QList<int> &bits)
{
    return QSet<int>(bits.begin(), bits.end());
}

} // namespace

// The tests share no state: each test function, and each data row, builds its own forms, sets and
// generators. The random tests use constant seeds, so a failing case comes back on the next run;
// adding a draw to a loop changes all cases after it.
class TestCanSignalForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Qt Test calls initTestCase once before the first test, so both calls are in effect
        // before any form is created.
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    void rowsPerMode()
    {
        Form binding(QJsonObject{});
        QCOMPARE(binding.rowLabels(0), QStringList({"报文 ID", "匹配前缀(HEX)", "起始位", "位长度", "位图字节数"}));
        QCOMPARE(binding.rowLabels(1), QStringList({"字节序", "数据类型", "比例", "偏移"}));
        // Binding mode offers three byte orders and inline mode two. Tests that pick an order by
        // index rely on the binding list: 0 Intel, 1 Motorola MSB, 2 Motorola LSB.
        QCOMPARE(binding.order()->count(), 3);
        QVERIFY(!binding.form.findChild<QLineEdit *>("canInlineName"));

        const CanSignalDef definition;
        Form inlineForm(QJsonObject{}, nullptr, false, &definition);
        QCOMPARE(inlineForm.rowLabels(0), QStringList({"报文 ID", "信号名称", "起始位", "位长度", "字节序", "数据类型"}));
        QCOMPARE(inlineForm.rowLabels(1), QStringList({"比例", "偏移", "单位", "最小值", "最大值", "位图字节数"}));
        QCOMPARE(inlineForm.order()->count(), 2);
        QVERIFY(!inlineForm.form.findChild<QLineEdit *>("canSignalPrefix"));
        // Every field is named after its label and is that label's buddy.
        const QFormLayout *left = inlineForm.form.findChildren<QFormLayout *>().at(0);
        // Walks the rows of the left column only; the names and buddies of the right column are
        // not checked here.
        for (int r = 0; r < left->rowCount(); ++r) {
            auto *label = qobject_cast<QLabel *>(left->itemAt(r, QFormLayout::LabelRole)->widget());
            QWidget *field = left->itemAt(r, QFormLayout::FieldRole)->widget();
            QCOMPARE(label->buddy(), field);
            QCOMPARE(field->accessibleName(), label->text());
        }
    }

    void startingValues_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QStringList>("expected"); // id, start, length, order, type, factor, offset, prefix
        // An empty object must still give a usable field: 8 unsigned Intel bits from bit 0 with
        // factor 1 and offset 0.
        QTest::newRow("defaults") << QJsonObject{} << QStringList{"", "0", "8", "Intel", "无符号", "1", "0", ""};
        // The blanks around the id and the prefix are dropped, while the blank between the prefix
        // bytes stays.
        QTest::newRow("all keys") << QJsonObject{{"canId", " 18FF50E5 "}, {"canStartBit", 7}, {"canBitLength", 12},
                                                 {"canByteOrder", "Motorola LSB"}, {"canSigned", true},
                                                 {"canFactor", 0.1}, {"canOffset", -40}, {"canPrefix", " 62 F1 "}}
                                  << QStringList{"18FF50E5", "7", "12", "Motorola LSB", "有符号", "0.1", "-40", "62 F1"};
        // canSigned only matters while canValueType names no type of its own, so float with
        // canSigned true shows float.
        QTest::newRow("value type wins over the sign")
            << QJsonObject{{"canValueType", "float"}, {"canSigned", true}, {"canBitLength", 32}}
            << QStringList{"", "0", "32", "Intel", "float", "1", "0", ""};
        // Values the form does not know fall back to unsigned and Intel instead of leaving a box
        // without a selection. The factor must show as 1e-07, not rounded to zero by a fixed
        // number of decimals.
        QTest::newRow("unknown type and order")
            << QJsonObject{{"canValueType", "int"}, {"canByteOrder", "Big"}, {"canFactor", 1e-07}}
            << QStringList{"", "0", "8", "Intel", "无符号", "1e-07", "0", ""};
    }
    void startingValues()
    {
        QFETCH(QJsonObject, json);
        Form f(json);
        // The list follows the column order given at the expected column, so a single comparison
        // covers all eight controls.
        const QStringList actual{f.id()->text(), QString::number(f.start()->value()), QString::number(f.length()->value()),
                                 f.order()->currentText(), f.type()->currentText(),
                                 f.edit("canSignalFactor")->text(), f.edit("canSignalOffset")->text(),
                                 f.edit("canSignalPrefix")->text()};
        QTEST(actual, "expected");
    }

    void inlineStartsFromTheDefinition()
    {
        // -40 and 0.1 must appear in their shortest form, without padded zeros or a decimal point
        // on whole numbers.
        CanSignalDef d;
        d.name = QStringLiteral("ready");
        d.unit = QStringLiteral("km/h");
        d.minimum = -40;
        d.maximum = 0.1;
        Form f(QJsonObject{{"canId", "0x201"}}, nullptr, false, &d);
        QCOMPARE(f.edit("canInlineName")->text(), QStringLiteral("ready"));
        QCOMPARE(f.edit("canInlineUnit")->text(), QStringLiteral("km/h"));
        QCOMPARE(f.edit("canInlineMinimum")->text(), QStringLiteral("-40"));
        QCOMPARE(f.edit("canInlineMaximum")->text(), QStringLiteral("0.1"));
    }

    void focusGoesToTheFirstField()
    {
        CanSignalDef d;
        Form inlineForm(QJsonObject{}, nullptr, false, &d);
        inlineForm.form.show();
        // The application has no focus widget to report until one of its windows is active, so the
        // wait has to come before the comparison. The inline form focuses the name although the id
        // row stands above it.
        QVERIFY(QTest::qWaitForWindowActive(&inlineForm.form));
        QCOMPARE(QApplication::focusWidget(), inlineForm.edit("canInlineName"));
        Form binding(QJsonObject{});
        binding.form.show();
        QVERIFY(QTest::qWaitForWindowActive(&binding.form));
        QCOMPARE(QApplication::focusWidget(), binding.id());
    }

    void dataTypeLimitsTheLength_data()
    {
        QTest::addColumn<int>("typeIndex");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("after");
        QTest::addColumn<bool>("scaleEnabled");
        // The after column is what the new range leaves of the length. 100 is cut to 64 for an
        // unsigned value, 12 rises to 32 for float and 64 for double, where minimum and maximum
        // are equal and pin the length.
        QTest::newRow("unsigned") << 0 << 100 << 1 << 64 << 1 << 64 << true;
        QTest::newRow("signed") << 1 << 12 << 1 << 64 << 1 << 12 << true;
        // The box already starts as ASCII, so 4 is raised to 8 as soon as it is set. 2040 bits are
        // 255 bytes, and the step of 8 moves by whole bytes. Scaling makes no sense for text, so
        // both scale edits are disabled.
        QTest::newRow("ASCII") << 2 << 4 << 8 << 2040 << 8 << 8 << false;
        QTest::newRow("float") << 3 << 12 << 32 << 32 << 1 << 32 << true;
        QTest::newRow("double") << 4 << 12 << 64 << 64 << 1 << 64 << true;
    }
    void dataTypeLimitsTheLength()
    {
        QFETCH(int, typeIndex);
        QFETCH(int, length);
        Form f(QJsonObject{{"canValueType", "ASCII"}});
        // The length must be set before the type changes, otherwise there is nothing for the new
        // range to cut. The step does not round a value: 12 stays 12 in the ASCII box, which the
        // signed row shows by still having 12 afterwards.
        f.length()->setValue(length); // ASCII allows up to 2040 to start from
        f.type()->setCurrentIndex(typeIndex);
        QTEST(f.length()->minimum(), "minimum");
        QTEST(f.length()->maximum(), "maximum");
        QTEST(f.length()->singleStep(), "step");
        QTEST(f.length()->value(), "after");
        QTEST(f.edit("canSignalFactor")->isEnabled(), "scaleEnabled");
        QTEST(f.edit("canSignalOffset")->isEnabled(), "scaleEnabled");
    }

    void asciiIgnoresScaleAndNeedsWholeBytes()
    {
        Form f(QJsonObject{{"canId", "0x201"}, {"canValueType", "ASCII"}, {"canBitLength", 16}});
        // The same text is refused for a number type. For ASCII the edit is not read, and the JSON
        // carries factor 1 and offset 0 instead.
        f.edit("canSignalFactor")->setText(QStringLiteral("x"));
        QString error;
        const std::optional<QJsonObject> json = f.form.checkSignalForm(&error);
        QVERIFY2(json, qPrintable(error));
        QCOMPARE(json->value("canFactor").toDouble(), 1.0);
        QCOMPARE(json->value("canOffset").toDouble(), 0.0);
        QVERIFY(f.form.checkSignalDefinition());

        // An Intel text field has to start at bit 0 of a byte, and 4 does not. The message is read
        // before any check is called, so it proves that the label follows the controls by itself.
        f.start()->setValue(4);
        QCOMPARE(f.errorText(), QStringLiteral("ASCII 信号 0x201 4|16 需要字节对齐，长度为 1–255 字节"));
        QVERIFY(!f.form.checkSignalDefinition());
        f.order()->setCurrentIndex(1); // Motorola MSB: bit 7 of a byte
        f.start()->setValue(15);
        QCOMPARE(f.errorText(), QString());
        QVERIFY(f.form.checkSignalDefinition());
    }

    void formJsonOfTheControls()
    {
        Form binding(bitField(" 0x18FF50E5 ", 7, 12, "Motorola LSB"));
        binding.type()->setCurrentIndex(1);
        binding.edit("canSignalFactor")->setText(QStringLiteral("0.25"));
        binding.edit("canSignalOffset")->setText(QStringLiteral(" -40 "));
        binding.edit("canSignalPrefix")->setText(QStringLiteral(" 62 F1 "));
        QString error;
        // The whole object is compared, so an extra or a missing key fails too. A signed integer
        // is stored as canSigned true with an empty canValueType, and all edited texts are
        // trimmed.
        const QJsonObject expected{{"canId", "0x18FF50E5"}, {"canStartBit", 7}, {"canBitLength", 12},
                                   {"canByteOrder", "Motorola LSB"}, {"canSigned", true}, {"canValueType", ""},
                                   {"canFactor", 0.25}, {"canOffset", -40}, {"canPrefix", "62 F1"}};
        // checkSignalForm does not judge the bit layout. These 12 bits count up from bit 7 of byte
        // 0 as the least significant one, so they would run out before the message start, yet the
        // JSON is returned. Only checkSignalDefinition refuses such a field.
        const std::optional<QJsonObject> json = binding.form.checkSignalForm(&error);
        QVERIFY(json);
        QCOMPARE(*json, expected);

        const CanSignalDef d;
        Form inlineForm(bitField("0x201", 0, 8), nullptr, false, &d);
        QVERIFY(!inlineForm.form.checkSignalForm(&error)->contains("canPrefix"));
    }

    void refusesScaleThatIsNoNumber_data()
    {
        QTest::addColumn<QString>("factor");
        QTest::addColumn<QString>("offset");
        QTest::newRow("letters") << "abc" << "0";
        QTest::newRow("empty factor") << "" << "0";
        QTest::newRow("infinite") << "inf" << "0";
        QTest::newRow("not a number offset") << "1" << "nan";
        QTest::newRow("two numbers") << "1 2" << "0";
    }
    void refusesScaleThatIsNoNumber()
    {
        QFETCH(QString, factor);
        QFETCH(QString, offset);
        Form f(bitField("0x201", 0, 8));
        f.edit("canSignalFactor")->setText(factor);
        f.edit("canSignalOffset")->setText(offset);
        QString error;
        QVERIFY(!f.form.checkSignalForm(&error));
        QCOMPARE(error, QStringLiteral("比例和偏移须为有效数字"));
        // The returned error and the label must carry the same text, so whoever calls the check
        // and whoever looks at the form see one reason.
        QCOMPARE(f.errorText(), error); // shown as the controls change
        QVERIFY(!f.form.checkSignalDefinition());
    }

    void definitionChecks_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("error");
        QTest::newRow("good, name trimmed") << "0x1A0" << " ready " << "0" << 0 << "";
        QTest::newRow("id") << "1A0G" << "ready" << "0" << 0 << "CAN ID 无效: 1A0G（十六进制，如 102 或 18FF50E5）";
        QTest::newRow("name starts with a digit") << "0x1A0" << "1ready" << "0" << 0
                                                  << "信号名称须以字母或下划线开头，只能包含字母、数字和下划线";
        QTest::newRow("name with a hyphen") << "0x1A0" << "re-ady" << "0" << 0
                                            << "信号名称须以字母或下划线开头，只能包含字母、数字和下划线";
        QTest::newRow("empty name") << "0x1A0" << "" << "0" << 0
                                    << "信号名称须以字母或下划线开头，只能包含字母、数字和下划线";
        QTest::newRow("minimum no number") << "0x1A0" << "ready" << "low" << 0 << "比例、偏移和范围须为有效数字";
        // 8 bits from bit 60 end at bit 67, which lies in a ninth byte, while the DBC gives
        // message 0x1A0 only 8 bytes. The next row puts the same field on 0x1A1, where no such
        // length applies and the field is accepted.
        QTest::newRow("beyond the DBC message") << "0x1A0" << "ready" << "0" << 60 << "信号超出 DBC 报文的 8 字节";
        QTest::newRow("inline message grows") << "0x1A1" << "ready" << "0" << 60 << "";
        // 4096 bytes hold bits 0 to 32767. The start bit is just the last one allowed, so it is
        // the 8-bit length that carries the field over the limit.
        QTest::newRow("beyond 4096 bytes") << "0x1A1" << "ready" << "0" << 32767
                                           << "信号 0x1A1 32767|8 的位置超出 4096 字节";
    }
    void definitionChecks()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QString, minimum);
        QFETCH(int, start);
        QFETCH(QString, error);
        const CanSignalSet set = dbcOnlySet();
        CanSignalDef d;
        d.name = name;
        d.unit = QStringLiteral(" u ");
        Form f(bitField(id, start, 8), &set, false, &d);
        f.edit("canInlineMinimum")->setText(minimum);
        // The exponent form must be accepted and read as 1000.
        f.edit("canInlineMaximum")->setText(QStringLiteral("1e3"));
        const std::optional<SignalFormResult> result = f.form.checkSignalDefinition();
        QCOMPARE(f.errorText(), error);
        // Either a result or a message, never both and never neither.
        QCOMPARE(result.has_value(), error.isEmpty());
        if (result) {
            QCOMPARE(result->key, *parseCanId(id));
            QCOMPARE(result->definition.name, QStringLiteral("ready"));
            // Only the name is trimmed. Blanks in a unit belong to the unit and must survive.
            QCOMPARE(result->definition.unit, QStringLiteral(" u "));
            QCOMPARE(result->definition.maximum, 1000.0);
        }
    }

    void bindingModeKeepsTheFieldName()
    {
        // 62 F ends in half a byte, so the prefix is refused. In binding mode this check stands
        // beside the scale and layout checks.
        Form f(QJsonObject{{"canId", "0x1A0"}, {"canStartBit", 60}, {"canBitLength", 8}, {"canPrefix", "62 F"}});
        QVERIFY(!f.form.checkSignalDefinition());
        QCOMPARE(f.errorText(), QStringLiteral("报文前缀须为有效的 HEX 字节（最多 16 字节），如 62 F1 90"));
        f.edit("canSignalPrefix")->clear();
        // No DBC length rule in binding mode; the name is the field as written.
        const CanSignalSet set = dbcOnlySet();
        Form withSet(bitField("0x1A0", 60, 8), &set);
        const std::optional<SignalFormResult> result = withSet.form.checkSignalDefinition();
        QVERIFY(result);
        QCOMPARE(result->definition.name, QStringLiteral("0x1A0 60|8"));
        QCOMPARE(result->definition.unit, QString());
        // The start bit is the least significant bit here, and counting up from it leads towards
        // the message start. Bits 4 to 7 of byte 0 take 4 of the 12, and the other 8 would need a
        // byte before byte 0.
        Form lsb(bitField("0x1A0", 4, 12, "Motorola LSB"));
        QVERIFY(!lsb.form.checkSignalDefinition());
        QCOMPARE(lsb.errorText(),
                 QStringLiteral("按 Motorola LSB，起始位 4、长度 12 的信号会超出报文开头（第 0 字节之前）"));
    }

    void sampleFrame_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("idAfter");
        QTest::addColumn<QString>("status");
        // With an empty id edit the form takes the id from the sample. Intel order puts the first
        // byte lowest, so 01 20 is 0x2001, which is 8193.
        QTest::newRow("id taken from the sample") << bitField("", 0, 16) << "201#0120" << "0x201" << "解析值 8193";
        QTest::newRow("another id") << bitField("0x202", 0, 16) << "201#0120" << "0x202"
                                    << "样例 ID 0x201 与当前报文不匹配";
        // Eight digits make an extended id. The number equals the sample's 0x201, but the ids
        // still differ, so no value is shown and the id edit is left alone.
        QTest::newRow("extended flag differs") << bitField("0x00000201", 0, 16) << "201#0120" << "0x00000201"
                                               << "样例 ID 0x201 与当前报文不匹配";
        QTest::newRow("id that does not read") << bitField("zz", 0, 16) << "201#0120" << "zz"
                                               << "样例 ID 0x201 与当前报文不匹配";
        // Bare bytes carry no id, so there is nothing to compare with the form's id and the value
        // is decoded at once.
        QTest::newRow("bare bytes, little-endian") << bitField("0x202", 0, 16) << "01 20" << "0x202" << "解析值 8193";
        QTest::newRow("too short") << bitField("0x202", 0, 16) << "01" << "0x202" << "样例过短";
        // The same two bytes as before, now with the first byte highest: 0x0120 is 288.
        QTest::newRow("big-endian") << bitField("0x202", 7, 16, "Motorola MSB") << "01 20" << "0x202"
                                    << "解析值 288";
        // 0x0A is 10, and 10 * 0.5 - 40 = -35. A scaled value is shown with a decimal place even
        // when it is whole, unlike the unscaled rows.
        QTest::newRow("scaled") << QJsonObject{{"canId", "0x202"}, {"canBitLength", 8}, {"canFactor", 0.5},
                                               {"canOffset", -40}}
                                << "0A" << "0x202" << "解析值 -35.0";
        QTest::newRow("parse error") << bitField("0x201", 0, 16) << "201#0102030405060708090A" << "0x201"
                                     << "CAN 数据最多 8 字节，CAN FD 请用 ID##标志数据";
        QTest::newRow("broken id leaves the id edit") << bitField("", 0, 16) << "XYZ#01" << ""
                                                      << "CAN ID 无效: XYZ（十六进制，如 102 或 18FF50E5）";
        // The prefix only selects the frame; it does not move the bit numbers. Bit 0 is still in
        // the first prefix byte, so the 16 bits are 62 F1, read as 0xF162 = 61794.
        QJsonObject prefix = bitField("0x7E8", 0, 16);
        prefix.insert("canPrefix", "62 F1 90");
        QTest::newRow("prefix matches") << prefix << "62 F1 90 01" << "0x7E8" << "解析值 61794";
        QTest::newRow("prefix differs") << prefix << "63 F1 90 01" << "0x7E8" << "样例报文与匹配前缀不符";
        // The field itself is refused, since 16 bits up from bit 0 of byte 0 leave the message.
        // The status stays empty because the reason belongs in the form's error label.
        QTest::newRow("field error: no value") << bitField("0x202", 0, 16, "Motorola LSB") << "01 20" << "0x202" << "";
    }
    void sampleFrame()
    {
        QFETCH(QJsonObject, json);
        QFETCH(QString, sample);
        Form f(json);
        // Setting the text is all the test does; taking over the id, the comparison and the
        // decoding must all follow from the edit's change.
        f.sample()->setText(sample);
        QTEST(f.id()->text(), "idAfter");
        QTEST(f.statusText(), "status");
        // The label must not stay visible with an empty text, which statusText alone could not
        // tell from a hidden one.
        QCOMPARE(f.status()->isHidden(), f.statusText().isEmpty());
    }

    void bitMapSizeBox_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<bool>("fd");
        QTest::addColumn<QString>("sample");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<int>("bytes");
        // chosen is the data value of the entry picked in the size box, offered tells whether the
        // box is shown, and bytes is the resulting number of map rows. With 0 the map takes 8
        // bytes unless the field, the sample or the DBC asks for another size.
        QTest::newRow("classic, short, no DBC message") << bitField("0x123", 0, 8) << false << "" << 0 << false << 8;
        QTest::newRow("classic, but the size is ignored while hidden")
            << bitField("0x123", 0, 8) << false << "" << 16 << false << 8;
        QTest::newRow("FD card") << bitField("0x123", 0, 8) << true << "" << 0 << true << 8;
        QTest::newRow("FD card, chosen size") << bitField("0x123", 0, 8) << true << "" << 16 << true << 16;
        // Bits 64 to 71 are byte 8, so the map needs 9 rows even without an FD card. A field past
        // byte 7 cannot be in a classic frame, which is why the box is offered.
        QTest::newRow("field needs 9 bytes") << bitField("0x123", 64, 8) << false << "" << 0 << true << 9;
        // The double # marks the sample as CAN FD, the next digit holds the flags, and two data
        // bytes follow. That is enough to offer the box, while the map keeps its 8 rows.
        QTest::newRow("FD-marked sample") << bitField("0x123", 0, 8) << false << "123##10102" << 0 << true << 8;
        // A message found in the DBC fixes the length, here 64 bytes, so the box is hidden and the
        // chosen 16 has no effect.
        QTest::newRow("DBC message rules") << bitField("0x300", 0, 8) << true << "" << 16 << false << 64;
        QTest::newRow("classic DBC message") << bitField("0x201", 0, 8) << true << "" << 0 << false << 8;
        // The 12 sample bytes must all be visible, so the map grows beyond 8 although the box is
        // not offered.
        QTest::newRow("longer sample widens the map")
            << bitField("", 0, 8) << false << "01 02 03 04 05 06 07 08 09 0A 0B 0C" << 0 << false << 12;
        QTest::newRow("sample not accepted keeps the length")
            << bitField("0x201", 0, 8) << false << "202#01 02 03 04 05 06 07 08" << 0 << false << 8;
    }
    void bitMapSizeBox()
    {
        QFETCH(QJsonObject, json);
        QFETCH(bool, fd);
        QFETCH(QString, sample);
        QFETCH(int, chosen);
        const CanSignalSet set = dbcOnlySet();
        Form f(json, &set, fd);
        f.mapSize()->setCurrentIndex(f.mapSize()->findData(chosen));
        f.sample()->setText(sample);
        QTEST(!f.mapSize()->isHidden(), "offered");
        // The box's caption is a separate widget found through its buddy. It has to hide together
        // with the box, or it would stand alone in the form.
        for (const QLabel *label : f.form.findChildren<QLabel *>()) {
            if (label->buddy() == f.mapSize())
                QCOMPARE(label->isHidden(), f.mapSize()->isHidden());
        }
        QTEST(f.mapBytes(), "bytes");
    }

    void bitMapMarksTheFieldAndTakesClicks()
    {
        Form f(bitField("0x123", 7, 12, "Motorola MSB"));
        // Motorola MSB runs down from the start bit and goes on at the top of the next byte: bits
        // 7 to 0 use up byte 0, and the last 4 of the 12 are bits 15 to 12.
        QCOMPARE(f.markedBits(), QSet<int>({7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12}));
        f.sample()->setText(QStringLiteral("AB CD"));
        QCOMPARE(f.bits()->model()->index(0, 0).data().toString(), QStringLiteral("1")); // 0xAB's top bit
        // The cell's rectangle is only meaningful once the view has been laid out, so the form
        // gets a size and is shown before visualRect is asked.
        f.form.resize(700, 600);
        f.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.form));
        // Byte 1, bit 3 is row 1, column 4.
        const QRect cell = f.bits()->visualRect(f.bits()->model()->index(1, 4));
        // visualRect answers in viewport coordinates and an item view takes its mouse events
        // there, so the click goes to the viewport. Clicking makes the cell's bit the new start
        // bit: 1 * 8 + 7 - 4 = 11.
        QTest::mouseClick(f.bits()->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(f.start()->value(), 11);
        QCOMPARE(f.markedBits().contains(11), true);
    }

    // Written lines read back to the same definition; numbers in their shortest form.
    void inlineLineRoundTrip_data()
    {
        QTest::addColumn<QString>("line");
        // After the @ comes the byte order, 1 for Intel and 0 for Motorola, then the type: +
        // unsigned, - signed, f float, d double, a ASCII.
        QTest::newRow("intel unsigned") << "0x201 ready : 0|1@1+ (1,0) [0|1] \"\"";
        QTest::newRow("motorola signed, unit") << "0x1A0 Temp : 23|12@0- (0.1,-40) [-40|215] \"°C\"";
        // 0.30000000000000004 differs from 0.3 only in the last digits of a double. A writer that
        // rounds would change the line.
        QTest::newRow("extended float") << "0x18FF50E5 Level : 32|32@1f (1e-07,0.30000000000000004) [0|1e+20] \"%\"";
        QTest::newRow("double") << "0x7FF Big : 0|64@1d (1,0) [0|0] \"\"";
        // 136 bits are 17 bytes. In Motorola order the text starts at bit 7, the top bit of its
        // first byte.
        QTest::newRow("ascii") << "0x123 Vin : 7|136@0a (1,0) [0|0] \"\"";
        QTest::newRow("unit with blanks and backslash") << "0x100 _x9 : 8|8@1+ (2,5) [5|515] \"m \\\\ s\"";
    }
    void inlineLineRoundTrip()
    {
        QFETCH(QString, line);
        QString error;
        const auto lines = parseCanSignalLines(line, &error);
        QVERIFY2(lines && lines->size() == 1, qPrintable(error));
        QCOMPARE(canSignalDefText(lines->first()), line);
    }

    void seededLinesRoundTrip()
    {
        QRandomGenerator rng(75001);
        const QList<double> numbers{0.1, 1, -40, 1e-07, 0.25, 3.0e12, -0.001, 123456.789, 1.0 / 3.0};
        for (int i = 0; i < 2000; ++i) {
            CanSignalLine line;
            // A standard id has 11 bits, so it stays below 0x800; an extended one has 29 bits and
            // stays below 0x20000000.
            line.id = CanId{rng.bounded(0x800u), false};
            if (rng.bounded(2))
                line.id = CanId{rng.bounded(0x20000000u), true};
            CanSignalDef &s = line.signal;
            s.name = QStringLiteral("s_%1").arg(i);
            s.motorola = rng.bounded(2);
            // 0 is unsigned, 1 signed, 2 float, 3 double and 4 ASCII; type, sign, length and start
            // all follow from this one draw.
            const int kind = rng.bounded(5);
            s.valueType = kind == 2 ? CanValueType::Float : kind == 3 ? CanValueType::Double
                        : kind == 4 ? CanValueType::Ascii : CanValueType::Integer;
            s.isSigned = kind == 1;
            s.bitLength = kind == 2 ? 32 : kind == 3 ? 64 : kind == 4 ? 8 * (1 + rng.bounded(255)) : 1 + rng.bounded(64);
            // A text field must begin on a byte, so its start is 8n in Intel order and 8n + 7 in
            // Motorola order. Other types may start anywhere.
            s.startBit = kind == 4 ? 8 * rng.bounded(100) + (s.motorola ? 7 : 0) : rng.bounded(800);
            s.factor = numbers.at(rng.bounded(int(numbers.size()))) * (rng.bounded(2) ? 1 : -1);
            s.offset = numbers.at(rng.bounded(int(numbers.size())));
            s.minimum = rng.generateDouble() * 1000 - 500;
            s.maximum = s.minimum + rng.generateDouble() * 1e6;
            s.unit = rng.bounded(2) ? QStringLiteral("km/h") : QString();
            // The round trip is only promised for definitions that validate accepts, so the rest
            // are skipped.
            if (!s.validate())
                continue;
            const QString text = canSignalDefText(line);
            QString error;
            const auto read = parseCanSignalLines(QStringLiteral("# head\n\n") + text, &error);
            QVERIFY2(read && read->size() == 1, qPrintable(text + QStringLiteral(": ") + error));
            const CanSignalLine &back = read->first();
            QCOMPARE(back.line, 2);
            QCOMPARE(back.id, line.id);
            QCOMPARE(back.signal.startBit, s.startBit);
            QCOMPARE(back.signal.bitLength, s.bitLength);
            QCOMPARE(back.signal.motorola, s.motorola);
            QCOMPARE(back.signal.isSigned, s.isSigned);
            QCOMPARE(back.signal.valueType, s.valueType);
            QCOMPARE(back.signal.factor, s.factor);
            QCOMPARE(back.signal.offset, s.offset);
            QCOMPARE(back.signal.minimum, s.minimum);
            QCOMPARE(back.signal.maximum, s.maximum);
            QCOMPARE(back.signal.unit, s.unit);
            // QCOMPARE lets doubles differ slightly, so the number checks above could miss a
            // change in the last digit. Comparing the written text catches that, and it also
            // covers the name.
            QCOMPARE(canSignalDefText(back), text);
        }
    }

    // The DBC's signals typed into the form (binding mode) and written as inline lines decode
    // random payloads to canmatrix's values.
    void decodesLikeCanmatrix()
    {
        const std::optional<CanDatabase> db = readDbcFile(kDbcPath);
        QVERIFY(db);
        const CanMessageDef &engine = db->messages.first();
        // The oracle is asked about one message only. If another message came first in the
        // fixture, the signals below would not belong to the decoded frames.
        QCOMPARE(engine.name, QStringLiteral("Engine"));
        QRandomGenerator rng(75002);
        QList<QByteArray> payloads;
        QJsonArray frames;
        for (int i = 0; i < 40; ++i) {
            QByteArray p(8, '\0');
            for (char &b : p)
                b = char(rng.bounded(256));
            payloads << p;
            // 416 is 0x1A0, the id typed into the form below.
            frames.append(QJsonObject{{"id", 416}, {"extended", false}, {"data", QString::fromLatin1(p.toHex())}});
        }
        QJsonObject answer;
        QString error;
        QVERIFY2(vtltest::askDbcOracle(kDbcPath, frames, &answer, &error), qPrintable(error));
        const QJsonArray decoded = answer.value("decoded").toArray();
        // One answer per payload in the same order; the loop below pairs them by index.
        QCOMPARE(decoded.size(), payloads.size());

        for (const CanSignalDef &dbcSignal : engine.signals) {
            const QJsonObject json{{"canId", "0x1A0"}, {"canStartBit", dbcSignal.startBit},
                                   {"canBitLength", dbcSignal.bitLength},
                                   {"canByteOrder", dbcSignal.motorola ? "Motorola MSB" : "Intel"},
                                   {"canSigned", dbcSignal.isSigned}, {"canFactor", dbcSignal.factor},
                                   {"canOffset", dbcSignal.offset}};
            Form f(json);
            const std::optional<SignalFormResult> fromForm = f.form.checkSignalDefinition();
            QVERIFY(fromForm);
            CanSignalDef named = fromForm->definition;
            // In binding mode the result's name is the field as written, such as 0x1A0 7|12, which
            // the line format does not take as a name. The DBC name is put in before the line is
            // written.
            named.name = dbcSignal.name;
            const auto fromText = parseCanSignalLines(canSignalDefText({fromForm->key, named, 0}));
            QVERIFY(fromText);
            for (int i = 0; i < payloads.size(); ++i) {
                const double theirs =
                    decoded.at(i).toObject().value(dbcSignal.name).toArray().at(0).toString().toDouble();
                // Both routes, through the form's controls and through the written line, have to
                // decode every payload to the same number.
                for (const CanSignalDef *def : {&fromForm->definition, &fromText->first().signal}) {
                    const double ours = def->decode(payloads.at(i)).toDouble();
                    QVERIFY2(qAbs(ours - theirs) < 1e-9,
                             qPrintable(QStringLiteral("%1 on %2: %3 vs %4")
                                            .arg(dbcSignal.name, QString::fromLatin1(payloads.at(i).toHex()))
                                            .arg(ours)
                                            .arg(theirs)));
                }
            }
            // The sample status shows the same value.
            f.sample()->setText(QStringLiteral("1A0#") + QString::fromLatin1(payloads.first().toHex()));
            // The status is a caption, a blank and the value, so the part after the first blank is
            // the number.
            const double shown = f.statusText().section(QLatin1Char(' '), 1).toDouble();
            QVERIFY(qAbs(shown - decoded.first().toObject().value(dbcSignal.name).toArray().at(0).toString().toDouble()) < 1e-9);
        }
    }

    // Random fields: an accepted field is drawn on exactly its bits, within the map; a refused
    // one is reported and drawn on none.
    void seededFieldsAgainstTheBitLayout()
    {
        QRandomGenerator rng(75003);
        // One form is used for all rounds, so each field is also reached by changing an earlier
        // one, including from refused back to accepted.
        Form f(bitField("0x123", 0, 8));
        const QStringList orders{"Intel", "Motorola MSB", "Motorola LSB"};
        for (int i = 0; i < 600; ++i) {
            // The type comes first because it sets the range of the length. 2000 stays 2000 for
            // ASCII but becomes 64 for an integer and 32 for float.
            f.type()->setCurrentIndex(int(rng.bounded(5)));
            f.order()->setCurrentIndex(int(rng.bounded(3)));
            f.length()->setValue(int(rng.bounded(2041)));
            // Three starts out of four lie below 600, where most short fields fit; the others
            // reach up to 32767, so the 4096-byte limit is met as well.
            f.start()->setValue(rng.bounded(4) ? int(rng.bounded(600)) : int(rng.bounded(32768)));
            QString error;
            const std::optional<QJsonObject> json = f.form.checkSignalForm(&error);
            // The scale edits are never touched here, so the form's JSON is always available;
            // whether the bits fit is decided by checkSignalDefinition.
            QVERIFY(json);
            const std::optional<SignalFormResult> result = f.form.checkSignalDefinition();
            if (!result) {
                QVERIFY(!f.errorText().isEmpty());
                QVERIFY(f.markedBits().isEmpty());
                continue;
            }
            QVERIFY(result->definition.validate());
            const QList<int> bits = result->definition.bitPositions();
            // Comparing the count first matters because the set comparison below would hide a bit
            // listed twice.
            QCOMPARE(bits.size(), f.length()->value());
            QCOMPARE(f.markedBits(), setOf(bits));
            QVERIFY(f.mapBytes() >= result->definition.bytesNeeded());
            QVERIFY(f.mapBytes() <= 4096);
            // A field given by its least significant bit ends on that bit.
            if (f.order()->currentText() == QLatin1String("Motorola LSB"))
                QCOMPARE(bits.last(), f.start()->value());
            else
                QCOMPARE(bits.first(), f.start()->value());
        }
    }

    // Random sample texts up to and past 4096 bytes: a status and a bounded map, no crash.
    void seededSamplesStayBounded()
    {
        QRandomGenerator rng(75004);
        Form f(bitField("0x123", 0, 16));
        // The heads cover bare bytes, # and ## frames, log lines with a stated length, an id that
        // does not read and an R after the #. %1 is replaced by the length below.
        const QStringList heads{"", "123#", "123##1", "18FF50E5#", "123 [FD] [%1] ", "zz#", "123#R", "123  [%1] "};
        for (int i = 0; i < 120; ++i) {
            // The first two rounds hit the limit exactly and one byte past it. After that the
            // samples have 1 to 70 bytes, and about one in eight gets 4000 more.
            const int bytes = i == 0 ? 4096 : i == 1 ? 4097 : 1 + int(rng.bounded(70)) + (rng.bounded(8) ? 0 : 4000);
            QByteArray data(bytes, '\0');
            for (char &b : data)
                b = char(rng.bounded(256));
            QString head = heads.at(rng.bounded(int(heads.size())));
            // In one of three cases the stated length is one byte too high, so it contradicts the
            // data that follows.
            if (head.contains(QLatin1String("%1")))
                head = head.arg(rng.bounded(3) ? bytes : bytes + 1);
            QString hex = QString::fromLatin1(data.toHex(rng.bounded(2) ? ' ' : '\0'));
            hex.remove(QChar(0));
            if (rng.bounded(10) == 0)
                hex.chop(1); // half a byte
            f.sample()->setText(head + hex);
            // The field 0|16 stays valid throughout, so every sample must end in either a value or
            // a reason; an empty status would mean the text was silently ignored.
            QVERIFY(!f.statusText().isEmpty());
            QVERIFY(f.mapBytes() <= 4096);
        }
    }
};

// Creates the application object that widgets need and runs the tests. The moc file has to be
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestCanSignalForm)
#include "tst_cansignalform.moc"
