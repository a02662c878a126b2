// The data workspace's heavy operations on generated projects: the point table model's
// rebuild after every change at 10,000 points, the impact table with 10,000 rows, and the
// review of a CAN card's changed signal text with 10,000 signals and 2,000 widgets. Each
// figure stands beside a peer run alternately with it on the same input: the project review
// that precedes every model rebuild, Qt's own item model and table filled with the same
// texts, and the two signal sets the review has to build anyway.
// Run by hand under the offscreen platform: QT_QPA_PLATFORM=offscreen bench_workspace
#include "bench/benchutil.h"

#include "core/can/cansignalset.h"
#include "core/project/project.h"
#include "gui/appdialog.h"
#include "studio/can/cansignaldialogs.h"
#include "studio/review/cansignalreview.h"
#include "studio/review/impactreview.h"
#include "studio/review/projectreview.h"
#include "studio/workspace/pointtablemodel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QStandardItemModel>
#include <QTableWidget>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vtl;

namespace {

// The CAN card has to stay first, since reviewFigures edits widgets.at(0). The ids can1 and plc
// are the ones the generated bindings name as their source, and CAN0 to CAN3 are the names point()
// picks with i % 4.
QJsonArray cards()
{
    QJsonArray channels;
    for (int c = 0; c < 4; ++c)
        channels.append(QJsonObject{{"id", QStringLiteral("CAN%1").arg(c)}});
    return QJsonArray{QJsonObject{{"id", "can1"}, {"type", "CanConfigCard"}, {"properties", QJsonObject{{"canChannels", channels}}}},
                      QJsonObject{{"id", "ser1"}, {"type", "SerialConfigCard"}, {"properties", QJsonObject()}},
                      QJsonObject{{"id", "plc"}, {"type", "S7ConfigCard"}, {"properties", QJsonObject()}}};
}

// Gives the same point for the same i on every call, so a second call with a unit differs from the
// first in that one key. The kind follows from i % 5: 10,000 points hold 2,000 of each.
QJsonObject point(int i, const QString &unit = QString())
{
    QJsonObject p{{"name", QStringLiteral("P%1").arg(i)}, {"group", QStringLiteral("G%1").arg(i % 20)}};
    if (!unit.isEmpty())
        p.insert("unit", unit);
    switch (i % 5) {
    case 0:
        // The formula names the next point, which is of the initialValue kind because (i + 1) % 5
        // is 1: P5 reads P6. No expression therefore depends on another one, and there are no
        // chains or cycles.
        p.insert("expression", QStringLiteral("T[\"P%1\"] * 2").arg(i + 1));
        break;
    case 1:
        p.insert("initialValue", i);
        break;
    case 2:
        // Five and four share no divisor, so these points still reach all four channels: 2, 7, 12
        // and 17 go to CAN2, CAN3, CAN0 and CAN1.
        p.insert("binding", QJsonObject{{"parseMode", "CAN 信号名称"}, {"sourceCardId", "can1"},
                                        {"sourceEndpoint", QStringLiteral("CAN%1").arg(i % 4)},
                                        {"key", QStringLiteral("0x1A0.S%1").arg(i)}});
        break;
    case 3:
        p.insert("binding", QJsonObject{{"parseMode", "S7"}, {"sourceCardId", "plc"}, {"s7Address", "DB1.DBD0"}});
        break;
    default:
        p.insert("binding", QJsonObject{{"parseMode", "键值匹配"}, {"key", QStringLiteral("k%1").arg(i)}});
        break;
    }
    return p;
}

Project pointProject(int count)
{
    Project p;
    p.widgets = cards();
    // A canvas of 1,000 widgets besides the cards.
    for (int w = 0; w < 1000; ++w)
        p.widgets.append(QJsonObject{{"id", QStringLiteral("label%1").arg(w)}, {"type", "Label"},
                                     {"properties", QJsonObject{{"text", QStringLiteral("L%1").arg(w)}}}});
    QJsonArray points;
    for (int i = 0; i < count; ++i)
        points.append(point(i));
    p.logic.insert("points", points);
    return p;
}

// One model lives through all the figures: the first fill leaves it holding the base project, and
// each later figure rebuilds that same object. Issues and references come from the base project
// alone, so between two rebuilds only the project argument differs.
void modelFigures()
{
    const int count = 10000;
    Project project = pointProject(count);
    const ProjectIssues issues = reviewProjectForSave(project);
    const QList<PointReference> references = collectPointReferences(project, QString());
    std::printf("model of %d points, 1,000 widgets (%lld review issues, %lld references)\n", count, qlonglong(issues.size()),
                qlonglong(references.size()));

    std::unique_ptr<PointTableModel> model;
    std::unique_ptr<QStandardItemModel> plain;
    // The peer takes the display texts ready made and only fills Qt's own model with them.
    QList<QStringList> texts;
    {
        PointTableModel source;
        source.rebuild(project, issues, references);
        for (int r = 0; r < source.rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < PointTableModel::ColumnCount; ++c)
                row << source.index(r, c).data().toString();
            texts << row;
        }
    }
    // Each round needs an empty model, made in the untimed preparation. The assignment also
    // destroys the previous one there, so freeing the old rows is not counted on either side. The
    // model of the last round stays for the figures below.
    bench::printPaired("first fill of an empty model", "QStandardItemModel filled with the same texts", 5,
                [&] { model = std::make_unique<PointTableModel>(); }, [&] { model->rebuild(project, issues, references); },
                [&] { plain = std::make_unique<QStandardItemModel>(0, PointTableModel::ColumnCount); },
                [&] {
                    for (const QStringList &row : std::as_const(texts)) {
                        QList<QStandardItem *> items;
                        for (const QString &t : row)
                            items << new QStandardItem(t);
                        plain->appendRow(items);
                    }
                });
    plain.reset();
    // Every rebuild follows the review of the same change; the review is the peer.
    const auto review = [&project] {
        const ProjectIssues i = reviewProjectForSave(project);
        const QList<PointReference> r = collectPointReferences(project, QString());
        Q_UNUSED(i);
        Q_UNUSED(r);
    };
    bench::printPaired("rebuild of an unchanged project", "project review and references before it", 5, nullptr,
                [&] { model->rebuild(project, issues, references); }, nullptr, review);

    Project unit = project;
    QJsonArray points = unit.logic.value("points").toArray();
    points.replace(5000, point(5000, QStringLiteral("rpm")));
    unit.logic.insert("points", points);
    bool toggle = false;
    bench::printPaired("one unit edited (one row announced)", "project review and references before it", 5, nullptr,
                [&] {
                    // The flip makes every round a real change; without it the second round would
                    // already find the edited project in the model. printPaired calls this six
                    // times, one warm-up and five timed, so the toggle ends false and the model
                    // holds the base project again for the next figure.
                    toggle = !toggle;
                    model->rebuild(toggle ? unit : project, issues, references);
                },
                nullptr, review);

    Project renamed = project;
    points = renamed.logic.value("points").toArray();
    // Point 4000 is itself an expression point, and expressions name only points whose number
    // leaves 1 when divided by five, so the rename leaves no expression with a lost name.
    QJsonObject r = points.at(4000).toObject();
    r.insert("name", QStringLiteral("Renamed"));
    points.replace(4000, r);
    renamed.logic.insert("points", points);
    bench::printPaired("one point renamed (one row changed)", "project review and references before it", 5, nullptr,
                [&] {
                    toggle = !toggle;
                    model->rebuild(toggle ? renamed : project, issues, references);
                },
                nullptr, review);

    Project appended = project;
    points = appended.logic.value("points").toArray();
    points.append(point(count));
    appended.logic.insert("points", points);
    bench::printPaired("one point appended and removed again (insert/remove)", "project review and references before it", 5, nullptr,
                [&] {
                    // The warm-up appends, so the timed rounds run remove, insert, remove, insert,
                    // remove, and the median is taken over both directions together.
                    toggle = !toggle;
                    model->rebuild(toggle ? appended : project, issues, references);
                },
                nullptr, review);

    Project swapped = project;
    points = swapped.logic.value("points").toArray();
    // The value has to be taken before the next line overwrites place 10.
    const QJsonValue a = points.at(10);
    points.replace(10, points.at(9000));
    points.replace(9000, a);
    swapped.logic.insert("points", points);
    bench::printPaired("two points swapped (reset)", "project review and references before it", 5, nullptr,
                [&] {
                    toggle = !toggle;
                    model->rebuild(toggle ? swapped : project, issues, references);
                },
                nullptr, review);
}

// Both sides get a new object in the untimed preparation, so no round meets what an earlier one
// filled in. One arg call replaces every %1 in its text: row 7 reads 0x1A0.S7 → 0x1A0.V7.
void impactFigures()
{
    QList<ReferenceRow> rows;
    for (int i = 0; i < 10000; ++i)
        rows.append({QStringLiteral("显示控件"), QStringLiteral("w%1 · 标签 %1").arg(i),
                     QStringLiteral("0x1A0.S%1 → 0x1A0.V%1").arg(i)});
    std::unique_ptr<AppDialog> dialog;
    std::unique_ptr<QTableWidget> plain;
    bench::printPaired("fillImpactTable with 10,000 rows", "plain QTableWidget filled with the same rows", 5,
                [&] { dialog = std::make_unique<AppDialog>(QStringLiteral("t")); },
                [&] { fillImpactTable(dialog.get(), QStringLiteral("m"), rows, QStringLiteral("bench")); },
                [&] { plain = std::make_unique<QTableWidget>(); },
                [&] {
                    // The size comes first because setItem places an item only in a cell that
                    // exists; the table then owns it.
                    plain->setColumnCount(3);
                    plain->setRowCount(int(rows.size()));
                    for (int r = 0; r < rows.size(); ++r) {
                        plain->setItem(r, 0, new QTableWidgetItem(rows.at(r).category));
                        plain->setItem(r, 1, new QTableWidgetItem(rows.at(r).reference));
                        plain->setItem(r, 2, new QTableWidgetItem(rows.at(r).change));
                    }
                });
    dialog.reset();
    plain.reset();
}

// The old text defines S0 to S9999, eight to a message, under the ids 0x100 to 0x5E1. The widgets
// use the old names, so the renames and new factors in the edit have uses to be found.
void reviewFigures()
{
    const int signalCount = 10000;
    const int perMessage = 8;
    QStringList oldLines;
    QStringList newLines;
    for (int i = 0; i < signalCount; ++i) {
        const int message = 0x100 + i / perMessage;
        // toUpper gives the hex digits capitals but also turns the prefix into 0X, which the
        // replace sets back: 0x10a becomes 0x10A. Widget keys with an id go through the same
        // steps, so the spellings match.
        const QString id = QStringLiteral("0x%1").arg(message, 3, 16, QLatin1Char('0')).toUpper().replace("0X", "0x");
        const QString body = QStringLiteral(" : %1|8@1+ (1,0) [0|255] \"\"").arg((i % perMessage) * 8);
        oldLines << id + QStringLiteral(" S%1").arg(i) + body;
        // Every other signal is renamed, every fifth gets another factor.
        const QString name = i % 2 ? QStringLiteral("V%1").arg(i) : QStringLiteral("S%1").arg(i);
        QString line = id + QLatin1Char(' ') + name + body;
        // The two changes overlap: signal 10 gets only the factor, 13 only a new name and 15 both,
        // as do 1,000 signals in all.
        if (i % 5 == 0)
            line.replace(QStringLiteral("(1,0)"), QStringLiteral("(2,0)"));
        newLines << line;
    }
    Project project;
    project.widgets = cards();
    QJsonObject card = project.widgets.at(0).toObject();
    QJsonObject properties = card.value("properties").toObject();
    properties.insert("canSignals", oldLines.join('\n'));
    properties.remove("canChannels");
    card.insert("properties", properties);
    project.widgets.replace(0, card);
    for (int w = 0; w < 2000; ++w) {
        // 37 and 10,000 share no divisor, so the 2,000 widgets start at different signals: 0, 37,
        // 74 and so on. s is odd exactly when w is, so case 0 uses only signals that keep their
        // name and case 1 only renamed ones.
        const int s = (w * 37) % signalCount;
        const QString key = QStringLiteral("0x%1.S%2").arg(0x100 + s / perMessage, 3, 16, QLatin1Char('0')).arg(s);
        QJsonObject widget{{"id", QStringLiteral("w%1").arg(w)}};
        switch (w % 4) {
        case 0:
            widget.insert("type", "NumericDisplay");
            widget.insert("binding", QJsonObject{{"parseMode", "CAN 信号名称"}, {"sourceCardId", "can1"}, {"key", key.toUpper().replace("0X", "0x")}});
            break;
        case 1:
            widget.insert("type", "NumericDisplay");
            widget.insert("binding", QJsonObject{{"parseMode", "键值匹配"}, {"sourceCardId", "can1"}, {"key", QStringLiteral("S%1").arg(s)}});
            break;
        case 2: {
            // Eight neighbouring signals hold four renamed ones: the chart with w = 2 starts at
            // S74 and meets 75, 77, 79 and 81. The 500 charts make 4,000 such uses.
            QJsonObject curves{{"curveCount", 8}};
            for (int c = 0; c < 8; ++c) {
                curves.insert(QStringLiteral("_curve_%1_parseMode").arg(c), "CAN 信号名称");
                curves.insert(QStringLiteral("_curve_%1_sourceCardId").arg(c), "can1");
                curves.insert(QStringLiteral("_curve_%1_key").arg(c), QStringLiteral("S%1").arg((s + c) % signalCount));
            }
            widget.insert("type", "RealtimeChart");
            widget.insert("properties", curves);
            break;
        }
        default:
            widget.insert("type", "PushButton");
            widget.insert("properties", QJsonObject{{"commandMode", "CAN"}, {"commandTargetId", "can1"},
                                                    {"canId", QStringLiteral("0x%1").arg(0x100 + s / perMessage, 3, 16, QLatin1Char('0')).toUpper().replace("0X", "0x")},
                                                    {"command", QStringLiteral("S%1=1, S%2=2").arg(s).arg(s + 1)}});
            break;
        }
        project.widgets.append(widget);
    }
    const CanSignalEdit edit{newLines.join('\n'), {}};
    const QString oldText = oldLines.join('\n');
    Project copy;
    qsizetype rows = 0;
    copy = project;
    rows = reviewCanSignalChange(copy, QStringLiteral("can1"), edit).value_or(QList<ReferenceRow>()).size();
    std::printf("review of %d signals (5,000 renamed, 2,000 redefined) and 2,000 widgets: %lld rows\n", signalCount,
                qlonglong(rows));
    // The review builds the old and the new signal set before anything else; that is the peer.
    bench::printPaired("reviewCanSignalChange", "building the old and the new signal set alone", 3, [&] { copy = project; },
                [&] { reviewCanSignalChange(copy, QStringLiteral("can1"), edit); }, nullptr, [&] {
                    // Both sets are built from the two texts the review is given, the old one from
                    // the card and the new one from the edit, so the ratio shows what the review
                    // costs beyond them.
                    const auto a = buildCanSignalSet({}, oldText, nullptr);
                    const auto b = buildCanSignalSet({}, edit.text, nullptr);
                    Q_UNUSED(a);
                    Q_UNUSED(b);
                });
}

} // namespace

// The QApplication has to exist before impactFigures creates its first widget.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    modelFigures();
    impactFigures();
    reviewFigures();
    return 0;
}
