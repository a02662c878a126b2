// The shared keys and option lists: values stored in projects exactly as written, and the
// lists that come from the command encoder's tables equal to those tables.
#include "gui/sharedkeys.h"

#include "core/binding/bindingobject.h"
#include "core/binding/valueconversion.h"
#include "core/can/canadaptercaps.h"
#include "core/catalog/catalogoptions.h"
#include "core/command/modbusvalue.h"
#include "core/project/connectionrouting.h"

#include <QTest>

using namespace vtl;

// Read during static initialisation of this file: the encoder's tables must already answer.
static const QStringList gEarlyModbusLabels = kModbusFunctionLabels;

// Qt Test runs each private slot as its own test function. The slots only read constants and keep
// no state, so one can be run alone or moved without affecting the others.
class TestSharedKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storedValuesKeepSpacingAndCase()
    {
        // This label has a space after CAN and the next one has none. Making them uniform would
        // change a stored value.
        QCOMPARE(kBindingModeCanSignalName, QStringLiteral("CAN 信号名称"));
        QCOMPARE(kBindingModeCanSignal, QStringLiteral("CAN信号"));
        QCOMPARE(kCanAdapterVirtual, QStringLiteral("虚拟 CAN"));
        QCOMPARE(kCanAdapterSlcan, QStringLiteral("slcan"));
        // Rules out just the all-lower-case spelling; the exact text is tied to kAdapterSocketCan
        // in sameValuesAsTheReaders.
        QVERIFY(kCanAdapterSocketCan != QStringLiteral("socketcan"));
        QCOMPARE(kSlcanFlushBytes, QByteArray("\x0d\x0d\x0d"));
    }

    // Each pair holds one value under two names, so an edit to one side alone fails here.
    void sameValuesAsTheReaders()
    {
        QCOMPARE(kBindingModeNone, kParseModeUnbound);
        QCOMPARE(kBindingModeDataPoint, kParseModeDataPoint);
        QCOMPARE(kBindingModeKeyValue, kParseModeKeyValue);
        QCOMPARE(kBindingModeJsonPath, kParseModeJsonPath);
        QCOMPARE(kBindingModeHexBytes, kParseModeHexBytes);
        QCOMPARE(kBindingModeCanSignalName, kParseModeCanSignalName);
        QCOMPARE(kBindingModeCanSignal, kParseModeCanSignal);
        QCOMPARE(kAllCards, kBroadcastRoute);
        QCOMPARE(kCanAdapterZlg, kAdapterZlg);
        QCOMPARE(kCanAdapterPcan, kAdapterPcan);
        QCOMPARE(kCanAdapterSocketCan, kAdapterSocketCan);
        QCOMPARE(kCanAdapterSlcan, kAdapterSlcan);
        QCOMPARE(kCanAdapterVirtual, kAdapterVirtual);
        QCOMPARE(kIsoTpRoleListenOnly, kIsoTpRoleListen);
        // The extra parentheses keep the macro from splitting the braced list at its commas. List
        // equality also covers the order of the entries.
        QCOMPARE(kByteOrderLabels, (QStringList{kByteOrderBigEndian, kByteOrderLittleEndian}));
        QCOMPARE(kJsonNewlineOptions, catalogoptions::lineEndingOptions());
        QCOMPARE(kDisplayFormatLabels,
                 (QStringList{kDisplayFormatAuto, kDisplayFormatDecimal, kDisplayFormatHex, kDisplayFormatBinary}));
    }

    void listsFromTheEncoderTables()
    {
        // The order of static initialisation across source files is not fixed. A table filled too
        // late could leave this copy empty while the next check, made at run time, still passes.
        QCOMPARE(gEarlyModbusLabels, CommandEncoder::functionCodeLabels());
        QCOMPARE(kModbusFunctionLabels, CommandEncoder::functionCodeLabels());
        QCOMPARE(kModbusFunctionLabels.size(), 7);
        QCOMPARE(kModbusFunctionLabels.first(), QStringLiteral("01 读线圈"));
        QCOMPARE(kModbusFunctionLabels.last(), QStringLiteral("16 写多个寄存器"));
        // Selected by function code, not by position. Code 5 belongs here although its label names
        // a coil.
        QCOMPARE(kModbusRegisterFunctionLabels, CommandEncoder::functionCodeLabels({3, 4, 5, 6, 16}));
        QCOMPARE(kModbusRegisterFunctionLabels.first(), QStringLiteral("03 读保持寄存器"));
        QCOMPARE(kModbusWriteFunctionLabels,
                 (QStringList{QStringLiteral("05 写单线圈"), QStringLiteral("06 写单寄存器"),
                              QStringLiteral("16 写多个寄存器")}));
        QCOMPARE(kFieldDataTypeLabels, catalogoptions::fieldDataTypeNames());
        QCOMPARE(kFieldDataTypeLabels.first(), kFieldTypeHexString);
        // Past the leading hex string entry, both lists must agree in content and order.
        QCOMPARE(kFieldDataTypeLabels.mid(1), kHexDataTypeLabels);
    }

    void listShapes()
    {
        // The first option is skipped because it need not be an escape. The others hold a written
        // backslash sequence, not the control character itself.
        for (const QString &escape : kJsonNewlineOptions.mid(1)) {
            QVERIFY(escape.startsWith(QLatin1Char('\\')));
            QVERIFY(!escape.contains(QLatin1Char('\r')) && !escape.contains(QLatin1Char('\n')));
        }
        // Written out, \r\n takes four characters; the real pair would take two.
        QCOMPARE(kJsonNewlineOptions.at(1).size(), 4);
        QCOMPARE(kDefaultIsoTpPairs.split(QLatin1Char('\n')).size(), 3);
        QCOMPARE(kDefaultIsoTpPairs.size(), 24);
        // A trailing line feed would make split return a fourth, empty entry.
        QVERIFY(!kDefaultIsoTpPairs.endsWith(QLatin1Char('\n')));
        // Eight fits the automatic entry plus 0 to 6, though only the two ends are compared.
        QCOMPARE(kDecimalsOptions.size(), 8);
        QCOMPARE(kDecimalsOptions.first(), QStringLiteral("自动"));
        QCOMPARE(kDecimalsOptions.last(), QStringLiteral("6"));
        QCOMPARE(kLevelLabels, (QStringList{kLevelSuccess, kLevelInfo, kLevelWarning, kLevelError}));
        QCOMPARE(kCardParserOptions.first(), kParserFromProject);
        QCOMPARE(kReplyKeys.size(), 7);
        QCOMPARE(kCommandModeLabels.size(), 6);
        // name() gives lower-case #rrggbb without alpha, so a change in opacity would go
        // unnoticed.
        QCOMPARE(kSentColor.name(), QStringLiteral("#f9e2af"));
        QCOMPARE(kReceivedColor.name(), QStringLiteral("#a6e3a1"));
        QCOMPARE(kEventColor.name(), QStringLiteral("#74c7ec"));
        // Anchoring demands that the whole text match. Without it, "1p" could pass on its "p"
        // alone.
        QVERIFY(QRegularExpression(QRegularExpression::anchoredPattern(kTemplateVariablePattern)).match("p_1").hasMatch());
        QVERIFY(!QRegularExpression(QRegularExpression::anchoredPattern(kTemplateVariablePattern)).match("1p").hasMatch());
    }
};

// No GUI application is created; QColor is a plain value and works without one.
QTEST_GUILESS_MAIN(TestSharedKeys)
#include "tst_sharedkeys.moc"
