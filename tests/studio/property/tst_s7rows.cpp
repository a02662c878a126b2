// The S7 rows of a send widget and a chart curve, and the address builder: the address
// text per area and type against the address parser, what the builder offers and shows,
// and that each field's commit rewrites the whole object of the item still shown.
#include "core/catalog/propdef.h"
#include "core/catalog/widgetmeta.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/spinbox.h"
#include "studio/property/panelrows.h"

#include <QAbstractButton>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include "kit/kittest.h"
#include "studio/property/modalkit.h"
#include "studio/property/paneltestkit.h"

using namespace vtl;
using paneltest::Panel;

namespace {

// The lookup's result and error text are dropped, so callers pass only names it knows: those in
// the tables below or those from s7DataTypeNames().
S7DataType typeNamed(const QString &name)
{
    S7DataType type;
    s7DataTypeFromName(name, &type, nullptr);
    return type;
}

// Searches the whole child tree by object name and type, and gives null when either does not
// match. The callers use the pointer at once, so the names here have to follow those set in the
// builder.
template<typename T>
T *dialogChild(QDialog *dialog, const char *name)
{
    return dialog->findChild<T *>(QLatin1String(name));
}

// The builder's state as the user sees it: visible rows, preview and area choices.
struct BuilderView
{
    // Item data of the area box in list order, not its visible labels, so the checks do not depend
    // on wording.
    QStringList areas;
    bool dbShown = false;
    bool bitShown = false;
    QString preview;
    QString type;
    int db = 0;
    int offset = 0;
    int bit = 0;
    QString area;

    // Copies plain values out of the dialog, so a view stays usable after the dialog closes but
    // goes stale with the next change; tests take a new one after each step.
    static BuilderView of(QDialog *dialog)
    {
        BuilderView view;
        auto *area = dialogChild<SableQt::ComboBox>(dialog, "s7BuilderArea");
        for (int i = 0; i < area->count(); ++i)
            view.areas << area->itemData(i).toString();
        view.area = area->currentData().toString();
        // isHidden() tells whether the box itself was hidden, while isVisible() would also depend
        // on its ancestors.
        view.dbShown = !dialogChild<QSpinBox>(dialog, "s7BuilderDbNumber")->isHidden();
        view.bitShown = !dialogChild<QSpinBox>(dialog, "s7BuilderBit")->isHidden();
        view.preview = dialogChild<QLabel>(dialog, "s7BuilderPreview")->text();
        view.type = dialogChild<SableQt::ComboBox>(dialog, "s7BuilderDataType")->currentData().toString();
        // The numbers are read even when their row is hidden: the marker row of builderOpensOn
        // expects block 1 although M has no block.
        view.db = dialogChild<QSpinBox>(dialog, "s7BuilderDbNumber")->value();
        view.offset = dialogChild<QSpinBox>(dialog, "s7BuilderOffset")->value();
        view.bit = dialogChild<QSpinBox>(dialog, "s7BuilderBit")->value();
        return view;
    }
};

// Builds the expected preview line; bytes is the width of the type. For DB9.DBD4, REAL and 4 it
// gives "地址预览：DB9.DBD4（REAL · 4 字节）".
QString preview(const QString &address, const QString &type, int bytes)
{
    return QStringLiteral("地址预览：%1（%2 · %3 字节）").arg(address, type, QString::number(bytes));
}

} // namespace

class TestS7Rows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test function, so both calls are done before any
    // dialog or panel is built.
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    // The size letter follows the width of the type: D for REAL and DINT, W for INT and WORD, B
    // for SINT. A BOOL takes X and a bit number in a data block, and only the bit number in the
    // other areas.
    void addressText_data()
    {
        QTest::addColumn<QString>("area");
        QTest::addColumn<int>("db");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("bit");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("expected");
        QTest::newRow("DB real") << "DB" << 1 << 4 << 0 << "REAL" << "DB1.DBD4";
        QTest::newRow("DB bool") << "DB" << 1 << 0 << 0 << "BOOL" << "DB1.DBX0.0";
        // Bit 5 is passed but must not show up, because only BOOL addresses carry a bit.
        QTest::newRow("DB int") << "DB" << 12 << 30 << 5 << "INT" << "DB12.DBW30";
        QTest::newRow("DB byte") << "DB" << 3 << 7 << 0 << "SINT" << "DB3.DBB7";
        QTest::newRow("M bool has no X") << "M" << 1 << 0 << 0 << "BOOL" << "M0.0";
        QTest::newRow("Q word") << "Q" << 1 << 2 << 0 << "WORD" << "QW2";
        // Block 9 is passed but must not show up, because only the DB area has a block number.
        QTest::newRow("I dint") << "I" << 9 << 100 << 0 << "DINT" << "ID100";
        // Byte 65535 and bit 7 are also the upper ends of the ranges drawn in
        // composedAddressesParseBack.
        QTest::newRow("M bool bit 7") << "M" << 1 << 65535 << 7 << "BOOL" << "M65535.7";
    }
    void addressText()
    {
        QFETCH(QString, area);
        QFETCH(int, db);
        QFETCH(int, offset);
        QFETCH(int, bit);
        QFETCH(QString, type);
        QFETCH(QString, expected);
        QCOMPARE(formatS7Address(area, db, offset, bit, typeNamed(type)), expected);
    }

    // Whatever the builder composes, the address parser reads back as the same place.
    void composedAddressesParseBack()
    {
        // Each run draws new values. The seed is part of every failure message, so a failing run
        // can be repeated by putting that number in place of the drawn one.
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        for (const QString &area : {QStringLiteral("DB"), QStringLiteral("M"), QStringLiteral("Q"), QStringLiteral("I")}) {
            for (const QString &name : s7DataTypeNames()) {
                // Forty random places for each pair of area and type name, so a type added to
                // s7DataTypeNames() is covered without a change here.
                for (int round = 0; round < 40; ++round) {
                    const S7DataType type = typeNamed(name);
                    // bounded() excludes its upper end, so blocks run from 1 to 65535, offsets
                    // from 0 to 65535 and bits from 0 to 7. Block 0 is left out because the parser
                    // rejects it, as the DB0 row of builderOpensOn shows.
                    const int db = random.bounded(1, 65536);
                    const int offset = random.bounded(0, 65536);
                    const int bit = random.bounded(0, 8);
                    const QString text = formatS7Address(area, db, offset, bit, type);
                    S7Address parsed;
                    QString error;
                    QVERIFY2(parseS7Address(text, &parsed, &error),
                             qPrintable(QStringLiteral("seed %1: %2 %3").arg(seed).arg(text, error)));
                    const QString where = QStringLiteral("seed %1: %2").arg(seed).arg(text);
                    // The parser has to keep the text exactly as the formatter wrote it, so
                    // composed addresses are already in the parser's own spelling.
                    QVERIFY2(parsed.text == text, qPrintable(where));
                    QVERIFY2(parsed.byteOffset == offset, qPrintable(where));
                    QVERIFY2(parsed.width == type.width, qPrintable(where));
                    // -1 marks an address without a bit. For an INT with a drawn bit of 5 the text
                    // holds no bit, so the parser must report -1 and not 5 or 0.
                    QVERIFY2(parsed.bit == (type.kind == S7DataKind::Bool ? bit : -1), qPrintable(where));
                    // Outside DB the drawn block never reaches the text, and the parser reports 0
                    // for it.
                    QVERIFY2(parsed.dbNumber == (area == QLatin1String("DB") ? db : 0), qPrintable(where));
                    // Only the start is compared, so the area text may hold more than the area
                    // name.
                    QVERIFY2(s7AreaText(parsed).startsWith(area), qPrintable(where));
                }
            }
        }
    }

    // Block 1, byte 0 and bit 0 are what the builder shows when it has no usable address. Type and
    // address are judged apart: an unusable address does not change the shown type, and an unknown
    // type does not discard the address.
    void builderOpensOn_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("write");
        QTest::addColumn<QString>("area");
        QTest::addColumn<int>("db");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("bit");
        QTest::addColumn<QString>("shownType");
        QTest::newRow("a DB word") << "DB7.DBW12" << "INT" << false << "DB" << 7 << 12 << 0 << "INT";
        // A marker address has no block, so the hidden block box stays at 1 while byte 3 and bit 5
        // are taken over.
        QTest::newRow("a marker bit") << "M3.5" << "BOOL" << false << "M" << 1 << 3 << 5 << "BOOL";
        QTest::newRow("an input read") << "I2.1" << "BOOL" << false << "I" << 1 << 2 << 1 << "BOOL";
        QTest::newRow("an input for writing starts on DB") << "I0.0" << "BOOL" << true << "DB" << 1 << 0 << 0 << "BOOL";
        // The address is dropped as a whole: its byte 1 is not kept, and the offset shows 0.
        QTest::newRow("block 0 does not parse") << "DB0.DBX1.0" << "BOOL" << false << "DB" << 1 << 0 << 0 << "BOOL";
        // An empty type and an unknown one end differently: empty gives REAL, while "real" in the
        // next row gives BOOL. Both keep byte 4 of the address.
        QTest::newRow("no type: REAL") << "DB1.DBD4" << "" << false << "DB" << 1 << 4 << 0 << "REAL";
        QTest::newRow("lower case matches nothing: BOOL") << "DB1.DBD4" << "real" << false << "DB" << 1 << 4 << 0
                                                          << "BOOL";
    }
    // Opens the builder, copies its state and rejects it. The comparisons run after the dialog is
    // closed, on the copied view.
    void builderOpensOn()
    {
        QFETCH(QString, address);
        QFETCH(QString, type);
        QFETCH(bool, write);
        QFETCH(QString, area);
        QFETCH(int, db);
        QFETCH(int, offset);
        QFETCH(int, bit);
        QFETCH(QString, shownType);
        QWidget window;
        window.resize(800, 600);
        window.show();
        BuilderView view;
        int results = 0;
        // The first function opens the dialog and the second is handed the open dialog to drive
        // it. The second has to close it.
        modaltest::withModal(
            [&] { editS7Address(&window, address, type, write, [&](const QString &, const QString &) { ++results; }); },
            [&](QDialog *dialog) {
                view = BuilderView::of(dialog);
                dialog->reject();
            });
        // The callback must not run for a rejected dialog, even though the address shown was
        // valid.
        QCOMPARE(results, 0);
        QCOMPARE(view.area, area);
        QCOMPARE(view.db, db);
        QCOMPARE(view.offset, offset);
        QCOMPARE(view.type, shownType);
        // The bit box matters only for BOOL; the 0 in the other rows is a filler that is not
        // compared.
        if (shownType == QLatin1String("BOOL"))
            QCOMPARE(view.bit, bit);
        // Only a builder for reading offers the input area.
        QCOMPARE(view.areas.contains(QStringLiteral("I")), !write);
        // The first three choices keep this order in both modes, so the input area, when offered,
        // comes after them.
        QCOMPARE(view.areas.mid(0, 3), (QStringList{"DB", "M", "Q"}));
    }

    // One dialog is driven through several changes, and each step builds on the last: DB1.DBX0.0,
    // DB1.DBW0, MW0, DB9.DBW0 and finally DB9.DBD4. Moving a step changes the previews expected
    // after it.
    void builderFollowsTheUser()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        QStringList seen;
        QPair<QString, QString> result;
        modaltest::withModal(
            [&] {
                editS7Address(&window, QStringLiteral("DB1.DBX0.0"), QStringLiteral("BOOL"), false,
                              [&](const QString &address, const QString &type) { result = {address, type}; });
            },
            [&](QDialog *dialog) {
                BuilderView view = BuilderView::of(dialog);
                QVERIFY(view.dbShown && view.bitShown);
                QCOMPARE(view.preview, preview(QStringLiteral("DB1.DBX0.0"), QStringLiteral("BOOL"), 1));
                auto *types = dialogChild<SableQt::ComboBox>(dialog, "s7BuilderDataType");
                // Picks the entry by its data, so neither its position nor its label matters here.
                types->setCurrentIndex(types->findData(QStringLiteral("INT")));
                view = BuilderView::of(dialog);
                // INT has no bit, so the bit row goes away and the preview changes from DBX0.0 to
                // DBW0 with the same byte.
                QVERIFY(!view.bitShown);
                QCOMPARE(view.preview, preview(QStringLiteral("DB1.DBW0"), QStringLiteral("INT"), 2));
                // Set while the DB area is still chosen. The number does not show in MW0, and
                // proves itself only when the area goes back to DB.
                dialogChild<QSpinBox>(dialog, "s7BuilderDbNumber")->setValue(9);
                auto *areas = dialogChild<SableQt::ComboBox>(dialog, "s7BuilderArea");
                areas->setCurrentIndex(areas->findData(QStringLiteral("M")));
                view = BuilderView::of(dialog);
                QVERIFY(!view.dbShown);
                QCOMPARE(view.preview, preview(QStringLiteral("MW0"), QStringLiteral("INT"), 2));
                // The block number waits in its box for a switch back.
                areas->setCurrentIndex(areas->findData(QStringLiteral("DB")));
                QCOMPARE(BuilderView::of(dialog).preview, preview(QStringLiteral("DB9.DBW0"), QStringLiteral("INT"), 2));
                // Offset and type change together before the next look: byte 4 and the four bytes
                // of REAL turn DBW0 into DBD4.
                dialogChild<QSpinBox>(dialog, "s7BuilderOffset")->setValue(4);
                types->setCurrentIndex(types->findData(QStringLiteral("REAL")));
                QCOMPARE(BuilderView::of(dialog).preview, preview(QStringLiteral("DB9.DBD4"), QStringLiteral("REAL"), 4));
                static_cast<QDialog *>(dialog)->accept();
            });
        // The callback gets the address and type of the last preview, not the ones the builder was
        // opened with.
        QCOMPARE(result.first, QStringLiteral("DB9.DBD4"));
        QCOMPARE(result.second, QStringLiteral("REAL"));
    }

    // The fields are listed in the order of the form rows. The curve has a period and no values to
    // send; the button has the three values and no period.
    void rowsPerObject_data()
    {
        QTest::addColumn<QByteArray>("widgets");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("a curve reads") << QByteArray(R"([{"id":"c1","type":"RealtimeChart"}])") << "curveS7"
                                       << QStringList{"address", "dataType", "period"};
        QTest::newRow("a button writes")
            << QByteArray(R"([{"id":"b1","type":"PushButton","properties":{"commandMode":"S7"}}])") << "s7Command"
            << QStringList{"address", "dataType", "value", "onValue", "offValue"};
    }
    // Adds the S7 rows to a fresh section and reads the layout back. A row counts when its field
    // widget is the very editor registered under "key.field".
    void rowsPerObject()
    {
        QFETCH(QByteArray, widgets);
        QFETCH(QString, key);
        QFETCH(QStringList, fields);
        Panel panel(widgets);
        CanvasItem *item = panel.select(QJsonDocument::fromJson(widgets).array().at(0)[QStringLiteral("id")].toString());
        const PropDef *definition = item->meta()->findProp(key);
        QVERIFY(definition);
        QFormLayout *layout = panel.editor.addSection(QStringLiteral("S7"));
        panel.editor.addS7Rows(layout, *definition);
        QStringList shown;
        for (int row = 0; row < layout->rowCount(); ++row) {
            // A row may lack a field item, and the item of a nested layout has no widget. Both
            // leave the pointer null, and the row is skipped below.
            QWidget *field = layout->itemAt(row, QFormLayout::FieldRole) ? layout->itemAt(row, QFormLayout::FieldRole)->widget()
                                                                          : nullptr;
            for (const QString &name : fields) {
                // Names are collected in row order, so the comparison after the loop checks the
                // order of the rows as well as their presence.
                if (field && panel.editorOf(key + QLatin1Char('.') + name) == field)
                    shown << name;
            }
        }
        QCOMPARE(shown, fields);
        // The item form has its own rows of the object; these are the section's.
        auto *button = layout->parentWidget()->findChild<QAbstractButton *>(QStringLiteral("s7AddressBuilderButton_") + key);
        QVERIFY(button);
        // The address editor is a container that holds the builder button, so the button belongs
        // to the address row and needs no row of its own.
        QVERIFY(panel.editorOf(key + QStringLiteral(".address"))->isAncestorOf(button));
        if (key == QLatin1String("curveS7")) {
            auto *period = panel.editorAs<QSpinBox>(QStringLiteral("curveS7.period"));
            QVERIFY(period);
            // This curve has no stored period, so the box stands at 0 and shows a text for the
            // default period instead of a number.
            QCOMPARE(period->value(), 0);
            QCOMPARE(period->text(), QStringLiteral("默认周期"));
            QCOMPARE(period->maximum(), 60000);
        }
    }

    // Editing one field of a widget without a stored object stores the catalog's object
    // with that field changed, under the field's merge key.
    void aFieldEditWritesTheWholeObject()
    {
        Panel panel(R"([{"id":"b1","type":"PushButton","properties":{"commandMode":"S7"}}])");
        CanvasItem *item = panel.select(QStringLiteral("b1"));
        // Undefined stands for no value at all, so the first edit has to start from the catalog's
        // object.
        item->setProperty(QStringLiteral("s7Command"), QJsonValue(QJsonValue::Undefined));
        const PropDef *definition = item->meta()->findProp(QStringLiteral("s7Command"));
        QFormLayout *layout = panel.editor.addSection(QStringLiteral("S7"));
        panel.editor.addS7Rows(layout, *definition);
        // Created after the rows, so signals sent while the form is built are not counted.
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        auto *on = panel.editorAs<QLineEdit>(QStringLiteral("s7Command.onValue"));
        QVERIFY(on);
        // The commit has to follow from setText() alone, without a key press or a change of focus.
        on->setText(QStringLiteral("7"));
        // All the other fields must come from the default object. Storing only {"onValue":"7"}
        // would fail the comparison.
        QJsonObject expected = definition->defaultValue.toObject();
        expected.insert(QStringLiteral("onValue"), QStringLiteral("7"));
        QCOMPARE(item->properties().value(QStringLiteral("s7Command")).toObject(), expected);
        QCOMPARE(modified.count(), 1);
        // The key is made of the item id, the property and the field, so edits of onValue and
        // offValue carry different keys.
        QCOMPARE(modified.at(0).at(0).toString(), QStringLiteral("property:b1:s7Command:onValue"));
        // The next field keeps the first one's edit.
        panel.editorAs<QLineEdit>(QStringLiteral("s7Command.offValue"))->setText(QStringLiteral("3"));
        // Added to the object that already holds onValue 7. A commit built from the defaults again
        // would lose that value and fail here.
        expected.insert(QStringLiteral("offValue"), QStringLiteral("3"));
        QCOMPARE(item->properties().value(QStringLiteral("s7Command")).toObject(), expected);
    }

    // The column says what happens to the item while the builder is open, just before it is
    // accepted.
    void theBuilderFillsTheRowsOfItsItem_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("kept") << "";
        QTest::newRow("the item deleted") << "delete";
        QTest::newRow("the item deselected") << "deselect";
    }
    // Starts from a stored DB1.DBD4 of type REAL, sets INT and byte 8 in the builder and accepts.
    // The result may reach the item only if it is still the one the panel shows.
    void theBuilderFillsTheRowsOfItsItem()
    {
        QFETCH(QString, meanwhile);
        Panel panel(R"([{"id":"b1","type":"PushButton","properties":{"commandMode":"S7",
                        "s7Command":{"address":"DB1.DBD4","dataType":"REAL","value":"1","onValue":"1","offValue":"0"}}}])");
        // The pointer turns null when the item is deleted, which the check at the end relies on.
        QPointer<CanvasItem> item = panel.select(QStringLiteral("b1"));
        panel.editor.show();
        QFormLayout *layout = panel.editor.addSection(QStringLiteral("S7"));
        panel.editor.addS7Rows(layout, *item->meta()->findProp(QStringLiteral("s7Command")));
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        auto *button = panel.editor.form->findChild<QAbstractButton *>(QStringLiteral("s7AddressBuilderButton_s7Command"));
        QStringList areas;
        modaltest::withModal([&] { button->click(); },
                             [&](QDialog *dialog) {
                                 // Copied here because the dialog may be gone when the list is
                                 // compared. A send widget writes, so the input area must be
                                 // missing.
                                 areas = BuilderView::of(dialog).areas;
                                 auto *types = dialogChild<SableQt::ComboBox>(dialog, "s7BuilderDataType");
                                 types->setCurrentIndex(types->findData(QStringLiteral("INT")));
                                 dialogChild<QSpinBox>(dialog, "s7BuilderOffset")->setValue(8);
                                 // This has to come before accept(), so that the builder's result
                                 // arrives when its item is already deleted or no longer shown.
                                 if (meanwhile == QLatin1String("delete"))
                                     delete item.data();
                                 else if (meanwhile == QLatin1String("deselect"))
                                     panel.editor.setItem(nullptr);
                                 dialog->accept();
                             });
        QCOMPARE(areas, (QStringList{"DB", "M", "Q"}));
        if (meanwhile.isEmpty()) {
            const QJsonObject object = item->properties().value(QStringLiteral("s7Command")).toObject();
            // Block 1 comes from the stored address, byte 8 and the W of INT from the builder.
            QCOMPARE(object.value(QStringLiteral("address")).toString(), QStringLiteral("DB1.DBW8"));
            QCOMPARE(object.value(QStringLiteral("dataType")).toString(), QStringLiteral("INT"));
            // Address and type may arrive as one change or as several; the test leaves the number
            // open.
            QVERIFY(modified.count() >= 1);
        } else {
            QCOMPARE(modified.count(), 0);
            // After a deletion there is nothing left to read. A deselected item still exists and
            // must keep its old address.
            if (item)
                QCOMPARE(item->properties().value(QStringLiteral("s7Command"))[QStringLiteral("address")].toString(),
                         QStringLiteral("DB1.DBD4"));
        }
        // The depth has to be back at 0 in all three cases, also when the item disappeared while
        // the dialog was open.
        QCOMPARE(panel.editor.interactionDepth, 0);
        // Retired widgets may go only once the event loop runs, so the check is repeated for a
        // while instead of made once.
        QTRY_VERIFY(panel.editor.retiredWidgets.isEmpty());
    }
};

// Supplies main() with an application object for the widgets. The moc include after it is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestS7Rows)
#include "tst_s7rows.moc"
