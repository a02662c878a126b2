// The CAN signal editor: its look and buttons, adding (free start bit, where the line goes),
// editing and removing inline signals while DBC rows stay read-only, the whole-text
// checks in the form and the text dialog, the rename map, and the review before saving.
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "kit/components/edit/textedit.h"
#include "studio/can/cansignaldialog_p.h"
#include "studio/can/cansignalform.h"

#include <QApplication>
#include <QJsonArray>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "kit/kittest.h"
#include "common/testpaths.h"
#include "tests/studio/can/cantestkit.h"

using namespace vtl;
using cantest::child;
using cantest::ids;
using cantest::kDbcPath;
using cantest::selectMessage;
using cantest::table;

namespace {

// Spelled the way the form writes a line back, with factor, range and unit, so a test that changes
// just the name or start can compare the whole text.
const QString kReady = QStringLiteral("0x201 ready : 0|1@1+ (1,0) [0|1] \"\"");
// Takes bits 56 to 63 of 0x1A0, the message whose DBC signals the card also lists, so one table
// holds both read-only and editable rows.
const QString kBrake = QStringLiteral("0x1A0 Brake : 56|8@1+ (1,0) [0|0] \"\"");

// Without the DBC the "dbcFile" key is left out altogether, so the inline text is the sole source
// of rows.
QJsonObject card(const QString &text, bool withDbc = true)
{
    QJsonObject properties{{"canSignals", text}};
    if (withDbc)
        properties.insert("dbcFile", kDbcPath);
    return properties;
}

using Editor = std::unique_ptr<CanSignalDialog>;

// Returns the dialog hidden. A test that opens a nested form calls show() first, because
// withNested ignores a dialog that is not visible; tests that read state or remove rows work on
// the hidden dialog.
Editor editor(const QJsonObject &properties)
{
    CanSignalSource source;
    source.properties = properties;
    auto d = std::make_unique<CanSignalDialog>(nullptr, QList<CanSignalSource>{source}, DataRoute(), QString(), true,
                                               nullptr, 0, false, QString());
    return d;
}

QPushButton *button(QWidget *d, const char *name) { return child<QPushButton>(d, name); }

// Gives the first row whose name column matches. Mind the -1 for a missing name: passed on to
// editSignal it means "add", not "no row".
int rowOf(QWidget *d, const QString &name)
{
    for (int r = 0; r < table(d)->rowCount(); ++r) {
        if (table(d)->item(r, 0)->text() == name)
            return r;
    }
    return -1;
}

// Runs op, which may open a nested dialog of that name; act sees it while it is open, and
// a dialog still open afterwards is cancelled. True when the dialog opened during op.
bool withNested(QWidget *owner, const char *name, const std::function<void(AppDialog *)> &act,
                const std::function<void()> &op)
{
    bool opened = false;
    QObject scope; // a dialog that never opened leaves no timer behind
    // Queued before op runs, so it fires inside the event loop that the nested dialog starts while
    // op is blocked. The references stay valid because this frame is still on the stack then.
    QTimer::singleShot(0, &scope, [&, owner, name] {
        // A masked dialog covers its parent's window and lives there.
        AppDialog *nested = owner->window()->findChild<AppDialog *>(QLatin1String(name));
        if (!nested || !nested->isVisible())
            return;
        opened = true;
        // Accepting in act may destroy the dialog before the later timer fires; the QPointer turns
        // null in that case.
        QPointer<AppDialog> guard = nested;
        act(nested);
        // Deliberately not tied to scope. A form that refused its input is still open and keeps op
        // from returning; rejecting it from here ends that wait.
        QTimer::singleShot(50, [guard] {
            if (guard && guard->isVisible())
                guard->reject();
        });
    });
    op();
    return opened;
}

// What to type into the form and what it showed afterwards. A null string or a negative start
// leaves that field as the form filled it, so a test sets just what it is about.
struct FormInput
{
    QString name;
    QString id;
    // Bit 0 is a valid start, so "leave alone" has to be a negative number.
    int start = -1;
    QString factor;
    QString unit;
    QString sample; // read back
    QString error;  // read back after accepting
    bool stayedOpen = false;
};

// Fills the open signal form and accepts it.
void fillAndAccept(AppDialog *form, FormInput &in)
{
    QWidget *f = child<QWidget>(form, "canSignalForm");
    if (!in.name.isNull())
        child<QLineEdit>(f, "canInlineName")->setText(in.name);
    if (!in.id.isNull())
        child<QLineEdit>(f, "canSignalFrameId")->setText(in.id);
    if (in.start >= 0)
        child<QSpinBox>(f, "canSignalStartBit")->setValue(in.start);
    if (!in.factor.isNull())
        child<QLineEdit>(f, "canSignalFactor")->setText(in.factor);
    if (!in.unit.isNull())
        child<QLineEdit>(f, "canInlineUnit")->setText(in.unit);
    // Read before the click, while the form is certainly still open.
    in.sample = child<QLineEdit>(f, "canSignalSample")->text();
    QTest::mouseClick(form->yesButton(), Qt::LeftButton);
    const QLabel *error = child<QLabel>(f, "canSignalFormError");
    // isHidden looks at the label's own state, whereas isVisible would also be false when a parent
    // is hidden. The message is therefore read correctly even if the form has left the screen.
    in.error = error->isHidden() ? QString() : error->text();
    // An accepted form can still be on screen while it closes, so visibility alone would count it
    // as refused.
    in.stayedOpen = form->isVisible() && !form->isClosing();
}

// Opens the form for a row (-1 adds), fills it and accepts.
FormInput editRow(CanSignalDialog *d, int row, FormInput in)
{
    // editSignal returns once the form is gone, so the read-back fields are filled by then. A form
    // that did not open gives back an empty error and stayedOpen false, just like an accepted one,
    // which is why callers go on to compare the text, the renames or the sample.
    withNested(d, "canInlineSignalForm", [&](AppDialog *form) { fillAndAccept(form, in); },
               [&] { d->editSignal(row); });
    return in;
}

// Sorted, so the result does not hang on the map's iteration order. Two renames read
// "0x201.keep->0x201.hold,0x201.ready->0x201.run"; no renames give an empty string.
QString renamesText(const CanSignalEdit &edit)
{
    QStringList pairs;
    for (auto it = edit.renames.cbegin(); it != edit.renames.cend(); ++it)
        pairs << it.key() + QStringLiteral("->") + it.value();
    pairs.sort();
    return pairs.join(QLatin1Char(','));
}

} // namespace

// Each test builds its own editor from its own card, so no text, selection or rename carries over
// to the next. The slots ending in _data supply the rows for the test of the same name.
class TestCanSignalEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    void opensAsTheEditor()
    {
        Editor d = editor(card(kBrake));
        QCOMPARE(d->objectName(), QStringLiteral("canSignalEditor"));
        QCOMPARE(d->windowTitle(), QStringLiteral("CAN 信号编辑"));
        QCOMPARE(d->yesButton()->text(), QStringLiteral("保存"));
        QVERIFY(!d->findChild<QWidget *>("canSignalConnection"));
        QVERIFY(d->findChild<QPushButton *>("canSignalEditText"));
        // The message has four DBC rows and the inline signal follows them, so row 0 is read-only
        // and Brake is row 4.
        QCOMPARE(table(d.get())->item(0, 1)->text(), QStringLiteral("DBC · 只读"));
        QCOMPARE(table(d.get())->item(4, 1)->text(), QStringLiteral("内联"));
    }

    void buttonsFollowTheRowAndTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("enabled"); // add, edit, remove, save
        // A read-only row blocks edit and remove, but adding to the message and saving do not
        // depend on the row.
        QTest::newRow("DBC row") << kBrake << "Speed" << "1001";
        QTest::newRow("inline row") << kBrake << "Brake" << "1111";
        // Both lines parse, yet Brake is defined twice in 0x1A0. Remove stays enabled as the way
        // out of the conflict, while add, edit and save wait until the text builds.
        QTest::newRow("text does not build") << kBrake + QStringLiteral("\n0x1A0 Brake : 48|8@1+") << "Brake"
                                             << "0010";
        // The colon after the name is missing, so the line cannot be read at all and even remove
        // is off.
        QTest::newRow("text does not parse") << QStringLiteral("0x1A0 Brake 56|8@1+") << "Speed" << "0000";
    }
    void buttonsFollowTheRowAndTheText()
    {
        QFETCH(QString, text);
        QFETCH(QString, row);
        Editor d = editor(card(text));
        table(d.get())->setCurrentCell(rowOf(d.get(), row), 0);
        // Each bool becomes "0" or "1", so one string shows all four buttons and a failure tells
        // at once which differs.
        const QString enabled = QString::number(button(d.get(), "canSignalAdd")->isEnabled())
                                + QString::number(button(d.get(), "canSignalEdit")->isEnabled())
                                + QString::number(button(d.get(), "canSignalRemove")->isEnabled())
                                + QString::number(d->yesButton()->isEnabled());
        QTEST(enabled, "enabled");
        // The last digit is the save button: validate() has to agree with it, or saving by another
        // route would differ from clicking.
        QCOMPARE(d->validate(), enabled.endsWith(QLatin1Char('1')));
    }

    void newSignalTakesTheFirstFreeBit()
    {
        // Signal a fills bits 0 to 7, so the proposal is 8.
        Editor d = editor(card(QStringLiteral("0x201 a : 0|8@1+"), false));
        d->show();
        int start = -1;
        QString id;
        withNested(d.get(), "canInlineSignalForm",
                   [&](AppDialog *form) {
                       // A QCOMPARE that fails in here leaves the lambda, not the test; start then
                       // keeps its -1 and the comparison after the call fails too.
                       QCOMPARE(form->windowTitle(), QStringLiteral("添加信号"));
                       QCOMPARE(form->contentSize(), QSize(875, 694));
                       start = child<QSpinBox>(form, "canSignalStartBit")->value();
                       id = child<QLineEdit>(form, "canSignalFrameId")->text();
                   },
                   [&] { d->editSignal(-1); });
        QCOMPARE(start, 8);
        QCOMPARE(id, QStringLiteral("0x201"));

        // Motorola bits count down: a field from bit 7 over 12 bits leaves bit 11 free.
        Editor m = editor(card(QStringLiteral("0x201 a : 7|12@0+\n0x201 b : 16|8@1+"), false));
        m->show();
        withNested(m.get(), "canInlineSignalForm",
                   [&](AppDialog *form) { start = child<QSpinBox>(form, "canSignalStartBit")->value(); },
                   [&] { m->editSignal(-1); });
        QCOMPARE(start, 8);

        // No message listed: the id 0x100.
        Editor empty = editor(card(QString(), false));
        empty->show();
        withNested(empty.get(), "canInlineSignalForm",
                   [&](AppDialog *form) { id = child<QLineEdit>(form, "canSignalFrameId")->text(); },
                   [&] { empty->editSignal(-1); });
        QCOMPARE(id, QStringLiteral("0x100"));
    }

    void addedLineGoesAtTheEnd_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Only the name is typed in; the rest are the form's defaults for a text without signals:
        // id 0x100, start 0, one bit, factor 1, offset 0, an empty range and no unit.
        const QString line = QStringLiteral("0x100 b : 0|1@1+ (1,0) [0|0] \"\"");
        QTest::newRow("empty text: the line alone") << "" << line;
        QTest::newRow("trailing line feed filled") << "# notes\n" << "# notes\n" + line;
        // Gives the same text as the row above: a missing line feed is added, an existing one is
        // not doubled.
        QTest::newRow("appended after a line feed") << "# notes" << "# notes\n" + line;
        // Only the last empty line is filled. The blank line before it belongs to the user's
        // layout and stays.
        QTest::newRow("blank last line of several") << "# a\n\n" << "# a\n\n" + line;
    }
    void addedLineGoesAtTheEnd()
    {
        QFETCH(QString, text);
        Editor d = editor(card(text, false));
        d->show();
        FormInput in;
        in.name = QStringLiteral("b");
        const FormInput out = editRow(d.get(), -1, in);
        QVERIFY2(!out.stayedOpen, qPrintable(out.error));
        QTEST(d->signalText(), "expected");
        // The new signal becomes the current row, so the user can go on with it directly.
        QCOMPARE(table(d.get())->item(table(d.get())->currentRow(), 0)->text(), QStringLiteral("b"));
        // An added signal has no earlier name, so nothing may be reported as renamed.
        QCOMPARE(d->currentEdit().renames.size(), 0);
    }

    void editReplacesItsLineAndSelectsIt()
    {
        // The signal sits between a comment and a line in short form. Both neighbours must come
        // back exactly as typed: "other" does not gain a factor, range or unit.
        Editor d = editor(card(QStringLiteral("# head\n") + kReady + QStringLiteral("\n0x201 other : 8|8@1+"), false));
        d->show();
        d->findChild<QLineEdit *>("canSignalSample")->setText(QStringLiteral("01 FF"));
        FormInput in;
        in.name = QStringLiteral("run");
        in.start = 2;
        const FormInput out = editRow(d.get(), rowOf(d.get(), "ready"), in);
        QCOMPARE(out.sample, QStringLiteral("01 FF")); // the form tries the dialog's sample
        QCOMPARE(d->signalText(), QStringLiteral("# head\n0x201 run : 2|1@1+ (1,0) [0|1] \"\"\n0x201 other : 8|8@1+"));
        QCOMPARE(table(d.get())->item(table(d.get())->currentRow(), 0)->text(), QStringLiteral("run"));
    }

    void dbcRowsStayReadOnly()
    {
        Editor d = editor(card(kBrake));
        d->show();
        const QString before = d->signalText();
        const int speed = rowOf(d.get(), "Speed");
        table(d.get())->setCurrentCell(speed, 0);
        // Called directly, past the disabled button, to show that editSignal itself turns a DBC
        // row away. The double click below is the other way in.
        QVERIFY(!withNested(d.get(), "canInlineSignalForm", [](AppDialog *) {}, [&] { d->editSignal(speed); }));
        QVERIFY(!withNested(d.get(), "canInlineSignalForm", [](AppDialog *) {}, [&] {
            Q_EMIT table(d.get())->cellDoubleClicked(speed, 0);
        }));
        // The DBC row is still current here, so this is a refused removal, not one without a
        // selection.
        d->removeSignal();
        QCOMPARE(d->signalText(), before);
        QCOMPARE(table(d.get())->rowCount(), 5);
        // A double click on an inline row opens it.
        QVERIFY(withNested(d.get(), "canInlineSignalForm", [](AppDialog *) {}, [&] {
            Q_EMIT table(d.get())->cellDoubleClicked(rowOf(d.get(), "Brake"), 0);
        }));
    }

    void wholeTextChecksKeepTheFormOpen_data()
    {
        QTest::addColumn<QString>("factor");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        QTest::newRow("scale 0") << "0" << "" << "b" << "CAN 信号第 2 行: 信号 b 的因子、偏移或范围不是数字";
        // The quote ends the unit early, so what follows no longer fits the line format.
        QTest::newRow("quote in the unit") << "1" << "in\"ch" << "b" << "CAN 信号第 2 行: 信号格式错误";
        // The inline text alone would be valid; the clash shows up only when it is built together
        // with the DBC.
        QTest::newRow("name of a DBC signal") << "1" << "" << "Speed" << "CAN 信号 Speed 定义了两次";
        // Not a number at all, so the form stops it with its own message, which has no line
        // number.
        QTest::newRow("form's own check") << "x" << "" << "b" << "比例和偏移须为有效数字";
    }
    void wholeTextChecksKeepTheFormOpen()
    {
        QFETCH(QString, factor);
        QFETCH(QString, unit);
        QFETCH(QString, name);
        Editor d = editor(card(kBrake));
        d->show();
        FormInput in;
        in.factor = factor;
        in.unit = unit;
        in.name = name;
        in.start = 40;
        const FormInput out = editRow(d.get(), -1, in);
        QVERIFY(out.stayedOpen);
        QTEST(out.error, "error");
        // A refused form must leave the editor's text as it was, without a half-added line.
        QCOMPARE(d->signalText(), kBrake);
    }

    void removeDropsTheLine()
    {
        Editor d = editor(card(kReady + QStringLiteral("\n\n0x201 other : 8|8@1+"), false));
        table(d.get())->setCurrentCell(rowOf(d.get(), "ready"), 0);
        d->removeSignal();
        // The signal goes together with its line feed. The blank line after it stays, so the text
        // now starts with a line feed.
        QCOMPARE(d->signalText(), QStringLiteral("\n0x201 other : 8|8@1+"));
        QCOMPARE(ids(d.get())->currentText(), QStringLiteral("0x201"));
        QCOMPARE(table(d.get())->rowCount(), 1);
        table(d.get())->setCurrentCell(0, 0);
        d->removeSignal();
        // The lines were an empty one and "other"; dropping the second leaves one empty line,
        // which is an empty text.
        QCOMPARE(d->signalText(), QStringLiteral(""));
        d->removeSignal(); // nothing current: nothing happens
        QCOMPARE(d->signalText(), QStringLiteral(""));
    }

    void renamesFollowTheSignal()
    {
        Editor d = editor(card(kReady + QStringLiteral("\n0x201 keep : 8|8@1+"), false));
        d->show();
        FormInput in;
        in.name = QStringLiteral("run");
        editRow(d.get(), rowOf(d.get(), "ready"), in);
        // Keys are "id.name", running from the name the signal had when the editor opened to its
        // present one.
        QCOMPARE(renamesText(d->currentEdit()), QStringLiteral("0x201.ready->0x201.run"));
        in.name = QStringLiteral("go");
        editRow(d.get(), rowOf(d.get(), "run"), in);
        // The two steps ready to run and run to go fold into one, because whoever applies the map
        // knows only the opening name.
        QCOMPARE(renamesText(d->currentEdit()), QStringLiteral("0x201.ready->0x201.go"));
        in.name = QStringLiteral("ready");
        editRow(d.get(), rowOf(d.get(), "go"), in);
        // Back at its opening name the signal has no rename left, not an entry that maps to
        // itself.
        QCOMPARE(renamesText(d->currentEdit()), QString());

        // Moved to another message: removed and added, so no rename.
        in.name = QStringLiteral("run");
        in.id = QStringLiteral("0x202");
        editRow(d.get(), rowOf(d.get(), "ready"), in);
        QCOMPARE(ids(d.get())->currentText(), QStringLiteral("0x202"));
        QCOMPARE(renamesText(d->currentEdit()), QString());
        // Renaming it there afterwards is no rename either.
        in.name = QStringLiteral("walk");
        // The input object is reused, so the id is set back to null to leave the message field
        // alone this time.
        in.id = QString();
        editRow(d.get(), rowOf(d.get(), "run"), in);
        QCOMPARE(renamesText(d->currentEdit()), QString());

        // Removed and added again under its name: not in the renames.
        selectMessage(d.get(), "0x201");
        table(d.get())->setCurrentCell(rowOf(d.get(), "keep"), 0);
        d->removeSignal();
        in = FormInput();
        in.name = QStringLiteral("keep");
        in.id = QStringLiteral("0x201");
        // Another start bit than the old line's 8, so the text check below can only match the line
        // added now.
        in.start = 16;
        editRow(d.get(), -1, in);
        QVERIFY(d->signalText().contains(QLatin1String("0x201 keep : 16|")));
        QCOMPARE(renamesText(d->currentEdit()), QString());

        // An extended message keeps its own key form.
        Editor ext = editor(card(QStringLiteral("0x18FF50E5 Speed : 0|8@1+"), false));
        // The id is above 0x7FF, the highest standard id, and has to appear in full on both sides
        // of the rename.
        ext->show();
        in = FormInput();
        in.name = QStringLiteral("Rate");
        editRow(ext.get(), 0, in);
        QCOMPARE(renamesText(ext->currentEdit()), QStringLiteral("0x18FF50E5.Speed->0x18FF50E5.Rate"));
    }

    void textDialogKeepsOrDropsRenames()
    {
        Editor d = editor(card(kReady + QStringLiteral("\n0x201 keep : 8|8@1+"), false));
        d->show();
        FormInput in;
        in.name = QStringLiteral("run");
        editRow(d.get(), rowOf(d.get(), "ready"), in);
        in.name = QStringLiteral("hold");
        editRow(d.get(), rowOf(d.get(), "keep"), in);
        QCOMPARE(renamesText(d->currentEdit()), QStringLiteral("0x201.keep->0x201.hold,0x201.ready->0x201.run"));

        // Replaces the whole inline text through the text dialog, accepts it, and reports the
        // error shown and whether the dialog stayed open. A refused dialog is cancelled by
        // withNested afterwards.
        const auto editText = [&](const QString &text, QString *error, bool *open) {
            withNested(d.get(), "canInlineSignalText",
                       [&](AppDialog *dialog) {
                           QCOMPARE(dialog->windowTitle(), QStringLiteral("内联信号文本"));
                           auto *edit = child<QPlainTextEdit>(dialog, "canInlineSignalTextEdit");
                           QCOMPARE(edit->accessibleName(), QStringLiteral("内联信号文本"));
                           edit->setPlainText(text);
                           QTest::mouseClick(dialog->yesButton(), Qt::LeftButton);
                           const QLabel *label = child<QLabel>(dialog, "canInlineSignalTextError");
                           *error = label->isHidden() ? QString() : label->text();
                           *open = dialog->isVisible() && !dialog->isClosing();
                       },
                       [&] { d->editText(); });
        };
        QString error;
        bool open = false;
        // "run" is there twice, so the dialog refuses the text. Cancelled after that, it must
        // leave the earlier renames untouched.
        editText(QStringLiteral("0x201 run : 0|1@1+\n0x201 run : 8|8@1+"), &error, &open);
        QVERIFY(open);
        QCOMPARE(error, QStringLiteral("CAN 信号 run 定义了两次"));
        QCOMPARE(renamesText(d->currentEdit()), QStringLiteral("0x201.keep->0x201.hold,0x201.ready->0x201.run"));

        // The line of "run" stays, that of "hold" goes.
        editText(QStringLiteral("0x201 run : 0|1@1+\n0x201 new : 8|8@1+"), &error, &open);
        QVERIFY(!open);
        QCOMPARE(d->signalText(), QStringLiteral("0x201 run : 0|1@1+\n0x201 new : 8|8@1+"));
        QCOMPARE(renamesText(d->currentEdit()), QStringLiteral("0x201.ready->0x201.run"));
        QCOMPARE(ids(d.get())->currentText(), QStringLiteral("0x201"));
    }

    void reviewBeforeSaving()
    {
        // The editor lives inside its parent's window, so the parent has to be shown, and large
        // enough to hold it.
        QWidget parent;
        parent.resize(1400, 900);
        parent.show();
        // The first save is turned down, the second allowed. Exactly two calls are provided for:
        // takeFirst must not meet an empty list.
        QList<bool> answers{false, true};
        QList<CanSignalEdit> reviewed;
        QString reviewParent;
        const CanSignalReview review = [&](const CanSignalEdit &edit, QWidget *dialogParent) {
            reviewed << edit;
            reviewParent = dialogParent ? dialogParent->objectName() : QString();
            return answers.takeFirst();
        };
        bool stillOpenAfterNo = false;
        QString textWhileOpen;
        // Queued first because editCanSignalDefinitions blocks until the editor closes; this runs
        // in the event loop it starts.
        QTimer::singleShot(0, &parent, [&] {
            auto *d = static_cast<CanSignalDialog *>(parent.findChild<AppDialog *>("canSignalEditor"));
            if (!d)
                return;
            FormInput in;
            in.name = QStringLiteral("run");
            editRow(d, rowOf(d, "ready"), in);
            QTest::mouseClick(d->yesButton(), Qt::LeftButton);
            // Saying no in the review must return the user to the open editor with the edits
            // intact.
            stillOpenAfterNo = d->isVisible() && !d->isClosing();
            textWhileOpen = d->signalText();
            QTest::mouseClick(d->yesButton(), Qt::LeftButton);
            // If the second save did not close the editor, this does, so the call below returns
            // and the test fails on its checks instead of hanging.
            QTimer::singleShot(50, [guard = QPointer<AppDialog>(d)] {
                if (guard && guard->isVisible())
                    guard->reject();
            });
        });
        const std::optional<CanSignalEdit> edit = editCanSignalDefinitions(nullptr, card(kReady, false), &parent, review);
        QVERIFY(stillOpenAfterNo);
        QCOMPARE(textWhileOpen, QStringLiteral("0x201 run : 0|1@1+ (1,0) [0|1] \"\""));
        QCOMPARE(reviewed.size(), 2);
        QCOMPARE(reviewParent, QStringLiteral("canSignalEditor"));
        QVERIFY(edit);
        QCOMPARE(edit->text, textWhileOpen);
        QCOMPARE(renamesText(*edit), QStringLiteral("0x201.ready->0x201.run"));
        // Turning the review down does not disturb the renames: the first review saw the same ones
        // that are finally returned.
        QCOMPARE(renamesText(reviewed.first()), renamesText(*edit));
    }

    void cancelAndParseErrorsGiveNothing()
    {
        QWidget parent;
        parent.resize(1400, 900);
        parent.show();
        int calls = 0;
        const CanSignalReview review = [&](const CanSignalEdit &, QWidget *) {
            ++calls;
            return true;
        };
        // Edited, then cancelled.
        QTimer::singleShot(0, &parent, [&] {
            auto *d = static_cast<CanSignalDialog *>(parent.findChild<AppDialog *>("canSignalEditor"));
            FormInput in;
            in.name = QStringLiteral("run");
            editRow(d, 0, in);
            d->reject();
        });
        // Cancelling yields no value, even though the text had been edited, and the review is not
        // consulted.
        QVERIFY(!editCanSignalDefinitions(nullptr, card(kReady, false), &parent, review));
        QCOMPARE(calls, 0);

        // A text that does not build: saving is refused without asking.
        bool refused = false;
        QTimer::singleShot(0, &parent, [&] {
            auto *d = static_cast<CanSignalDialog *>(parent.findChild<AppDialog *>("canSignalEditor"));
            refused = !d->validate();
            d->reject();
        });
        // The same line twice defines "ready" twice, so validate() fails before the review is
        // reached and the count stays at 0.
        QVERIFY(!editCanSignalDefinitions(nullptr, card(kReady + "\n" + kReady, false), &parent, review));
        QVERIFY(refused);
        QCOMPARE(calls, 0);

        // Without a review, saving is allowed.
        QTimer::singleShot(0, &parent, [&] {
            auto *d = parent.findChild<AppDialog *>("canSignalEditor");
            QTest::mouseClick(d->yesButton(), Qt::LeftButton);
        });
        // An empty function stands for "no review": the click on save closes the editor directly.
        const std::optional<CanSignalEdit> plain = editCanSignalDefinitions(nullptr, card(kReady, false), &parent, {});
        QVERIFY(plain);
        // Opening and saving without an edit returns the text character for character, with
        // nothing renamed.
        QCOMPARE(plain->text, kReady);
        QVERIFY(plain->renames.isEmpty());
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestCanSignalEditor)
#include "tst_cansignaleditor.moc"
