// The Studio's command previews and connection choosers under load (offscreen):
//   1. one keystroke in the send preview of a CAN signal command with 20 inputs, tried
//      against 8 CAN connections that share a 500-message DBC: the preview text alone, and
//      the whole dialog round (field text set, output rendered);
//   2. filling the connection chooser from a widget tree of 2,000 widgets, a refill with
//      an unchanged route, and listing the sub-channels of every card.
//   bench_sendpreview [keystrokes]
#include "core/can/candatabase.h"
#include "core/project/connectionrouting.h"
#include "core/project/project.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/edit/textedit.h"
#include "studio/designer/canvasitem.h"
#include "studio/previews/commandpreview.h"
#include "studio/previews/connectionchoices.h"
#include "studio/previews/connectionsourceedit.h"
#include "studio/previews/sendpreviewdialog.h"
#include "bench/benchutil.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QScrollArea>
#include <cstdio>

using namespace vtl;

namespace {

// The signal count is bound by the 8-byte frame: signals are 3 bits wide and packed without gaps,
// so 20 of them use bits 0 to 59 of 64. A count of 21 still fits with 63 bits, while 22 would need
// 66.
constexpr int kInputs = 20;
constexpr int kSources = 8;
constexpr int kMessages = 500;
constexpr int kTreeWidgets = 2000;

// Message 0 ("Target") carries the 20 three-bit signals the command writes; the others
// four signals each, so that look-ups run against a database of realistic size.
QByteArray generatedDbc()
{
    // Every look-up by name or id stays unambiguous, because message ids run from 256 to 755 and
    // both message and signal names carry their index.
    QByteArray dbc = "VERSION \"\"\n\nNS_ :\n\nBS_:\n\nBU_: HMI ECU\n\n";
    dbc += "BO_ 256 Target: 8 HMI\n";
    for (int s = 0; s < kInputs; ++s)
        dbc += QStringLiteral(" SG_ S%1 : %2|3@1+ (1,0) [0|7] \"\" ECU\n").arg(s).arg(s * 3).toLatin1();
    for (int m = 1; m < kMessages; ++m) {
        dbc += QStringLiteral("\nBO_ %1 Msg%2: 8 ECU\n").arg(256 + m).arg(m).toLatin1();
        // Four 16-bit signals start at bits 0, 16, 32 and 48 and fill the 8 bytes exactly. The
        // upper limit follows from the scale: 65535 * 0.1 = 6553.5.
        for (int s = 0; s < 4; ++s)
            dbc += QStringLiteral(" SG_ M%1_%2 : %3|16@1+ (0.1,0) [0|6553.5] \"\" HMI\n").arg(m).arg(s).arg(s * 16).toLatin1();
    }
    return dbc;
}

// Parses the database and builds the signal set once, then assigns that one set to each source, so
// the set-up cost does not grow with the number of connections. Failure in either step ends the
// program, since no figure would mean anything without the database.
QList<CanPreviewSource> sources()
{
    QString error;
    std::optional<CanDatabase> db = parseDbc(generatedDbc(), &error);
    if (!db)
        qFatal("generated DBC: %s", qPrintable(error));
    const auto shared = QSharedPointer<const CanDatabase>::create(std::move(*db));
    const std::optional<CanSignalSet> set = buildCanSignalSet(shared, QString(), &error);
    if (!set)
        qFatal("signal set: %s", qPrintable(error));
    QList<CanPreviewSource> out;
    for (int i = 0; i < kSources; ++i) {
        CanPreviewSource s;
        // Two channels go to each card: i = 5 gives can2 with CAN1, so the 8 sources are 4 cards
        // with distinct card and channel pairs.
        s.cardId = QStringLiteral("can%1").arg(i / 2);
        s.channel = QStringLiteral("CAN%1").arg(i % 2);
        s.signalSet = set;
        s.canFd = false;
        out.append(s);
    }
    return out;
}

// Ties three numberings together: input box0 feeds variable p1, which is written to signal S0, and
// so on up to box19, p20 and S19. The input ids must match the keys of samples(), and the signal
// names those of the generated message.
QJsonObject canCommand()
{
    QStringList assignments;
    QJsonArray inputs;
    for (int i = 0; i < kInputs; ++i) {
        assignments.append(QStringLiteral("S%1={p%2}").arg(i).arg(i + 1));
        inputs.append(QJsonObject{{"inputId", QStringLiteral("box%1").arg(i)}, {"variable", QStringLiteral("p%1").arg(i + 1)}});
    }
    return QJsonObject{{"commandMode", "CAN"}, {"canId", "Target"}, {"commandTemplate", assignments.join(',')},
                       {"commandInputs", inputs}};
}

QMap<QString, CommandInputSample> samples()
{
    QMap<QString, CommandInputSample> map;
    // The range 0 to 7 is what an unsigned 3-bit signal can hold. The keystroke loops also enter
    // 8, so the out-of-range setting matters to the measured work.
    const InputRule rule(QJsonObject{{"inputType", "integer"}, {"inputMin", 0}, {"inputMax", 7}, {"outOfRange", "clamp"}});
    for (int i = 0; i < kInputs; ++i)
        map.insert(QStringLiteral("box%1").arg(i), CommandInputSample{QVariant(i % 8), QStringLiteral("输入 %1").arg(i), rule});
    return map;
}

// Takes the vector by value because sorting must not disturb the caller's order of measurement.
// The result is a measured value, never an interpolated one; p is expected between 0 and 1.
double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // Rounds to the nearest rank: with 400 values, p = 0.95 gives 0.95 * 399 + 0.5 = 379.55, hence
    // index 379, and p = 1 gives the last one, 399. The min keeps the index inside the vector.
    const size_t index = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[index];
}

// The goal is only printed beside the figures; missing it does not change the exit code.
void report(const char *what, const std::vector<double> &ms, const char *goal)
{
    std::printf("%-58s p50 %7.3f ms  p95 %7.3f ms  max %7.3f ms   goal: %s\n", what, percentile(ms, 0.5),
                percentile(ms, 0.95), percentile(ms, 1.0), goal);
}

// Pages of ordinary widgets with connection cards of every kind among them.
QJsonArray bigTree()
{
    static const char *const plain[] = {"Label", "NumericDisplay", "LEDIndicator", "PushButton", "Slider"};
    QJsonArray pages;
    int made = 0;
    int page = 0;
    // The count includes the pages themselves: 99 children and their GroupBox make 100, so 2,000
    // widgets come out as 20 pages. The inner test on made + 1 keeps one place free for the page,
    // so the total is not exceeded.
    while (made < kTreeWidgets) {
        QJsonArray children;
        for (int i = 0; i < 99 && made + 1 < kTreeWidgets; ++i, ++made) {
            // The page number is part of the id because the child index starts again at 0 on each
            // page.
            const QString id = QStringLiteral("p%1w%2").arg(page).arg(i);
            const auto card = [&](const char *suffix, const char *type, const QJsonObject &properties) {
                children.append(QJsonObject{{"id", QString(id + QLatin1String(suffix))},
                                            {"type", QLatin1String(type)},
                                            {"properties", properties}});
            };
            const QJsonArray channels{QJsonObject{{"id", "CAN0"}}, QJsonObject{{"id", "CAN1"}}};
            // Each of the four card kinds appears 4 times a page, for example TCP at 0, 25, 50 and
            // 75, which leaves 83 plain widgets. The cards take indices divisible by 5, so "Label"
            // is reached only at 20, 45, 70 and 95.
            if (i % 25 == 0) {
                card("tcp", "TcpConfigCard", QJsonObject{{"defaultMode", "服务端"}});
            } else if (i % 25 == 5) {
                card("mqtt", "MqttConfigCard", QJsonObject());
            } else if (i % 25 == 10) {
                card("can", "CanConfigCard", QJsonObject{{"canChannels", channels}});
            } else if (i % 25 == 15) {
                card("mb", "SerialConfigCard", QJsonObject{{"defaultParser", "modbus"}});
            } else {
                children.append(QJsonObject{{"id", id}, {"type", QString::fromLatin1(plain[i % 5])}});
            }
        }
        // The page is built after its children because the JSON object takes the array's value as
        // it is now; later appends would not reach it.
        pages.append(QJsonObject{{"id", QStringLiteral("page%1").arg(page)}, {"type", "GroupBox"}, {"children", children}});
        ++made;
        ++page;
    }
    return pages;
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before the QApplication is constructed, which is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // At least 20 keystrokes, so that each input is changed at least once. An argument that is not
    // a number reads as 0 and ends up at 20 too.
    const int keystrokes = argc > 1 ? std::max(20, atoi(argv[1])) : 400;

    // 1. Preview per keystroke.
    const QList<CanPreviewSource> can = sources();
    const QJsonObject command = canCommand();
    QMap<QString, CommandInputSample> map = samples();
    {
        const QString first = previewInputCommand(command, can, map, true, nullptr, {});
        if (!first.contains(QStringLiteral("本次写入")))
            qFatal("the preview does not encode: %s", qPrintable(first.left(300)));
    }
    std::vector<double> direct;
    QElapsedTimer timer;
    for (int k = 0; k < keystrokes; ++k) {
        // Walks through the inputs in turn. An input comes round again after 20 steps, and 20 % 9
        // = 2, so its value differs from the one set on the visit before. The edit of the map
        // happens before the timer starts and is not counted.
        map[QStringLiteral("box%1").arg(k % kInputs)].value = QString::number(k % 9);
        timer.start();
        const QString text = previewInputCommand(command, can, map, true, nullptr, {});
        direct.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (text.isEmpty())
            qFatal("empty preview");
    }
    report("preview text, 20 inputs, 8 CAN sources, 500-message DBC", direct, "p95 under 10 ms");

    QWidget window;
    window.resize(900, 700);
    window.show();
    const CanvasItem item(QStringLiteral("PushButton"), command, QStringLiteral("b"), QString());
    SendTargetText target;
    target.text = QStringLiteral("目标连接 can0");
    // Gets fresh samples because the loop above has altered its own map. The call has to return
    // with the dialog still open under the window, as the look-ups by object name below depend on
    // that.
    openSendPreview(item, can, target, samples(), &window, command, {}, {});
    auto *area = window.findChild<QScrollArea *>(QStringLiteral("commandPreviewInputs"));
    auto *output = window.findChild<SableQt::PlainTextEdit *>(QStringLiteral("commandPreviewOutput"));
    // A missing scroll area gives an empty list, so the check that follows reports it instead of a
    // null pointer being used.
    const QList<SableQt::LineEdit *> fields = area ? area->findChildren<SableQt::LineEdit *>() : QList<SableQt::LineEdit *>();
    if (fields.size() != kInputs || !output)
        qFatal("the dialog has %d fields", int(fields.size()));
    std::vector<double> dialog;
    for (int k = 0; k < keystrokes; ++k) {
        timer.start();
        // Only work done directly inside setText is timed. This loop does not run the event loop,
        // so painting that Qt has merely queued falls outside the figure.
        fields.at(k % kInputs)->setText(QString::number(k % 9));
        dialog.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    report("dialog keystroke (field set, preview rendered into output)", dialog, "p95 under 10 ms");

    // 2. Connection choosers on a large tree.
    Project project;
    project.widgets = bigTree();
    int counted = 0;
    std::vector<double> fill;
    std::vector<double> refill;
    std::vector<double> candidates;
    const RouteRequest routes[] = {{0, 0, 0, false}, {1, 0, 0, false}, {2, 0, 0, false}, {4, 0, 0, false}};
    for (int round = 0; round < 40; ++round) {
        // A new chooser each round makes the first fill start from an empty one; its construction
        // is not timed. The second fill must use the same chooser and the same route, or it would
        // measure a full fill again.
        ConnectionSourceEdit chooser(nullptr, ConnectionSourceEdit::BindingSource);
        timer.start();
        chooser.fillConnectionChoices(&project, nullptr, routes[round % 4], QString());
        fill.push_back(double(timer.nsecsElapsed()) / 1e6);
        // Read between two timings so that it adds to neither. Only round 0 prints it, so the
        // printed counts belong to the first route.
        counted = chooser.count();
        timer.start();
        chooser.fillConnectionChoices(&project, nullptr, routes[round % 4], QStringLiteral("x"));
        refill.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.start();
        const QList<EndpointCandidate> found = cardEndpointCandidates(chooser, QString());
        candidates.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (round == 0)
            std::printf("  (tree of %d widgets: %d entries, %d sub-channel candidates)\n", kTreeWidgets, counted,
                        int(found.size()));
    }
    report("fillConnectionChoices, 2,000-widget tree", fill, "no goal set; one walk per row update");
    report("refill with an unchanged route", refill, "nothing done");
    report("sub-channel candidates of every listed card", candidates, "no goal set; one walk per menu");
    return 0;
}
