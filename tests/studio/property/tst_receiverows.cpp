// Receive rows and format scopes: what the preview's save hands to the binding point, the
// template field choice, the receive template row, format edits at the scope they live in,
// template switches, the Modbus connection dialog, the widget-tree merge; the send preview
// and the send configuration hand-back; and every modal of these rows with the item taken
// away while it is open.
#include "bindingtestkit.h"
#include "modalkit.h"

#include "core/project/datapoints.h"
#include "core/parsing/hexframegroupparser.h"
#include "gui/dialoghelpers.h"
#include "gui/elidedwidgets.h"
#include "gui/sharedkeys.h"
#include "studio/property/propertylookups.h"

#include <QAbstractButton>
#include <QFormLayout>
#include <QStyleOptionButton>
#include <QJsonDocument>
#include <QPointer>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <optional>

#include "common/englishtable.h"
#include "kit/kittest.h"
#include "tests/studio/designer/designertestkit.h"

using namespace vtl;
using bindingtest::combo;
using bindingtest::comboData;
using paneltest::Panel;

namespace {

// Three templates shared by most tests. t1 and t2 use the hex parser and txt the line parser, so a
// project holding them has exactly two HEX templates, the number the group button asks for. Only
// t1 carries a sample, which previewSavesAField expects back as the bytes AA 00 10. The ids and
// names here are repeated in expected titles and keys, so a change here has to be followed there.
const QByteArray kReceiveTemplates = R"({
    "t1":{"name":"Status","parser":"hex","parserConfig":{"header":"AA","fields":[["temp",0,2,"int16"]]},"sample":"AA 00 10"},
    "t2":{"name":"Alarm","parser":"hex","parserConfig":{"header":"BB","fields":[["code",0,1,"uint8"]]}},
    "txt":{"name":"Text","parser":"line","parserConfig":{}}})";

// Every modal entry of the rows, answered by a fake that takes the item away first.
enum class Modal { PointDialog, FormatEditor, TemplateEditor, TemplateReview, TemplateSelection, ModbusDialog, S7Builder };

// The item comes in as a reference to the caller's QPointer, so the caller can tell the two cases
// apart afterwards: after a delete the pointer reads null, after a mere deselection it still
// points to the living item. The deselecting case needs a widget with the id "other" in the panel.
void takeAway(Panel &panel, QPointer<CanvasItem> &item, bool deleteIt)
{
    // A second call does no harm: deleting a null pointer does nothing, and "other" may be
    // selected again.
    if (deleteIt)
        delete item.data();
    else
        panel.select(QStringLiteral("other"));
}

// A random widget tree of depth up to 3, ids w0, w1, ... in creation order.
QJsonArray randomTree(QRandomGenerator &random, int depth, int &next)
{
    QJsonArray widgets;
    // The upper bound is exclusive, so a level holds one to four widgets and is not empty.
    const int count = int(random.bounded(1, 5));
    for (int i = 0; i < count; ++i) {
        // The number is taken before the recursion below, so a parent has a lower number than its
        // children. After the outermost call next equals the number of widgets in the tree.
        QJsonObject widget{{"id", QStringLiteral("w%1").arg(next++)}, {"type", "Label"}};
        // About half of the widgets get no properties at all, so the merge is also tried on a
        // widget where it has to create that object.
        if (random.bounded(2))
            widget.insert("properties", QJsonObject{{"text", QString::number(random.bounded(100))}});
        // Depth is tested first, so the lowest level draws no random number here. Called with
        // depth 3, the tree has at most four levels of widgets: 3, 2, 1 and 0.
        if (depth > 0 && random.bounded(3) == 0)
            widget.insert("children", randomTree(random, depth - 1, next));
        widgets.append(widget);
    }
    return widgets;
}

// The tree with every widget but the one with the id as it was, that one's properties merged.
bool sameExceptMerged(const QJsonArray &before, const QJsonArray &after, const QString &id, const QJsonObject &merged)
{
    // Comparing the sizes first keeps after.at(i) in range in the loop and catches a widget that
    // was added or dropped.
    if (before.size() != after.size())
        return false;
    for (qsizetype i = 0; i < before.size(); ++i) {
        QJsonObject was = before.at(i).toObject();
        const QJsonObject is = after.at(i).toObject();
        // The expected widget is built from the old one, and then all widgets go through the same
        // comparison. An old widget without properties yields an empty object here, so the
        // expectation becomes exactly the merged keys.
        if (was.value("id").toString() == id) {
            QJsonObject properties = was.value("properties").toObject();
            // Merged keys win and other keys stay. For example {"text":"7"} merged with
            // {"text":"merged","extra":5} must give {"text":"merged","extra":5}.
            for (auto it = merged.constBegin(); it != merged.constEnd(); ++it)
                properties.insert(it.key(), it.value());
            was.insert("properties", properties);
        }
        // The children are taken out on both sides, so that the comparison below sees only the
        // widget's own keys and a merge further down does not count as a difference here. A
        // missing "children" and an empty one both become an empty array and compare equal.
        const QJsonArray wasChildren = was.take("children").toArray();
        QJsonObject isCopy = is;
        const QJsonArray isChildren = isCopy.take("children").toArray();
        // The recursion passes the same id on, since the target may sit at any level. One
        // difference anywhere makes the whole tree fail.
        if (was != isCopy || !sameExceptMerged(wasChildren, isChildren, id, merged))
            return false;
    }
    return true;
}

} // namespace

// Most tests follow one pattern: put fakes into bindingServices() in place of the real dialogs,
// build a Panel from widget JSON, call the property editor or click in its form, then read the
// scene, the project and the emitted signals. The fakes capture locals of their test by reference,
// so none of them may be called after that test has returned. A test that replaces a service does
// so after declaring its bindingtest::Scope.
class TestReceiveRows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this slot once before the first test function, so these settings hold for the
    // whole run.
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        designertest::quietSizeHintWarnings();
    }

    // The sample frame row of a line-mode TCP card in a panel as narrow as the Studio's, in
    // English: the two buttons share the field, so each draws a text that fits it, cut with
    // an ellipsis and then shown whole as tool tip, never clipped at both ends.
    void sampleFrameButtonsFitTheirTexts_data()
    {
        // The width is a column of its own because the outcome depends on it: a narrow panel may
        // cut a text, a wide one may show it whole, and both must pass the same checks.
        QTest::addColumn<bool>("english");
        QTest::addColumn<int>("width");
        QTest::newRow("Chinese") << false << 420;
        QTest::newRow("English") << true << 420;
        QTest::newRow("English, wide panel") << true << 900;
    }
    void sampleFrameButtonsFitTheirTexts()
    {
        QFETCH(bool, english);
        QFETCH(int, width);
        // The table exists only for the English rows. It is declared before the panel, so it is
        // filled before the panel builds its texts and destroyed after the panel is gone.
        std::optional<vtltest::EnglishTable> table;
        if (english) {
            table.emplace();
            QVERIFY(table->loaded());
        }
        Panel panel(R"([{"id":"tcp","type":"TcpConfigCard","properties":{"defaultParser":"line"}}])");
        panel.editor.resize(width, 900);
        panel.editor.show();
        // The check below measures laid-out widths, so the window has to be on screen before the
        // row is looked at.
        QVERIFY(QTest::qWaitForWindowExposed(&panel.editor));
        panel.select(QStringLiteral("tcp"));
        QTest::qWait(20);
        QWidget *row = panel.editorOf(QStringLiteral("parserConfig.preview"));
        QVERIFY(row && row->isVisible());
        const QStringList names{QStringLiteral("editReceiveFrameFormat"), QStringLiteral("previewReceiveFrame")};
        // Both buttons are checked for themselves, since they share the width of one field and
        // either could be the one that is cut.
        for (const QString &name : names) {
            auto *button = row->findChild<QAbstractButton *>(name);
            QVERIFY(button);
            const QString full = button->text();
            // text() must stay the full text even when the button paints a shorter one. Adding the
            // chosen literal to a QString gives both branches of the outer conditional a string
            // type.
            QCOMPARE(full, english ? QString() + (name == names.first() ? "Edit frame format…" : "Preview parsing…")
                                   : QString() + (name == names.first() ? "编辑帧格式…" : "解析预览…"));
            // Only an ElidedPushButton can paint less than its text. A button of another class
            // counts as drawing its full text, which then has to fit as it is.
            auto *elided = dynamic_cast<ElidedPushButton *>(button);
            const QString drawn = elided ? elided->shownText() : full;
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = drawn;
            // The style is asked for the area inside the button's frame and padding, as the text
            // has less room than the button is wide. The option must be initialised from the
            // button first, because the rectangle is worked out from the option's geometry.
            const int room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
            QVERIFY2(button->fontMetrics().horizontalAdvance(drawn) <= room,
                     qPrintable(QStringLiteral("%1 draws \"%2\" in %3 px").arg(name, drawn).arg(room)));
            // A cut text must be the start of the full one plus a single ellipsis: "Preview par…"
            // loses its last character and leaves "Preview par", which "Preview parsing…" starts
            // with. The tool tip then gives the whole text.
            if (drawn != full) {
                QVERIFY(drawn.endsWith(QChar(0x2026)));
                QVERIFY(full.startsWith(drawn.chopped(1)));
                QCOMPARE(button->toolTip(), full);
            } else {
                // A text that is shown whole gets no tool tip, which would only repeat it.
                QVERIFY(button->toolTip().isEmpty());
            }
        }
    }

    // The rows fix how a field chosen in the preview becomes a point. With a template group the
    // part up to the first dot is dropped for the name, so "t1.temp.raw" is offered as "temp.raw",
    // while the key keeps the full text. A plain HEX or JSON field gives its whole path as the
    // name, so "data.temp" keeps its dot.
    void previewSavesAField_data()
    {
        QTest::addColumn<QByteArray>("card");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("jsonPath");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QJsonObject>("binding");
        QTest::addColumn<bool>("sample");
        QTest::newRow("group field")
            << QByteArray(R"({"receiveFrameTemplateIds":["t1","t2"]})") << "t1.temp.raw" << false << "temp.raw"
            << QJsonObject{{"parseMode", "键值匹配"}, {"sourceCardId", "u1"}, {"key", "t1.temp.raw"}} << false;
        // Without a dot there is no part left to name the point after, so the name falls back to
        // "Point". The key is still "temp".
        QTest::newRow("group field without a dot")
            << QByteArray(R"({"receiveFrameTemplateIds":["t1","t2"]})") << "temp" << false << "Point"
            << QJsonObject{{"parseMode", "键值匹配"}, {"sourceCardId", "u1"}, {"key", "temp"}} << false;
        // The card names t1 as its single template, and t1 has a sample, so this is the row in
        // which the preview must open with that sample.
        QTest::newRow("plain HEX field")
            << QByteArray(R"({"receiveFrameTemplateId":"t1"})") << "temp" << false << "temp"
            << QJsonObject{{"parseMode", "键值匹配"}, {"sourceCardId", "u1"}, {"key", "temp"}} << true;
        // A JSON field is stored under "jsonPath" with its own parse mode, and no "key" is written
        // beside it.
        QTest::newRow("JSON field")
            << QByteArray(R"({"defaultParser":"line"})") << "data.temp" << true << "data.temp"
            << QJsonObject{{"parseMode", "JSON路径"}, {"sourceCardId", "u1"}, {"jsonPath", "data.temp"}} << false;
    }
    void previewSavesAField()
    {
        QFETCH(QByteArray, card);
        QFETCH(QString, field);
        QFETCH(bool, jsonPath);
        QFETCH(QString, name);
        QFETCH(QJsonObject, binding);
        QFETCH(bool, sample);
        bindingtest::Scope scope;
        // One variable takes the callback of whichever preview opens. The test does not check
        // which of the three it was, only that one of them handed a callback over.
        std::function<void(const QString &, bool)> saved;
        QByteArray shownSample;
        bindingServices().openHexGroupPreview = [&](const QJsonObject &, QWidget *, HexFieldSaveCallback save,
                                                    const QByteArray &) { saved = save; };
        bindingServices().openHexFramePreview = [&](const QJsonObject &, QWidget *, const QByteArray &frame,
                                                    HexFieldSaveCallback save, const QString &) {
            shownSample = frame;
            saved = save;
        };
        bindingServices().showTextParsePreview = [&](const QJsonObject &, QWidget *, const QString &,
                                                     FieldSaveCallback save) { saved = save; };
        QJsonObject made;
        // The fake point dialog copies the point as it was offered and returns true, as if the
        // user had accepted it unchanged. The checks therefore see exactly what the editor
        // prepared.
        bindingServices().editDevicePoint = [&made](Project *, QJsonObject *point, QWidget *, bool) {
            made = *point;
            return true;
        };
        const QJsonObject widget{{"id", "u1"}, {"type", "UdpConfigCard"}, {"properties", paneltest::object(card)}};
        Panel panel(QJsonDocument(QJsonArray{widget}).toJson(QJsonDocument::Compact));
        panel.project.frameTemplates = paneltest::object(kReceiveTemplates);
        panel.select(QStringLiteral("u1"));
        panel.editor.showReceivePreview();
        // An empty std::function throws when called, so this check has to come before the call
        // below.
        QVERIFY(saved);
        // This plays the user's save in the preview. The preview fake has already returned by now,
        // so the callback must work without the preview call on the stack.
        saved(field, jsonPath);
        QCOMPARE(made.value("name").toString(), name);
        QCOMPARE(made.value("binding").toObject(), binding);
        // The template stores the sample as the text "AA 00 10", while the preview must get the
        // three bytes AA 00 10.
        if (sample)
            QCOMPARE(shownSample, QByteArray::fromHex("AA0010"));
        // No widget is rebound.
        QVERIFY(panel.scene.itemById(QStringLiteral("u1"))->binding().isEmpty());
        bindingtest::settle();
    }

    // A preview can stay open longer than the panel that opened it. The callback it holds must
    // notice that the editor is gone and do nothing, neither crash nor open the point dialog.
    void theSaveCallbackOutlivesThePanel()
    {
        bindingtest::Scope scope;
        FieldSaveCallback saved;
        bindingServices().showTextParsePreview = [&](const QJsonObject &, QWidget *, const QString &,
                                                     FieldSaveCallback save) { saved = save; };
        int dialogs = 0;
        bindingServices().editDevicePoint = [&dialogs](Project *, QJsonObject *, QWidget *, bool) {
            ++dialogs;
            return true;
        };
        {
            // The inner block destroys the panel while saved still holds its callback. The fakes
            // and the counter live outside it and stay valid for the late call.
            Panel panel(R"([{"id":"u1","type":"UdpConfigCard"}])");
            panel.select(QStringLiteral("u1"));
            panel.editor.showReceivePreview();
        }
        // Without this check a preview that never opened would also leave the count at 0 and let
        // the test pass.
        QVERIFY(saved);
        saved(QStringLiteral("x"), false);
        QCOMPARE(dialogs, 0);
    }

    // A field chosen from a template goes either to the chart's current curve or to the widget's
    // own binding. The row without a card id covers a curve whose source is not known.
    void templateFieldChoice_data()
    {
        QTest::addColumn<bool>("curve");
        QTest::addColumn<QString>("cardId");
        QTest::newRow("curve 2 with a connection") << true << "u1";
        QTest::newRow("curve 2 without") << true << "";
        QTest::newRow("binding") << false << "u1";
    }
    void templateFieldChoice()
    {
        QFETCH(bool, curve);
        QFETCH(QString, cardId);
        bindingtest::Scope scope;
        // With currentCurve 2 of 3 the curve keys must start with "_curve_2_". The binding holds a
        // source of its own, so a write to the wrong place shows in both cases.
        Panel panel(R"([{"id":"c1","type":"RealtimeChart","properties":{"curveCount":3,"currentCurve":2},
                         "binding":{"sourceCardId":"keep"}}])");
        CanvasItem *item = panel.select(QStringLiteral("c1"));
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        panel.editor.applyTemplateField(curve ? PropertyEditor::ChartCurve : PropertyEditor::WidgetBinding,
                                        QStringLiteral("temp"), false, cardId);
        // The choice sets several keys but must be announced as one change, so one choice gives
        // one modified signal.
        QCOMPARE(modified.count(), 1);
        QCOMPARE(modified.at(0).at(0).toString(), QString());
        if (curve) {
            QCOMPARE(item->properties().value("_curve_2_parseMode").toString(), QStringLiteral("键值匹配"));
            QCOMPARE(item->properties().value("_curve_2_key").toString(), QStringLiteral("temp"));
            // With an empty card id the source key must be left out altogether, not stored with an
            // empty value.
            QCOMPARE(item->properties().contains("_curve_2_sourceCardId"), !cardId.isEmpty());
            // A choice for a curve leaves the widget's own binding as it was, so "keep" survives.
            QCOMPARE(item->binding(), QJsonObject({{"sourceCardId", "keep"}}));
        } else {
            // The comparison covers the whole object: the new binding replaces the old one, its
            // source "keep" gives way to "u1", and no other key may be left over.
            QCOMPARE(item->binding(), (QJsonObject{{"parseMode", "键值匹配"}, {"key", "temp"}, {"sourceCardId", "u1"}}));
            QVERIFY(!item->properties().contains("_curve_2_key"));
        }
        bindingtest::settle();
    }

    // The group button is offered only where a group can be formed: one connection and at least
    // two HEX templates. The line template txt is present in the first two rows and must not
    // count.
    void groupButtonNeedsTwoHexTemplates_data()
    {
        QTest::addColumn<bool>("project");
        QTest::addColumn<QByteArray>("templates");
        QTest::addColumn<bool>("offered");
        QTest::newRow("connection, two HEX templates") << false << kReceiveTemplates << true;
        QTest::newRow("connection, one HEX template")
            << false << QByteArray(R"({"t1":{"name":"A","parser":"hex","parserConfig":{"header":"AA","fields":[]}},
                                       "txt":{"name":"T","parser":"line","parserConfig":{}}})")
            << false;
        // The project has the same two HEX templates as in the first row, so only the scope can be
        // the reason that the button is missing.
        QTest::newRow("project default") << true << kReceiveTemplates << false;
    }
    void groupButtonNeedsTwoHexTemplates()
    {
        QFETCH(bool, project);
        QFETCH(QByteArray, templates);
        QFETCH(bool, offered);
        bindingtest::Scope scope;
        Panel panel(R"([{"id":"u1","type":"UdpConfigCard"}])");
        panel.project.frameTemplates = paneltest::object(templates);
        // The project default row is built with no widget selected, since that scope belongs to no
        // connection.
        if (!project)
            panel.select(QStringLiteral("u1"));
        QFormLayout *layout = panel.editor.addSection(QStringLiteral("test"));
        panel.editor.addReceiveTemplateRow(layout, QStringLiteral("connection.receiveTemplate"),
                                           project ? PropertyEditor::ProjectDefault : PropertyEditor::OneConnection);
        QWidget *cell = panel.editorOf(QStringLiteral("connection.receiveTemplate"));
        QVERIFY(cell);
        // findChild gives null when there is no such button, so the conversion to bool states
        // whether it was offered.
        QCOMPARE(bool(cell->findChild<QAbstractButton *>(QStringLiteral("chooseReceiveTemplateGroup"))), offered);
        // The button to manage templates must be there in all rows, whether or not a group is
        // offered.
        QVERIFY(cell->findChild<QAbstractButton *>(QStringLiteral("connection.receiveTemplate.manage")));
        // The combo box has the same name as the row's key, so it is looked up inside the cell.
        // The accessible name is checked because the box itself carries no visible label.
        auto *box = cell->findChild<SableQt::ComboBox *>(QStringLiteral("connection.receiveTemplate"));
        QVERIFY(box);
        QCOMPARE(box->accessibleName(), QStringLiteral("接收帧模板"));
    }

    // The empty choice is a choice too: it goes through the same review and is stored.
    void choosingInTheTemplateRow_data()
    {
        QTest::addColumn<int>("index"); // 0: the empty choice
        QTest::addColumn<QJsonValue>("stored");
        QTest::newRow("a template") << 1 << QJsonValue("t2");
        QTest::newRow("the empty choice") << 0 << QJsonValue("");
    }
    void choosingInTheTemplateRow()
    {
        QFETCH(int, index);
        QFETCH(QJsonValue, stored);
        bindingtest::Scope scope;
        // Counting starts before the panel exists, so filling the box and preselecting t1 must not
        // ask for a review. Only the change of index below may do so.
        int reviews = 0;
        bindingServices().reviewTemplateSwitch = [&reviews](const Project &, Project &, const QString &, QWidget *) {
            ++reviews;
            return true;
        };
        Panel panel(R"([{"id":"u1","type":"UdpConfigCard","properties":{"receiveFrameTemplateId":"t1"}}])");
        panel.project.frameTemplates = paneltest::object(kReceiveTemplates);
        CanvasItem *item = panel.select(QStringLiteral("u1"));
        QFormLayout *layout = panel.editor.addSection(QStringLiteral("test"));
        panel.editor.addReceiveTemplateRow(layout, QStringLiteral("connection.receiveTemplate"),
                                           PropertyEditor::OneConnection);
        panel.editor.updateReceiveTemplateGroupRow(QStringLiteral("connection.receiveTemplate"),
                                                   PropertyEditor::OneConnection, true);
        SableQt::ComboBox *box = combo(panel, QStringLiteral("connection.receiveTemplate"));
        QCOMPARE(comboCurrentValue(box), QStringLiteral("t1"));
        // The index column only tells the empty choice from the others. A template's place in the
        // box is looked up by its id, so the test does not depend on the order in which the
        // templates are listed.
        const int target = index == 0 ? 0 : box->findData(stored.toString());
        box->setCurrentIndex(target);
        QCOMPARE(reviews, 1);
        // For the empty choice the card must hold an empty string. A removed key would read as
        // undefined, which is not equal to it.
        QCOMPARE(item->properties().value(kReceiveFrameTemplateIdKey), stored);
        bindingtest::settle();
    }

    // Applying the template that is already set must cost the user no review. Two templates are
    // stored as a list in the order given, t2 before t1, and the single id is emptied so that the
    // card does not name both forms at once.
    void templateSwitches_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<int>("reviews");
        QTest::addColumn<QJsonObject>("stored");
        QTest::newRow("the same single template") << QStringList{"t1"} << 0 << QJsonObject();
        QTest::newRow("two templates") << QStringList{"t2", "t1"} << 1
                                       << QJsonObject{{"receiveFrameTemplateId", ""},
                                                      {"receiveFrameTemplateIds", QJsonArray{"t2", "t1"}}};
    }
    void templateSwitches()
    {
        QFETCH(QStringList, ids);
        QFETCH(int, reviews);
        QFETCH(QJsonObject, stored);
        bindingtest::Scope scope;
        int shown = 0;
        bindingServices().reviewTemplateSwitch = [&shown](const Project &, Project &, const QString &, QWidget *) {
            ++shown;
            return true;
        };
        // The selected widget is n1, but the template belongs to the connection it reads from. The
        // change must follow the binding's sourceCardId and land on the card u1.
        Panel panel(R"([{"id":"u1","type":"UdpConfigCard","properties":{"receiveFrameTemplateId":"t1"}},
                        {"id":"n1","type":"NumericDisplay","binding":{"parseMode":"键值匹配","sourceCardId":"u1"}}])");
        panel.project.frameTemplates = paneltest::object(kReceiveTemplates);
        panel.select(QStringLiteral("n1"));
        QSignalSpy settings(&panel.editor, &PropertyEditor::projectSettingsChanged);
        // The call succeeds in both rows: having nothing to change is not a failure, unlike a
        // cancelled review, which returns false.
        QVERIFY(panel.editor.applyReceiveTemplates(PropertyEditor::WidgetBinding, ids));
        QCOMPARE(shown, reviews);
        // The settings signal goes with the review: none for the unchanged template, one for the
        // real switch.
        QCOMPARE(settings.count(), reviews);
        const QJsonObject card = panel.scene.itemById(QStringLiteral("u1"))->properties();
        for (auto it = stored.constBegin(); it != stored.constEnd(); ++it)
            QCOMPARE(card.value(it.key()), it.value());
        // The loop above checks nothing when no change is expected, so the card is compared as a
        // whole here.
        if (stored.isEmpty())
            QCOMPARE(card, QJsonObject({{"receiveFrameTemplateId", "t1"}}));
    }

    // A review that returns false stands for the user's cancel. The caller must learn of it
    // through the return value, and the card must keep t1.
    void aCancelledReviewChangesNothing()
    {
        bindingtest::Scope scope;
        bindingServices().reviewTemplateSwitch = [](const Project &, Project &, const QString &, QWidget *) {
            return false;
        };
        Panel panel(R"([{"id":"u1","type":"UdpConfigCard","properties":{"receiveFrameTemplateId":"t1"}}])");
        panel.project.frameTemplates = paneltest::object(kReceiveTemplates);
        panel.select(QStringLiteral("u1"));
        QVERIFY(!panel.editor.applyReceiveTemplates(PropertyEditor::OneConnection, {QStringLiteral("t2")}));
        QCOMPARE(panel.scene.itemById(QStringLiteral("u1"))->properties(),
                 QJsonObject({{"receiveFrameTemplateId", "t1"}}));
    }

    // A format lives in one of three places: the project's serial settings, the connection card or
    // a shared template. The title has to tell the user which one is edited and who shares it, so
    // the exact text is part of the check.
    void formatEditsWhereTheFormatLives_data()
    {
        QTest::addColumn<QByteArray>("widgets");
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("fromTemplate");
        QTest::newRow("project default") << QByteArray(R"([{"id":"u1","type":"UdpConfigCard"}])") << ""
                                         << "编辑工程默认帧格式 · 使用项目设置的连接共用" << false;
        QTest::newRow("a connection") << QByteArray(R"([{"id":"u1","type":"UdpConfigCard","properties":{"defaultParser":"line"}}])")
                                      << "u1" << "编辑连接 u1 的帧格式 · 该连接上的数据点、控件和曲线共用" << false;
        QTest::newRow("a connection fed by a template")
            << QByteArray(R"([{"id":"u1","type":"UdpConfigCard","properties":{"receiveFrameTemplateId":"txt"}}])") << "u1"
            << "模板 Text · 引用它的接收和发送共用" << true;
    }
    // Both editors are faked and write to the same seenTitle. The title shows which scope was
    // opened, and the checks at the end show where the result was stored.
    void formatEditsWhereTheFormatLives()
    {
        QFETCH(QByteArray, widgets);
        QFETCH(QString, select);
        QFETCH(QString, title);
        QFETCH(bool, fromTemplate);
        bindingtest::Scope scope;
        QString seenTitle;
        const QJsonObject edited{{"separator", ";"}};
        bindingServices().editReceiveFrameFormat = [&](LinkParser::Format, const QString &note,
                                                       const std::optional<ReceiveValueSettings> &, QWidget *,
                                                       const FrameEditorOptions &) {
            seenTitle = note;
            return std::optional<ReceiveFrameEdit>(ReceiveFrameEdit{"line", edited, {}, {}, {}});
        };
        // The template fake writes into the Project it is handed, as an editor working on that
        // object would. The test later reads panel.project, so the editor has to bring the changed
        // template over from there.
        bindingServices().editProjectFrameTemplate = [&](Project &copy, const QString &id, LinkParser::Format,
                                                         const QString &note, const std::optional<ReceiveValueSettings> &,
                                                         QWidget *) {
            seenTitle = note;
            QJsonObject stored = copy.frameTemplates.value(id).toObject();
            stored.insert("parserConfig", edited);
            copy.frameTemplates.insert(id, stored);
            return std::optional<ReceiveFrameEdit>(ReceiveFrameEdit{"line", edited, {}, "Text", {}});
        };
        Panel panel(widgets);
        panel.project.frameTemplates = paneltest::object(kReceiveTemplates);
        if (!select.isEmpty())
            panel.select(select);
        QSignalSpy settings(&panel.editor, &PropertyEditor::projectSettingsChanged);
        // An empty select column means that no widget is selected and the project default is
        // edited.
        panel.editor.editReceiveFormat(select.isEmpty() ? PropertyEditor::ProjectDefault : PropertyEditor::OneConnection,
                                       nullptr);
        QCOMPARE(seenTitle, title);
        QCOMPARE(settings.count(), 1);
        // Each scope has its own keys. The template takes parserConfig, the project's serial
        // settings take parser and parserConfig, and a card takes defaultParser and parserConfig.
        if (fromTemplate) {
            QCOMPARE(panel.project.frameTemplates.value("txt").toObject().value("parserConfig").toObject(), edited);
        } else if (select.isEmpty()) {
            QCOMPARE(panel.project.serial.value("parserConfig").toObject(), edited);
            QCOMPARE(panel.project.serial.value("parser").toString(), QStringLiteral("line"));
        } else {
            const QJsonObject card = panel.scene.itemById(select)->properties();
            QCOMPARE(card.value("parserConfig").toObject(), edited);
            QCOMPARE(card.value("defaultParser").toString(), QStringLiteral("line"));
        }
        bindingtest::settle();
    }

    // In a template group a key carries a prefix that tells which template it belongs to, but the
    // template's own editor knows only the bare field. The key goes from prefix + "temp" to "temp"
    // for the editor, comes back as "level", and must be stored as prefix + "level".
    void aGroupKeyLosesAndRegainsItsPrefix()
    {
        bindingtest::Scope scope;
        // An empty field gives just the prefix. Taking it from qualifiedFieldKey keeps the test
        // free of the exact spelling of the prefix.
        const QString prefix = qualifiedFieldKey(QStringLiteral("t1"), QString());
        QString seenKey;
        QString ticked;
        // The chooser gets the full key, prefix included, because it needs it to tick the template
        // the key belongs to. It answers t1, the template that is then edited.
        bindingServices().chooseGroupTemplate = [&ticked](const QJsonObject &, const QString &key, QWidget *) {
            ticked = key;
            return QStringLiteral("t1");
        };
        bindingServices().editProjectFrameTemplate = [&](Project &, const QString &, LinkParser::Format format,
                                                         const QString &, const std::optional<ReceiveValueSettings> &settings,
                                                         QWidget *) {
            // The settings are optional, so a missing value is turned into an empty key and fails
            // the comparison below instead of being read.
            seenKey = settings ? settings->binding.value("key").toString() : QString();
            // The format goes back as it came and only the key is changed, so the new curve key
            // can only come from the binding in this result.
            return std::optional<ReceiveFrameEdit>(
                ReceiveFrameEdit{format.parseMode, format.parserConfig, QJsonObject{{"key", "level"}}, "Status", "AA 00 10"});
        };
        QJsonObject chart{{"id", "c1"}, {"type", "RealtimeChart"},
                          {"properties", QJsonObject{{"curveCount", 2}, {"currentCurve", 1},
                                                     {"_curve_1_parseMode", "键值匹配"},
                                                     {"_curve_1_sourceCardId", "u1"},
                                                     {"_curve_1_key", QString(prefix + "temp")}}}};
        // The card lists two templates, so one of them has to be chosen before a format can be
        // edited.
        QJsonObject card{{"id", "u1"}, {"type", "UdpConfigCard"},
                         {"properties", QJsonObject{{"receiveFrameTemplateIds", QJsonArray{"t1", "t2"}}}}};
        Panel panel(QJsonDocument(QJsonArray{chart, card}).toJson(QJsonDocument::Compact));
        panel.project.frameTemplates = paneltest::object(kReceiveTemplates);
        CanvasItem *item = panel.select(QStringLiteral("c1"));
        panel.editor.editReceiveFormat(PropertyEditor::ChartCurve, nullptr);
        QCOMPARE(ticked, prefix + QStringLiteral("temp"));
        QCOMPARE(seenKey, QStringLiteral("temp"));
        QCOMPARE(item->properties().value("_curve_1_key").toString(), prefix + QStringLiteral("level"));
        bindingtest::settle();
    }

    // "@all" names no single connection, so there is no one format to edit. The editor must not
    // pick u1 by itself, although it is the only card, and asks the user for a source instead.
    void aScopeWithoutSourceSaysSo()
    {
        bindingtest::Scope scope;
        Panel panel(R"([{"id":"n1","type":"NumericDisplay","binding":{"parseMode":"键值匹配","sourceCardId":"@all"}},
                        {"id":"u1","type":"UdpConfigCard"}])");
        panel.select(QStringLiteral("n1"));
        QSignalSpy messages(&panel.editor, &PropertyEditor::message);
        panel.editor.editReceiveFormat(PropertyEditor::WidgetBinding, nullptr);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("接收帧格式"));
        QCOMPARE(messages.at(0).at(1).toString(), QStringLiteral("请先选定要编辑的来源连接"));
        QVERIFY(messages.at(0).at(2).toBool());
    }

    // The dialog offers every card that can take a Modbus mode, also one reading lines now.
    void modbusConnectionDialog_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("choose");
        QTest::addColumn<int>("reviews");
        QTest::addColumn<QString>("parser");
        // The card's old line format has a separator setting, which means nothing in Modbus TCP.
        // This row is the one that shows the old parserConfig going away.
        QTest::newRow("a TCP card from line to Modbus TCP") << "tcp1" << "modbus_tcp" << "modbus_tcp" << 1 << "modbus_tcp";
        // Accepting the mode the card already has is no switch, so no review may be shown.
        QTest::newRow("RTU for a card already in RTU") << "ser1" << "modbus" << "modbus" << 0 << "modbus";
        QTest::newRow("a serial card to ASCII") << "ser1" << "modbus" << "modbus_ascii" << 1 << "modbus_ascii";
    }
    void modbusConnectionDialog()
    {
        QFETCH(QString, card);
        QFETCH(QString, preset);
        QFETCH(QString, choose);
        QFETCH(int, reviews);
        QFETCH(QString, parser);
        bindingtest::Scope scope;
        int shown = 0;
        bindingServices().reviewTemplateSwitch = [&shown](const Project &, Project &, const QString &, QWidget *) {
            ++shown;
            return true;
        };
        // can1 is there to be left out: the dialog may list only the TCP and the serial card, in
        // the order of the scene.
        Panel panel(R"([{"id":"tcp1","type":"TcpConfigCard","properties":{"defaultParser":"line","parserConfig":{"separator":";"}}},
                        {"id":"ser1","type":"SerialConfigCard","properties":{"defaultParser":"modbus"}},
                        {"id":"can1","type":"CanConfigCard"}])");
        panel.editor.show();
        QStringList listed;
        QString presetSeen;
        // The first lambda opens the dialog and blocks until it closes, so the second one, which
        // acts on the open dialog, has to read all it needs before it accepts. The lists it fills
        // are checked after the dialog has gone.
        modaltest::withModal([&] { panel.editor.configureModbusConnection(card); },
                             [&](QDialog *dialog) {
                                 auto *cards = dialog->findChild<SableQt::ComboBox *>(QStringLiteral("modbusConnectionCard"));
                                 auto *modes = dialog->findChild<SableQt::ComboBox *>(QStringLiteral("modbusConnectionMode"));
                                 listed = comboData(cards);
                                 // The preselected mode is read before another one is chosen,
                                 // otherwise it would show the test's own choice.
                                 presetSeen = comboCurrentValue(modes);
                                 selectComboValue(modes, choose);
                                 dialog->accept();
                             });
        QCOMPARE(listed, (QStringList{"tcp1", "ser1"}));
        QCOMPARE(presetSeen, preset);
        QCOMPARE(shown, reviews);
        const QJsonObject properties = panel.scene.itemById(card)->properties();
        QCOMPARE(properties.value("defaultParser").toString(), parser);
        // After a real switch nothing of the old format may remain. A missing parserConfig and an
        // empty one both read as an empty object, so either passes.
        if (reviews)
            QCOMPARE(properties.value("parserConfig").toObject(), QJsonObject());
        bindingtest::settle();
    }

    // The seeds are fixed and used as row names, so a failing tree can be built again by running
    // its row alone.
    void mergeWidgetPropertiesOnRandomTrees_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : {1u, 7u, 42u, 1234u, 99991u, 31337u})
            QTest::newRow(qPrintable(QString::number(seed))) << seed;
    }
    void mergeWidgetPropertiesOnRandomTrees()
    {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        int next = 0;
        const QJsonArray tree = randomTree(random, 3, next);
        // "text" may already be set by randomTree and must be overwritten, while "extra" is new to
        // all widgets and must be added.
        const QJsonObject merged{{"text", "merged"}, {"extra", 5}};
        // randomTree numbers without gaps, so counting up to next makes each widget of the tree
        // the target once, at whatever level it sits.
        for (int id = 0; id < next; ++id) {
            // Each round starts from the untouched tree. The copy detaches on its first write, so
            // tree remains valid as the "before" side of the comparison.
            QJsonArray changed = tree;
            const QString target = QStringLiteral("w%1").arg(id);
            QVERIFY(mergeWidgetProperties(changed, target, merged));
            QVERIFY2(sameExceptMerged(tree, changed, target, merged), qPrintable(target));
        }
        // An id that does not occur must be reported with false and leave the array as it was.
        QJsonArray unchanged = tree;
        QVERIFY(!mergeWidgetProperties(unchanged, QStringLiteral("missing"), merged));
        QCOMPARE(unchanged, tree);
    }

    // A sample is the parameter's initial value if the input has a parameter with one, otherwise
    // the text of the input itself.
    void inputSamples_data()
    {
        QTest::addColumn<QByteArray>("widgets");
        QTest::addColumn<QByteArray>("logic");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("a line edit's text") << QByteArray(R"([{"id":"in1","type":"LineEdit","properties":{"text":"12"}}])")
                                            << QByteArray("{}") << "in1" << QVariant(QStringLiteral("12"));
        // The initial value 0 is a real value and must win over the text "12". A test for a
        // nonzero value in the code would fall back to the text here.
        QTest::newRow("a parameter of value 0")
            << QByteArray(R"([{"id":"in1","type":"LineEdit","properties":{"text":"12","parameterName":"P"}}])")
            << QByteArray(R"({"points":[{"name":"P","initialValue":0}]})") << "in1" << QVariant(0.0);
        QTest::newRow("a parameter without a value falls back to the text")
            << QByteArray(R"([{"id":"in1","type":"LineEdit","properties":{"text":"12","parameterName":"P"}}])")
            << QByteArray(R"({"points":[{"name":"P"}]})") << "in1" << QVariant(QStringLiteral("12"));
        // This widget's id looks like a reference to the point x, which exists and has the value
        // 3. The sample must be filed under "@widget:" plus the id and hold the widget's own text
        // "w", not the 3.
        QTest::newRow("an id like a point reference is escaped")
            << QByteArray(R"([{"id":"@point:x","type":"LineEdit","properties":{"text":"w"}}])")
            << QByteArray(R"({"points":[{"name":"x","initialValue":3}]})") << "@widget:@point:x" << QVariant(QStringLiteral("w"));
    }
    void inputSamples()
    {
        QFETCH(QByteArray, widgets);
        QFETCH(QByteArray, logic);
        QFETCH(QString, id);
        QFETCH(QVariant, value);
        Project project;
        project.logic = paneltest::object(logic);
        const QMap<QString, QVariant> samples = inputSampleValues(QJsonDocument::fromJson(widgets).array(), &project);
        // A missing key would give an invalid QVariant in the comparison below, so its presence is
        // checked first, and a failure prints the keys that were found.
        QVERIFY2(samples.contains(id), qPrintable(samples.keys().join(',')));
        QCOMPARE(samples.value(id), value);
    }

    // Both rows use the same button and CAN card. Only the command mode differs, so a HEX command
    // must get no CAN sources even though its target is a CAN card.
    void sendPreviewSources_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("sources");
        QTest::newRow("CAN") << "CAN" << true;
        QTest::newRow("HEX") << "HEX" << false;
    }
    void sendPreviewSources()
    {
        QFETCH(QString, mode);
        QFETCH(bool, sources);
        bindingtest::Scope scope;
        int calls = 0;
        QList<CanPreviewSource> seen;
        QMap<QString, CommandInputSample> samples;
        // The fake copies what it is given into locals of the test, because the arguments are
        // references that need not outlive the call.
        bindingServices().openSendPreview = [&](const CanvasItem &, const QList<CanPreviewSource> &given,
                                                const SendTargetText &, const QMap<QString, CommandInputSample> &s,
                                                QWidget *, const QJsonObject &, const QJsonObject &, const QJsonObject &) {
            ++calls;
            seen = given;
            samples = s;
        };
        QJsonObject button{{"id", "b1"}, {"type", "PushButton"},
                           {"properties", QJsonObject{{"commandMode", mode}, {"commandTargetId", "can1"}}}};
        QJsonObject card{{"id", "can1"}, {"type", "CanConfigCard"}};
        Panel panel(QJsonDocument(QJsonArray{button, card}).toJson(QJsonDocument::Compact));
        panel.select(QStringLiteral("b1"));
        auto *preview = panel.editor.form->findChild<QAbstractButton *>(QStringLiteral("sendPreview"));
        QVERIFY(preview);
        // The preview is opened through the button in the form, so the test also covers that the
        // button is connected.
        preview->click();
        QCOMPARE(calls, 1);
        // The sources need only be present or absent as the row says. The loop below then requires
        // each one to belong to the button's target, and it has nothing to check for HEX.
        QCOMPARE(!seen.isEmpty(), sources);
        for (const CanPreviewSource &source : seen)
            QCOMPARE(source.cardId, QStringLiteral("can1"));
        // No inputs, no samples.
        QVERIFY(samples.isEmpty());
    }

    // The send configuration editor hands its result back after the user applied it.
    void sendConfigurationHandBack_data()
    {
        QTest::addColumn<QByteArray>("changes");
        QTest::addColumn<QString>("pendingType");
        QTest::addColumn<int>("created");
        QTest::addColumn<int>("modified");
        QTest::addColumn<bool>("error");
        // Both inputs use the temporary id "new1", so they stand for the same input. One widget is
        // made and both entries must point to it.
        QTest::newRow("one input used twice: one widget")
            << QByteArray(R"({"commandMode":"Text","commandInputs":[{"inputId":"new1","variable":"a"},{"inputId":"new1","variable":"b"}]})")
            << "LineEdit" << 1 << 1 << false;
        // No command mode is given, but the new input has to be written into commandInputs, so the
        // hand-back still counts as one change.
        QTest::newRow("nothing changed, but an input was made")
            << QByteArray(R"({"commandInputs":[{"inputId":"new1","variable":"a"}]})") << "LineEdit" << 1 << 1 << false;
        // The mode equals the stored one and no entry refers to the pending input, so no widget is
        // made and nothing is announced as modified.
        QTest::newRow("nothing changed") << QByteArray(R"({"commandMode":"Text"})") << "LineEdit" << 0 << 0 << false;
        // The type cannot be created, so the whole hand-back must be refused, including the part
        // that would have been valid. The user gets a message naming the type.
        QTest::newRow("an unknown input type")
            << QByteArray(R"({"commandMode":"Text","commandInputs":[{"inputId":"new1","variable":"a"}]})")
            << "NoSuchWidget" << 0 << 0 << true;
    }
    void sendConfigurationHandBack()
    {
        QFETCH(QByteArray, changes);
        QFETCH(QString, pendingType);
        QFETCH(int, created);
        QFETCH(int, modified);
        QFETCH(bool, error);
        bindingtest::Scope scope;
        SendConfigurationCallback handBack;
        // The fake only keeps the callback and returns at once. The test calls it later, as an
        // editor does that stays open beside the panel.
        bindingServices().openFrameTemplateEditor = [&](CanvasItem *, const Project &, QList<CanPreviewSource>,
                                                        QMap<QString, CommandInputSample>, bool, QWidget *,
                                                        SendConfigurationCallback callback) { handBack = callback; };
        Panel panel(R"([{"id":"b1","type":"PushButton","properties":{"commandMode":"Text"}}])");
        CanvasItem *item = panel.select(QStringLiteral("b1"));
        // The number of items is taken before the editor opens, so the check counts only the
        // widgets made by the hand-back.
        const int before = panel.scene.allItems().size();
        QSignalSpy modifiedSpy(&panel.editor, &PropertyEditor::modified);
        QSignalSpy messages(&panel.editor, &PropertyEditor::message);
        panel.editor.editFrameTemplate();
        QVERIFY(handBack);
        QMap<QString, PendingCommandInput> pending;
        // The map leads from the temporary id the editor gave an input to what is to be created.
        // Entries in commandInputs refer to it by that id until the hand-back replaces it.
        pending.insert(QStringLiteral("new1"), PendingCommandInput{pendingType, QStringLiteral("Input"), {}});
        const SendConfigurationVerdict verdict = handBack(paneltest::object(changes), pending);
        QCOMPARE(panel.scene.allItems().size() - before, created);
        QCOMPARE(modifiedSpy.count(), modified);
        if (modified)
            QCOMPARE(modifiedSpy.at(0).at(0).toString(), QString());
        QCOMPARE(verdict.ok, !error);
        QCOMPARE(messages.count(), error ? 1 : 0);
        if (error) {
            QVERIFY(messages.at(0).at(1).toString().contains(QStringLiteral("NoSuchWidget")));
            QVERIFY(messages.at(0).at(2).toBool());
            // On an error the item must look as if nothing had been handed back.
            QCOMPARE(item->properties(), QJsonObject({{"commandMode", "Text"}}));
        }
        // In the first row the ids collected are twice the same new reference, so one is left
        // after removing duplicates. It must no longer be "new1", and resolved to a widget id it
        // must lead to an item that is really in the scene.
        if (created) {
            const QJsonArray inputs = item->properties().value("commandInputs").toArray();
            QStringList ids;
            for (const QJsonValue &input : inputs)
                ids << input.toObject().value("inputId").toString();
            ids.removeDuplicates();
            QCOMPARE(ids.size(), 1);
            QVERIFY(ids.first() != QStringLiteral("new1"));
            QVERIFY(panel.scene.itemById(widgetIdFromReference(ids.first())));
        }
    }

    void aStaleHandBackWritesNothing_data()
    {
        QTest::addColumn<bool>("deleteIt");
        QTest::newRow("deleted") << true;
        QTest::newRow("deselected") << false;
    }
    // While the editor is open the selection can change or the item can vanish. The result then
    // belongs to no shown item, so it must be dropped with a message and not written to whatever
    // is selected now.
    void aStaleHandBackWritesNothing()
    {
        QFETCH(bool, deleteIt);
        bindingtest::Scope scope;
        SendConfigurationCallback handBack;
        bindingServices().openFrameTemplateEditor = [&](CanvasItem *, const Project &, QList<CanPreviewSource>,
                                                        QMap<QString, CommandInputSample>, bool, QWidget *,
                                                        SendConfigurationCallback callback) { handBack = callback; };
        Panel panel(R"([{"id":"b1","type":"PushButton","properties":{"commandMode":"Text"}},
                        {"id":"other","type":"Label"}])");
        // A QPointer is needed because one row deletes the item: it turns null by itself and can
        // be tested at the end.
        QPointer<CanvasItem> item = panel.select(QStringLiteral("b1"));
        panel.editor.editFrameTemplate();
        QVERIFY(handBack);
        takeAway(panel, item, deleteIt);
        bindingtest::settle();
        // The spies are set up after the item has gone and the panel has settled, so signals from
        // the change of selection are not counted.
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        QSignalSpy messages(&panel.editor, &PropertyEditor::message);
        handBack(QJsonObject{{"commandMode", "HEX"}}, {});
        QCOMPARE(modified.count(), 0);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.at(0).at(1).toString(), QStringLiteral("编辑期间所选控件已改变，发送配置未应用。"));
        // When the item was only deselected it still exists and could have been written to, so its
        // mode must still be "Text" and not the "HEX" handed back.
        if (item)
            QCOMPARE(item->properties().value("commandMode").toString(), QStringLiteral("Text"));
    }

    // Each modal of these rows with the item deleted or deselected while it is open: no
    // write to the item, no crash (also under the address sanitizer).
    void theItemGoesWhileAModalIsOpen_data()
    {
        // The enum travels as an int, a type Qt Test can store in a column without registration,
        // and is cast back for the switch.
        QTest::addColumn<int>("modal");
        QTest::addColumn<bool>("deleteIt");
        const QList<QPair<const char *, Modal>> modals{{"point dialog", Modal::PointDialog},
                                                       {"format editor", Modal::FormatEditor},
                                                       {"template editor", Modal::TemplateEditor},
                                                       {"template review", Modal::TemplateReview},
                                                       {"template selection", Modal::TemplateSelection},
                                                       {"Modbus dialog", Modal::ModbusDialog},
                                                       {"S7 address builder", Modal::S7Builder}};
        // Each modal gets a row for the deleted and one for the deselected item. A deleted item
        // reveals a pointer used too late, a living one reveals a write that should not have
        // happened.
        for (const auto &entry : modals) {
            QTest::addRow("%s, deleted", entry.first) << int(entry.second) << true;
            QTest::addRow("%s, deselected", entry.first) << int(entry.second) << false;
        }
    }
    void theItemGoesWhileAModalIsOpen()
    {
        QFETCH(int, modal);
        QFETCH(bool, deleteIt);
        bindingtest::Scope scope;
        // n1 is the item that goes. Its source u1 has the template t1, tcp1 serves the Modbus
        // dialog, and "other" is what gets selected instead and must stay unbound.
        Panel panel(R"([{"id":"n1","type":"NumericDisplay","binding":{"parseMode":"键值匹配","key":"k","sourceCardId":"u1"}},
                        {"id":"u1","type":"UdpConfigCard","properties":{"receiveFrameTemplateId":"t1"}},
                        {"id":"tcp1","type":"TcpConfigCard"},
                        {"id":"other","type":"Label"}])");
        panel.project.frameTemplates = paneltest::object(kReceiveTemplates);
        panel.editor.show();
        QPointer<CanvasItem> item = panel.select(QStringLiteral("n1"));
        // The binding is copied before a modal opens, since the item may not exist afterwards.
        const QJsonObject binding = item->binding();
        // The removal is queued and then carried out by an event loop run inside the fake. The
        // item therefore goes while the editor's call is still on the stack, as it would under a
        // modal dialog, and the editor continues with the result after that.
        const auto away = [&] {
            QTimer::singleShot(0, [&] { takeAway(panel, item, deleteIt); });
            bindingtest::spinLoop();
        };
        // The result looks like a successful edit and carries the key "changed" instead of "k", so
        // writing it to n1 or to the newly selected item shows in the binding comparisons.
        const ReceiveFrameEdit result{"hex", paneltest::object(R"({"header":"AA","fields":[["temp",0,2,"int16"]]})"),
                                      QJsonObject{{"key", "changed"}}, "Status", "AA 00 10"};
        bindingServices().editDevicePoint = [&](Project *, QJsonObject *, QWidget *, bool) {
            away();
            return true;
        };
        bindingServices().editReceiveFrameFormat = [&](LinkParser::Format, const QString &,
                                                       const std::optional<ReceiveValueSettings> &, QWidget *,
                                                       const FrameEditorOptions &) {
            away();
            return std::optional<ReceiveFrameEdit>(result);
        };
        bindingServices().editProjectFrameTemplate = [&](Project &, const QString &, LinkParser::Format, const QString &,
                                                         const std::optional<ReceiveValueSettings> &, QWidget *) {
            away();
            return std::optional<ReceiveFrameEdit>(result);
        };
        bindingServices().reviewTemplateSwitch = [&](const Project &, Project &, const QString &, QWidget *) {
            away();
            return true;
        };
        bool applied = true;
        bindingServices().editReceiveTemplateSelection = [&](const QJsonObject &, const QStringList &, QWidget *,
                                                             const std::function<bool(const QStringList &)> &apply,
                                                             const QString &) {
            away();
            // The selection is applied only after the item has gone, so the check for a vanished
            // item has to be made when apply runs, not when the dialog opens.
            applied = apply({QStringLiteral("t1"), QStringLiteral("t2")});
        };

        switch (Modal(modal)) {
        case Modal::PointDialog:
            panel.editor.ensureBindingPoint(binding, QStringLiteral("k"), item);
            break;
        case Modal::FormatEditor: {
            // A connection without template: the plain format editor.
            QJsonObject card = panel.scene.itemById(QStringLiteral("u1"))->properties();
            // With the template id emptied, u1 has its own format and the call below reaches
            // editReceiveFrameFormat. Otherwise it would open the template editor, as in the next
            // case.
            panel.scene.itemById(QStringLiteral("u1"))->setProperty(kReceiveFrameTemplateIdKey, QString());
            Q_UNUSED(card);
            panel.editor.editReceiveFormat(PropertyEditor::WidgetBinding, nullptr);
            break;
        }
        // The same call as for the format editor, but here u1 still refers to t1, so the shared
        // template is edited.
        case Modal::TemplateEditor:
            panel.editor.editReceiveFormat(PropertyEditor::WidgetBinding, nullptr);
            break;
        // The id must differ from the current t1. Applying the same template asks for no review,
        // and the modal under test would not open.
        case Modal::TemplateReview:
            panel.editor.applyReceiveTemplates(PropertyEditor::WidgetBinding, {QStringLiteral("t2")});
            break;
        case Modal::TemplateSelection: {
            auto *button = panel.editor.form->findChild<QAbstractButton *>(QStringLiteral("editSourceReceiveTemplates"));
            QVERIFY(button);
            button->click();
            break;
        }
        case Modal::ModbusDialog:
            // This dialog is a real one, so the item is taken away directly in the handler that
            // runs while it is open. If accepting leads on to the review fake, takeAway runs a
            // second time, which it tolerates.
            modaltest::withModal([&] { panel.editor.configureModbusConnection(QStringLiteral("tcp1")); },
                                 [&](QDialog *dialog) {
                                     takeAway(panel, item, deleteIt);
                                     selectComboValue(dialog->findChild<SableQt::ComboBox *>(
                                                          QStringLiteral("modbusConnectionMode")),
                                                      QStringLiteral("modbus_tcp"));
                                     dialog->accept();
                                 });
            break;
        // The builder is opened by its button in the form, and that form belongs to the selected
        // item. Taking the item away changes the selection while the click is still being handled.
        case Modal::S7Builder: {
            auto *builder = panel.editor.form->findChild<QAbstractButton *>(QStringLiteral("s7AddressBuilderButton"));
            QVERIFY(builder);
            modaltest::withModal([&] { builder->click(); },
                                 [&](QDialog *dialog) {
                                     takeAway(panel, item, deleteIt);
                                     // Another address than the field holds, so the result writes it.
                                     dialog->findChild<QSpinBox *>(QStringLiteral("s7BuilderOffset"))->setValue(8);
                                     dialog->accept();
                                 });
            break;
        }
        }
        // Deferred work is given the chance to run before the checks, so a late write would be
        // noticed too.
        bindingtest::settle();
        // Nothing reached the item shown now either.
        QCOMPARE(panel.scene.itemById(QStringLiteral("other"))->binding(), QJsonObject());
        // This confirms that the row did what its name says: the item is gone in the deleting rows
        // and alive in the others.
        QCOMPARE(bool(item), !deleteIt);
        if (item)
            QCOMPARE(item->binding(), binding);
        // The counter must be back at 0 on each of these paths, also when the editor returns early
        // because the item has gone. A depth left above 0 would outlast the modal it was raised
        // for.
        QCOMPARE(panel.editor.interactionDepth, 0);
        Q_UNUSED(applied);
    }
};

QTEST_MAIN(TestReceiveRows)
#include "tst_receiverows.moc"
