// A Runtime page whose master card polls the tests' pymodbus slave on 127.0.0.1: a poll that
// brings the same registers again paints nothing on the page, and a register that changes
// repaints the widget that shows it and none of its neighbours, a couple of units beside it.
// A page of many cards, each pressed in turn, has every card polling within seconds of its
// Connect however much of the page there is to walk, and every card keeps polling near its
// period however slow the page is to paint.
#include "runtime_app/playerwindow.h"

#include "core/project/project.h"
#include "gui/longtask.h"
#include "kit/components/buttons/button.h"
#include "kit/components/window/titlebar.h"
#include "runtime/commhub.h"
#include "runtime/hmi/cards/tcpcard.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/runtimesurface.h"

#include <QFile>
#include <QGraphicsView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QElapsedTimer>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "common/peers.h"

using namespace vtl;

namespace {

QJsonObject pageWidget(const QString &id, const QString &type, const QRect &geometry, const QJsonObject &properties,
                       const QJsonObject &binding = QJsonObject())
{
    QJsonObject widget{{QStringLiteral("id"), id},
                       {QStringLiteral("type"), type},
                       {QStringLiteral("geometry"),
                        QJsonObject{{QStringLiteral("x"), geometry.x()},
                                    {QStringLiteral("y"), geometry.y()},
                                    {QStringLiteral("w"), geometry.width()},
                                    {QStringLiteral("h"), geometry.height()}}},
                       {QStringLiteral("properties"), properties}};
    if (!binding.isEmpty())
        widget.insert(QStringLiteral("binding"), binding);
    return widget;
}

QJsonObject registerOf(const QString &area, int index, const QString &card = QStringLiteral("master"))
{
    return QJsonObject{{QStringLiteral("parseMode"), QStringLiteral("Modbus")},
                       {QStringLiteral("mbArea"), area},
                       {QStringLiteral("mbRegIndex"), index},
                       {QStringLiteral("sourceCardId"), card}};
}

QJsonObject masterCard(const QString &title, int port)
{
    return QJsonObject{{QStringLiteral("title"), title},
                       {QStringLiteral("defaultMode"), QStringLiteral("客户端")},
                       {QStringLiteral("defaultHost"), QStringLiteral("127.0.0.1")},
                       {QStringLiteral("defaultPort"), port},
                       {QStringLiteral("defaultParser"), QStringLiteral("modbus_tcp")},
                       {QStringLiteral("modbusRole"), QStringLiteral("主站")},
                       {QStringLiteral("modbusPeriod"), 100},
                       // A reply slowed by a loaded machine is late, never a
                       // time-out that would mark the values stale.
                       {QStringLiteral("modbusTimeout"), 60000}};
}

QByteArray pageDocument(const QJsonArray &widgets, const QSize &canvas)
{
    const QJsonObject root{{QStringLiteral("appName"), QStringLiteral("Polled page")},
                           {QStringLiteral("version"), QStringLiteral("1.5")},
                           {QStringLiteral("canvas"), QJsonObject{{QStringLiteral("width"), canvas.width()},
                                                                  {QStringLiteral("height"), canvas.height()}}},
                           {QStringLiteral("widgets"), widgets}};
    return QJsonDocument(root).toJson();
}

// Cards m0, m1, ... on a grid, each with a display of its own holding register 0 beside it and,
// with charts, a chart of that register below the display.
QByteArray manyCardsPage(int port, int cards, bool charts = false)
{
    QJsonArray widgets;
    for (int i = 0; i < cards; ++i) {
        const QString card = QStringLiteral("m%1").arg(i);
        const QPoint at(20 + (i % 6) * 400, 20 + (i / 6) * 200);
        widgets.append(pageWidget(card, QStringLiteral("TcpConfigCard"), QRect(at, QSize(270, 150)),
                                  masterCard(card, port)));
        widgets.append(pageWidget(QStringLiteral("d%1").arg(i), QStringLiteral("NumericDisplay"),
                                  QRect(at + QPoint(280, 0), QSize(100, 74)), QJsonObject{{QStringLiteral("title"), card}},
                                  registerOf(QStringLiteral("保持寄存器"), 0, card)));
        if (charts) {
            const QJsonObject curve{{QStringLiteral("curveCount"), 1},
                                    {QStringLiteral("_curve_0_name"), card},
                                    {QStringLiteral("_curve_0_parseMode"), QStringLiteral("Modbus")},
                                    {QStringLiteral("_curve_0_mbArea"), QStringLiteral("保持寄存器")},
                                    {QStringLiteral("_curve_0_mbRegIndex"), 0},
                                    {QStringLiteral("_curve_0_sourceCardId"), card}};
            widgets.append(pageWidget(QStringLiteral("c%1").arg(i), QStringLiteral("RealtimeChart"),
                                      QRect(at + QPoint(280, 80), QSize(100, 70)), curve));
        }
    }
    return pageDocument(widgets, QSize(2420, 20 + ((cards + 5) / 6) * 200));
}

bool loadPage(const QTemporaryDir &dir, const QByteArray &document, Project &project, QString *error)
{
    const QString path = dir.filePath(QStringLiteral("polled.orvp"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size()) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    file.close();
    return loadProjectFile(path, project, error);
}

// The window at the size the tests of many cards show it, shown; its cards in the page's order
// (none when it did not show).
QList<TcpConfigCardWidget *> showCards(PlayerWindow &window)
{
    window.resize(1200, window.titleBar()->height() + 600);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return {};
    QList<TcpConfigCardWidget *> cards;
    for (const QPointer<HmiWidget> &widget : window.surface()->widgets()) {
        if (auto *card = qobject_cast<TcpConfigCardWidget *>(widget.data()))
            cards.append(card);
    }
    return cards;
}

// Each card's answers a second over a spell of the given length, from the counts kept in
// answered meanwhile.
QHash<QString, double> ratesOver(const QHash<QString, int> &answered, int ms)
{
    const QHash<QString, int> before = answered;
    QElapsedTimer spell;
    spell.start();
    QTest::qWait(ms);
    const double seconds = spell.elapsed() / 1000.0;
    QHash<QString, double> rates;
    for (auto it = answered.cbegin(); it != answered.cend(); ++it)
        rates.insert(it.key(), (it.value() - before.value(it.key())) / seconds);
    return rates;
}

// The gauge shows holding register 0, which the changing slave counts up; the display beside
// it and the LED below it, two units away, show an input register and a coil that never change.
QByteArray polledPage(int port)
{
    QJsonArray widgets;
    widgets.append(pageWidget(QStringLiteral("gauge"), QStringLiteral("GaugeMeter"), QRect(20, 20, 160, 160),
                              QJsonObject{{QStringLiteral("title"), QStringLiteral("hr0")},
                                          {QStringLiteral("minimum"), 0},
                                          {QStringLiteral("maximum"), 100000}},
                              registerOf(QStringLiteral("保持寄存器"), 0)));
    widgets.append(pageWidget(QStringLiteral("display"), QStringLiteral("NumericDisplay"), QRect(182, 20, 120, 74),
                              QJsonObject{{QStringLiteral("title"), QStringLiteral("ir0")}},
                              registerOf(QStringLiteral("输入寄存器"), 0)));
    widgets.append(pageWidget(QStringLiteral("led"), QStringLiteral("LEDIndicator"), QRect(20, 182, 160, 22),
                              QJsonObject{{QStringLiteral("label"), QStringLiteral("co0")}},
                              registerOf(QStringLiteral("线圈"), 0)));
    widgets.append(pageWidget(QStringLiteral("master"), QStringLiteral("TcpConfigCard"), QRect(320, 20, 270, 150),
                              masterCard(QStringLiteral("Modbus master"), port)));
    return pageDocument(widgets, QSize(600, 400));
}

// Paint events of the page's widgets, by the id of the page widget they belong to (the page
// itself, under everything, is not counted).
class PaintTally : public QObject
{
public:
    QHash<QString, int> paints;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        for (QObject *up = watched; up; up = up->parent()) {
            const QVariant id = up->property("vtlWidgetId");
            if (id.isValid()) {
                ++paints[id.toString()];
                break;
            }
        }
        return false;
    }
};

} // namespace

class TestPolledPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pollsRepaintOnlyWhatChanged_data()
    {
        QTest::addColumn<bool>("changing");
        QTest::newRow("registers constant") << false;
        QTest::newRow("holding registers counting up") << true;
    }
    void pollsRepaintOnlyWhatChanged()
    {
        QFETCH(bool, changing);
        vtltest::ModbusSlaveScript slave;
        QString error;
        QStringList arguments{QStringLiteral("tcp")};
        if (changing)
            arguments << QStringLiteral("--changing") << QStringLiteral("150");
        QVERIFY2(slave.start(arguments, &error), qPrintable(error));

        QTemporaryDir dir;
        Project project;
        QVERIFY2(loadPage(dir, polledPage(slave.port), project, &error), qPrintable(error));

        PlayerWindow window(project);
        auto *view = window.findChild<QGraphicsView *>(QStringLiteral("canvasView"));
        window.resize(600, window.titleBar()->height() + 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(view->viewport()->size(), QSize(600, 400));

        int replies = 0;
        connect(window.surface()->context()->commHub(), &CommHub::unitReceived, this,
                [&replies](const QByteArray &, const Message &, const DataSource &) { ++replies; });
        TcpConfigCardWidget *card = nullptr;
        for (const QPointer<HmiWidget> &widget : window.surface()->widgets()) {
            if (auto *found = qobject_cast<TcpConfigCardWidget *>(widget.data()))
                card = found;
        }
        QVERIFY(card);
        card->connectButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(card->isConnected(), 10000);
        // Three blocks a cycle (holding, input registers, coils); two cycles bring every value
        // in and settle the card's status, a third lets their paints through.
        QTRY_VERIFY_WITH_TIMEOUT(replies >= 9, 10000);

        PaintTally tally;
        qApp->installEventFilter(&tally);
        const int counted = replies;
        if (changing) {
            QTRY_VERIFY_WITH_TIMEOUT(tally.paints.value(QStringLiteral("gauge")) >= 2, 10000);
        }
        // Three more cycles; the paints the replies asked for are handled in between.
        QTRY_VERIFY_WITH_TIMEOUT(replies >= counted + 9, 10000);
        qApp->removeEventFilter(&tally);

        for (const QString &id : {QStringLiteral("display"), QStringLiteral("led"), QStringLiteral("master")})
            QVERIFY2(tally.paints.value(id) == 0, qPrintable(QStringLiteral("%1 painted %2 times")
                                                               .arg(id)
                                                               .arg(tally.paints.value(id))));
        if (!changing)
            QCOMPARE(tally.paints.value(QStringLiteral("gauge")), 0);
        card->connectButton()->click();
    }

    // The cards of a page pressed one after another, as fast as a hand can: each Connect takes
    // no time that grows with the page, and every card's first poll is answered within seconds.
    // The walk of the page's bindings, what grows with the page, is made long here by a planted
    // cost: a quarter second, what a page of many thousand widgets takes on a slow machine.
    void everyCardPollsSoonAfterItsConnect()
    {
        vtltest::ModbusSlaveScript slave;
        QString error;
        QVERIFY2(slave.start({QStringLiteral("tcp")}, &error), qPrintable(error));
        constexpr int cards = 24;
        QTemporaryDir dir;
        Project project;
        QVERIFY2(loadPage(dir, manyCardsPage(slave.port, cards), project, &error), qPrintable(error));

        RuntimeContext::setReadPointsCostForTests([] { QThread::msleep(250); });
        struct CostGone
        {
            ~CostGone() { RuntimeContext::setReadPointsCostForTests({}); }
        } costGone;
        PlayerWindow window(project);
        const QList<TcpConfigCardWidget *> pressed = showCards(window);
        QCOMPARE(pressed.size(), cards);
        QSet<QString> answered;
        connect(window.surface()->context()->commHub(), &CommHub::unitReceived, this,
                [&answered](const QByteArray &, const Message &, const DataSource &source) {
                    answered.insert(source.cardId);
                });
        // The shown page's first walk is behind us before the first Connect.
        QTest::qWait(600);

        QElapsedTimer clock;
        clock.start();
        qint64 longestPress = 0;
        for (TcpConfigCardWidget *card : std::as_const(pressed)) {
            const qint64 before = clock.elapsed();
            card->connectButton()->click();
            longestPress = std::max(longestPress, clock.elapsed() - before);
            QTest::qWait(20);
        }
        QVERIFY2(longestPress < 250, qPrintable(QStringLiteral("a Connect held the window %1 ms").arg(longestPress)));
        QTRY_VERIFY_WITH_TIMEOUT(answered.size() == cards, 30000);
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QStringLiteral("every card answered only after %1 ms")
                                                         .arg(clock.elapsed())));
        for (TcpConfigCardWidget *card : std::as_const(pressed))
            card->connectButton()->click();
    }

    // The poller reports a change of any card's polls to every card. Cards pressed one after
    // another: once a card polls, what the later ones do leaves its status lines alone, so a
    // Connect costs the same however many cards the page holds.
    void aConnectLeavesTheOtherCardsStatusAlone()
    {
        vtltest::ModbusSlaveScript slave;
        QString error;
        QVERIFY2(slave.start({QStringLiteral("tcp")}, &error), qPrintable(error));
        constexpr int cards = 12;
        QTemporaryDir dir;
        Project project;
        QVERIFY2(loadPage(dir, manyCardsPage(slave.port, cards), project, &error), qPrintable(error));

        PlayerWindow window(project);
        const QList<TcpConfigCardWidget *> pressed = showCards(window);
        QCOMPARE(pressed.size(), cards);
        QSet<QString> answered;
        connect(window.surface()->context()->commHub(), &CommHub::unitReceived, this,
                [&answered](const QByteArray &, const Message &, const DataSource &source) {
                    answered.insert(source.cardId);
                });
        QHash<const LinkCardBase *, int> shown;
        LinkCardBase::setStatusShownForTests([&shown](const LinkCardBase *card) { ++shown[card]; });
        struct CountGone
        {
            ~CountGone() { LinkCardBase::setStatusShownForTests({}); }
        } countGone;

        // How often each card had been shown once it polled and its lines had settled.
        QHash<const LinkCardBase *, int> settled;
        for (TcpConfigCardWidget *card : std::as_const(pressed)) {
            const qsizetype before = answered.size();
            card->connectButton()->click();
            QTRY_VERIFY_WITH_TIMEOUT(answered.size() > before, 10000);
            QTest::qWait(300);
            settled.insert(card, shown.value(card));
        }
        for (TcpConfigCardWidget *card : std::as_const(pressed)) {
            QVERIFY2(shown.value(card) == settled.value(card),
                     qPrintable(QStringLiteral("card %1 was shown again %2 times while the cards after it connected")
                                    .arg(card->widgetId())
                                    .arg(shown.value(card) - settled.value(card))));
        }
        // Its own changes are still shown: a Disconnect is.
        TcpConfigCardWidget *first = pressed.first();
        first->connectButton()->click();
        QTRY_VERIFY(shown.value(first) > settled.value(first));
        for (int i = 1; i < cards; ++i)
            pressed.at(i)->connectButton()->click();
    }

    // Each card with a chart of its own register: a reply is offered to the charts of its own
    // card only, so its cost does not grow with the charts of the page. Each offer of a message
    // to a binding is made long here by a planted cost; offered to every chart, the replies of
    // all the cards would take the window several times over and each card would fall behind.
    void repliesReachOnlyTheChartsOfTheirCard()
    {
        vtltest::ModbusSlaveScript slave;
        QString error;
        QVERIFY2(slave.start({QStringLiteral("tcp")}, &error), qPrintable(error));
        constexpr int cards = 12;
        QTemporaryDir dir;
        Project project;
        QVERIFY2(loadPage(dir, manyCardsPage(slave.port, cards, true), project, &error), qPrintable(error));

        PlayerWindow window(project);
        const QList<TcpConfigCardWidget *> pressed = showCards(window);
        QCOMPARE(pressed.size(), cards);
        QHash<QString, int> answered;
        connect(window.surface()->context()->commHub(), &CommHub::unitReceived, this,
                [&answered](const QByteArray &, const Message &, const DataSource &source) {
                    ++answered[source.cardId];
                });
        LongTask::setRunCostForTests(0, 0, 2000);
        struct CostGone
        {
            ~CostGone() { LongTask::setRunCostForTests(0); }
        } costGone;
        for (TcpConfigCardWidget *card : std::as_const(pressed))
            card->connectButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(answered.size() == cards, 10000);
        QTest::qWait(500);
        // Each card polls every 100 ms.
        const QHash<QString, double> rates = ratesOver(answered, 2000);
        for (auto it = rates.cbegin(); it != rates.cend(); ++it) {
            QVERIFY2(it.value() >= 6, qPrintable(QStringLiteral("card %1 answered %2 polls a second")
                                                     .arg(it.key())
                                                     .arg(it.value(), 0, 'f', 1)));
        }
        LongTask::setRunCostForTests(0);
        for (TcpConfigCardWidget *card : std::as_const(pressed))
            card->connectButton()->click();
    }

    // Registers that change at every poll keep every card's display changing, and each paint of
    // a widget of the page is made long here by a planted cost, as a slow machine or a page of
    // thousands would make it: the frames take their share and no more, so the sockets are
    // served between them and every card goes on polling; no read waits in a queue.
    void pollsKeepTheirPaceWhilePaintingIsSlow()
    {
        vtltest::ModbusSlaveScript slave;
        QString error;
        QVERIFY2(slave.start({QStringLiteral("tcp"), QStringLiteral("--changing"), QStringLiteral("50")}, &error),
                 qPrintable(error));
        constexpr int cards = 24;
        QTemporaryDir dir;
        Project project;
        QVERIFY2(loadPage(dir, manyCardsPage(slave.port, cards), project, &error), qPrintable(error));

        PlayerWindow window(project);
        const QList<TcpConfigCardWidget *> pressed = showCards(window);
        QCOMPARE(pressed.size(), cards);
        QHash<QString, int> sent;
        QHash<QString, int> answered;
        CommHub *hub = window.surface()->context()->commHub();
        connect(hub, &CommHub::bytesSent, this,
                [&sent](const QByteArray &, const DataSource &source) { ++sent[source.cardId]; });
        connect(hub, &CommHub::unitReceived, this,
                [&answered](const QByteArray &, const Message &, const DataSource &source) {
                    ++answered[source.cardId];
                });
        QTest::qWait(200);

        PlayerWindow::setPagePaintCostForTests([] { QThread::msleep(10); });
        struct CostGone
        {
            ~CostGone() { PlayerWindow::setPagePaintCostForTests({}); }
        } costGone;
        for (TcpConfigCardWidget *card : std::as_const(pressed))
            card->connectButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(answered.size() == cards, 10000);
        // The displays all change from here on; over three seconds each card polls every 100 ms.
        QTest::qWait(500);
        const QHash<QString, double> rates = ratesOver(answered, 3000);
        for (auto it = rates.cbegin(); it != rates.cend(); ++it) {
            QVERIFY2(it.value() >= 2, qPrintable(QStringLiteral("card %1 answered %2 polls a second while the page "
                                                                "painted slowly")
                                                     .arg(it.key())
                                                     .arg(it.value(), 0, 'f', 1)));
            // One read at a time: a poll that finds the last one still out waits its turn.
            const int waiting = sent.value(it.key()) - answered.value(it.key());
            QVERIFY2(waiting <= 1, qPrintable(QStringLiteral("card %1 has %2 reads waiting").arg(it.key()).arg(waiting)));
        }
        PlayerWindow::setPagePaintCostForTests({});
        for (TcpConfigCardWidget *card : std::as_const(pressed))
            card->connectButton()->click();
    }
};

QTEST_MAIN(TestPolledPage)
#include "tst_polledpage.moc"
