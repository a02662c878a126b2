// The panel's form life: forms parked while a pop-up of theirs is open, what a refresh
// keeps of the user's place, focus requests, geometry and value ranges, receive contexts,
// and the modal dialogs of the forms with their item deleted or deselected meanwhile.
#include "studio/property/bindingservices.h"
#include "common/filedialog.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/menu/roundmenu.h"
#include "kit/components/edit/spinbox.h"
#include "studio/property/propertylookups.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFileDialog>
#include <QFormLayout>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "kit/kittest.h"
#include "studio/designer/designertestkit.h"
#include "studio/property/paneltestkit.h"

using namespace vtl;
using paneltest::Panel;

namespace {

// Runs action, which opens a modal window; onModal gets that window once it is up.
void withModal(const std::function<void()> &action, const std::function<void(QWidget *)> &onModal)
{
    // The timer lives on the stack and the lambda captures by reference. That holds because
    // action() blocks in the dialog's own event loop, which is also what lets the timer fire.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();

        // The kit's masked dialogs live inside the window they cover.
        for (QWidget *window : QApplication::allWidgets()) {
            // Used only when Qt reports no active modal widget: the first visible QDialog is taken
            // and later ones are passed over.
            if (!modal && qobject_cast<QDialog *>(window) && window->isVisible())
                modal = window;
        }
        if (modal) {
            // Stopped before the callback, which may run events itself; a further tick would then
            // enter onModal a second time. It also means that only one window is handled per call.
            poll.stop();
            onModal(modal);
        }
    });
    // Must start before action(), which does not return until the dialog is closed. onModal
    // therefore has to close it in every case. If action() opens nothing, it simply returns and
    // onModal never runs.
    poll.start();
    action();
}

// A binding form of two rows and enough filler to scroll: the key field, the parse mode,
// and, when hideKey is set, the key row hidden as the row rules would.
void fakeBindingForm(bool *hideKey)
{
    // This replaces a shared service, so the tests open a ServicesScope before calling. The flag
    // is held by pointer and read at each build, which lets a test change it between two builds;
    // it must outlive the panel's last build.
    panelServices().buildBindingForm = [hideKey](PropertyEditor &panel, QFormLayout *layout) {
        auto *mode = new SableQt::ComboBox(panel.form);
        // The stored parse mode is the item data, as the row rules read it.
        mode->addItem(QStringLiteral("键值匹配"), QIcon(), QStringLiteral("键值匹配"));
        mode->addItem(QStringLiteral("JSON路径"), QIcon(), QStringLiteral("JSON路径"));
        // Rows are registered under the prefixed key and editors under the bare one. setRowVisible
        // takes "binding.parseMode" while editorFor takes "parseMode", so both entries are needed.
        panel.addRow(layout, QStringLiteral("binding.parseMode"), QStringLiteral("解析方式"), mode);
        panel.bindingEditors.insert(QStringLiteral("parseMode"), mode);
        // Thirty rows make the form far taller than the 300 pixel panel of the scroll test, and
        // they put the key field well below the parse mode.
        for (int i = 0; i < 30; ++i)
            panel.addRow(layout, QStringLiteral("filler%1").arg(i), QStringLiteral("行"), new SableQt::LineEdit(panel.form));
        auto *key = new SableQt::LineEdit(panel.form);
        // The text comes from the item's binding, so a rebuilt form shows the same key again.
        // Without an item the field is empty.
        key->setText(panel.item ? panel.item->binding().value(QStringLiteral("key")).toString() : QString());
        panel.addRow(layout, QStringLiteral("binding.key"), QStringLiteral("键名"), key);
        panel.bindingEditors.insert(QStringLiteral("key"), key);
        auto *endpoint = new SableQt::LineEdit(panel.form);
        panel.addRow(layout, QStringLiteral("binding.sourceEndpoint"), QStringLiteral("子通道"), endpoint);
        panel.bindingEditors.insert(QStringLiteral("sourceEndpoint"), endpoint);
        // This row exists but stays hidden in every build. It gives the focus test a field that is
        // registered and yet cannot take the focus.
        panel.setRowVisible(QStringLiteral("binding.sourceEndpoint"), false);
        // A JSON path binding has no key row under the row rules.
        if (*hideKey) {
            mode->setCurrentIndex(1);
            panel.setRowVisible(QStringLiteral("binding.key"), false);
        }
    };
}

} // namespace

// Most tests change the selection or rebuild the form at an awkward moment, while a pop-up or a
// modal dialog is open, and then check three things: what was written, that retired forms are
// gone, and that interactionDepth is back at 0. The dialog tests go through withModal, whose
// callback plays the user.
class TestPropertyLifecycle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        designertest::quietSizeHintWarnings();
        // A point is taken as proposed, without the point dialog.
        bindingServices().editDevicePoint = [](Project *, QJsonObject *, QWidget *, bool) { return true; };
    }

    void aFormWithAnOpenPopupIsParkedUntilItCloses()
    {
        Panel panel(R"([{"id":"b1","type":"PushButton"}])");
        panel.select(QStringLiteral("b1"));
        panel.editor.show();
        // The pop-up opens relative to the window and takes input, so the window has to be on
        // screen before the click.
        QVERIFY(QTest::qWaitForWindowExposed(&panel.editor));
        auto *mode = panel.editorAs<SableQt::ComboBox>(QStringLiteral("commandMode"));
        QVERIFY(mode);
        QTest::mouseClick(mode, Qt::LeftButton);
        QTRY_VERIFY(mode->dropMenu() && QApplication::activePopupWidget());
        // A QPointer turns null when its object is deleted, which is how the test sees the moment
        // the old form goes.
        const QPointer<QWidget> old = panel.editor.form;

        // A new form is built while the old one still owns the combo box whose menu is open.
        // Deleting the old form now would pull the owner away from under the pop-up.
        panel.editor.rebuild();
        QVERIFY(old);
        // Parked means hidden and without a parent, so the panel can neither show the old form nor
        // delete it as its child. retiredWidgets is then what keeps track of it.
        QVERIFY(old->isHidden() && !old->parent());
        QCOMPARE(panel.editor.retiredWidgets.size(), 1);
        QVERIFY(panel.editor.cleanupPending);
        // Retried every 16 ms while the pop-up stays: after several periods it is still there.
        QTest::qWait(80);
        QVERIFY(old);
        QVERIFY(panel.editor.cleanupPending);

        // The combo box is still valid here because its form was only parked. Once the menu has
        // closed, the next retry may delete both.
        mode->dropMenu()->close();
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QTRY_VERIFY(!old);
        QVERIFY(panel.editor.retiredWidgets.isEmpty());
        QVERIFY(!panel.editor.cleanupPending);
    }

    void refreshKeepsTheFocusedFieldItsCursorAndTheScroll_data()
    {
        QTest::addColumn<bool>("hideKey");
        QTest::newRow("the key field again") << false;
        QTest::newRow("the key row hidden now: the parse mode") << true;
    }
    void refreshKeepsTheFocusedFieldItsCursorAndTheScroll()
    {
        QFETCH(bool, hideKey);
        // The order of declaration counts. Locals go in reverse, so the panel is destroyed first,
        // then the flag its form builder reads, and the services scope last.
        paneltest::ServicesScope services;
        bool hidden = false;
        fakeBindingForm(&hidden);
        Panel panel(R"([{"id":"n1","type":"NumericDisplay","binding":{"key":"temperature"}}])");
        // Set before select(), which builds the form; the flag decides which sections that build
        // creates.
        panel.editor.bindingOnly = true;
        panel.editor.resize(360, 300);
        panel.select(QStringLiteral("n1"));
        panel.editor.show();
        // focusWidget() is reported only for the active window, so the test waits for activation
        // before it relies on the focus.
        QApplication::setActiveWindow(&panel.editor);
        QVERIFY(QTest::qWaitForWindowActive(&panel.editor));
        auto *key = qobject_cast<QLineEdit *>(panel.editor.editorFor(QStringLiteral("key")));
        QVERIFY(key);
        key->setFocus();
        // Position 7 lies inside the eleven letters of "temperature". A field that is merely
        // focused anew would have its cursor at the start or the end, so 7 shows that it was
        // restored.
        key->setCursorPosition(7);
        QScrollBar *bar = panel.editor.verticalScrollBar();
        // With a range above 100 the middle is well away from both ends, and a reset to the top or
        // a jump to the bottom cannot pass for the kept position.
        QVERIFY(bar->maximum() > 100);
        bar->setValue(bar->maximum() / 2);
        const int scroll = bar->value();

        // Changed only now: the first form was built with the key row visible, and the refresh
        // builds the second one by the new value.
        hidden = hideKey;
        panel.editor.refresh();
        QWidget *expected = panel.editor.editorFor(hideKey ? QStringLiteral("parseMode") : QStringLiteral("key"));
        // A different pointer proves that the form was really rebuilt. From here on the old key
        // pointer is only compared, not followed, since its form may be gone.
        QVERIFY(expected && expected != key);
        QCOMPARE(QApplication::focusWidget(), expected);
        if (!hideKey)
            QCOMPARE(qobject_cast<QLineEdit *>(expected)->cursorPosition(), 7);
        // Focusing a field can scroll it into view, so the scroll position is checked after the
        // focus has been given back.
        QCOMPARE(bar->value(), scroll);
    }

    // The fake form registers key and the hidden sourceEndpoint but has no jsonPath. That covers
    // the three cases: usable, present but hidden, and absent.
    void focusPropertyFallsBackToTheParseMode_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("focused");
        QTest::newRow("a visible field") << "key" << "key";
        QTest::newRow("a hidden field") << "sourceEndpoint" << "parseMode";
        QTest::newRow("no such field") << "jsonPath" << "parseMode";
    }
    void focusPropertyFallsBackToTheParseMode()
    {
        QFETCH(QString, key);
        QFETCH(QString, focused);
        paneltest::ServicesScope services;
        bool hidden = false;
        fakeBindingForm(&hidden);
        Panel panel(R"([{"id":"n1","type":"NumericDisplay"}])");
        panel.editor.bindingOnly = true;
        panel.select(QStringLiteral("n1"));
        panel.editor.show();
        QApplication::setActiveWindow(&panel.editor);
        QVERIFY(QTest::qWaitForWindowActive(&panel.editor));
        // The request names the bare binding key, the same name that editorFor takes.
        panel.editor.focusProperty(key);
        QCOMPARE(QApplication::focusWidget(), panel.editor.editorFor(focused));
    }

    void aBindingOnlyPanelShowsOneSection()
    {
        Panel panel(R"([{"id":"n1","type":"NumericDisplay"}])");
        panel.editor.bindingOnly = true;
        panel.select(QStringLiteral("n1"));
        // No position section means no boxes, so the pointers stay null. Code that fills them has
        // to allow for that.
        QVERIFY(!panel.editor.geometryEditors.x);
        // The search uses the base class, so card titles and row labels both end up in the list.
        const QList<QLabel *> labels = panel.editor.form->findChildren<QLabel *>();
        QStringList texts;
        for (QLabel *label : labels)
            texts << label->text();
        QVERIFY(texts.contains(QStringLiteral("接收与绑定")));
        QVERIFY(!texts.contains(QStringLiteral("位置与尺寸")));
    }

    void geometryFieldsFollowTheItemSilently()
    {
        Panel panel(R"([{"id":"l1","type":"Label","geometry":{"x":10,"y":20,"w":120,"h":40}}])");
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        // The project form has none: nothing happens.
        panel.editor.updateGeometryFields();
        CanvasItem *item = panel.select(QStringLiteral("l1"));
        QCOMPARE(panel.editor.geometryEditors.x->value(), 10);
        QCOMPARE(panel.editor.geometryEditors.width->value(), 120);
        // The values are picked for rounding: 33.5 gives 34, -7.5 gives -8, 150.4 gives 150 and
        // 60.6 gives 61. Adding a half and rounding down would turn -7.5 into -7, which is why one
        // coordinate is negative.
        item->setPos(33.5, -7.5);
        item->resizeTo(QSizeF(150.4, 60.6), true);
        panel.editor.updateGeometryFields();
        // Halves away from zero.
        QCOMPARE(panel.editor.geometryEditors.x->value(), 34);
        QCOMPARE(panel.editor.geometryEditors.y->value(), -8);
        QCOMPARE(panel.editor.geometryEditors.width->value(), 150);
        QCOMPARE(panel.editor.geometryEditors.height->value(), 61);
        // The guard that silences the boxes must be lowered again after the update, or the user's
        // next edits would be ignored.
        QVERIFY(!panel.editor.building);
        QCOMPARE(modified.count(), 0);
    }

    void bitProfileWidthBoundsTheValue_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<int>("maximum");
        QTest::newRow("16 bits") << "wide" << 65535;
        QTest::newRow("8 bits") << "narrow" << 255;
        QTest::newRow("unset: the default profile, 8 bits") << "" << 255;
    }
    void bitProfileWidthBoundsTheValue()
    {
        QFETCH(QString, profile);
        QFETCH(int, maximum);
        // For the unset case the property is left out altogether and not stored as an empty
        // string.
        const QByteArray properties =
            profile.isEmpty() ? QByteArray("{}") : QByteArray(R"({"bitProfile":")") + profile.toUtf8() + "\"}";
        Panel panel(R"([{"id":"s1","type":"StatusWordPanel","properties":)" + properties + "}]");
        // The profiles must be in place before select(), since the form is built there and takes
        // the range from them. A width of n bits gives a maximum of 2^n - 1: 16 gives 65535 and 8
        // gives 255.
        panel.project.bitProfiles = paneltest::object(R"({"wide":{"width":16},"narrow":{"width":8}})");
        panel.select(QStringLiteral("s1"));
        auto *value = panel.editorAs<QSpinBox>(QStringLiteral("value"));
        QVERIFY(value);
        QCOMPARE(value->minimum(), 0);
        QCOMPARE(value->maximum(), maximum);
    }

    // A context needs exactly one source card. "@all" names every card, and a binding without a
    // card is ambiguous here because the project has two, so both give the same problem text and
    // no card id.
    void receiveContexts_data()
    {
        QTest::addColumn<QByteArray>("binding");
        QTest::addColumn<QString>("cardId");
        QTest::addColumn<QString>("problem");
        QTest::newRow("every card") << QByteArray(R"({"key":"t","sourceCardId":"@all"})") << "" << "请先选定要编辑的来源连接";
        QTest::newRow("automatic, two cards") << QByteArray(R"({"key":"t"})") << "" << "请先选定要编辑的来源连接";
        QTest::newRow("a named card") << QByteArray(R"({"key":"t","sourceCardId":"tcp1"})") << "tcp1" << "";
    }
    void receiveContexts()
    {
        QFETCH(QByteArray, binding);
        QFETCH(QString, cardId);
        QFETCH(QString, problem);
        // Only the TCP card has a default parser and the widget sets no parse mode, so a "hex" in
        // the result can only come from the named card.
        Panel panel(R"([{"id":"ser1","type":"SerialConfigCard"},{"id":"tcp1","type":"TcpConfigCard",
                        "properties":{"defaultParser":"hex"}},
                        {"id":"n1","type":"NumericDisplay","binding":)" + binding + "}]");
        panel.select(QStringLiteral("n1"));
        const ReceiveContext context = panel.editor.receiveContext(PropertyEditor::WidgetBinding);
        QCOMPARE(context.cardId, cardId);
        QCOMPARE(context.problem, problem);
        if (!problem.isEmpty())
            QVERIFY(context.format.parseMode.isEmpty());
        else
            QCOMPARE(context.format.parseMode, QStringLiteral("hex"));
        // Without a project everything is empty.
        panel.editor.project = nullptr;
        QVERIFY(panel.editor.receiveContext(PropertyEditor::WidgetBinding).problem.isEmpty());
    }

    void theTransmitFormatDialogWritesOnlyToItsOwnItem_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("nothing") << "";
        QTest::newRow("the item deleted") << "delete";
        QTest::newRow("the item deselected") << "deselect";
        QTest::newRow("another item selected") << "other";
    }
    void theTransmitFormatDialogWritesOnlyToItsOwnItem()
    {
        QFETCH(QString, meanwhile);
        paneltest::ServicesScope services;
        // The stub opens a real modal dialog and then returns a format however that dialog ended.
        // Whether anything is written is therefore up to the panel's own check of the item after
        // the call.
        panelServices().editTransmitFrameFormat = [](const QJsonObject &, bool, QWidget *parent) {
            QDialog dialog(parent);
            dialog.exec();
            return std::optional<QJsonObject>(QJsonObject{{"frameHeader", "AA 55"}});
        };
        Panel panel(R"([{"id":"b1","type":"ToggleSwitch","properties":{"commandMode":"HEX"}},
                        {"id":"b2","type":"ToggleSwitch"}])");
        // The item may be deleted while the dialog is open; the QPointer tells the checks below
        // whether it can still be read.
        QPointer<CanvasItem> item = panel.select(QStringLiteral("b1"));
        QSignalSpy modified(&panel.editor, &PropertyEditor::modified);
        auto *button = panel.editor.form->findChild<QAbstractButton *>(QStringLiteral("editTransmitFrameFormat"));
        QVERIFY(button);
        // Deleting or deselecting happens while the button's click is still on the stack, so the
        // form that owns the button has to outlive the call even though it is no longer shown.
        withModal([&] { button->click(); },
                  [&](QWidget *modal) {
                      if (meanwhile == QLatin1String("delete"))
                          delete item.data();
                      else if (meanwhile == QLatin1String("deselect"))
                          panel.editor.setItem(nullptr);
                      else if (meanwhile == QLatin1String("other"))
                          panel.select(QStringLiteral("b2"));
                      // Accepted in every case, so the refusal to write cannot come from a
                      // cancelled dialog.
                      static_cast<QDialog *>(modal)->accept();
                  });
        const bool written = meanwhile.isEmpty();
        QCOMPARE(modified.count(), written ? 1 : 0);
        if (item)
            QCOMPARE(item->properties().value(QStringLiteral("frameHeader")).toString(),
                     written ? QStringLiteral("AA 55") : QString());
        // b2 must stay untouched in all cases, above all when it became the selected item
        // meanwhile: the result belongs to the item the dialog was opened for, not to the current
        // one.
        QCOMPARE(panel.scene.itemById(QStringLiteral("b2"))->properties().value(QStringLiteral("frameHeader")).toString(),
                 QString());
        // Retired forms are deleted later from the event loop, so this waits for the list to empty
        // instead of reading it once.
        QTRY_VERIFY(panel.editor.retiredWidgets.isEmpty());
        QCOMPARE(panel.editor.interactionDepth, 0);
    }

    void aCardRouteReviewOutlivedByItsCard_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("the card deleted") << "delete";
        QTest::newRow("the card deselected") << "deselect";
    }
    void aCardRouteReviewOutlivedByItsCard()
    {
        QFETCH(QString, meanwhile);
        paneltest::ServicesScope services;
        int reviews = 0;
        // The stub counts its calls, shows a modal dialog and answers true, as if the user had
        // agreed to the new routes. The card has gone or lost the selection by then, so that
        // agreement must have no effect on it.
        panelServices().editCardRoutes = [&reviews](const ProjectEdits &, const QJsonObject &, const QString &,
                                                    const QJsonArray &, QWidget *parent) {
            ++reviews;
            QDialog dialog(parent);
            dialog.exec();
            return true;
        };
        Panel panel(R"([{"id":"can1","type":"CanConfigCard"}])");
        QPointer<CanvasItem> card = panel.select(QStringLiteral("can1"));
        // The lambda returns the project by value, so each call hands out a copy. The edit
        // function below does nothing, which leaves the card's own properties as the place to look
        // for a write.
        panel.editor.projectEdits.current = [&panel] { return panel.project; };
        panel.editor.projectEdits.edit = [](const ProjectEdits::EditFunction &, const QString &) {};
        withModal(
            [&] {
                // Called directly and not through a row of the form. The call blocks in the review
                // dialog until the callback accepts it.
                panel.editor.commitCardRoutes(QStringLiteral("canChannels"), QJsonArray{QJsonObject{{"id", "CAN0"}}},
                                              QJsonValue(QJsonValue::Undefined));
            },
            [&](QWidget *modal) {
                if (meanwhile == QLatin1String("delete"))
                    delete card.data();
                else
                    panel.editor.setItem(nullptr);
                static_cast<QDialog *>(modal)->accept();
            });
        // Shows that the dialog did come up. Without this, a call that returned early would also
        // leave the card unchanged and the test would pass for the wrong reason.
        QCOMPARE(reviews, 1);
        if (card)
            QVERIFY(!card->properties().contains(QStringLiteral("canChannels")));
        QCOMPARE(panel.editor.interactionDepth, 0);
        QTRY_VERIFY(panel.editor.retiredWidgets.isEmpty());
    }

    void aCanSignalPointNeedsItsCardStillSelected_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("kept") << "";
        QTest::newRow("the card deleted") << "delete";
        QTest::newRow("the card deselected") << "deselect";
    }
    void aCanSignalPointNeedsItsCardStillSelected()
    {
        QFETCH(QString, meanwhile);
        // The card carries a single signal line, named Speed, so the first row of the dialog's
        // table is known and the name of the new point can be checked.
        const QJsonObject cardObject{{"id", "can1"},
                                     {"type", "CanConfigCard"},
                               {"properties", QJsonObject{{"canSignals", "0x100 Speed : 0|16@1+ (1,0) [0|65535] \"rpm\""}}}};
        Panel panel(QJsonDocument(QJsonArray{cardObject}).toJson());
        QPointer<CanvasItem> card = panel.select(QStringLiteral("can1"));
        // The masked dialog covers the panel's window, so that window is on screen.
        panel.editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel.editor));
        QSignalSpy settings(&panel.editor, &PropertyEditor::projectSettingsChanged);
        QAbstractButton *button = nullptr;
        // The button is found by its exact caption, so a change of the wording has to be made here
        // too.
        for (QAbstractButton *b : panel.editor.form->findChildren<QAbstractButton *>()) {
            if (b->text() == QStringLiteral("从 CAN 信号创建数据点…"))
                button = b;
        }
        QVERIFY(button);
        withModal([&] { button->click(); },
                  [&](QWidget *modal) {
                      // The card goes before the dialog is answered. The choice and the accept
                      // below still run, so an answer does arrive for a card that is deleted or
                      // deselected.
                      if (meanwhile == QLatin1String("delete"))
                          delete card.data();
                      else if (meanwhile == QLatin1String("deselect"))
                          panel.editor.setItem(nullptr);
                      // The first signal chosen; a dialog still open after that is closed unanswered.
                      if (auto *table = modal->findChild<QTableWidget *>())
                          table->setCurrentCell(0, 0);
                      if (auto *accept = modal->findChild<QAbstractButton *>(QStringLiteral("appDialogAccept")))
                          accept->click();
                      // The blocked click returns only when the dialog closes, so a dialog that
                      // did not accept is rejected here; otherwise the test would hang.
                      if (modal->isVisible())
                          static_cast<QDialog *>(modal)->reject();
                  });
        const QJsonArray points = panel.project.logic.value(QStringLiteral("points")).toArray();
        if (meanwhile.isEmpty()) {
            QCOMPARE(points.size(), 1);
            // The new point has to lead back to its source: its binding names the card by id and
            // selects the parse mode that looks signals up by name.
            const QJsonObject binding = points.at(0).toObject().value(QStringLiteral("binding")).toObject();
            QCOMPARE(binding.value(QStringLiteral("parseMode")).toString(), QStringLiteral("CAN 信号名称"));
            QCOMPARE(binding.value(QStringLiteral("sourceCardId")).toString(), QStringLiteral("can1"));
            QCOMPARE(points.at(0).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Speed"));
        } else {
            // Neither a point nor a change signal may appear, so a lost card leaves no empty undo
            // step behind either.
            QVERIFY(points.isEmpty());
            QCOMPARE(settings.count(), 0);
        }
        QCOMPARE(panel.editor.interactionDepth, 0);
    }

    void theIconFileDialogOutlivesAFormChange()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QDir(folder.path()).mkpath(QStringLiteral("img"));
        // The file is empty but real, so that the dialog has an existing file to choose.
        QFile icon(folder.filePath(QStringLiteral("img/app.png")));
        QVERIFY(icon.open(QIODevice::WriteOnly));
        icon.close();
        Panel panel(R"([{"id":"l1","type":"Label"}])");
        // Only the path is set and no project file is written. Its folder is what turns the chosen
        // absolute path into "img/app.png".
        panel.project.filePath = folder.filePath(QStringLiteral("demo.orvp"));
        QSignalSpy settings(&panel.editor, &PropertyEditor::projectSettingsChanged);
        withModal([&] { panel.editor.chooseAppIcon(); },
                  [&](QWidget *modal) {
                      // Selecting the label replaces the project form by an item form while the
                      // dialog is open. The icon belongs to the project and not to an item, so
                      // unlike in the tests above the choice must still be stored.
                      panel.select(QStringLiteral("l1"));
                      auto *dialog = qobject_cast<QFileDialog *>(modal);
                      QVERIFY(dialog);
                      QCOMPARE(vtltest::chooseInFileDialog(dialog, icon.fileName()), QStringList{icon.fileName()});
                  });
        QCOMPARE(panel.project.icon, QStringLiteral("img/app.png"));
        QCOMPARE(settings.count(), 1);
        // The signal comes once and with an empty key, so there is no field name under which it
        // could merge with a row's typing.
        QCOMPARE(settings.at(0).at(0).toString(), QString());
        QCOMPARE(panel.editor.interactionDepth, 0);
    }
};

// The include below supplies the moc output for the class declared in this source file and has to
// follow it.
QTEST_MAIN(TestPropertyLifecycle)
#include "tst_propertylifecycle.moc"
