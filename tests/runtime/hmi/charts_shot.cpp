// The realtime chart (three live curves and a compare file) and two timing charts (a 16-bit
// status word and 20 per-channel bindings) on a running page, for looking at by eye:
//   runtime_hmi_charts_shot [--theme light|dark] [--screenshot file.png]
#include "core/common/message.h"
#include "core/project/project.h"
#include "kit/common/thememanager.h"
#include "runtime/commhub.h"
#include "runtime/hmi/charts/digitaltimingchartwidget.h"
#include "runtime/hmi/charts/realtimechartwidget.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgetregistry.h"
#include "runtime/projectdata.h"
#include "tests/shotkit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QGridLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cmath>

using namespace vtl;

namespace {

QJsonObject curve(QJsonObject props, int i, const QString &name, const QString &mode, const QString &key)
{
    props.insert(QStringLiteral("_curve_%1_name").arg(i), name);
    props.insert(QStringLiteral("_curve_%1_parseMode").arg(i), mode);
    props.insert(QStringLiteral("_curve_%1_key").arg(i), key);
    if (mode != QStringLiteral("工程数据点"))
        props.insert(QStringLiteral("_curve_%1_sourceCardId").arg(i), QStringLiteral("tcp"));
    return props;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const bool dark = shotkit::setUp(app, parser);

    RuntimeContext context;
    Project project;
    project.widgets = QJsonDocument::fromJson(
                          R"([{"id":"tcp","type":"TcpConfigCard","properties":{"defaultParser":"json"}}])")
                          .array();
    QJsonArray points;
    for (int i = 0; i < 20; ++i) {
        QJsonObject point;
        point.insert(QStringLiteral("name"), QStringLiteral("阀门%1").arg(i + 1));
        points.append(point);
    }
    QJsonObject logic;
    logic.insert(QStringLiteral("points"), points);
    project.logic = logic;
    QJsonObject bits;
    QJsonArray bitList;
    const char *names[] = {"Ready", "Running", "Fault", "Door open", "E-Stop", "Heater", "Pump", "Valve",
                           "Low level", "High level", "Remote", "Local", "Alarm", "Warning", "Reset", "Spare"};
    for (int i = 0; i < 16; ++i) {
        QJsonObject bit;
        bit.insert(QStringLiteral("name"), QString::fromLatin1(names[i]));
        bit.insert(QStringLiteral("color"), QColor::fromHsv((i * 37) % 360, 200, 220).name());
        bitList.append(bit);
    }
    bits.insert(QStringLiteral("width"), 16);
    bits.insert(QStringLiteral("bits"), bitList);
    QJsonObject profiles;
    profiles.insert(QStringLiteral("machine"), bits);
    context.loadProject(project);
    context.setBitProfiles(profiles);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Vantelo"));
    window.resize(1500, 900);
    shotkit::paintPageBackground(window, dark);
    auto *grid = new QGridLayout(&window);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setSpacing(12);

    QJsonObject chartProps;
    chartProps.insert(QStringLiteral("title"), QStringLiteral("反应釜温度与压力"));
    chartProps.insert(QStringLiteral("curveCount"), 3);
    chartProps.insert(QStringLiteral("displayPoints"), 300);
    chartProps = curve(chartProps, 0, QStringLiteral("温度"), QStringLiteral("键值匹配"), QStringLiteral("t"));
    chartProps = curve(chartProps, 1, QStringLiteral("压力"), QStringLiteral("键值匹配"), QStringLiteral("p"));
    chartProps = curve(chartProps, 2, QStringLiteral("流量"), QStringLiteral("键值匹配"), QStringLiteral("f"));
    auto *chart = static_cast<RealtimeChartWidget *>(createWidget(QStringLiteral("RealtimeChart"), chartProps, &window, QString()));
    grid->addWidget(chart, 0, 0, 1, 2);

    QJsonObject wordProps;
    wordProps.insert(QStringLiteral("title"), QStringLiteral("设备状态字"));
    wordProps.insert(QStringLiteral("bitProfile"), QStringLiteral("machine"));
    wordProps.insert(QStringLiteral("showTitle"), true);
    wordProps.insert(QStringLiteral("showValue"), true);
    auto *word = static_cast<DigitalTimingChartWidget *>(
        createWidget(QStringLiteral("DigitalTimingChart"), wordProps, &window, QString()));
    grid->addWidget(word, 1, 0);

    QJsonObject channelProps;
    channelProps.insert(QStringLiteral("title"), QStringLiteral("阀门逐路"));
    channelProps.insert(QStringLiteral("timingSource"), QStringLiteral("逐路绑定"));
    channelProps.insert(QStringLiteral("showTitle"), true);
    channelProps.insert(QStringLiteral("showValue"), true);
    channelProps.insert(QStringLiteral("curveCount"), 20);
    for (int i = 0; i < 20; ++i) {
        channelProps.insert(QStringLiteral("_curve_%1_parseMode").arg(i), QStringLiteral("工程数据点"));
        channelProps.insert(QStringLiteral("_curve_%1_key").arg(i), QStringLiteral("阀门%1").arg(i + 1));
    }
    auto *channels = static_cast<DigitalTimingChartWidget *>(
        createWidget(QStringLiteral("DigitalTimingChart"), channelProps, &window, QString()));
    grid->addWidget(channels, 1, 1);
    grid->setRowStretch(0, 1);
    grid->setRowStretch(1, 1);

    for (HmiWidget *w : {static_cast<HmiWidget *>(chart), static_cast<HmiWidget *>(word),
                         static_cast<HmiWidget *>(channels)}) {
        w->show();
        w->attachRuntime(&context);
    }
    context.setActive(true);
    word->setWindowSeconds(3);
    channels->setWindowSeconds(3);

    // A compare run recorded earlier, drawn dashed behind the live curves.
    QTemporaryDir dir;
    const QString comparePath = dir.filePath(QStringLiteral("上次.json"));
    {
        QJsonArray earlier;
        for (int k = 0; k < 400; ++k)
            earlier.append(60 + 18 * std::sin(k / 25.0 + 0.8));
        QJsonObject file;
        file.insert(QStringLiteral("温度"), earlier);
        QFile out(comparePath);
        if (out.open(QIODevice::WriteOnly))
            out.write(QJsonDocument(file).toJson());
    }
    chart->loadCompareCurve(comparePath);

    DataSource source;
    source.cardId = QStringLiteral("tcp");
    source.token = 1;
    for (int k = 0; k < 400; ++k) {
        Message m;
        m.set(QStringLiteral("t"), 62 + 20 * std::sin(k / 25.0));
        m.set(QStringLiteral("p"), 30 + 12 * std::cos(k / 40.0) + (k % 7) * 0.4);
        m.set(QStringLiteral("f"), 10 + 5 * std::sin(k / 9.0));
        Q_EMIT context.commHub()->messageReceived(m, source);
    }

    // The timing charts record live: a few seconds of changing inputs.
    int tick = 0;
    QTimer feed;
    feed.setInterval(40);
    QObject::connect(&feed, &QTimer::timeout, [&] {
        ++tick;
        const int wordValue = 0x0001 | ((tick / 6) % 2 ? 0x0002 : 0) | ((tick / 20) % 2 ? 0x0020 : 0)
            | ((tick / 3) % 2 ? 0x0040 : 0) | (tick > 40 && tick < 55 ? 0x1000 : 0) | (tick % 11 < 4 ? 0x0080 : 0);
        word->setValue(wordValue, BindingSpec());
        for (int i = 0; i < 20; ++i) {
            if ((tick + i) % (3 + i % 5) == 0)
                context.projectData()->setPointValue(QStringLiteral("阀门%1").arg(i + 1), ((tick + i) / (3 + i % 5)) % 2,
                                                     source, ProjectData::Valid, QDateTime(), QString());
        }
        context.projectData()->recalculate();
    });
    feed.start();
    window.show();

    shotkit::saveLater(parser, window, 3200);
    return app.exec();
}
