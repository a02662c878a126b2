// The review of a CAN card's changed signal definitions over a fixture project: how old
// signals pair with new ones, which references are rewritten and which only listed, the
// row texts and their order, failures that stop the review, and the editor's check before
// it saves.
#include "core/project/project.h"
#include "core/project/widgetwalk.h"
#include "gui/appdialog.h"
#include "kit/components/buttons/button.h"
#include "kit/components/dialogs/messagebox.h"
#include "studio/can/cansignaldialogs.h"
#include "studio/review/cansignalreview.h"
#include "studio/workspace/modaltestkit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "kit/kittest.h"

using namespace vtl;

namespace {

// Passed only by the two cases about names that the card's DBC also has; the other projects are
// built without a dbcFile.
const QString kDbc = vtltest::sourcePath("tests/studio/review/data/speed.dbc");

// Speed and Gear on 0x1A0, Temp on 0x1B0.
const QString kSpeed = QStringLiteral("0|16@1+ (0.1,0) [0|250] \"km/h\"");
// One signal per line, addressed elsewhere by message id and name, as in 0x1A0.Speed. Speed takes
// 16 bits from bit 0 and Gear 8 bits from bit 16, so no two of the three definitions are alike
// across the same message, and a rename can be paired without doubt.
const QString kOldText = QStringList{QStringLiteral("0x1A0 Speed : ") + kSpeed,
                                     QStringLiteral("0x1A0 Gear : 16|8@1+ (1,0) [0|8] \"\""),
                                     QStringLiteral("0x1B0 Temp : 0|16@1+ (1,0) [0|250] \"\"")}
                             .join(QLatin1Char('\n'));

// Works on a copy because QString::replace edits in place. Every occurrence is replaced, so the
// search text has to be specific: "0x1A0 Speed" moves one signal, while "0x1A0" would move Gear as
// well.
QString renamed(const QString &from, const QString &to)
{
    QString text = kOldText;
    return text.replace(from, to);
}

// Text that doesn't parse gives an empty array without a message, so a typo in a literal shows up
// as missing rows.
QJsonArray jsonArray(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).array();
}

// The title is part of the expected output: a row about can1 itself reads "can1 · Powertrain".
QJsonObject canCard(const QString &id, const QString &signalText, const QString &dbc = QString())
{
    QJsonObject properties{{"title", id == QLatin1String("can1") ? "Powertrain" : ""}, {"canSignals", signalText}};
    if (!dbc.isEmpty())
        properties.insert(QStringLiteral("dbcFile"), dbc);
    return QJsonObject{{"id", id}, {"type", "CanConfigCard"}, {"properties", properties}};
}

QJsonObject display(const QString &id, const QJsonObject &binding)
{
    return QJsonObject{{"id", id}, {"type", "NumericDisplay"}, {"properties", QJsonObject()}, {"binding", binding}};
}

// Passing an empty card leaves sourceCardId out, which makes the binding choose its connection
// automatically.
QJsonObject canName(const QString &key, const QString &card = QStringLiteral("can1"))
{
    QJsonObject b{{"parseMode", "CAN 信号名称"}, {"key", key}};
    if (!card.isEmpty())
        b.insert(QStringLiteral("sourceCardId"), card);
    return b;
}

// Every project holds two CAN cards, can1 with the signals under test and can2 without any. The
// second one is what makes a binding without a card ambiguous. The given widgets follow the cards
// in order.
Project fixture(const QJsonArray &widgets, const QJsonArray &points = {}, const QString &oldText = kOldText,
                const QString &dbc = QString(), const QString &initialState = QString())
{
    Project project;
    QJsonObject can1 = canCard(QStringLiteral("can1"), oldText, dbc);
    if (!initialState.isEmpty()) {
        // QJsonObject hands out copies, so the properties are taken out, changed and put back;
        // editing the copy alone would leave the card as it was.
        QJsonObject properties = can1.value("properties").toObject();
        properties.insert(QStringLiteral("canTxInitialState"), initialState);
        can1.insert(QStringLiteral("properties"), properties);
    }
    project.widgets = QJsonArray{can1, canCard(QStringLiteral("can2"), QString())};
    for (const QJsonValue &w : widgets)
        project.widgets.append(w);
    if (!points.isEmpty())
        project.logic.insert(QStringLiteral("points"), points);
    return project;
}

// Joins the three columns with a bar, so an expected row can be written as one string, such as
// "显示控件|n1|0x1A0.Speed → 0x1A0.VehicleSpeed".
QStringList rowTexts(const QList<ReferenceRow> &rows)
{
    QStringList out;
    for (const ReferenceRow &r : rows)
        out << r.category + QLatin1Char('|') + r.reference + QLatin1Char('|') + r.change;
    return out;
}

// The value at "widgetId/key/key…" ("@points/name/key…" for a data point).
QJsonValue valueAt(const Project &project, const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    QJsonValue value;
    // Data points live in an array and are found by name. If no point matches, the value stays
    // null and the next key down comes out as undefined.
    if (parts.first() == QLatin1String("@points")) {
        for (const QJsonValue &p : project.logic.value("points").toArray()) {
            if (p.toObject().value("name").toString() == parts.at(1))
                value = p;
        }
    } else {
        value = findWidgetById(project.widgets, parts.first());
    }
    // Starts behind the parts already used: two for a point, one for a widget. For
    // "box/children/0/binding/key" the walk begins at children.
    for (int i = parts.first() == QLatin1String("@points") ? 2 : 1; i < parts.size(); ++i) {
        bool isIndex = false;
        const int index = parts.at(i).toInt(&isIndex);
        // A number counts as an index only while the current value is an array; on an object it is
        // looked up as a key. A missing key or an index past the end gives undefined.
        value = isIndex && value.isArray() ? value.toArray().at(index) : value.toObject().value(parts.at(i));
    }
    return value;
}

QString valueText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isUndefined())
        return QStringLiteral("<none>");
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
}

using Renames = QHash<QString, QString>;

} // namespace

// Lets QFETCH carry the map through a data column. The alias is there because the comma in the
// full template type would split the macro's argument, and the macro itself has to stand outside
// any namespace.
Q_DECLARE_METATYPE(Renames)

class TestCanSignalReview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    // Each case puts oldText into the project's card, while newText and renames form the edit. The
    // renames column stands for what the editor noted down; when it is empty, pairs have to be
    // found from the definitions alone.
    void reviewsReferences_data()
    {
        QTest::addColumn<QJsonArray>("widgets");
        QTest::addColumn<QJsonArray>("points");
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<Renames>("renames");
        QTest::addColumn<QString>("dbc");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("values"); // path=value after the review

        const QString speedRenamed = renamed(QStringLiteral("Speed"), QStringLiteral("VehicleSpeed"));
        // Speed is gone and VehicleSpeed is new in the same message with an identical definition.
        // As there is one candidate on each side, the two are paired without a note.
        QTest::newRow("a rename without the editor's note rewrites the full key")
            << QJsonArray{display("n1", canName("0x1A0.Speed"))} << QJsonArray() << kOldText << speedRenamed
            << Renames() << QString() << QStringList{"显示控件|n1|0x1A0.Speed → 0x1A0.VehicleSpeed"}
            << QStringList{"n1/binding/key=0x1A0.VehicleSpeed"};
        // A binding may name the signal without its message. The rewrite stores the full key, so
        // afterwards the reference is no longer bare.
        QTest::newRow("a bare name becomes the full key")
            << QJsonArray{display("n1", canName("Speed"))} << QJsonArray() << kOldText << speedRenamed << Renames()
            << QString() << QStringList{"显示控件|n1|Speed → 0x1A0.VehicleSpeed"}
            << QStringList{"n1/binding/key=0x1A0.VehicleSpeed"};
        // With the DBC attached, a bare Speed could mean either source. The reference is listed
        // for checking and keeps its text.
        QTest::newRow("a bare name the card's DBC also has stays")
            << QJsonArray{display("n1", canName("Speed"))} << QJsonArray() << kOldText << speedRenamed << Renames()
            << kDbc << QStringList{"显示控件|n1|Speed · 存在同名 DBC 信号，需核对"} << QStringList{"n1/binding/key=Speed"};
        QTest::newRow("the DBC note only for bare names")
            << QJsonArray{display("n1", canName("0x1A0.Speed"))} << QJsonArray() << kOldText << speedRenamed
            << Renames() << kDbc << QStringList{"显示控件|n1|0x1A0.Speed → 0x1A0.VehicleSpeed"}
            << QStringList{"n1/binding/key=0x1A0.VehicleSpeed"};

        // A and B share one definition, and so do C and D. Both removed signals would fit both
        // added ones, so no pair is made and each reference is listed as removed.
        const QString twins = QStringLiteral("0x1A0 A : 0|8@1+ (1,0) [0|0] \"\"\n0x1A0 B : 0|8@1+ (1,0) [0|0] \"\"");
        const QString twinsRenamed = QStringLiteral("0x1A0 C : 0|8@1+ (1,0) [0|0] \"\"\n0x1A0 D : 0|8@1+ (1,0) [0|0] \"\"");
        QTest::newRow("equal removed and added definitions are not paired")
            << QJsonArray{display("a", canName("0x1A0.A")), display("b", canName("0x1A0.B"))} << QJsonArray() << twins
            << twinsRenamed << Renames() << QString()
            << QStringList{"显示控件|a|0x1A0.A · 信号已移除，需核对", "显示控件|b|0x1A0.B · 信号已移除，需核对"}
            << QStringList{"a/binding/key=0x1A0.A", "b/binding/key=0x1A0.B"};

        // Changes the message id in Speed's line and nothing else, so its key goes from
        // 0x1A0.Speed to 0x1B0.Speed.
        const QString moved = renamed(QStringLiteral("0x1A0 Speed"), QStringLiteral("0x1B0 Speed"));
        // Commands use bare names, and canId together with commandTargetId says which message and
        // card they belong to. The text "Go" becomes part of the row's reference, "btn · Go".
        const QJsonObject button{{"id", "btn"},
                                 {"type", "PushButton"},
                                 {"properties", QJsonObject{{"commandMode", "CAN"}, {"canId", "0x1A0"},
                                                            {"commandTargetId", "can1"}, {"text", "Go"},
                                                            {"command", "Speed=10, Gear=2"}}}};
        // Equal names and bits are not enough across messages: without a note, the signal on 0x1A0
        // counts as gone.
        QTest::newRow("a move without the editor's note counts as removed")
            << QJsonArray{display("n1", canName("0x1A0.Speed"))} << QJsonArray() << kOldText << moved << Renames()
            << QString() << QStringList{"显示控件|n1|0x1A0.Speed · 信号已移除，需核对"}
            << QStringList{"n1/binding/key=0x1A0.Speed"};
        // The noted move is followed, and the new message counts as a changed definition. The
        // binding gets its new key; the command holds just the name, so its row reads Speed →
        // Speed and its text stays the same.
        QTest::newRow("a move the editor names changes the definition")
            << QJsonArray{display("n1", canName("0x1A0.Speed")), button} << QJsonArray() << kOldText << moved
            << Renames{{"0x1A0.Speed", "0x1B0.Speed"}} << QString()
            << QStringList{"显示控件|n1|0x1A0.Speed → 0x1B0.Speed · 信号定义已更改",
                           "发送控件|btn · Go|Speed → Speed · 信号定义已更改"}
            << QStringList{"n1/binding/key=0x1B0.Speed", "btn/properties/command=Speed=10, Gear=2"};

        // Only the name in front of the equals sign is exchanged. The value 10, the separator and
        // the Gear assignment come through as they were.
        QTest::newRow("command assignments are renamed, others stay")
            << QJsonArray{button} << QJsonArray() << kOldText << speedRenamed << Renames() << QString()
            << QStringList{"发送控件|btn · Go|Speed → VehicleSpeed"}
            << QStringList{"btn/properties/command=VehicleSpeed=10, Gear=2"};
        // Mixes the forms an assignment can take: semicolon and line break as separators, blanks
        // around the equals sign, an option without a value, one with padding, and one that names
        // another signal.
        const QJsonObject combo{
            {"id", "cb"},
            {"type", "ComboBox"},
            {"properties", QJsonObject{{"commandMode", "CAN"}, {"canId", "0x1A0"}, {"commandTargetId", "can1"},
                                       {"commandTemplate", "Gear=1;Speed = 2\nSpeed=3"},
                                       {"options", jsonArray(R"([{"label":"Speed=1","value":""},{"label":"x","value":"  Speed=5 "},{"label":"Gear=1","value":"Gear=1"}])")}}}};
        // Four replacements share a single row, two in the template and two in the options. The
        // template keeps the blanks around its equals sign. Option 0 has no value, so its label
        // supplies one and stays unchanged itself; option 1 loses its padding when it is
        // rewritten.
        QTest::newRow("templates and option values, a blank value from its label")
            << QJsonArray{combo} << QJsonArray() << kOldText << speedRenamed << Renames() << QString()
            << QStringList{"发送控件|cb|Speed → VehicleSpeed"}
            << QStringList{"cb/properties/commandTemplate=Gear=1;VehicleSpeed = 2\nVehicleSpeed=3",
                           "cb/properties/options/0/value=VehicleSpeed=1", "cb/properties/options/0/label=Speed=1",
                           "cb/properties/options/1/value=VehicleSpeed=5", "cb/properties/options/2/value=Gear=1"};
        // Copying the button and inserting new properties replaces them as a whole. The first copy
        // addresses 0x1B0, where Speed is not defined, and the second has the right message but is
        // not in CAN mode.
        QJsonObject otherMessage = button;
        otherMessage.insert("properties", QJsonObject{{"commandMode", "CAN"}, {"canId", "0x1B0"},
                                                      {"commandTargetId", "can1"}, {"command", "Speed=1"}});
        QJsonObject notCan = button;
        notCan.insert("properties", QJsonObject{{"commandMode", "Text"}, {"canId", "0x1A0"},
                                                {"commandTargetId", "can1"}, {"command", "Speed=1"}});
        QTest::newRow("commands of other messages and other modes are not touched")
            << QJsonArray{otherMessage, notCan} << QJsonArray() << kOldText << speedRenamed << Renames() << QString()
            << QStringList{} << QStringList{"btn/properties/command=Speed=1"};

        // Five ways to refer to Speed, with ids that name the form. The first three are JSON
        // paths, kv has no parse mode, and bits uses CAN信号, a different mode from the CAN 信号名称
        // that canName() writes.
        const QJsonArray paths{
            display("dot", QJsonObject{{"parseMode", "JSON路径"}, {"sourceCardId", "can1"}, {"jsonPath", "data.Speed"}}),
            display("key", QJsonObject{{"parseMode", "JSON路径"}, {"sourceCardId", "can1"}, {"jsonPath", "0x1A0.Speed"}}),
            display("bare", QJsonObject{{"parseMode", "JSON路径"}, {"sourceCardId", "can1"}, {"jsonPath", "Speed"}}),
            display("kv", QJsonObject{{"sourceCardId", "can1"}, {"key", "0x1A0.Speed"}}),
            display("bits", QJsonObject{{"parseMode", "CAN信号"}, {"sourceCardId", "can1"}, {"key", "0x1A0.Speed"}})};
        // The full key contains a full stop, and paths with one are left alone, so the bare path
        // is not rewritten in place. The binding is switched to 键值匹配, the key is stored there and
        // the path is emptied. The kv binding needs nothing but its new key, and bits is neither
        // listed nor changed.
        QTest::newRow("JSON paths with a full stop stay; a bare one becomes a key binding")
            << paths << QJsonArray() << kOldText << speedRenamed << Renames() << QString()
            << QStringList{"显示控件|bare|Speed → 0x1A0.VehicleSpeed", "显示控件|kv|0x1A0.Speed → 0x1A0.VehicleSpeed"}
            << QStringList{"dot/binding/jsonPath=data.Speed", "key/binding/jsonPath=0x1A0.Speed",
                           "bare/binding/parseMode=键值匹配", "bare/binding/key=0x1A0.VehicleSpeed",
                           "bare/binding/jsonPath=", "kv/binding/key=0x1A0.VehicleSpeed",
                           "bits/binding/key=0x1A0.Speed"};

        // Without a source card, or with @all, the value could come from either of the two CAN
        // cards, so both bindings are listed and kept. The one bound to can2 has nothing to do
        // with can1's edit and gets no row.
        QTest::newRow("routes: automatic among two CAN cards is flagged, another card is not touched")
            << QJsonArray{display("auto", canName("0x1A0.Speed", QString())), display("other", canName("0x1A0.Speed", "can2")),
                          display("all", canName("0x1A0.Speed", "@all"))}
            << QJsonArray() << kOldText << speedRenamed << Renames() << QString()
            << QStringList{"显示控件|auto|0x1A0.Speed · 多连接，需核对", "显示控件|all|0x1A0.Speed · 多连接，需核对"}
            << QStringList{"auto/binding/key=0x1A0.Speed", "other/binding/key=0x1A0.Speed", "all/binding/key=0x1A0.Speed"};

        // The factor goes from 0.1 to 0.2 under the same key, so there is no new name to write.
        // References are listed without an arrow for the reader's attention, and their texts stay.
        QTest::newRow("a changed factor keeps keys and texts")
            << QJsonArray{display("n1", canName("0x1A0.Speed")), button} << QJsonArray() << kOldText
            << QString(kOldText).replace(QStringLiteral("(0.1,0)"), QStringLiteral("(0.2,0)")) << Renames() << QString()
            << QStringList{"显示控件|n1|0x1A0.Speed · 信号定义已更改", "发送控件|btn · Go|Speed · 信号定义已更改"}
            << QStringList{"n1/binding/key=0x1A0.Speed", "btn/properties/command=Speed=10, Gear=2"};
        // Gear's line is dropped and none is added, so there is nothing to pair it with.
        QTest::newRow("a removed signal is listed, its references kept")
            << QJsonArray{display("n1", canName("0x1A0.Gear"))} << QJsonArray() << kOldText
            << QStringList{QStringLiteral("0x1A0 Speed : ") + kSpeed, QStringLiteral("0x1B0 Temp : 0|16@1+ (1,0) [0|250] \"\"")}.join('\n')
            << Renames() << QString() << QStringList{"显示控件|n1|0x1A0.Gear · 信号已移除，需核对"}
            << QStringList{"n1/binding/key=0x1A0.Gear"};

        // Nine curves are written, 0 to 8, although curveCount is 8. The last one lies outside the
        // count and has to be left alone.
        QJsonObject curves{{"curveCount", 8}};
        for (int i = 0; i <= 8; ++i) {
            curves.insert(QStringLiteral("_curve_%1_parseMode").arg(i), QStringLiteral("CAN 信号名称"));
            curves.insert(QStringLiteral("_curve_%1_sourceCardId").arg(i), QStringLiteral("can1"));
            curves.insert(QStringLiteral("_curve_%1_key").arg(i), QStringLiteral("0x1A0.Speed"));
        }
        // The same overhang with channels 0 to 32 for a count of 32. These use bare JSON paths, so
        // each rewrite also has to change the parse mode.
        QJsonObject channels{{"curveCount", 32}, {"timingSource", "逐路绑定"}};
        for (int i = 0; i <= 32; ++i) {
            channels.insert(QStringLiteral("_curve_%1_parseMode").arg(i), QStringLiteral("JSON路径"));
            channels.insert(QStringLiteral("_curve_%1_sourceCardId").arg(i), QStringLiteral("can1"));
            channels.insert(QStringLiteral("_curve_%1_jsonPath").arg(i), QStringLiteral("Gear"));
        }
        // A named channel is listed by its name; the others are numbered.
        channels.insert(QStringLiteral("_curve_3_name"), QStringLiteral("档位"));
        QStringList chartRows;
        // Row texts count from 1 and property keys from 0, so _curve_0_key belongs to 曲线1.
        for (int i = 0; i < 8; ++i)
            chartRows << QStringLiteral("实时曲线|rt|0x1A0.Speed → 0x1A0.VehicleSpeed").replace(
                QStringLiteral("|rt|"), QStringLiteral("|rt · 曲线%1|").arg(i + 1));
        for (int i = 0; i < 32; ++i)
            chartRows << QStringLiteral("数字时序图|tm · %1|Gear → 0x1A0.Gear2")
                             .arg(i == 3 ? QStringLiteral("档位") : QStringLiteral("通道 %1").arg(i + 1));
        // Speed and Gear are renamed in one edit, and their differing bits still give each a
        // single match. The values look at both sides of each limit: curve 7 and channel 31 are
        // rewritten, curve 8 and channel 32 are not.
        QTest::newRow("8 curves of a live chart, 32 channels of a timing chart")
            << QJsonArray{QJsonObject{{"id", "rt"}, {"type", "RealtimeChart"}, {"properties", curves}},
                          QJsonObject{{"id", "tm"}, {"type", "DigitalTimingChart"}, {"properties", channels}}}
            << QJsonArray() << kOldText
            << QString(speedRenamed).replace(QStringLiteral("Gear :"), QStringLiteral("Gear2 :")) << Renames()
            << QString() << chartRows
            << QStringList{"rt/properties/_curve_7_key=0x1A0.VehicleSpeed", "rt/properties/_curve_8_key=0x1A0.Speed",
                           "tm/properties/_curve_31_parseMode=键值匹配", "tm/properties/_curve_31_key=0x1A0.Gear2",
                           "tm/properties/_curve_31_jsonPath=", "tm/properties/_curve_32_jsonPath=Gear",
                           "tm/properties/_curve_32_parseMode=JSON路径", "rt/properties/_curve_0_sourceCardId=can1"};

        // Both tables have a Speed column from can1, but the second one shows points, so its field
        // is no CAN reference. The stray string "junk" among the columns must survive the rewrite
        // in its place at index 3.
        QTest::newRow("table columns of own records; a points table is skipped")
            << QJsonArray{QJsonObject{{"id", "tbl"}, {"type", "DataTable"},
                                      {"properties", QJsonObject{{"sourceCardId", "can1"}, {"title", "Log"},
                                                                 {"recordColumns", jsonArray(R"([{"field":"Gear"},{"field":"Speed"},{"field":"x"},"junk"])")}}}},
                          QJsonObject{{"id", "pts"}, {"type", "DataTable"},
                                      {"properties", QJsonObject{{"sourceCardId", "can1"}, {"recordSource", "points"},
                                                                 {"recordColumns", jsonArray(R"([{"field":"Speed"}])")}}}}}
            << QJsonArray() << kOldText << speedRenamed << Renames() << QString()
            << QStringList{"数据表格|tbl · Log|Speed → 0x1A0.VehicleSpeed"}
            << QStringList{"tbl/properties/recordColumns/1/field=0x1A0.VehicleSpeed",
                           "tbl/properties/recordColumns/0/field=Gear", "tbl/properties/recordColumns/3=junk",
                           "pts/properties/recordColumns/0/field=Speed"};

        // Expected order is P1, top, inner, last. P2 refers to Gear, which doesn't change, and P3
        // has no binding, so neither is listed. The box yields no row of its own, but its child
        // appears at the box's position.
        QTest::newRow("points first, then widgets in walk order, children after their parent")
            << QJsonArray{display("top", canName("0x1A0.Speed")),
                          QJsonObject{{"id", "box"}, {"type", "Container"}, {"properties", QJsonObject()},
                                      {"children", QJsonArray{display("inner", canName("Speed"))}}},
                          display("last", canName("0x1A0.Speed"))}
            << jsonArray(R"([{"name":"P1","binding":{"parseMode":"CAN 信号名称","sourceCardId":"can1","key":"0x1A0.Speed"}},{"name":"P2","binding":{"sourceCardId":"can1","key":"0x1A0.Gear"}},{"name":"P3","expression":"1"}])")
            << kOldText << speedRenamed << Renames() << QString()
            << QStringList{"数据点|P1|0x1A0.Speed → 0x1A0.VehicleSpeed", "显示控件|top|0x1A0.Speed → 0x1A0.VehicleSpeed",
                           "显示控件|inner|Speed → 0x1A0.VehicleSpeed", "显示控件|last|0x1A0.Speed → 0x1A0.VehicleSpeed"}
            << QStringList{"@points/P1/binding/key=0x1A0.VehicleSpeed", "@points/P2/binding/key=0x1A0.Gear",
                           "box/children/0/binding/key=0x1A0.VehicleSpeed"};

        // With no usable old signals there is nothing to compare. The review still succeeds and
        // stores the new text, but it cannot tell which references are affected and leaves them.
        QTest::newRow("an old text that builds nothing only replaces the text")
            << QJsonArray{display("n1", canName("0x1A0.Speed"))} << QJsonArray() << QStringLiteral("not a signal")
            << speedRenamed << Renames() << QString() << QStringList{}
            << QStringList{"n1/binding/key=0x1A0.Speed", QStringLiteral("can1/properties/canSignals=") + speedRenamed};
    }
    void reviewsReferences()
    {
        QFETCH(QJsonArray, widgets);
        QFETCH(QJsonArray, points);
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(Renames, renames);
        QFETCH(QString, dbc);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, values);
        // The review edits this project in place, so the checks below read it after the call.
        Project project = fixture(widgets, points, oldText, dbc);
        QString error;
        const std::optional<QList<ReferenceRow>> result =
            reviewCanSignalChange(project, QStringLiteral("can1"), CanSignalEdit{newText, renames}, &error);
        // An empty optional means the review refused to run; an empty list means it ran and found
        // nothing. This check also has to come before the result is dereferenced.
        QVERIFY2(result, qPrintable(error));
        QCOMPARE(rowTexts(*result), rows);
        // Holds for every case in the table, including those that list no rows.
        QCOMPARE(valueAt(project, QStringLiteral("can1/properties/canSignals")).toString(), newText);
        for (const QString &expectation : values) {
            // Splits at the first equals sign, since values contain more of them:
            // "btn/properties/command=Speed=10, Gear=2" is a path followed by "Speed=10, Gear=2".
            // A path must therefore not contain one.
            const qsizetype eq = expectation.indexOf(QLatin1Char('='));
            QCOMPARE(valueText(valueAt(project, expectation.left(eq))), expectation.mid(eq + 1));
        }
    }

    // The card's canTxInitialState pairs a signal to send with one to read, written as
    // target=source by full key. The change column holds the start of the expected row text, and
    // an empty one stands for no row.
    void keepsTheTransmitInitialStateInStep_data()
    {
        QTest::addColumn<QString>("mapping");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QString>("rewritten");
        QTest::addColumn<QString>("change");
        // The test function builds its old text from an identical literal, so both must be edited
        // together or the cases compare against the wrong signals.
        const QString text = QStringLiteral("0x1A0 Cmd : 0|8@1+ (1,0) [0|0] \"\"\n0x1B0 Fb : 0|8@1+ (1,0) [0|0] \"\"");
        QTest::newRow("a renamed target signal keeps its pair")
            << "0x1A0.Cmd=0x1B0.Fb" << QString(text).replace("Cmd", "Set") << "0x1A0.Set=0x1B0.Fb" << "发送初值保留原配对";
        // Cmd grows to 16 bits while Fb stays at 8, so the two no longer share an encoding. The
        // mapping is kept as written and the row reports it by its line number.
        QTest::newRow("a pair that no longer encodes alike carries the check's message")
            << "0x1A0.Cmd=0x1B0.Fb" << QString(text).replace("Cmd : 0|8", "Cmd : 0|16") << "0x1A0.Cmd=0x1B0.Fb"
            << "发送初值映射第 1 行无效：";
        // The new signal on 0x1C0 belongs to no pair, so the mapping produces no row.
        QTest::newRow("a mapping without changed signals is left alone")
            << "0x1A0.Cmd=0x1B0.Fb" << text + QStringLiteral("\n0x1C0 New : 0|8@1+ (1,0) [0|0] \"\"")
            << "0x1A0.Cmd=0x1B0.Fb" << "";
    }
    void keepsTheTransmitInitialStateInStep()
    {
        QFETCH(QString, mapping);
        QFETCH(QString, newText);
        QFETCH(QString, rewritten);
        QFETCH(QString, change);
        const QString text = QStringLiteral("0x1A0 Cmd : 0|8@1+ (1,0) [0|0] \"\"\n0x1B0 Fb : 0|8@1+ (1,0) [0|0] \"\"");
        Project project = fixture({}, {}, text, QString(), mapping);
        const auto rows = reviewCanSignalChange(project, QStringLiteral("can1"), CanSignalEdit{newText, {}});
        QVERIFY(rows);
        // An empty prefix would match any text, so the case without a row is checked separately.
        if (change.isEmpty()) {
            QVERIFY(rows->isEmpty());
        } else {
            // Comes before first() because a failed QCOMPARE leaves the function, and first() must
            // not be called on an empty list.
            QCOMPARE(rows->size(), 1);
            QCOMPARE(rows->first().category, QStringLiteral("连接卡"));
            QCOMPARE(rows->first().reference, QStringLiteral("can1 · Powertrain"));
            QVERIFY2(rows->first().change.startsWith(change), qPrintable(rows->first().change));
        }
        QCOMPARE(valueAt(project, "can1/properties/canTxInitialState").toString(), rewritten);
    }

    // Errors are compared by their beginning, so whatever detail follows the colon is left open.
    // Without a card id, the message ends after the blank.
    void aReviewThatCannotRunChangesNothing_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown card") << "can9" << kOldText << "找不到 CAN 连接卡 can9";
        QTest::newRow("no card id") << "" << kOldText << "找不到 CAN 连接卡 ";
        QTest::newRow("new text builds no signal set") << "can1" << "0x1A0 Broken : nonsense" << "新的信号定义无法使用：";
    }
    void aReviewThatCannotRunChangesNothing()
    {
        QFETCH(QString, card);
        QFETCH(QString, newText);
        QFETCH(QString, error);
        Project project = fixture({display("n1", canName("0x1A0.Speed"))});
        // A snapshot of the whole project, so a partial change anywhere is noticed, be it in the
        // signal text or in a binding.
        const QJsonObject before = project.toJson();
        QString message;
        const auto rows = reviewCanSignalChange(project, card, CanSignalEdit{newText, {}}, &message);
        QVERIFY(!rows);
        QVERIFY2(message.startsWith(error), qPrintable(message));
        QCOMPARE(project.toJson(), before);
    }

    void pairsSignals_data()
    {
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<Renames>("renames");
        // Each line reads as old key, old name, new name, new key and a flag that is 1 for a
        // changed definition. A removed signal has neither new name nor new key, which leaves
        // three blanks in a row, as in "A   0".
        QTest::addColumn<QStringList>("changes"); // key: oldName newName newKey changed
        const QString a = QStringLiteral("0x1A0 A : 0|8@1+ (1,0) [0|0] \"\"");
        QTest::newRow("unchanged signals are not listed") << a << a << Renames() << QStringList{};
        // The blanks around A matter: a plain A would also match inside 0x1A0 and change the
        // message id.
        QTest::newRow("a unique implicit rename") << a << QString(a).replace(" A ", " B ") << Renames()
                                                  << QStringList{"0x1A0.A: A B 0x1A0.B 0"};
        // B has A's bits and factor but the unit V. That alone prevents the pairing, and A counts
        // as removed.
        QTest::newRow("a unit is part of the definition")
            << a << QStringLiteral("0x1A0 B : 0|8@1+ (1,0) [0|0] \"V\"") << Renames() << QStringList{"0x1A0.A: A   0"};
        // The editor's note pairs the two although the length drops from 8 to 4 bits. The
        // difference then appears in the flag.
        QTest::newRow("a named rename with a new definition")
            << a << QStringLiteral("0x1A0 B : 0|4@1+ (1,0) [0|0] \"\"") << Renames{{"0x1A0.A", "0x1A0.B"}}
            << QStringList{"0x1A0.A: A B 0x1A0.B 1"};
        // The key survives, so no new name is given, and the flag alone tells this apart from a
        // removed signal.
        QTest::newRow("an edited definition under the same key") << a << QString(a).replace("(1,0)", "(2,0)")
                                                                 << Renames() << QStringList{"0x1A0.A: A   1"};
        // The note points to B, which the new text lacks. C has A's exact definition, but an old
        // signal that the editor named is not paired with another one by its bits.
        QTest::newRow("a renamed key that is gone counts as removed")
            << a << QStringLiteral("0x1A0 C : 0|8@1+ (1,0) [0|0] \"\"") << Renames{{"0x1A0.A", "0x1A0.B"}}
            << QStringList{"0x1A0.A: A   0"};
        // The old text defines A twice, and the later factor 5 is the one that counts. The new
        // factor 1 is therefore a change; had the first line counted, nothing would be listed.
        QTest::newRow("a later line with the same key replaces the earlier")
            << a + QStringLiteral("\n0x1A0 A : 0|8@1+ (5,0) [0|0] \"\"") << a << Renames()
            << QStringList{"0x1A0.A: A   1"};
    }
    void pairsSignals()
    {
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(Renames, renames);
        QFETCH(QStringList, changes);
        // The pairing is called directly, without a project or references. A text that doesn't
        // parse would count as having no signals.
        const SignalChangeMap map = computeSignalChanges(parseCanSignalLines(oldText).value_or(QList<CanSignalLine>()),
                                                         parseCanSignalLines(newText).value_or(QList<CanSignalLine>()),
                                                         renames);
        QStringList out;
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            out << QStringLiteral("%1: %2 %3 %4 %5").arg(it.key(), it->oldName, it->newName, it->newKey).arg(int(it->definitionChanged));
        // Sorting makes the result independent of the map's iteration order.
        out.sort();
        QCOMPARE(out, changes);
    }

    // A signal name is defined once per signal text, so a real edit cannot give two changes
    // of one old name; the look-up still refuses to pick one of them.
    void aBareNameOfSeveralChangesNamesNone()
    {
        // Two messages each have a Speed, and Gear occurs once. Gear's empty new name marks it as
        // removed, which the look-up must still find.
        SignalChangeMap changes;
        changes.insert(QStringLiteral("0x1A0.Speed"), SignalChange{"Speed", "V", "0x1A0.V", false});
        changes.insert(QStringLiteral("0x1B0.Speed"), SignalChange{"Speed", "V", "0x1B0.V", false});
        changes.insert(QStringLiteral("0x1B0.Gear"), SignalChange{"Gear", "", "", false});
        const SignalNameIndex names = indexSignalNames(changes);
        bool bare = false;
        bool ambiguous = false;
        // No match is returned, and the two flags give the reason: the name was bare and fits more
        // than one change.
        QCOMPARE(findSignalChange(changes, names, QStringLiteral("Speed"), &bare, &ambiguous), nullptr);
        QVERIFY(bare);
        QVERIFY(ambiguous);
        // The full key settles which Speed is meant. Both flags are still true from the call
        // before, so this also proves that each look-up sets them afresh.
        const SignalChange *full = findSignalChange(changes, names, QStringLiteral("0x1B0.Speed"), &bare, &ambiguous);
        QVERIFY(full && !bare && !ambiguous);
        QCOMPARE(full->newKey, QStringLiteral("0x1B0.V"));
        const SignalChange *gear = findSignalChange(changes, names, QStringLiteral("Gear"), &bare, &ambiguous);
        QVERIFY(gear && bare && !ambiguous);
        // An unknown name returns null like an ambiguous one, but with both flags false, so a
        // caller can tell the two apart.
        QCOMPARE(findSignalChange(changes, names, QStringLiteral("Other"), &bare, &ambiguous), nullptr);
        QVERIFY(!bare && !ambiguous);
    }

    // The dialog column says whether a question is expected at all; where it is false, the action
    // has no effect. The key column is n1's binding after the call.
    void editorCheckBeforeSaving_data()
    {
        QTest::addColumn<QString>("newText");
        QTest::addColumn<int>("action"); // 0 confirm, 1 back
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("key");
        QTest::newRow("the card's own text: accepted at once") << kOldText << 0 << false << true << "0x1A0.Speed";
        // Temp does change, but no widget in the project refers to it, so there is nothing to ask
        // about.
        QTest::newRow("no affected reference: accepted without asking")
            << renamed(QStringLiteral("Temp"), QStringLiteral("Temp2")) << 0 << false << true << "0x1A0.Speed";
        QTest::newRow("rows confirmed") << renamed(QStringLiteral("Speed"), QStringLiteral("V")) << 0 << true << true
                                        << "0x1A0.V";
        // Same edit as the confirmed case, answered with cancel: neither the binding nor the
        // signal text may change.
        QTest::newRow("rows declined: back to editing") << renamed(QStringLiteral("Speed"), QStringLiteral("V")) << 1
                                                        << true << false << "0x1A0.Speed";
    }
    void editorCheckBeforeSaving()
    {
        QFETCH(QString, newText);
        QFETCH(int, action);
        QFETCH(bool, dialog);
        QFETCH(bool, accepted);
        QFETCH(QString, key);
        QWidget window;
        window.resize(1000, 800);
        window.show();
        Project project = fixture({display("n1", canName("0x1A0.Speed"))});
        // Starts as the opposite of the expected answer, so a call that never sets it fails the
        // comparison.
        bool result = !accepted;
        QStringList shownRows;
        // The first function acts on the dialog once it is open, the second makes the call that
        // opens it. The return value says whether a dialog with that name appeared.
        const bool seen = modaltest::withDialog(
            QStringLiteral("canSignalImpact"),
            [&](QDialog *d) {
                auto *box = static_cast<AppDialog *>(d);
                QCOMPARE(box->windowTitle(), QStringLiteral("CAN 信号变更影响范围"));
                // If the table is missing, the loop is skipped and the button below is still
                // clicked, so the dialog closes. The empty row list then fails the comparison
                // further down. Column 2 holds the change text.
                auto *table = box->findChild<QTableWidget *>(QStringLiteral("canSignalImpactReferences"));
                for (int r = 0; table && r < table->rowCount(); ++r)
                    shownRows << table->item(r, 2)->text();
                (action == 0 ? static_cast<QPushButton *>(box->yesButton()) : box->cancelButton())->click();
            },
            [&] { result = confirmCanSignalChange(project, QStringLiteral("can1"), CanSignalEdit{newText, {}}, &window); });
        QCOMPARE(seen, dialog);
        QCOMPARE(result, accepted);
        if (dialog)
            QCOMPARE(shownRows, QStringList{"0x1A0.Speed → 0x1A0.V"});
        // Binding and signal text belong together: acceptance updates both, while declining leaves
        // both as they were.
        QCOMPARE(valueAt(project, "n1/binding/key").toString(), key);
        QCOMPARE(valueAt(project, "can1/properties/canSignals").toString(), accepted ? newText : kOldText);
    }

    // A text the review cannot build from is refused and said so; nothing is adopted.
    void editorRefusesAReviewThatCannotRun()
    {
        QWidget window;
        window.resize(1000, 800);
        window.show();
        Project project = fixture({display("n1", canName("0x1A0.Speed"))});
        const QJsonObject before = project.toJson();
        QString told;
        // Starts true, so the refusal has to come from the call itself.
        bool result = true;
        const bool seen = modaltest::withDialog(
            QString(),
            [&](QDialog *d) {
                // A dialog of another class is not answered here, and told stays empty, which
                // fails the check of the message.
                if (auto *box = qobject_cast<SableQt::MessageBox *>(d)) {
                    // The text is read before the click, while the box is certainly still open.
                    told = box->content();
                    box->yesButton()->click();
                }
            },
            [&] { result = confirmCanSignalChange(project, QStringLiteral("can1"), CanSignalEdit{"0x1A0 X : junk", {}}, &window); });
        QVERIFY(seen);
        QVERIFY(!result);
        QVERIFY2(told.startsWith(QStringLiteral("新的信号定义无法使用：")), qPrintable(told));
        // Compares the whole project, so the unusable text must not have reached the card and the
        // binding must be unchanged.
        QCOMPARE(project.toJson(), before);
    }
};

QTEST_MAIN(TestCanSignalReview)
#include "tst_cansignalreview.moc"
