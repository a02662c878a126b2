// Row makers, row copies with help, description and visibility, and the entry record.
#include "core/catalog/widgetmeta.h"

#include <QTest>

using namespace vtl;

namespace {

// Checks the functions that build PropDef rows, the copies that add help, description or a
// visibility rule, and the WidgetMeta record that holds the rows. Rows go from a maker through the
// with... functions into a WidgetMeta, whose isPropVisible then judges a row against a JSON object
// of properties. isBare tells whether a row's optional fields are all unset, leaving out the kind
// and default that makers fill in. Slots build their own rows and share no state.
bool isBare(const PropDef &row)
{
    // The limits are tested for presence, not value, so a minimum of 0 counts as set.
    return row.options.isEmpty() && !row.minimum && !row.maximum && row.description.isEmpty()
        && row.helpTopic.isEmpty() && row.columns.isEmpty() && row.visibleWhenKey.isEmpty()
        && row.visibleWhenValues.isEmpty() && !row.visibleWhenNot && !row.isValue;
}

} // namespace

class TestPropDefRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void makersFillOnlyWhatTheyTake()
    {
        const PropDef text = makePropDef("k", "标签", QString());
        QCOMPARE(text.kind, PropKind::Text);
        QVERIFY(text.defaultValue.isString()); // empty text, not null
        QVERIFY(isBare(text));

        const PropDef integer = makeIntPropDef("n", "n", 8, 0, 10);
        QCOMPARE(integer.kind, PropKind::Integer);
        // JSON has a single number type, but QJsonValue remembers whether it was given an integer.
        // LongLong shows that 8 was stored as one; a double would come back as Double.
        QCOMPARE(integer.defaultValue.toVariant().typeId(), QMetaType::LongLong);
        QCOMPARE(*integer.minimum, 0.0);
        QCOMPARE(*integer.maximum, 10.0);

        const PropDef real = makeRealPropDef("r", "r", 2.5, -1, 1e12);
        QCOMPARE(real.kind, PropKind::Decimal);
        QCOMPARE(real.defaultValue, QJsonValue(2.5));
        QCOMPARE(*real.maximum, 1e12);

        const PropDef sw = makeSwitchPropDef("s", "s", true);
        QCOMPARE(sw.kind, PropKind::Switch);
        QCOMPARE(sw.defaultValue, QJsonValue(true));
        QVERIFY(isBare(sw));

        const PropDef choice = makeChoicePropDef("c", "c", "b", {"a", "b"});
        QCOMPARE(choice.kind, PropKind::Choice);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(choice.options, (QStringList{"a", "b"}));

        QCOMPARE(makeTextBlockPropDef("t", "t", "x\ny").kind, PropKind::MultilineText);
        const PropDef command = makeCommandPropDef("command", "发送内容");
        QCOMPARE(command.kind, PropKind::SendContent);
        // The maker takes no default and must store empty text. A JSON null would not compare
        // equal to it.
        QCOMPARE(command.defaultValue, QJsonValue(QString()));

        const PropDef list = makeRecordListPropDef("l", "l", QJsonArray(), {{"a", "A"}, {"b", "B"}});
        QCOMPARE(list.kind, PropKind::Structured);
        QCOMPARE(list.columns.size(), 2);
        // Each column is a pair whose first part is the key, and the pairs keep the order they
        // were given in.
        QCOMPARE(list.columns.at(1).first, QStringLiteral("b"));

        // The trailing argument marks the row as a value. The bare text row above, made without
        // it, has the flag off.
        QVERIFY(makePropDef("v", "v", "0", true).isValue);
        QVERIFY(makeRealPropDef("v", "v", 0, 0, 1, true).isValue);
        // The older names make the same rows.
        QCOMPARE(makeDecimalPropDef("r", "r", 2.5, -1, 1e12).kind, PropKind::Decimal);
        QCOMPARE(makeMultilinePropDef("t", "t", "x").kind, PropKind::MultilineText);
        QCOMPARE(makeSendContentPropDef("c", "c").kind, PropKind::SendContent);
    }

    void copiesKeepWhatTheyDoNotSet()
    {
        // Each call returns a new row with one more field set, so calls nest in any order. Help
        // and description are set first here to see whether the rule below drops them.
        const PropDef base = withDescription(withHelpTopic(makePropDef("k", "l", "d"), "topic"), "why");
        const PropDef ruled = withVisibilityRule(base, "mode", {QStringLiteral("x")}, true);
        QCOMPARE(ruled.helpTopic, QStringLiteral("topic"));
        QCOMPARE(ruled.description, QStringLiteral("why"));
        QCOMPARE(ruled.visibleWhenKey, QStringLiteral("mode"));
        QVERIFY(ruled.visibleWhenNot);
        QVERIFY(base.visibleWhenKey.isEmpty()); // the source is untouched
        QCOMPARE(withVisibleWhen(base, "m", {1}, false).visibleWhenValues, (QList<QJsonValue>{1}));

        QList<PropDef> rows;
        // This overload takes the list first and appends the finished row, so the order of calls
        // is the order of rows.
        withDescription(rows, makePropDef("a", "a", ""), "first");
        withDescription(rows, makePropDef("b", "b", ""), "second");
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(1).description, QStringLiteral("second"));
    }

    // A row is shown when "the value is in the list" differs from hideOnMatch. With list a and the
    // flag off, mode a gives true against false and is shown; with the flag on, true against true
    // hides it.
    void visibilityRules_data()
    {
        QTest::addColumn<QList<QJsonValue>>("values");
        QTest::addColumn<bool>("hideOnMatch");
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<bool>("shown");
        QTest::newRow("shown on match") << QList<QJsonValue>{"a"} << false << QJsonObject{{"mode", "a"}} << true;
        QTest::newRow("hidden otherwise") << QList<QJsonValue>{"a"} << false << QJsonObject{{"mode", "b"}} << false;
        QTest::newRow("hidden on match") << QList<QJsonValue>{"a"} << true << QJsonObject{{"mode", "a"}} << false;
        // Values compare as JSON, type included, so "1" does not match 1 and the row stays hidden.
        QTest::newRow("text 1 is not the number 1")
            << QList<QJsonValue>{"1"} << false << QJsonObject{{"mode", 1}} << false;
        // Nothing matches an empty list, so the flag alone decides: false against true shows the
        // row, and in the next case false against false hides it.
        QTest::newRow("empty list with the flag never hides")
            << QList<QJsonValue>{} << true << QJsonObject{{"mode", "a"}} << true;
        QTest::newRow("empty list without the flag always hides")
            << QList<QJsonValue>{} << false << QJsonObject{{"mode", "a"}} << false;
        // With no stored value, the default of the "mode" row stands in. It is "dflt" in the
        // record built by visibilityRules, so the two must be changed together.
        QTest::newRow("absent key takes the default")
            << QList<QJsonValue>{"dflt"} << false << QJsonObject() << true;
        // The key is present, so the default is not used; null does not match "dflt" and the row
        // is hidden.
        QTest::newRow("null is a stored value")
            << QList<QJsonValue>{"dflt"} << false << QJsonObject{{"mode", QJsonValue::Null}} << false;
    }

    void visibilityRules()
    {
        QFETCH(QList<QJsonValue>, values);
        QFETCH(bool, hideOnMatch);
        QFETCH(QJsonObject, properties);
        QFETCH(bool, shown);
        // The first row supplies the key and default that the rule on the second refers to. The
        // checks below pick them by index, so their order counts.
        const WidgetMeta m(QStringLiteral("T"), QStringLiteral("t"), 0, QStringLiteral("i"), 40, 40,
                           {makePropDef("mode", "m", "dflt"),
                            withVisibilityRule(makePropDef("x", "x", ""), "mode", values, hideOnMatch)});
        QCOMPARE(m.isPropVisible(m.props.at(1), properties), shown);
        QVERIFY(m.isPropVisible(m.props.at(0), properties)); // no rule: always shown
    }

    void ruleOnAKeyTheTypeLacksComparesNull()
    {
        const WidgetMeta m(QStringLiteral("T"), QStringLiteral("t"), 0, QStringLiteral("i"), 40, 40,
                           {withVisibilityRule(makePropDef("x", "x", ""), "gone",
                                               {QJsonValue(QJsonValue::Null)}, false)});
        // Neither a property nor a row supplies "gone", so null is compared and matches the null
        // in the list.
        QVERIFY(m.isPropVisible(m.props.at(0), {}));
        // A stored 0 is not null, so the same rule now hides the row.
        QVERIFY(!m.isPropVisible(m.props.at(0), {{"gone", 0}}));
    }

    void entryRecordDefaults()
    {
        const WidgetMeta plain;
        QCOMPARE(plain.defaultWidth, 120);
        QCOMPARE(plain.defaultHeight, 40);
        QCOMPARE(plain.minWidth, 30);
        QCOMPARE(plain.minHeight, 20);
        QVERIFY(plain.resizable);
        QVERIFY(!plain.container);
        // The empty braces are the rows; 5 and 6 after them are the minimum width and height, and
        // the final true makes the entry a container. Resizable is not passed and keeps its
        // default.
        const WidgetMeta made = makeWidgetMeta("T", "t", 3, "i", 50, 60, {}, 5, 6, true);
        QCOMPARE(made.category, 3);
        QCOMPARE(made.minHeight, 6);
        QVERIFY(made.container);
        QVERIFY(made.resizable);
    }

    void sharedOptionLists()
    {
        // Comparing whole lists fixes wording and order alike, so inserting or moving an option
        // fails here.
        QCOMPARE(commandModeOptions(), (QStringList{"文本", "HEX", "CAN"}));
        QCOMPARE(triggerModeOptions(), (QStringList{"单击发送", "按住点动", "按下即发"}));
        QCOMPARE(isoTpPaddingOptions(), (QStringList{"0xCC", "0xFF", "0x00", "0xAA", "不填充"}));
    }
};

QTEST_GUILESS_MAIN(TestPropDefRows)
#include "tst_propdefrows.moc"
