// The send frame fields dialog: no dialog without a template or fields, its size, rows and
// buttons per action, the values it returns (cleared fields absent), the live frame with
// its parts, an encoder error keeping Send open while Close always closes, and fields that
// share a name being pointed out.
#include "gui/frame/sendframefields.h"

#include "core/command/commandencoder.h"
#include "gui/appdialog.h"
#include "gui/frame/framebytesview.h"
#include "gui/frame/framecoverage.h"
#include "gui/frame/framediagram.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/lineedit.h"

#include <QFormLayout>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "kit/kittest.h"

using namespace vtl;

namespace {

// Passes every check that comes before the template's own. The refusal rows below break one of
// these two entries at a time, or leave both and spoil the template instead.
const QJsonObject kProperties{{"commandMode", "HEX"}, {"sendFrameTemplateId", "t1"}};

// AA | temp (uint16) | mode (uint8) | sum | 0D, mode defaulting to 1, temp required.
QJsonObject templateConfig(const QJsonArray &fields)
{
    // A field reads name, offset, length, type, and its offset counts from the first byte after
    // the header. With the one-byte header AA, temp at offset 0 fills frame bytes 1 and 2, and
    // mode at offset 2 fills byte 3. The checksum start of 0 counts from the frame's own first
    // byte, so AA is summed too.
    return QJsonObject{{"header", "AA"},
                       {"footer", "0D"},
                       {"checksum", "和校验"},
                       {"checksumStart", 0},
                       {"fields", fields},
                       {"sendDefaults", QJsonObject{{"mode", "1"}}},
                       {"sendRequiredFields", QJsonArray{"temp"}}};
}

const QJsonArray kTwoFields{QJsonArray{"temp", 0, 2, "uint16"}, QJsonArray{"mode", 2, 1, "uint8"}};

// The name carries markup signs so that the title check can tell text shown as written from text
// that was interpreted. Another parser name turns the same good config into a template the dialog
// must not open for.
QJsonObject templates(const QJsonObject &config, const QString &parser = QStringLiteral("hex"))
{
    return QJsonObject{
        {"t1", QJsonObject{{"name", "Pump <b>&</b>"}, {"parser", parser}, {"parserConfig", config}, {"sample", ""}}}};
}

// Handles into the open dialog, looked up afresh at each call. They hold only while the dialog
// exists, so tests copy out what they compare after run() has returned.
struct Opened
{
    AppDialog *dialog = nullptr;
    // Finds an editor by the label of its form row, with or without the suffix of a required
    // field, so "temp" finds the row labelled "temp（必填）". Null when no row has that name.
    SableQt::LineEdit *edit(const QString &name) const
    {
        const QFormLayout *form = dialog->findChild<QFormLayout *>();
        for (auto *e : dialog->findChildren<SableQt::LineEdit *>()) {
            const QLabel *label = form ? qobject_cast<QLabel *>(form->labelForField(e)) : nullptr;
            if (label && (label->text() == name || label->text() == name + QStringLiteral("（必填）")))
                return e;
        }
        return nullptr;
    }
    QLabel *message() const { return dialog->findChild<QLabel *>("manualSendFieldsMessage"); }
    FrameDiagram *diagram() const { return dialog->findChild<FrameDiagram *>(); }
    // Needs the diagram to be there. It may be hidden: the bytes can still be read then.
    FrameBytesView *bytes() const { return diagram()->bytesView(); }
};

// Runs the dialog; interact sees it open and ends it (a dialog still open afterwards is
// cancelled, so a failed check never hangs the run). shown tells whether it opened at all.
std::optional<QJsonObject> run(const QJsonObject &properties, const QJsonObject &frameTemplates,
                               const QJsonObject &current, SendFrameAction action,
                               const std::function<void(Opened &)> &interact, bool *shown = nullptr)
{
    QWidget parent;
    parent.resize(1100, 900);
    parent.show();
    // Cleared first, because the timer below may never fire: without a dialog no event loop runs
    // here.
    if (shown)
        *shown = false;
    // Queued before the blocking call, so it fires inside the dialog's own event loop. The parent
    // is its context object: if no dialog opens, the parent dies on return and takes the pending
    // call with it, so the references captured here are not used after their scope.
    QTimer::singleShot(0, &parent, [&] {
        Opened opened;
        opened.dialog = parent.findChild<AppDialog *>(QStringLiteral("manualSendFieldsDialog"));
        if (!opened.dialog)
            return;
        if (shown)
            *shown = true;
        // Goes null if the dialog is deleted once interact has closed it, which the delayed call
        // below has to notice.
        QPointer<AppDialog> dialog = opened.dialog;
        interact(opened);
        // Armed only after interact returns, so waits inside interact do not count towards the 50
        // ms. A failed QVERIFY in interact leaves just that lambda, and this then ends the dialog.
        // Tests that only read the dialog rely on it to close as well.
        QTimer::singleShot(50, [dialog] {
            if (dialog && dialog->isVisible())
                dialog->reject();
        });
    });
    return editSendFrameFields(properties, frameTemplates, current, &parent, action);
}

void clickAccept(Opened &o)
{
    // The yes button is the primary one for every action. In a preview it reads as Close, so this
    // also ends a preview.
    QTest::mouseClick(o.dialog->yesButton(), Qt::LeftButton);
}

} // namespace

// Most slots hand run() a lambda that works the open dialog, then compare what it copied out and
// the returned values. An empty result means cancelled or not opened, and only the shown flag
// tells the two apart.
class TestSendFrameFields : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    void noTemplateNoDialog_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QJsonObject>("frameTemplates");
        const QJsonObject good = templates(templateConfig(kTwoFields));
        QTest::newRow("unknown template id") << QJsonObject{{"commandMode", "HEX"}, {"sendFrameTemplateId", "nope"}}
                                             << good;
        QTest::newRow("no template id") << QJsonObject{{"commandMode", "HEX"}} << good;
        QTest::newRow("text command") << QJsonObject{{"commandMode", "文本"}, {"sendFrameTemplateId", "t1"}} << good;
        QTest::newRow("line template") << kProperties << templates(templateConfig(kTwoFields), "line");
        QTest::newRow("no fields") << kProperties << templates(templateConfig(QJsonArray()));
        // A header of a single hex digit is half a byte. The fields are the usual good ones, so
        // they cannot be the reason for the refusal.
        QTest::newRow("format does not read")
            << kProperties << templates(QJsonObject{{"header", "A"}, {"fields", kTwoFields}});
        QTest::newRow("template not an object") << kProperties << QJsonObject{{"t1", "x"}};
    }
    void noTemplateNoDialog()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QJsonObject, frameTemplates);
        // Starts true, so the check below passes only if run() cleared it and no dialog set it
        // again.
        bool shown = true;
        const auto result = run(properties, frameTemplates, {}, SendFrameAction::SendOnce, [](Opened &) {}, &shown);
        QVERIFY(!shown);
        QVERIFY(!result);
    }

    void contentHeight_data()
    {
        QTest::addColumn<int>("fields");
        QTest::addColumn<int>("height");
        // From one field to five the height grows by 588 - 436 = 152, which is 38 for each added
        // row. Seven fields would need 664 at that rate but stay at 588.
        QTest::newRow("one") << 1 << 436;
        QTest::newRow("five") << 5 << 588;
        QTest::newRow("seven, as for five") << 7 << 588;
    }
    void contentHeight()
    {
        QFETCH(int, fields);
        QFETCH(int, height);
        QJsonArray list;
        // One-byte fields at offsets 0, 1, 2 and so on, with different names: none overlap, and
        // each gets a row of its own.
        for (int i = 0; i < fields; ++i)
            list.append(QJsonArray{QStringLiteral("f%1").arg(i), i, 1, "uint8"});
        QJsonObject config = templateConfig(list);
        // The required list and the defaults name temp and mode, which these generated fields do
        // not include.
        config.remove("sendRequiredFields");
        config.remove("sendDefaults");
        // No form has -1 rows, so a dialog that never opened fails the comparison.
        int rows = -1;
        QSize size;
        run(kProperties, templates(config), {}, SendFrameAction::SendOnce, [&](Opened &o) {
            size = o.dialog->contentSize();
            rows = o.dialog->findChild<QFormLayout *>()->rowCount();
        });
        QCOMPARE(size, QSize(820, height));
        QCOMPARE(rows, fields);
    }

    void buttonsPerAction_data()
    {
        // Held as a number so that a value outside the named actions can be passed too. The rows
        // thereby depend on the order of SendFrameAction: reordering it would shift the expected
        // labels.
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("primary");
        QTest::addColumn<bool>("cancelShown");
        QTest::newRow("preview") << 0 << "关闭" << false;
        QTest::newRow("send once") << 1 << "发送" << true;
        QTest::newRow("start periodic") << 2 << "开始周期发送" << true;
        QTest::newRow("apply") << 3 << "应用" << true;
        // No action has this value: the button falls back to a general label, and Cancel stays.
        QTest::newRow("other value") << 9 << "确定" << true;
    }
    void buttonsPerAction()
    {
        QFETCH(int, action);
        QFETCH(QString, primary);
        QFETCH(bool, cancelShown);
        QString text;
        bool cancel = false;
        run(kProperties, templates(templateConfig(kTwoFields)), {}, SendFrameAction(action), [&](Opened &o) {
            text = o.dialog->yesButton()->text();
            cancel = o.dialog->cancelButton()->isVisible();
        });
        QCOMPARE(text, primary);
        QCOMPARE(cancel, cancelShown);
    }

    void rowsAndInitialTexts()
    {
        QJsonArray fields = kTwoFields;
        // Begins at offset 3, right after mode, and its name would turn italic in a label that
        // guessed its text format.
        fields.append(QJsonArray{"<i>note</i>", 3, 2, "ASCII"});
        run(kProperties, templates(templateConfig(fields)), QJsonObject{{"temp", "21"}, {"mode", 7}},
            SendFrameAction::SendOnce, [&](Opened &o) {
                QCOMPARE(o.dialog->windowTitle(), QStringLiteral("按模板字段填写 · Pump <b>&</b>"));
                auto *form = o.dialog->findChild<QFormLayout *>();
                QVERIFY(form);
                QCOMPARE(form->rowCount(), 3);
                QStringList labels;
                QStringList texts;
                QStringList placeholders;
                for (int r = 0; r < form->rowCount(); ++r) {
                    auto *label = qobject_cast<QLabel *>(form->itemAt(r, QFormLayout::LabelRole)->widget());
                    auto *edit = qobject_cast<QLineEdit *>(form->itemAt(r, QFormLayout::FieldRole)->widget());
                    QVERIFY(label && edit);
                    QCOMPARE(label->textFormat(), Qt::PlainText);
                    QCOMPARE(edit->accessibleName(), label->text());
                    labels << label->text();
                    texts << edit->text();
                    placeholders << edit->placeholderText();
                }
                // Only temp is in the template's required list, so only its label gets the suffix.
                // The rows keep the order of the template's fields.
                QCOMPARE(labels, (QStringList{"temp（必填）", "mode", "<i>note</i>"}));
                // A current value that is not a text gives way to the template's default.
                QCOMPARE(texts, (QStringList{"21", "1", ""}));
                QCOMPARE(placeholders, (QStringList{"uint16", "uint8", "ASCII"}));
                // All three names differ, so the label is not created at all, rather than created
                // and hidden.
                QVERIFY(!o.dialog->findChild<QLabel *>("manualSendRepeatedFields"));
            });
    }

    void clearedEditIsAbsent()
    {
        const auto result = run(kProperties, templates(templateConfig(kTwoFields)), QJsonObject{{"temp", "300"}},
                                SendFrameAction::SendOnce, [](Opened &o) {
                                    SableQt::LineEdit *mode = o.edit("mode");
                                    QVERIFY(mode);
                                    QCOMPARE(mode->text(), QStringLiteral("1"));
                                    // The default is only a starting text. Once cleared, the field
                                    // is left out of the result, neither returned as an empty text
                                    // nor set back to 1.
                                    mode->clear();
                                    clickAccept(o);
                                });
        QVERIFY(result);
        QCOMPARE(*result, (QJsonObject{{"temp", "300"}}));
    }

    void typedValuesReturned()
    {
        const auto result = run(kProperties, templates(templateConfig(kTwoFields)), {}, SendFrameAction::Apply,
                                [](Opened &o) {
                                    QTest::keyClicks(o.edit("temp"), QStringLiteral("258"));
                                    clickAccept(o);
                                });
        QVERIFY(result);
        // Values come back as the texts in the editors, not as numbers, and the untouched default
        // is among them.
        QCOMPARE(*result, (QJsonObject{{"temp", "258"}, {"mode", "1"}}));
    }

    void cancelReturnsNothing()
    {
        const auto result = run(kProperties, templates(templateConfig(kTwoFields)), QJsonObject{{"temp", "5"}},
                                SendFrameAction::SendOnce,
                                [](Opened &o) { QTest::mouseClick(o.dialog->cancelButton(), Qt::LeftButton); });
        // The frame was complete and could have been sent, yet Cancel returns no values rather
        // than the ones it started with.
        QVERIFY(!result);
    }

    void liveFrameAndParts()
    {
        QJsonObject config = templateConfig(kTwoFields);
        config.insert("matchBytes", "02");
        // Counted from the start of the frame: header byte 0, temp in bytes 1 and 2, mode in byte
        // 3. The command word and mode therefore claim the same byte.
        config.insert("matchOffset", 3);
        run(kProperties, templates(config), QJsonObject{{"temp", "258"}}, SendFrameAction::SendOnce, [&](Opened &o) {
            FrameBytesView *bytes = o.bytes();
            QVERIFY(bytes);
            // AA | 01 02 | 01 | sum | 0D: the field, not the command word 02, fills byte 3,
            // which the encoder warns about while the frame still shows.
            QVERIFY(!o.message()->isHidden());
            QVERIFY(o.message()->text().contains(QStringLiteral("02")));
            QVERIFY(!o.diagram()->parentWidget()->isHidden());
            // 258 is 0x0102, high byte first. The sum covers the four bytes before it: AA + 01 +
            // 02 + 01 = AE.
            const QByteArray expected = QByteArray::fromHex("AA010201AE0D");
            QCOMPARE(bytes->bytes(), expected);
            QStringList keys;
            // Each part becomes key@start+length/kKINDtTINT, so one comparison covers position,
            // kind, tint and order. A part the template lacks, here the length, shows as start -1
            // with length 0.
            for (const FramePart &p : bytes->parts())
                keys << QStringLiteral("%1@%2+%3/k%4t%5")
                            .arg(p.key)
                            .arg(p.start)
                            .arg(p.length)
                            .arg(p.kind)
                            .arg(p.tint);
            // Field parts follow the encoder's field list, tinted by their place in it.
            QCOMPARE(keys, (QStringList{"header@0+1/k1t0", "length@-1+0/k2t0", "checksum@4+1/k5t0",
                                        "footer@5+1/k6t0", "mode@3+1/k4t0", "temp@1+2/k4t1",
                                        "identifier@3+1/k3t0"}));
            auto *coverage = o.dialog->findChild<FrameCoveragePreview *>();
            QVERIFY(coverage && !coverage->isHidden());
            QCOMPARE(coverage->valuesLabel()->text(), QStringLiteral("和校验 · 写入校验值 AE · 整帧字节 4"));

            // Typing marks the field; clicking its bytes focuses its editor, the header none.
            SableQt::LineEdit *temp = o.edit("temp");
            SableQt::LineEdit *mode = o.edit("mode");
            // Byte 3 now equals the command word 02, so the encoder's warning goes away. The text
            // is set without focus, so the selection follows the change itself.
            mode->setText(QStringLiteral("2"));
            QCOMPARE(bytes->selectedKey(), QStringLiteral("mode"));
            QCOMPARE(bytes->bytes().at(3), char(2));
            QVERIFY(o.message()->isHidden());
            // Focus has to rest on a known editor first, or the header click could not be seen to
            // leave it alone. The checks retry because focus may arrive later through the event
            // loop.
            temp->setFocus();
            QTRY_VERIFY(temp->hasFocus());
            bytes->clickByte(0);
            QVERIFY(temp->hasFocus());
            // Byte 3 belongs to both mode and the identifier. The click goes to the field, the one
            // with an editor.
            bytes->clickByte(3);
            QTRY_VERIFY(mode->hasFocus());
        });
    }

    void previewClosesWhileFrameFails()
    {
        const auto result = run(kProperties, templates(templateConfig(kTwoFields)), QJsonObject{{"temp", "258"}},
                                SendFrameAction::Preview, [](Opened &o) {
                                    const QByteArray good = o.bytes()->bytes();
                                    o.edit("temp")->setText(QStringLiteral("abc"));
                                    QVERIFY(!o.message()->isHidden());
                                    QVERIFY(!o.message()->text().isEmpty());
                                    // The widget around the diagram is what gets hidden.
                                    // isHidden() on the diagram itself would stay false, since it
                                    // does not report a hidden parent.
                                    QVERIFY(o.diagram()->parentWidget()->isHidden());
                                    // The last good frame stays behind, hidden.
                                    QCOMPARE(o.bytes()->bytes(), good);
                                    clickAccept(o);
                                });
        QVERIFY(result);
        // A preview sends nothing, so its button closes and returns even a text the encoder
        // refused.
        QCOMPARE(*result, (QJsonObject{{"temp", "abc"}, {"mode", "1"}}));
    }

    void sendOnceStaysOpenWithTheEncodersMessage()
    {
        bool stayedOpen = false;
        QString shownMessage;
        const auto result = run(kProperties, templates(templateConfig(kTwoFields)), QJsonObject{{"temp", "abc"}},
                                SendFrameAction::SendOnce, [&](Opened &o) {
                                    QVERIFY(o.diagram()->parentWidget()->isHidden());
                                    clickAccept(o);
                                    // Lets the event loop run, so that a close still on its way
                                    // would show before the dialog is judged open.
                                    QTest::qWait(20);
                                    stayedOpen = o.dialog->isVisible();
                                    // An empty text stands for a hidden message, so it cannot
                                    // match the encoder's error below.
                                    shownMessage = o.message()->isHidden() ? QString() : o.message()->text();
                                    // Mended, the same button sends.
                                    o.edit("temp")->setText(QStringLiteral("7"));
                                    QVERIFY(o.message()->isHidden());
                                    QVERIFY(!o.diagram()->parentWidget()->isHidden());
                                    clickAccept(o);
                                });
        QVERIFY(stayedOpen);
        CommandEncoder::BinaryFrameLayout layout;
        // The encoder is asked directly with the values the dialog held, the default for mode
        // included, so the test depends on its message being passed on unchanged and not on its
        // wording.
        const CommandResult expected = CommandEncoder::encodeTemplateValues(
            kProperties, QJsonObject{{"temp", "abc"}, {"mode", "1"}}, templates(templateConfig(kTwoFields)), &layout);
        QVERIFY(!expected.ok());
        QCOMPARE(shownMessage, expected.error);
        QVERIFY(result);
        QCOMPARE(*result, (QJsonObject{{"temp", "7"}, {"mode", "1"}}));
    }

    void requiredFieldLeftEmpty()
    {
        // Whether an empty required field may go is the encoder's call, shown under the preview.
        bool open = false;
        // temp is required and has neither a current value nor a default, so the error is there
        // before anything is clicked.
        run(kProperties, templates(templateConfig(kTwoFields)), {}, SendFrameAction::StartPeriodic, [&](Opened &o) {
            QVERIFY(!o.message()->isHidden());
            QVERIFY(o.message()->text().contains(QStringLiteral("temp")));
            clickAccept(o);
            QTest::qWait(20);
            open = o.dialog->isVisible();
        });
        QVERIFY(open);
    }

    void coversTheViewOfAScenePage()
    {
        // A send card on a run-time page shown through a graphics view.
        QWidget window;
        auto *view = new QGraphicsView(&window);
        QGraphicsScene scene;
        view->setScene(&scene);
        // Made without a parent, as QGraphicsScene::addWidget() needs a top-level widget. The
        // proxy then owns it, and the card's own window() is the card, not the window the user
        // sees.
        auto *card = new QWidget;
        QGraphicsProxyWidget *proxy = scene.addWidget(card);
        QVERIFY(proxy);
        window.resize(900, 700);
        view->resize(900, 700);
        window.show();
        QWidget *dialogParent = nullptr;
        QTimer::singleShot(0, &window, [&] {
            auto *dialog = window.findChild<AppDialog *>(QStringLiteral("manualSendFieldsDialog"));
            // Looks under the card too, so that a dialog with the wrong parent is still closed and
            // fails the comparison instead of blocking the test.
            if (!dialog)
                dialog = card->findChild<AppDialog *>(QStringLiteral("manualSendFieldsDialog"));
            if (!dialog)
                return;
            // Read before reject(), after which the dialog may be gone.
            dialogParent = dialog->parentWidget();
            dialog->reject();
        });
        const auto result = editSendFrameFields(kProperties, templates(templateConfig(kTwoFields)), {}, card,
                                                SendFrameAction::SendOnce);
        QVERIFY(!result);
        QCOMPARE(dialogParent, &window);
    }

    void sharedNamesPointedOut()
    {
        // Values are keyed by name, so one entry could not tell the two fields a apart.
        QJsonArray fields{QJsonArray{"a", 0, 1, "uint8"}, QJsonArray{"a", 1, 1, "uint8"},
                          QJsonArray{"b", 2, 1, "uint8"}};
        QJsonObject config = templateConfig(fields);
        config.remove("sendRequiredFields");
        config.remove("sendDefaults");
        const auto result =
            run(kProperties, templates(config), QJsonObject{{"a", "1"}}, SendFrameAction::SendOnce, [](Opened &o) {
                auto *warning = o.dialog->findChild<QLabel *>("manualSendRepeatedFields");
                QVERIFY(warning);
                QVERIFY(!warning->isHidden());
                QCOMPARE(warning->textFormat(), Qt::PlainText);
                // The warning ends with the shared names, and a is listed once although two fields
                // carry it.
                QVERIFY(warning->text().endsWith(QStringLiteral("：a")));
                QCOMPARE(o.dialog->findChild<QFormLayout *>()->rowCount(), 1);
                QVERIFY(o.edit("b"));
                o.edit("b")->setText(QStringLiteral("2"));
                clickAccept(o);
            });
        QVERIFY(result);
        // Neither field a gets a row, and the value passed in for a is dropped, not handed back
        // unseen.
        QCOMPARE(*result, (QJsonObject{{"b", "2"}}));
    }
};

// The test class is declared in this .cpp, so its moc output has to be included here, after the
// class.
QTEST_MAIN(TestSendFrameFields)
#include "tst_sendframefields.moc"
