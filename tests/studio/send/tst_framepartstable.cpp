// The send template as text and as a table of parts: the two views carry the same
// template, HEX literals come back normalised once and stay, anything that is not HEX
// stays as typed, and the text follows the inputs as they are added and renamed.
#include "kit/components/buttons/buttonvariants.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/textedit.h"
#include "kit/components/menu/roundmenu.h"
#include "kit/components/navigation/pivot.h"
#include "kit/components/view/itemviews.h"
#include "studio/previews/commandinputseditor.h"
#include "studio/send/frametemplateeditor.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>

#include "sendtestkit.h"

using namespace vtl;
using namespace sendtest;

using Part = FrameTemplateEditor::FramePart;
// QFETCH carries the list through QVariant, which needs this declaration. It has to stand at
// global scope, before the first use of the type in a data column.
Q_DECLARE_METATYPE(QList<Part>)

namespace {

// Reads a cell by what it is built from: a combo box gives its current text, a stack the text of
// the page on top, where page 0 is a line edit and page 1 a label. The casts are unchecked, so
// they hold only while the pages keep that order. A missing cell and one of another make both give
// an empty string.
QString cellText(QTableWidget *table, int row, int column)
{
    QWidget *cell = table->cellWidget(row, column);
    if (!cell)
        return QString();
    if (auto *combo = cell->findChild<SableQt::ComboBox *>())
        return combo->currentText();
    if (auto *stack = cell->findChild<QStackedWidget *>()) {
        if (stack->currentIndex() == 0)
            return static_cast<QLineEdit *>(stack->widget(0))->text();
        return static_cast<QLabel *>(stack->widget(1))->text();
    }
    return QString();
}

// Packs the enabled state of the three row buttons into one string, so a single comparison covers
// them and a failure shows all three. "U-X" means up and delete are enabled and down is not.
QString partButtons(const FrameTemplateEditor &e)
{
    return QString::fromLatin1("%1%2%3")
        .arg(e.partUpButton->isEnabled() ? 'U' : '-')
        .arg(e.partDownButton->isEnabled() ? 'D' : '-')
        .arg(e.partDeleteButton->isEnabled() ? 'X' : '-');
}

// Renames a variable the way a user would, through its line edit. The text alone is not enough to
// find the edit, since another cell could hold the same word, so the accessible name is checked
// too.
void renameVariable(CommandInputsEditor *editor, const QString &from, const QString &to)
{
    for (QLineEdit *edit : editor->findChildren<QLineEdit *>()) {
        if (edit->text() == from && edit->accessibleName() == QStringLiteral("模板变量")) {
            edit->setText(to);
            // setText() does not emit editingFinished(), so the signal is emitted by hand to
            // commit the name.
            Q_EMIT edit->editingFinished();
            // Leaves after the first match, so the other pointers in the list are not touched once
            // the editor has reacted to the rename.
            return;
        }
    }
    // QFAIL returns from this helper only. The calling test is marked as failed but runs on to its
    // next line.
    QFAIL("no variable cell");
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot of the same name
// ending in _data. Each test opens an editor of its own, so they can run alone or in any order.
class TestFramePartsTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textToParts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("signalMode");
        QTest::addColumn<QList<Part>>("parts");
        QTest::addColumn<QString>("back");

        // A part is written as signal, source, fixed value. Here the bytes give {"", "", "AA55"}
        // and the placeholder {"", "p1", ""}; a HEX part never has a signal. The pair of quotes
        // shows which of source and value is in use.
        QTest::newRow("bytes and an input") << "AA55{p1}" << false
                                            << QList<Part>{{"", "", "AA55"}, {"", "p1", ""}} << "AA 55 {p1}";
        // The parsed parts still hold "aa55" and "0d": upper case and the space between bytes come
        // in when the parts are written back to text, not when they are read.
        QTest::newRow("lower-case HEX is normalised")
            << "aa55 {p1} 0d" << false << QList<Part>{{"", "", "aa55"}, {"", "p1", ""}, {"", "", "0d"}}
            << "AA 55 {p1} 0D";
        QTest::newRow("not HEX stays as typed") << "AX {p1}" << false << QList<Part>{{"", "", "AX"}, {"", "p1", ""}}
                                                << "AX {p1}";
        QTest::newRow("empty") << "" << false << QList<Part>{} << "";
        // In signal mode the name before "=" becomes the signal. Spaces around the name and value
        // are dropped, so "Gear = 3" comes back as "Gear=3".
        QTest::newRow("signals") << "Speed={p1}, Gear = 3" << true
                                 << QList<Part>{{"Speed", "p1", ""}, {"Gear", "", "3"}} << "Speed={p1},Gear=3";
        // Semicolons and line breaks separate items as commas do, and empty items between them
        // vanish. Writing back uses commas alone, so the original separators are not kept.
        QTest::newRow("signal separators and blank items")
            << "A=1;\n;B={x}\n" << true << QList<Part>{{"A", "", "1"}, {"B", "x", ""}} << "A=1,B={x}";
        QTest::newRow("an item without a signal") << "{p1}" << true << QList<Part>{{"", "p1", ""}} << "{p1}";
        // A value becomes a source only if it is exactly one placeholder. "{p1}0" has a trailing
        // 0, so the whole string is kept as a fixed value and the source stays empty.
        QTest::newRow("a signal value with more than a variable is fixed")
            << "Speed={p1}0" << true << QList<Part>{{"Speed", "", "{p1}0"}} << "Speed={p1}0";
    }

    void textToParts()
    {
        QFETCH(QString, text);
        QFETCH(bool, signalMode);
        QFETCH(QList<Part>, parts);
        QFETCH(QString, back);
        QCOMPARE(parseTemplateParts(text, signalMode), parts);
        const QString once = templateTextOfParts(parts, signalMode);
        QCOMPARE(once, back);
        // One normalisation, then the round trip is stable.
        QCOMPARE(templateTextOfParts(parseTemplateParts(once, signalMode), signalMode), once);
    }

    void tableAndTextCarryTheSameTemplate()
    {
        const Editor e = openEditor({{"commandMode", "HEX"}, {"commandTemplate", "AA55{value}"}});
        // HEX mode opens in the table view. "AA55{value}" splits into two rows, a fixed one and an
        // input.
        QVERIFY(e->partsTableShown());
        QCOMPARE(e->partsTable->rowCount(), 2);
        QCOMPARE(cellText(e->partsTable, 0, 1), QStringLiteral("AA55"));
        // The widget has no commandInputs, and {value} is still taken as a source: it is the
        // implicit input.
        QCOMPARE(e->tableParts().at(1).source, QStringLiteral("value"));
        QCOMPARE(e->templateText(), QStringLiteral("AA 55 {value}"));
        // The two tools exclude each other: the row toolbar belongs to the table and the variable
        // button to the text view. The checks below expect them to swap.
        QVERIFY(!e->partsToolbar->isHidden());
        QVERIFY(e->insertVariableButton->isHidden());

        e->toggleTemplateView();
        QCOMPARE(e->templateTextEdit->toPlainText(), QStringLiteral("AA 55 {value}"));
        // The button names the view it leads to, not the one on show: it reads 字段编辑 over the text
        // and 模板文本 over the table.
        QCOMPARE(e->viewToggle->text(), QStringLiteral("字段编辑"));
        QVERIFY(e->partsToolbar->isHidden());
        QVERIFY(!e->insertVariableButton->isHidden());
        e->templateTextEdit->setPlainText(QStringLiteral("01 {value} ax"));
        // Going back to the table parses the edited text anew: "01", {value} and "ax" make three
        // rows, where there were two before.
        e->toggleTemplateView();
        QCOMPARE(e->viewToggle->text(), QStringLiteral("模板文本"));
        QCOMPARE(e->partsTable->rowCount(), 3);
        QCOMPARE(e->templateText(), QStringLiteral("01 {value} ax"));
        // The normalised template counts as a change.
        QCOMPARE(e->collectChanges().value("commandTemplate").toString(), QStringLiteral("01 {value} ax"));
    }

    void addingParts()
    {
        const Editor e = openEditor({{"commandMode", "HEX"}, {"commandTemplate", ""}});
        // Blank templates are generated: the table starts with the implicit input.
        QCOMPARE(e->templateText(), QStringLiteral("{value}"));
        // No row was selected by the test, so this also relies on the editor opening with its
        // first row current.
        e->removeCurrentPart();
        QCOMPARE(e->partsTable->rowCount(), 0);
        QCOMPARE(partButtons(*e.dialog), QStringLiteral("---"));
        e->addInputPart();
        // With no inputs configured, a new input part falls back to the implicit "value" rather
        // than an empty source.
        QCOMPARE(e->tableParts(), (QList<Part>{{"", "value", ""}}));
        e->addFixedPart();
        // The new row becomes current with the cursor in column 1, the value cell, ready for
        // typing. As the last of two rows it can go up but not down.
        QCOMPARE(e->partsTable->currentRow(), 1);
        QCOMPARE(e->partsTable->currentColumn(), 1);
        QCOMPARE(e->partsTable->rowCount(), 2);
        QCOMPARE(partButtons(*e.dialog), QStringLiteral("U-X"));
    }

    void addInputTakesTheFirstUnusedInput()
    {
        const Editor e = openEditor({{"commandMode", "HEX"},
                                     {"commandInputs", QJsonArray{input("a", "p1"), input("b", "p2")}},
                                     {"commandTemplate", "{p1}"}});
        // p1 is already in the template, so p2 is the first unused input. After that both are
        // used, and the next call starts again from the first, p1.
        e->addInputPart();
        QCOMPARE(e->tableParts().last().source, QStringLiteral("p2"));
        e->addInputPart();
        QCOMPARE(e->tableParts().last().source, QStringLiteral("p1"));
        // The value cell names the input's data type.
        QCOMPARE(cellText(e->partsTable, 1, 1), QStringLiteral("uint16"));
    }

    void unknownSourcesAndSignalsStay()
    {
        const Editor hex = openEditor({{"commandMode", "HEX"}, {"commandTemplate", "01 {gone}"}});
        // {gone} matches no input. Both cells show the placeholder itself, and the text is written
        // back unchanged, so opening a widget does not lose a reference to a removed input.
        QCOMPARE(cellText(hex->partsTable, 1, 0), QStringLiteral("{gone}"));
        QCOMPARE(cellText(hex->partsTable, 1, 1), QStringLiteral("{gone}"));
        QCOMPARE(hex->templateText(), QStringLiteral("01 {gone}"));

        // The source is passed so that the editor has real signals to offer. A name outside them
        // must survive in the row and in the text.
        const Editor can = openEditor({{"commandMode", "CAN"}, {"canId", "Engine"}, {"command", "Nope=1,Speed=2"}},
                                      plant(), {canSource()});
        QCOMPARE(can->tableParts().first().signal, QStringLiteral("Nope"));
        QCOMPARE(can->templateText(), QStringLiteral("Nope=1,Speed=2"));
    }

    void movingAndDeletingRows()
    {
        const Editor e = openEditor({{"commandMode", "HEX"}, {"commandTemplate", "01 {value} 02"}});
        QCOMPARE(e->partsTable->rowCount(), 3);
        e->partsTable->setCurrentCell(0, 0);
        QCOMPARE(partButtons(*e.dialog), QStringLiteral("-DX"));
        // The first row has nowhere to go, so the call changes nothing. moveArt is checked
        // directly, without the disabled button; the same holds for the last row and movePart(1)
        // below.
        e->movePart(-1);
        QCOMPARE(e->templateText(), QStringLiteral("01 {value} 02"));
        e->partsTable->setCurrentCell(2, 0);
        QCOMPARE(partButtons(*e.dialog), QStringLiteral("U-X"));
        e->movePart(1);
        QCOMPARE(e->templateText(), QStringLiteral("01 {value} 02"));
        e->movePart(-1);
        QCOMPARE(e->templateText(), QStringLiteral("01 02 {value}"));
        // The selection travels with the moved part: "02" went from row 2 to row 1. Deleting it
        // then brings {value} up into row 1, which stays current.
        QCOMPARE(e->partsTable->currentRow(), 1);
        e->removeCurrentPart();
        QCOMPARE(e->templateText(), QStringLiteral("01 {value}"));
        QCOMPARE(e->partsTable->currentRow(), 1);
    }

    void defaultTemplates_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<bool>("withCan");
        QTest::addColumn<QString>("expected");

        const QJsonArray two{input("speedBox", "p1"), input("modeBox", "p2")};
        QTest::newRow("text") << QJsonObject{{"commandMode", "文本"}, {"commandInputs", two}} << false << "p1={p1},p2={p2}";
        // The placeholders stand without quotes, so a numeric input yields a JSON number.
        QTest::newRow("JSON") << QJsonObject{{"commandMode", "JSON"}, {"jsonUseInputs", true}, {"commandInputs", two}}
                              << false << "{\"p1\":{p1},\"p2\":{p2}}";
        // Without jsonUseInputs and inputs nothing is generated, unlike the text mode, which falls
        // back to {value}.
        QTest::newRow("JSON without inputs is empty") << QJsonObject{{"commandMode", "JSON"}} << false << "";
        QTest::newRow("HEX") << QJsonObject{{"commandMode", "HEX"}, {"commandInputs", two}} << false << "{p1} {p2}";
        // "Speed" matches by variable. The input with variable g matches Gear by its id, and
        // modeBox matches Mode by its sample's label. The second Speed input finds its signal
        // taken, so it is left as the bare item {Speed}.
        QTest::newRow("CAN matches signals by variable, label, then id, each once")
            << QJsonObject{{"commandMode", "CAN"},
                           {"canId", "Engine"},
                           {"commandInputs", QJsonArray{input("x", "Speed"), input("Gear", "g"), input("y", "Speed"),
                                                        input("modeBox", "m")}}}
            << true << "Speed={Speed},Gear={g},{Speed},Mode={m}";
        QTest::newRow("Modbus has none") << QJsonObject{{"commandMode", "Modbus"}} << false << "";
    }

    void defaultTemplates()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(bool, withCan);
        QFETCH(QString, expected);
        QMap<QString, CommandInputSample> samples;
        // The label "Mode" is what the CAN row matches on. The text, JSON and HEX rows use modeBox
        // too, and their results show that the label does not change the variable p2 there.
        samples.insert("modeBox", CommandInputSample{QVariant(), QStringLiteral("Mode"), std::nullopt});
        QList<CanPreviewSource> sources;
        if (withCan)
            sources.append(canSource());
        QCOMPARE(generateCommandTemplate(properties, sources, samples), expected);
    }

    void templateFollowsTheInputs()
    {
        const Editor e = openEditor({{"commandMode", "文本"}, {"commandTargetId", "serial"}});
        QCOMPARE(e->templateText(), QStringLiteral("{value}"));
        const QList<QAction *> implicit = e->insertVariableButton->menu()->menuActions();
        // With no inputs configured the menu offers just the implicit one. The action's text is
        // label and placeholder, while its data holds the placeholder alone, as checked with {p1}
        // below.
        QCOMPARE(implicit.size(), 1);
        QCOMPARE(implicit.first()->text(), QStringLiteral("发送内容 · {value}"));

        // The first input replaces the generated {value}.
        e->inputsEditor->setInputs({commandInput("speedBox", "p1")});
        QCOMPARE(e->templateText(), QStringLiteral("p1={p1}"));
        QCOMPARE(e->insertVariableButton->menu()->menuActions().first()->data().toString(), QStringLiteral("{p1}"));

        // An edited template follows a rename and keeps everything else.
        e->templateTextEdit->setPlainText(QStringLiteral("SET {p1} x{p1}p1 {p10}"));
        // Only the whole name in braces is replaced: both {p1} become {p2}, while the bare p1 and
        // {p10} stay.
        renameVariable(e->inputsEditor, QStringLiteral("p1"), QStringLiteral("p2"));
        QCOMPARE(e->templateText(), QStringLiteral("SET {p2} x{p2}p1 {p10}"));
        // "2bad" starts with a digit, and the template does not follow it: {p2} stays as it was.
        renameVariable(e->inputsEditor, QStringLiteral("p2"), QStringLiteral("2bad"));
        QCOMPARE(e->templateText(), QStringLiteral("SET {p2} x{p2}p1 {p10}"));

        // A blank template is generated again on any change.
        e->templateTextEdit->setPlainText(QStringLiteral("  "));
        e->inputsEditor->setInputs({commandInput("speedBox", "a"), commandInput("modeBox", "b")});
        // This text is the generated one for a and b. That is why dropping modeBox next rebuilds
        // it as "a={a}", where an edited template would have been kept.
        QCOMPARE(e->templateText(), QStringLiteral("a={a},b={b}"));
        // A template equal to the generated one follows the inputs.
        e->inputsEditor->setInputs({commandInput("speedBox", "a")});
        QCOMPARE(e->templateText(), QStringLiteral("a={a}"));
    }

    void firstInputRenamesAnOwnValueTemplate()
    {
        const Editor e = openEditor({{"commandMode", "文本"}, {"commandTemplate", "SET {value};"}});
        QCOMPARE(e->templateText(), QStringLiteral("SET {value};"));
        // The template is the user's own, as the "SET" and ";" show, so it is not regenerated:
        // just the name in {value} changes to that of the first input.
        e->inputsEditor->setInputs({commandInput("speedBox", "speed")});
        QCOMPARE(e->templateText(), QStringLiteral("SET {speed};"));
    }

    void sendTemplateHidesFrameEndsAndOptions()
    {
        const Editor e = openEditor({{"commandMode", "HEX"}, {"sendFrameTemplateId", "tplSpeed"}, {"command", "01"}});
        QVERIFY(e->frameEndsRow->isHidden());
        QVERIFY(e->templateTabs->isHidden());
        // The same command without a template id, so the id is the single difference between the
        // two editors.
        const Editor own = openEditor({{"commandMode", "HEX"}, {"command", "01"}});
        QVERIFY(!own->frameEndsRow->isHidden());
        QVERIFY(!own->templateTabs->isHidden());
    }

    void byteOrderRowFollowsTheWidestInput_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<bool>("shown");

        QTest::newRow("one-byte input") << QJsonObject{{"commandMode", "HEX"}, {"commandInputs", QJsonArray{input("a", "p1", "uint8")}}}
                                        << false;
        // One uint8 and one int32: a single input wider than a byte is enough to show the row,
        // since byte order has no meaning for one byte.
        QTest::newRow("a wider input") << QJsonObject{{"commandMode", "HEX"},
                                                      {"commandInputs", QJsonArray{input("a", "p1", "uint8"), input("b", "p2", "int32")}}}
                                       << true;
        // With no inputs the widget's own dataType decides instead: float32 has an order to
        // choose, a HEX string does not.
        QTest::newRow("no inputs, wide data type") << QJsonObject{{"commandMode", "HEX"}, {"dataType", "float32"}} << true;
        QTest::newRow("no inputs, HEX string") << QJsonObject{{"commandMode", "HEX"}, {"dataType", "HEX字符串"}} << false;
    }

    void byteOrderRowFollowsTheWidestInput()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(bool, shown);
        const Editor e = openEditor(properties);
        QCOMPARE(!e->byteOrderRow->isHidden(), shown);
    }

    void optionsEditTheTransmitFraming()
    {
        const Editor e = openEditor({{"commandMode", "HEX"}, {"frameHeader", "AA55"}, {"command", "01"}});
        // The box is found by object name, so renaming that object in the editor breaks this
        // lookup.
        auto *mode = e->findChild<SableQt::ComboBox *>("txFrame_lengthMode");
        QVERIFY(mode);
        mode->setCurrentIndex(2);
        // The header AA55 fills bytes 0 and 1, which puts the length field at offset 2. Without a
        // header the expected offset would have to change.
        const QJsonObject tx = e->collectChanges().value("txFrame").toObject();
        // The length field goes after the header by default.
        QCOMPARE(tx.value("lengthOffset"), QJsonValue(2));
        // The map leads from a part's name to its widget, and the framePart property leads from
        // the widget back to the name. Both directions have to agree.
        QCOMPARE(e->framePartWidgets.value("length"), static_cast<QWidget *>(mode));
        QCOMPARE(e->framePartWidgets.value("header")->property("framePart").toString(), QStringLiteral("header"));
    }
};

// The class is declared in a .cpp file, so the meta-object code moc generates for it has to be
// included below.
QTEST_MAIN(TestFramePartsTable)
#include "tst_framepartstable.moc"
