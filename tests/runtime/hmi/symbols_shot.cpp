// Every industrial symbol side by side (a contact sheet), for looking at by eye:
//   runtime_hmi_symbols_shot [--theme light|dark] [--language zh_CN|en_US]
//                            [--look sample|unknown|stale|low] [--screenshot file.png]
// "sample" shows the design samples; "unknown" the symbols attached with no data yet;
// "stale" the samples as old data; "low" the lower end of each scale.
#include "core/binding/bindingspec.h"
#include "core/catalog/widgetmeta.h"
#include "gui/language.h"
#include "kit/common/thememanager.h"
#include "runtime/hmi/runtimecontext.h"
#include "runtime/hmi/symbols/industrialwidget.h"
#include "runtime/hmi/widgetregistry.h"
#include "tests/shotkit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QJsonArray>
#include <QPalette>
#include <QPixmap>
#include <QTimer>

using namespace vtl;

// Walks the widget catalog, creates each industrial entry with its default properties and sets it
// into the next cell of a ten-column grid. The look option then decides whether a symbol is left
// as created, attached to a context without data, marked as not current or set to its minimum. The
// window gets its size only after the loop, when the number of symbols is known.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const bool dark = shotkit::setUp(app, parser, {{"look", "sample, unknown, stale or low", "look", "sample"}});
    const QString look = parser.value("look");

    constexpr int kColumns = 10;
    constexpr QSize kCell(190, 150);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Vantelo"));
    shotkit::paintPageBackground(window, dark);

    RuntimeContext context;
    QJsonObject bits;
    bits.insert("width", 16);
    QJsonArray names;
    for (const char *name : {"运行", "故障", "Ready", "Alarm", "手动", "自动", "Door open", "急停"}) {
        QJsonObject bit;
        bit.insert("name", QString::fromUtf8(name));
        names.append(bit);
    }
    // QJsonObject stores a copy, so names must be complete before it goes into bits, and bits
    // before it goes into profiles.
    bits.insert("bits", names);
    QJsonObject profiles;
    profiles.insert("default", bits);
    context.setBitProfiles(profiles);

    int index = 0;
    for (const WidgetMeta &meta : widgetCatalog()) {
        if (!isIndustrialCategory(meta.category))
            continue;
        HmiWidget *w = createWidget(meta.type, {}, &window, QString());
        auto *symbol = dynamic_cast<IndustrialWidget *>(w);
        // The cast also fails for a null widget, and deleting null is harmless. index stays put,
        // so a skipped type leaves no gap.
        if (!symbol) {
            delete w;
            continue;
        }
        // Example: index 23 is column 3, row 2, so the symbol sits at (575, 305) and measures 180
        // x 140.
        symbol->setGeometry(QRect(QPoint((index % kColumns) * kCell.width() + 5, (index / kColumns) * kCell.height() + 5),
                                  kCell - QSize(10, 10)));
        symbol->setBitProfiles(profiles);
        if (look == QLatin1String("unknown")) {
            symbol->attachRuntime(&context);
        } else if (look == QLatin1String("stale")) {
            symbol->setDataState(HmiWidget::DataState::NotCurrent);
        } else if (look == QLatin1String("low") && !symbol->spec().structuredValue) {
            // Uses each symbol's own minimum; symbols with a structured value keep their sample,
            // as one number cannot stand for it.
            symbol->setValue(symbol->doubleProperty("minimum"), BindingSpec());
        }
        symbol->show();
        ++index;
    }
    // Rounds up: 20 symbols need 2 rows, 21 need 3.
    const int rows = (index + kColumns - 1) / kColumns;
    window.resize(kColumns * kCell.width(), rows * kCell.height());
    window.show();

    shotkit::saveLater(parser, window, 500);
    return app.exec();
}
