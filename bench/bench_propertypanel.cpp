// The property panel under load (offscreen):
//   1. selecting a widget of every catalog type on a page of 300 widgets: the whole form of
//      that type built and shown (goal < 50 ms per type), and the heaviest rebuild (goal < 100);
//   2. one committed keystroke (the commit and its row rules pass) with 1,000 widgets,
//      5,000 data points, a 2 MB DBC file behind a CAN command and 30 connection cards
//      (goal < 16 ms), and whether the DBC file is read again while its path is unchanged;
//   3. live widgets and objects after 1,000 selection changes, against the first ones.
//   bench_propertypanel
#include "core/catalog/widgetmeta.h"
#include "core/common/atomicfile.h"
#include "core/project/project.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designscene.h"
#include "studio/property/propertyeditor.h"
#include "bench/benchutil.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vtl;

namespace {

// Messages of eight signals each until the text passes `bytes`.
QByteArray largeDbc(int bytes)
{
    QByteArray text = "VERSION \"\"\n\nNS_ :\n\nBS_:\n\nBU_: Node\n\n";
    // The size is tested before each message, so the last one is always complete and the text ends
    // less than one message past the limit.
    for (int message = 0; text.size() < bytes; ++message) {
        text += "BO_ " + QByteArray::number(0x100 + message) + " Message" + QByteArray::number(message) + ": 8 Node\n";
        for (int signal = 0; signal < 8; ++signal) {
            // Eight signals of eight bits fill the 64-bit frame, the last one starting at bit 56.
            // The stated range agrees with the scaling: raw 0 gives -20, and raw 255 gives 255 *
            // 0.5 - 20 = 107.5.
            text += " SG_ Signal" + QByteArray::number(message) + "_" + QByteArray::number(signal) + " : "
                  + QByteArray::number(signal * 8) + "|8@1+ (0.5,-20) [-20|107.5] \"unit\" Vector__XXX\n";
        }
        text += "\n";
    }
    return text;
}

// `count` widgets of the given types in turn, each type at least once, laid out on a grid.
QJsonArray page(const QStringList &types, int count, const QString &prefix)
{
    // The number in an id is also the index into the types: as long as t is below types.size(),
    // prefix plus t has type types.at(t). Parts 1 and 3 find a widget of a given type this way, so
    // count must not be smaller than the number of types.
    QJsonArray widgets;
    for (int i = 0; i < count; ++i) {
        const QString type = types.at(i % types.size());
        // Thirty to a row, with ten pixels between neighbours: widget 31 sits at x 130, y 110.
        widgets.append(QJsonObject{{"id", QStringLiteral("%1%2").arg(prefix).arg(i)},
                                   {"type", type},
                                   {"geometry", QJsonObject{{"x", (i % 30) * 130}, {"y", (i / 30) * 110},
                                                            {"w", 120}, {"h", 100}}}});
    }
    return widgets;
}

// Counts children at every depth, without root itself.
int liveObjects(const QObject *root)
{
    return int(root->findChildren<QObject *>().size());
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the QApplication, which picks its platform plugin while it is constructed.
    // It replaces a value the caller has set.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QStringList types;
    for (const WidgetMeta &meta : widgetCatalog())
        types << meta.type;
    // "typing" runs only the keystroke part.
    const bool all = argc < 2 || qstrcmp(argv[1], "typing") != 0;

    // 1. Every type, selected on a 300-widget page.
    if (all) {
        // The panel keeps pointers to the scene and the project. Declared last, it is destroyed
        // first, so neither goes away under it; the other parts keep the same order.
        Project project;
        project.widgets = page(types, 300, QStringLiteral("w"));
        DesignScene scene;
        scene.loadProject(project.widgets);
        PropertyEditor panel;
        panel.scene = &scene;
        panel.setProject(&project);
        panel.resize(420, 900);
        panel.show();
        QCoreApplication::processEvents();
        struct PerType
        {
            // Both times are medians of five rounds, in milliseconds.
            QString type;
            double wall = 0;
            double cpu = 0;
        };
        std::vector<PerType> results;
        for (int t = 0; t < types.size(); ++t) {
            // Widget t is the first of type t on the page. A type without an item is skipped,
            // which is why the summary prints the size of results and not of types.
            CanvasItem *item = scene.itemById(QStringLiteral("w%1").arg(t));
            if (!item)
                continue;
            bench::StepTimes times;
            for (int round = 0; round < 5; ++round) {
                // Emptying the panel and handling the events that follow stay outside the timer,
                // so each round builds its form from an empty panel and does not pay for taking
                // down the previous one.
                panel.setItem(nullptr);
                QCoreApplication::processEvents();
                bench::measureStep(times, [&] {
                    panel.setItem(item);
                    // Shown: laid out and painted once.
                    panel.grab();
                });
                QCoreApplication::processEvents();
            }
            results.push_back({types.at(t), bench::median(times.wall), bench::median(times.cpu)});
        }
        // Slowest first by wall time. The rebuild measurement below relies on it, taking front()
        // as the heaviest type.
        std::sort(results.begin(), results.end(), [](const PerType &a, const PerType &b) { return a.wall > b.wall; });
        int over = 0;
        // Exactly 50 ms counts as over, since the goal is less than 50.
        for (const PerType &r : results)
            over += r.wall >= 50 ? 1 : 0;
        std::printf("selecting each of %d types on a 300-widget page (form built and painted): "
                    "%d at or over 50 ms; slowest:\n",
                    int(results.size()), over);
        for (size_t i = 0; i < std::min<size_t>(8, results.size()); ++i)
            std::printf("  %-22s %.1f ms wall (%.1f CPU)\n", qPrintable(results.at(i).type), results.at(i).wall,
                        results.at(i).cpu);
        bench::StepTimes rebuild;
        scene.itemById(QStringLiteral("w%1").arg(types.indexOf(results.front().type)))->setSelected(true);
        // The id is found again from the type's position in the catalog: a type at index 12 is
        // widget w12.
        panel.setItem(scene.itemById(QStringLiteral("w%1").arg(types.indexOf(results.front().type))));
        for (int round = 0; round < 10; ++round) {
            // Only the rebuild call is timed. Unlike the selection above there is no grab, so
            // forced painting is not part of this figure.
            bench::measureStep(rebuild, [&] { panel.rebuild(); });
            QCoreApplication::processEvents();
        }
        std::printf("heaviest rebuild (%s): median %.1f ms wall (%.1f CPU), worst %.1f (goal < 100)\n",
                    qPrintable(results.front().type), bench::median(rebuild.wall), bench::median(rebuild.cpu),
                    bench::worst(rebuild.wall));
    }

    // 2. Keystrokes in a large project.
    {
        QTemporaryDir folder;
        const QString dbc = folder.filePath(QStringLiteral("big.dbc"));
        const QByteArray dbcText = largeDbc(2 * 1024 * 1024);
        // The file has to exist before the sender is selected, as its command refers to a message
        // in it.
        if (!vtl::writeFileAtomically(dbc, dbcText))
            return 1;

        Project project;
        // The card names the DBC file without a folder, so the project gets a path in the folder
        // where the file lies. The project itself is not written to disk.
        project.filePath = folder.filePath(QStringLiteral("big.orvp"));
        static const QStringList everyday{QStringLiteral("Label"), QStringLiteral("NumericDisplay"),
                                          QStringLiteral("LEDIndicator"), QStringLiteral("PushButton"),
                                          QStringLiteral("ToggleSwitch"), QStringLiteral("Slider")};
        // 970 everyday widgets, 29 TCP cards, the CAN card and the sender make 1,001 widgets, 30
        // of them cards.
        project.widgets = page(everyday, 970, QStringLiteral("w"));
        for (int i = 0; i < 29; ++i) {
            project.widgets.append(QJsonObject{{"id", QStringLiteral("tcp%1").arg(i)}, {"type", "TcpConfigCard"}});
        }
        project.widgets.append(QJsonObject{{"id", "can"}, {"type", "CanConfigCard"},
                                           {"properties", QJsonObject{{"dbcFile", "big.dbc"}}}});
        // Message7 is one of the names largeDbc writes, and the target is the id of the CAN card
        // above, so the command leads through the card to the large file.
        project.widgets.append(QJsonObject{
            {"id", "send"},
            {"type", "LineEdit"},
            {"properties", QJsonObject{{"inputOnly", false}, {"commandMode", "CAN"}, {"commandTargetId", "can"},
                                       {"canId", "Message7"}}}});
        QJsonArray points;
        for (int i = 0; i < 5000; ++i)
            points.append(QJsonObject{{"name", QStringLiteral("P%1").arg(i)}, {"initialValue", i}, {"group", "G"}});
        project.logic.insert(QStringLiteral("points"), points);

        DesignScene scene;
        scene.loadProject(project.widgets);
        PropertyEditor panel;
        panel.scene = &scene;
        panel.setProject(&project);
        CanvasItem *sender = scene.itemById(QStringLiteral("send"));
        bench::StepTimes first;
        // Selected once and reported apart from the keystrokes, so the cost of the first form for
        // this command does not enter their median.
        bench::measureStep(first, [&] { panel.setItem(sender); });
        QCoreApplication::processEvents();
        // Taken after the selection, so a read of the file during it does not count as one caused
        // by typing. The comparison at the end makes a new QFileInfo, which asks the file system
        // again.
        const QDateTime read = QFileInfo(dbc).lastRead();
        bench::StepTimes typing;
        QString text;
        for (int keystroke = 0; keystroke < 40; ++keystroke) {
            // The text grows by one letter, a to z and then a to n for the last fourteen of the
            // forty. Each commit therefore carries a value different from the one before, as real
            // typing does.
            text += QChar(u'a' + keystroke % 26);
            bench::measureStep(typing,
                               [&] { panel.applyProperty(QStringLiteral("text"), text, QStringLiteral("typing")); });
        }
        // Events posted by the commits are handled only after the loop, so their cost is not in
        // the keystroke times.
        QCoreApplication::processEvents();
        std::printf("%d widgets, 5,000 points, a %.1f MB DBC behind a CAN command, 30 cards: selecting the sender "
                    "%.0f ms; one keystroke (commit + row rules): median %.2f ms CPU (%.2f wall), worst %.2f "
                    "(goal < 16); DBC read again while typing: %s\n",
                    int(project.widgets.size()), dbcText.size() / 1048576.0, first.wall.front(),
                    bench::median(typing.cpu), bench::median(typing.wall), bench::worst(typing.wall),
                    QFileInfo(dbc).lastRead() == read ? "no" : "yes (or atime not kept)");
    }

    // 3. Objects left behind by selection changes.
    if (all) {
        Project project;
        project.widgets = page(types, 300, QStringLiteral("w"));
        DesignScene scene;
        scene.loadProject(project.widgets);
        PropertyEditor panel;
        panel.scene = &scene;
        panel.setProject(&project);
        panel.show();
        for (int t = 0; t < types.size(); ++t) // every form once, so lazily built state exists
            panel.setItem(scene.itemById(QStringLiteral("w%1").arg(t)));
        panel.setItem(nullptr);
        // Objects released with deleteLater wait for an event that processEvents does not deliver
        // here, since main never enters exec(). Without this call they would still be alive when
        // counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        // The baseline is taken with nothing selected and pending deletions done, the same state
        // as at the end, so a difference comes from the selections in between. The first count
        // covers the whole application, the second only the panel.
        const int widgetsBefore = int(QApplication::allWidgets().size());
        const int objectsBefore = liveObjects(&panel);
        for (int i = 0; i < 1000; ++i) {
            // The thousand steps go through the page three times and then over its first hundred
            // widgets. With more than one type, each step changes to another form.
            panel.setItem(scene.itemById(QStringLiteral("w%1").arg(i % 300)));
            QCoreApplication::processEvents();
        }
        // The same steps as before the baseline, in the same order; leaving one out would count
        // the last form or its pending deletions as growth.
        panel.setItem(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        std::printf("after 1,000 selection changes: %d widgets (before %d), %d objects under the panel (before %d)\n",
                    int(QApplication::allWidgets().size()), widgetsBefore, liveObjects(&panel), objectsBefore);
    }
    return 0;
}
