// The item form an undo or redo keeps: when the panel keeps it for a step that changed only
// values of the shown item, it shows exactly what a form built anew for the restored item shows
// (every row, shown or hidden, every editor's value, range, steps and choices); a step that
// changes a value other rows are built from builds the form again.
#include "core/catalog/widgetmeta.h"
#include "kit/components/basic/switchbutton.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QIntValidator>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTest>

#include <functional>

#include "tests/studio/property/paneltestkit.h"

using namespace vtl;
using paneltest::Panel;

namespace {

QString validatorOf(const QLineEdit *edit)
{
    const QValidator *validator = edit->validator();
    if (!validator)
        return QStringLiteral("none");
    if (const auto *decimal = qobject_cast<const QDoubleValidator *>(validator))
        return QStringLiteral("decimal %1..%2/%3").arg(decimal->bottom()).arg(decimal->top()).arg(decimal->decimals());
    if (const auto *whole = qobject_cast<const QIntValidator *>(validator))
        return QStringLiteral("int %1..%2").arg(whole->bottom()).arg(whole->top());
    if (const auto *pattern = qobject_cast<const QRegularExpressionValidator *>(validator))
        return QStringLiteral("pattern ") + pattern->regularExpression().pattern();
    return QString::fromLatin1(validator->metaObject()->className());
}

// What a user can see of one editor and can enter into it.
QString describe(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("-");
    if (const auto *box = qobject_cast<const QDoubleSpinBox *>(widget))
        return QStringLiteral("decimal %1 in %2..%3 step %4 places %5 '%6' '%7' '%8'")
            .arg(box->value())
            .arg(box->minimum())
            .arg(box->maximum())
            .arg(box->singleStep())
            .arg(box->decimals())
            .arg(box->suffix(), box->specialValueText(), box->text());
    if (const auto *box = qobject_cast<const QSpinBox *>(widget))
        return QStringLiteral("int %1 in %2..%3 step %4 '%5' '%6' '%7'")
            .arg(box->value())
            .arg(box->minimum())
            .arg(box->maximum())
            .arg(box->singleStep())
            .arg(box->suffix(), box->specialValueText(), box->text());
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        return QStringLiteral("line '%1' %2 '%3' %4")
            .arg(edit->text(), edit->isReadOnly() ? QStringLiteral("read-only") : QString(), edit->placeholderText(),
                 validatorOf(edit));
    if (const auto *combo = qobject_cast<const QComboBox *>(widget)) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i) + QLatin1Char('=') + combo->itemData(i).toString();
        return QStringLiteral("choice %1 of %2").arg(combo->currentIndex()).arg(items.join(QLatin1Char('|')));
    }
    if (const auto *text = qobject_cast<const QPlainTextEdit *>(widget))
        return QStringLiteral("text '%1'").arg(text->toPlainText());
    if (const auto *toggle = qobject_cast<const SableQt::SwitchButton *>(widget))
        return toggle->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return QStringLiteral("label '%1'").arg(label->text());
    // A box of editors (a field with its button): what it holds.
    QStringList inner;
    for (const QWidget *child : widget->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        inner << describe(child);
    return QStringLiteral("box [%1]").arg(inner.join(QStringLiteral("; ")));
}

// Every row of the form, in key order.
QStringList formOf(const PropertyEditor &panel)
{
    QStringList keys = panel.rows.keys();
    keys.sort();
    QStringList out;
    for (const QString &key : std::as_const(keys)) {
        const PropertyEditor::Row row = panel.rows.value(key);
        out << QStringLiteral("%1 %2 %3 | %4")
                   .arg(key, row.editor && !row.editor->isHidden() ? QStringLiteral("shown") : QStringLiteral("hidden"),
                        describe(row.label), describe(row.editor));
    }
    return out;
}

// The rows a kept form shows otherwise than the form built anew.
QString differences(const QStringList &kept, const QStringList &built)
{
    QStringList out;
    for (const QString &row : kept) {
        if (!built.contains(row))
            out << QStringLiteral("kept:  ") + row;
    }
    for (const QString &row : built) {
        if (!kept.contains(row))
            out << QStringLiteral("built: ") + row;
    }
    return out.join(QLatin1Char('\n'));
}

// Another value of the key that its editor can show, or none.
std::optional<QJsonValue> anotherValue(const PropDef &definition, const QJsonValue &current)
{
    switch (definition.kind) {
    case PropKind::Switch:
        return QJsonValue(!(current.isBool() ? current.toBool() : current.toDouble() != 0));
    case PropKind::Integer:
    case PropKind::Decimal: {
        const double now = current.toDouble(definition.defaultValue.toDouble());
        const double step = definition.kind == PropKind::Integer ? 1 : 1.5;
        double next = now + step;
        if (definition.maximum && next > *definition.maximum)
            next = now - step;
        if (definition.minimum && next < *definition.minimum)
            return std::nullopt;
        return QJsonValue(next);
    }
    case PropKind::Text:
        return QJsonValue(current.toString() + QStringLiteral("7"));
    case PropKind::MultilineText:
        return QJsonValue(current.toString() + QStringLiteral("\n7"));
    default:
        return std::nullopt;
    }
}

} // namespace

class TestKeptForm : public QObject
{
    Q_OBJECT

    // The form shown for `shown`, then the item takes `restored` as an undo or redo gives it,
    // and the panel keeps the form or builds it again as the page has it do: what the kept form
    // shows beside what a form built anew shows, or none when it was built again.
    static std::optional<QPair<QStringList, QStringList>> keptAndBuilt(Panel &panel, CanvasItem *item,
                                                                       const QJsonObject &shown,
                                                                       const QJsonObject &restored)
    {
        item->takeEntry(shown);
        panel.editor.releaseItem();
        panel.editor.setItem(item);
        panel.editor.releaseItem();
        item->takeEntry(restored);
        if (!panel.editor.keepForm(item, shown)) {
            panel.editor.setItem(item);
            return std::nullopt;
        }
        const QStringList kept = formOf(panel.editor);
        panel.editor.releaseItem();
        panel.editor.setItem(item);
        return qMakePair(kept, formOf(panel.editor));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Vantelo"));
        QCoreApplication::setApplicationName(QStringLiteral("Vantelo Studio kept form tests"));
    }

    // Values other rows are built from: a step that changes one builds the form again, and
    // shows what the restored item holds.
    void aStepThatChangesAShapingValueBuildsTheFormAgain_data()
    {
        QTest::addColumn<QByteArray>("widget");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("shown");
        QTest::addColumn<QJsonValue>("restored");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("expected");
        const QByteArray decimalSpinBox =
            R"({"id":"s","type":"SpinBox","properties":{"numberMode":"小数","decimals":4,"value":1.25}})";
        QTest::newRow("a spin box's decimals, undone to 2") << decimalSpinBox << QStringLiteral("decimals") << QJsonValue(4)
                                                            << QJsonValue(2) << QStringLiteral("value")
                                                            << QStringLiteral("places 2");
        QTest::newRow("a spin box's decimals, redone to 6") << decimalSpinBox << QStringLiteral("decimals") << QJsonValue(4)
                                                            << QJsonValue(6) << QStringLiteral("value")
                                                            << QStringLiteral("places 6");
        QTest::newRow("a spin box's number mode, undone to whole numbers")
            << decimalSpinBox << QStringLiteral("numberMode") << QJsonValue(QStringLiteral("小数"))
            << QJsonValue(QStringLiteral("整数")) << QStringLiteral("value") << QStringLiteral("int ");
    }
    void aStepThatChangesAShapingValueBuildsTheFormAgain()
    {
        QFETCH(QByteArray, widget);
        QFETCH(QString, key);
        QFETCH(QJsonValue, shown);
        QFETCH(QJsonValue, restored);
        QFETCH(QString, row);
        QFETCH(QString, expected);
        Panel panel(QByteArray("[") + widget + "]");
        CanvasItem *item = panel.scene.topLevelItems().value(0);
        QVERIFY(item);
        item->setProperty(key, shown);
        const QJsonObject shownJson = item->ownJson();
        item->setProperty(key, restored);
        const QJsonObject restoredJson = item->ownJson();
        QVERIFY(shownJson != restoredJson);

        const auto forms = keptAndBuilt(panel, item, shownJson, restoredJson);
        if (forms)
            QCOMPARE(forms->first, forms->second);
        QVERIFY2(!forms, "the form was kept");
        QVERIFY2(describe(panel.editorOf(row)).contains(expected), qPrintable(describe(panel.editorOf(row))));
    }

    // Every value of every widget type that its editor shows: a form kept for a step that
    // changed them, undone or redone, is the form built anew. One step changes all the values of
    // a type that the form keeps for a step of their own: a kept form shows each row as it was
    // built for the other side of the step, and restoring one value mends no other row, so a
    // stale row shows here as in a step of its own, for three forms per type instead of one per
    // value.
    void aKeptFormIsTheFormBuiltAnew_data()
    {
        QTest::addColumn<QString>("type");
        for (const WidgetMeta &meta : widgetCatalog())
            QTest::newRow(qPrintable(meta.type)) << meta.type;
    }
    void aKeptFormIsTheFormBuiltAnew()
    {
        QFETCH(QString, type);
        const WidgetMeta *meta = findWidgetMeta(type);
        QVERIFY(meta);
        Panel panel(QJsonDocument(QJsonArray{QJsonObject{{"id", "w"}, {"type", type}}}).toJson());
        CanvasItem *item = panel.scene.itemById(QStringLiteral("w"));
        QVERIFY(item);
        const QJsonObject base = item->ownJson();
        panel.editor.setItem(item);
        const QStringList built = formOf(panel.editor);

        // The values a step of their own keeps the form for, each asked of the form as built.
        QStringList plain;
        QStringList together;
        QJsonObject changed = base;
        QJsonObject values = base.value(QLatin1String("properties")).toObject();
        for (const PropDef &definition : meta->props) {
            // Only a value shown by its editor alone may be restored into a kept form.
            if (!isPlainValueEditor(panel.editorOf(definition.key)))
                continue;
            plain << definition.key;
            const std::optional<QJsonValue> other = anotherValue(definition, item->property(definition.key));
            if (!other)
                continue;
            item->setProperty(definition.key, *other);
            const QJsonObject one = item->ownJson();
            bool kept = false;
            if (one != base) {
                panel.editor.releaseItem();
                kept = panel.editor.keepForm(item, base);
                item->takeEntry(base);
                panel.editor.releaseItem();
                if (kept)
                    QVERIFY2(panel.editor.keepForm(item, one), qPrintable(definition.key));
            }
            item->takeEntry(base);
            if (kept) {
                together << definition.key;
                values.insert(definition.key, one.value(QLatin1String("properties"))[definition.key]);
            }
        }
        changed.insert(QStringLiteral("properties"), values);
        // The sweep meets kept forms wherever a plain value changed.
        if (changed == base) {
            QVERIFY(plain.isEmpty());
            return;
        }

        // The form of the changed item, then the undo.
        panel.editor.releaseItem();
        item->takeEntry(changed);
        panel.editor.setItem(item);
        const QStringList builtChanged = formOf(panel.editor);
        panel.editor.releaseItem();
        item->takeEntry(base);
        QVERIFY2(panel.editor.keepForm(item, changed), qPrintable(together.join(QLatin1Char(','))));
        QVERIFY2(formOf(panel.editor) == built, qPrintable(differences(formOf(panel.editor), built)));

        // The form of the item as it was, then the redo.
        panel.editor.releaseItem();
        panel.editor.setItem(item);
        panel.editor.releaseItem();
        item->takeEntry(changed);
        QVERIFY2(panel.editor.keepForm(item, base), qPrintable(together.join(QLatin1Char(','))));
        QVERIFY2(formOf(panel.editor) == builtChanged, qPrintable(differences(formOf(panel.editor), builtChanged)));
    }
};

QTEST_MAIN(TestKeptForm)
#include "tst_keptform.moc"
