// The receive card, log box, send card, record table and slave register table on one
// running page, with some traffic fed by hand, for looking at by eye:
//   runtime_hmi_rxsend_shot [--theme light|dark] [--screenshot file.png]
#include "comm/modbus/modbusslave.h"
#include "core/common/message.h"
#include "core/project/project.h"
#include "kit/common/thememanager.h"
#include "kit/components/basic/checkbox.h"
#include "runtime/commhub.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/widgetregistry.h"
#include "runtime/hmi/widgets/datarecvcard.h"
#include "runtime/hmi/widgets/datasendcard.h"
#include "runtime/hmi/widgets/datatablewidget.h"
#include "runtime/hmi/widgets/logboxwidget.h"
#include "runtime/hmi/widgets/modbusslavetable.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPixmap>
#include <QTextEdit>
#include <QTimer>

using namespace vtl;

namespace {

// Feeds a page of widgets by emitting the CommHub's signals directly, so traffic shows up without
// a device. placeRxSend creates a widget, registers it with the shared RuntimeContext and attaches
// it, while src names the card that an event claims to come from. The order in main matters:
// project and slave are set up first, then the widgets are attached and the context made active,
// and only then are signals emitted, as a signal reaches only the slots connected at that moment.
HmiWidget *placeRxSend(const char *type, const QJsonObject &properties, QWidget *page, QRect r, RuntimeContext &context,
                       const char *id)
{
    HmiWidget *w = createWidget(QString::fromLatin1(type), properties, page, QString());
    w->setGeometry(r);
    context.addWidget(QString::fromLatin1(id), w);
    w->attachRuntime(&context);
    w->show();
    return w;
}

// The endpoint goes into subchannel, so src("plc") and src("plc", "COM3") name the same card with
// different subchannels.
DataSource src(const char *card, const char *endpoint = "")
{
    DataSource s;
    s.cardId = QString::fromUtf8(card);
    s.subchannel = QString::fromUtf8(endpoint);
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    // Options must be declared before process(), which ends the program with an error on one it
    // does not know.
    parser.addOption({QStringLiteral("theme"), QStringLiteral("light or dark"), QStringLiteral("theme"),
                      QStringLiteral("light")});
    parser.addOption({QStringLiteral("screenshot"), QStringLiteral("save and quit"), QStringLiteral("file")});
    parser.process(app);
    // Only the exact text "dark" selects the dark theme; another value, even "Dark", falls back to
    // light. Set before the widgets exist, so they are built under the chosen theme.
    SableQt::ThemeManager::instance()->setTheme(parser.value(QStringLiteral("theme")) == QLatin1String("dark")
                                                    ? SableQt::Theme::Dark
                                                    : SableQt::Theme::Light);

    RuntimeContext context;
    Project project;
    // The id "plc" ties things together: the first send card targets it and most of the events
    // below carry it.
    project.widgets =
        QJsonDocument::fromJson(R"([{"id":"plc","type":"TcpConfigCard","properties":{}}])").array();
    context.loadProject(project);
    // Holding registers 100 to 119, with three given a start value. They are chosen to be told
    // apart in the table's hexadecimal format: 1200 is 4B0, 255 is FF and 65535 is FFFF, the
    // largest a 16-bit register holds.
    ModbusSlave slave(ModbusSlaveSettings(),
                      modbusRegisterImageFromCard({{"slaveHrStart", 100}, {"slaveHrCount", 20},
                                                   {"slaveInit", "hr100=1200\nhr101=255\nhr103=65535"}}));
    // Must match the sourceCardId of the register table placed below.
    context.commHub()->addSlave(&slave, QStringLiteral("slave"));

    // Declared after the context, so the page and its child widgets are destroyed first, while the
    // context they are attached to still exists.
    QWidget page;
    page.resize(1180, 640);
    page.setAutoFillBackground(true);
    // static_cast checks nothing at run time, so the type name and the class must be a pair that
    // the registry really produces.
    auto *recv = static_cast<DataRecvCardWidget *>(
        placeRxSend("DataRecvCard", {{"title", "接收 · 产线 2"}}, &page, {20, 20, 560, 300}, context, "recv"));
    auto *log = static_cast<LogBoxWidget *>(placeRxSend("LogBox", {}, &page, {600, 20, 560, 300}, context, "log"));
    placeRxSend("DataSendCard", {{"commandTargetId", "plc"}, {"placeholder", "输入命令，例如 START"}}, &page,
                {20, 340, 380, 140}, context, "send");
    placeRxSend("DataSendCard", {{"commandMode", "HEX"}, {"frameHeader", "AA 55"}, {"sendIntervalMs", 500}}, &page,
                {20, 490, 380, 140}, context, "sendHex");
    // The field names must equal those appended to the messages below, temp and state; "@time" is
    // not among the message fields.
    auto *table = static_cast<DataTableWidget *>(
        placeRxSend("DataTable",
                    {{"recordMode", "逐行记录"},
                     {"recordColumns", QJsonArray{QJsonObject{{"field", "@time"}, {"label", ""}},
                                                  QJsonObject{{"field", "temp"}, {"label", "温度"}},
                                                  QJsonObject{{"field", "state"}, {"label", "状态"}}}}},
                    &page, {420, 340, 420, 290}, context, "table"));
    placeRxSend("ModbusSlaveTable", {{"sourceCardId", "slave"}, {"displayFormat", "十六进制"}}, &page, {860, 340, 300, 290},
                context, "slaveTable");
    context.setActive(true);

    CommHub *hub = context.commHub();
    recv->wireBytesBox()->setChecked(true);
    Q_EMIT hub->linkConnected(QStringLiteral("192.168.1.20:502"), src("plc"));
    Q_EMIT hub->rawReceived("TEMP=21.5;STATE=RUN\r\n", src("plc"));
    Q_EMIT hub->bytesSent("READ ALL\r\n", src("plc"));
    // The raw event has 7 bytes and the wire event after it the first 6 of them, without the
    // trailing ff.
    Q_EMIT hub->rawReceived(QByteArray::fromHex("aa5501020304ff"), src("plc", "COM3"));
    Q_EMIT hub->wireReceived(QByteArray::fromHex("aa5501020304"), src("plc", "COM3"));
    // The counts are filled in by hand and must follow the bytes: aa 55 09 08 07 makes 5.
    FrameNotice notice;
    notice.reason = FrameNotice::ChecksumMismatch;
    notice.bytes = QByteArray::fromHex("aa55090807");
    notice.byteCount = 5;
    notice.declaredLength = 5;
    Q_EMIT hub->frameRejected(notice, src("plc", "COM3"));
    Q_EMIT hub->linkError(QStringLiteral("读取超时"), src("plc", "COM3"));
    Q_EMIT hub->slaveLog(QStringLiteral("从站 1 写 hr101 = 255"), QStringLiteral("sent"), src("slave"));
    // The text holds markup characters on purpose: shown as rich text without escaping, <CRC>
    // would vanish as a tag.
    Q_EMIT hub->linkWarning(QStringLiteral("校验错误 <CRC> & 重试"), src("plc"));
    // Six messages with temp from 21.5 to 22.75. i % 3 is 0 for i = 0 and 3, so those two carry
    // the IDLE text, which contains a comma and double quotes; the other four carry RUN.
    for (int i = 0; i < 6; ++i) {
        Message m;
        m.append(QStringLiteral("temp"), 21.5 + i * 0.25);
        m.append(QStringLiteral("state"), i % 3 ? QStringLiteral("RUN") : QStringLiteral("IDLE, \"manual\""));
        Q_EMIT hub->messageReceived(m, src("plc"));
    }
    // Has to follow the last emit, as it cannot cover events that arrive after it.
    recv->flushPending();
    Q_UNUSED(log);
    Q_UNUSED(table);
    page.show();

    if (parser.isSet(QStringLiteral("screenshot"))) {
        const QString file = parser.value(QStringLiteral("screenshot"));
        QTimer::singleShot(400, &app, [&] {
            page.grab().save(file);
            app.quit();
        });
    }
    const int code = app.exec();
    // Deactivates while the widgets and the slave still exist; they are destroyed when main
    // returns.
    context.setActive(false);
    return code;
}
