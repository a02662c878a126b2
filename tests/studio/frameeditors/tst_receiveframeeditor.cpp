// The receive frame format editor: opening samples, the two modes keeping their own
// configurations, the template name check, the proposed offset of a new field, deleting a
// field with its send keys, renaming the field the value settings read, value settings
// reported as changes, cancel, and the panes' orientation.
#include "gui/appdialog.h"
#include "gui/preview/receivepreview.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/editablecombobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/navigation/pivot.h"
#include "studio/frameeditors/receiveframeeditor.h"
#include "studio/workspace/modaltestkit.h"

#include <QJsonDocument>
#include <QLabel>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

#include "kit/kittest.h"
#include "tests/studio/frameeditors/frameeditorstestkit.h"

using namespace vtl;
using frametest::arr;
using frametest::child;
using frametest::obj;
using frametest::selectData;

namespace {

// The dialog tests hand runEditor a format, optional value settings and a callback that plays the
// user while the modal editor is open. The callback must close the dialog, and the test then reads
// the outcome from a Run. The field proposal, field removal and splitter tests skip the dialog and
// call the code under test directly. The tests share no state beyond the settings prepared in
// initTestCase, so each can run alone.
struct Run
{
    // Stays empty when the dialog is rejected, which is how the tests tell cancel from accept.
    std::optional<ReceiveFrameEdit> result;
    // What withDialog returned. It is checked next to an empty result, since a dialog that did not
    // appear would leave result empty as well.
    bool seen = false;
};

// Opens the editor and hands the dialog to steps, which accept or reject it.
Run runEditor(const LinkParser::Format &format, const std::optional<ReceiveValueSettings> &value,
              const FrameEditorOptions &options, const std::function<void(QDialog *)> &steps)
{
    QWidget window;
    window.resize(1400, 1000);
    window.show();
    Run run;
    // The last lambda makes the blocking call that opens the editor, and steps run while it
    // blocks. The steps must therefore accept or reject the dialog, or the call does not return.
    run.seen = modaltest::withDialog(QStringLiteral("receiveFrameFormatEditor"), steps, [&] {
        run.result = editReceiveFrameFormat(format, QStringLiteral("Test"), value, &window, options);
    });
    return run;
}

void accept(QDialog *dialog)
{
    // Clicks Yes instead of calling QDialog::accept(), so the editor can refuse and stay open, as
    // refusesWhatNoParserReads expects.
    qobject_cast<AppDialog *>(dialog)->yesButton()->click();
}

// Field offsets count from the first byte after the header, so "val" at offset 1 covers frame
// bytes 3 and 4. Only "val" has send keys, which lets the tests tell a deletion that must drop
// them from one that must keep them.
const char *const kHexWithFields = R"j({"header":"AA 55","footer":"","lengthOffset":2,"lengthSize":1,
    "fields":[["cmd",0,1,"uint8"],["val",1,2,"uint16","大端(BE)"]],
    "sendDefaults":{"val":"5"},"sendRequiredFields":["val"]})j";

} // namespace

class TestReceiveFrameEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    // The clicked column is a byte index in the whole frame, with -1 for no click. The entry
    // column lists name, offset after the header, size and type.
    void proposesFieldOffsets_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<int>("clicked");
        QTest::addColumn<QString>("entry");
        const QString lengthAt2 = R"j({"header":"AA 55","footer":"","lengthOffset":2,"lengthSize":1})j";
        // The header fills bytes 0 and 1 and the length field byte 2, so the first free byte is 3,
        // which is offset 3 - 2 = 1.
        QTest::newRow("after the length field") << lengthAt2 << -1 << R"j(["field1",1,1,"uint8"])j";
        // Byte 5 less the two header bytes gives offset 3.
        QTest::newRow("at the clicked byte") << lengthAt2 << 5 << R"j(["field1",3,1,"uint8"])j";
        // Byte 1 lies before the header's end and has no field offset, so the proposal is the same
        // as without a click.
        QTest::newRow("a click inside the header counts not")
            << lengthAt2 << 1 << R"j(["field1",1,1,"uint8"])j";
        // The last field ends at 4 + 3 = 7, and "field1" is taken, so the next number is used.
        QTest::newRow("after the fields, first free name")
            << R"j({"header":"AA","footer":"","fields":[["field1",0,2,"uint16"],["x",4,3,"ASCII"]]})j" << -1
            << R"j(["field2",7,1,"uint8"])j";
        // "ZZ" is not hex, so the click at byte 9 is ignored and the offset comes from the end of
        // the only field, 2 + 2 = 4.
        QTest::newRow("unreadable format: fields only")
            << R"j({"header":"ZZ","fields":[["a",2,2,"uint16"]]})j" << 9 << R"j(["field1",4,1,"uint8"])j";
    }
    void proposesFieldOffsets()
    {
        QFETCH(QString, config);
        QFETCH(int, clicked);
        QFETCH(QString, entry);
        QCOMPARE(proposedFieldEntry(obj(config.toUtf8()), clicked), arr(entry.toUtf8()));
    }

    void removesFieldsWithTheirSendKeys()
    {
        const QJsonObject config = obj(kHexWithFields);
        // Index 1 is "val", the only field with send keys, so both keys must vanish from the
        // object instead of staying behind empty.
        const QJsonObject withoutVal = removeField(config, 1);
        QCOMPARE(withoutVal.value("fields").toArray(), arr(R"j([["cmd",0,1,"uint8"]])j"));
        QVERIFY(!withoutVal.contains("sendDefaults"));
        QVERIFY(!withoutVal.contains("sendRequiredFields"));
        // "cmd" has no send keys, so what is stored for "val" must survive unchanged.
        const QJsonObject withoutCmd = removeField(config, 0);
        QCOMPARE(withoutCmd.value("sendDefaults"), config.value("sendDefaults"));
        QCOMPARE(withoutCmd.value("sendRequiredFields"), config.value("sendRequiredFields"));
        // An index past the last field returns the configuration as it was.
        QCOMPARE(removeField(config, 5), config);
    }

    void opensWithExampleSamples()
    {
        const Run run = runEditor({"line", QJsonObject()}, std::nullopt, {}, [](QDialog *dialog) {
            auto *text = child<ReceivePreview>(dialog, "receiveTextPreview");
            auto *hex = child<ReceivePreview>(dialog, "receiveHexPreview");
            QCOMPARE(text->sampleEdit()->toPlainText(), QStringLiteral("temperature=25.3,rpm=1500"));
            // The HEX preview has its generated sample ready even though the editor opened in line
            // mode.
            QVERIFY(hex->isSampleGenerated());
            QVERIFY(!hex->sampleEdit()->toPlainText().isEmpty());
            QVERIFY(text->isVisible());
            QVERIFY(!child<QWidget>(dialog, "addReceiveFrameField")->isVisible());
            accept(dialog);
        });
        QVERIFY(run.seen);
        QVERIFY(run.result);
        QCOMPARE(run.result->parseMode, QStringLiteral("line"));
        // The sample comes back with the result although nobody typed it.
        QCOMPARE(run.result->sampleText, QStringLiteral("temperature=25.3,rpm=1500"));
    }

    void modesKeepTheirConfigurations_data()
    {
        QTest::addColumn<QString>("finalMode");
        QTest::newRow("back to line") << "line";
        QTest::newRow("hex") << "hex";
    }
    // Both rows switch to hex and edit its header; they differ only in the mode that is active on
    // accept, and the result must follow that mode.
    void modesKeepTheirConfigurations()
    {
        QFETCH(QString, finalMode);
        const QJsonObject line = obj(R"j({"separator":";","kvSeparator":":"})j");
        const Run run = runEditor({"line", line}, std::nullopt, {}, [&](QDialog *dialog) {
            auto *mode = child<SableQt::ComboBox>(dialog, "receiveFrameMode");
            selectData(mode, "hex");
            QWidget *hexPage = child<QWidget>(dialog, "receiveFramePage_hex");
            QVERIFY(hexPage->isVisible());
            QVERIFY(!child<QWidget>(dialog, "receiveFramePage_line")->isVisible());
            QVERIFY(child<ReceivePreview>(dialog, "receiveHexPreview")->isVisible());
            QVERIFY(child<QWidget>(dialog, "addReceiveFrameField")->isVisible());
            // Searching inside the hex page makes sure that the edit found belongs to that mode.
            child<QLineEdit>(hexPage, "receiveFrame_header")->setText("BB 66");
            selectData(mode, finalMode);
            accept(dialog);
        });
        QVERIFY(run.result);
        QCOMPARE(run.result->parseMode, finalMode);
        // Back in line mode the original object must return whole, with no trace of the header
        // typed on the other page.
        if (finalMode == QLatin1String("line"))
            QCOMPARE(run.result->parserConfig, line);
        else
            QCOMPARE(run.result->parserConfig.value("header").toString(), QStringLiteral("BB 66"));
    }

    // Names are compared case-sensitively, so "temp" may stand beside "Temp". A name of blanks
    // alone counts as empty.
    void templateNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        QTest::newRow("taken, same case") << "Temp" << true;
        QTest::newRow("blanks") << "   " << true;
        QTest::newRow("other case") << "temp" << false;
        QTest::newRow("free, trimmed") << "  New  " << false;
    }
    void templateNames()
    {
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        FrameEditorOptions options;
        options.templateName = QStringLiteral("帧模板 1");
        options.takenNames = {"Temp", "Other"};
        options.existingTemplate = true;
        QString shown;
        const Run run = runEditor({"hex", obj(R"j({"header":"AA 55","footer":"0D 0A"})j")}, std::nullopt, options,
                                  [&](QDialog *dialog) {
                                      // The mode cannot be changed while an existing template is
                                      // edited.
                                      QVERIFY(!child<QWidget>(dialog, "receiveFrameMode")->isEnabled());
                                      child<QLineEdit>(dialog, "frameTemplateName")->setText(typed);
                                      accept(dialog);
                                      // Read inside the callback, while the dialog still exists.
                                      // An empty label means that the name was accepted.
                                      shown = child<QLabel>(dialog, "receiveFrameError")->text();
                                      // After a refusal the dialog is still open, so it has to be
                                      // rejected here for the modal call to return.
                                      if (!shown.isEmpty())
                                          dialog->reject();
                                  });
        QCOMPARE(shown, refused ? QStringLiteral("帧格式模板的名称不能为空或重复") : QString());
        QCOMPARE(run.result.has_value(), !refused);
        // The result carries the trimmed name: "  New  " comes back as "New".
        if (run.result)
            QCOMPARE(run.result->templateName, typed.trimmed());
    }

    void refusesWhatNoParserReads()
    {
        // The field claims two bytes for a uint8, so Yes must show an error and keep the dialog
        // open.
        const Run run = runEditor({"hex", obj(R"j({"header":"AA 55","fields":[["a",0,2,"uint8"]]})j")}, std::nullopt,
                                  {}, [](QDialog *dialog) {
                                      accept(dialog);
                                      QVERIFY(!child<QLabel>(dialog, "receiveFrameError")->text().isEmpty());
                                      QVERIFY(dialog->isVisible());
                                      dialog->reject();
                                  });
        QVERIFY(run.seen);
        QVERIFY(!run.result);
    }

    void deletesAFieldAndRenamesTheKeyRead()
    {
        ReceiveValueSettings value{obj(R"j({"parseMode":"键值匹配","key":"cmd"})j"), "NumericDisplay", false};
        FrameEditorOptions options;
        // Receives one entry for each remaining field, giving its index in the format the editor
        // was opened with.
        QList<qint64> origins;
        // Returning true lets the accept go through.
        options.review = [&origins](const LinkParser::Format &, const QList<qint64> &o, QWidget *) {
            origins = o;
            return true;
        };
        const Run run = runEditor({"hex", obj(kHexWithFields)}, value, options, [](QDialog *dialog) {
            // With value settings given, the editor opens on the value page, as valueSettings()
            // shows, so the test must switch tabs to reach the field buttons.
            child<SableQt::Pivot>(dialog, "receiveEditorTabs")->setCurrentItem("format");
            auto *hex = child<ReceivePreview>(dialog, "receiveHexPreview");
            QVERIFY(hex->isVisible());
            // Delete "val": its default and required entry go with it.
            hex->selectFieldIndex(1);
            child<QAbstractButton>(dialog, "deleteReceiveFrameField")->click();
            // Rename "cmd", which the value settings read by key.
            hex->selectFieldIndex(0);
            // The click opens a second modal dialog on top of the editor, so it needs its own
            // withDialog, which returns once the field dialog is accepted.
            QVERIFY(modaltest::withDialog(
                "receiveFieldEditor",
                [](QDialog *field) {
                    child<QLineEdit>(field, "receiveFieldName")->setText("command");
                    field->accept();
                },
                [&] { child<QAbstractButton>(dialog, "editReceiveFrameField")->click(); }));
            // The value page must follow the rename at once, before the outer dialog is accepted.
            QCOMPARE(child<SableQt::EditableComboBox>(dialog, "receiveValueField")->currentText(),
                     QStringLiteral("command"));
            accept(dialog);
        });
        QVERIFY(run.result);
        QCOMPARE(run.result->parserConfig.value("fields").toArray(), arr(R"j([["command",0,1,"uint8"]])j"));
        QVERIFY(!run.result->parserConfig.contains("sendDefaults"));
        QVERIFY(!run.result->parserConfig.contains("sendRequiredFields"));
        // Only the changed key is reported. The parse mode was not touched, so it is absent.
        QCOMPARE(run.result->valueSettings, obj(R"j({"key":"command"})j"));
        // "cmd" keeps origin 0 through its rename, and the deleted "val" leaves no entry.
        QCOMPARE(origins, QList<qint64>{0});
    }

    void valueSettings()
    {
        ReceiveValueSettings value{obj(R"j({"parseMode":"HEX字节提取","byteOffset":1})j"), "NumericDisplay", false};
        const Run untouched = runEditor({"line", QJsonObject()}, value, {}, [](QDialog *dialog) {
            // Manual bytes from a text link: the value page reads the HEX preview.
            QVERIFY(child<ReceivePreview>(dialog, "receiveHexPreview")->isVisible());
            QVERIFY(child<QWidget>(dialog, "applyReceiveField")->isVisible());
            child<SableQt::Pivot>(dialog, "receiveEditorTabs")->setCurrentItem("format");
            QVERIFY(child<ReceivePreview>(dialog, "receiveTextPreview")->isVisible());
            accept(dialog);
        });
        QVERIFY(untouched.result);
        // Accepting without an edit reports no changes, so the stored settings do not come back as
        // a copy.
        QCOMPARE(untouched.result->valueSettings, QJsonObject());
    }

    // Deletes a field first, so that there is a real edit for the reject to discard.
    void cancelReturnsNothing()
    {
        const Run run = runEditor({"hex", obj(kHexWithFields)}, std::nullopt, {}, [](QDialog *dialog) {
            child<ReceivePreview>(dialog, "receiveHexPreview")->selectFieldIndex(0);
            child<QAbstractButton>(dialog, "deleteReceiveFrameField")->click();
            dialog->reject();
        });
        QVERIFY(run.seen);
        QVERIFY(!run.result);
    }

    void panesTurnAt720()
    {
        QWidget host;
        auto *splitter = new ReceiveEditorSplitter(Qt::Horizontal, &host);
        splitter->addWidget(new QWidget);
        splitter->addWidget(new QWidget);
        host.show();
        splitter->resize(900, 600);
        QCOMPARE(splitter->orientation(), Qt::Horizontal);
        splitter->resize(700, 600);
        QCOMPARE(splitter->orientation(), Qt::Vertical);
        // Turning shares out the space anew: a 3:1 split of 600 pixels is about 450 to 150, which
        // clears the factor of two with room for the handle.
        QVERIFY2(splitter->sizes().value(0) > 2 * splitter->sizes().value(1), "the top pane takes three quarters");
        const QList<int> chosen{200, 380};
        splitter->setSizes(chosen);
        // The splitter may adjust the requested 200 and 380 to fill its height, so the sizes it
        // really took are the reference.
        const QList<int> before = splitter->sizes();
        // A resize that stays under the limit must not share out the space again, or the user's
        // own split would be lost.
        splitter->resize(650, 600);
        QCOMPARE(splitter->orientation(), Qt::Vertical);
        QCOMPARE(splitter->sizes(), before);
        // 719 and 720 pin the limit: panes sit side by side from 720 on and are stacked below it.
        splitter->resize(719, 600);
        QCOMPARE(splitter->orientation(), Qt::Vertical);
        splitter->resize(720, 600);
        QCOMPARE(splitter->orientation(), Qt::Horizontal);
        const QList<int> sizes = splitter->sizes();
        // The top pane was the smaller one before this turn, so a larger left pane shows that the
        // sizes were set afresh and not carried over.
        QVERIFY2(sizes.value(0) > sizes.value(1), "the left pane takes two thirds");
    }
};

QTEST_MAIN(TestReceiveFrameEditor)
#include "tst_receiveframeeditor.moc"
