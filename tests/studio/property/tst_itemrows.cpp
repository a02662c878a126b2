// The item form's rows for every catalog type, held against a reviewed golden file, and the
// decisions of the property rows: which keys get no row, the record-list, mapping and CAN
// buttons, the Modbus value label, the receive rows under a card's parser, and the actions
// of the CAN initial-value and receive-filter buttons.
#include "core/catalog/propdef.h"
#include "core/catalog/widgetmeta.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/lineedit.h"
#include "studio/property/formrules.h"
#include "studio/property/paneldialogs.h"
#include "studio/property/panelrows.h"
#include "studio/property/propertylookups.h"

#include <QAction>
#include <QFile>
#include <QFormLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <QTableWidget>
#include <QTimer>

#include "common/testpaths.h"
#include "gui/appdialog.h"
#include "kit/kittest.h"
#include "studio/designer/designertestkit.h"
#include "studio/property/paneltestkit.h"

using namespace vtl;
using paneltest::Panel;

namespace {

// Relative to the source tree; vtltest::sourcePath makes it a full path, so a writing run changes
// the file in the sources.
const char *const kGolden = "tests/studio/property/data/itemform_rows.txt";

// The id is fixed to "w", which is what the tests select and look up.
QJsonArray oneWidget(const QString &type, const QJsonObject &properties = QJsonObject())
{
    QJsonObject widget{{QStringLiteral("id"), QStringLiteral("w")},
                       {QStringLiteral("type"), type},
                       {QStringLiteral("geometry"), QJsonObject{{"x", 20}, {"y", 20}, {"w", 200}, {"h", 120}}}};
    // Without properties the key is left out altogether, so the widget loads as one that never had
    // any set.
    if (!properties.isEmpty())
        widget.insert(QStringLiteral("properties"), properties);
    return QJsonArray{widget};
}

// A panel with the designer's project edits, so that every row a designer sees is built.
struct DesignerPanel : Panel
{
    explicit DesignerPanel(const QJsonArray &widgets)
        : Panel(QJsonDocument(widgets).toJson())
    {
        // Both functions capture this, so a panel must stay where it was built and not be copied.
        // "current" hands out a copy of the project, while "edit" changes the panel's own project
        // at once and ignores its text argument.
        editor.projectEdits.current = [this] { return project; };
        editor.projectEdits.edit = [this](const ProjectEdits::EditFunction &fn, const QString &) { fn(project); };
    }
};

// The names a reviewer reads: the widget's own object name and those of its named parts,
// without Qt's and the kit's internals.
QStringList objectNames(QWidget *widget)
{
    QStringList names;
    if (!widget)
        return names;
    // Drops unnamed widgets, names starting with "qt_" and the buttons inside line edits, so that
    // the golden file does not change with such inner parts.
    const auto keep = [](const QString &name) {
        return !name.isEmpty() && !name.startsWith(QLatin1String("qt_")) && name != QLatin1String("lineEditButton");
    };
    if (keep(widget->objectName()))
        names << widget->objectName();
    // The search is recursive, so named parts nested at any depth are listed.
    for (const QWidget *child : widget->findChildren<QWidget *>()) {
        if (keep(child->objectName()))
            names << child->objectName();
    }
    return names;
}

// Section by section, row by row: "key [names] (hidden)"; "-" for a row without a key.
QStringList formDump(const PropertyEditor &editor)
{
    // Turns the editor's key-to-row map around, because the walk below meets widgets and needs
    // their keys. The order of the map does not reach the output; that comes from the layouts.
    QHash<QWidget *, QString> keys;
    for (auto it = editor.rows.constBegin(); it != editor.rows.constEnd(); ++it)
        keys.insert(it->editor, it.key());
    QStringList lines;
    QVBoxLayout *form = editor.formLayout;
    for (int i = 0; i < form->count(); ++i) {
        QWidget *card = form->itemAt(i)->widget();
        auto *layout = card ? qobject_cast<QFormLayout *>(card->layout()) : nullptr;
        // Items that are not cards with a form layout, such as spacers, add no lines.
        if (!layout)
            continue;
        for (int row = 0; row < layout->rowCount(); ++row) {
            QLayoutItem *field = layout->itemAt(row, QFormLayout::FieldRole);
            // Gives an item only for a widget that takes the whole row. That is how a heading is
            // told from a label of the same class used as a field.
            QLayoutItem *span = layout->itemAt(row, QFormLayout::SpanningRole);
            QWidget *widget = field ? field->widget() : span ? span->widget() : nullptr;
            // A row may hold a nested layout instead of a widget; it is left out of the dump.
            if (!widget)
                continue;
            if (span && dynamic_cast<SableQt::StrongBodyLabel *>(widget)) {
                lines << QStringLiteral("  # ") + qobject_cast<QLabel *>(widget)->text();
                continue;
            }
            // The two leading spaces are part of the format: type names start in the first column,
            // and the search for the type of a differing line relies on that.
            QString line = QStringLiteral("  ") + keys.value(widget, QStringLiteral("-"));
            const QStringList names = objectNames(widget);
            if (!names.isEmpty())
                line += QStringLiteral(" [") + names.join(QLatin1Char(' ')) + QLatin1Char(']');
            // isHidden tells whether the row itself was hidden. isVisible would not do, because
            // the panel is never shown here and every row would count as invisible.
            if (widget->isHidden())
                line += QStringLiteral(" (hidden)");
            lines << line;
        }
    }
    return lines;
}

// Builds a fresh panel for each type, so no row or state of one type can leak into the dump of the
// next. The order is that of the catalog, so reordering the catalog changes the dump too.
QStringList catalogDump()
{
    QStringList lines;
    for (const WidgetMeta &meta : widgetCatalog()) {
        DesignerPanel panel(oneWidget(meta.type));
        panel.select(QStringLiteral("w"));
        lines << meta.type;
        lines << formDump(panel.editor);
    }
    return lines;
}

// Searches the form of the moment. The editor replaces its form on a rebuild, so a button found
// earlier should be looked up again afterwards. Null means there is no such button.
QAbstractButton *formButtonNamed(const Panel &panel, const QString &name)
{
    return panel.editor.form->findChild<QAbstractButton *>(name);
}

// Needs the exact caption, so a changed text makes the button count as absent.
QAbstractButton *buttonWithText(const Panel &panel, const QString &text)
{
    for (QAbstractButton *button : panel.editor.form->findChildren<QAbstractButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace

// Most tests select the widget "w" in a fresh DesignerPanel and then read the editor's rows. The
// dialog functions are shared beyond a panel, so the test that replaces them restores them itself.
class TestItemRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        designertest::quietSizeHintWarnings();
    }

    // The rows of every type as reviewed. VTL_WRITE_GOLDEN=1 writes the file instead.
    void everyTypeMatchesTheReviewedForm()
    {
        // Pins the size of the catalog: a new type needs this number and the golden file updated
        // together.
        QCOMPARE(widgetCatalog().size(), 113);
        const QStringList dump = catalogDump();
        const QString path = vtltest::sourcePath(kGolden);
        // Only the value 1 writes; an unset variable reads as 0, so a normal run compares.
        if (qEnvironmentVariableIntValue("VTL_WRITE_GOLDEN") == 1) {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write((dump.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
            // Ends the run as skipped, not passed, since nothing was compared.
            QSKIP("golden file written");
        }
        QFile in(path);
        QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(path));
        // The written file ends with a newline, which would otherwise give an empty last entry and
        // a size one larger than the dump's.
        const QStringList expected = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Covers the lines both lists have, so neither index can run past its end. Lines left over
        // on one side are caught by the size check after the loop.
        for (qsizetype i = 0; i < std::min(expected.size(), dump.size()); ++i) {
            if (expected.at(i) != dump.at(i)) {
                // The type the line belongs to, for the message.
                QString type;
                for (qsizetype j = i; j >= 0 && type.isEmpty(); --j) {
                    if (!dump.at(j).startsWith(QLatin1Char(' ')))
                        type = dump.at(j);
                }
                // Stops at the first difference, because one added row shifts all the lines after
                // it.
                QFAIL(qPrintable(QStringLiteral("%1, line %2: expected \"%3\", have \"%4\"")
                                     .arg(type, QString::number(i + 1), expected.at(i), dump.at(i))));
            }
        }
        QCOMPARE(dump.size(), expected.size());
    }

    // Keys that other parts of the form show never get a row of their own here.
    void keysShownElsewhereGetNoRow()
    {
        for (const WidgetMeta &meta : widgetCatalog()) {
            DesignerPanel panel(oneWidget(meta.type));
            panel.select(QStringLiteral("w"));
            // The CAN signal rows of a curve have keys of their own ("curveCanProblem").
            for (const PropDef &definition : meta.props) {
                if (definition.key.startsWith(QLatin1String("curveCan")))
                    QVERIFY2(!panel.editor.rows.contains(definition.key), qPrintable(meta.type + ' ' + definition.key));
            }
            // Asked of every type, whether or not its definitions contain the key.
            QVERIFY2(!panel.editor.rows.contains(QStringLiteral("ledEffects")), qPrintable(meta.type));
            QVERIFY2(!panel.editor.rows.contains(QStringLiteral("bitProfile")), qPrintable(meta.type));
            // Checked in both directions: a ComboBox must have the row, and no other type may.
            const bool hasEnumRow = panel.editor.rows.contains(QStringLiteral("enumTable"));
            QVERIFY2(hasEnumRow == (meta.type == QLatin1String("ComboBox")), qPrintable(meta.type));
        }
    }

    void definitionsWithoutRows()
    {
        DesignerPanel panel(oneWidget(QStringLiteral("PushButton")));
        panel.select(QStringLiteral("w"));
        // An empty section of its own, so that the row count changes only through the definitions
        // passed in below.
        QFormLayout *layout = panel.editor.addSection(QStringLiteral("test"));
        const int before = layout->rowCount();
        // Three definitions that are turned away on different grounds: a structured kind without
        // an editor for its key, a key starting with "curveCan", and "ledEffects", which gets no
        // row even as plain text.
        PropDef structured;
        structured.key = QStringLiteral("otherObject");
        structured.kind = PropKind::Structured;
        PropDef curveCan = makePropDef(QStringLiteral("curveCanSignal"), QStringLiteral("x"), QString());
        PropDef leds;
        leds.key = QStringLiteral("ledEffects");
        leds.kind = PropKind::Text;
        panel.editor.addItemProperties(layout, {&structured, &curveCan, &leds});
        // The count also catches a row added without being entered under its key.
        QCOMPARE(layout->rowCount(), before);
        QVERIFY(!panel.editor.rows.contains(QStringLiteral("otherObject")));
    }

    void recordListButton_data()
    {
        // Passed as a QJsonValue so that the rows can also hold values that are not lists.
        QTest::addColumn<QJsonValue>("targets");
        QTest::addColumn<QString>("caption");
        QTest::newRow("three targets") << QJsonValue(paneltest::array(R"([{"host":"10.0.0.1","port":502},
            {"host":"10.0.0.2","port":502},{"host":"10.0.0.3","port":502}])"))
                                       << QStringLiteral("编辑（3 项）");
        QTest::newRow("not a list") << QJsonValue(QStringLiteral("10.0.0.1")) << QStringLiteral("编辑（0 项）");
        // The object has one member but still counts as 0 entries: only an array is counted.
        QTest::newRow("an object") << QJsonValue(QJsonObject{{"host", "a"}}) << QStringLiteral("编辑（0 项）");
    }
    void recordListButton()
    {
        QFETCH(QJsonValue, targets);
        QFETCH(QString, caption);
        DesignerPanel panel(oneWidget(QStringLiteral("TcpConfigCard"), QJsonObject{{"tcpMode", "客户端"},
                                                                                  {"tcpTargets", targets}}));
        panel.select(QStringLiteral("w"));
        auto *button = qobject_cast<QAbstractButton *>(panel.editorOf(QStringLiteral("tcpTargets")));
        QVERIFY(button);
        // The object name is "edit" followed by the key with a capital first letter, so renaming
        // the property also renames the button.
        QCOMPARE(button->objectName(), QStringLiteral("editTcpTargets"));
        QCOMPARE(button->text(), caption);
    }

    void modbusValueLabelFollowsTheFunction_data()
    {
        // Three labels are possible: a state for function 05, a quantity for the reading functions
        // 01 and 03, and a value for the rest.
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("label");
        QTest::newRow("05 writes a coil") << QStringLiteral("05 写单线圈") << QStringLiteral("写入状态");
        QTest::newRow("03 reads") << QStringLiteral("03 读保持寄存器") << QStringLiteral("读取数量");
        QTest::newRow("01 reads") << QStringLiteral("01 读线圈") << QStringLiteral("读取数量");
        QTest::newRow("06 writes a register") << QStringLiteral("06 写单寄存器") << QStringLiteral("写入值");
        QTest::newRow("16 writes registers") << QStringLiteral("16 写多个寄存器") << QStringLiteral("写入值");
        // A function that is not recognised falls back to the label of the register writes.
        QTest::newRow("unknown function") << QStringLiteral("99 自定义") << QStringLiteral("写入值");
    }
    void modbusValueLabelFollowsTheFunction()
    {
        QFETCH(QString, function);
        QFETCH(QString, label);
        DesignerPanel panel(oneWidget(QStringLiteral("PushButton"), QJsonObject{{"commandMode", "Modbus"},
                                                                               {"mbFunc", function}}));
        panel.select(QStringLiteral("w"));
        // Checked first, so that a missing row fails here and not as a wrong label.
        QVERIFY(panel.editor.rows.contains(QStringLiteral("mbValue")));
        QCOMPARE(panel.labelText(QStringLiteral("mbValue")), label);
    }

    void receivePreviewKey_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QString>("projectMode");
        QTest::addColumn<QString>("key");
        // An empty key in the last column means that no preview row is shown.
        QTest::newRow("follows a hex project") << QJsonObject{{"defaultParser", "项目设置"}} << "hex"
                                               << "inheritedParserPreview";
        // A card without a parser setting is treated like one that follows the project.
        QTest::newRow("no parser set, line project") << QJsonObject() << "line" << "inheritedParserPreview";
        QTest::newRow("follows a Modbus project") << QJsonObject{{"defaultParser", "项目设置"}} << "modbus" << "";
        // The card's own parser gives no preview, even when it equals the project's.
        QTest::newRow("own parser") << QJsonObject{{"defaultParser", "hex"}} << "hex" << "";
        // The template is looked at before the project mode. The same card without "t1" on a
        // modbus project gives no preview; with it, the template preview appears.
        QTest::newRow("template wins") << QJsonObject{{"defaultParser", "项目设置"}, {"receiveFrameTemplateId", "t1"}}
                                       << "modbus" << "templateParserPreview";
    }
    void receivePreviewKey()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QString, projectMode);
        QFETCH(QString, key);
        // The vtl:: is needed: inside this class the plain name means the test method, which hides
        // the free function.
        QCOMPARE(vtl::receivePreviewKey(properties, projectMode), key);
    }

    void projectParserButton_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<bool>("withScene");
        QTest::addColumn<bool>("button");
        QTest::addColumn<QString>("preview");
        QTest::newRow("follows the project") << QJsonObject{{"defaultParser", "项目设置"}} << true << true
                                             << "inheritedParserPreview";
        // The button needs a scene, but the preview does not: without one the row stays and only
        // the button goes.
        QTest::newRow("without a scene") << QJsonObject{{"defaultParser", "项目设置"}} << false << false
                                         << "inheritedParserPreview";
        QTest::newRow("own parser") << QJsonObject{{"defaultParser", "line"}} << true << false << "";
        QTest::newRow("a template") << QJsonObject{{"defaultParser", "项目设置"}, {"receiveFrameTemplateId", "t1"}}
                                    << true << false << "templateParserPreview";
    }
    void projectParserButton()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(bool, withScene);
        QFETCH(bool, button);
        QFETCH(QString, preview);
        DesignerPanel panel(oneWidget(QStringLiteral("SerialConfigCard"), properties));
        // Set before the form is built, because the inherited preview depends on the project's
        // parser.
        panel.project.serial.insert(QStringLiteral("parser"), QStringLiteral("hex"));
        // Fetched from the scene without selecting, so that the editor's scene can be cleared
        // before setItem builds the form. The panel's scene still holds the card.
        CanvasItem *card = panel.scene.itemById(QStringLiteral("w"));
        if (!withScene)
            panel.editor.scene = nullptr;
        panel.editor.setItem(card);
        QCOMPARE(buttonWithText(panel, QStringLiteral("工程解析设置")) != nullptr, button);
        // Both keys are checked each time: at most the expected one may be present, and an empty
        // preview means neither.
        for (const char *key : {"inheritedParserPreview", "templateParserPreview"})
            QCOMPARE(panel.editor.rows.contains(QLatin1String(key)), preview == QLatin1String(key));
    }

    // The button leads to the project form, whatever was selected.
    void projectParserButtonShowsTheProjectForm()
    {
        DesignerPanel panel(oneWidget(QStringLiteral("SerialConfigCard"), QJsonObject{{"defaultParser", "项目设置"}}));
        CanvasItem *card = panel.select(QStringLiteral("w"));
        // The scene's selection and the editor's item are separate states. The card is marked
        // selected here so that the click has both of them to clear.
        card->setSelected(true);
        QAbstractButton *button = buttonWithText(panel, QStringLiteral("工程解析设置"));
        QVERIFY(button);
        // Switches to another form, so the button must not be used after this.
        button->click();
        QVERIFY(!panel.editor.item);
        QVERIFY(panel.scene.selectedItems().isEmpty());
        // The "parser" row shows that the project form has really been built, not just that the
        // item was let go.
        QVERIFY(panel.editor.rows.contains(QStringLiteral("parser")));
    }

    void followUpRows()
    {
        DesignerPanel panel(oneWidget(QStringLiteral("TcpConfigCard"), QJsonObject{{"defaultParser", "modbus_tcp"}}));
        panel.select(QStringLiteral("w"));
        // Both buttons belong to the card's Modbus map; the panel below shows that they do not
        // depend on the same things.
        QVERIFY(formButtonNamed(panel, QStringLiteral("importModbusMap")));
        QVERIFY(formButtonNamed(panel, QStringLiteral("applyModbusMapToSlave")));

        // Without the designer's edits there is nothing to import into.
        Panel bare(QJsonDocument(oneWidget(QStringLiteral("TcpConfigCard"))).toJson());
        bare.select(QStringLiteral("w"));
        QVERIFY(!formButtonNamed(bare, QStringLiteral("importModbusMap")));
        // Stays without the project edits, and also without a parser set on the card.
        QVERIFY(formButtonNamed(bare, QStringLiteral("applyModbusMapToSlave")));

        // A symbol's high limit is followed by the problem row, also as a plain spin box.
        DesignerPanel tank(oneWidget(QStringLiteral("Tank")));
        tank.select(QStringLiteral("w"));
        QVERIFY(tank.editor.rows.contains(QStringLiteral("highLimit")));
        QVERIFY(tank.editor.rows.contains(QStringLiteral("limitsProblem")));
    }

    void canIdEditorOffersTheMessagePick()
    {
        DesignerPanel panel(oneWidget(QStringLiteral("PushButton"), QJsonObject{{"commandMode", "CAN"}}));
        panel.select(QStringLiteral("w"));
        auto *edit = qobject_cast<SableQt::LineEdit *>(panel.editorOf(QStringLiteral("canId")));
        QVERIFY(edit);
        // The action is a child of the line edit itself, so it is found through the edit and not
        // through the form.
        QAction *pick = edit->findChild<QAction *>(QStringLiteral("pickCanMessage"));
        QVERIFY(pick);
        QCOMPARE(pick->text(), QStringLiteral("选择 CAN 报文"));
    }

    // The message pick writes the connection, the sub-channel and the id as one commit,
    // and only for the item the row was built for.
    void pickingACanMessage_data()
    {
        QTest::addColumn<QString>("answer"); // "accept", "reject", "deselect"
        QTest::newRow("picked") << "accept";
        QTest::newRow("cancelled") << "reject";
        QTest::newRow("deselected meanwhile") << "deselect";
    }
    void pickingACanMessage()
    {
        QFETCH(QString, answer);
        // The CAN card declares a single message, 0x300, and the button starts with id "1", so a
        // written pick can be told from an untouched one.
        const QJsonArray widgets{
            QJsonObject{{"id", "can2"}, {"type", "CanConfigCard"},
                        {"geometry", QJsonObject{{"x", 0}, {"y", 0}, {"w", 300}, {"h", 200}}},
                        {"properties", QJsonObject{{"canSignals", "0x300 Solo : 0|8@1+"}}}},
            QJsonObject{{"id", "b1"}, {"type", "PushButton"},
                        {"geometry", QJsonObject{{"x", 0}, {"y", 220}, {"w", 120}, {"h", 40}}},
                        {"properties", QJsonObject{{"commandMode", "CAN"}, {"canId", "1"}}}}};
        DesignerPanel panel(widgets);
        CanvasItem *button = panel.select(QStringLiteral("b1"));
        panel.editor.resize(1200, 900);
        panel.editor.show();
        auto *edit = qobject_cast<SableQt::LineEdit *>(panel.editorOf(QStringLiteral("canId")));
        QVERIFY(edit);
        QAction *pick = edit->findChild<QAction *>(QStringLiteral("pickCanMessage"));
        QVERIFY(pick);
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        bool seen = false;
        // Queued before the trigger, because triggering does not return until the dialog is
        // closed. The timer fires inside the dialog's own event loop and answers it from there.
        QTimer::singleShot(0, &panel.editor, [&] {
            auto *dialog = panel.editor.findChild<AppDialog *>(QStringLiteral("canSignalPicker"));
            if (!dialog)
                return;
            seen = true;
            if (answer == QLatin1String("reject")) {
                dialog->reject();
                return;
            }
            // The item goes while the dialog is open, and the dialog is then accepted as usual.
            // This proves that the item is checked after the answer, not just before the question.
            if (answer == QLatin1String("deselect"))
                panel.editor.setItem(nullptr);
            auto *table = dialog->findChild<QTableWidget *>();
            if (table && table->rowCount() > 0)
                table->setCurrentCell(0, 0);
            dialog->accept();
        });
        pick->trigger();
        // Without this, a dialog that never opened would pass the two rows that expect no change.
        QVERIFY(seen);
        if (answer == QLatin1String("accept")) {
            QCOMPARE(button->property(QStringLiteral("commandTargetId")).toString(), QStringLiteral("can2"));
            QCOMPARE(button->property(QStringLiteral("canId")).toString(), QStringLiteral("0x300"));
            // Two properties were written but one modification is reported, so a single undo step
            // can cover both.
            QCOMPARE(modified.count(), 1);
            QPointer<QWidget> form = panel.editor.form;
            // The form is replaced after the commit, so the "edit" found earlier belongs to the
            // old form. The field is looked up again below for that reason.
            QTRY_VERIFY(panel.editor.form != form.data());
            QCOMPARE(qobject_cast<SableQt::LineEdit *>(panel.editorOf(QStringLiteral("canId")))->text(),
                     QStringLiteral("0x300"));
        } else {
            QCOMPARE(button->property(QStringLiteral("canId")).toString(), QStringLiteral("1"));
            QCOMPARE(button->property(QStringLiteral("commandTargetId")).toString(), QString());
            // Neither a cancelled nor an outdated pick may report a change, even one that writes
            // the same values.
            QCOMPARE(modified.count(), 0);
        }
    }

    void canInitialAndFilterButtons_data()
    {
        // "initial" is the flag the dialog function must receive; it tells the two buttons apart,
        // since both use the same function.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("initial");
        QTest::addColumn<QString>("answer"); // "-" cancels
        QTest::addColumn<bool>("deselect");
        QTest::addColumn<bool>("written");
        QTest::newRow("initial mapping") << "canTxInitialState" << "editCanInitialMapping" << true << "Speed=Motor.Rpm"
                                         << false << true;
        QTest::newRow("receive filter") << "canFilter" << "editCanReceiveFilter" << false << "0x100-0x1FF" << false
                                        << true;
        QTest::newRow("cancelled") << "canFilter" << "editCanReceiveFilter" << false << "-" << false << false;
        // Here the dialog does return "A=B", but the item has gone by then, so nothing may be
        // written.
        QTest::newRow("deselected meanwhile") << "canTxInitialState" << "editCanInitialMapping" << true << "A=B" << true
                                              << false;
    }
    void canInitialAndFilterButtons()
    {
        QFETCH(QString, key);
        QFETCH(QString, button);
        QFETCH(bool, initial);
        QFETCH(QString, answer);
        QFETCH(bool, deselect);
        QFETCH(bool, written);
        const PanelDialogs saved = panelDialogs();
        DesignerPanel panel(oneWidget(QStringLiteral("CanConfigCard")));
        panel.select(QStringLiteral("w"));
        QAbstractButton *clicked = formButtonNamed(panel, button);
        QVERIFY(clicked);
        // Starts as the opposite of the expected flag, so the comparison fails if the function is
        // never called.
        bool askedInitial = !initial;
        QString askedId;
        panelDialogs().editCanInitialOrFilter = [&](const Project *, const QJsonObject &widget, bool flag, QWidget *) {
            askedInitial = flag;
            askedId = widget.value(QStringLiteral("id")).toString();
            // Leaves the item from inside the dialog call, between the click and the answer.
            if (deselect)
                panel.editor.setItem(nullptr);
            // Cancelling is an empty optional, which differs from an empty string: that would be
            // an answer.
            return answer == QLatin1String("-") ? std::optional<QString>() : std::optional<QString>(answer);
        };
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        CanvasItem *card = panel.scene.itemById(QStringLiteral("w"));
        const QJsonValue before = card->property(key);
        clicked->click();
        // Put back before the comparisons, since a failing one returns early and would leave a
        // function that refers to dead locals.
        panelDialogs() = saved;
        QCOMPARE(askedInitial, initial);
        QCOMPARE(askedId, QStringLiteral("w"));
        if (written) {
            QCOMPARE(card->property(key).toString(), answer);
            QCOMPARE(modified.count(), 1);
            // The button found before the click is read again, so its caption must change in
            // place. In the rows where nothing is written it is not touched, as leaving the item
            // may have removed it with its form.
            QCOMPARE(clicked->text(), canMappingButtonText(initial, answer));
        } else {
            QCOMPARE(card->property(key), before);
            QCOMPARE(modified.count(), 0);
        }
    }
};

// Each run of this program builds real widgets, so it needs the application object that this main
// creates.
QTEST_MAIN(TestItemRows)
#include "tst_itemrows.moc"
