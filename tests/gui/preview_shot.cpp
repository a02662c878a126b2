// The receive and packet previews over a plain window, for looking at by eye:
//   gui_preview_shot [--theme light|dark]
//                    [--dialog hex|group|text|modbus|coils|can|remote|framing|coverage|sendfields]
//                    [--screenshot file.png]
#include "core/can/candatabase.h"
#include "core/can/canframe.h"
#include "core/can/cansignalset.h"
#include "core/common/datasource.h"
#include "core/command/commandencoder.h"
#include "core/common/message.h"
#include "core/parsing/hexframeformat.h"
#include "core/parsing/parser.h"
#include "gui/appdialog.h"
#include "gui/frame/bitmapview.h"
#include "gui/frame/framebytesview.h"
#include "gui/frame/framecoverage.h"
#include "gui/frame/framediagram.h"
#include "gui/frame/receiveframingform.h"
#include "gui/frame/sendframefields.h"
#include "gui/language.h"
#include "gui/preview/canpacketpreview.h"
#include "gui/preview/hexframepreview.h"
#include "gui/preview/modbuspacketpreview.h"
#include "gui/preview/parsepreview.h"
#include "kit/common/thememanager.h"
#include "kit/components/basic/label.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/navigation/pivot.h"
#include "tests/shotkit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFormLayout>
#include <QJsonArray>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

using namespace vtl;

namespace {

// Describes the sample frame the hex previews share, with match as the value expected at byte 3.
// Field offsets count from byte 2, just after the header. In AA55 05 01 00FA 03E8 011D 0D, len is
// 05, kind is 01, temperature is 00FA (250) and pressure is 03E8 (1000). The length 5 covers kind,
// temperature and pressure: 1 + 2 + 2 bytes. The checksum and the footer follow.
QJsonObject hexFormat(const QString &match)
{
    return QJsonObject{{"header", "AA55"},     {"footer", "0D"},       {"lengthOffset", 2},
                       {"lengthSize", 1},       {"lengthCovers", "数据"}, {"checksum", "CRC16-Modbus"},
                       {"checksumStart", 2},    {"matchBytes", match},  {"matchOffset", 3},
                       {"fields", QJsonArray{QJsonArray{"len", 0, 1, "uint8"}, QJsonArray{"kind", 1, 1, "uint8"},
                                             QJsonArray{"temperature", 2, 2, "int16"},
                                             QJsonArray{"pressure", 4, 2, "uint16"}}}};
}

DataSource source(const QString &card, const QString &endpoint)
{
    DataSource s;
    s.cardId = card;
    s.subchannel = endpoint;
    return s;
}

// Late starts at bit 56, which is byte 7, so a frame with fewer than eight bytes does not reach
// it. Gear is in Motorola order (@0) and starts at the top bit of byte 3; the other signals are in
// Intel order.
const char kDbc[] = "VERSION \"\"\n\nNS_ :\n\nBS_:\n\nBU_: ECU\n\n"
                    "BO_ 291 Engine: 8 ECU\n"
                    " SG_ Speed : 0|16@1+ (0.1,0) [0|6553.5] \"km/h\" ECU\n"
                    " SG_ Temp : 16|8@1- (1,-40) [-168|87] \"C\" ECU\n"
                    " SG_ Gear : 31|4@0+ (1,0) [0|15] \"\" ECU\n"
                    " SG_ Late : 56|8@1+ (1,0) [0|255] \"\" ECU\n";

// A panel on the window for the widgets that are not dialogs of their own.
QWidget *previewPanel(QWidget *window)
{
    auto *area = new QWidget(window);
    // Leaves a margin of 24 on each side of the 1200 by 860 window: 1200 - 48 = 1152 and 860 - 48
    // = 812.
    area->setGeometry(24, 24, 1152, 812);
    // A child added to a window already on screen stays hidden until it is shown itself.
    area->show();
    return area;
}

void showFramingForm(QWidget *window)
{
    QWidget *area = previewPanel(window);
    auto *outer = new QVBoxLayout(area);
    auto *form = new QFormLayout;
    outer->addLayout(form);
    outer->addStretch(1);
    // Shared by the reading and the writing callback, each holding its own reference, so the
    // configuration outlives this function for as long as the form keeps them.
    auto config = std::make_shared<QJsonObject>(hexFormat("01"));
    config->insert("idleTimeout", 0);
    QHash<QString, QWidget *> editors;
    // The row callback captures locals by reference, so it may run only during this call. It also
    // fills editors, which the steps below read.
    buildFramingForm(
        area, [config] { return *config; }, [config](const QJsonObject &c, const QString &) { *config = c; },
        [&](const QString &key, const QString &label, QWidget *editor, const QString &) {
            auto *text = new SableQt::BodyLabel(area);
            text->setText(label);
            form->addRow(text, editor);
            editors.insert(key, editor);
        },
        true, u"");
    // Has to follow the building of the form, since rows are found through their editors; a key
    // without an editor is passed over.
    applyFramingRowVisibility(LinkParser::Format{"hex", *config}, [&](const QString &key, bool visible) {
        if (QWidget *editor = editors.value(key))
            form->setRowVisible(editor, visible);
    });
    form->addRow(QString(), checksumHelpLabel(qobject_cast<SableQt::ComboBox *>(editors.value("checksum")), area));
}

void showCoverage(QWidget *window)
{
    QWidget *area = previewPanel(window);
    auto *layout = new QVBoxLayout(area);
    const QJsonObject config = hexFormat("01");
    const std::optional<HexFrameFormat> format = readHexFrameFormat(config);
    CommandEncoder::BinaryFrameLayout frameLayout;
    frameLayout.frame = format->layout();
    const QByteArray bytes = QByteArray::fromHex("AA55050100FA03E8011D0D");
    // Starts with the parts that belong to the frame itself; the loop below adds the named fields.
    // The 2 it adds turns a field offset into a frame offset: temperature, at 2 with length 2,
    // takes bytes 4 and 5.
    QList<FramePart> parts = framePartKinds(frameLayout, bytes.size());
    int tint = 0;
    for (const HexField &field : format->fields)
        parts.append({field.name, field.name, 2 + field.offset, field.length, FramePartKind::Field, tint++});
    for (const bool bits : {false, true}) {
        auto *diagram = new FrameDiagram(area);
        diagram->bytesView()->setFrame(bytes, parts, frameLayout);
        // Selects by the field name used as the part's key, so the parts must have been set
        // before.
        diagram->bytesView()->selectPart("temperature");
        if (bits)
            diagram->modeSelector()->setCurrentItem("bits");
        layout->addWidget(diagram);
    }
    auto *coverage = new FrameCoveragePreview(area);
    coverage->showFrame(bytes, frameLayout, QByteArray::fromHex("1D00"));
    layout->addWidget(coverage);
    layout->addStretch(1);
}

void showSendFields(QWidget *window)
{
    // The match is left empty. The values passed to the editor cover temperature, the required
    // field, and pressure; kind is absent there and has its default 1 in the template.
    QJsonObject config = hexFormat(QString());
    config.insert("sendDefaults", QJsonObject{{"kind", "1"}});
    config.insert("sendRequiredFields", QJsonArray{"temperature"});
    const QJsonObject templates{
        {"t1", QJsonObject{{"name", "状态帧 <A&B>"}, {"parser", "hex"}, {"parserConfig", config}, {"sample", ""}}}};
    const QJsonObject properties{{"commandMode", "HEX"}, {"sendFrameTemplateId", "t1"}};
    // Deferred to the first turn of the event loop, so main gets to saveLater and exec before the
    // editor opens. The objects are captured by value because this function has returned by then,
    // and the window as context cancels the call if it is destroyed first.
    QTimer::singleShot(0, window, [window, templates, properties] {
        editSendFrameFields(properties, templates, QJsonObject{{"temperature", "215"}, {"pressure", "1013"}}, window,
                            SendFrameAction::SendOnce);
    });
}

} // namespace

// Opens the preview named by --dialog over one window that serves as parent to them all. An
// unrecognised name ends in the last branch, the same hex frame preview as the default.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    shotkit::setUp(app, parser,
                   {{"dialog", "hex, group, text, modbus, coils, can, remote, framing, coverage, sendfields or plain",
                     "name", "hex"}});

    QWidget window;
    shotkit::showWindow(window, QSize(1200, 860));

    const QString which = parser.value("dialog");
    // Both callbacks discard what they get, so saving in a preview changes nothing outside it.
    const auto save = [](QJsonObject, QString) {};
    const auto saveKey = [](const QString &, bool) {};
    if (which == "framing") {
        showFramingForm(&window);
    } else if (which == "coverage") {
        showCoverage(&window);
    } else if (which == "sendfields") {
        showSendFields(&window);
    } else if (which == "group") {
        // The two templates differ in their match bytes. The frame below carries 02 at byte 3, so
        // it is the alarm template that fits.
        QJsonObject first{{"id", "status"}, {"name", "状态帧"}, {"parser", "hex"}, {"parserConfig", hexFormat("01")}};
        QJsonObject second{{"id", "alarm"}, {"name", "报警帧"}, {"parser", "hex"}, {"parserConfig", hexFormat("02")}};
        openHexGroupPreview(QJsonObject{{"templates", QJsonArray{first, second}}}, &window, saveKey,
                            QByteArray::fromHex("AA55050200FA03E801590D"));
    } else if (which == "text") {
        showTextParsePreview(QJsonObject(), &window,
                             QStringLiteral("{\"device\": \"boiler<1>\", \"temp\": 71.5, \"alarm\": {\"code\": 3, \"on\": true}}"),
                             saveKey);
    } else if (which == "modbus") {
        // A Modbus reply does not carry its start address, so it is supplied here. In the frame,
        // 01 is the unit, 03 the function and 04 the byte count; 000A and 000B are the values 10
        // and 11 given for hr100 and hr101.
        Message decoded;
        decoded.set("start", 100);
        decoded.set("hr100", 10);
        decoded.set("hr101", 11);
        showModbusPacketPreview(QByteArray::fromHex("010304000A000B9BF6"), "modbus", false, decoded,
                                source("rtu1", "COM3"), &window, save);
    } else if (which == "coils") {
        // Ten coils from 20 to 29 fill one data byte and two bits of the next, hence the byte
        // count 02 in the reply.
        Message decoded;
        decoded.set("start", 20);
        for (int i = 0; i < 10; ++i)
            decoded.set(QStringLiteral("co%1").arg(20 + i), 0);
        showModbusPacketPreview(QByteArray::fromHex("0101024D03CCAD"), "modbus", false, decoded,
                                source("rtu1", "COM3"), &window, save);
    } else if (which == "can" || which == "remote") {
        const std::optional<CanDatabase> db = parseDbc(QByteArray(kDbc));
        const std::optional<CanSignalSet> set =
            buildCanSignalSet(QSharedPointer<const CanDatabase>::create(*db), QString());
        CanFrame frame;
        // 0x123 is 291, the message id in kDbc; with another id the frame would not belong to
        // Engine.
        frame.id = 0x123;
        // The first two bytes give Speed 0x03E8 = 1000, times 0.1 = 100 km/h. Then 0x50 = 80 less
        // 40 gives Temp 40, and the high half of 0xA0 gives Gear 10. Six bytes leave Late outside
        // the frame.
        frame.data = QByteArray::fromHex(which == "can" ? "E80350A00000" : "0000000000000000");
        frame.remote = which == "remote";
        showCanPacketPreview(frame, std::make_shared<const CanSignalSet>(*set), source("can1", "CAN0"), &window,
                             save);
    } else if (which == "plain") {
        // The bare application dialog with both buttons.
        auto *dialog = new AppDialog(QStringLiteral("确认下发"), &window);
        dialog->setContentSize(QSize(480, 200));
        dialog->show();
    } else {
        openHexFramePreview(hexFormat("01"), &window, QByteArray::fromHex("AA55050100FA03E8011D0D"), saveKey,
                            QStringLiteral("状态帧"));
    }

    shotkit::saveLater(parser, window, 800);
    return app.exec();
}
