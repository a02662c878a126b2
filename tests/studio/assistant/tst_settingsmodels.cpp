// The settings page's model list and connection test against a stub chat service on
// 127.0.0.1 that answers without end, or with a very long list: the page keeps turning,
// says why a reply was dropped, and fills its model box with a long list at once.
#include "studio/app/settingspage.h"

#include "common/httpstub.h"
#include "kit/common/sableconfig.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/editablecombobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/infobar/infobar.h"
#include "kit/components/menu/roundmenu.h"
#include "services/ai/aikeyring.h"
#include "services/ai/aiservice.h"
#include "tests/kit/kittest.h"
#include "tests/services/ai/heartbeat.h"
#include "tests/services/ai/memorycredentialstore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace vtl;
using vtltest::Heartbeat;
using vtltest::HttpStub;

namespace {

// A body of `size` bytes made as the stub sends it, from a head and a repeated unit.
HttpStub::Response endless(const QByteArray &head, const QByteArray &unit, qint64 size)
{
    HttpStub::Response r;
    r.header("Content-Type", "application/json");
    r.generatedSize = size;
    r.generate = [head, unit](qint64 offset, qint64 count) {
        QByteArray out;
        out.reserve(count);
        while (out.size() < count) {
            const qint64 at = offset + out.size();
            if (at < head.size()) {
                out.append(head.mid(at, count - out.size()));
                continue;
            }
            const qint64 inUnit = (at - head.size()) % unit.size();
            out.append(unit.mid(inUnit, count - out.size()));
        }
        return out;
    };
    return r;
}

struct Fixture
{
    Fixture()
    {
        SableQt::SableConfig::instance()->setFileName(dir.filePath(QStringLiteral("sable.json")));
        page = new SettingsPage(&window, SettingsLinks());
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(page);
        window.resize(1100, 900);
        window.show();
    }

    QStringList errorBars() const
    {
        QStringList out;
        for (const SableQt::InfoBar *bar : window.findChildren<SableQt::InfoBar *>())
            out << bar->title() + QLatin1Char('|') + bar->content();
        return out;
    }

    QTemporaryDir dir;
    QWidget window;
    SettingsPage *page = nullptr;
};

} // namespace

class TestSettingsModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
        QCoreApplication::setOrganizationName(QStringLiteral("Vantelo"));
        QCoreApplication::setApplicationName(QStringLiteral("Vantelo settings model list tests"));
        QVERIFY(m_stub.listen());
    }

    void init()
    {
        QSettings().clear();
        AiKeyring::instance().waitIdle(5000);
    }

    // A service that answers the model list or the test without end: the page goes on
    // turning, the request stops at its limit, and the bar says why.
    void endlessReplyIsDropped_data()
    {
        QTest::addColumn<bool>("modelList");
        QTest::newRow("model list") << true;
        QTest::newRow("connection test") << false;
    }

    void endlessReplyIsDropped()
    {
        QFETCH(bool, modelList);
        constexpr qint64 size = 1024LL * 1024 * 1024;
        m_stub.route("/v1/models", endless("{\"data\":[", "{\"id\":\"model-name\"},", size));
        m_stub.route("/v1/chat/completions",
                     endless("{\"choices\":[{\"message\":{\"content\":\"", QByteArray(4096, 'O'), size));
        m_stub.bodyBytesSent = 0;
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.page->aiBaseUrlEdit()->setText(m_stub.origin() + QStringLiteral("/v1"));
        f.page->aiApiKeyEdit()->setText(QStringLiteral("sk-stub"));
        AiService *service = modelList ? f.page->aiModelService() : f.page->aiTestService();
        QSignalSpy tested(service, &AiService::testFinished);
        QSignalSpy fetched(service, &AiService::modelsFetched);
        const int models = f.page->aiModelEdit()->count();

        Heartbeat heartbeat;
        QTest::mouseClick(modelList ? static_cast<QWidget *>(f.page->aiRefreshButton()) : f.page->aiTestButton(),
                          Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(tested.size() + fetched.size(), 1, 60000);
        QTest::qWait(100);
        heartbeat.beat();
        qInfo("sent %lld bytes; longest stall %lld ms of the thread's time (%lld ms on the clock)", m_stub.bodyBytesSent,
              heartbeat.longest(), heartbeat.longestWall());
        QVERIFY2(heartbeat.longest() < 200, qPrintable(QString::number(heartbeat.longest())));
        QVERIFY(m_stub.bodyBytesSent < size / 8);
        const QString title = modelList ? QStringLiteral("获取模型列表失败") : QStringLiteral("AI 连接失败");
        QCOMPARE(f.errorBars(), QStringList{title + QStringLiteral("|AI 回复过大，已停止接收")});
        QCOMPARE(f.page->aiModelEdit()->count(), models);
        QVERIFY(f.page->aiRefreshButton()->isEnabled());
        QVERIFY(f.page->aiTestButton()->isEnabled());
    }

    // A failed model list or connection test whose error detail is 1.9 MB shows the start of
    // it in its bar, which stays a few lines high and lays out at once on every resize. Before,
    // the bar took the whole text: 285 188 px high, 3.4 s to show and again on every resize.
    void longErrorShowsItsStart_data()
    {
        QTest::addColumn<bool>("modelList");
        QTest::newRow("model list") << true;
        QTest::newRow("connection test") << false;
    }

    void longErrorShowsItsStart()
    {
        QFETCH(bool, modelList);
        QString detail;
        for (qsizetype i = 0, bytes = 0; bytes < 1900 * 1024; ++i) {
            const QString line = QStringLiteral("第 %1 行：the model service refused the request.\n").arg(i);
            detail += line;
            bytes += line.toUtf8().size();
        }
        const QByteArray body = QJsonDocument(QJsonObject{{"error", QJsonObject{{"message", detail}}}}).toJson();
        QVERIFY(body.size() < AiService::kMaxShortBodyBytes);
        m_stub.route(modelList ? "/v1/models" : "/v1/chat/completions", HttpStub::text(500, body));
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.page->aiBaseUrlEdit()->setText(m_stub.origin() + QStringLiteral("/v1"));
        f.page->aiApiKeyEdit()->setText(QStringLiteral("sk-stub"));
        Heartbeat heartbeat;
        QTest::mouseClick(modelList ? static_cast<QWidget *>(f.page->aiRefreshButton()) : f.page->aiTestButton(),
                          Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!f.window.findChildren<SableQt::InfoBar *>().isEmpty(), 60000);
        QTest::qWait(100);
        for (int width : {700, 1300, 900, 1100}) {
            f.window.resize(width, 900);
            QTest::qWait(50);
        }
        heartbeat.beat();
        const QList<SableQt::InfoBar *> bars = f.window.findChildren<SableQt::InfoBar *>();
        const QString content = bars.constFirst()->content();
        qInfo("%lld bar(s), %d px high, %lld characters; longest stall %lld ms of the thread's time",
              qint64(bars.size()), bars.constFirst()->height(), qint64(content.size()), heartbeat.longest());
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars.constFirst()->title(), modelList ? QStringLiteral("获取模型列表失败") : QStringLiteral("AI 连接失败"));
        QVERIFY(content.startsWith(QStringLiteral("HTTP 500: 第 0 行：the model service refused the request.\n")));
        QVERIFY(content.endsWith(QChar(0x2026)));
        QVERIFY2(content.size() <= 2001, qPrintable(QString::number(content.size())));
        QVERIFY2(bars.constFirst()->height() < 1200, qPrintable(QString::number(bars.constFirst()->height())));
        QVERIFY2(heartbeat.longest() < 200, qPrintable(QString::number(heartbeat.longest())));
    }

    // The longest list the limit lets through (some 120 000 ids) fills the model box with its
    // first ids, up to the page's bound, says where the list was cut, and keeps a chosen model
    // that the service offers past the cut; neither the fill nor opening the drop-down holds
    // the page. Before, every id went into the box and its drop-down froze the page for minutes.
    void longModelListIsCutWithAMessage()
    {
        QByteArray body("{\"data\":[");
        int count = 0;
        while (body.size() < AiService::kMaxShortBodyBytes - 64)
            body += "{\"id\":\"m" + QByteArray::number(count++) + "\"},";
        body.chop(1);
        body += "]}";
        m_stub.route("/v1/models", HttpStub::text(200, body));
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.page->aiBaseUrlEdit()->setText(m_stub.origin() + QStringLiteral("/v1"));
        f.page->aiApiKeyEdit()->setText(QStringLiteral("sk-stub"));
        const QString chosen = QStringLiteral("m%1").arg(count - 1);
        f.page->aiModelEdit()->setText(chosen);
        Heartbeat heartbeat;
        QTest::mouseClick(f.page->aiRefreshButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.page->aiModelEdit()->count(), SettingsPage::kMaxKeptModels, 60000);
        QTest::qWait(100);
        heartbeat.beat();
        const qint64 fillStall = heartbeat.longest();
        QCOMPARE(f.page->aiModelEdit()->text(), chosen);
        QCOMPARE(f.page->aiModelEdit()->itemText(0), QStringLiteral("m0"));
        QCOMPARE(f.page->aiModelEdit()->itemText(SettingsPage::kMaxKeptModels - 1),
                 QStringLiteral("m%1").arg(SettingsPage::kMaxKeptModels - 1));
        QCOMPARE(f.errorBars(),
                 QStringList{QStringLiteral("模型列表已更新|服务端返回了 %1 个模型，列表只保留前 %2 个；其余的模型可直接输入名称。")
                                 .arg(count)
                                 .arg(SettingsPage::kMaxKeptModels)});

        heartbeat.restart();
        QTest::mouseClick(f.page->aiModelEdit()->dropButton(), Qt::LeftButton);
        QPointer<SableQt::RoundMenu> menu = f.page->aiModelEdit()->dropMenu();
        QVERIFY(menu);
        QCOMPARE(menu->view()->count(), SettingsPage::kMaxKeptModels);
        QTest::qWait(100);
        heartbeat.beat();
        menu->close();
        QTRY_VERIFY(!menu);
        qInfo("%d models, %d kept; longest stall %lld ms filling, %lld ms opening the drop-down (thread's time)", count,
              SettingsPage::kMaxKeptModels, fillStall, heartbeat.longest());
        QVERIFY2(fillStall < 200, qPrintable(QString::number(fillStall)));
        QVERIFY2(heartbeat.longest() < 200, qPrintable(QString::number(heartbeat.longest())));
    }

    // Model ids longer than the page's bound are left out of the model box and counted in the
    // bar, so that no id of megabytes reaches the drop-down; the ids up to the bound stay, in
    // the service's order. When none is left the box keeps what it held and the bar says why.
    // Before, one id of 1.9 MB went into the box and opening its drop-down held the page for 6 s.
    void longModelIdsAreLeftOut_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("kept"); // empty: the box keeps what it held
        QTest::addColumn<QString>("bar");
        const QString huge(1900 * 1024, QLatin1Char('m'));
        const QString atBound(SettingsPage::kMaxModelIdLength, QLatin1Char('a'));
        const QString past = atBound + QLatin1Char('b');
        const auto leftOut = [](int count) {
            return QStringLiteral("%1 个模型名称超过 %2 个字符，未列入列表。").arg(count).arg(SettingsPage::kMaxModelIdLength);
        };
        QTest::newRow("an id of 1.9 MB among others")
            << QStringList{"model-a", huge, "model-b"} << QStringList{"model-a", "model-b"}
            << QStringLiteral("模型列表已更新|") + leftOut(1);
        QTest::newRow("an id at the bound, one past it")
            << QStringList{past, atBound} << QStringList{atBound} << QStringLiteral("模型列表已更新|") + leftOut(1);
        QTest::newRow("every id too long") << QStringList{huge, past} << QStringList()
                                           << QStringLiteral("获取模型列表失败|") + leftOut(2);
    }

    void longModelIdsAreLeftOut()
    {
        QFETCH(QStringList, ids);
        QFETCH(QStringList, kept);
        QFETCH(QString, bar);
        QJsonArray data;
        for (const QString &id : ids)
            data.append(QJsonObject{{"id", id}});
        const QByteArray body = QJsonDocument(QJsonObject{{"data", data}}).toJson(QJsonDocument::Compact);
        QVERIFY(body.size() < AiService::kMaxShortBodyBytes);
        m_stub.route("/v1/models", HttpStub::text(200, body));
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        f.page->aiBaseUrlEdit()->setText(m_stub.origin() + QStringLiteral("/v1"));
        f.page->aiApiKeyEdit()->setText(QStringLiteral("sk-stub"));
        f.page->aiModelEdit()->setText(QStringLiteral("chosen-before"));
        QStringList before;
        for (int i = 0; i < f.page->aiModelEdit()->count(); ++i)
            before << f.page->aiModelEdit()->itemText(i);
        QSignalSpy fetched(f.page->aiModelService(), &AiService::modelsFetched);
        Heartbeat heartbeat;
        QTest::mouseClick(f.page->aiRefreshButton(), Qt::LeftButton);
        QVERIFY(fetched.wait(60000));
        QTest::qWait(100);

        QStringList items;
        for (int i = 0; i < f.page->aiModelEdit()->count(); ++i)
            items << f.page->aiModelEdit()->itemText(i);
        QVERIFY2(items == (kept.isEmpty() ? before : kept), qPrintable(QString::number(items.size())));
        QCOMPARE(f.page->aiModelEdit()->text(), kept.isEmpty() ? QStringLiteral("chosen-before") : kept.constFirst());
        QCOMPARE(f.errorBars(), QStringList{bar});
        QTest::mouseClick(f.page->aiModelEdit()->dropButton(), Qt::LeftButton);
        QPointer<SableQt::RoundMenu> menu = f.page->aiModelEdit()->dropMenu();
        QVERIFY(menu);
        QTest::qWait(100);
        heartbeat.beat();
        menu->close();
        QTRY_VERIFY(!menu);
        qInfo("longest stall %lld ms of the thread's time, the drop-down's opening included", heartbeat.longest());
        QVERIFY2(heartbeat.longest() < 200, qPrintable(QString::number(heartbeat.longest())));
    }

private:
    vtltest::MemoryCredentialStore m_store;
    vtltest::ScopedCredentialStore m_scope{&m_store};
    HttpStub m_stub;
};

QTEST_MAIN(TestSettingsModels)
#include "tst_settingsmodels.moc"
