// Finding the change proposal in a finished reply: which block is taken, what is left to
// show, and how a faulty block is reported.
#include "services/ai/aiproposal.h"

#include "common/testpaths.h"
#include "services/ai/aitestkit.h"

#include <QElapsedTimer>
#include <QTest>

using namespace vtl;

namespace {

using aitest::fixtureProject;

// Must be defined above kAddButton and the helpers that use it, since names here are looked up
// from the top down.
const QString kFence = QStringLiteral("```");

// Fixture JSON is written with ' for ", which keeps it readable inside C++ strings.
QString j(const char *json)
{
    // Each apostrophe becomes a quotation mark, also inside a text value, so a fixture cannot hold
    // a literal apostrophe.
    return QString::fromUtf8(json).replace(QLatin1Char('\''), QLatin1Char('"'));
}

QString block(const QString &tag, const QString &body)
{
    // The tag follows the fence directly and nothing follows the closing fence, so callers add
    // their own line breaks or blanks around a block.
    return kFence + tag + QLatin1Char('\n') + body + QLatin1Char('\n') + kFence;
}

// The two patches differ in widget id and type, so the change line tells which block was taken.
// Only this one has a title; replies that use kAddLabel get the default title.
const QString kAddButton = j("{'title':'加按钮','upsertWidgets':[{'id':'go','type':'PushButton'}]}");
const QString kAddLabel = j("{'upsertWidgets':[{'id':'lbl','type':'Label'}]}");

} // namespace

class TestProposalExtract : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row streams its values in the order of the addColumn calls, and extracts() fetches them
    // by the same names and types.
    void extracts_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("hasProposal");
        // Independent of hasProposal: a plain answer has both false, a faulty block is a proposal
        // that is not valid, and a patch that changes nothing is valid without being a proposal.
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("displayText");

        const QString formatPrefix = QStringLiteral("AI 生成的变更 JSON 格式有误: ");

        QTest::newRow("plain text") << "  只是回答。 \n" << false << false << "" << QStringList() << "" << "只是回答。";
        // The unused json block stays in the shown text as it was written. Only the taken block is
        // cut, so the line breaks on both sides of it remain as an empty line.
        QTest::newRow("vtl-patch wins over a later json block")
            << "先说明。\n" + block("vtl-patch", kAddButton) + "\n中间\n" + block("json", kAddLabel) + "\n结尾"
            << true << true << "加按钮" << QStringList{"新增控件：按钮 (go)"} << ""
            << "先说明。\n\n中间\n" + block("json", kAddLabel) + "\n结尾";
        QTest::newRow("capitals, blanks after the tag")
            << "A " + block("VTL-PATCH   ", kAddButton) << true << true << "加按钮" << QStringList{"新增控件：按钮 (go)"}
            << "" << "A";
        QTest::newRow("orvp-patch counts") << block("orvp-patch", kAddButton) + " 好了" << true << true << "加按钮"
                                           << QStringList{"新增控件：按钮 (go)"} << "" << "好了";
        QTest::newRow("JSON in capitals") << block("JSON", kAddLabel) << true << true << "AI 工程变更建议"
                                          << QStringList{"新增控件：标签 (lbl)"} << "" << "";
        // The reply comes back whole, fences included.
        QTest::newRow("tag without a line break is no block")
            << kFence + "vtl-patch " + kAddButton + kFence << false << false << "" << QStringList() << ""
            << kFence + "vtl-patch " + kAddButton + kFence;
        // The first block would qualify by itself, yet it stays in the text. The blanks on both
        // sides of the cut block remain, hence two of them between 二 and 三.
        QTest::newRow("of two json blocks the second is taken and cut")
            << "一 " + block("json", kAddButton) + " 二 " + block("json", kAddLabel) + " 三" << true << true
            << "AI 工程变更建议" << QStringList{"新增控件：标签 (lbl)"} << ""
            << "一 " + block("json", kAddButton) + " 二  三";
        QTest::newRow("json with title and canvas alone is no proposal")
            << "看: " + block("json", j("{'title':'x','canvas':{'width':10},'widgets':[]}")) << false << false << ""
            << QStringList() << "" << "看: " + block("json", j("{'title':'x','canvas':{'width':10},'widgets':[]}"));
        QTest::newRow("json block of logic qualifies")
            << block("json", j("{'logic':{'points':[{'name':'N1','initialValue':0}]}}")) << true << true
            << "AI 工程变更建议" << QStringList{"新增数据点：N1"} << "" << "";
        // The faulty vtl-patch block is reported and cut; the parser does not fall back to the
        // json block, which stays in the text. The words after the prefix are those of Qt's JSON
        // parser.
        QTest::newRow("vtl-patch with a syntax error, well-formed block later")
            << block("vtl-patch", j("{'upsertWidgets':[}'")) + "\n" + block("json", kAddLabel) << true << false << ""
            << QStringList() << formatPrefix + "object is missing after a comma" << block("json", kAddLabel);
        QTest::newRow("array in the block")
            << block("vtl-patch", "[1,2]") << true << false << "" << QStringList()
            << formatPrefix + "内容不是 JSON 对象" << "";
        QTest::newRow("removal naming no widget: no card, block still cut")
            << "说明 " + block("vtl-patch", j("{'removeWidgetIds':['ghost']}")) << false << true << "AI 工程变更建议"
            << QStringList() << "" << "说明";
        // A title that is no text gives the default one. The removal yields a change line because
        // the fixture has a widget with the id "title", unlike "ghost" above.
        QTest::newRow("number as title") << block("vtl-patch", j("{'title':5,'removeWidgetIds':['title']}")) << true
                                         << true << "AI 工程变更建议" << QStringList{"删除控件：title"} << "" << "";
        // The block is readable JSON, so the message comes without formatPrefix, and the title is
        // kept with its blanks trimmed.
        QTest::newRow("refused by the apply step keeps title and message")
            << block("vtl-patch", j("{'title':' 坏 ','upsertWidgets':[{'type':'Nope'}]}")) << true << false << "坏"
            << QStringList() << "未知控件类型: Nope" << "";
    }

    void extracts()
    {
        QFETCH(QString, reply);
        QFETCH(bool, hasProposal);
        QFETCH(bool, valid);
        QFETCH(QString, title);
        QFETCH(QStringList, changes);
        QFETCH(QString, error);
        QFETCH(QString, displayText);

        const AiPatchProposal p = parseAssistantReply(reply, fixtureProject());
        QCOMPARE(p.hasProposal, hasProposal);
        QCOMPARE(p.valid, valid);
        QCOMPARE(p.title, title);
        QCOMPARE(p.changes, changes);
        QCOMPARE(p.error, error);
        QCOMPARE(p.displayText, displayText);
        // Holds for plain answers as well as faulty blocks: the project is then a default one, not
        // a copy of the base.
        if (!valid) {
            QVERIFY(p.changes.isEmpty());
            QCOMPARE(p.project.toJson(), Project().toJson());
        }
        // This text has to stay the beginning of formatPrefix; otherwise the check is skipped
        // without a failure. Messages of the apply step do not match it, so their patch is not
        // looked at.
        if (error.startsWith(QStringLiteral("AI 生成")))
            QVERIFY(p.patch.isEmpty());
    }

    // A block of ten million characters and more is found like a small one, in one pass.
    void findsProposalsOfAnySize_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("size");
        QTest::newRow("vtl-patch, 10 M") << "vtl-patch" << 10'000'000;
        QTest::newRow("json, 12 M") << "json" << 12'000'000;
    }

    void findsProposalsOfAnySize()
    {
        QFETCH(QString, tag);
        QFETCH(int, size);
        const QString text(size, u'x');
        // The quotes are replaced before the long text goes in, and a run of x needs no JSON
        // escaping.
        const QString body = j("{'upsertWidgets':[{'id':'big','type':'Label','properties':{'text':'%1'}}]}").arg(text);
        // Shows that the text really replaced %1; otherwise the test would time a tiny block.
        QVERIFY(body.size() > size);
        // Unclosed and untagged fences before the block are passed over.
        const QString reply = "前言 ``` 与 ```vtl-patch 无换行\n" + block(tag, body) + "\n后记";

        QElapsedTimer timer;
        timer.start();
        const AiPatchProposal p = parseAssistantReply(reply, fixtureProject());
        QVERIFY(p.hasProposal);
        // Cut to 200 characters so that a failure cannot flood the log.
        QVERIFY2(p.valid, qPrintable(p.error.left(200)));
        QCOMPARE(p.changes, QStringList{"新增控件：标签 (big)"});
        QCOMPARE(p.displayText, QStringLiteral("前言 ``` 与 ```vtl-patch 无换行\n\n后记"));
        // Wall time in milliseconds, counted from after the reply was built and including the
        // comparisons above.
        QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
    }

    // The dry run's project and touched ids come with a valid proposal.
    void dryRunResult()
    {
        const Project base = fixtureProject();
        const AiPatchProposal p = parseAssistantReply(block("vtl-patch", kAddButton), base);
        QVERIFY(p.valid);
        QCOMPARE(p.widgetIds, QStringList{"go"});
        QCOMPARE(p.patch.value("title").toString(), QStringLiteral("加按钮"));
        // Counted from the base, so the fixture may gain widgets without breaking this.
        QCOMPARE(p.project.widgets.size(), base.widgets.size() + 1);
        QCOMPARE(p.project.filePath, base.filePath);
    }
};

// Runs the slots under a QCoreApplication, so nothing here may need a GUI.
QTEST_GUILESS_MAIN(TestProposalExtract)
#include "tst_proposalextract.moc"
