// The CAN signal dialogs on a large DBC file (offscreen):
//   1. reading the file once, then the cache hit on the unchanged file (one file check);
//   2. opening the signal picker on it: built, and to its first painted frame; the first
//      opening builds the signal set, the next ones share it, a new inline text builds its own;
//   3. one search keystroke and its refilled lists.
//   bench_cansignals [message count] [signals per message]
#include "bench/benchutil.h"
#include "core/common/atomicfile.h"
#include "kit/components/edit/lineedit.h"
#include "studio/can/cansignaldialog_p.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <cstdio>

using namespace vtl;

namespace {

// Messages with long names and units, so that the file weighs what a vehicle's DBC does.
QByteArray generatedDbc(int messages, int perMessage)
{
    QByteArray text = "VERSION \"\"\n\nNS_ :\n\nBS_:\n\nBU_: Gateway Display\n\n";
    for (int m = 0; m < messages; ++m) {
        // With the default counts the first 1500 messages get standard ids 0x100 to 0x6DB, which
        // stay inside 11 bits. The rest are extended, which a DBC marks by setting bit 31 of the
        // written id: message 1500 becomes 0x98FF05DC. That value is negative as an int, so the
        // next line casts back to quint32 before printing it.
        const int id = m < 1500 ? 0x100 + m : int(0x80000000u | (0x18FF0000u + quint32(m)));
        text += "BO_ " + QByteArray::number(quint32(id)) + " VehicleMessage_" + QByteArray::number(m) + ": 8 Gateway\n";
        for (int s = 0; s < perMessage; ++s) {
            // Each signal is 6 bits wide and starts where the previous one ends. The default ten
            // start at bits 0, 6 and so on to 54, so the last ends at bit 59, inside the 8-byte
            // frame and without overlap.
            text += " SG_ Signal_" + QByteArray::number(m) + "_" + QByteArray::number(s) + "_TemperatureOrPressure : "
                    + QByteArray::number((s * 6) % 64) + "|6@1+ (0.125,-40) [-40|150.5] \"degC_or_kPa_units\" "
                    + "Display,Gateway\n";
        }
        text += "\n";
    }
    return text;
}

// Nanoseconds keep the fraction that elapsed() would cut off. The timer runs on, so two readings
// without a restart between them are cumulative.
double milliseconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the QApplication constructor, which picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int messages = argc > 1 ? QByteArray(argv[1]).toInt() : 2000;
    const int perMessage = argc > 2 ? QByteArray(argv[2]).toInt() : 10;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vehicle.dbc"));
    if (!vtl::writeFileAtomically(path, generatedDbc(messages, perMessage)))
        return 1;
    std::printf("DBC: %d messages, %d signals, %.2f MB\n", messages, messages * perMessage,
                double(QFileInfo(path).size()) / 1e6);

    QElapsedTimer timer;
    timer.start();
    QString error;
    const QSharedPointer<const CanDatabase> first = loadCanDatabase(nullptr, path, &error);
    std::printf("first read and parse: %.1f ms %s\n", milliseconds(timer), qPrintable(error));
    // Comparing the pointers proves that each call returned the very same database object; a fresh
    // parse would abort the run instead of being timed as a hit.
    const bench::Timing hits = bench::timeRounds(1.0, [&] {
        if (loadCanDatabase(nullptr, path) != first)
            std::abort();
    });
    std::printf("cache hit on the unchanged file: %.1f us per call (%lld calls)\n",
                hits.seconds / double(hits.rounds) * 1e6, hits.rounds);

    timer.restart();
    const std::optional<CanSignalSet> set = buildCanSignalSet(first, QString());
    std::printf("building its signal set (once per database and inline text): %.1f ms\n", milliseconds(timer));
    QWidget window;
    window.resize(1400, 900);
    window.show();
    struct Opening
    {
        const char *what;
        QString signalText;
        QString preselect;
    };
    // Id 7FF lies above the highest standard id generated, 0x6DB.
    const QString inlineText = QStringLiteral("7FF Extra : 0|8@1+");
    // The order matters: the repeats follow an opening with the same text, and the last entry
    // reuses the inline text so that only the preselection is new. Its signal exists only with at
    // least 2000 messages of ten signals.
    const Opening openings[] = {
        {"first", QString(), QString()},
        {"again", QString(), QString()},
        {"again", QString(), QString()},
        {"new inline text", inlineText, QString()},
        {"a signal preselected", inlineText, QStringLiteral("VehicleMessage_1999.Signal_1999_9_TemperatureOrPressure")},
    };
    for (int round = 0; round < int(std::size(openings)); ++round) {
        const Opening &opening = openings[round];
        const QJsonObject properties{{"dbcFile", path}, {"canSignals", opening.signalText}};
        const QJsonArray widgets{QJsonObject{{"id", "can1"}, {"type", "CanConfigCard"}, {"properties", properties}}};
        timer.restart();
        auto *dialog = new CanSignalDialog(nullptr, collectCanSignalSources(widgets, DataRoute()), DataRoute(),
                                           opening.preselect, false, &window, 0, false, QString());
        const double built = milliseconds(timer);
        dialog->show();
        // grab() renders the dialog at once, without waiting for the event loop to deliver a
        // paint. The timer was not restarted, so this figure includes the building time.
        dialog->grab();
        const double opened = milliseconds(timer);

        auto *search = dialog->findChild<SableQt::LineEdit *>(QStringLiteral("canSignalSearch"));
        timer.restart();
        search->setText(QStringLiteral("Signal_1999_"));
        dialog->grab();
        const double keystroke = milliseconds(timer);
        // Read after the keystroke time is taken, so counting the keys is not part of it.
        const int shown = int(dialog->shownKeys().size());
        timer.restart();
        // One character shorter, as after a backspace. With the default file both texts occur in
        // the names of the same ten signals.
        search->setText(QStringLiteral("Signal_1999"));
        dialog->grab();
        const double wider = milliseconds(timer);
        timer.restart();
        search->clear();
        dialog->grab();
        const double cleared = milliseconds(timer);
        std::printf("round %d (%s): built %.1f ms, to first frame %.1f ms, keystroke %.1f ms (%d shown), "
                    "back a letter %.1f ms, cleared %.1f ms\n",
                    round + 1, opening.what, built, opened, keystroke, shown, wider, cleared);
        // The window is the parent and would keep every dialog until the end of main; deleting it
        // here lets each round start with none open.
        delete dialog;
    }
    return 0;
}
