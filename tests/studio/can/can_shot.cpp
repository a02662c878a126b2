// The CAN signal dialogs on the test fixture, for looking at by eye under Xvfb:
//   studio_can_shot [--theme light|dark] [--language zh_CN|en_US] [--view picker|editor|form|binding]
//                   [--size 1400x900] [--screenshot file.png]
// picker: the signal picker with a sample frame; editor: the signal editor; form: the
// editor's signal form over it; binding: the bit binding dialog with a field too long.
#include "core/project/project.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/spinbox.h"
#include "studio/can/canbitbinding.h"
#include "studio/can/cansignaldialog_p.h"
#include "tests/shotkit.h"
#include "common/testpaths.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QJsonArray>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

using namespace vtl;

namespace {

const QString kDbcPath = vtltest::sourcePath("tests/studio/can/data/signals.dbc");
// Brake takes bits 56 to 63, the last byte of an 8 byte frame, and shares ID 0x1A0 with the sample
// frame typed into the dialog below, whose last byte is 00.
const QString kSignals = QStringLiteral("0x1A0 Brake : 56|8@1+ (1,0) [0|100] \"%\"\n"
                                        "0x123 Pressure : 0|16@1+ (0.01,0) [0|600] \"bar\"");

QJsonObject cardProperties()
{
    // CAN0 has a name and CAN1 has none, so both forms of a connection's label can be looked at.
    return QJsonObject{{"title", "Powertrain"},
                       {"dbcFile", kDbcPath},
                       {"canSignals", kSignals},
                       {"canChannels", QJsonArray{QJsonObject{{"id", "CAN0"}, {"name", "Body"}},
                                                  QJsonObject{{"id", "CAN1"}}}}};
}

QJsonArray widgets()
{
    return QJsonArray{QJsonObject{{"id", "can1"}, {"type", "CanConfigCard"}, {"properties", cardProperties()}}};
}

// Without a file name nothing is written and that counts as success; a failed save ends with exit
// code 1. grab() paints the window together with its child widgets, so a dialog has to be a child
// of the window to be in the picture.
void saveCanAndQuit(QWidget &window, const QString &shot)
{
    const bool saved = shot.isEmpty() || window.grab().save(shot);
    QCoreApplication::exit(saved ? 0 : 1);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir config;
    // The directory is removed when config goes out of scope, so it has to live in main() for the
    // whole run.
    shotkit::keepSettingsIn(config);
    QCommandLineParser parser;
    shotkit::setUp(app, parser,
                   {{"view", "picker, editor, form or binding", "view", "picker"},
                    {"size", "window size", "WxH", "1400x900"}});

    QWidget window;
    const QStringList size = parser.value("size").split(QLatin1Char('x'));
    // value() gives an empty string for a missing part and toInt() then gives 0, so a size without
    // "x" asks for height 0 instead of reading past the list.
    window.resize(size.value(0).toInt(), size.value(1).toInt());
    window.show();
    const QString view = parser.value("view");
    const QString shot = parser.value("screenshot");

    if (view == QLatin1String("binding")) {
        CanSignalSource source = collectCanSignalSources(widgets(), DataRoute{"can1", "CAN0"}).value(0);
        // The field covers bits 64 to 71, which is byte 8, while a classic frame ends at bit 63;
        // this is what makes the problem line appear.
        const QJsonObject binding{{"canId", "0x201"}, {"canStartBit", 64}, {"canBitLength", 8},
                                  {"canByteOrder", "Intel"}};
        // Both timers have to be queued before editCanBitBinding(), which returns only once its
        // dialog has ended. This one types a sample and presses the yes button, so the refusal is
        // already showing when the picture is taken at 1500 ms.
        QTimer::singleShot(600, &window, [&window] {
            if (auto *d = window.findChild<AppDialog *>(QStringLiteral("canBitBindingDialog"))) {
                d->findChild<QLineEdit *>(QStringLiteral("canSignalSample"))->setText(QStringLiteral("201#0120"));
                d->yesButton()->click();
            }
        });
        QTimer::singleShot(1500, &window, [&window, shot] { saveCanAndQuit(window, shot); });
        editCanBitBinding(nullptr, binding, source, &window);
        return 0;
    }

    const bool editable = view != QLatin1String("picker");
    QList<CanSignalSource> sources;
    if (editable) {
        CanSignalSource source;
        // The editor gets a single source holding only the card's properties, with no card ID,
        // endpoint or label set.
        source.properties = cardProperties();
        sources << source;
    } else {
        sources = collectCanSignalSources(widgets(), DataRoute());
    }
    auto *dialog = new CanSignalDialog(nullptr, sources, DataRoute{"can1", "CAN0"}, QStringLiteral("Engine.Rpm"),
                                       editable, &window, 0, false, QString());
    dialog->show();
    // The ID in front of # also chooses the message, so the dialog shows the signals of 0x1A0 with
    // their values.
    dialog->findChild<QLineEdit *>(QStringLiteral("canSignalSample"))
        ->setText(QStringLiteral("1A0#E80350A01FF0FF00"));
    if (view == QLatin1String("form")) {
        // The form opens over the last row at 400 ms, well before the picture at 1500 ms. With the
        // dialog as context object, the timer is dropped if the dialog is destroyed first.
        QTimer::singleShot(400, dialog, [dialog] {
            auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("canSignalRows"));
            table->setCurrentCell(table->rowCount() - 1, 0);
            dialog->editSignal(table->rowCount() - 1);
        });
    }
    QTimer::singleShot(1500, &window, [&window, shot] { saveCanAndQuit(window, shot); });
    return app.exec();
}
