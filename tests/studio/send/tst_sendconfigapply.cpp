// An accepted send configuration landing on the widget: one undo step for the whole
// result and none for a result that changes nothing, new inputs created with their real
// ids, nothing applied to a widget no longer selected, and a result whose input cannot be
// created refused in the open dialog. Also the canvas going away while the dialog is open.
#include "core/command/commandencoder.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/textedit.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designhistory.h"
#include "studio/designer/designscene.h"
#include "studio/previews/commandinputseditor.h"
#include "studio/send/frametemplateeditor.h"
#include "studio/send/sendconfigapply.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "sendtestkit.h"

using namespace vtl;
using namespace sendtest;

namespace {

// A canvas with two buttons, the one-step history the designer keeps of it, and the
// panel's view of the selection.
struct Canvas
{
    // The items live in this scene; the selection and the targets merely point to them.
    std::unique_ptr<DesignScene> scene = std::make_unique<DesignScene>();
    DesignHistory history;
    // Turns null by itself when the item is deleted, so the selectedItem callback then reports
    // that nothing is selected.
    QPointer<CanvasItem> selected;
    // Counts the calls of rebuildForm, which should follow a real change and stay at 0 for an
    // equal result.
    int rebuilds = 0;
    QStringList notices;

    // The canvas is loaded before the history is reset, so the first entry holds both widgets and
    // every test starts from a history of size 1.
    Canvas()
    {
        const QJsonArray widgets{
            QJsonObject{{"id", "btn"},
                        {"type", "PushButton"},
                        {"x", 20},
                        {"y", 20},
                        {"properties", QJsonObject{{"commandMode", "文本"}, {"command", "go"}, {"commandNewline", "无"}}}},
            QJsonObject{{"id", "other"}, {"type", "PushButton"}, {"x", 300}, {"y", 20}}};
        // qFatal ends the run. A QVERIFY would merely leave the constructor, and the test would go
        // on with a broken canvas.
        if (!scene->loadProject(widgets))
            qFatal("canvas does not load");
        history.reset(HistorySnapshot{snapshot(), {}});
        selected = button();
    }

    // Looks the item up again on each call, so no pointer survives a test that deletes the widget.
    CanvasItem *button() const { return scene->itemById("btn"); }
    QJsonObject snapshot() const { return QJsonObject{{"widgets", scene->widgetsJson()}}; }

    // The callbacks capture this Canvas, so a target may not call them once it is destroyed. Item
    // and scene are taken as they are now, like those of a dialog at the moment it opens.
    SendConfigurationTarget target()
    {
        SendConfigurationTarget t;
        t.item = button();
        t.scene = scene.get();
        t.selectedItem = [this] { return selected.data(); };
        t.rebuildForm = [this] { ++rebuilds; };
        // Records the whole canvas as it stands at the call. Changes made before one announcement
        // therefore share one undo step, and announcing after each property would make several.
        t.announce = [this] { history.record(snapshot(), [] { return QHash<QString, int>(); }, QString()); };
        t.notify = [this](const QString &text) { notices.append(text); };
        return t;
    }
};

} // namespace

// Covers the way from a result to the canvas in two halves. The first tests call
// applySendConfiguration directly with a Canvas target and count history entries, form rebuilds
// and notices. The later ones open the real dialog, whose accept callback returns a verdict: a
// refused one keeps it open with the message, an accepted one lets it close and delete itself. A
// stale result counts as accepted, so the user gets a notice and not a dialog that cannot be
// finished.
class TestSendConfigApply : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void equalResultAddsNoStep()
    {
        Canvas c;
        // The same three values that the Canvas constructor gives the button.
        const QJsonObject same{{"commandMode", "文本"}, {"command", "go"}, {"commandNewline", "无"}};
        const SendConfigurationVerdict verdict = applySendConfiguration(c.target(), same, {});
        QVERIFY(verdict.ok);
        // Still the single entry from the reset.
        QCOMPARE(c.history.size(), 1);
        QCOMPARE(c.rebuilds, 0);
    }

    void threeChangesAreOneStep()
    {
        Canvas c;
        // The line ending is stored as four visible characters, backslash r backslash n, and not
        // as a real line break.
        const QJsonObject changes{{"command", "stop"}, {"commandNewline", "\\r\\n"}, {"commandTemplate", "X {value}"}};
        QVERIFY(applySendConfiguration(c.target(), changes, {}).ok);
        // The starting entry plus one for all three properties.
        QCOMPARE(c.history.size(), 2);
        QCOMPARE(c.rebuilds, 1);
        QCOMPARE(c.button()->property("command").toString(), QStringLiteral("stop"));
        // Undo goes back to all three at once.
        const QJsonObject before = c.history.at(0).project.value("widgets").toArray().at(0).toObject().value("properties").toObject();
        QCOMPARE(before.value("command").toString(), QStringLiteral("go"));
        QCOMPARE(before.value("commandNewline").toString(), QStringLiteral("无"));
        // The button starts without this template, so the check is that the new one is not in the
        // old state, whatever default is there.
        QVERIFY(before.value("commandTemplate").toString() != QStringLiteral("X {value}"));
    }

    void newInputBecomesAWidgetWithItsRealId()
    {
        Canvas c;
        // Ids beginning with "@" are placeholders for inputs that exist in the dialog alone; apply
        // exchanges them for real ones.
        const QMap<QString, PendingCommandInput> pending{{"@input1", makeLineEditInput(QStringLiteral("转速设定"))},
                                                         {"@input9", makeLineEditInput(QStringLiteral("不再使用"))}};
        const QJsonObject changes{{"commandInputs", QJsonArray{input("@input1", "speed")}},
                                  {"commandTemplate", "SET {speed}"}};
        const int before = int(c.scene->allItems().size());
        QVERIFY(applySendConfiguration(c.target(), changes, pending).ok);
        // Only the input the result still uses is created.
        QCOMPARE(int(c.scene->allItems().size()), before + 1);
        // The id is read back from the button, because the reference stored there has to be the
        // exchanged one. It is then used to find the new widget.
        const QString id = c.button()->property("commandInputs").toArray().at(0).toObject().value("inputId").toString();
        QVERIFY(!id.startsWith('@'));
        CanvasItem *created = c.scene->itemById(id);
        QVERIFY(created);
        QCOMPARE(created->typeName(), QStringLiteral("LineEdit"));
        QCOMPARE(created->property("title").toString(), QStringLiteral("转速设定"));
        // Creating the widget and pointing the button at it must be one step, or an undo could
        // leave the button with an input that is gone.
        QCOMPARE(c.history.size(), 2);
    }

    void staleResultsAreNotApplied_data()
    {
        QTest::addColumn<QString>("what");

        QTest::newRow("another widget selected") << "other";
        QTest::newRow("nothing selected") << "none";
        QTest::newRow("the widget deleted") << "deleted";
    }

    void staleResultsAreNotApplied()
    {
        QFETCH(QString, what);
        Canvas c;
        // Taken before the canvas changes, since a real target dates from the opening of the
        // dialog. Taken afterwards, the deleted case would have no item from the start.
        SendConfigurationTarget target = c.target();
        if (what == QLatin1String("other"))
            c.selected = c.scene->itemById("other");
        else if (what == QLatin1String("none"))
            c.selected = nullptr;
        else
            delete c.button();
        // Read after the selection has moved, to show that the result does not land on the widget
        // selected instead.
        const QJsonObject otherBefore = c.scene->itemById("other")->properties();
        const SendConfigurationVerdict verdict =
            applySendConfiguration(target, QJsonObject{{"command", "changed"}}, {});
        // The verdict is still ok, because a refusal would hold the dialog open over a widget it
        // can no longer serve. The notice tells the user.
        QVERIFY(verdict.ok);
        QCOMPARE(c.notices.size(), 1);
        QCOMPARE(c.history.size(), 1);
        QCOMPARE(c.scene->itemById("other")->properties(), otherBefore);
        // In the deleted case there is no button left to compare.
        if (c.button())
            QCOMPARE(c.button()->property("command").toString(), QStringLiteral("go"));
    }

    void uncreatableInputRefusesEverything()
    {
        Canvas c;
        // The first input could be created and the second has an unknown type, so a half applied
        // result would show up as one extra widget.
        const QMap<QString, PendingCommandInput> pending{
            {"@input1", makeLineEditInput(QStringLiteral("好的"))},
            {"@input2", PendingCommandInput{QStringLiteral("NoSuchWidget"), QStringLiteral("坏的"), {}}}};
        const QJsonObject changes{{"commandInputs", QJsonArray{input("@input1", "a"), input("@input2", "b")}},
                                  {"command", "changed"}};
        const int before = int(c.scene->allItems().size());
        const SendConfigurationVerdict verdict = applySendConfiguration(c.target(), changes, pending);
        QVERIFY(!verdict.ok);
        // The message names the input by its title, which the user knows, unlike "@input2".
        QVERIFY2(verdict.message.contains(QStringLiteral("坏的")), qPrintable(verdict.message));
        QCOMPARE(int(c.scene->allItems().size()), before);
        // The plain property in the same result is held back as well: all of it is applied or
        // nothing.
        QCOMPARE(c.button()->property("command").toString(), QStringLiteral("go"));
        QCOMPARE(c.history.size(), 1);
    }

    void refusedResultKeepsTheDialogOpen()
    {
        QWidget window;
        window.resize(1300, 900);
        window.show();
        Canvas c;
        QJsonObject got;
        int calls = 0;
        bool refuse = true;
        // Returns while the dialog is still open; the result arrives later through the callback,
        // so the dialog has to be fetched from the window.
        openFrameTemplateEditor(c.button(), plant(), {}, {}, true, &window,
                                [&](const QJsonObject &changes, const QMap<QString, PendingCommandInput> &) {
                                    ++calls;
                                    got = changes;
                                    // refuse is captured by reference, so the same callback turns
                                    // the first accept down and lets the second through.
                                    return refuse ? SendConfigurationVerdict{false, QStringLiteral("无法创建")}
                                                  : SendConfigurationVerdict{};
                                });
        // A QPointer shows when the dialog has deleted itself, which is what the wait at the end
        // looks for.
        QPointer<FrameTemplateEditor> dialog = window.findChild<FrameTemplateEditor *>("frameTemplateEditor");
        QVERIFY(dialog);
        // The text widget has no connection chosen among several; pick one so it may go.
        dialog->templateTextEdit->setPlainText(QStringLiteral("hello"));
        dialog->edits.insert(QStringLiteral("commandTargetId"), QStringLiteral("serial"));
        dialog->yesButton()->click();
        QCOMPARE(calls, 1);
        QVERIFY(dialog);
        // The verdict's message appears in the dialog itself.
        QCOMPARE(dialog->problemLabel->text(), QStringLiteral("无法创建"));
        QVERIFY(!dialog->problemLabel->isHidden());

        refuse = false;
        dialog->yesButton()->click();
        QCOMPARE(calls, 2);
        // Comes from the second accept and shows that the typed text outlived the refusal.
        QCOMPARE(got.value("commandTemplate").toString(), QStringLiteral("hello"));
        // The dialog is deleted from the event loop after closing, so the test keeps events
        // running for up to five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 5000);
    }

    void rejectedDialogCallsNothing()
    {
        QWidget window;
        window.show();
        Canvas c;
        int calls = 0;
        openFrameTemplateEditor(c.button(), plant(), {}, {}, true, &window,
                                [&](const QJsonObject &, const QMap<QString, PendingCommandInput> &) {
                                    ++calls;
                                    return SendConfigurationVerdict{};
                                });
        QPointer<FrameTemplateEditor> dialog = window.findChild<FrameTemplateEditor *>("frameTemplateEditor");
        QVERIFY(dialog);
        dialog->cancelButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 5000);
        // Checked after the dialog is gone, so a call made during closing would be counted too.
        QCOMPARE(calls, 0);
    }

    void canvasGoneWhileOpen_data()
    {
        QTest::addColumn<QString>("gone");

        QTest::newRow("scene") << "scene";
        QTest::newRow("item") << "item";
        QTest::newRow("selection") << "selection";
    }

    void canvasGoneWhileOpen()
    {
        QFETCH(QString, gone);
        QWidget window;
        window.resize(1300, 900);
        window.show();
        // Held by pointer so that the scene case can destroy the canvas in the middle of the test.
        auto c = std::make_unique<Canvas>();
        const SendConfigurationTarget target = c->target();
        QStringList notices;
        SendConfigurationTarget guarded = target;
        // The list is local because the one in Canvas disappears with it.
        guarded.notify = [&notices](const QString &text) { notices.append(text); };
        // This callback and announce capture the Canvas. A stale result has nothing to rebuild or
        // record, so both are cleared.
        guarded.rebuildForm = nullptr;
        guarded.announce = nullptr;
        // Outside the selection case this reads the Canvas, so with the scene gone the missing
        // item or scene has to be noticed before the selection is asked for.
        guarded.selectedItem = [canvas = c.get(), &gone] {
            return gone == QLatin1String("selection") ? nullptr : canvas->selected.data();
        };
        openFrameTemplateEditor(c->button(), plant(), {}, {}, true, &window,
                                [guarded](const QJsonObject &changes, const QMap<QString, PendingCommandInput> &pending) {
                                    return applySendConfiguration(guarded, changes, pending);
                                });
        QPointer<FrameTemplateEditor> dialog = window.findChild<FrameTemplateEditor *>("frameTemplateEditor");
        QVERIFY(dialog);
        dialog->edits.insert(QStringLiteral("commandTargetId"), QStringLiteral("serial"));
        // A new input box, to be created on the scene with the command.
        QAbstractButton *newInput = nullptr;
        // The button is found by its visible text, so changing that label makes the check below
        // fail.
        for (QAbstractButton *button : dialog->inputsEditor->findChildren<QAbstractButton *>())
            newInput = button->text() == QStringLiteral("新建输入框") ? button : newInput;
        QVERIFY(newInput);
        newInput->click();
        // The new input is merely pending; no widget is made for it until the result is applied.
        QCOMPARE(dialog->pendingInputs().size(), 1);
        if (gone == QLatin1String("scene"))
            c.reset();
        else if (gone == QLatin1String("item"))
            delete c->button();
        dialog->yesButton()->click();
        // A lost target is no error of the dialog, so no problem is shown and it closes as usual.
        QVERIFY2(dialog->problemLabel->isHidden(), qPrintable(dialog->problemLabel->text()));
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 5000);
        // One notice for the lost result, although both a property and a pending input were
        // dropped.
        QCOMPARE(notices.size(), 1);
    }
};

QTEST_MAIN(TestSendConfigApply)
#include "tst_sendconfigapply.moc"
