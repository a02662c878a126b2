// The example projects shipped in examples/: each passes the strict project check (the one
// an export applies), loads, and runs in the built Runtime long enough for a screenshot.
#include "core/catalog/inputrule.h"
#include "core/project/project.h"
#include "runtime/hmi/cards/tcpcard.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/runtimesurface.h"
#include "kit/components/basic/label.h"
#include "runtime/hmi/widgets/labelwidget.h"
#include "runtime/projectdata.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QTableWidget>
#include <QTcpSocket>
#include <memory>
#include <QTemporaryDir>
#include <QTest>

#include "common/englishtable.h"
#include "common/ports.h"
#include "kit/kittest.h"
#include "common/testpaths.h"

using namespace vtl;

namespace {

// The example with its TCP cards moved to another port, so a test never meets a
// Runtime or slave that someone started by hand.
Project exampleOnPort(const QString &file, int from, int to)
{
    Project project;
    QString error;
    if (!loadProjectFile(vtltest::sourcePath("examples/") + file, project, &error))
        qFatal("%s", qPrintable(error));
    QJsonArray widgets;
    for (const QJsonValue &value : project.widgets) {
        QJsonObject widget = value.toObject();
        QJsonObject properties = widget.value(QLatin1String("properties")).toObject();
        if (properties.value(QLatin1String("defaultPort")).toInt() == from)
            properties.insert(QStringLiteral("defaultPort"), to);
        widget.insert(QStringLiteral("properties"), properties);
        widgets.append(widget);
    }
    project.widgets = widgets;
    return project;
}

TcpConfigCardWidget *card(const RuntimeSurface &surface, const QString &id)
{
    for (const QPointer<HmiWidget> &widget : surface.widgets()) {
        if (widget && widget->widgetId() == id)
            return qobject_cast<TcpConfigCardWidget *>(widget.data());
    }
    return nullptr;
}

// The boiler slave script on a port; its first line once it says it listens.
class BoilerSlave
{
public:
    ~BoilerSlave() { stop(); }
    bool start(quint16 port)
    {
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {vtltest::sourcePath("examples/boiler_slave.py"), QStringLiteral("--port"),
                         QString::number(port), QStringLiteral("--seconds"), QStringLiteral("30")});
        return m_process.waitForStarted();
    }
    // The first line on standard output, or empty when the script ended without one.
    QByteArray firstLine()
    {
        while (!m_process.canReadLine() && m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(100);
        return m_process.readLine().trimmed();
    }
    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
};

// Reads holding register 0 of unit 1 on a connected socket; the register's value, or -1.
int readFirstRegister(QTcpSocket &socket)
{
    socket.write(QByteArray::fromHex("000100000006010300000001"));
    QByteArray reply;
    while (reply.size() < 11 && socket.waitForReadyRead(3000))
        reply += socket.readAll();
    if (reply.size() < 11 || quint8(reply.at(7)) != 0x03)
        return -1;
    return (quint8(reply.at(9)) << 8) | quint8(reply.at(10));
}

int readFirstRegister(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(3000) ? readFirstRegister(socket) : -1;
}

double pointValue(const RuntimeSurface &surface, const char *name)
{
    return surface.context()->projectData()->calculate(QStringLiteral("T['%1']").arg(QLatin1String(name))).toDouble();
}

} // namespace

class TestExamples : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        kittest::isolateDesktopSettings();
        kittest::quietPlatformNotes();
    }

    void examples_data()
    {
        QTest::addColumn<QString>("path");
        const QDir dir(vtltest::sourcePath("examples"));
        const QStringList files = dir.entryList({QStringLiteral("*.orvp")}, QDir::Files, QDir::Name);
        QVERIFY(files.size() >= 2);
        for (const QString &file : files)
            QTest::newRow(qPrintable(file)) << dir.filePath(file);
    }

    void examples()
    {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
        QCOMPARE(parseError.error, QJsonParseError::NoError);
        QJsonObject root = doc.object();
        // Each example says in a line what it shows.
        QVERIFY(!root.value(QLatin1String("description")).toString().trimmed().isEmpty());

        QString error;
        QVERIFY2(Project::validateJson(root, &error, false, ProjectCheckMode::Strict), qPrintable(error));
        Project project;
        QVERIFY2(loadProjectFile(path, project, &error), qPrintable(error));

        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("shot.png"));
        QProcess runtime;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        runtime.setProcessEnvironment(env);
        runtime.start(vtltest::programPath("VanteloRuntime"), {path, QStringLiteral("--screenshot"), png});
        QVERIFY(runtime.waitForFinished(30000));
        QCOMPARE(runtime.exitCode(), 0);
        QCOMPARE(QImage(png).size(), QSize(project.canvasWidth, project.canvasHeight));
    }

    // What an example's page says of itself is read whole: a label's text fits its box, in
    // the font the label gets.
    void exampleTextsFitTheirBoxes_data() { examples_data(); }
    void exampleTextsFitTheirBoxes()
    {
        QFETCH(QString, path);
        Project project;
        QString error;
        QVERIFY2(loadProjectFile(path, project, &error), qPrintable(error));
        RuntimeSurface surface;
        surface.loadPage(project, false);
        surface.show();
        QVERIFY(QTest::qWaitForWindowExposed(&surface));
        int labels = 0;
        for (const QPointer<HmiWidget> &widget : surface.widgets()) {
            auto *label = dynamic_cast<LabelWidget *>(widget.data());
            if (!label)
                continue;
            ++labels;
            const QLabel *text = label->label();
            const QFontMetrics metrics(text->font());
            const QRect room = text->contentsRect();
            QVERIFY2(metrics.horizontalAdvance(text->text()) <= room.width() && metrics.height() <= room.height(),
                     qPrintable(QStringLiteral("%1: \"%2\" needs %3 x %4 in %5 x %6")
                                    .arg(label->widgetId(), text->text())
                                    .arg(metrics.horizontalAdvance(text->text()))
                                    .arg(metrics.height())
                                    .arg(room.width())
                                    .arg(room.height())));
        }
        surface.clear();
        if (labels == 0)
            QSKIP("no label on this example's page");
    }

    // The device-free example: its own slave card answers its master card over 127.0.0.1,
    // and the simulated level moves without any device.
    void localDemoPollsItsOwnSlave()
    {
        const int port = vtltest::freeLoopbackPort();
        const Project project = exampleOnPort(QStringLiteral("local_demo.orvp"), 15020, port);
        RuntimeSurface surface;
        surface.loadPage(project, true);
        TcpConfigCardWidget *slave = card(surface, QStringLiteral("slave"));
        TcpConfigCardWidget *master = card(surface, QStringLiteral("master"));
        QVERIFY(slave && master);
        const double level = pointValue(surface, "Level");
        slave->toggleConnection();
        QTRY_COMPARE(slave->targetState(0), int(TcpConfigCardWidget::Connected));
        master->toggleConnection();
        QTRY_COMPARE(master->targetState(0), int(TcpConfigCardWidget::Connected));
        QTRY_COMPARE_WITH_TIMEOUT(pointValue(surface, "Flow"), 12.5, 10000);
        QTRY_VERIFY(pointValue(surface, "Level") != level);
        surface.clear();
    }

    // Started again right after a run that had a client, the slave listens on the same port
    // (the old connection's port still waits out its close); a port another program holds
    // is refused loudly instead of a slave that says it listens and does not.
    void boilerSlaveRestartsAndRefusesATakenPort()
    {
        const quint16 port = vtltest::freeLoopbackPort();
        {
            BoilerSlave first;
            QVERIFY(first.start(port));
            if (!first.firstLine().startsWith("boiler slave on 127.0.0.1:"))
                QSKIP("the pymodbus slave did not start");
            // A client served and still connected when the slave ends: the slave's side closes
            // first, and its end of the connection keeps the port in TIME_WAIT.
            QTcpSocket client;
            client.connectToHost(QHostAddress::LocalHost, port);
            QVERIFY(client.waitForConnected(3000));
            QVERIFY(readFirstRegister(client) >= 0);
            first.stop();
            QVERIFY(client.state() == QAbstractSocket::UnconnectedState || client.waitForDisconnected(3000));
        }
        BoilerSlave again;
        QVERIFY(again.start(port));
        QCOMPARE(again.firstLine(), QByteArray("boiler slave on 127.0.0.1:") + QByteArray::number(port));
        QVERIFY(readFirstRegister(port) >= 0);

        // Another program listening there: no claim to listen, an error and a failed exit.
        BoilerSlave second;
        QVERIFY(second.start(port));
        QVERIFY(second.process().waitForFinished(15000));
        QVERIFY(second.process().exitCode() != 0);
        QVERIFY(!second.process().readAllStandardOutput().contains("boiler slave on"));
        const QByteArray error = second.process().readAllStandardError();
        QVERIFY2(error.contains(QByteArray::number(port)), error.constData());
    }

    // The device-free demo's alarm list shows each alarm's message beside its name, on the
    // page as the Runtime lays it out, in both languages, with both alarms raised.
    void localDemoShowsTheAlarmMessages_data()
    {
        QTest::addColumn<bool>("english");
        QTest::newRow("Chinese") << false;
        QTest::newRow("English") << true;
    }
    void localDemoShowsTheAlarmMessages()
    {
        QFETCH(bool, english);
        std::unique_ptr<vtltest::EnglishTable> table;
        if (english)
            table = std::make_unique<vtltest::EnglishTable>();
        Project project;
        QString error;
        QVERIFY2(loadProjectFile(vtltest::sourcePath("examples/local_demo.orvp"), project, &error), qPrintable(error));
        RuntimeSurface surface;
        surface.loadPage(project, true);
        surface.resize(project.canvasWidth, project.canvasHeight);
        surface.show();
        QVERIFY(QTest::qWaitForWindowExposed(&surface));
        // A full tank raises both alarms (the temperature follows the level).
        ProjectData *data = surface.context()->projectData();
        QVERIFY(data->setParameter(QStringLiteral("Level"), QStringLiteral("95"), false, std::nullopt));
        data->recalculate();

        QTableWidget *alarms = surface.findChild<QTableWidget *>(QStringLiteral("alarmTable"));
        QVERIFY(alarms);
        QTRY_COMPARE(alarms->rowCount(), 2);
        QCoreApplication::processEvents();
        const int message = alarms->columnCount() - 1;
        QCOMPARE(alarms->item(0, message)->text().isEmpty(), false);
        // The message column starts inside the list and has room for a message.
        const int start = alarms->horizontalHeader()->sectionViewportPosition(message);
        const int room = alarms->viewport()->width() - start;
        const int needed = alarms->fontMetrics().horizontalAdvance(QStringLiteral("Temperature above 75 °C"));
        QVERIFY2(start >= 0 && room >= needed, qPrintable(QStringLiteral("message at %1, %2 px of %3").arg(start).arg(room).arg(needed)));
        surface.clear();
    }

    // The second example against the slave its script starts.
    void boilerPollsTheScriptsSlave()
    {
        const int port = vtltest::freeLoopbackPort();
        QProcess slaveScript;
        slaveScript.start(QStringLiteral("/usr/bin/python3"),
                          {vtltest::sourcePath("examples/boiler_slave.py"), QStringLiteral("--port"),
                           QString::number(port), QStringLiteral("--seconds"), QStringLiteral("30")});
        QVERIFY(slaveScript.waitForStarted());
        QVERIFY(slaveScript.waitForReadyRead(15000));
        if (!slaveScript.readAllStandardOutput().startsWith("boiler slave on 127.0.0.1:"))
            QSKIP("the pymodbus slave did not start");

        const Project project = exampleOnPort(QStringLiteral("boiler_modbus.orvp"), 5020, port);
        RuntimeSurface surface;
        surface.loadPage(project, true);
        TcpConfigCardWidget *plc = card(surface, QStringLiteral("plc"));
        QVERIFY(plc);
        plc->toggleConnection();
        QTRY_COMPARE(plc->targetState(0), int(TcpConfigCardWidget::Connected));
        QTRY_VERIFY_WITH_TIMEOUT(pointValue(surface, "WaterTemp") > 50.0, 10000);
        const double first = pointValue(surface, "WaterTemp");
        QTRY_VERIFY_WITH_TIMEOUT(pointValue(surface, "WaterTemp") != first, 5000);
        QVERIFY(pointValue(surface, "Pressure") > 1.0);
        surface.clear();
        slaveScript.kill();
        slaveScript.waitForFinished();
    }
};

QTEST_MAIN(TestExamples)
#include "tst_examples.moc"
