// The assistant's system text for a large project: time to build it at each send and its
// size, which the chat service counts against the model's context. The widgets carry every
// property a widget dropped from the palette has, as designer projects do. Also the
// three-way conflict check that each apply runs on such a project.
// Run by hand: bench_aiprompt [widgets]
#include "bench/benchutil.h"

#include "core/catalog/widgetmeta.h"
#include "core/project/project.h"
#include "services/ai/aiconflict.h"
#include "services/ai/aiprompt.h"
#include "services/ai/aiproposedwidget.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vtl;
using bench::Figure;
using bench::timeMs;

namespace {

// Builds one MQTT card and then widgetCount widgets cycling through the ten types. Each tenth one,
// a Label, goes into a group box instead of the top level, and a box joins the project once it
// holds ten. With 2,000 that gives 1 card, 1,800 top-level widgets, 20 boxes and 200 labels in
// them, 2,021 in all.
Project generatedProject(int widgetCount)
{
    const char *const types[] = {"NumericDisplay", "PushButton", "LEDIndicator", "GaugeMeter", "Label",
                                 "LineEdit",       "ProgressBar", "ToggleSwitch", "NumericDisplay", "Label"};
    QSet<QString> used;
    QJsonArray widgets;
    // The card's id is set here because the bindings below name it as their sourceCardId.
    widgets.append(buildProposedWidget(QJsonObject{{"id", "mqtt"}, {"type", "MqttConfigCard"},
                                                   {"properties", QJsonObject{{"defaultUsername", "op"},
                                                                              {"defaultPassword", "secret"}}}},
                                       used, 0));
    QJsonArray groupChildren;
    QJsonArray points;
    for (int i = 0; i < widgetCount; ++i) {
        // Rows of 100 widgets, 10 apart across and 40 apart down: i = 250 lands at x 500, y 80.
        QJsonObject proposal{{"type", types[i % 10]},
                             {"geometry", QJsonObject{{"x", 10 * (i % 100)}, {"y", 40 * (i / 100)}}}};
        // Every third widget is bound. Three and the ten types share no factor, so within 30
        // widgets each place in the type table gets a binding.
        if (i % 3 == 0)
            proposal.insert("binding", QJsonObject{{"parseMode", "键值匹配"}, {"sourceCardId", "mqtt"},
                                                   {"key", QStringLiteral("k%1").arg(i)}, {"expression", "x * 0.1"}});
        const QJsonObject widget = buildProposedWidget(proposal, used, i);
        if (i % 10 == 9) {
            groupChildren.append(widget);
            if (groupChildren.size() == 10) {
                QJsonObject group = buildProposedWidget(QJsonObject{{"type", "GroupBox"}}, used, i);
                // The children go in before the box is appended, since append stores a copy of the
                // object and a later insert would not reach it. The array is a value too, so
                // emptying groupChildren afterwards leaves the box as it is.
                group.insert("children", groupChildren);
                widgets.append(group);
                groupChildren = QJsonArray();
            }
        } else {
            widgets.append(widget);
        }
        // Only even i make a point, so i % 20 yields ten group names: 2,000 widgets give 1,000
        // points, 100 in each group.
        if (i % 2 == 0)
            points.append(QJsonObject{{"name", QStringLiteral("温度%1").arg(i)},
                                      {"group", QStringLiteral("组%1").arg(i % 20)},
                                      {"binding", QJsonObject{{"parseMode", "键值匹配"},
                                                              {"key", QStringLiteral("t%1").arg(i)}}}});
    }
    Project project;
    project.appName = QStringLiteral("Bench");
    project.widgets = widgets;
    project.logic = QJsonObject{{"points", points}};
    project.enumTables = QJsonObject{{"States", "0=停|#808080\n1=运行|#00C000"}};
    return project;
}

// Counts containers as well as what is in them, at any depth. A widget without children yields an
// empty array, which ends the recursion with 0.
int widgetCountOf(const QJsonArray &widgets)
{
    int n = 0;
    for (const QJsonValue &w : widgets)
        n += 1 + widgetCountOf(w.toObject().value("children").toArray());
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int widgetCount = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int rounds = 15;

    const Project project = generatedProject(widgetCount);
    const QStringList selection{"numericDisplay1", "pushButton1"};
    QString prompt;
    // The prompt of the last round is kept, and the sizes below are taken from it.
    const Figure build = timeMs(rounds, [&] { prompt = buildSystemPrompt(project, selection); });

    // The headings must match the text that buildSystemPrompt writes, as indexOf answers -1 for
    // one it does not find. The subtractions in the printout also rely on their order: rules,
    // catalogue, selection, and the project JSON running to the end of the prompt.
    const QString projectHeading = QStringLiteral("## 当前工程 JSON\n");
    const qsizetype jsonStart = prompt.indexOf(projectHeading) + projectHeading.size();
    const QString catalogueHeading = QStringLiteral("## 可用控件目录");
    const qsizetype catalogueStart = prompt.indexOf(catalogueHeading);
    const qsizetype selectionStart = prompt.indexOf(QStringLiteral("## 当前选中控件 ID"));

    // The three sides of the check: project is the common base, current has label1 moved, and
    // patched starts from current and also changes the title of gaugeMeter1. The two edits touch
    // different widgets.
    Project current = project;
    Project patched = project;
    {
        QJsonArray tree = current.widgets;
        updateProposedWidget(tree, "label1", QJsonObject{{"geometry", QJsonObject{{"x", 500}}}});
        current.widgets = tree;
        tree = current.widgets;
        updateProposedWidget(tree, "gaugeMeter1", QJsonObject{{"properties", QJsonObject{{"title", "新"}}}});
        patched.widgets = tree;
    }
    bool conflict = true;
    // The sections of all three projects are taken inside the timed call, so their cost is part of
    // the figure.
    const Figure check = timeMs(rounds, [&] {
        conflict = patchConflicts(projectPatchSections(project), projectPatchSections(current),
                                  projectPatchSections(patched));
    });

    std::printf("system text for %d widgets (%d with containers), %lld data points, medians of %d rounds\n",
                widgetCount, widgetCountOf(project.widgets),
                qlonglong(project.logic.value("points").toArray().size()), rounds);
    std::printf("  build:           %8.1f ms CPU %8.1f ms wall\n", build.cpuMs, build.wallMs);
    std::printf("  size:            %8lld UTF-16 units, %lld UTF-8 bytes\n", qlonglong(prompt.size()),
                qlonglong(prompt.toUtf8().size()));
    std::printf("    rules:         %8lld units\n", qlonglong(catalogueStart));
    std::printf("    catalogue:     %8lld units (%lld types)\n", qlonglong(selectionStart - catalogueStart),
                qlonglong(widgetCatalog().size()));
    std::printf("    project JSON:  %8lld units, %lld UTF-8 bytes\n", qlonglong(prompt.size() - jsonStart),
                qlonglong(prompt.mid(jsonStart).toUtf8().size()));
    std::printf("  conflict check:  %8.1f ms CPU %8.1f ms wall (%s)\n", check.cpuMs, check.wallMs,
                conflict ? "conflict" : "no conflict");
    return 0;
}
