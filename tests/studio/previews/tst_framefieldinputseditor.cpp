// The frame field inputs editor: a row per fillable field of the send template with its
// bytes in the whole frame and its type, the three kinds of value source, new input boxes
// for a field, bindings of fields the template lost, and the samples it hands on.
#include "studio/previews/framefieldinputseditor.h"

#include "core/parsing/hexframeformat.h"
#include "gui/frame/framebytesview.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include "kit/kittest.h"

using namespace vtl;

namespace {

// Header AA 55 (two bytes); speed at 2 (4 bytes, little-endian), mode at 0, tag (3 HEX
// bytes) at 6, name (ASCII) at 9; mode defaults to "5", speed is required.
QJsonObject config()
{
    return QJsonObject{{"header", "AA55"},
                       {"footer", "0D"},
                       {"fields", QJsonArray{QJsonArray{"speed", 2, 4, "uint32", "小端(LE)"},
                                             QJsonArray{"mode", 0, 1, "uint8"}, QJsonArray{"tag", 6, 3, "HEX"},
                                             QJsonArray{"name", 9, 4, "ASCII"}, QJsonArray{"level", 13, 2, "int16"}}},
                       {"sendDefaults", QJsonObject{{"mode", "5"}, {"level", 7}}},
                       {"sendRequiredFields", QJsonArray{"speed"}}};
}

std::optional<HexFrameFormat> format()
{
    QString error;
    std::optional<HexFrameFormat> f = readHexFrameFormat(config(), &error);
    if (!f)
        qFatal("fixture format: %s", qPrintable(error));
    return f;
}

QMap<QString, CommandInputSample> fieldSamples()
{
    QMap<QString, CommandInputSample> map;
    map.insert("box1", CommandInputSample{QVariant("42"), QStringLiteral("速度框"), std::nullopt});
    map.insert("empty", CommandInputSample{QVariant(), QString(), std::nullopt});
    map.insert("ruled", CommandInputSample{QVariant(), QString(), InputRule(QJsonObject{{"inputType", "integer"}})});
    return map;
}

struct Fixture
{
    std::unique_ptr<FrameFieldInputsEditor> editor;
    QTableWidget *table = nullptr;

    QString text(int row, int column) const
    {
        return table->item(row, column) ? table->item(row, column)->text() : QString();
    }
    SableQt::ComboBox *source(int row) const { return qobject_cast<SableQt::ComboBox *>(table->cellWidget(row, 3)); }
    SableQt::LineEdit *value(int row) const { return qobject_cast<SableQt::LineEdit *>(table->cellWidget(row, 4)); }
    SableQt::LineEdit *conversion(int row) const
    {
        return qobject_cast<SableQt::LineEdit *>(table->cellWidget(row, 5));
    }
    QStringList column(int c) const
    {
        QStringList out;
        for (int r = 0; r < table->rowCount(); ++r)
            out.append(text(r, c));
        return out;
    }
};

Fixture make(const QJsonArray &bindings, bool withConversion = true, bool loadTemplate = true)
{
    Fixture f;
    f.editor = std::make_unique<FrameFieldInputsEditor>(bindings, fieldSamples(), true, withConversion);
    f.table = f.editor->findChild<QTableWidget *>("frameFieldInputs");
    if (loadTemplate)
        f.editor->setTemplate(format(), config());
    return f;
}

} // namespace

class TestFrameFieldInputsEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    void rowsShowTheFieldsInTheFrame()
    {
        Fixture f = make({QJsonObject{{"field", "zeta"}, {"value", "1"}}, QJsonObject{{"field", "alpha"}, {"inputId", "x"}}});
        QCOMPARE(f.table->columnCount(), 6);
        QCOMPARE(f.column(0), QStringList({"speed（必填）", "mode", "tag", "name", "level", "alpha", "zeta"}));
        QCOMPARE(f.column(1), QStringList({"4–7", "2", "8–10", "11–14", "15–16", "", ""}));
        QCOMPARE(f.column(2), QStringList({"uint32 · 小端(LE)", "uint8", "HEX", "ASCII", "int16 · 大端(BE)", "字段不可用",
                                           "字段不可用"}));
        QCOMPARE(f.table->item(1, 0)->background().color(), framePartColor(4, 1));
        QCOMPARE(f.source(0)->accessibleName(), QStringLiteral("speed 的值来源"));
        QCOMPARE(f.value(0)->accessibleName(), QStringLiteral("speed 的固定值或示例值"));
        QCOMPARE(f.table->horizontalHeader()->sectionResizeMode(3), QHeaderView::Stretch);
        QCOMPARE(f.table->columnWidth(4), 144);
        QCOMPARE(f.table->columnWidth(5), 168);
        QCOMPARE(f.table->editTriggers(), QAbstractItemView::NoEditTriggers);
        // Only numeric fields of the template get a conversion.
        QVERIFY(f.conversion(0) && f.conversion(1) && f.conversion(4));
        QVERIFY(!f.conversion(2) && !f.conversion(3) && !f.conversion(5));
        QCOMPARE(f.conversion(0)->placeholderText(), QStringLiteral("如 round(value * 100)"));
        QCOMPARE(f.table->currentRow(), 0);
        QVERIFY(f.editor->findChild<QAbstractButton *>("newFrameFieldInput")->isEnabled());
        QVERIFY(f.editor->findChild<QAbstractButton *>("frameFieldConversionHelp"));

        Fixture plain = make({}, false);
        QCOMPARE(plain.table->columnCount(), 5);
        QCOMPARE(plain.table->columnWidth(4), 180);
        QVERIFY(!plain.editor->findChild<QAbstractButton *>("frameFieldConversionHelp"));
    }

    void sourcesOfARow()
    {
        Fixture f = make({QJsonObject{{"field", "speed"}, {"inputId", "box1"}}, QJsonObject{{"field", "tag"}, {"value", "0A0B0C"}},
                          QJsonObject{{"field", "name"}, {"inputId", "vanished"}}});
        QStringList items;
        for (int i = 0; i < f.source(3)->count(); ++i)
            items.append(f.source(3)->itemText(i));
        // "mode" has a template default, "name" not; a vanished input stays as its raw id.
        QCOMPARE(items, QStringList({"未设置", "固定值", "速度框 · box1", "empty", "ruled", "vanished"}));
        QCOMPARE(f.source(1)->itemText(0), QStringLiteral("模板默认值"));
        QCOMPARE(f.source(0)->currentText(), QStringLiteral("速度框 · box1"));
        QCOMPARE(f.source(1)->currentIndex(), 0);
        QCOMPARE(f.source(2)->currentIndex(), 1);
        QCOMPARE(f.source(3)->currentText(), QStringLiteral("vanished"));
        // Value cells: the sample, the template default, the fixed value; only the fixed one is editable.
        QCOMPARE(f.value(0)->text(), QStringLiteral("42"));
        QVERIFY(f.value(0)->isReadOnly());
        QCOMPARE(f.value(1)->text(), QStringLiteral("5"));
        QCOMPARE(f.value(2)->text(), QStringLiteral("0A0B0C"));
        QVERIFY(!f.value(2)->isReadOnly());
        // A default that is no text shows nothing.
        QCOMPARE(f.value(4)->text(), QString());
        QVERIFY(!f.conversion(1)->isEnabled());
        QVERIFY(f.conversion(0)->isEnabled());
    }

    void fixedValues_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("filled");
        QTest::newRow("HEX field of three bytes") << 2 << "000000";
        QTest::newRow("ASCII field") << 3 << "";
        QTest::newRow("number field") << 0 << "0";
        QTest::newRow("template default") << 1 << "5";
    }
    void fixedValues()
    {
        QFETCH(int, row);
        QFETCH(QString, filled);
        Fixture f = make({});
        QSignalSpy changed(f.editor.get(), &FrameFieldInputsEditor::changed);
        f.source(row)->setCurrentIndex(1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.value(row)->text(), filled);
        QVERIFY(!f.value(row)->isReadOnly());
        const QString name = f.text(row, 0).remove(QStringLiteral("（必填）"));
        QCOMPARE(f.editor->bindings(), QJsonArray({QJsonObject{{"field", name}, {"value", filled}}}));
        // What is typed there is the fixed value.
        f.value(row)->setText(QStringLiteral("7"));
        QCOMPARE(f.editor->bindings().at(0).toObject().value("value"), QJsonValue("7"));
        QCOMPARE(changed.count(), 2);
    }

    void conversionFollowsTheSource()
    {
        Fixture f = make({QJsonObject{{"field", "speed"}, {"inputId", "box1"}}});
        f.conversion(0)->setText(QStringLiteral(" value * 10 "));
        QCOMPARE(f.editor->bindings().at(0).toObject().value("valueExpression"), QJsonValue(" value * 10 "));
        // From an input to a fixed value: the conversion stays.
        f.source(0)->setCurrentIndex(1);
        QCOMPARE(f.editor->bindings(),
                 QJsonArray({QJsonObject{{"field", "speed"}, {"value", "0"}, {"valueExpression", " value * 10 "}}}));
        QCOMPARE(f.conversion(0)->text(), QStringLiteral(" value * 10 "));
        // Back to the template default: no binding, the conversion cleared and off.
        f.source(0)->setCurrentIndex(0);
        QCOMPARE(f.editor->bindings(), QJsonArray());
        QVERIFY(f.conversion(0)->text().isEmpty());
        QVERIFY(!f.conversion(0)->isEnabled());
        QVERIFY(f.value(0)->isReadOnly());
        // A blank conversion is no conversion.
        f.source(0)->setCurrentIndex(2);
        f.conversion(0)->setText(QStringLiteral("  "));
        QCOMPARE(f.editor->bindings(), QJsonArray({QJsonObject{{"field", "speed"}, {"inputId", "box1"}}}));
    }

    void aNewInputForAField()
    {
        Fixture f = make({QJsonObject{{"field", "tag"}, {"value", "01"}, {"note", "kept"}}});
        QSignalSpy changed(f.editor.get(), &FrameFieldInputsEditor::changed);
        QSignalSpy selected(f.editor.get(), &FrameFieldInputsEditor::fieldSelected);
        f.editor->selectField(QStringLiteral("tag"));
        QCOMPARE(selected.takeLast().at(0).toString(), QStringLiteral("tag"));
        QTest::mouseClick(f.editor->findChild<QAbstractButton *>("newFrameFieldInput"), Qt::LeftButton);
        QCOMPARE(changed.count(), 1);
        const QJsonObject binding = f.editor->bindings().at(0).toObject();
        const QString id = binding.value("inputId").toString();
        static const QRegularExpression form(
            QStringLiteral("\\A@frameInput-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\z"));
        QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
        QVERIFY(!binding.contains("value"));
        QCOMPARE(binding.value("note").toString(), QStringLiteral("kept"));
        QCOMPARE(f.table->currentRow(), 2);
        QCOMPARE(f.source(2)->currentText(), QStringLiteral("新建 · tag"));
        QCOMPARE(f.editor->pendingInputs().keys(), QStringList({id}));
        QCOMPARE(f.editor->pendingInputs().value(id).widgetType, QStringLiteral("LineEdit"));
        // Its sample is the field's neutral value.
        const CommandInputSample sample = f.editor->inputSamples().value(id);
        QCOMPARE(sample.label, QStringLiteral("tag"));
        QCOMPARE(sample.value, QVariant(QStringLiteral("000000")));
        QCOMPARE(f.value(2)->text(), QStringLiteral("000000"));
        // Bound elsewhere, the pending input is no longer handed back.
        f.source(2)->setCurrentIndex(1);
        QVERIFY(f.editor->pendingInputs().isEmpty());
    }

    void noNewInputForAnUnavailableField()
    {
        Fixture f = make({QJsonObject{{"field", "gone"}, {"value", "1"}}});
        auto *button = f.editor->findChild<QAbstractButton *>("newFrameFieldInput");
        QSignalSpy selected(f.editor.get(), &FrameFieldInputsEditor::fieldSelected);
        f.table->setCurrentCell(5, 0);
        QCOMPARE(selected.takeLast().at(0).toString(), QStringLiteral("gone"));
        QVERIFY(!button->isEnabled());
        f.table->setCurrentCell(0, 0);
        QVERIFY(button->isEnabled());
        f.editor->selectField(QStringLiteral("nowhere"));
        QCOMPARE(f.table->currentRow(), 0);
    }

    void samplesOfBlankInputs()
    {
        // An input without value takes the neutral value of the first field, in name order,
        // that uses it; an input with a rule keeps its blank value for the rule to judge.
        Fixture f = make({QJsonObject{{"field", "tag"}, {"inputId", "empty"}}, QJsonObject{{"field", "level"}, {"inputId", "empty"}},
                          QJsonObject{{"field", "mode"}, {"inputId", "ruled"}}, QJsonObject{{"field", "speed"}, {"inputId", "box1"}}});
        const QMap<QString, CommandInputSample> s = f.editor->inputSamples();
        QCOMPARE(s.value("empty").value, QVariant(QStringLiteral("0")));
        QVERIFY(!s.value("ruled").value.isValid());
        QCOMPARE(s.value("box1").value, QVariant("42"));
        QCOMPARE(f.value(2)->text(), QStringLiteral("0"));
    }

    void withoutATemplate()
    {
        Fixture f = make({QJsonObject{{"field", "b"}, {"value", "1"}}, QJsonObject{{"field", "a"}, {"inputId", "box1"}}}, true,
                         false);
        QCOMPARE(f.table->rowCount(), 0);
        f.editor->setTemplate(std::nullopt, QJsonObject());
        QCOMPARE(f.column(0), QStringList({"a", "b"}));
        QCOMPARE(f.column(2), QStringList({"字段不可用", "字段不可用"}));
        QVERIFY(!f.conversion(0));
        // Written back unchanged, in row order.
        QCOMPARE(f.editor->bindings(), QJsonArray({QJsonObject{{"field", "a"}, {"inputId", "box1"}},
                                                   QJsonObject{{"field", "b"}, {"value", "1"}}}));
        // Another template keeps the bindings of fields with the same name.
        f.editor->setTemplate(format(), config());
        QCOMPARE(f.table->rowCount(), 7);
    }
};

QTEST_MAIN(TestFrameFieldInputsEditor)
#include "tst_framefieldinputseditor.moc"
