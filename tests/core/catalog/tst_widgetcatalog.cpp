// The process-wide widget catalog: its invariants over every entry, the key lists
// of the entries, the shared rows the builder adds and the look-ups.
#include "core/catalog/catalogbuilders.h"
#include "core/catalog/widgetmeta.h"
#include "catalogtestkit.h"
#include "common/files.h"
#include "common/testpaths.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QThread>
#include <cmath>

using namespace vtl;
using catalogtest::meta;

namespace {

// Joins the keys in row order with one space between them, so a single string comparison checks
// which rows exist, how many there are and their order. An empty list gives an empty string, which
// is what AlarmBanner and AlarmList expect. Keys must not contain spaces, because one test splits
// the result again at the spaces.
QString keysOf(const QList<PropDef> &rows)
{
    QStringList keys;
    for (const PropDef &row : rows)
        keys.append(row.key);
    return keys.join(u' ');
}

// Builds "type.key", for example "Label.text". It mostly names the failing row in messages, but
// valueRowsAreMarked compares these strings as data, so a change of format here breaks that test
// too.
QString where(const WidgetMeta &m, const PropDef &row)
{
    return m.type + QLatin1Char('.') + row.key;
}

// Maps a row kind to the JSON type its default must have. The switch has no default branch, so a
// kind added to the enum falls through to the final false and fails the invariant test until it
// gets a case here.
bool defaultFitsKind(const PropDef &row)
{
    const QJsonValue v = row.defaultValue;
    switch (row.kind) {
    case PropKind::Text:
    case PropKind::Choice:
    case PropKind::MultilineText:
    case PropKind::SendContent:
        return v.isString();
    case PropKind::Color:
        // The \A and \z anchors make the pattern cover the whole string, including a trailing line
        // break that $ would let through. "#d13438" passes, while "#fff" and a value with an alpha
        // part fail.
        return v.isString() && QRegularExpression(QStringLiteral("\\A#[0-9a-fA-F]{6}\\z"))
                                   .match(v.toString())
                                   .hasMatch();
    case PropKind::Integer:
        // JSON has one number type, so an integer row is told from a decimal one by its value:
        // 3000 equals its truncated self, 0.5 does not. A decimal row accepts both.
        return v.isDouble() && std::trunc(v.toDouble()) == v.toDouble();
    case PropKind::Decimal:
        return v.isDouble();
    case PropKind::Switch:
        return v.isBool();
    // An object and an array both pass here. Which of the two needs columns is settled in
    // everyEntryKeepsTheRowInvariants.
    case PropKind::Structured:
        return v.isArray() || v.isObject();
    }
    return false;
}

// A value the controlling row can hold: its JSON type, and one of its options
// for a choice.
bool fitsControllingRow(const PropDef &controlling, const QJsonValue &value)
{
    // Puts the value into the default of a copy so that defaultFitsKind can judge it by the
    // controlling row's kind. The catalog row itself stays as it is.
    PropDef probe = controlling;
    probe.defaultValue = value;
    if (!defaultFitsKind(probe))
        return false;
    // For kinds other than Choice the type check is enough. For a choice, the string must also be
    // one of the options, because a rule waiting for a text that can't be selected would never
    // match.
    return controlling.kind != PropKind::Choice || controlling.options.contains(value.toString());
}

// Tells whether a text needs a translation entry. One matching character is enough: "LED指示灯" is
// true because of its fourth character, while "HEX" and "J1939" are false.
bool hasCjk(const QString &text)
{
    for (QChar c : text) {
        const ushort u = c.unicode();
        // The ranges are the common CJK ideographs, CJK punctuation and the full-width forms. The
        // test works on UTF-16 units, so characters stored as surrogate pairs are not matched.
        if ((u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3000 && u <= 0x303F) || (u >= 0xFF00 && u <= 0xFFEF))
            return true;
    }
    return false;
}

// Bytes that do not parse as a JSON object give an empty object here instead of an error, so the
// caller has to check for emptiness before it trusts a look-up.
QJsonObject englishTable()
{
    return QJsonDocument::fromJson(vtltest::readBytes(vtltest::sourcePath("resources/i18n/en.json")))
        .object();
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills a table, and the slot
// with the same name without the suffix then runs once per table row. A failed QVERIFY or QCOMPARE
// returns from the slot at once, so in the tests that loop over the catalog the first bad entry
// hides the ones after it.
class TestWidgetCatalog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Goes over each entry twice. The first pass checks every row by itself and proves the keys
    // unique; the second resolves visibility rules by key with findProp, which would be ambiguous
    // if a key could occur twice.
    void everyEntryKeepsTheRowInvariants()
    {
        const QList<WidgetMeta> &catalog = widgetCatalog();
        // Without this check an empty catalog would pass, since none of the loops below would run.
        QVERIFY(!catalog.isEmpty());
        for (const WidgetMeta &m : catalog) {
            // The set starts afresh for each widget: many widgets share a key such as commandMode,
            // but inside one widget a key names one row and one member of the stored properties.
            QSet<QString> keys;
            for (const PropDef &row : m.props) {
                const QString at = where(m, row);
                // The message gives the widget type alone, because an empty key would add nothing
                // to "type.key".
                QVERIFY2(!row.key.isEmpty(), qPrintable(m.type));
                QVERIFY2(!keys.contains(row.key), qPrintable(QStringLiteral("repeated key ") + at));
                keys.insert(row.key);
                QVERIFY2(!row.label.isEmpty(), qPrintable(at));
                QVERIFY2(defaultFitsKind(row), qPrintable(QStringLiteral("default type ") + at));

                if (row.kind == PropKind::Choice) {
                    QVERIFY2(!row.options.isEmpty(), qPrintable(at));
                    QVERIFY2(row.options.contains(row.defaultValue.toString()),
                             qPrintable(QStringLiteral("default not an option ") + at));
                    // A set drops repeats, so the sizes differ when an option is listed twice:
                    // {"a", "b", "a"} gives 2 against 3.
                    QCOMPARE(QSet<QString>(row.options.cbegin(), row.options.cend()).size(),
                             row.options.size());
                } else {
                    // Options belong to choice rows alone; a list on another kind of row is
                    // rejected even if its default happens to be in it.
                    QVERIFY2(row.options.isEmpty(), qPrintable(at));
                }

                if (row.kind == PropKind::Integer || row.kind == PropKind::Decimal) {
                    const double v = row.defaultValue.toDouble();
                    // Limits come as a pair or not at all. The code below, and rowDetails further
                    // down, test the minimum and then read the maximum as well, which is valid
                    // only because of this rule. Rows without limits are allowed; curveCanFactor
                    // is one.
                    QVERIFY2(row.minimum.has_value() == row.maximum.has_value(), qPrintable(at));
                    if (row.minimum) {
                        QVERIFY2(*row.minimum <= *row.maximum, qPrintable(at));
                        // Both ends are inclusive, so a default may sit on a limit: mbBit of
                        // PushButton starts at -1 with limits -1 to 15.
                        QVERIFY2(v >= *row.minimum && v <= *row.maximum,
                                 qPrintable(QStringLiteral("default out of limits ") + at));
                    }
                } else {
                    QVERIFY2(!row.minimum && !row.maximum, qPrintable(at));
                }

                // A record list is an array edited by columns; its default records
                // only use those columns.
                const bool recordList = row.defaultValue.isArray();
                // The comparison works in both directions: an array default needs columns, and
                // columns need an array default. An empty array counts too, so colorRanges with
                // the default [] must still declare its columns.
                QCOMPARE(recordList, !row.columns.isEmpty());
                if (recordList) {
                    QCOMPARE(row.kind, PropKind::Structured);
                    QSet<QString> columnKeys;
                    for (const auto &column : row.columns) {
                        // The first member of a column is the key used inside a record and the
                        // second is the text shown for it. Both have to be filled in.
                        QVERIFY2(!column.first.isEmpty() && !column.second.isEmpty(), qPrintable(at));
                        columnKeys.insert(column.first);
                    }
                    // The set is smaller than the list when two columns use the same key, in which
                    // case both would address the same member of a record.
                    QCOMPARE(columnKeys.size(), row.columns.size());
                    for (const QJsonValue &record : row.defaultValue.toArray()) {
                        // Must hold before the keys are read: toObject on anything else gives an
                        // empty object, and a plain string in the list would pass the loop below
                        // unnoticed.
                        QVERIFY2(record.isObject(), qPrintable(at));
                        // Only members without a column are rejected. A default record may leave a
                        // column out and still pass.
                        for (const QString &k : record.toObject().keys())
                            QVERIFY2(columnKeys.contains(k), qPrintable(at + QLatin1Char(' ') + k));
                    }
                }
            }

            // A rule may name a row that stands before or after its own row, since findProp
            // searches the complete list.
            for (const PropDef &row : m.props) {
                // A row without a controlling key is not ruled by another row, so leftover values
                // or a set negation would have no effect and point to a half-written rule.
                if (row.visibleWhenKey.isEmpty()) {
                    QVERIFY2(row.visibleWhenValues.isEmpty() && !row.visibleWhenNot,
                             qPrintable(where(m, row)));
                    continue;
                }
                const PropDef *controlling = m.findProp(row.visibleWhenKey);
                // The look-up gives null for an unknown key. This check returns from the test in
                // that case, so the dereference of the controlling row further down is valid.
                QVERIFY2(controlling, qPrintable(QStringLiteral("rule names no row ") + where(m, row)));
                // A row must not decide its own visibility, because once hidden it could not be
                // edited back into view. Comparing addresses works since row is a reference into
                // the same list that findProp searches, not a copy.
                QVERIFY2(controlling != &row, qPrintable(where(m, row)));
                QVERIFY2(!row.visibleWhenValues.isEmpty(), qPrintable(where(m, row)));
                for (const QJsonValue &v : row.visibleWhenValues) {
                    // A value of the wrong JSON type could never match. For a switch such as
                    // confirmBeforeSend the value must be a boolean, so the number 1 fails here
                    // just as it fails to show the row in sendConfirmationDetailsFollowTheSwitch.
                    QVERIFY2(fitsControllingRow(*controlling, v),
                             qPrintable(QStringLiteral("rule value ") + where(m, row)));
                }
            }
        }
    }

    void entriesHaveUniqueTypesAndSaneSizes()
    {
        // The type is the look-up key of findWidgetMeta. A second entry with the same type could
        // not be reached that way, because a list with repeated types answers with its first
        // entry.
        QSet<QString> types;
        for (const WidgetMeta &m : widgetCatalog()) {
            QVERIFY2(!m.type.isEmpty() && !m.displayName.isEmpty() && !m.icon.isEmpty(),
                     qPrintable(m.type));
            QVERIFY2(!types.contains(m.type), qPrintable(m.type));
            types.insert(m.type);
            QVERIFY2(m.category >= 0 && m.category <= 9, qPrintable(m.type));
            QVERIFY2(m.minWidth > 0 && m.minHeight > 0, qPrintable(m.type));
            // A new widget must not start smaller than it may later be resized to. Equality is
            // fine: Separator has a default and a minimum height of 2.
            QVERIFY2(m.defaultWidth >= m.minWidth && m.defaultHeight >= m.minHeight,
                     qPrintable(m.type));
            QVERIFY(m.resizable);
        }
    }

    // Fixes the position of the first 35 entries one by one, and for the rest only the total, the
    // category range, the first and the last. Inserting or moving an entry in the first part
    // shifts the entries after it, so both lists here must be changed together.
    void groupsComeInPaletteOrder()
    {
        const QStringList expected{
            "PushButton", "Label", "LineEdit", "ComboBox", "ToggleSwitch", "Slider", "SpinBox",
            "HBoxLayout", "VBoxLayout", "FlexLayout", "GroupBox", "TabWidget", "Separator",
            "CardContainer", "LEDIndicator", "AlarmBanner", "AlarmList", "NumericDisplay",
            "ProgressBar", "ProgressRingDisplay", "ImageDisplay", "RealtimeChart", "GaugeMeter",
            "DataTable", "S7ConfigCard", "SerialConfigCard", "TcpConfigCard", "UdpConfigCard",
            "MqttConfigCard", "CanConfigCard", "DataSendCard", "DataRecvCard", "LogBox",
            "CanMonitor", "ModbusSlaveTable"};
        // Runs parallel to the list of types, one number per entry: seven each of 0, 1 and 2, then
        // three of 3 and eleven of 4, which makes 35.
        const QList<int> categories{0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2,
                                    2, 2, 2, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
        const QList<WidgetMeta> &catalog = widgetCatalog();
        // Keeps the index inside the catalog for the loop below, where at() with an index past the
        // end would abort the test program instead of reporting a failure.
        QVERIFY(catalog.size() >= expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(catalog.at(i).type, expected.at(i));
            QCOMPARE(catalog.at(i).category, categories.at(i));
        }
        // The 78 industrial symbols follow, in their categories 5 to 9.
        QCOMPARE(catalog.size(), 113);
        // Starts at index 35, right after the named entries, and runs to index 112. With the total
        // of 113 checked above, that covers the 78 symbols.
        for (qsizetype i = expected.size(); i < catalog.size(); ++i)
            QVERIFY2(isIndustrialCategory(catalog.at(i).category), qPrintable(catalog.at(i).type));
        QCOMPARE(catalog.at(expected.size()).type, QStringLiteral("Pump"));
        QCOMPARE(catalog.last().type, QStringLiteral("DigitalTimingChart"));
    }

    // One row per entry of the first 35, with the literal values a new widget of that type starts
    // from. A deliberate change of a name, icon or size in the catalog has to be repeated here.
    void entryShapes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QList<int>>("size"); // width, height, min width, min height
        QTest::addColumn<bool>("container");
        // Puts one table row together and uses the type as its test name. Only the display name
        // goes through fromUtf8, because it holds Chinese text; the type and icon names are plain
        // ASCII.
        const auto row = [](const char *type, const char *name, const char *icon, QList<int> size,
                            bool container) {
            QTest::newRow(type) << QString::fromLatin1(type) << QString::fromUtf8(name)
                                << QString::fromLatin1(icon) << size << container;
        };
        row("PushButton", "按钮", "button", {120, 36, 30, 20}, false);
        row("Label", "标签", "font", {120, 30, 30, 20}, false);
        row("LineEdit", "输入框", "text_field", {200, 36, 30, 20}, false);
        row("ComboBox", "下拉框", "dropdown", {160, 36, 30, 20}, false);
        row("ToggleSwitch", "开关", "toggle", {140, 30, 30, 20}, false);
        row("Slider", "滑块", "slider", {200, 30, 30, 20}, false);
        row("SpinBox", "数值框", "spin_box", {140, 36, 30, 20}, false);
        row("HBoxLayout", "水平布局", "columns", {300, 80, 60, 40}, true);
        row("VBoxLayout", "垂直布局", "rows", {200, 200, 60, 40}, true);
        row("FlexLayout", "弹性布局", "layout", {400, 200, 100, 60}, true);
        row("GroupBox", "分组框", "group_box", {280, 180, 80, 60}, true);
        row("TabWidget", "分页容器", "tabs", {350, 250, 150, 80}, true);
        // The one entry here whose height equals its minimum, and a small one: its minimum height
        // of 2 is far below the 20 or more of most others.
        row("Separator", "分割线", "remove", {200, 2, 20, 2}, false);
        row("CardContainer", "卡片容器", "card", {300, 200, 80, 60}, true);
        row("LEDIndicator", "LED指示灯", "led", {140, 30, 30, 20}, false);
        row("AlarmBanner", "报警栏", "info", {650, 65, 320, 50}, false);
        row("AlarmList", "报警列表", "info", {800, 320, 480, 160}, false);
        row("NumericDisplay", "数值显示", "seven_segment", {160, 90, 30, 20}, false);
        row("ProgressBar", "进度条", "progress_bar", {250, 20, 30, 10}, false);
        row("ProgressRingDisplay", "进度环", "progress_ring", {120, 130, 80, 80}, false);
        row("ImageDisplay", "图片显示", "photo", {200, 150, 30, 20}, false);
        row("RealtimeChart", "实时曲线", "market", {400, 280, 200, 150}, false);
        row("GaugeMeter", "仪表盘", "speed_high", {180, 180, 80, 80}, false);
        row("DataTable", "数据表格", "table", {350, 250, 200, 100}, false);
        row("S7ConfigCard", "S7 连接卡片", "globe", {420, 240, 380, 50}, false);
        row("SerialConfigCard", "串口配置卡片", "serial_port", {360, 320, 200, 50}, false);
        row("TcpConfigCard", "TCP 配置卡片", "globe", {360, 250, 240, 50}, false);
        row("UdpConfigCard", "UDP 配置卡片", "wifi", {360, 220, 240, 50}, false);
        row("MqttConfigCard", "MQTT 配置卡片", "cloud", {380, 390, 260, 50}, false);
        row("CanConfigCard", "CAN 配置卡片", "car", {380, 270, 240, 50}, false);
        row("DataSendCard", "数据发送卡片", "send", {350, 140, 240, 100}, false);
        row("DataRecvCard", "数据接收卡片", "download", {350, 250, 240, 120}, false);
        row("LogBox", "日志显示框", "document", {400, 200, 200, 80}, false);
        row("CanMonitor", "报文监视", "view", {560, 280, 240, 100}, false);
        row("ModbusSlaveTable", "从站寄存器表", "table", {260, 300, 160, 120}, false);
    }

    void entryShapes()
    {
        QFETCH(QString, type);
        QFETCH(QString, displayName);
        QFETCH(QString, icon);
        QFETCH(QList<int>, size);
        QFETCH(bool, container);
        // Uses the look-up that can return null, so an unknown type is reported as a failed check
        // before any member is read.
        const WidgetMeta *m = findWidgetMeta(type);
        QVERIFY(m);
        QCOMPARE(m->displayName, displayName);
        QCOMPARE(m->icon, icon);
        // The order must match the size column: default width, default height, minimum width,
        // minimum height. The extra parentheses keep the macro from treating the commas inside the
        // braces as separators of its own arguments.
        QCOMPARE((QList<int>{m->defaultWidth, m->defaultHeight, m->minWidth, m->minHeight}), size);
        QCOMPARE(m->container, container);
    }

    // Lists the complete row order of each type as one string. Groups that several widgets share
    // are kept in variables, so a change to a shared group is made once here and then expected in
    // every widget that uses it.
    void keyLists_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("keys");
        // This group and the next two begin with a space because they are appended to a list. The
        // receive and curves groups have none, since the text before them ends in a space. The
        // comparison is exact, so a doubled or missing space fails.
        const QString reply = QStringLiteral(
            " waitForReply replyTimeoutMs replyCanId replySuccess replyFailure replySuccessText "
            "replyFailureText");
        const QString confirm = QStringLiteral(" confirmBeforeSend showSendConfirmationDetails");
        const QString canS7 = QStringLiteral(
            " canId canFd canCycle commandTargetId commandEndpoint s7Command");
        // These 18 keys are the ones cardReceivePropDefs(true) returns; rowGroupsHaveTheirShapes
        // checks that count and the places of modbusRole and parserConfig.
        const QString receive = QStringLiteral(
            "defaultParser modbusRole modbusMapFile modbusPeriod modbusTimeout modbusSlave "
            "modbusDelay modbusExceptions slaveCoStart slaveCoCount slaveDiStart slaveDiCount "
            "slaveHrStart slaveHrCount slaveIrStart slaveIrCount slaveInit parserConfig");
        // The 34 keys of bindingPropDefs(false), in order. The timing chart uses a shorter
        // selection of 17 of them, written out in its own test.
        const QString curves = QStringLiteral(
            "curveCount currentCurve curveName curveParseMode curveSourceCardId "
            "curveSourceEndpoint curveS7 curveKey curveJsonPath curveByteOffset curveDataType "
            "curveByteOrder curveFrameHeader curveFrameTail curveMbArea curveRegIndex curveMbBit "
            "curveMbDataType curveMbRegOrder curveMbFcFilter curveMbSlaveFilter curveMbPeriod "
            "curveMbPollEnableParameter curveMbPollPeriodParameter curveCanId curveCanPrefix "
            "curveCanStartBit curveCanBitLength curveCanByteOrder curveCanSigned curveCanValueType "
            "curveCanFactor curveCanOffset curveExpression");
        const auto row = [](const char *type, const QString &keys) {
            QTest::newRow(type) << QString::fromLatin1(type) << keys;
        };
        // sendIntervalMs is written between the notify rows and the confirm group because it is
        // not part of any shared group: LineEdit, ComboBox, ToggleSwitch, Slider and SpinBox send
        // as well but do not have it.
        row("PushButton",
            "text buttonStyle enabled triggerMode commandMode commandInputs command releaseCommand "
            "commandTemplate commandJsonNewline frameHeader frameTail dataType byteOrder "
            "commandNewline mbSlave mbFunc mbAddress mbBit mbBitAction releaseMbBitAction "
            "mbDataType mbRegOrder mbValue"
                + canS7
                + " notify notifyTitle notifyContent notifyType notifyDuration sendIntervalMs"
                + confirm + reply);
        row("Label", "text fontSize bold alignment displayFormat decimals");
        row("LineEdit",
            "title placeholderText inputType inputMin inputMax outOfRange inputHint parameterName "
            "text inputOnly commandMode commandTemplate commandJsonNewline frameHeader frameTail "
            "dataType byteOrder commandNewline sendValueExpression mbSlave mbFunc mbAddress "
            "mbDataType mbRegOrder"
                + canS7 + confirm + reply);
        row("ComboBox",
            "selectionStyle enumTable options currentIndex sendOnSelect commandMode commandTemplate "
            "commandJsonNewline frameHeader frameTail dataType byteOrder commandNewline mbSlave "
            "mbFunc mbAddress mbDataType mbRegOrder"
                + canS7 + confirm + reply);
        // Has the notify rows like PushButton but no sendIntervalMs after them. It also uses
        // mbArea where the other controls have mbFunc.
        row("ToggleSwitch",
            "switchStyle label checkedLabel parameterName checked onCondition onValue "
            "offFeedbackValue commandMode onCommand offCommand commandTemplate commandJsonNewline "
            "frameHeader frameTail dataType byteOrder commandNewline mbSlave mbArea mbAddress mbBit"
                + canS7 + " notify notifyTitle notifyContent notifyType notifyDuration" + confirm
                + reply);
        // commandNewline stands before dataType here and in SpinBox, while PushButton, LineEdit,
        // ComboBox and ToggleSwitch have it after byteOrder. These are the two orders that
        // frameRowPropDefs gives for its last argument, true and false.
        row("Slider",
            "minimum maximum value showRange sendOnChange commandMode commandTemplate "
            "commandJsonNewline frameHeader frameTail commandNewline dataType byteOrder mbSlave "
            "mbFunc mbAddress mbDataType mbRegOrder"
                + canS7 + confirm + reply);
        row("SpinBox",
            "numberMode decimals minimum maximum value singleStep suffix sendOnChange commandMode "
            "commandTemplate commandJsonNewline frameHeader frameTail commandNewline dataType "
            "byteOrder mbSlave mbFunc mbAddress mbDataType mbRegOrder"
                + canS7 + confirm + reply);
        row("HBoxLayout", "title spacing");
        row("VBoxLayout", "title spacing");
        row("FlexLayout", "title direction spacing");
        row("GroupBox", "title");
        row("TabWidget", "navigationStyle tabNames currentTab tabLayout");
        row("Separator", "orientation");
        row("CardContainer", "title cardStyle layout spacing");
        row("LEDIndicator",
            "label stateMode textList enumTable ledEffects stateValue color ledShape ledSize "
            "labelPosition fontSize blink on onValue offValue");
        // An entry without any rows is valid. keysOf gives an empty string for it, and its default
        // properties are an empty object.
        row("AlarmBanner", "");
        row("AlarmList", "");
        row("NumericDisplay",
            "title displayStyle cardStyle value unit fontSize displayFormat textList unknownText "
            "enumTable unknownColor decimals colorRanges");
        row("ProgressBar", "value maximum colorRanges");
        row("ProgressRingDisplay", "label value maximum");
        row("ImageDisplay", "imagePath scaleMode rotation mirrorH mirrorV");
        row("RealtimeChart", "title displayPoints " + curves);
        row("GaugeMeter", "title unit value minimum maximum colorRanges");
        row("DataTable",
            "sourceCardId sourceEndpoint recordColumns recordMode recordSource recordIntervalMs "
            "recordTriggerPoint maxRows");
        row("S7ConfigCard",
            "title host port rack slot connectionType period timeout autoConnect autoReconnect "
            "reconnectInterval");
        // The receive group sits in the middle here, followed by the serial settings;
        // TcpConfigCard and UdpConfigCard have it at their end.
        row("SerialConfigCard",
            "title defaultPortName displayMode " + receive
                + " defaultBaud defaultDatabits defaultParity defaultStopbits defaultFlow");
        row("TcpConfigCard",
            "title displayMode defaultMode defaultHost defaultPort tcpTargets " + receive);
        row("UdpConfigCard",
            "title displayMode defaultLocalPort defaultHost defaultPort " + receive);
        // Does not use the receive variable. From defaultParser on, its keys are the short form
        // that cardReceivePropDefs(false) returns, without modbusRole and the slave rows.
        row("MqttConfigCard",
            "title displayMode defaultHost defaultPort defaultClientId defaultUsername "
            "defaultPassword defaultSubscribe defaultPublish defaultQos defaultTls defaultParser "
            "modbusMapFile modbusPeriod modbusTimeout modbusSlave parserConfig");
        row("CanConfigCard",
            "title displayMode defaultAdapter zlgModel canChannels defaultDeviceIndex "
            "defaultChannel defaultBitrate defaultSamplePoint zlgSamplePoint canFd canTransport "
            "canIsoTpPairs canIsoTpRole canIsoTpPadding canLocalAddress canTpIntervalMs "
            "defaultDataBitrate defaultDataSamplePoint canBrs customTiming zlgCustomTiming "
            "listenOnly autoRecover termination dbcFile canSignals canFilter canTxInitialState "
            "canTxInitialMaxAge");
        // Has routing and confirmation rows but none of the reply rows, the exception that
        // sendingTypesGetRoutingAndOnlyControlsGetReplies spells out. Its sendIntervalMs comes
        // before the confirmation rows, as in PushButton.
        row("DataSendCard",
            "title placeholder commandMode commandNewline commandTargetId commandEndpoint "
            "sendIntervalMs confirmBeforeSend showSendConfirmationDetails");
        row("DataRecvCard", "sourceCardId sourceEndpoint title maxLines");
        row("LogBox", "sourceCardId sourceEndpoint maxLines");
        row("CanMonitor",
            "sourceCardId sourceEndpoint displayMode maxMessages autoScroll showSignals showFilter "
            "autoSave autoSaveRows autoSaveDirectory");
        row("ModbusSlaveTable", "sourceCardId mbArea displayFormat");
    }

    void keyLists()
    {
        QFETCH(QString, type);
        QFETCH(QString, keys);
        // One comparison catches a missing, an added and a moved row. On failure both complete
        // strings are printed, so the first difference between them shows the row to look at.
        QCOMPARE(keysOf(meta(qPrintable(type)).props), keys);
    }

    // Checks chosen rows in depth, where keyLists checks only names and order. Not every catalog
    // row is listed, so a changed default elsewhere can pass this table.
    void rowDetails_data()
    {
        // type, key, kind, default (JSON text), minimum, maximum, help topic
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("defaultJson");
        QTest::addColumn<QString>("limits");
        QTest::addColumn<QString>("help");
        // The JSON text stays a byte array because it can hold Chinese text in UTF-8, which the
        // JSON parser reads directly. The kind travels as an int, so a failure prints two numbers
        // and not the names of the kinds.
        const auto row = [](const char *type, const char *key, PropKind kind, const char *json,
                            const char *limits, const char *help) {
            // The test name becomes "PushButton.mbBit" and the like, which is also how a single
            // row can be picked on the command line.
            QTest::newRow(QByteArray(QByteArray(type) + '.' + key).constData())
                << QString::fromLatin1(type) << QString::fromLatin1(key) << int(kind)
                << QByteArray(json) << QString::fromLatin1(limits) << QString::fromLatin1(help);
        };
        // A string default carries its own quotes inside the literal because the column holds JSON
        // text: "\"0\"" would be the string 0 and "0" the number. An empty limits column means the
        // row has no limits, and an empty help column that it has no topic.
        row("PushButton", "commandMode", PropKind::Choice, "\"文本\"", "", "command.templates");
        row("PushButton", "commandTemplate", PropKind::Text, "\"{value}\"", "", "can.signal-command");
        row("PushButton", "mbFunc", PropKind::Choice, "\"03 读保持寄存器\"", "", "");
        // -1 is a permitted value here, while the row of the same name in ToggleSwitch starts at
        // 0. The two are listed separately so that sharing one definition by mistake would fail.
        row("PushButton", "mbBit", PropKind::Integer, "-1", "-1..15", "");
        row("PushButton", "mbAddress", PropKind::Integer, "0", "0..65535", "modbus.addressing");
        row("PushButton", "releaseMbBitAction", PropKind::Choice, "\"复位\"", "", "");
        row("PushButton", "command", PropKind::SendContent, "\"\"", "", "");
        row("PushButton", "commandTargetId", PropKind::Text, "\"\"", "", "data.routing");
        row("PushButton", "sendIntervalMs", PropKind::Integer, "0", "0..60000", "command.periodic");
        row("PushButton", "canCycle", PropKind::Integer, "0", "0..60000", "can.signal-command");
        row("PushButton", "notifyContent", PropKind::Text, "\"按钮已按下\"", "", "");
        row("PushButton", "notifyType", PropKind::Choice, "\"成功\"", "", "");
        row("PushButton", "notifyDuration", PropKind::Integer, "3000", "500..30000", "");
        row("PushButton", "waitForReply", PropKind::Switch, "false", "", "command.reply");
        row("PushButton", "replyTimeoutMs", PropKind::Integer, "1000", "10..60000", "");
        row("PushButton", "replySuccessText", PropKind::Text, "\"设置成功\"", "", "");
        row("PushButton", "s7Command", PropKind::Structured,
            "{\"address\":\"DB1.DBD4\",\"dataType\":\"REAL\",\"value\":\"1\",\"onValue\":\"1\","
            "\"offValue\":\"0\"}",
            "", "");
        // Two levels of escaping are at work. The compiler leaves \\r\\n between the quotes, and
        // the JSON parser turns that into the four characters \r\n. The default is therefore
        // visible escape text and not a real line ending.
        row("PushButton", "commandNewline", PropKind::Choice, "\"\\\\r\\\\n\"", "", "");
        row("Label", "text", PropKind::Text, "\"标签\"", "", "");
        row("LineEdit", "mbFunc", PropKind::Choice, "\"06 写单寄存器\"", "", "");
        row("LineEdit", "inputType", PropKind::Choice, "\"text\"", "", "input.limits");
        row("LineEdit", "outOfRange", PropKind::Choice, "\"reject\"", "", "input.limits");
        row("LineEdit", "parameterName", PropKind::Text, "\"\"", "", "project.logic");
        row("LineEdit", "sendValueExpression", PropKind::Text, "\"\"", "", "command.hex-conversion");
        row("LineEdit", "dataType", PropKind::Choice, "\"HEX字符串\"", "", "");
        // The records are compared as a whole, so the number of options, the labels and the empty
        // values are all fixed by this one row.
        row("ComboBox", "options", PropKind::Structured,
            "[{\"label\":\"选项1\",\"value\":\"\"},{\"label\":\"选项2\",\"value\":\"\"},"
            "{\"label\":\"选项3\",\"value\":\"\"}]",
            "", "");
        row("ComboBox", "currentIndex", PropKind::Integer, "0", "0..99", "");
        row("ToggleSwitch", "mbAddress", PropKind::Integer, "0", "0..65535", "modbus.addressing");
        row("ToggleSwitch", "mbBit", PropKind::Integer, "0", "0..15", "");
        row("ToggleSwitch", "notifyType", PropKind::Choice, "\"信息\"", "", "");
        row("ToggleSwitch", "switchStyle", PropKind::Choice, "\"开关\"", "", "widget.selection");
        row("Slider", "value", PropKind::Integer, "50", "-99999..99999", "");
        row("Slider", "dataType", PropKind::Choice, "\"uint16\"", "", "");
        // Minimum, maximum, value and step of SpinBox are decimal rows, while the value of Slider
        // above is an integer row with the same limits.
        row("SpinBox", "minimum", PropKind::Decimal, "0", "-99999..99999", "");
        row("SpinBox", "maximum", PropKind::Decimal, "100", "-99999..99999", "");
        row("SpinBox", "value", PropKind::Decimal, "0", "-99999..99999", "");
        // The lower limit is 0.000001, which the number format used in rowDetails prints as 1e-06.
        // It keeps a step of 0 out. The expected text has to use that notation.
        row("SpinBox", "singleStep", PropKind::Decimal, "1", "1e-06..99999", "");
        row("SpinBox", "decimals", PropKind::Integer, "2", "0..6", "");
        row("SpinBox", "numberMode", PropKind::Choice, "\"整数\"", "", "input.number");
        row("RealtimeChart", "curveCount", PropKind::Integer, "1", "1..8", "");
        // The index counts from 0, so its upper limit is one less than the 8 curves allowed by
        // curveCount.
        row("RealtimeChart", "currentCurve", PropKind::Integer, "0", "0..7", "");
        row("RealtimeChart", "curveName", PropKind::Text, "\"曲线1\"", "", "");
        row("RealtimeChart", "curveParseMode", PropKind::Choice, "\"键值匹配\"", "", "data.binding");
        row("RealtimeChart", "curveSourceCardId", PropKind::Text, "\"\"", "", "data.routing");
        row("RealtimeChart", "curveS7", PropKind::Structured,
            "{\"address\":\"DB1.DBD4\",\"dataType\":\"REAL\",\"period\":0}", "", "");
        row("RealtimeChart", "curveRegIndex", PropKind::Integer, "0", "0..65535", "modbus.addressing");
        row("RealtimeChart", "curveMbBit", PropKind::Integer, "-1", "-1..15", "");
        row("RealtimeChart", "curveMbFcFilter", PropKind::Integer, "-1", "-1..255", "");
        row("RealtimeChart", "curveMbSlaveFilter", PropKind::Integer, "-1", "-1..255", "");
        row("RealtimeChart", "curveMbPeriod", PropKind::Integer, "0", "0..60000", "");
        row("RealtimeChart", "curveCanBitLength", PropKind::Integer, "8", "1..2040", "");
        // This row and curveCanOffset are decimals with neither a minimum nor a maximum, the case
        // that the pair rule for limits allows.
        row("RealtimeChart", "curveCanFactor", PropKind::Decimal, "1", "", "");
        row("RealtimeChart", "curveCanOffset", PropKind::Decimal, "0", "", "");
        row("RealtimeChart", "curveExpression", PropKind::Text, "\"\"", "", "data.expression");
        row("GaugeMeter", "value", PropKind::Decimal, "0", "-99999..99999", "");
        row("GaugeMeter", "colorRanges", PropKind::Structured, "[]", "", "display.ranges");
        row("DataTable", "sourceCardId", PropKind::Text, "\"\"", "", "data.routing");
        row("DataTable", "recordMode", PropKind::Choice, "\"最新一帧\"", "", "data.recording");
        // Printed in full because rowDetails formats with 12 significant digits; the usual 6 would
        // give 8.64e+07 and this row would not match.
        row("DataTable", "recordIntervalMs", PropKind::Integer, "0", "0..86400000", "");
        row("DataTable", "maxRows", PropKind::Integer, "500", "10..50000", "");
        row("TabWidget", "tabNames", PropKind::MultilineText, "\"标签1\\n标签2\\n标签3\"", "", "");
        row("TabWidget", "navigationStyle", PropKind::Choice, "\"经典选项卡\"", "", "layout.pages");
        row("TabWidget", "currentTab", PropKind::Integer, "0", "0..9999", "");
        row("CardContainer", "spacing", PropKind::Integer, "8", "0..100", "");
        row("CardContainer", "cardStyle", PropKind::Choice, "\"标准\"", "", "widget.appearance");
        row("LEDIndicator", "ledEffects", PropKind::Structured, "{}", "", "");
        row("LEDIndicator", "fontSize", PropKind::Integer, "14", "10..64", "");
        row("LEDIndicator", "on", PropKind::Switch, "true", "", "");
        row("NumericDisplay", "value", PropKind::Text, "\"0.00\"", "", "");
        row("NumericDisplay", "fontSize", PropKind::Integer, "28", "12..72", "");
        row("NumericDisplay", "unknownColor", PropKind::Color, "\"#d13438\"", "", "");
        row("ProgressBar", "value", PropKind::Integer, "50", "0..99999", "");
        row("ProgressBar", "maximum", PropKind::Integer, "100", "1..99999", "");
        row("ProgressRingDisplay", "value", PropKind::Integer, "0", "0..99999", "");
        row("ImageDisplay", "rotation", PropKind::Integer, "0", "0..359", "");
        row("S7ConfigCard", "connectionType", PropKind::Integer, "1", "1..3", "s7.addressing");
        row("S7ConfigCard", "autoReconnect", PropKind::Switch, "true", "", "");
        row("SerialConfigCard", "defaultBaud", PropKind::Choice, "\"115200\"", "", "");
        row("SerialConfigCard", "defaultParser", PropKind::Choice, "\"项目设置\"", "", "receive.framing");
        row("SerialConfigCard", "modbusRole", PropKind::Choice, "\"主站\"", "", "modbus.addressing");
        row("SerialConfigCard", "modbusSlave", PropKind::Integer, "1", "1..247", "");
        row("SerialConfigCard", "modbusPeriod", PropKind::Integer, "500", "10..60000", "");
        row("SerialConfigCard", "modbusExceptions", PropKind::Switch, "true", "", "");
        row("SerialConfigCard", "slaveHrCount", PropKind::Integer, "100", "0..10000", "");
        row("SerialConfigCard", "slaveIrStart", PropKind::Integer, "0", "0..65535", "");
        row("SerialConfigCard", "slaveInit", PropKind::MultilineText, "\"\"", "", "");
        row("SerialConfigCard", "parserConfig", PropKind::Structured, "{}", "", "");
        row("TcpConfigCard", "tcpTargets", PropKind::Structured, "[]", "", "tcp.targets");
        row("TcpConfigCard", "defaultPort", PropKind::Integer, "8080", "1..65535", "");
        row("UdpConfigCard", "defaultLocalPort", PropKind::Integer, "0", "0..65535", "");
        row("MqttConfigCard", "defaultPort", PropKind::Integer, "1883", "1..65535", "");
        row("MqttConfigCard", "defaultQos", PropKind::Choice, "\"0\"", "", "");
        row("MqttConfigCard", "defaultPassword", PropKind::Text, "\"\"", "", "");
        row("CanConfigCard", "canChannels", PropKind::Structured, "[]", "", "can.multichannel");
        row("CanConfigCard", "defaultDeviceIndex", PropKind::Integer, "0", "0..15", "");
        row("CanConfigCard", "defaultChannel", PropKind::Integer, "0", "0..7", "");
        row("CanConfigCard", "defaultBitrate", PropKind::Choice, "\"500k\"", "", "");
        row("CanConfigCard", "zlgSamplePoint", PropKind::Choice, "\"设备标准\"", "", "can.timing");
        // With a single level of escaping, \\n reaches the JSON parser as \n and becomes a real
        // line break, so the default has three lines. commandNewline above is escaped twice and
        // stays as text.
        row("CanConfigCard", "canIsoTpPairs", PropKind::MultilineText, "\"7E0:7E8\\n7DF:7E8-7EF\\n18DA\"", "", "can.multiframe");
        row("CanConfigCard", "canIsoTpRole", PropKind::Choice, "\"诊断仪 (Tester)\"", "", "can.multiframe");
        row("CanConfigCard", "canTpIntervalMs", PropKind::Integer, "50", "0..200", "can.multiframe");
        row("CanConfigCard", "defaultDataBitrate", PropKind::Choice, "\"2M\"", "", "");
        row("CanConfigCard", "canBrs", PropKind::Switch, "true", "", "");
        row("CanConfigCard", "canFd", PropKind::Switch, "false", "", "");
        row("CanConfigCard", "canTxInitialMaxAge", PropKind::Integer, "2000", "1..60000", "can.initial-state");
        row("DataSendCard", "commandMode", PropKind::Choice, "\"文本\"", "", "");
        row("DataSendCard", "sendIntervalMs", PropKind::Integer, "0", "0..60000", "command.periodic");
        row("DataRecvCard", "maxLines", PropKind::Integer, "1000", "50..50000", "");
        row("LogBox", "maxLines", PropKind::Integer, "500", "50..50000", "");
        row("CanMonitor", "maxMessages", PropKind::Integer, "1000", "1..50000", "");
        row("CanMonitor", "displayMode", PropKind::Choice, "\"按 ID 汇总\"", "", "can.monitor-modes");
        row("CanMonitor", "autoSaveRows", PropKind::Integer, "100000", "1..1000000", "can.monitor-modes");
        row("CanMonitor", "autoSaveDirectory", PropKind::Text, "\"\"", "", "can.monitor-modes");
        row("ModbusSlaveTable", "displayFormat", PropKind::Choice, "\"无符号\"", "", "");
    }

    // Turns the JSON text of the table into a value and compares type and content with the catalog
    // row, then compares the limits as text.
    void rowDetails()
    {
        QFETCH(QString, type);
        QFETCH(QString, key);
        QFETCH(int, kind);
        QFETCH(QByteArray, defaultJson);
        QFETCH(QString, limits);
        QFETCH(QString, help);
        const PropDef *row = meta(qPrintable(type)).findProp(key);
        QVERIFY(row);
        QCOMPARE(int(row->kind), kind);
        // The parser accepts an object or an array as the outermost value, not a bare number or
        // string. The text is wrapped in brackets and the first element taken: "0" becomes [0],
        // which gives the number 0.
        const QJsonValue expected =
            QJsonDocument::fromJson("[" + defaultJson + "]").array().at(0);
        // Text that fails to parse leaves an empty array, whose element 0 is undefined. This
        // catches a typing error in the table and prints the text, instead of blaming the catalog.
        QVERIFY2(!expected.isUndefined(), defaultJson.constData());
        // The comparison includes the JSON type, so the string "0" of defaultQos is different from
        // the number 0.
        QCOMPARE(row->defaultValue, expected);
        // Builds the same "min..max" form as the table, or an empty string when there are no
        // limits. Reading the maximum after testing only the minimum relies on the pair rule
        // checked in everyEntryKeepsTheRowInvariants.
        const QString actualLimits = row->minimum
            ? QString::number(*row->minimum, 'g', 12) + QStringLiteral("..") + QString::number(*row->maximum, 'g', 12)
            : QString();
        QCOMPARE(actualLimits, limits);
        QCOMPARE(row->helpTopic, help);
    }

    // The lists are compared in order, so moving an option fails as well as adding one. Projects
    // and visibility rules hold option texts as plain strings, which makes the exact spelling part
    // of what is checked.
    void choiceOptions_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("PushButton.commandMode") << "PushButton" << "commandMode"
            << QStringList{"文本", "HEX", "JSON", "Modbus", "CAN", "S7"};
        QTest::newRow("PushButton.mbFunc") << "PushButton" << "mbFunc"
            << QStringList{"01 读线圈", "02 读离散输入", "03 读保持寄存器", "04 读输入寄存器",
                           "05 写单线圈", "06 写单寄存器", "16 写多个寄存器"};
        // LineEdit and ComboBox offer five of the seven functions of PushButton: 01 and 02 are
        // left out. Slider and SpinBox, below, offer only the three that write.
        QTest::newRow("LineEdit.mbFunc") << "LineEdit" << "mbFunc"
            << QStringList{"03 读保持寄存器", "04 读输入寄存器", "05 写单线圈", "06 写单寄存器",
                           "16 写多个寄存器"};
        QTest::newRow("ComboBox.mbFunc") << "ComboBox" << "mbFunc"
            << QStringList{"03 读保持寄存器", "04 读输入寄存器", "05 写单线圈", "06 写单寄存器",
                           "16 写多个寄存器"};
        QTest::newRow("Slider.mbFunc") << "Slider" << "mbFunc"
            << QStringList{"05 写单线圈", "06 写单寄存器", "16 写多个寄存器"};
        QTest::newRow("SpinBox.mbFunc") << "SpinBox" << "mbFunc"
            << QStringList{"05 写单线圈", "06 写单寄存器", "16 写多个寄存器"};
        QTest::newRow("PushButton.triggerMode") << "PushButton" << "triggerMode"
            << QStringList{"单击发送", "按住点动", "按下即发"};
        QTest::newRow("PushButton.dataType") << "PushButton" << "dataType"
            << QStringList{"HEX字符串", "uint8", "int8", "uint16", "int16", "uint32", "int32", "float32"};
        // Lacks the HEX string entry that PushButton has at the front; the seven number types
        // follow in the same order.
        QTest::newRow("SpinBox.dataType") << "SpinBox" << "dataType"
            << QStringList{"uint8", "int8", "uint16", "int16", "uint32", "int32", "float32"};
        QTest::newRow("PushButton.mbDataType") << "PushButton" << "mbDataType"
            << QStringList{"uint16", "int16", "uint32", "int32", "float32", "uint64", "int64", "float64"};
        QTest::newRow("PushButton.mbRegOrder") << "PushButton" << "mbRegOrder"
            << QStringList{"大端(AB CD)", "小端(CD AB)", "大端字节交换(BA DC)", "小端字节交换(DC BA)"};
        // The options after the first are escape text: "\\r\\n" in the source is a backslash, r,
        // backslash, n. Real control characters here would not equal the stored option.
        QTest::newRow("PushButton.commandJsonNewline") << "PushButton" << "commandJsonNewline"
            << QStringList{"无", "\\r\\n", "\\n", "\\r"};
        QTest::newRow("ToggleSwitch.mbArea") << "ToggleSwitch" << "mbArea"
            << QStringList{"线圈", "保持寄存器", "保持寄存器位"};
        // Besides the order, this fixes the exact spacing: the signal by name is written with a
        // space after CAN and the raw signal without one. They are two different options, so the
        // space must not be tidied away.
        QTest::newRow("curve parse modes") << "RealtimeChart" << "curveParseMode"
            << QStringList{"未绑定", "工程数据点", "键值匹配", "JSON路径", "HEX字节提取", "Modbus",
                           "CAN 信号名称", "CAN信号", "S7"};
        QTest::newRow("curve data types") << "RealtimeChart" << "curveDataType"
            << QStringList{"uint8", "int8", "uint16", "int16", "uint32", "int32", "float32"};
        QTest::newRow("curve areas") << "RealtimeChart" << "curveMbArea"
            << QStringList{"保持寄存器", "输入寄存器", "线圈", "离散输入"};
        QTest::newRow("default parser") << "TcpConfigCard" << "defaultParser"
            << QStringList{"项目设置", "line", "hex", "modbus", "modbus_tcp", "modbus_ascii"};
        QTest::newRow("serial display modes") << "SerialConfigCard" << "displayMode"
            << QStringList{"完整", "简洁", "单行"};
        QTest::newRow("tcp display modes") << "TcpConfigCard" << "displayMode"
            << QStringList{"完整", "简洁"};
        QTest::newRow("sample points") << "CanConfigCard" << "defaultSamplePoint"
            << QStringList{"87.5%", "81.25%", "80%", "75%"};
        // The same four values as the list above, with the device standard in front, which is also
        // the default checked in rowDetails.
        QTest::newRow("zlg sample points") << "CanConfigCard" << "zlgSamplePoint"
            << QStringList{"设备标准", "87.5%", "81.25%", "80%", "75%"};
        QTest::newRow("data sample points") << "CanConfigCard" << "defaultDataSamplePoint"
            << QStringList{"75%", "80%"};
        QTest::newRow("transports") << "CanConfigCard" << "canTransport"
            << QStringList{"关闭", "J1939", "GB/T 27930", "ISO-TP"};
        QTest::newRow("padding") << "CanConfigCard" << "canIsoTpPadding"
            << QStringList{"0xCC", "0xFF", "0x00", "0xAA", "不填充"};
        QTest::newRow("bit rates") << "CanConfigCard" << "defaultBitrate"
            << QStringList{"10k", "20k", "50k", "100k", "125k", "250k", "500k", "800k", "1M"};
        // The card offers three of the six formats of PushButton. JSON, Modbus and S7 are not
        // among them.
        QTest::newRow("send card formats") << "DataSendCard" << "commandMode"
            << QStringList{"文本", "HEX", "CAN"};
        QTest::newRow("card layouts") << "CardContainer" << "layout"
            << QStringList{"自由", "垂直", "水平"};
        QTest::newRow("tab layouts") << "TabWidget" << "tabLayout"
            << QStringList{"自由", "垂直", "水平", "弹性(Flex)"};
        QTest::newRow("timing source") << "DataTable" << "recordSource"
            << QStringList{"messages", "points"};
    }

    void choiceOptions()
    {
        QFETCH(QString, type);
        QFETCH(QString, key);
        QFETCH(QStringList, options);
        const PropDef *row = meta(qPrintable(type)).findProp(key);
        QVERIFY(row);
        QCOMPARE(row->options, options);
    }

    // Compares the two ways a line break occurs in defaults: as visible escape text for a line
    // ending, and as a real character between the lines of a multi-line text.
    void lineEndingIsStoredAsEscapeText()
    {
        const PropDef *newline = meta("PushButton").findProp(QStringLiteral("commandNewline"));
        QVERIFY(newline);
        // Backslash, r, backslash, n make four characters. A real carriage return and line feed
        // would make two, which is what a lost level of escaping would produce.
        QCOMPARE(newline->defaultValue.toString().size(), 4);
        QVERIFY(!newline->defaultValue.toString().contains(u'\r'));
        // Here the literal holds a real line feed before 18DA, so the check passes only if the
        // lines of the default are truly separate.
        QVERIFY(meta("CanConfigCard").findProp(QStringLiteral("canIsoTpPairs"))
                    ->defaultValue.toString()
                    .endsWith(QStringLiteral("\n18DA")));
    }

    // Calls the row builders directly, so an error in a shared group shows up here by itself and
    // not only as a difference in the long key lists of the widgets that use it.
    void rowGroupsHaveTheirShapes()
    {
        QCOMPARE(keysOf(cardReceivePropDefs(false)),
                 QStringLiteral("defaultParser modbusMapFile modbusPeriod modbusTimeout "
                                "modbusSlave parserConfig"));
        // The flag adds 12 rows to the 6 of the short form: modbusRole directly after the parser
        // and the rest before parserConfig, which stays last in both forms.
        QCOMPARE(cardReceivePropDefs(true).size(), 18);
        QCOMPARE(cardReceivePropDefs(true).at(1).key, QStringLiteral("modbusRole"));
        QCOMPARE(cardReceivePropDefs(true).last().key, QStringLiteral("parserConfig"));

        // The last argument moves commandNewline: true puts it before dataType, false puts it at
        // the end. The set of five keys is the same either way.
        QCOMPARE(keysOf(frameRowPropDefs({"a"}, "a", true)),
                 QStringLiteral("frameHeader frameTail commandNewline dataType byteOrder"));
        QCOMPARE(keysOf(frameRowPropDefs({"a"}, "a", false)),
                 QStringLiteral("frameHeader frameTail dataType byteOrder commandNewline"));

        // The flag selects between the rows for chart curves (false) and for timing channels
        // (true). The channel form keeps 17 of the 34 keys in the same order.
        const QList<PropDef> curves = bindingPropDefs(false);
        const QList<PropDef> channels = bindingPropDefs(true);
        QCOMPARE(curves.size(), 34);
        QCOMPARE(keysOf(channels),
                 QStringLiteral("curveCount currentCurve curveName curveParseMode "
                                "curveSourceCardId curveSourceEndpoint curveKey curveCanId "
                                "curveCanPrefix curveCanStartBit curveCanBitLength "
                                "curveCanByteOrder curveCanSigned curveCanValueType "
                                "curveCanFactor curveCanOffset curveExpression"));
        // A timing chart takes up to 32 channels, so the index that counts from 0 ends at 31. For
        // curves the two limits are 8 and 7.
        QCOMPARE(*channels.at(0).maximum, 32.0);
        QCOMPARE(*channels.at(1).maximum, 31.0);
        QCOMPARE(channels.at(2).defaultValue, QJsonValue(QString()));
        // A new channel starts unbound, while a new curve of RealtimeChart starts with key
        // matching. The option list is shorter too and has its own order, with the project data
        // point last.
        QCOMPARE(channels.at(3).defaultValue, QJsonValue(QStringLiteral("未绑定")));
        QCOMPARE(channels.at(3).options,
                 (QStringList{"未绑定", "CAN 信号名称", "CAN信号", "工程数据点"}));
        // Labels differ only on rows 1 to 4 and the key row; no rule or description anywhere.
        QStringList differing;
        // Looks up each channel row in the curve rows by its key, not by its position, because the
        // curve form has extra rows in between.
        for (const PropDef &channel : channels) {
            const auto it = std::find_if(curves.cbegin(), curves.cend(),
                                         [&](const PropDef &c) { return c.key == channel.key; });
            // Shows that the channel keys are a subset of the curve keys, and guards the iterator
            // before the next line reads through it.
            QVERIFY(it != curves.cend());
            if (it->label != channel.label)
                differing.append(channel.key);
            QVERIFY(channel.visibleWhenKey.isEmpty() && channel.description.isEmpty());
        }
        // The list fills in the order of the channel rows. A label that differs by accident adds a
        // key, and a channel label that becomes the same as the curve label removes one; both
        // fail.
        QCOMPARE(differing, (QStringList{"curveCount", "currentCurve", "curveName",
                                         "curveParseMode", "curveKey"}));

        // Passes three recognisable arguments to see where each one ends up: the first becomes the
        // label of row 0, the second the default content in row 2 and the third the default type
        // in row 3.
        const QList<PropDef> notify = notifyPropDefs("L", "C", "警告");
        QCOMPARE(notify.at(0).label, QStringLiteral("L"));
        QCOMPARE(notify.at(2).defaultValue, QJsonValue(QStringLiteral("C")));
        QCOMPARE(notify.at(3).defaultValue, QJsonValue(QStringLiteral("警告")));

        // Two calls give equal, independent rows.
        PropDef first = colorRangePropDefs();
        const PropDef second = colorRangePropDefs();
        QCOMPARE(first.columns, second.columns);
        first.columns.clear();
        QCOMPARE(colorRangePropDefs().columns.size(), 2);
    }

    // This industrial entry is checked by name because it combines six rows of its own with the
    // complete channel form of bindingPropDefs.
    void timingChartGetsItsChannelRows()
    {
        const WidgetMeta *chart = findWidgetMeta(QStringLiteral("DigitalTimingChart"));
        QVERIFY(chart);
        QCOMPARE(keysOf(chart->props),
                 QStringLiteral("title value bitProfile showTitle showValue timingSource "
                                "curveCount currentCurve curveName curveParseMode "
                                "curveSourceCardId curveSourceEndpoint curveKey curveCanId "
                                "curveCanPrefix curveCanStartBit curveCanBitLength "
                                "curveCanByteOrder curveCanSigned curveCanValueType "
                                "curveCanFactor curveCanOffset curveExpression"));
        // The key list has just been compared and a mismatch would have ended the test, so the row
        // is known to exist and the result can be read without a null check. The label is the
        // channel wording, which differs from the curve form.
        QCOMPARE(chart->findProp(QStringLiteral("curveCount"))->label, QStringLiteral("通道数量"));
        const PropDef *source = chart->findProp(QStringLiteral("timingSource"));
        QVERIFY(source);
        QCOMPARE(source->options, (QStringList{"状态字", "逐路绑定"}));
        QCOMPARE(source->helpTopic, QStringLiteral("chart.timing"));
        QVERIFY(chart->findProp(QStringLiteral("curveCanOffset")));
        // curveS7 exists only in the curve form. Finding it here would mean the chart had been
        // built with the wrong flag.
        QVERIFY(!chart->findProp(QStringLiteral("curveS7")));
        QCOMPARE(*chart->findProp(QStringLiteral("curveCount"))->maximum, 32.0);
    }

    void sendConfirmationDetailsFollowTheSwitch_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<bool>("shown");
        // An absent property is judged by the default of the controlling row, so a new widget and
        // one that stores false behave the same.
        QTest::newRow("absent uses the default false") << QJsonObject() << false;
        QTest::newRow("false") << QJsonObject{{"confirmBeforeSend", false}} << false;
        QTest::newRow("true") << QJsonObject{{"confirmBeforeSend", true}} << true;
        // The comparison is by JSON type and value: a number is not converted to a boolean, so 1
        // leaves the row hidden.
        QTest::newRow("the number 1 is not true") << QJsonObject{{"confirmBeforeSend", 1}} << false;
    }

    void sendConfirmationDetailsFollowTheSwitch()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(bool, shown);
        // Covers a button, an input control and the send card, whose other rows differ, to show
        // that the confirmation rule comes along with the shared rows.
        for (const char *type : {"PushButton", "LineEdit", "DataSendCard"}) {
            const WidgetMeta &m = meta(type);
            const PropDef *details = m.findProp(QStringLiteral("showSendConfirmationDetails"));
            QVERIFY(details);
            QCOMPARE(m.isPropVisible(*details, properties), shown);
        }
    }

    // An empty property object stands for a new widget, so the expected result then depends on the
    // default of the controlling row. Changing such a default can flip a line here even if the
    // rule itself stays the same.
    void visibilityRulesOfTheEntries_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<bool>("shown");
        const auto row = [](const char *name, const char *type, const char *key, QJsonObject p,
                            bool shown) {
            QTest::newRow(name) << QString::fromLatin1(type) << QString::fromLatin1(key) << p << shown;
        };
        // inputType starts as "text", which hides the limits. The next two lines switch to a
        // number type and bring them into view.
        row("new line edit hides inputMin", "LineEdit", "inputMin", {}, false);
        row("integer line edit shows inputMin", "LineEdit", "inputMin", {{"inputType", "integer"}}, true);
        row("decimal line edit shows outOfRange", "LineEdit", "outOfRange", {{"inputType", "decimal"}}, true);
        row("plain switch hides checkedLabel", "ToggleSwitch", "checkedLabel", {}, false);
        row("latching switch shows checkedLabel", "ToggleSwitch", "checkedLabel",
            {{"switchStyle", QStringLiteral("胶囊自锁")}}, true);
        // The default layout is free placement, where spacing is hidden; choosing the vertical
        // layout shows it.
        row("free card hides spacing", "CardContainer", "spacing", {}, false);
        row("vertical card shows spacing", "CardContainer", "spacing", {{"layout", QStringLiteral("垂直")}}, true);
        row("enum display hides ranges", "NumericDisplay", "colorRanges",
            {{"displayFormat", QStringLiteral("枚举")}}, false);
        row("hex display shows ranges", "NumericDisplay", "colorRanges",
            {{"displayFormat", QStringLiteral("十六进制(HEX)")}}, true);
        // recordMode starts with the latest frame, so the column row is hidden until the table
        // records row by row.
        row("latest-frame table hides columns", "DataTable", "recordColumns", {}, false);
        row("per-row table shows max rows", "DataTable", "maxRows",
            {{"recordMode", QStringLiteral("逐行记录")}}, true);
        row("client shows targets", "TcpConfigCard", "tcpTargets", {}, true);
        row("server hides targets", "TcpConfigCard", "tcpTargets", {{"defaultMode", QStringLiteral("服务端")}}, false);
        // The two S7 lines form a pair: false hides the interval, and with nothing stored the
        // default true of autoReconnect shows it.
        row("no reconnect hides interval", "S7ConfigCard", "reconnectInterval", {{"autoReconnect", false}}, false);
        row("reconnect shows interval", "S7ConfigCard", "reconnectInterval", {}, true);
        // Of the formats of the card, CAN hides the placeholder; HEX is listed next to it to show
        // that the rule does not hide it for every format other than text.
        row("CAN send card hides placeholder", "DataSendCard", "placeholder", {{"commandMode", "CAN"}}, false);
        row("HEX send card shows placeholder", "DataSendCard", "placeholder", {{"commandMode", "HEX"}}, true);
        row("coils hide the format", "ModbusSlaveTable", "displayFormat",
            {{"mbArea", QStringLiteral("线圈")}}, false);
        row("input registers show the format", "ModbusSlaveTable", "displayFormat",
            {{"mbArea", QStringLiteral("输入寄存器")}}, true);
    }

    void visibilityRulesOfTheEntries()
    {
        QFETCH(QString, type);
        QFETCH(QString, key);
        QFETCH(QJsonObject, properties);
        QFETCH(bool, shown);
        const WidgetMeta &m = meta(qPrintable(type));
        const PropDef *row = m.findProp(key);
        QVERIFY(row);
        // isPropVisible gets the row and the stored properties, and finds the controlling row in
        // the entry itself. The row therefore has to come from the same entry m.
        QCOMPARE(m.isPropVisible(*row, properties), shown);
    }

    // Checks the shared rows over the complete catalog, symbols included, in both directions: a
    // type that sends must have them and a type that does not must lack them.
    void sendingTypesGetRoutingAndOnlyControlsGetReplies()
    {
        for (const WidgetMeta &m : widgetCatalog()) {
            const bool sends = m.findProp(QStringLiteral("commandMode"))
                || m.type == QLatin1String("DataSendCard");
            // The cast turns the found pointer into a yes or no, so an unexpected row fails in the
            // same way as a missing one.
            QCOMPARE(bool(m.findProp(QStringLiteral("commandEndpoint"))), sends);
            QCOMPARE(bool(m.findProp(QStringLiteral("confirmBeforeSend"))), sends);
            const bool replies = sends && m.type != QLatin1String("DataSendCard");
            QCOMPARE(bool(m.findProp(QStringLiteral("waitForReply"))), replies);
            if (sends) {
                const QStringList keys = keysOf(m.props).split(u' ');
                // The endpoint must come directly after its target. indexOf gives -1 for a missing
                // key, so if both were missing this would compare -1 with 0 and still fail.
                QCOMPARE(keys.indexOf(QStringLiteral("commandEndpoint")),
                         keys.indexOf(QStringLiteral("commandTargetId")) + 1);
            }
        }
        QVERIFY(!meta("Label").findProp(QStringLiteral("commandTargetId")));
        // LineEdit sends but has no repeat interval, which shows that sendIntervalMs is not one of
        // the rows every sending type gets.
        QVERIFY(!meta("LineEdit").findProp(QStringLiteral("sendIntervalMs")));
    }

    void defaultPropertiesHoldOneMemberPerKey()
    {
        for (const WidgetMeta &m : widgetCatalog()) {
            const QJsonObject defaults = m.defaultProperties();
            // The object has one member per distinct key, so equal sizes mean that no two rows
            // fell together and none was left out.
            QCOMPARE(defaults.size(), m.props.size());
            for (const PropDef &row : m.props)
                QCOMPARE(defaults.value(row.key), row.defaultValue);
        }
        // Spot checks with literal values. The loop above compares the defaults with the rows they
        // come from and would not notice if a row itself were wrong.
        const QJsonObject led = meta("LEDIndicator").defaultProperties();
        QCOMPARE(led.value("fontSize"), QJsonValue(14));
        // An empty object is stored as a member like any other default; it is not dropped as if
        // there were nothing to store.
        QCOMPARE(led.value("ledEffects"), QJsonValue(QJsonObject()));
        QCOMPARE(led.value("blink"), QJsonValue(false));
        QCOMPARE(led.value("on"), QJsonValue(true));
        QVERIFY(meta("AlarmBanner").defaultProperties().isEmpty());

        // A later row with the same key replaces the earlier default.
        WidgetMeta twice(QStringLiteral("X"), QStringLiteral("x"), 0, QStringLiteral("i"), 10, 10,
                         {makePropDef("k", "a", "first"), makePropDef("k", "b", "second")});
        // The two rows show that a repeated key is handled in opposite ways: the defaults keep the
        // last value, "second", while findProp below stops at the first row and returns the label
        // "a". The catalog avoids the conflict by keeping its keys unique.
        QCOMPARE(twice.defaultProperties(), (QJsonObject{{"k", "second"}}));
        QCOMPARE(twice.findProp(QStringLiteral("k"))->label, QStringLiteral("a"));
    }

    // Collects the marked rows outside the industrial categories, in catalog order and then row
    // order. The list is complete, so marking another row fails here: Slider.value and
    // GaugeMeter.value, for instance, are not marked in spite of their key.
    void valueRowsAreMarked()
    {
        QStringList marked;
        for (const WidgetMeta &m : widgetCatalog()) {
            if (isIndustrialCategory(m.category))
                continue;
            for (const PropDef &row : m.props) {
                if (row.isValue)
                    marked.append(where(m, row));
            }
        }
        QCOMPARE(marked, (QStringList{"Label.text", "NumericDisplay.value", "ProgressBar.value",
                                      "ProgressRingDisplay.value"}));
    }

    // Look-ups compare case and give null for an unknown or empty name, for widget types as well
    // as for row keys.
    void lookUpsAreExact()
    {
        QVERIFY(findWidgetMeta(QStringLiteral("PushButton")));
        QVERIFY(!findWidgetMeta(QStringLiteral("pushbutton")));
        QVERIFY(!findWidgetMeta(QStringLiteral("NoSuchWidget")));
        QVERIFY(!findWidgetMeta(QString()));
        QVERIFY(!meta("PushButton").findProp(QStringLiteral("Text")));
        // The same entry through the catalog index and through a scan of a copy.
        const QList<WidgetMeta> copy = widgetCatalog();
        // Passes a list object other than the catalog itself, so the answer must point into that
        // list. The subtraction below relies on this to get an index.
        const WidgetMeta *scanned = findWidgetMeta(copy, QStringLiteral("CanMonitor"));
        QVERIFY(scanned);
        QCOMPARE(scanned->type, QStringLiteral("CanMonitor"));
        const WidgetMeta *indexed = findWidgetMeta(widgetCatalog(), QStringLiteral("CanMonitor"));
        // The pointer found in the copy is turned into an index, and the catalog entry at that
        // index must be the very object the other look-up returned. Comparing addresses shows that
        // no copy of the entry was handed out.
        QCOMPARE(indexed, &widgetCatalog().at(scanned - copy.constData()));
        // A list with repeated types answers with its first entry.
        const QList<WidgetMeta> repeated{WidgetMeta("A", "1", 0, "i", 40, 40, {}),
                                         WidgetMeta("A", "2", 0, "i", 40, 40, {})};
        // With two entries of type "A" the name "1" proves that the search runs from the front and
        // stops at the first match.
        QCOMPARE(findWidgetMeta(repeated, QStringLiteral("A"))->displayName, QStringLiteral("1"));
    }

    // Asks for the catalog from eight threads and compares addresses. Equal contents would not be
    // enough, because code elsewhere in this test keeps pointers into the list.
    void catalogIsBuiltOnceAcrossThreads()
    {
        // The list gets its full size before any thread starts and is not resized or copied while
        // they run. Each thread writes only its own element, so no lock is needed.
        QList<const QList<WidgetMeta> *> seen(8, nullptr);
        QList<QThread *> threads;
        for (int i = 0; i < seen.size(); ++i) {
            // The index is captured by value because the loop variable changes and then goes away
            // before the threads run. The list is captured by reference and has to outlive them,
            // which the waiting below takes care of.
            threads.append(QThread::create([&seen, i] {
                seen[i] = &widgetCatalog();
                // Uses the look-up from the threads too, since it is a second way into the
                // catalog.
                findWidgetMeta(QStringLiteral("Slider"));
            }));
        }
        // The threads start only after all eight exist, which brings their calls closer together
        // than starting each one as it is created.
        for (QThread *t : threads)
            t->start();
        for (QThread *t : threads) {
            // A QThread must have finished before it is deleted, and waiting also makes its write
            // visible to this thread before the results are read. The limit of ten seconds turns a
            // deadlock into a failed test.
            QVERIFY(t->wait(10000));
            delete t;
        }
        for (const auto *p : seen)
            QCOMPARE(p, &widgetCatalog());
    }

    // Gathers every missing text before it fails, so one run gives the complete list of entries to
    // add to the English table.
    void everyShownTextHasAnEnglishEntry()
    {
        const QJsonObject table = englishTable();
        // An unreadable table would otherwise report every Chinese text in the catalog as missing
        // and bury the real cause.
        QVERIFY(!table.isEmpty());
        QStringList missing;
        // The Chinese text itself is the key of the table. Texts without CJK characters, such as
        // "HEX" or "line", are passed over because they read the same in both languages.
        const auto need = [&](const QString &text, const QString &at) {
            if (hasCjk(text) && !table.contains(text))
                missing.append(at + QStringLiteral(": ") + text);
        };
        for (const WidgetMeta &m : widgetCatalog()) {
            need(m.displayName, m.type);
            for (const PropDef &row : m.props) {
                const QString at = where(m, row);
                need(row.label, at);
                need(row.description, at);
                for (const QString &option : row.options)
                    need(option, at);
                // Only the second member is shown to the user; the first is the key inside the
                // stored record and stays untranslated.
                for (const auto &column : row.columns)
                    need(column.second, at);
                // New widgets carry their text defaults and record labels translated.
                if (row.kind == PropKind::Text || row.kind == PropKind::MultilineText)
                    need(row.defaultValue.toString(), at);
                // toArray gives an empty array for any default that is not a list, so the loop
                // needs no check of the kind. Only the label of a record is looked up; a record
                // without one gives an empty text, which needs no entry.
                for (const QJsonValue &record : row.defaultValue.toArray())
                    need(record.toObject().value("label").toString(), at);
            }
        }
        // Removes repeats of the same text at the same row. The same text missing from two widgets
        // stays listed twice, since the place is part of the string.
        missing.removeDuplicates();
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
    }

    // Checks the password row itself and then searches the catalog sources for logging calls,
    // because a default that reached the log could not be noticed from the catalog data.
    void passwordRowIsMaskedAndNeverLogged()
    {
        const PropDef *password = meta("MqttConfigCard").findProp(QStringLiteral("defaultPassword"));
        QVERIFY(password);
        // The property panel masks a text row by this key; a built-in password would
        // be a default other than empty.
        QCOMPARE(password->kind, PropKind::Text);
        QCOMPARE(password->defaultValue, QJsonValue(QString()));
        QVERIFY(password->description.isEmpty());

        // The word boundaries keep longer names apart: snprintf is not matched, as there is no
        // boundary between its n and printf. The search reads plain text, so one of these names in
        // a comment or string counts as a match too.
        static const QRegularExpression logging(
            QStringLiteral("\\b(qDebug|qInfo|qWarning|qCritical|printf|fprintf|std::cout|std::cerr)\\b"));
        // Lists the files directly in this directory; without the subdirectory flag the iterator
        // does not descend. Files whose names start with "industrial" are left out of the search.
        QDirIterator it(vtltest::sourcePath("core/catalog"), QDir::Files);
        while (it.hasNext()) {
            const QString path = it.next();
            if (it.fileName().startsWith(QLatin1String("industrial")))
                continue;
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The path goes into the message because the match alone would not tell which source
            // file contains the call.
            QVERIFY2(!logging.match(QString::fromUtf8(f.readAll())).hasMatch(), qPrintable(path));
        }
    }
};

// The guiless form creates a core application without a display, which is enough because the tests
// read catalog data and create no widgets. The moc file is included below since the Q_OBJECT class
// is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestWidgetCatalog)
#include "tst_widgetcatalog.moc"
