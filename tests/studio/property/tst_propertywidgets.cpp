// The panel's own editor widgets: the key edit that searches labels and writes keys, the
// decimal spin box without trailing zeros in three locales, the 64-bit Modbus integer field
// against Python's big integers, the problem label's height and plain text, the record key
// column's painting and editing, and the edit that commits when it loses the focus.
#include "core/catalog/propdef.h"
#include "kit/components/edit/editmenus.h"
#include "kit/components/menu/roundmenu.h"
#include "kit/components/view/itemviews.h"
#include "studio/property/propertyeditor.h"
#include "studio/property/propertywidgets.h"

#include <QCompleter>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QListWidget>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include "common/pythonoracle.h"
#include "common/testpaths.h"
#include "kit/kittest.h"

using namespace vtl;

namespace {

// "flow" has no label on purpose: wherever labels are shown or searched, such a key has to stand
// in for itself.
const QStringList kKeys{"T1", "P2", "flow"};
const QHash<QString, QString> kLabels{{"T1", "Outlet temperature"}, {"P2", "Pump pressure"}};

// The names are compared as text with the lines the Python script prints, so they must match its
// spelling exactly.
QString stateName(QValidator::State state)
{
    switch (state) {
    case QValidator::Invalid:
        return QStringLiteral("Invalid");
    case QValidator::Intermediate:
        return QStringLiteral("Intermediate");
    case QValidator::Acceptable:
        return QStringLiteral("Acceptable");
    }
    // Reached only for a value outside the three states. The empty name then equals none of the
    // expected ones.
    return QString();
}

// The menu rows of a kit menu, in order.
QStringList menuRows(SableQt::RoundMenu *menu)
{
    // The menu must contain a QListWidget, since the result of findChild is used unchecked. The
    // wildcard "*" matches every row, which lists the texts from top to bottom.
    QStringList texts;
    for (QListWidgetItem *row : menu->findChild<QListWidget *>()->findItems(QStringLiteral("*"), Qt::MatchWildcard))
        texts << row->text();
    return texts;
}

} // namespace

// The widgets are mostly driven directly, without a property panel around them. Tests that depend
// on focus, popups or painting first show a window and wait until it is exposed, because those
// events and sizes are not reliable before that.
class TestPropertyWidgets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Runs once before the first test, so no widget is created with the real desktop settings.
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    void keyEditRefillsOnlyWhatChanged()
    {
        BindingKeyEdit edit;
        edit.setKeys(kKeys, QStringLiteral("key"), kLabels);
        QCOMPARE(edit.count(), 3);
        edit.setFocus();
        edit.setText(QStringLiteral("te"));
        // setText leaves the cursor at the end, which is 2 here. Position 1 is therefore lost if
        // setKeys writes the text again, even with the same text.
        edit.setCursorPosition(1);
        // The spies are created after the setup, so they count only what the following setKeys
        // calls emit.
        QSignalSpy text(&edit, &QLineEdit::textChanged);
        QSignalSpy current(&edit, &SableQt::EditableComboBox::currentTextChanged);
        QSignalSpy index(&edit, &SableQt::EditableComboBox::currentIndexChanged);

        // Same keys and same labels: only the hint may change, and the items and the typed text
        // are left alone.
        edit.setKeys(kKeys, QStringLiteral("another hint"), kLabels);
        QCOMPARE(edit.placeholderText(), QStringLiteral("another hint"));
        QCOMPARE(edit.cursorPosition(), 1);
        QCOMPARE(text.count() + current.count() + index.count(), 0);

        // A new order rebuilds the items; what was typed stays, and nothing is announced.
        edit.setKeys({"flow", "T1", "P2"}, QStringLiteral("key"), kLabels);
        QCOMPARE(edit.itemText(0), QStringLiteral("flow"));
        QCOMPARE(edit.text(), QStringLiteral("te"));
        QCOMPARE(edit.cursorPosition(), 1);
        // "te" is not one of the keys, so no item is current although the text stays.
        QCOMPARE(edit.currentIndex(), -1);
        QCOMPARE(text.count() + current.count() + index.count(), 0);
        // A typed key among the new items is that item.
        edit.setText(QStringLiteral("P2"));
        edit.setKeys({"P2", "flow"}, QStringLiteral("key"), kLabels);
        // Found again by its text: "P2" is now the first of the two keys.
        QCOMPARE(edit.currentIndex(), 0);
        QCOMPARE(edit.text(), QStringLiteral("P2"));
        // Labels alone changing are a change too.
        edit.setKeys({"flow", "T1", "P2"}, QStringLiteral("key"), {{"flow", "Flow rate"}});
        // The completion model keeps the label under Qt::UserRole, next to the key itself. "P2"
        // moves to third place in this list, so the current index below follows it to 2.
        QCOMPARE(edit.completionModel()->item(0)->data(Qt::UserRole).toString(), QStringLiteral("Flow rate"));
        QCOMPARE(edit.text(), QStringLiteral("P2"));
        QCOMPARE(edit.currentIndex(), 2);
    }

    void keyEditCompletesByLabelAndWritesTheKey_data()
    {
        // The search runs over the labels, and over the key only where there is no label. "p" is
        // in both "Outlet temperature" and "Pump pressure", so it finds T1 and P2 but not "flow".
        // "T1" finds nothing because no label contains it.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("any part of a label, any case") << "TEMP" << QStringList{"T1"};
        QTest::newRow("a key without label by itself") << "flo" << QStringList{"flow"};
        QTest::newRow("a labelled key is not found by its key") << "T1" << QStringList{};
        QTest::newRow("several") << "p" << QStringList{"T1", "P2"};
    }
    void keyEditCompletesByLabelAndWritesTheKey()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        BindingKeyEdit edit;
        edit.setKeys(kKeys, QString(), kLabels);
        QCompleter *completer = edit.completer();
        QVERIFY(completer);
        // Setting the prefix filters the completion model without typing or opening a menu. Its
        // display text is the key, so the rows can be compared with keys although the match was
        // made on labels.
        completer->setCompletionPrefix(typed);
        QStringList keys;
        for (int row = 0; row < completer->completionModel()->rowCount(); ++row)
            keys << completer->completionModel()->index(row, 0).data().toString();
        QCOMPARE(keys, found);
    }

    void keyEditMenusShowLabels()
    {
        BindingKeyEdit edit;
        edit.setKeys(kKeys, QString(), kLabels);
        edit.resize(240, 32);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));

        // The drop-down shows labels; picking a row selects the key.
        QTest::mouseClick(edit.dropButton(), Qt::LeftButton);
        // The menu may appear only after the event loop has run, so the check is repeated until it
        // does.
        QTRY_VERIFY(edit.dropMenu());
        QCOMPARE(menuRows(edit.dropMenu()), (QStringList{"Outlet temperature", "Pump pressure", "flow"}));
        // The second row reads "Pump pressure", but the text that arrives in the edit is its key.
        edit.dropMenu()->menuActions().at(1)->trigger();
        QCOMPARE(edit.text(), QStringLiteral("P2"));

        // The completion menu too; choosing writes the key, never the label.
        edit.clear();
        edit.setFocus();
        // Real key events are sent here, since setting the text by program is not the same as a
        // user typing.
        QTest::keyClicks(&edit, QStringLiteral("outlet"));
        QTRY_VERIFY(edit.completerMenu() && edit.completerMenu()->isVisible());
        QCOMPARE(menuRows(edit.completerMenu()), QStringList{"Outlet temperature"});
        edit.completerMenu()->menuActions().constFirst()->trigger();
        QCOMPARE(edit.text(), QStringLiteral("T1"));
    }

    // Zeros may be dropped only after the decimal separator, and the separator goes too when
    // nothing is left behind it: 2.000 becomes "2". With no decimals there is no separator, and
    // trimming blindly would turn "100" into "1". German covers the comma as separator.
    void compactSpinBoxDropsTrailingZeros_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        const QLocale c = QLocale::c();
        const QLocale german(QLocale::German, QLocale::Germany);
        const QLocale chinese(QLocale::Chinese, QLocale::China);
        QTest::newRow("C 1.500") << c << 3 << 1.5 << "1.5";
        QTest::newRow("C -0.250") << c << 3 << -0.25 << "-0.25";
        QTest::newRow("C 2.000") << c << 3 << 2.0 << "2";
        QTest::newRow("C 0.000") << c << 3 << 0.0 << "0";
        QTest::newRow("C 0.125 keeps its digits") << c << 3 << 0.125 << "0.125";
        QTest::newRow("C 10.500 keeps the zero before the point") << c << 3 << 10.5 << "10.5";
        QTest::newRow("C no decimals: nothing to trim") << c << 0 << 100.0 << "100";
        QTest::newRow("German 1,500") << german << 3 << 1.5 << "1,5";
        QTest::newRow("German -0,250") << german << 3 << -0.25 << "-0,25";
        QTest::newRow("German 2,000") << german << 3 << 2.0 << "2";
        QTest::newRow("German no decimals") << german << 0 << 10.0 << "10";
        QTest::newRow("Chinese 1.500") << chinese << 3 << 1.5 << "1.5";
        QTest::newRow("Chinese -0.250") << chinese << 3 << -0.25 << "-0.25";
    }
    void compactSpinBoxDropsTrailingZeros()
    {
        QFETCH(QLocale, locale);
        QFETCH(int, decimals);
        QFETCH(double, value);
        QFETCH(QString, text);
        // The decimal editor of a plain decimal property is the panel's compact spin box.
        PropertyEditor panel;
        const PropDef definition = makeRealPropDef(QStringLiteral("ratio"), QStringLiteral("比例"), 0, -100, 1000);
        // The box is taken from createEditor so that the test covers the widget the panel really
        // hands out. The callback ignores its value, because only the conversion between value and
        // text is tested.
        auto *box = qobject_cast<QDoubleSpinBox *>(panel.createEditor(definition, value, [](const QJsonValue &) {}));
        QVERIFY(box);
        QCOMPARE(box->decimals(), 3);
        // Locale and decimals must be set before the text is asked for, since both decide what
        // textFromValue produces.
        box->setLocale(locale);
        box->setDecimals(decimals);
        QCOMPARE(box->textFromValue(value), text);
        // What it shows reads back as the value.
        QCOMPARE(box->valueFromText(text), value);
    }

    void modbusIntegersAgreeWithPythonsBigIntegers()
    {
        const QStringList types{"uint16", "int16", "uint32", "int32", "uint64", "int64"};
        // For the ranges of the six types, the list holds limits together with the number just
        // beyond, such as 65535 and 65536. The rest are lone signs, leading zeros, numbers beyond
        // 64 bits and texts that are not plain decimal integers.
        QStringList texts{"",
                          "+",
                          "-",
                          "0",
                          "-0",
                          "+0",
                          "-5",
                          "007",
                          "65535",
                          "65536",
                          "-32768",
                          "-32769",
                          "4294967295",
                          "4294967296",
                          "-2147483648",
                          "-2147483649",
                          "18446744073709551615",
                          "18446744073709551616",
                          "9223372036854775807",
                          "9223372036854775808",
                          "-9223372036854775808",
                          "-9223372036854775809",
                          "+18446744073709551615",
                          "000000000000000000000000000001",
                          "99999999999999999999999999999999",
                          "1e3",
                          " 5",
                          "5 ",
                          "1.5",
                          "0x10",
                          "--1",
                          "+-1"};
        // The fixed seed gives the same 300 texts on each run, so a failure can be repeated.
        QRandomGenerator random(20240611);
        for (int i = 0; i < 300; ++i) {
            QString text;
            // Of the four values, 0 gives a minus, 1 a plus, and 2 and 3 no sign.
            const int sign = random.bounded(4);
            text += sign == 0 ? QStringLiteral("-") : sign == 1 ? QStringLiteral("+") : QString();
            // 0 to 21 digits. The largest uint64 has 20, so the longest texts can go past it, and
            // length 0 leaves a lone sign or an empty text.
            const int length = random.bounded(22);
            for (int d = 0; d < length; ++d)
                text += QChar(u'0' + random.bounded(10));
            texts << text;
        }
        QJsonArray request;
        QStringList ours;
        // The request and our answers grow in the same step, so one index means the same type and
        // text in both. Six types with 32 fixed and 300 random texts make 1992 pairs.
        for (const QString &type : types) {
            const ModbusIntegerValidator validator(type);
            for (const QString &text : std::as_const(texts)) {
                request.append(QJsonArray{type, text});
                // validate() takes the text and the position by reference and may change them. The
                // copy keeps the shared list as it was for the next type.
                QString input = text;
                int position = int(input.size());
                ours << stateName(validator.validate(input, position));
            }
        }
        QStringList expected;
        QString error;
        // All pairs go to the script in one JSON array, so Python is started once and not once for
        // each pair.
        QVERIFY2(vtltest::runOracleScript(vtltest::sourcePath("tests/studio/property/data/modbus_integer_oracle.py"),
                                          QJsonDocument(request).toJson(QJsonDocument::Compact), &expected, &error),
                 qPrintable(error));
        // Must come before the loop, which reads both lists with the same index.
        QCOMPARE(expected.size(), ours.size());
        for (qsizetype i = 0; i < ours.size(); ++i) {
            const QJsonArray item = request.at(i).toArray();
            QVERIFY2(ours.at(i) == expected.at(i), qPrintable(QStringLiteral("%1 \"%2\": ours %3, python %4")
                                                                  .arg(item.at(0).toString(), item.at(1).toString(),
                                                                       ours.at(i), expected.at(i))));
        }
    }

    void modbusIntegerEdgesNamedOnce_data()
    {
        // The state is stored as an int and compared as one. A minus is Invalid for uint64 at
        // once, even before a zero, while int64 accepts "-0". A number that is too large, such as
        // 2^64, is only Intermediate, so the field doesn't refuse the digit outright.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("state");
        QTest::newRow("uint64 lone plus") << "uint64" << "+" << int(QValidator::Intermediate);
        QTest::newRow("uint64 -5") << "uint64" << "-5" << int(QValidator::Invalid);
        QTest::newRow("uint64 -0") << "uint64" << "-0" << int(QValidator::Invalid);
        QTest::newRow("uint64 2^64-1") << "uint64" << "18446744073709551615" << int(QValidator::Acceptable);
        QTest::newRow("uint64 2^64") << "uint64" << "18446744073709551616" << int(QValidator::Intermediate);
        QTest::newRow("uint64 empty") << "uint64" << "" << int(QValidator::Intermediate);
        QTest::newRow("int64 lone minus") << "int64" << "-" << int(QValidator::Intermediate);
        QTest::newRow("int64 -0") << "int64" << "-0" << int(QValidator::Acceptable);
    }
    void modbusIntegerEdgesNamedOnce()
    {
        QFETCH(QString, type);
        QFETCH(QString, text);
        QFETCH(int, state);
        ModbusIntegerValidator validator(type);
        QCOMPARE(validator.dataType(), type);
        int position = 0;
        QCOMPARE(int(validator.validate(text, position)), state);
    }

    void problemLabelFitsItsTextAndKeepsItsHeight()
    {
        QWidget host;
        auto *label = new ProblemLabel(&host);
        label->setFixedWidth(160);
        host.resize(400, 400);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        label->setProblemText(QStringLiteral("短"));
        // The height of a single short line is the measure for the wrapped text below.
        const int oneLine = label->height();
        const QString longText = QStringLiteral("连接 plc-east 与收发模式不匹配，请选择启用 Modbus RTU、ASCII 或 TCP 的连接后再试");
        label->setProblemText(longText);
        const int narrow = label->height();
        // At a width of 160 the long text must wrap to at least three times the height of one
        // line, which a label that ignores its width would not reach.
        QVERIFY2(narrow >= 3 * oneLine, qPrintable(QString::number(narrow)));

        // Emptied, it keeps its height (the row rules hide the row instead).
        label->setProblemText(QString());
        QCOMPARE(label->height(), narrow);

        // Wider, it shrinks again.
        label->setProblemText(longText);
        label->setFixedWidth(2000);
        // The new height may follow the change of width only after events have run, so it is
        // polled.
        QTRY_VERIFY(label->height() < narrow);

        // Even a sliver measures with a width of 1 and grows instead of failing.
        label->setFixedWidth(10);
        QTRY_VERIFY(label->height() > narrow);
    }

    void problemLabelShowsMarkupAsText()
    {
        ProblemLabel label;
        // Holds both tags and an entity. Read as rich text, the tags would vanish and "&amp;"
        // would turn into a single character.
        label.setProblemText(QStringLiteral("<b>设备</b> &amp; 报文"));
        QCOMPARE(label.textFormat(), Qt::PlainText);
        QCOMPARE(label.text(), QStringLiteral("<b>设备</b> &amp; 报文"));
        QVERIFY(label.wordWrap());
        QCOMPARE(label.lightColor(), QColor(196, 43, 28));
        QCOMPARE(label.darkColor(), QColor(255, 153, 164));
        // Drawn in that red: some pixel of the grab is clearly red.
        label.resize(260, 40);
        const QImage image = kittest::grabOf(label);
        bool red = false;
        // Both loops stop at the first red pixel.
        for (int y = 0; y < image.height() && !red; ++y) {
            for (int x = 0; x < image.width() && !red; ++x) {
                const QColor c = image.pixelColor(x, y);
                // The light colour (196, 43, 28) passes these limits. The dark one (255, 153, 164)
                // doesn't, because its green and blue are above 110, so the label has to be drawn
                // in its light colour here.
                red = c.red() > 150 && c.green() < 110 && c.blue() < 110;
            }
        }
        QVERIFY(red);
    }

    void recordKeyColumnEditsKeysAndPaintsLikeItsNeighbours()
    {
        // All four cells hold the same text and both columns get the same width, so the key column
        // and its neighbour can be compared pixel by pixel. "T1" has a label, so painting the
        // label instead of the key would show as well.
        SableQt::TableWidget table;
        table.setColumnCount(2);
        table.setRowCount(2);
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 2; ++column)
                table.setItem(row, column, new QTableWidgetItem(QStringLiteral("T1")));
        }
        table.setColumnWidth(0, 120);
        table.setColumnWidth(1, 120);
        // A view doesn't take ownership of a delegate set for a column. The table is passed as the
        // parent so that the delegate is deleted with it.
        auto *delegate = new RecordFieldDelegate(kKeys, kLabels, &table);
        table.setItemDelegateForColumn(0, delegate);
        QCOMPARE(delegate->parent(), &table);
        table.resize(300, 160);
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table));
        // Row 1 is selected and row 0 is marked as hovered below, so the two rows compare two
        // different states.
        table.selectRow(1);
        // The table's own delegate keeps the hovered row: only a delegate that hands its
        // painting over shows it in the key column too.
        table.itemDelegate()->setHoverRow(0);
        table.viewport()->update();

        const QImage image = kittest::grabOf(*table.viewport());
        for (int row = 0; row < 2; ++row) {
            const QRect first = table.visualRect(table.model()->index(row, 0));
            const QRect second = table.visualRect(table.model()->index(row, 1));
            QCOMPARE(first.size(), second.size());
            // The inner part of each cell: the row's outer edges carry the row's rounded ends.
            const QRect inner = QRect(QPoint(0, 0), first.size()).adjusted(12, 2, -12, -2);
            QCOMPARE(image.copy(inner.translated(first.topLeft())), image.copy(inner.translated(second.topLeft())));
        }

        // Called directly and not through the view, so the view doesn't know this editor and the
        // test deletes it at the end.
        QWidget *editor = delegate->createEditor(table.viewport(), QStyleOptionViewItem(), table.model()->index(0, 0));
        auto *keys = dynamic_cast<BindingKeyEdit *>(editor);
        QVERIFY(keys);
        QCOMPARE(keys->keys(), kKeys);
        QCOMPARE(keys->placeholderText(), QString());
        delegate->setEditorData(editor, table.model()->index(0, 0));
        QCOMPARE(keys->text(), QStringLiteral("T1"));
        // The text has spaces in front and a space and a tab behind, which must not reach the
        // model. The key is not in the list either: the column accepts keys it doesn't know.
        keys->setText(QStringLiteral("  Pump.speed \t"));
        delegate->setModelData(editor, table.model(), table.model()->index(0, 0));
        QCOMPARE(table.item(0, 0)->text(), QStringLiteral("Pump.speed"));
        // An invalid index has no text, so the editor must be emptied and not keep what it showed
        // before.
        delegate->setEditorData(editor, QModelIndex());
        QCOMPARE(keys->text(), QString());
        delete editor;
    }

    void focusOutEditCommitsOnEveryFocusLoss()
    {
        QWidget host;
        auto *edit = new CommitOnFocusOutEdit(&host);
        auto *other = new QLineEdit(&host);
        other->move(0, 120);
        int commits = 0;
        // The callback is a member that can be assigned; here it only counts the calls.
        edit->commit = [&commits] { ++commits; };
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Focus events are delivered only in the active window, so without this setFocus() might
        // not cause a focus loss.
        QApplication::setActiveWindow(&host);
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("Page"));
        // Typing alone must not commit; only the focus moving to the other edit does.
        QCOMPARE(commits, 0);
        other->setFocus();
        QCOMPARE(commits, 1);
        // Also when nothing changed.
        edit->setFocus();
        // No key was pressed since the last commit, yet leaving the edit counts again. A commit
        // handler must therefore cope with a value that has not changed.
        other->setFocus();
        QCOMPARE(commits, 2);
    }
};

// Provides main() with a QApplication and runs the private slots in the order they are declared.
QTEST_MAIN(TestPropertyWidgets)
#include "tst_propertywidgets.moc"
