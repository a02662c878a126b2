// The connection card base: Modbus role, receive-template entry, poll options, notices,
// status colours, the connect button and the summary grid.
#include "comm/link/tcpclientlink.h"
#include "comm/modbus/modbusslave.h"
#include "core/project/project.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "runtime/commhub.h"
#include "runtime/hmi/cards/connectioncard.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/modbuspoller.h"
#include "runtime/hmi/hmitestkit.h"

#include <QApplication>
#include <QGridLayout>
#include <QJsonArray>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace vtl;

namespace {

// The smallest concrete card: two summary rows and a link the test hands it.
class ProbeLinkCard : public LinkCardBase
{
public:
    // The base gets the metadata of "SerialConfigCard", so the probe needs no registered type of
    // its own. Both inputs are children of the card, so they live until the card goes, and taking
    // them out of the summary grid doesn't delete them.
    explicit ProbeLinkCard(QWidget *parent = nullptr)
        : LinkCardBase(hmitest::metaOf("SerialConfigCard"), parent)
        , first(new QLineEdit(this))
        , second(new QLineEdit(this))
    {
    }

    // Gives the base whatever link the test has put into current. That is null unless a test sets
    // it, so a card can be attached and have its parser configured without a link of its own;
    // tests that need a link pass one to configureParser().
    Link *link() const override { return current; }

    QLineEdit *first;
    QLineEdit *second;
    Link *current = nullptr;

    using LinkCardBase::addSummaryRow;
    using LinkCardBase::clearSummaryRows;
    using LinkCardBase::relayoutSummary;
    using LinkCardBase::setStatus;
    using LinkCardBase::summaryGrid;

protected:
    // Runs again on every setProperties() that reaches it, so the rows are cleared before they are
    // added; otherwise a second call would stack another pair on the first. The parser default is
    // chosen before the summary is built, and relayoutSummary() comes last because the place of
    // the button depends on the rows that are there.
    void applyProperties() override
    {
        titleLabel()->setText(stringProperty(QStringLiteral("title")));
        selectDefaultParser();
        clearSummaryRows();
        addSummaryRow(QStringLiteral("A"), first);
        addSummaryRow(QStringLiteral("B"), second, true);
        relayoutSummary();
    }
};

// Library of three receive templates, keyed t1 to t3 and named "帧 t1" and so on. Each has the
// parser "line", which lets a test tell the template's mode from a card set to "hex" or a project
// set to "modbus".
QJsonObject templates()
{
    QJsonObject library;
    for (const char *id : {"t1", "t2", "t3"}) {
        library.insert(QLatin1String(id), QJsonObject{{QStringLiteral("name"), QStringLiteral("帧 %1").arg(QLatin1String(id))},
                                                       {QStringLiteral("parser"), QStringLiteral("line")}});
    }
    return library;
}

// One running page holding one probe card.
struct LinkCardPage
{
    // Loads the project, then sets the hub's default parser, and builds the card without attaching
    // it. Tests can so look at the card before the run starts and call attach() when they are
    // ready. The widget id "card1" is set before the properties and is the id under which the
    // hub's slaves are looked up later.
    explicit LinkCardPage(const QString &projectParser, const QJsonObject &properties)
    {
        Project project;
        project.frameTemplates = templates();
        context.loadProject(project);
        context.commHub()->setDefaultParser(QJsonObject{{QStringLiteral("parser"), projectParser}});
        card = std::make_unique<ProbeLinkCard>();
        card->QObject::setProperty("vtlWidgetId", QStringLiteral("card1"));
        card->setProperties(properties);
        card->resize(360, 200);
    }
    void attach() { card->attachRuntime(&context); }

    // Declared before the card on purpose: members are destroyed in reverse order, so an attached
    // card goes while the context it was given still exists. Swapping the two lines would leave
    // the card with a dead context in its destructor.
    RuntimeContext context;
    std::unique_ptr<ProbeLinkCard> card;
};

// Returns the data of the enabled entries in combo order, so comparing it with a list checks the
// order as well as the choice of entries.
QStringList enabledValues(const SableQt::ComboBox *combo)
{
    QStringList values;
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->isItemEnabled(i))
            values.append(combo->itemData(i).toString());
    }
    return values;
}

} // namespace

// Every test builds its own LinkCardPage, so no notice, slave or combo entry carries over from one
// to the next. Tests about runs, slaves and notices attach the card; those about poll options,
// status and layout work on an unattached one.
class TestConnectionCard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A slave is expected when three things hold: the role is "从站", the mode that results is
    // modbus or modbus_tcp, and no receive template is set. The mode "项目设置" means the project's
    // parser is used, so the projectParser column decides in that case.
    void slaveRoleFollowsParseModeAndTemplates_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QString>("projectParser");
        QTest::addColumn<bool>("withTemplate");
        QTest::addColumn<bool>("slave");
        QTest::addColumn<QStringList>("enabled");
        // Entries in the order the combo lists them. Without a slave all of them stay enabled;
        // with one, just the modes that keep the slave alive do.
        const QStringList all{"项目设置", "line", "hex", "modbus", "modbus_tcp", "modbus_ascii"};
        QTest::newRow("slave but line") << "从站" << "line" << "modbus" << false << false << all;
        // "项目设置" stays enabled because the project's mode is modbus_tcp, so choosing it would
        // still leave a slave.
        QTest::newRow("slave through project modbus_tcp")
            << "从站" << "项目设置" << "modbus_tcp" << false << true
            << QStringList{"项目设置", "modbus", "modbus_tcp"};
        // With a text project the entry "项目设置" is disabled: choosing it would lead to "line",
        // which a slave can't serve.
        QTest::newRow("slave with own modbus, project text")
            << "从站" << "modbus" << "line" << false << true << QStringList{"modbus", "modbus_tcp"};
        QTest::newRow("slave ascii is no slave") << "从站" << "modbus_ascii" << "line" << false << false << all;
        // Card and project both say modbus, yet template t1 parses lines, so there is no slave.
        // Its own entry is added behind the others and nothing is disabled.
        QTest::newRow("template switches the slave off")
            << "从站" << "modbus" << "modbus" << true << false << (all + QStringList{"@frame-template"});
        QTest::newRow("master") << "主站" << "modbus" << "modbus" << false << false << all;
    }

    void slaveRoleFollowsParseModeAndTemplates()
    {
        QFETCH(QString, role);
        QFETCH(QString, parser);
        QFETCH(QString, projectParser);
        QFETCH(bool, withTemplate);
        QFETCH(bool, slave);
        QFETCH(QStringList, enabled);
        QJsonObject properties{{QStringLiteral("modbusRole"), role}, {QStringLiteral("defaultParser"), parser}};
        if (withTemplate)
            properties.insert(QStringLiteral("receiveFrameTemplateId"), QStringLiteral("t1"));
        LinkCardPage page(projectParser, properties);
        page.attach();
        QCOMPARE(page.card->modbusSlave() != nullptr, slave);
        // The hub must agree with the card: a slave that the card holds but the hub doesn't list
        // under "card1", or the other way round, fails here.
        QCOMPARE(page.context.commHub()->slaves(QStringLiteral("card1"), QString()).size(), slave ? 1 : 0);
        QCOMPARE(enabledValues(page.card->parserCombo()), enabled);

        // Detaching drops the slave and enables every item again.
        page.card->detachRuntime();
        QVERIFY(!page.card->modbusSlave());
        // findData() returns -1 when no item has that value. Rows without a template pass this
        // trivially; the template row shows that its extra entry is taken out again.
        QCOMPARE(page.card->parserCombo()->findData(QStringLiteral("@frame-template")), -1);
        QCOMPARE(enabledValues(page.card->parserCombo()).size(), page.card->parserCombo()->count());
    }

    // An empty entry column means that no template entry may appear. The ids come from
    // templates(), where "gone" doesn't exist.
    void templateEntryShowsOnlyWhileAttached_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QString>("entry");
        // A group is labelled with its size, here three ids giving "3 个", while a single template
        // is labelled with its name.
        QTest::newRow("group of three")
            << QJsonObject{{QStringLiteral("receiveFrameTemplateIds"), QJsonArray{"t1", "t2", "t3"}},
                           {QStringLiteral("defaultParser"), QStringLiteral("hex")}}
            << "接收模板组 · 3 个";
        QTest::newRow("one template") << QJsonObject{{QStringLiteral("receiveFrameTemplateId"), QStringLiteral("t2")}}
                                      << "模板 · 帧 t2";
        // An id that the project doesn't know is treated as no template, so the card's own "hex"
        // must stay selected.
        QTest::newRow("unknown template")
            << QJsonObject{{QStringLiteral("receiveFrameTemplateId"), QStringLiteral("gone")},
                           {QStringLiteral("defaultParser"), QStringLiteral("hex")}}
            << QString();
    }

    // The item count before attaching is the baseline: attaching adds one entry at most, and
    // detaching must bring the count back to it. The combo pointer stays valid throughout, so
    // entries are changed in place.
    void templateEntryShowsOnlyWhileAttached()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(QString, entry);
        LinkCardPage page(QStringLiteral("line"), properties);
        SableQt::ComboBox *combo = page.card->parserCombo();
        const int items = combo->count();
        page.attach();
        if (entry.isEmpty()) {
            QCOMPARE(combo->count(), items);
            QCOMPARE(combo->currentData().toString(), QStringLiteral("hex"));
        } else {
            QCOMPARE(combo->count(), items + 1);
            QCOMPARE(combo->currentText(), entry);
            QCOMPARE(combo->currentData().toString(), QStringLiteral("@frame-template"));
        }
        page.card->detachRuntime();
        QCOMPARE(combo->count(), items);
        // A second run adds the entry once, not twice.
        page.attach();
        // Attaches again without a detach in between, which is the case where a leftover entry
        // would be doubled.
        page.attach();
        QCOMPARE(combo->count(), entry.isEmpty() ? items : items + 1);
    }

    // The entry's text names the mode the project resolves to, while its data stays "项目设置". Code
    // that looks the entry up must therefore use findData() and not the text, which changes with
    // the project.
    void projectEntryNamesTheProjectMode()
    {
        LinkCardPage page(QStringLiteral("modbus_tcp"), QJsonObject());
        page.attach();
        SableQt::ComboBox *combo = page.card->parserCombo();
        QCOMPARE(combo->itemText(combo->findData(QStringLiteral("项目设置"))), QStringLiteral("跟随工程（Modbus TCP）"));
    }

    // Period and timeout are held to 10 to 60000 ms and the slave address to 1 to 247. The row
    // "above" gives 70000, 90000 and 300, and gets 60000, 60000 and 247.
    void pollOptionsAreClamped_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("slave");
        QTest::addColumn<int>("wantPeriod");
        QTest::addColumn<int>("wantTimeout");
        QTest::addColumn<int>("wantSlave");
        QTest::newRow("below") << 5 << 0 << 0 << 10 << 10 << 1;
        QTest::newRow("above") << 70000 << 90000 << 300 << 60000 << 60000 << 247;
        QTest::newRow("inside") << 250 << 800 << 17 << 250 << 800 << 17;
    }

    // The card isn't attached here, so the options have to come from its properties without a
    // running page. QTEST compares each value with the column of that name in the current row.
    void pollOptionsAreClamped()
    {
        QFETCH(int, period);
        QFETCH(int, timeout);
        QFETCH(int, slave);
        LinkCardPage page(QStringLiteral("modbus"),
                          QJsonObject{{QStringLiteral("modbusPeriod"), period},
                              {QStringLiteral("modbusTimeout"), timeout},
                              {QStringLiteral("modbusSlave"), slave}});
        const ModbusPollOptions options = page.card->modbusPollOptions(QString());
        QTEST(options.periodMs, "wantPeriod");
        QTEST(options.timeoutMs, "wantTimeout");
        QTEST(options.slave, "wantSlave");
        // An empty map path leaves the gap without a value, which is not the same as a gap of 0.
        QVERIFY(!options.maxGapRegisters.has_value());
        // A map file that does not load leaves the gap unset.
        QVERIFY(!page.card->modbusPollOptions(QStringLiteral("missing.mbmap.json")).maxGapRegisters.has_value());
    }

    // reportLinkNotice() returns true when it shows the notice and false when it drops it as a
    // repeat. Repeats are recognised by the text and a window in milliseconds, which the third
    // argument gives.
    void sameNoticeWithinTheWindowIsShownOnce()
    {
        LinkCardPage page(QStringLiteral("line"), QJsonObject());
        page.attach();
        // Connected after attach(), so a notification raised while attaching wouldn't be counted.
        QSignalSpy notices(&page.context, &RuntimeContext::notificationRequested);
        QVERIFY(page.card->reportLinkNotice(QStringLiteral("串口错误"), QStringLiteral("boom"), 4000));
        // Same text under another title is the same notice.
        QVERIFY(!page.card->reportLinkNotice(QStringLiteral("TCP 错误"), QStringLiteral("boom"), 4000));
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).at(2).toString(), QStringLiteral("错误"));
        QCOMPARE(notices.at(0).at(3).toInt(), 4000);
        QVERIFY(page.card->reportLinkNotice(QStringLiteral("串口错误"), QStringLiteral("other"), 4000));
        // "boom" comes again well inside its 4000 ms window but is shown, because "other" came in
        // between: a notice is compared with the latest one, not with a list of all earlier ones.
        // Shown so far are boom, other, boom, which makes three.
        QVERIFY(page.card->reportLinkNotice(QStringLiteral("串口错误"), QStringLiteral("boom"), 4000));
        QCOMPARE(notices.size(), 3);

        // A short window shows the same text again once it has passed.
        QVERIFY(page.card->reportLinkNotice(QStringLiteral("x"), QStringLiteral("short"), 50));
        QVERIFY(!page.card->reportLinkNotice(QStringLiteral("x"), QStringLiteral("short"), 50));
        // Waits 80 ms against a window of 50 ms, so the window has passed even if the timer is a
        // little early.
        QTest::qWait(80);
        QVERIFY(page.card->reportLinkNotice(QStringLiteral("x"), QStringLiteral("short"), 50));

        // A new run shows every notice again.
        QVERIFY(!page.card->reportLinkNotice(QStringLiteral("x"), QStringLiteral("short"), 4000));
        // The call before was refused with the same 4000 ms window, and hardly any time passes
        // here, so it must be the new run that lets the notice through.
        page.card->detachRuntime();
        page.attach();
        QVERIFY(page.card->reportLinkNotice(QStringLiteral("x"), QStringLiteral("short"), 4000));
    }

    // The card follows the project, whose parser "bogus" is no known mode. With an error pointer
    // the caller gets the message; without one the card shows it as a notice.
    void invalidParserIsRefusedWithItsMessage()
    {
        LinkCardPage page(QStringLiteral("bogus"), QJsonObject{{QStringLiteral("defaultParser"), QStringLiteral("项目设置")}});
        page.attach();
        TcpClientLink link;
        QString error;
        QVERIFY(!page.card->configureParser(&link, &error));
        QVERIFY2(error.contains(QStringLiteral("bogus")), qPrintable(error));

        QSignalSpy notices(&page.context, &RuntimeContext::notificationRequested);
        // Both calls fail, yet one notice appears, since the second has the same text within the
        // window. Opening a link again and again so doesn't flood the page.
        QVERIFY(!page.card->configureParser(&link));
        QVERIFY(!page.card->configureParser(&link));
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("解析模式无效"));
        QCOMPARE(notices.at(0).at(1).toString(), error);
    }

    void parserFollowsComboAndTemplates()
    {
        // The template's own mode wins over the card's and the project's.
        LinkCardPage page(QStringLiteral("modbus"),
                          QJsonObject{{QStringLiteral("receiveFrameTemplateId"), QStringLiteral("t1")},
                              {QStringLiteral("defaultParser"), QStringLiteral("hex")}});
        page.attach();
        TcpClientLink link;
        QVERIFY(page.card->configureParser(&link));
        QCOMPARE(link.parseMode(), QStringLiteral("line"));
        // Choosing another entry in the combo overrules the template: the same link goes from
        // "line" to "modbus_tcp" at the next configureParser().
        selectComboValue(page.card->parserCombo(), QStringLiteral("modbus_tcp"));
        QVERIFY(page.card->configureParser(&link));
        QCOMPARE(link.parseMode(), QStringLiteral("modbus_tcp"));
    }

    void slaveIsGivenToTheLinkAndNamedInTheStatus()
    {
        LinkCardPage page(QStringLiteral("modbus_tcp"),
                          QJsonObject{{QStringLiteral("modbusRole"), QStringLiteral("从站")}});
        page.attach();
        TcpClientLink link;
        QVERIFY(page.card->configureParser(&link));
        QCOMPARE(link.modbusSlave(), page.card->modbusSlave());
        // The comparison before would also hold if both pointers were null, so the slave itself is
        // checked too.
        QVERIFY(page.card->modbusSlave());
    }

    void statusColoursAndButtonText()
    {
        LinkCardPage page(QStringLiteral("line"), QJsonObject());
        ProbeLinkCard &card = *page.card;
        QCOMPARE(card.statusLabel()->text(), QStringLiteral("未连接"));
        QCOMPARE(card.statusLabel()->lightColor(), QColor(128, 128, 128));
        QCOMPARE(card.statusLabel()->darkColor(), QColor(160, 160, 160));
        QCOMPARE(card.connectButton()->text(), QStringLiteral("连接"));
        // The width is taken while the button says "连接" and must stay the same for "断开" and "取消",
        // so that the row doesn't jump when the state changes.
        const int width = card.connectButton()->width();

        // One call feeds three places: the text goes to the status and the detail label, the third
        // argument becomes the tooltip, and the connected state picks the green pair of colours
        // and the button text.
        card.setStatus(true, QStringLiteral("COM1 @ 9600"), QStringLiteral("why"));
        QCOMPARE(card.statusLabel()->text(), QStringLiteral("COM1 @ 9600"));
        QCOMPARE(card.detailLabel()->text(), QStringLiteral("COM1 @ 9600"));
        QCOMPARE(card.statusLabel()->toolTip(), QStringLiteral("why"));
        QCOMPARE(card.detailLabel()->lightColor(), QColor(16, 124, 16));
        QCOMPARE(card.detailLabel()->darkColor(), QColor(108, 203, 95));
        QCOMPARE(card.connectButton()->text(), QStringLiteral("断开"));
        QCOMPARE(card.connectButton()->width(), width);
        card.connectButton()->setText(QStringLiteral("取消"));
        QCOMPARE(card.connectButton()->width(), width);
        QVERIFY(width >= card.connectButton()->sizeHint().width());

        // Peer text is shown as it is, never as markup.
        card.setStatus(false, QStringLiteral("<b>x</b>"), QString());
        QCOMPARE(card.statusLabel()->textFormat(), Qt::PlainText);
    }

    void connectButtonSitsRightOfTheLastRow()
    {
        LinkCardPage page(QStringLiteral("line"), QJsonObject());
        ProbeLinkCard &card = *page.card;
        card.show();
        // Geometry is final only once the window is shown and laid out; reading it earlier would
        // compare default rectangles.
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        QVERIFY(card.connectButton()->isVisible());
        const QRect last = card.second->geometry();
        const QRect button = card.connectButton()->geometry();
        QVERIFY(button.left() >= last.right());
        // Compares the vertical centres with 4 px to spare, as button and input may differ in
        // height.
        QVERIFY(qAbs(button.center().y() - last.center().y()) <= 4);
        QVERIFY(card.first->geometry().bottom() < last.top());

        // Clearing hides the inputs without deleting them; the button stays.
        card.clearSummaryRows();
        QVERIFY(!card.first->isVisible());
        QVERIFY(!card.second->isVisible());
        QCOMPARE(card.summaryGrid()->count(), 0);
        card.setProperties(card.properties());
        QVERIFY(card.first->isVisible());
        // Two rows with two grid items each, the label and its input. The rebuild also has to show
        // the inputs again that clearing had hidden.
        QCOMPARE(card.summaryGrid()->count(), 4);
    }

    // A last row too wide to share its line with the button puts the button below it, so
    // nothing overlaps; with room again the button comes back beside the row.
    void connectButtonGoesBelowARowTooWideForIt()
    {
        // Declared before the rig so that the rig, and with it the card, is destroyed first. In
        // the other order the page would delete the card as its child and the unique_ptr would
        // delete it a second time.
        QWidget page;
        page.resize(600, 300);
        LinkCardPage rig(QStringLiteral("line"), QJsonObject());
        ProbeLinkCard &card = *rig.card;
        // 280 px of a card 360 px wide leave 80 px for the label, the spacing and the button,
        // which is too little. The minimum is set before setProperties() so that the rebuilt
        // summary takes it into account.
        card.second->setMinimumWidth(280);
        card.setParent(&page);
        card.setGeometry(10, 10, 360, 200);
        card.setProperties(card.properties());
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Retried, because the new place may come with a later layout pass in the event loop.
        QTRY_VERIFY(card.connectButton()->geometry().top() > card.second->geometry().bottom());
        QVERIFY(!card.connectButton()->geometry().intersects(card.second->geometry()));
        QVERIFY(card.second->width() >= 280);
        // The extra line must fit inside the card, so that the button isn't cut off at the bottom.
        QVERIFY(card.height() >= card.connectButton()->geometry().bottom());

        // At 560 px there is room again. Going back to 360 px afterwards checks the switch in both
        // directions, so neither layout sticks.
        card.resize(560, card.height());
        QTRY_VERIFY(card.connectButton()->geometry().left() >= card.second->geometry().right());
        QVERIFY(qAbs(card.connectButton()->geometry().center().y() - card.second->geometry().center().y()) <= 4);
        card.resize(360, card.height());
        QTRY_VERIFY(card.connectButton()->geometry().top() > card.second->geometry().bottom());
        // Takes the card out of the page, which leaves the unique_ptr as its one owner.
        card.setParent(nullptr);
    }

    void cardFrameFollowsTheTheme()
    {
        LinkCardPage page(QStringLiteral("line"), QJsonObject());
        const QImage image = page.card->grab().toImage();
        // The frame's inside is nearly white on the light theme.
        const QColor inside = image.pixelColor(image.width() / 2, image.height() - 4);
        QVERIFY2(inside.alpha() > 150, qPrintable(inside.name(QColor::HexArgb)));
    }
};

// The Q_OBJECT class lives in this source file, so the moc output is included right below; without
// it the meta-object through which QtTest finds the slots would be missing.
QTEST_MAIN(TestConnectionCard)
#include "tst_connectioncard.moc"
