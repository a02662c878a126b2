// The send card: placeholder, visibility and button texts from its properties and job
// state, the send object its controls make, one-shot and periodic sends to a fake link,
// Enter ignored while a job runs, and the action it opens the field dialog with.
#include "runtime/hmi/widgets/datasendcard.h"

#include "core/project/project.h"
#include "kit/components/basic/checkbox.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "runtime/commhub.h"
#include "runtime/hmi/runtimecontext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include "kit/kittest.h"
#include "runtime/hmi/displaytestkit.h"
#include "runtime/hubtestkit.h"

using namespace vtl;
using displaytest::make;

namespace {

// A running page with one connected fake link under card "c1" and the card on a window.
struct SendCardPage
{
    // Declared first, so it is destroyed last: the card and the window go before the context they
    // were attached to.
    RuntimeContext context;
    QWidget window;
    // The fixture only borrows this pointer to read what was written and never deletes it.
    hubtest::FakeLink *link = nullptr;
    std::unique_ptr<DataSendCardWidget> card;

    // Properties are taken by value because the constructor adds the target id to them. A
    // commandTargetId passed by a test is overwritten with "c1".
    explicit SendCardPage(QJsonObject properties = {}, const QJsonObject &frameTemplates = {})
    {
        Project project;
        project.frameTemplates = frameTemplates;
        // The project holds only the link's card. The send card under test is not listed here; it
        // is registered by hand through addWidget below.
        project.widgets = QJsonDocument::fromJson(R"([{"id":"c1","type":"TcpConfigCard","properties":{}}])").array();
        context.loadProject(project);
        link = new hubtest::FakeLink(context.commHub());
        context.commHub()->addLink(link, QStringLiteral("c1"));
        // The link is connected before the send card is built and attached, so a test can send as
        // soon as the fixture exists.
        link->connectNow();
        properties.insert("commandTargetId", "c1");
        card = make<DataSendCardWidget>("DataSendCard", properties, QSize(350, 140));
        // The window becomes the Qt parent while the unique_ptr still owns the card, so the card
        // has to be deleted before the window. Parenting before show() lets the card appear
        // together with it.
        card->setParent(&window);
        context.addWidget(QStringLiteral("send1"), card.get());
        card->attachRuntime(&context);
        context.setActive(true);
        window.resize(400, 200);
        window.show();
    }
    ~SendCardPage()
    {
        // Teardown undoes the setup while the context, hub and window are all still alive: the
        // card lets go of the runtime first, then the page is made inactive.
        card->detachRuntime();
        context.setActive(false);
        // Deleting the card here takes it out of the window's child list, so the window's
        // destructor does not delete it a second time.
        card.reset();
    }
};

// AA | temp (uint16) | mode (uint8) | 0D, temp required.
const QJsonObject kTemplates{
    {"t1", QJsonObject{{"name", "Pump"},
                       {"parser", "hex"},
                       {"parserConfig", QJsonObject{{"header", "AA"},
                                                    {"footer", "0D"},
                                                    {"fields", QJsonArray{QJsonArray{"temp", 0, 2, "uint16"},
                                                                          QJsonArray{"mode", 2, 1, "uint8"}}},
                                                    {"sendDefaults", QJsonObject{{"mode", "1"}}},
                                                    {"sendRequiredFields", QJsonArray{"temp"}}}},
                       {"sample", ""}}}};

// A field editor that answers with the values given and remembers the action.
struct FakeFieldDialog
{
    // -1 means the editor was never called; the tests expect 1, 2 or 3 from a real call.
    int action = -1;
    QJsonObject answer;
    DataSendCardWidget::FieldEditor editor()
    {
        // The lambda captures this and reads answer at call time, so a test can change answer
        // between two clicks. The object must stay alive for as long as the card may call the
        // editor.
        return [this](const QJsonObject &, const QJsonObject &, const QJsonObject &, QWidget *,
                      int a) -> std::optional<QJsonObject> {
            action = a;
            return answer;
        };
    }
};

} // namespace

// Qt Test runs initTestCase() once before the tests, and runs each slot that has a matching
// _data() slot once per row.
class TestDataSendCard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    void placeholderAndVisibility_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<bool>("options");
        QTest::addColumn<bool>("newline");
        QTest::addColumn<QString>("accessible");
        QTest::newRow("text") << QJsonObject{{"placeholder", "型号"}} << "型号" << true << true << "数据发送";
        // HEX without framing keeps the configured placeholder; only the newline group goes away.
        QTest::newRow("hex plain") << QJsonObject{{"commandMode", "HEX"}, {"placeholder", "p"}} << "p" << true << false
                                   << "数据发送";
        // A tail alone counts as framing, and the spaces around it do not matter.
        QTest::newRow("hex tail only") << QJsonObject{{"commandMode", "HEX"}, {"frameTail", " 0D "}} << "输入 HEX 载荷…"
                                       << true << false << "数据发送";
        // A tail made only of spaces counts as no framing, so the configured "p" stays.
        QTest::newRow("hex blank tail") << QJsonObject{{"commandMode", "HEX"}, {"frameTail", "  "}, {"placeholder", "p"}}
                                        << "p" << true << false << "数据发送";
        QTest::newRow("hex tx frame") << QJsonObject{{"commandMode", "HEX"}, {"txFrame", QJsonObject{{"h", "AA"}}}}
                                      << "输入 HEX 载荷…" << true << false << "数据发送";
        // CAN hides the whole options row, so the newline group inside it is expected hidden too,
        // and the input gets its own accessible name.
        QTest::newRow("can") << QJsonObject{{"commandMode", "CAN"}} << "CAN 链路请按 ID#数据 格式输入" << false << false
                             << "CAN 报文";
    }
    void placeholderAndVisibility()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QString, placeholder);
        QFETCH(bool, options);
        QFETCH(bool, newline);
        QFETCH(QString, accessible);
        auto card = make<DataSendCardWidget>("DataSendCard", properties);
        QCOMPARE(card->inputEdit()->placeholderText(), placeholder);
        QCOMPARE(card->optionsRow()->isVisibleTo(card.get()), options);
        // isVisibleTo() asks whether the group would show if the card did, so the card needs no
        // window here.
        QCOMPARE(card->newlineGroup()->isVisibleTo(card.get()), options && newline);
        QCOMPARE(card->inputEdit()->accessibleName(), accessible);
        QVERIFY(!card->fieldsButton()->isVisibleTo(card.get())); // no project: no template
        QCOMPARE(card->targetLabel()->text(), QStringLiteral("自动匹配唯一连接"));
    }

    void sendObjectFollowsTheControls()
    {
        auto card = make<DataSendCardWidget>("DataSendCard", {{"commandMode", "HEX"}, {"commandTargetId", "dev"}});
        QCOMPARE(card->targetLabel()->text(), QStringLiteral("dev"));
        QVERIFY(card->hexBox()->isChecked());
        QCOMPARE(card->effectiveCommand().value("commandMode").toString(), QStringLiteral("HEX"));
        // The checkbox overrides the mode for the next send only: the effective command turns to
        // text while the stored property stays HEX.
        card->hexBox()->setChecked(false);
        QCOMPARE(card->effectiveCommand().value("commandMode").toString(), QStringLiteral("文本"));
        QCOMPARE(card->properties().value("commandMode").toString(), QStringLiteral("HEX"));
        auto can = make<DataSendCardWidget>("DataSendCard", {{"commandMode", "CAN"}});
        // In CAN mode the checkbox has no say; ticking it must not turn the command into HEX.
        can->hexBox()->setChecked(true);
        QCOMPARE(can->effectiveCommand().value("commandMode").toString(), QStringLiteral("CAN"));
    }

    void newlineChoice_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("selected");
        QTest::newRow("none") << "无" << "无";
        // The stored value is two characters, a backslash and an n, not a real line feed.
        QTest::newRow("lf") << "\\n" << "\\n";
        QTest::newRow("cr") << "\\r" << "\\r";
        // A value outside the four choices, like the empty one below, falls back to \r\n instead
        // of being passed through.
        QTest::newRow("unknown") << "\\n\\r" << "\\r\\n";
        QTest::newRow("empty") << "" << "\\r\\n";
    }
    void newlineChoice()
    {
        QFETCH(QString, stored);
        QFETCH(QString, selected);
        auto card = make<DataSendCardWidget>("DataSendCard", {{"commandNewline", stored}});
        QCOMPARE(card->newlineBox()->currentData().toString(), selected);
        QCOMPARE(card->effectiveCommand().value("commandNewline").toString(), selected);
        QCOMPARE(card->newlineBox()->itemText(0), QStringLiteral("无"));
        QCOMPARE(card->newlineBox()->count(), 4);
    }

    void buttonTextByPeriod_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("text");
        QTest::newRow("once") << "文本" << 0 << "发送";
        QTest::newRow("text periodic") << "文本" << 1000 << "开始周期发送";
        QTest::newRow("can periodic") << "CAN" << 500 << "开始周期发送";
        // 60001 is past the accepted period, so the card offers a single send and does not clamp
        // the value.
        QTest::newRow("above range") << "HEX" << 60001 << "发送";
    }
    void buttonTextByPeriod()
    {
        QFETCH(QString, mode);
        QFETCH(int, interval);
        QFETCH(QString, text);
        auto card = make<DataSendCardWidget>("DataSendCard", {{"commandMode", mode}, {"sendIntervalMs", interval}});
        QCOMPARE(card->sendButton()->text(), text);
    }

    void designerSendsNothing()
    {
        // No runtime is attached, which is the state the card has in the designer.
        auto card = make<DataSendCardWidget>("DataSendCard");
        card->inputEdit()->setText(QStringLiteral("x"));
        card->sendButton()->click();
        QTest::keyClick(card->inputEdit(), Qt::Key_Return);
        // A successful one-shot send selects the input, so the absence of a selection shows that
        // neither the click nor Enter sent anything.
        QVERIFY(!card->inputEdit()->hasSelectedText());
    }

    void oneShotSendSelectsTheInput()
    {
        SendCardPage page;
        QCOMPARE(page.card->targetLabel()->text(), QStringLiteral("目标连接 c1 · fake"));
        page.card->inputEdit()->setText(QStringLiteral("hello"));
        page.card->sendButton()->click();
        // The write is awaited through the event loop. With no commandNewline set the ending is
        // the fallback \r\n.
        QTRY_COMPARE(page.link->written, QByteArrayList{"hello\r\n"});
        // The selection is polled as well, since it need not be there at the moment the bytes
        // reach the link.
        QTRY_COMPARE(page.card->inputEdit()->selectedText(), QStringLiteral("hello"));
        // Enter sends too; with "\n" as line ending.
        page.card->newlineBox()->setCurrentIndex(page.card->newlineBox()->findData(QStringLiteral("\\n")));
        QTest::keyClick(page.card->inputEdit(), Qt::Key_Return);
        QTRY_COMPARE(page.link->written.size(), 2);
        QCOMPARE(page.link->written.last(), QByteArray("hello\n"));
        // Empty input: the check refuses, nothing goes out.
        page.card->inputEdit()->clear();
        page.card->sendButton()->click();
        // Events are processed for a while so that a late write would show up before the count is
        // compared.
        QTest::qWait(20);
        QCOMPARE(page.link->written.size(), 2);
    }

    void periodicJobStopsFromTheButtonNotFromEnter()
    {
        // With no line ending the written bytes equal the typed text, so cycles can be compared
        // with plain "p" and "q".
        SendCardPage page({{"sendIntervalMs", 30}, {"commandNewline", "无"}});
        QCOMPARE(page.card->sendButton()->text(), QStringLiteral("开始周期发送"));
        page.card->inputEdit()->setText(QStringLiteral("p"));
        page.card->sendButton()->click();
        QVERIFY(page.card->isPeriodicActive());
        // Right after the click the job may still be starting or already be running, so either
        // text is right. Once writes have arrived, only the stop text is accepted.
        QVERIFY(page.card->sendButton()->text() == QStringLiteral("取消启动")
                || page.card->sendButton()->text() == QStringLiteral("停止周期发送"));
        // Unlike a one-shot send, starting a job leaves the input unselected.
        QVERIFY(!page.card->inputEdit()->hasSelectedText());
        QVERIFY(!page.card->hexBox()->isEnabled());
        QVERIFY(!page.card->fieldsButton()->isEnabled()); // a job from typed data
        QTRY_VERIFY(page.link->written.size() >= 2);
        QCOMPARE(page.card->sendButton()->text(), QStringLiteral("停止周期发送"));
        // The input is read again each cycle.
        page.card->inputEdit()->setText(QStringLiteral("q"));
        // A cycle with the old text may still come first, so the last write is polled until it is
        // "q".
        QTRY_COMPARE(page.link->written.last(), QByteArray("q"));
        QTest::keyClick(page.card->inputEdit(), Qt::Key_Return);
        QVERIFY(page.card->isPeriodicActive());
        // 3 stands for editing the values of a running job; 1 and 2 are the actions of an idle
        // card.
        QCOMPARE(page.card->fieldDialogAction(), 3);
        page.card->sendButton()->click();
        QVERIFY(!page.card->isPeriodicActive());
        const int sent = int(page.link->written.size());
        // 80 ms spans more than two 30 ms periods, so a timer still running would raise the count.
        QTest::qWait(80);
        QCOMPARE(int(page.link->written.size()), sent);
        QCOMPARE(page.card->sendButton()->text(), QStringLiteral("开始周期发送"));
        QVERIFY(page.card->hexBox()->isEnabled());
    }

    void fieldDialogAction_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("action");
        // With no job running, the interval alone decides: 0 gives a single send, 500 starts a
        // periodic one.
        QTest::newRow("send once") << 0 << 1;
        QTest::newRow("start periodic") << 500 << 2;
    }
    void fieldDialogAction()
    {
        QFETCH(int, interval);
        QFETCH(int, action);
        SendCardPage page({{"commandMode", "HEX"}, {"sendIntervalMs", interval}});
        int seen = -1;
        // Filled beforehand, so the later comparison with an empty object proves that the editor
        // was called and received no earlier values.
        QJsonObject previous{{"x", "1"}};
        page.card->setFieldEditor([&](const QJsonObject &command, const QJsonObject &, const QJsonObject &values,
                                      QWidget *, int a) -> std::optional<QJsonObject> {
            seen = a;
            previous = values;
            // Returning nothing for any other mode would leave the field values empty and fail the
            // check below, so this also tests which command the editor is given.
            if (command.value("commandMode").toString() != QLatin1String("HEX"))
                return std::nullopt;
            return QJsonObject{{"speed", "12"}};
        });
        // Called directly because the fields button is hidden when there is no template.
        page.card->sendFields();
        QCOMPARE(seen, action);
        QCOMPARE(previous, QJsonObject());
        // The accepted values are kept even though the send that follows fails.
        QCOMPARE(page.card->fieldValues(), (QJsonObject{{"speed", "12"}}));
        QVERIFY(page.card->isFieldsMode());
        // No template in this project: the encoder's error stops the send, nothing goes out.
        QVERIFY(!page.card->isPeriodicActive());
        QVERIFY(page.link->written.isEmpty());
        // Cancelling keeps the values.
        page.card->setFieldEditor([&](const QJsonObject &, const QJsonObject &, const QJsonObject &, QWidget *,
                                      int) -> std::optional<QJsonObject> { return std::nullopt; });
        page.card->sendFields();
        QCOMPARE(page.card->fieldValues(), (QJsonObject{{"speed", "12"}}));
    }

    void templateFieldsSendAndFeedARunningJob()
    {
        // HEX mode, template t1 and a 40 ms period: the fields button therefore starts a periodic
        // job, not a single send.
        SendCardPage page({{"commandMode", "HEX"}, {"sendFrameTemplateId", "t1"}, {"sendIntervalMs", 40}}, kTemplates);
        QVERIFY(page.card->fieldsButton()->isVisibleTo(page.card.get()));
        QVERIFY(!page.card->newlineGroup()->isVisibleTo(page.card.get()));
        QCOMPARE(page.card->inputEdit()->placeholderText(), QStringLiteral("输入 HEX 载荷…"));
        FakeFieldDialog dialog;
        // Only the required temp is given; mode is left to the template's default of 1.
        dialog.answer = QJsonObject{{"temp", "300"}};
        page.card->setFieldEditor(dialog.editor());
        page.card->fieldsButton()->click();
        QCOMPARE(dialog.action, 2);
        QVERIFY(page.card->isPeriodicActive());
        QVERIFY(page.card->isFieldsMode());
        QTRY_VERIFY(!page.link->written.isEmpty());
        const QByteArray first = page.link->written.first();
        // Header AA, then temp 300 = 0x012C with the high byte first as 01 2C, then the default
        // mode 01. Only this prefix is compared; the bytes after it are not checked.
        QVERIFY2(first.startsWith(QByteArray::fromHex("aa012c01")), first.toHex().constData());
        QTRY_COMPARE(page.card->fieldsButton()->text(), QStringLiteral("编辑发送字段…"));
        // A job started from fields keeps the button enabled for editing, whereas a job from typed
        // data disables it.
        QVERIFY(page.card->fieldsButton()->isEnabled());
        dialog.answer = QJsonObject{{"temp", "301"}};
        // Counted just before the click and compared right after it, with no event loop in
        // between, so a regular cycle cannot slip in.
        const int before = int(page.link->written.size());
        page.card->fieldsButton()->click();
        QCOMPARE(dialog.action, 3);
        QCOMPARE(int(page.link->written.size()), before); // applying sends nothing itself
        // The running job picks up the new values on a later cycle: 301 = 0x012D gives 01 2D.
        QTRY_VERIFY(page.link->written.last().startsWith(QByteArray::fromHex("aa012d01")));
        page.card->sendButton()->click();
        QVERIFY(!page.card->isPeriodicActive());
        QCOMPARE(page.card->fieldsButton()->text(), QStringLiteral("按字段发送…"));
    }

    void canPlaceholderWithATemplate()
    {
        SendCardPage page({{"commandMode", "CAN"}, {"sendFrameTemplateId", "t1"}}, kTemplates);
        // With a template the hint asks for an ID and a payload, unlike the general CAN hint shown
        // without one.
        QCOMPARE(page.card->inputEdit()->placeholderText(), QStringLiteral("输入 CAN ID#载荷…"));
        QVERIFY(!page.card->optionsRow()->isVisibleTo(page.card.get()));
    }

    void applyingFieldsToARunningJobSendsNothing()
    {
        SendCardPage page({{"sendIntervalMs", 40}});
        page.card->inputEdit()->setText(QStringLiteral("p"));
        page.card->sendButton()->click();
        QVERIFY(page.card->isPeriodicActive());
        int seen = -1;
        page.card->setFieldEditor([&](const QJsonObject &, const QJsonObject &, const QJsonObject &, QWidget *,
                                      int a) -> std::optional<QJsonObject> {
            seen = a;
            return QJsonObject{{"f", "2"}};
        });
        // The button is disabled during a job from typed data, so the slot is called directly to
        // reach this case.
        page.card->sendFields();
        QCOMPARE(seen, 3);
        QCOMPARE(page.card->fieldValues(), (QJsonObject{{"f", "2"}}));
        // The values are stored for later, but the job keeps the typed input as its source and is
        // neither stopped nor switched.
        QVERIFY(!page.card->isFieldsMode());
        QVERIFY(page.card->isPeriodicActive());
        // Stops the job before the fixture is torn down.
        page.card->sendButton()->click();
    }

    void helpers()
    {
        QCOMPARE(commandNewlineChoices(), (QStringList{"无", "\\r\\n", "\\n", "\\r"}));
        QVERIFY(!hasSendFraming({}));
        // Blank text, empty text and an empty object all count as no framing; below, a header or a
        // tail alone is enough.
        QVERIFY(!hasSendFraming({{"frameHeader", " "}, {"frameTail", ""}, {"txFrame", QJsonObject()}}));
        QVERIFY(hasSendFraming({{"frameHeader", "AA"}}));
        QVERIFY(hasSendFraming({{"frameTail", "55"}}));
    }
};

// Supplies main() with a QApplication. The moc file is included after it because the Q_OBJECT
// class is defined in this source file, not in a header.
QTEST_MAIN(TestDataSendCard)
#include "tst_datasendcard.moc"
