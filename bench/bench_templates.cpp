// Frame template operations on generated projects: the impact review of a template edit on
// 5,000 widgets (100 timing charts with 32 bound channels each), 2,000 points and 100
// templates, with and without references to migrate, and the clipboard merge of 1,000
// templates into 1,000 (every id clashing, and every name taken).
// Run by hand under the offscreen platform: QT_QPA_PLATFORM=offscreen bench_templates
#include "bench/benchutil.h"

#include "core/project/project.h"
#include "studio/templates/clipboardtemplates.h"
#include "studio/templates/templateimpact.h"

#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <vector>

using namespace vtl;
using bench::Figure;
using bench::timeMs;

namespace {

void print(const char *what, const Figure &f)
{
    std::printf("%-66s %9.2f ms cpu %9.2f ms wall\n", what, f.cpuMs, f.wallMs);
}

// Lays eight fields of 2 bytes end to end: field f is named F<f> and starts at f * 2, so F3
// carries the numbers 6 and 2. Other code here counts on these eight names, through `% 8` in the
// bindings and the index list 0 to 7 in main.
QJsonObject hexTemplate(int index, const QString &name)
{
    QJsonArray fields;
    for (int f = 0; f < 8; ++f)
        fields.append(QJsonArray{QStringLiteral("F%1").arg(f), f * 2, 2, "uint16"});
    // The second header byte is the index modulo 256 as two upper-case hex digits: index 10 gives
    // AA0A, and index 256 gives AA00 again, so headers repeat among 1,000 templates.
    const QString header = QStringLiteral("AA%1").arg(index % 256, 2, 16, QLatin1Char('0')).toUpper();
    return QJsonObject{{"name", name},
                       {"parser", "hex"},
                       {"parserConfig", QJsonObject{{"header", header}, {"footer", "55AA"}, {"fields", fields}}}};
}

// 20 cards on the first 20 templates, 4,880 displays, 100 timing charts; 2,000 points.
Project generated()
{
    Project p;
    QJsonObject templates;
    for (int t = 0; t < 100; ++t)
        templates.insert(QStringLiteral("t%1").arg(t), hexTemplate(t, QStringLiteral("Template %1").arg(t)));
    p.frameTemplates = templates;
    QJsonArray widgets;
    // Card c receives with template t<c>, so t0 to t19 are in use and t20 to t99 have no
    // reference. Main relies on this split when it picks t0 and t99.
    for (int c = 0; c < 20; ++c)
        widgets.append(QJsonObject{{"id", QStringLiteral("card%1").arg(c)},
                                   {"type", "TcpConfigCard"},
                                   {"properties", QJsonObject{{"receiveFrameTemplateId", QStringLiteral("t%1").arg(c)}}}});
    // Display d = 28 shows F4 of card8. As 8 and 20 share the factor 4, a card sees only two of
    // the keys: the 244 displays of card0 are split evenly between F0 and F4.
    for (int d = 0; d < 4880; ++d)
        widgets.append(QJsonObject{{"id", QStringLiteral("show%1").arg(d)},
                                   {"type", "NumericDisplay"},
                                   {"binding", QJsonObject{{"key", QStringLiteral("F%1").arg(d % 8)},
                                                           {"sourceCardId", QStringLiteral("card%1").arg(d % 20)}}}});
    for (int c = 0; c < 100; ++c) {
        QJsonObject properties;
        // The chart number shifts the cards, and 32 channels over 20 cards reach every card at
        // least once, so each chart holds a reference to card0. In chart 0 those are channels 0
        // and 20, with keys F0 and F4.
        for (int i = 0; i < 32; ++i) {
            properties.insert(QStringLiteral("_curve_%1_key").arg(i), QStringLiteral("F%1").arg(i % 8));
            properties.insert(QStringLiteral("_curve_%1_sourceCardId").arg(i), QStringLiteral("card%1").arg((c + i) % 20));
        }
        widgets.append(QJsonObject{{"id", QStringLiteral("chart%1").arg(c)}, {"type", "DigitalTimingChart"},
                                   {"properties", properties}});
    }
    p.widgets = widgets;
    QJsonArray points;
    for (int i = 0; i < 2000; ++i) {
        QJsonObject point{{"name", QStringLiteral("P%1").arg(i)}};
        // Every fourth point is computed from the one before it: P3 reads P2, which is always a
        // bound point. That makes 500 expressions and 1,500 bindings.
        if (i % 4 == 3)
            point.insert("expression", QStringLiteral("T['P%1'] + 1").arg(i - 1));
        else
            point.insert("binding", QJsonObject{{"key", QStringLiteral("F%1").arg(i % 8)},
                                                {"sourceCardId", QStringLiteral("card%1").arg(i % 20)}});
        points.append(point);
    }
    p.logic = QJsonObject{{"points", points}};
    return p;
}

// Builds the edited format without touching the project. The id must exist and have at least one
// field, since element 0 is read unchecked.
LinkParser::Format renamedFirstField(const Project &p, const QString &id)
{
    QJsonObject config = p.frameTemplates.value(id).toObject().value("parserConfig").toObject();
    QJsonArray fields = config.value("fields").toArray();
    QJsonArray first = fields.at(0).toArray();
    first[0] = "Renamed";
    // JSON values are copies, so the changed field has to be put back into the array, and the
    // array into the config, or the new name would be lost.
    fields[0] = first;
    config.insert("fields", fields);
    return LinkParser::Format{"hex", config};
}

// Accepts the impact dialog as soon as it shows.
void acceptDialogs()
{
    // Has no parent and is not stopped, so it serves every later dialog until the process ends.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [] {
        for (QWidget *w : QApplication::allWidgets()) {
            auto *dialog = qobject_cast<QDialog *>(w);
            // The visibility test keeps a dialog that is already closed, but not yet destroyed,
            // from being clicked again.
            if (dialog && dialog->isVisible() && dialog->objectName() == QLatin1String("frameTemplateImpact")) {
                if (auto *accept = dialog->findChild<QPushButton *>("appDialogAccept"))
                    accept->click();
            }
        }
    });
    // A zero interval fires on each pass of the event loop, also one run by a waiting dialog, so
    // the polling is part of the time measured there.
    poll->start(0);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1200, 900);
    window.show();
    // Must come before the first review: nobody else presses the button of a dialog that waits
    // inside the call.
    acceptDialogs();

    const Project project = generated();
    // Adds up the results of all the timed calls and is printed at the end, so their work has a
    // visible use.
    int migrated = 0;
    print("reviewTemplateImpact, unused template (no dialog)", timeMs(5, [&] {
              const FrameTemplate stored = *frameTemplate(project.frameTemplates, "t99");
              migrated += reviewTemplateImpact(project, "t99", stored, renamedFirstField(project, "t99"), {0, 1, 2, 3, 4, 5, 6, 7},
                                               &window)
                              .has_value();
          }));
    print("reviewTemplateImpact, template of one card (dialog accepted)", timeMs(5, [&] {
              const FrameTemplate stored = *frameTemplate(project.frameTemplates, "t0");
              migrated += reviewTemplateImpact(project, "t0", stored, renamedFirstField(project, "t0"), {0, 1, 2, 3, 4, 5, 6, 7},
                                               &window)
                              .has_value();
          }));

    QJsonObject target;
    QJsonObject clashing;
    QJsonObject sameName;
    // Both incoming sets are built with index i + 1, so content differs from the target's: id0 has
    // header AA00 there and AA01 in `clashing`. Names in `clashing` match too, while `sameName`
    // has new ids that all carry the name T0 of id0.
    for (int i = 0; i < 1000; ++i) {
        target.insert(QStringLiteral("id%1").arg(i), hexTemplate(i, QStringLiteral("T%1").arg(i)));
        clashing.insert(QStringLiteral("id%1").arg(i), hexTemplate(i + 1, QStringLiteral("T%1").arg(i)));
        sameName.insert(QStringLiteral("new%1").arg(i), hexTemplate(i + 1, QStringLiteral("T0")));
    }
    print("mergeFrameTemplates 1,000 into 1,000, every id clashing", timeMs(5, [&] {
              // Each round needs a target that has not been merged into. The copy shares its data
              // until the first insert, so the cost of detaching falls within the timing.
              QJsonObject copy = target;
              migrated += int(mergeFrameTemplates(copy, clashing).size());
          }));
    print("mergeFrameTemplates 1,000 into 1,000, every name the same", timeMs(5, [&] {
              QJsonObject copy = target;
              migrated += int(mergeFrameTemplates(copy, sameName).size());
          }));
    std::printf("(%d)\n", migrated);
    return 0;
}
