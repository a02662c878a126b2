// The example projects shipped in examples/: each passes the strict project check (the one
// an export applies), loads, and runs in the built Runtime long enough for a screenshot.
#include "core/project/project.h"
#include "runtime/hmi/cards/tcpcard.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/runtimesurface.h"
#include "runtime/projectdata.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include "kit/kittest.h"
#include "common/testpaths.h"

using namespace vtl;

namespace {

quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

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

    // The device-free example: its own slave card answers its master card over 127.0.0.1,
    // and the simulated level moves without any device.
    void localDemoPollsItsOwnSlave()
    {
        const int port = freePort();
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

    // The second example against the slave its script starts.
    void boilerPollsTheScriptsSlave()
    {
        const int port = freePort();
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
