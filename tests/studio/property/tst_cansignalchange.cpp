// A CAN card's signals edited from the property panel of the design page, with the Studio's
// own editor, review and impact dialog behind the panel as start-up puts them there: what
// the impact dialog lists, which references of points, displays, chart curves, table
// columns and commands follow, that going on is one undo step and going back none.
#include "core/project/project.h"
#include "core/project/widgetwalk.h"
#include "gui/appdialog.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/textedit.h"
#include "studio/app/startup.h"
#include "studio/designer/designerpage.h"
#include "studio/property/propertyeditor.h"

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>

#include "common/testpaths.h"
#include "tests/studio/designer/pagetestkit.h"

using namespace vtl;

namespace {

// One signal per line: message id, name, start bit and length, factor and offset, range, unit.
// Speed fills bits 0 to 15 of 0x1A0 and Gear bits 16 to 23; Temp sits alone in 0x1B0, and no
// widget or point below refers to it.
const QString kSpeed = QStringLiteral("0x1A0 Speed : 0|16@1+ (0.1,0) [0|250] \"km/h\"");
const QString kGear = QStringLiteral("0x1A0 Gear : 16|8@1+ (1,0) [0|8] \"\"");
const QString kTemp = QStringLiteral("0x1B0 Temp : 0|16@1+ (1,0) [0|250] \"\"");
const QString kSignals = kSpeed + QLatin1Char('\n') + kGear + QLatin1Char('\n') + kTemp;

// Every place a signal can be named: a point, a display by full key and one by bare name,
// a chart curve, a table column and a button's command.
QByteArray widgetsJson(const QString &dbc)
{
    // The dbcFile key is left out altogether when no path is given, so those rows test a card
    // without the property rather than one with an empty path.
    QJsonObject card{{"canSignals", kSignals}, {"title", "Bus"}};
    if (!dbc.isEmpty())
        card.insert(QStringLiteral("dbcFile"), dbc);
    // The titles, the curve name and the ids reappear word for word in the expected impact rows,
    // so changing one here means changing it there. The "@time" column comes first to show that a
    // column that names no signal keeps its field.
    QJsonArray widgets = pagetest::array(R"([
        {"id":"speedo","type":"NumericDisplay","geometry":{"x":20,"y":20,"w":160,"h":80},
         "properties":{"title":"Speedo"},
         "binding":{"parseMode":"CAN 信号名称","sourceCardId":"can1","key":"0x1A0.Speed"}},
        {"id":"bare","type":"NumericDisplay","geometry":{"x":200,"y":20,"w":160,"h":80},
         "properties":{"title":"Bare"},
         "binding":{"parseMode":"CAN 信号名称","sourceCardId":"can1","key":"Speed"}},
        {"id":"trend","type":"RealtimeChart","geometry":{"x":20,"y":120,"w":400,"h":240},
         "properties":{"title":"Trend","curveCount":1,"_curve_0_name":"车速","_curve_0_parseMode":"CAN 信号名称",
                       "_curve_0_sourceCardId":"can1","_curve_0_key":"0x1A0.Speed"}},
        {"id":"log","type":"DataTable","geometry":{"x":440,"y":120,"w":400,"h":240},
         "properties":{"title":"Log","recordMode":"逐行记录","sourceCardId":"can1",
                       "recordColumns":[{"field":"@time","label":"t"},{"field":"0x1A0.Speed","label":"v"}]}},
        {"id":"go","type":"PushButton","geometry":{"x":20,"y":380,"w":120,"h":40},
         "properties":{"text":"Go","commandMode":"CAN","canId":"0x1A0","commandTargetId":"can1",
                       "commandTemplate":"Speed=10, Gear=2"}}
    ])");
    // The card is added in code because its properties depend on the argument. Its id must stay
    // "can1", which every binding above names as its source.
    widgets.prepend(QJsonObject{{"id", "can1"},
                                {"type", "CanConfigCard"},
                                {"geometry", QJsonObject{{"x", 600}, {"y", 400}, {"w", 360}, {"h", 300}}},
                                {"properties", card}});
    return QJsonDocument(widgets).toJson(QJsonDocument::Compact);
}

// The point is stored in the project's logic, not among its widgets, which is why the tests
// compare both parts after undo and redo.
const QByteArray kLogic = R"({"points":[{"name":"VehSpeed",
    "binding":{"parseMode":"CAN 信号名称","sourceCardId":"can1","key":"0x1A0.Speed"}}]})";

// The value at "widgetId/key/…" or "@points/name/key/…".
QString valueAt(const Project &project, const QString &path)
{
    // Example: "log/properties/recordColumns/1/field" starts at widget log, enters properties,
    // then recordColumns, takes element 1 of that array and reads its field.
    const QStringList parts = path.split(QLatin1Char('/'));
    QJsonValue value;
    int first = 1;
    // The "@points" form uses up two parts, the marker and the point's name, so the walk below
    // begins at index 2 instead of 1.
    if (parts.first() == QLatin1String("@points")) {
        first = 2;
        for (const QJsonValue &point : project.logic.value(QStringLiteral("points")).toArray()) {
            if (point[QStringLiteral("name")].toString() == parts.at(1))
                value = point;
        }
    } else {
        value = findWidgetById(project.widgets, parts.first());
    }
    for (int i = first; i < parts.size(); ++i) {
        bool index = false;
        const int at = parts.at(i).toInt(&index);
        // A numeric part is an index only while the current value is an array; on an object the
        // same text is looked up as a key. A wrong path turns into an undefined value and the walk
        // carries on without failing.
        value = index && value.isArray() ? value.toArray().at(at) : value.toObject().value(parts.at(i));
    }
    // Anything but a string comes back as its JSON type number in angle brackets, so a missing
    // value can't pass for an empty string and a failed compare shows what was found.
    return value.isString() ? value.toString() : QStringLiteral("<%1>").arg(int(value.type()));
}

// The dialogs shown now. One fading out still counts: the call that runs it has not
// returned yet.
QList<QDialog *> openDialogs()
{
    QList<QDialog *> open;
    for (QWidget *widget : QApplication::allWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(widget);
        // allWidgets also returns dialogs that exist but are hidden; counting those would upset
        // the depth the steps wait for.
        if (dialog && dialog->isVisible())
            open << dialog;
    }
    return open;
}

// One turn of a talk with nested modal dialogs: once the dialog named name is open with
// depth dialogs open in all, act runs. Buttons are clicked through the event queue, so a
// step has returned before the dialog it opens starts its own loop.
struct Step
{
    // Matched against the dialog's objectName, not its window title.
    QString name;
    // The editor alone is depth 1; a form or the impact dialog on top of it is depth 2. An editor
    // step that follows a form step therefore waits until the form is really gone, though the
    // editor was open all the time.
    int depth;
    std::function<void(QDialog *)> act;
};

void clickLater(QAbstractButton *button)
{
    // The button is the timer's context object, so the click is dropped if the button is destroyed
    // before the event comes round.
    QTimer::singleShot(0, button, [button] { button->click(); });
}

// Runs run while the steps answer its dialogs; true when every step ran. Dialogs left open
// with no step for them are rejected, so a failing run ends.
bool talk(const QList<Step> &steps, const std::function<void()> &run)
{
    int next = 0;
    int idle = 0;
    QTimer poll;
    poll.setInterval(10);
    // While run is blocked in a modal dialog, that dialog's own event loop delivers these
    // timeouts. That is how the steps go forward although talk itself is waiting for run to
    // return.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const QList<QDialog *> open = openDialogs();
        if (next < steps.size()) {
            const Step &step = steps.at(next);
            for (QDialog *dialog : open) {
                if (dialog->objectName() == step.name && open.size() == step.depth) {
                    // The step is counted before it acts, so a timeout delivered while act is
                    // still running couldn't run the same step again.
                    ++next;
                    idle = 0;
                    step.act(dialog);
                    return;
                }
            }
        }
        // 500 polls at 10 ms make about five seconds without progress. Rejecting the dialogs ends
        // their loops, run returns, and next, still short of the step count, makes talk return
        // false.
        if (++idle > 500) {
            qWarning("no step for the open dialogs after step %d", next);
            for (QDialog *dialog : open)
                dialog->reject();
            idle = 0;
        }
    });
    // The timer has to be running before run is called, since run may not return until the steps
    // have closed its dialogs.
    poll.start();
    run();
    return next == steps.size();
}

// Looks the control up by type and object name. A miss ends the test program at once through
// qFatal, so callers use the result without a null check.
template <typename T>
T *child(QWidget *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

// Makes the signal of that message and name the editor's current row.
void selectSignal(QDialog *editor, const QString &message, const QString &name)
{
    // The message is chosen first so that the rows searched afterwards are those the table holds
    // for it. Matching by prefix allows the item text to carry more than the id.
    auto *ids = child<SableQt::ComboBox>(editor, "canSignalId");
    for (int i = 0; i < ids->count(); ++i) {
        if (ids->itemText(i).startsWith(message))
            ids->setCurrentIndex(i);
    }
    auto *rows = child<QTableWidget>(editor, "canSignalRows");
    for (int r = 0; r < rows->rowCount(); ++r) {
        // A cell may have no item, so the pointer is tested before its text is read. If no row
        // matches, the current row stays as it was.
        if (rows->item(r, 0) && rows->item(r, 0)->text() == name)
            rows->setCurrentCell(r, 0);
    }
}

// The lambda runs long after this function has returned, so it captures by value. For button that
// copies just the pointer, which is why callers pass string literals.
Step editorDoes(const QString &message, const QString &name, const char *button)
{
    return {QStringLiteral("canSignalEditor"), 1, [=](QDialog *editor) {
                selectSignal(editor, message, name);
                clickLater(child<QAbstractButton>(editor, button));
            }};
}

// The signal form: the fields given (name, frame id, start bit, factor), then OK.
Step formSets(const QString &name, const QString &frameId = QString(), int startBit = -1,
              const QString &factor = QString())
{
    // An empty string or a start bit of -1 means "leave the field alone", which keeps 0 usable as
    // a start bit. It also means that this step can't clear a text field.
    return {QStringLiteral("canInlineSignalForm"), 2, [=](QDialog *dialog) {
                QWidget *form = child<QWidget>(dialog, "canSignalForm");
                if (!name.isEmpty())
                    child<QLineEdit>(form, "canInlineName")->setText(name);
                if (!frameId.isEmpty())
                    child<QLineEdit>(form, "canSignalFrameId")->setText(frameId);
                if (startBit >= 0)
                    child<QSpinBox>(form, "canSignalStartBit")->setValue(startBit);
                if (!factor.isEmpty())
                    child<QLineEdit>(form, "canSignalFactor")->setText(factor);
                // The cast is unchecked: the step relies on the dialog of that name being an
                // AppDialog, as the other steps that press its buttons do.
                clickLater(static_cast<AppDialog *>(dialog)->yesButton());
            }};
}

// Replaces the whole text of the dialog, so the caller passes all signals, not just the changed
// line.
Step textBecomes(const QString &text)
{
    return {QStringLiteral("canInlineSignalText"), 2, [=](QDialog *dialog) {
                child<SableQt::PlainTextEdit>(dialog, "canInlineSignalTextEdit")->setPlainText(text);
                clickLater(static_cast<AppDialog *>(dialog)->yesButton());
            }};
}

// Pressing yes doesn't necessarily close the editor: when references are affected, the impact
// dialog opens over it and is met at depth 2.
Step editorSaves()
{
    return {QStringLiteral("canSignalEditor"), 1,
            [](QDialog *editor) { clickLater(static_cast<AppDialog *>(editor)->yesButton()); }};
}

// Depth 1 again, so the cancel waits for any form opened by an earlier step to close.
Step editorCancels()
{
    return {QStringLiteral("canSignalEditor"), 1,
            [](QDialog *editor) { clickLater(static_cast<AppDialog *>(editor)->cancelButton()); }};
}

// The impact dialog: its rows as "category|reference|change" into shown, then go on or back.
Step impactAnswers(QStringList *shown, QString *title, bool goOn)
{
    // shown and title point at the caller's variables, which must outlive talk. Rows are appended
    // to shown, so it has to start empty, while title is overwritten.
    return {QStringLiteral("canSignalImpact"), 2, [=](QDialog *dialog) {
                auto *box = static_cast<AppDialog *>(dialog);
                *title = box->windowTitle() + QLatin1Char('|') + box->yesButton()->text() + QLatin1Char('|')
                       + box->cancelButton()->text();
                auto *table = child<QTableWidget>(box, "canSignalImpactReferences");
                for (int r = 0; r < table->rowCount(); ++r) {
                    QStringList cells;
                    // A cell without an item becomes an empty string, so the remaining cells keep
                    // their position between the bars.
                    for (int c = 0; c < table->columnCount(); ++c)
                        cells << (table->item(r, c) ? table->item(r, c)->text() : QString());
                    *shown << cells.join(QLatin1Char('|'));
                }
                // The cast gives both arms of the conditional one pointer type.
                clickLater(goOn ? static_cast<QAbstractButton *>(box->yesButton()) : box->cancelButton());
            }};
}

// The four ways the tests change Speed. Two keep it in its message under a new name, one takes it
// to the other message and one deletes it.
enum Edit { RenameInForm, RenameInText, MoveInForm, Remove };

// Returns just the steps that make the edit and leaves the editor open; the caller appends the
// step that saves or cancels.
QList<Step> editSteps(Edit edit)
{
    switch (edit) {
    case RenameInForm:
        // A new name and a new factor: only the editor's note of the rename pairs them.
        return {editorDoes(QStringLiteral("0x1A0"), QStringLiteral("Speed"), "canSignalEdit"),
                formSets(QStringLiteral("VehicleSpeed"), QString(), -1, QStringLiteral("0.2"))};
    case RenameInText: {
        // A copy, because replace changes the string in place. "Speed :" occurs once in the text,
        // so exactly one signal is renamed and its factor stays 0.1.
        QString text = kSignals;
        return {editorDoes(QStringLiteral("0x1A0"), QStringLiteral("Speed"), "canSignalEditText"),
                textBecomes(text.replace(QStringLiteral("Speed :"), QStringLiteral("VehicleSpeed :")))};
    }
    // The empty name keeps Speed's own. Start bit 16 puts its 16 bits at 16 to 31 of 0x1B0, right
    // behind Temp in bits 0 to 15, so the two don't overlap.
    case MoveInForm:
        return {editorDoes(QStringLiteral("0x1A0"), QStringLiteral("Speed"), "canSignalEdit"),
                formSets(QString(), QStringLiteral("0x1B0"), 16)};
    // Removing opens no second dialog, so this script has one step where the others have two.
    case Remove:
        return {editorDoes(QStringLiteral("0x1A0"), QStringLiteral("Speed"), "canSignalRemove")};
    }
    // No enumerator gets here; the return covers a value outside the enum.
    return {};
}

struct Page
{
    std::unique_ptr<DesignerPage> page;

    explicit Page(const QString &dbc = QString())
        : page(pagetest::pageWith(pagetest::projectWith(widgetsJson(dbc), kLogic)))
    {
        // A constructor can't end a test, so a page that failed to build is left null, and each
        // test checks page before using it.
        if (!page)
            return;
        page->show();
        // Selecting the card brings its form into the property panel, where the edit button lives;
        // processing events then lets pending work finish before a test looks for that button.
        page->scene()->itemById(QStringLiteral("can1"))->setSelected(true);
        QCoreApplication::processEvents();
    }

    // Looked up anew on every call, because the form and its button are rebuilt after an edit and
    // a kept pointer could dangle. Gives null while there is no such button.
    QAbstractButton *editButton() const
    {
        return page->propertyEditor()->findChild<QAbstractButton *>(QStringLiteral("editCanSignals"));
    }
};

} // namespace

// QTest stores data columns as metatypes, so addColumn and QFETCH need Edit declared. The macro
// must stand at global scope, hence after the unnamed namespace.
Q_DECLARE_METATYPE(Edit)

class TestCanSignalChange : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once, ahead of all the test functions, so the editors are installed before
    // the first page is built.
    void initTestCase()
    {
        pagetest::setUpTests(QStringLiteral("Vantelo Studio signal change tests"));
        installStudioEditors();
    }

    void savedChangesReachEveryReferenceInOneStep_data()
    {
        // Each data row gets a fresh page. The rows column is compared as a whole list, so the
        // order of the impact dialog's lines counts too.
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("dbc");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("values"); // path=value once saved

        const QString renamed = QStringLiteral("0x1A0.Speed → 0x1A0.VehicleSpeed");
        const QString redefined = QStringLiteral("%1 · 信号定义已更改");
        // The suffix is expected where the definition changes along with the name, here the factor
        // from 0.1 to 0.2. The bare display key becomes the full 0x1A0.VehicleSpeed, while the
        // command template keeps bare names and its Gear=2 part is untouched.
        QTest::newRow("renamed with a new factor in the form")
            << RenameInForm << QString()
            << QStringList{"数据点|VehSpeed|" + redefined.arg(renamed),
                           "显示控件|speedo · Speedo|" + redefined.arg(renamed),
                           "显示控件|bare · Bare|" + redefined.arg(QStringLiteral("Speed → 0x1A0.VehicleSpeed")),
                           "实时曲线|trend · Trend · 车速|" + redefined.arg(renamed),
                           "数据表格|log · Log|" + redefined.arg(renamed),
                           "发送控件|go · Go|" + redefined.arg(QStringLiteral("Speed → VehicleSpeed"))}
            << QStringList{"@points/VehSpeed/binding/key=0x1A0.VehicleSpeed", "speedo/binding/key=0x1A0.VehicleSpeed",
                           "bare/binding/key=0x1A0.VehicleSpeed", "trend/properties/_curve_0_key=0x1A0.VehicleSpeed",
                           "log/properties/recordColumns/1/field=0x1A0.VehicleSpeed",
                           "log/properties/recordColumns/0/field=@time",
                           "go/properties/commandTemplate=VehicleSpeed=10, Gear=2"};
        // Same rename with the factor left alone, so the lines carry the old and new name without
        // the suffix about the definition.
        QTest::newRow("renamed in the text")
            << RenameInText << QString()
            << QStringList{"数据点|VehSpeed|" + renamed, "显示控件|speedo · Speedo|" + renamed,
                           "显示控件|bare · Bare|Speed → 0x1A0.VehicleSpeed", "实时曲线|trend · Trend · 车速|" + renamed,
                           "数据表格|log · Log|" + renamed, "发送控件|go · Go|Speed → VehicleSpeed"}
            << QStringList{"speedo/binding/key=0x1A0.VehicleSpeed", "bare/binding/key=0x1A0.VehicleSpeed",
                           "go/properties/commandTemplate=VehicleSpeed=10, Gear=2"};
        // The card's DBC has a Speed of its own: the bare name may mean either.
        QTest::newRow("a bare name a DBC signal also bears stays")
            << RenameInText << vtltest::sourcePath("tests/studio/review/data/speed.dbc")
            << QStringList{"数据点|VehSpeed|" + renamed, "显示控件|speedo · Speedo|" + renamed,
                           "显示控件|bare · Bare|Speed · 存在同名 DBC 信号，需核对",
                           "实时曲线|trend · Trend · 车速|" + renamed, "数据表格|log · Log|" + renamed,
                           "发送控件|go · Go|Speed → VehicleSpeed"}
            << QStringList{"speedo/binding/key=0x1A0.VehicleSpeed", "bare/binding/key=Speed"};
        // The editor forgets a signal that leaves its message: it counts as removed.
        const QString gone = QStringLiteral("0x1A0.Speed · 信号已移除，需核对");
        // Shared by the last two rows: moving and removing must give the same list.
        const QStringList goneRows{"数据点|VehSpeed|" + gone,
                                   "显示控件|speedo · Speedo|" + gone,
                                   "显示控件|bare · Bare|Speed · 信号已移除，需核对",
                                   "实时曲线|trend · Trend · 车速|" + gone,
                                   "数据表格|log · Log|" + gone,
                                   "发送控件|go · Go|Speed · 信号已移除，需核对"};
        // Lost references are reported but not rewritten, so each keeps its old key for the user
        // to sort out.
        const QStringList kept{"@points/VehSpeed/binding/key=0x1A0.Speed", "speedo/binding/key=0x1A0.Speed",
                               "bare/binding/key=Speed", "trend/properties/_curve_0_key=0x1A0.Speed",
                               "log/properties/recordColumns/1/field=0x1A0.Speed",
                               "go/properties/commandTemplate=Speed=10, Gear=2"};
        // Speed still exists after the move, under 0x1B0, yet no reference may follow it there.
        QTest::newRow("moved to another message") << MoveInForm << QString() << goneRows << kept;
        QTest::newRow("removed") << Remove << QString() << goneRows << kept;
    }
    void savedChangesReachEveryReferenceInOneStep()
    {
        QFETCH(Edit, edit);
        QFETCH(QString, dbc);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, values);
        Page page(dbc);
        QVERIFY(page.page);
        QVERIFY(page.editButton());
        const Project before = page.page->currentProject();
        // The size now is the baseline; the test cares about how much the history grows, not about
        // its absolute length.
        const int steps = page.page->history().size();

        QStringList shown;
        QString title;
        QList<Step> script = editSteps(edit);
        // Saving comes before the impact step because the save is what opens that dialog; true
        // then picks the button that goes on.
        script << editorSaves() << impactAnswers(&shown, &title, true);
        QVERIFY(talk(script, [&] { page.editButton()->click(); }));
        // Three texts in one compare: window title, the button that goes on and the button that
        // goes back.
        QCOMPARE(title, QStringLiteral("CAN 信号变更影响范围|继续保存|返回编辑"));
        QCOMPARE(shown, rows);

        // The form is rebuilt once the editor has gone.
        QTRY_VERIFY(page.editButton());
        const Project after = page.page->currentProject();
        // Needed above all for the moved and removed rows, whose expected values equal the old
        // ones: without this check they would pass even if nothing had been saved.
        QVERIFY(valueAt(after, QStringLiteral("can1/properties/canSignals")) != kSignals);
        for (const QString &expected : values) {
            // Splits at the first equals sign, since values may hold more:
            // "go/properties/commandTemplate=VehicleSpeed=10, Gear=2" gives the value
            // "VehicleSpeed=10, Gear=2".
            const qsizetype eq = expected.indexOf(QLatin1Char('='));
            QCOMPARE(valueAt(after, expected.left(eq)), expected.mid(eq + 1));
        }
        // The card's text, the widget references and the point's binding together add a single
        // step, so one undo below must bring back both widgets and logic.
        QCOMPARE(page.page->history().size(), steps + 1);

        page.page->undoAction()->trigger();
        const Project undone = page.page->currentProject();
        QCOMPARE(undone.widgets, before.widgets);
        QCOMPARE(undone.logic, before.logic);
        page.page->redoAction()->trigger();
        QCOMPARE(page.page->currentProject().widgets, after.widgets);
        QCOMPARE(page.page->currentProject().logic, after.logic);
    }

    // Back to editing keeps the editor with its edits; cancelling it then changes nothing.
    void goingBackChangesNothing()
    {
        Page page;
        QVERIFY(page.page);
        const Project before = page.page->currentProject();
        const int steps = page.page->history().size();
        // The spies are attached once the page stands, so signals sent while it was being built
        // aren't counted.
        QSignalSpy settings(page.page->propertyEditor(), &PropertyEditor::projectSettingsChanged);
        QSignalSpy modified(page.page->propertyEditor(), &PropertyEditor::modified);

        QStringList shown;
        QString title;
        QString textAfterBack;
        QList<Step> script = editSteps(RenameInForm);
        // After going back, the impact dialog closes and the editor is alone again, which is the
        // depth 1 the last step waits for. That step captures locals by reference, which holds
        // because talk returns before they go out of scope.
        script << editorSaves() << impactAnswers(&shown, &title, false)
               << Step{QStringLiteral("canSignalEditor"), 1, [&](QDialog *editor) {
                           // Still open, the renamed signal listed.
                           auto *table = child<QTableWidget>(editor, "canSignalRows");
                           for (int r = 0; r < table->rowCount(); ++r)
                               textAfterBack += table->item(r, 0)->text() + QLatin1Char(' ');
                           clickLater(static_cast<AppDialog *>(editor)->cancelButton());
                       }};
        QVERIFY(talk(script, [&] { page.editButton()->click(); }));
        // One line for each reference in the fixture: the point, two displays, the curve, the
        // table column and the command.
        QCOMPARE(shown.size(), 6);
        QVERIFY2(textAfterBack.contains(QLatin1String("VehicleSpeed")), qPrintable(textAfterBack));
        // Lets work still queued by the closed editor run first; a late write would otherwise slip
        // past the checks below.
        QCoreApplication::processEvents();

        QCOMPARE(page.page->currentProject().widgets, before.widgets);
        QCOMPARE(page.page->currentProject().logic, before.logic);
        QCOMPARE(page.page->history().size(), steps);
        QCOMPARE(settings.count(), 0);
        QCOMPARE(modified.count(), 0);
    }

    // A change that nothing refers to asks nothing; saved is still one step.
    void aChangeNothingUsesIsSavedWithoutAsking()
    {
        Page page;
        QVERIFY(page.page);
        const int steps = page.page->history().size();
        // Borrowed for its shape, two steps for editor and form, both of which are replaced. There
        // is no impact step: should that dialog open after all, talk would reject it and the
        // history check would fail.
        QList<Step> script = editSteps(Edit::RenameInForm);
        script[0] = editorDoes(QStringLiteral("0x1B0"), QStringLiteral("Temp"), "canSignalEdit");
        script[1] = formSets(QStringLiteral("Coolant"));
        script << editorSaves();
        QVERIFY(talk(script, [&] { page.editButton()->click(); }));
        // Retried for a while, as the step may reach the history after the click has returned.
        QTRY_COMPARE(page.page->history().size(), steps + 1);
        QVERIFY(valueAt(page.page->currentProject(), QStringLiteral("can1/properties/canSignals"))
                    .contains(QLatin1String("0x1B0 Coolant :")));
        // A reference to another signal must come through the rename of Temp unchanged.
        QCOMPARE(valueAt(page.page->currentProject(), QStringLiteral("speedo/binding/key")),
                 QStringLiteral("0x1A0.Speed"));
    }

    // Cancelling the editor after edits: no review, nothing written.
    void cancellingTheEditorChangesNothing()
    {
        Page page;
        QVERIFY(page.page);
        const Project before = page.page->currentProject();
        const int steps = page.page->history().size();
        // Remove alters the editor's list without a further dialog, so the cancel follows directly
        // and has a real edit to throw away.
        QList<Step> script = editSteps(Remove);
        script << editorCancels();
        QVERIFY(talk(script, [&] { page.editButton()->click(); }));
        QCoreApplication::processEvents();
        QCOMPARE(page.page->currentProject().widgets, before.widgets);
        QCOMPARE(page.page->history().size(), steps);
    }
};

// Supplies main with a QApplication, which the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestCanSignalChange)
#include "tst_cansignalchange.moc"
