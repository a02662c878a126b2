// The data points page at scale: one unit keystroke in the details panel until every page of
// the workspace has refreshed (5,000 points, 1,000 widgets), the navigation tree of 200 CAN
// cards with 8 channels each, and the DBC import preview of 5,000 signals. Each figure
// stands beside a peer run alternately with it: the project review that every refresh
// needs, and Qt's own tree and table filled with the same texts.
// Run by hand under the offscreen platform: QT_QPA_PLATFORM=offscreen bench_pointspage [keystroke] [tree] [dbc]
#include "bench/benchutil.h"

#include "core/common/atomicfile.h"
#include "core/project/project.h"
#include "gui/appdialog.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/view/itemviews.h"
#include "studio/designer/designerpage.h"
#include "studio/review/projectreview.h"
#include "studio/workspace/datapointspage.h"
#include "studio/workspace/dbcpointimport.h"
#include "studio/workspace/pointdetails.h"
#include "studio/workspace/projectlogicworkspace.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vtl;

namespace {

// Loads a project into a real DesignerPage and ties a workspace to it through ProjectEdits: an
// edit goes to the designer, whose projectRevised signal refreshes the workspace. The time of a
// stroke thus holds the edit and the refreshes that it sets off while insert() runs. The counters
// tell how often the project was fetched and the workspace refreshed for it.
void keystrokeFigures()
{
    Project project;
    QJsonArray widgets;
    for (int c = 0; c < 10; ++c) {
        QJsonArray channels;
        for (int ch = 0; ch < 4; ++ch)
            channels.append(QJsonObject{{"id", QStringLiteral("CAN%1").arg(ch)}});
        widgets.append(QJsonObject{{"id", QStringLiteral("can%1").arg(c)}, {"type", "CanConfigCard"},
                                   {"geometry", QJsonObject{{"x", 10}, {"y", 10 + c * 40}, {"w", 200}, {"h", 30}}},
                                   {"properties", QJsonObject{{"canChannels", channels}}}});
    }
    // With the 10 cards above this makes 1,000 widgets. Each shows every fifth point, from P0 to
    // P4945, so all keys name points that exist.
    for (int w = 0; w < 990; ++w)
        widgets.append(QJsonObject{{"id", QStringLiteral("n%1").arg(w)}, {"type", "NumericDisplay"},
                                   {"geometry", QJsonObject{{"x", 300 + (w % 30) * 60}, {"y", 10 + (w / 30) * 40}, {"w", 50}, {"h", 30}}},
                                   {"properties", QJsonObject()},
                                   {"binding", QJsonObject{{"parseMode", "工程数据点"}, {"key", QStringLiteral("P%1").arg(w * 5)}}}});
    project.widgets = widgets;
    QJsonArray points;
    for (int i = 0; i < 5000; ++i) {
        QJsonObject p{{"name", QStringLiteral("P%1").arg(i)}, {"group", QStringLiteral("G%1").arg(i % 25)}};
        // Every third point is computed from its successor, the others are bound to a channel of
        // the cards above. The successor of a multiple of 3 is never one itself, so no expression
        // leads to another and no cycle arises. The last computed point, P4998, refers to P4999,
        // which still exists.
        if (i % 3 == 0)
            p.insert("expression", QStringLiteral("T[\"P%1\"] + 1").arg(i + 1));
        else
            p.insert("binding", QJsonObject{{"parseMode", "CAN 信号名称"}, {"sourceCardId", QStringLiteral("can%1").arg(i % 10)},
                                            {"sourceEndpoint", QStringLiteral("CAN%1").arg(i % 4)},
                                            {"key", QStringLiteral("0x1A0.S%1").arg(i)}});
        points.append(p);
    }
    project.logic.insert("points", points);

    DesignerPage designer;
    designer.resize(1400, 900);
    if (!designer.loadProject(project)) {
        std::fprintf(stderr, "the project does not load\n");
        return;
    }
    // Declared before the workspace, as are the designer and the edits, so that they outlive it:
    // the lambdas below hold references or pointers to them.
    int currentCalls = 0;
    int refreshes = 0;
    ProjectEdits edits;
    DesignerPage *page = &designer;
    edits.current = [page, &currentCalls] {
        ++currentCalls;
        return page->currentProject();
    };
    edits.edit = [page](const ProjectEdits::EditFunction &fn, const QString &key) { page->updateProject(fn, key); };
    ProjectLogicWorkspace workspace(edits);
    workspace.resize(1500, 900);
    workspace.show();
    // With the workspace as context object the connection ends when it is destroyed. Both live in
    // one thread, so the refresh runs inside the signal's emission.
    QObject::connect(&designer, &DesignerPage::projectRevised, &workspace, [&] {
        ++refreshes;
        workspace.refresh();
    });
    DataPointsPage *pointsPage = workspace.pointsPage();
    // The point to edit has to be selected before the strokes, as they go into the details panel's
    // unit field. P4001 is a bound point, not a computed one (4001 % 3 = 2).
    pointsPage->selectPoints({QStringLiteral("P4001")}, true);
    auto *unit = pointsPage->details()->findChild<QLineEdit *>(QStringLiteral("pointUnit"));
    // The peer works on this copy, so it neither fetches the project during its timing nor changes
    // the counters.
    const Project current = designer.currentProject();
    // Setting up the workspace and selecting the point may have raised the counters, so they start
    // again from 0 here.
    currentCalls = 0;
    refreshes = 0;
    int strokes = 0;
    const int stepsBefore = designer.history().index();
    // The runs alternate between the stroke and the peer. The counts are later divided by strokes,
    // which the lambda itself counts, and not by the 5 passed here, so they hold however often the
    // helper calls it.
    bench::printPaired("one unit keystroke until every page has refreshed", "project review and references of the project", 5,
                nullptr,
                [&] {
                    ++strokes;
                    // insert() adds to the text at the cursor, so each stroke is a change of its
                    // own.
                    unit->insert(QStringLiteral("x"));
                },
                nullptr, [&] {
                    const ProjectIssues i = reviewProjectForSave(current);
                    const QList<PointReference> r = collectPointReferences(current, QString());
                    Q_UNUSED(i);
                    Q_UNUSED(r);
                });
    // Fewer undo steps than keystrokes mean that strokes were merged into one step.
    std::printf("  per keystroke: %.1f ProjectEdits::current calls, %.1f workspace refreshes (one review each); "
                "%d undo steps for %d keystrokes\n",
                double(currentCalls) / strokes, double(refreshes) / strokes,
                designer.history().index() - stepsBefore, strokes);
}

// Times two things on one page: a refresh with the topology tree showing, and the switch to that
// tree from the other mode. Each of the 1,600 channels gets exactly one point, so no channel of
// the tree is without data.
void treeFigures()
{
    Project project;
    QJsonArray widgets;
    QJsonArray points;
    for (int c = 0; c < 200; ++c) {
        QJsonArray channels;
        for (int ch = 0; ch < 8; ++ch)
            channels.append(QJsonObject{{"id", QStringLiteral("CAN%1").arg(ch)}, {"name", QStringLiteral("Bus %1").arg(ch)}});
        const QString id = QStringLiteral("can%1").arg(c);
        widgets.append(QJsonObject{{"id", id}, {"type", "CanConfigCard"},
                                   {"properties", QJsonObject{{"title", QStringLiteral("Card %1").arg(c)}, {"canChannels", channels}}}});
        for (int ch = 0; ch < 8; ++ch)
            points.append(QJsonObject{{"name", QStringLiteral("P%1_%2").arg(c).arg(ch)},
                                      {"binding", QJsonObject{{"parseMode", "CAN 信号名称"}, {"sourceCardId", id},
                                                              {"sourceEndpoint", QStringLiteral("CAN%1").arg(ch)}, {"key", "k"}}}});
    }
    project.widgets = widgets;
    project.logic.insert("points", points);
    ProjectEdits edits;
    // Returns the same fixed project each time, and the empty edit function below drops any
    // change, so every run starts from equal input.
    edits.current = [&project] { return project; };
    edits.edit = [](const ProjectEdits::EditFunction &, const QString &) {};
    QWidget window;
    // Declared after its parent window and so destroyed first, which takes it out of the window's
    // children. The other way round the window would delete an object on the stack.
    DataPointsPage page(edits, &window);
    page.resize(1500, 900);
    window.show();
    // Worked out once and handed to each refresh, so that the timed refresh does not include the
    // review; the peer times that work by itself.
    const ProjectIssues issues = reviewProjectForSave(project);
    const QList<PointReference> references = collectPointReferences(project, QString());
    page.refresh(project, issues, references);
    // Index 1 is the topology mode. It is set before the nodes are counted and copied, because the
    // tree's content depends on the mode.
    page.findChild<SableQt::ComboBox *>(QStringLiteral("pointNavigationMode"))->setCurrentIndex(1);
    std::printf("tree of 200 cards x 8 channels, 1,600 points: %d top-level nodes\n", page.tree()->topLevelItemCount());

    // The two-level tree as a flat list: a top node's text as it is, followed by its children's
    // texts with two spaces in front. The plain tree below is built from it.
    QStringList texts;
    for (int i = 0; i < page.tree()->topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = page.tree()->topLevelItem(i);
        texts << top->text(0);
        for (int k = 0; k < top->childCount(); ++k)
            texts << QStringLiteral("  ") + top->child(k)->text(0);
    }
    // A refresh rebuilds the point rows (a route check per point) and reuses the tree's nodes;
    // the review that the workspace runs before it is the peer.
    bench::printPaired("page refresh in topology mode (rows and tree)", "project review and references of the project", 5,
                nullptr, [&] { page.refresh(project, issues, references); }, nullptr, [&] {
                    const ProjectIssues i = reviewProjectForSave(project);
                    const QList<PointReference> r = collectPointReferences(project, QString());
                    Q_UNUSED(i);
                    Q_UNUSED(r);
                });
    std::unique_ptr<QTreeWidget> plain;
    auto *mode = page.findChild<SableQt::ComboBox *>(QStringLiteral("pointNavigationMode"));
    bench::printPaired("switching to topology mode (tree built anew)", "a plain QTreeWidget built with the same nodes", 5,
                [&] { mode->setCurrentIndex(0); }, [&] { mode->setCurrentIndex(1); },
                [&] { plain = std::make_unique<QTreeWidget>(); },
                [&] {
                    QTreeWidgetItem *parent = nullptr;
                    for (const QString &t : std::as_const(texts)) {
                        // Two leading spaces mark a child, and mid(2) takes them off again. A top
                        // node stands before its children in the list, so parent is set by the
                        // time the first child needs it. The tree owns the items and deletes them
                        // with itself.
                        if (t.startsWith(QLatin1String("  ")))
                            new QTreeWidgetItem(parent, QStringList{t.mid(2)});
                        else
                            parent = new QTreeWidgetItem(plain.get(), QStringList{t});
                    }
                });
}

// Writes a DBC file, then times the import dialog from the call until it is closed again. The
// temporary directory deletes the file at the end of the function; the project holds just its
// path, so dir has to live through all runs.
void dbcFigures()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.dbc"));
    QByteArray dbc = "VERSION \"\"\n\nNS_ :\n\nBS_:\n\nBU_: ECU\n\n";
    // 625 messages of 8 signals make the 5,000. The ids run from 256 to 880, within the 11 bits of
    // a standard CAN frame.
    for (int m = 0; m < 625; ++m) {
        dbc += QStringLiteral("BO_ %1 Msg%2: 8 ECU\n").arg(0x100 + m).arg(m).toUtf8();
        // Each signal takes one byte, so the eight fill the 8-byte message without overlap.
        // Message 2 and signal 3 give "SG_ Sig2_3 : 24|8@1+ ...".
        for (int s = 0; s < 8; ++s)
            dbc += QStringLiteral(" SG_ Sig%1_%2 : %3|8@1+ (1,0) [0|255] \"u\" Vector__XXX\n").arg(m).arg(s).arg(s * 8).toUtf8();
        dbc += '\n';
    }
    if (!writeFileAtomically(path, dbc))
        return;
    Project project;
    project.widgets = QJsonArray{QJsonObject{{"id", "can1"}, {"type", "CanConfigCard"}, {"properties", QJsonObject{{"dbcFile", path}}}}};
    ProjectEdits edits;
    edits.current = [&project] { return project; };
    edits.edit = [](const ProjectEdits::EditFunction &, const QString &) {};
    QWidget window;
    window.show();
    // Closed as soon as it shows.
    QTimer closer;
    // Polls every millisecond, so the wait for the next tick adds little to the figure.
    closer.setInterval(1);
    QObject::connect(&closer, &QTimer::timeout, &window, [] {
        for (QWidget *w : QApplication::allWidgets()) {
            // The visibility test keeps a dialog that is still being built from being rejected.
            // The cast relies on this object name being given to a QDialog only.
            if (w->objectName() == QLatin1String("dbcPointImportDialog") && w->isVisible())
                static_cast<QDialog *>(w)->reject();
        }
    });
    const auto open = [&] {
        // Started before the call, as the call is held up while the dialog is open; the timer
        // fires from the dialog's event loop and closes it. Stopped afterwards, so that it does
        // not tick while the peer is timed.
        closer.start();
        importDbcPoints(edits, DataRoute{QStringLiteral("can1"), QString()}, &window);
        closer.stop();
    };
    std::unique_ptr<QTableWidget> plain;
    bench::printPaired("DBC import preview of 5,000 signals, opened and shown", "a plain QTableWidget with the same 5,000 x 8 cells",
                3, nullptr, open, [&] { plain = std::make_unique<QTableWidget>(); },
                [&] {
                    // The sizes are set first, because setItem() needs the row and column to
                    // exist. The table takes over the items. It is filled but never shown, so the
                    // peer's time is that of creating the cells.
                    plain->setColumnCount(8);
                    plain->setRowCount(5000);
                    for (int r = 0; r < 5000; ++r) {
                        // r / 8 matches the eight signals of a message: row 17 reads "Msg2 Sig17".
                        for (int c = 0; c < 8; ++c)
                            plain->setItem(r, c, new QTableWidgetItem(QStringLiteral("Msg%1 Sig%2 %3").arg(r / 8).arg(r).arg(c)));
                    }
                });
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Line buffering shows each figure as soon as its line ends, even when the output goes to a
    // pipe or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Taken from arguments() and not argv, after Qt has removed the options it handles itself. No
    // name runs all three parts, several names run those in the fixed order below, and an unknown
    // name alone runs nothing and still returns 0. Each part builds its own project, so none
    // depends on another having run.
    const QStringList parts = app.arguments().mid(1);
    if (parts.isEmpty() || parts.contains(QStringLiteral("keystroke")))
        keystrokeFigures();
    if (parts.isEmpty() || parts.contains(QStringLiteral("tree")))
        treeFigures();
    if (parts.isEmpty() || parts.contains(QStringLiteral("dbc")))
        dbcFigures();
    return 0;
}
