// One of each run-time widget on a page (built, not running), with a few values and data
// states given by hand, for looking at by eye:
//   runtime_hmi_widgets_shot [--theme light|dark] [--language zh_CN|en_US] [--screenshot file.png]
//                            [--crop x,y,w,h] [--zoom n]
#include "core/binding/bindingspec.h"
#include "core/project/project.h"
#include "runtime/hmi/hmiwidget.h"
#include "runtime/hmi/runtimesurface.h"
#include "tests/shotkit.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace vtl;

namespace {

// Builds one widget entry in the shape the project keeps them. The id matters beyond the page:
// giveValues() finds the built widget by it.
QJsonObject widget(const char *type, const char *id, QRect r, const QJsonObject &properties = {})
{
    return QJsonObject{{"type", type},
                       {"id", id},
                       {"properties", properties},
                       {"geometry", QJsonObject{{"x", r.x()}, {"y", r.y()}, {"w", r.width()}, {"h", r.height()}}}};
}

// The entries go upwards, and the first has an empty lower limit. With bands(8, 10) that is green
// with no limit, yellow from 8 and red from 10.
QJsonArray bands(double low, double high)
{
    return QJsonArray{QJsonObject{{"min", ""}, {"color", "#3cc06a"}},
                      QJsonObject{{"min", low}, {"color", "#f7b900"}},
                      QJsonObject{{"min", high}, {"color", "#e8483f"}}};
}

// A small picture to show: a gradient with a dark diagonal, so turns and mirrors show.
QString writePicture(const QString &folder)
{
    // A new QImage holds undefined pixels, so the gradient has to cover the whole rectangle before
    // anything else is drawn.
    QImage image(240, 140, QImage::Format_ARGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 240, 140);
    gradient.setColorAt(0, QColor(41, 141, 242));
    gradient.setColorAt(1, QColor(0, 184, 217));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(QColor(20, 20, 20), 8));
    // The line ends at the middle of the lower edge and the disc sits at the upper right, so no
    // turn or mirroring looks like the original: mirrored left to right, the disc's centre moves
    // from x = 190 to x = 50.
    painter.drawLine(0, 0, 120, 140);
    painter.setBrush(QColor(247, 185, 0));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(190, 40), 24, 24);
    // The painter must let go of the image before it is saved.
    painter.end();
    const QString path = QDir(folder).filePath(QStringLiteral("pump.png"));
    image.save(path);
    // The bare name, without the folder, is what the image widgets carry as imagePath.
    return QStringLiteral("pump.png");
}

// Lays the widgets out in rows on the 1200 by 700 canvas that main() sets; a new one has to stay
// inside it. Those that giveValues() does not mention, such as the ring with its 65, show just
// what their properties say.
QJsonArray displayWidgets()
{
    // One state per line, as value=text|colour. The values 0 to 2 are listed, so the 7 given to
    // ledMultiUnknown later matches none.
    const QString states = QStringLiteral("0=停止|#9e9e9e\n1=运行|#3cc06a\n2=故障|#e8483f");
    QJsonArray w;
    // Labels.
    w << widget("Label", "labelStatic", {20, 20, 140, 30}, {{"text", "静态标签"}})
      << widget("Label", "labelRich", {170, 20, 170, 30}, {{"text", "<b>加粗</b> 富文本"}, {"alignment", "Center"}})
      << widget("Label", "labelBound", {350, 20, 230, 30}, {{"text", "x"}, {"fontSize", 12}, {"bold", true}});
    // LEDs, on/off.
    w << widget("LEDIndicator", "ledOn", {20, 70, 140, 30}, {{"label", "运行"}})
      << widget("LEDIndicator", "ledOff", {170, 70, 140, 30}, {{"label", "停止"}, {"on", false}})
      << widget("LEDIndicator", "ledRed", {320, 70, 140, 30}, {{"label", "报警"}, {"color", "red"}})
      << widget("LEDIndicator", "ledStale", {470, 70, 200, 30}, {{"label", "泵"}})
      << widget("LEDIndicator", "ledWaiting", {680, 70, 200, 30}, {{"label", "阀"}, {"color", "blue"}})
      << widget("LEDIndicator", "ledUnknown", {890, 70, 200, 30}, {{"label", "门"}, {"color", "yellow"}});
    // LEDs, multi-state and shapes.
    const QJsonObject multi{{"stateMode", "多状态"}, {"textList", states}, {"label", "电机"}};
    // A copy, so that the effect stays out of the other multi-state LEDs. The key "2" is the fault
    // state, the very value ledMultiFault is given.
    QJsonObject fast = multi;
    fast["ledEffects"] = QJsonObject{{"2", "fast"}};
    w << widget("LEDIndicator", "ledMultiRun", {20, 110, 170, 30}, multi)
      << widget("LEDIndicator", "ledMultiFault", {200, 110, 170, 30}, fast)
      << widget("LEDIndicator", "ledMultiUnknown", {380, 110, 200, 30}, multi)
      << widget("LEDIndicator", "ledPill", {590, 110, 120, 30},
                {{"ledShape", "胶囊灯牌"}, {"label", "自动"}, {"color", "cyan"}})
      << widget("LEDIndicator", "ledSquare", {720, 110, 90, 80},
                {{"ledShape", "方形"}, {"ledSize", "大"}, {"labelPosition", "底部"}, {"color", "orange"}})
      << widget("LEDIndicator", "ledRounded", {820, 110, 90, 80},
                {{"ledShape", "圆角方形"}, {"labelPosition", "底部"}, {"color", "purple"}})
      << widget("LEDIndicator", "ledBig", {920, 110, 60, 60}, {{"ledSize", "超大"}, {"labelPosition", "隐藏"}});
    // Long states: shrunk to fit, and cut on the right when even 8 pixels are too wide.
    w << widget("NumericDisplay", "numEnumNarrow", {1000, 110, 80, 90},
                {{"title", "状态"}, {"displayFormat", "枚举"}, {"enumTable", "motor"}})
      << widget("NumericDisplay", "numEnumTight", {1090, 110, 56, 90},
                {{"title", "状态"}, {"displayFormat", "枚举"}, {"enumTable", "motor"}});
    // Numeric displays.
    w << widget("NumericDisplay", "numDefault", {20, 210, 160, 90})
      << widget("NumericDisplay", "numBand", {190, 210, 160, 110},
                {{"title", "液位"}, {"unit", "m"}, {"decimals", "1"}, {"colorRanges", bands(8, 10)}})
      << widget("NumericDisplay", "numRed", {360, 210, 160, 110},
                {{"title", "压力"}, {"unit", "bar"}, {"colorRanges", bands(8, 10)}, {"cardStyle", "描边"}})
      << widget("NumericDisplay", "numEnum", {530, 210, 160, 90},
                {{"title", "状态"}, {"displayFormat", "枚举"}, {"enumTable", "motor"}})
      << widget("NumericDisplay", "numStale", {700, 210, 160, 90},
                {{"title", "状态"}, {"displayFormat", "枚举"}, {"enumTable", "motor"}, {"cardStyle", "透明"}})
      << widget("NumericDisplay", "numLong", {870, 210, 120, 90}, {{"title", "计数"}, {"colorRanges", bands(8, 10)}})
      << widget("NumericDisplay", "numBadge", {1000, 210, 180, 40},
                {{"displayStyle", "状态徽标"}, {"title", ""}, {"unit", ""}, {"displayFormat", "枚举"},
                 {"enumTable", "motor"}})
      << widget("NumericDisplay", "numBadgeTitled", {1000, 260, 180, 40},
                {{"displayStyle", "状态徽标"}, {"title", "温度"}, {"colorRanges", bands(8, 10)}});
    // Gauges.
    const QJsonObject gauge{{"title", "液位"}, {"unit", "m"}, {"maximum", 20}, {"colorRanges", bands(8, 10)}};
    // The same gauge without colour bands. It keeps its maximum of 20, which the 42 given later
    // goes beyond.
    QJsonObject plain = gauge;
    plain.remove("colorRanges");
    w << widget("GaugeMeter", "gaugeBand", {20, 330, 180, 180}, gauge)
      << widget("GaugeMeter", "gaugeStale", {210, 330, 180, 180}, gauge)
      << widget("GaugeMeter", "gaugeBad", {400, 330, 180, 180}, gauge)
      << widget("GaugeMeter", "gaugePlain", {590, 330, 140, 140}, plain);
    // Progress.
    const QJsonObject bar{{"colorRanges", bands(60, 80)}};
    w << widget("ProgressBar", "barBand", {750, 340, 250, 20}, bar)
      << widget("ProgressBar", "barGrey", {750, 380, 250, 20}, bar)
      << widget("ProgressBar", "barPlain", {750, 420, 250, 20})
      << widget("ProgressRingDisplay", "ring", {1020, 330, 120, 130}, {{"label", "批次进度"}, {"value", 65}});
    // Images.
    w << widget("ImageDisplay", "imageFit", {20, 530, 200, 150}, {{"imagePath", "pump.png"}})
      << widget("ImageDisplay", "imageTurned", {230, 530, 200, 150},
                {{"imagePath", "pump.png"}, {"rotation", 30}, {"mirrorH", true}})
      << widget("ImageDisplay", "imageStretch", {440, 530, 200, 150},
                {{"imagePath", "pump.png"}, {"scaleMode", "拉伸"}, {"rotation", 90}})
      << widget("ImageDisplay", "imageNone", {650, 530, 200, 150})
      << widget("ImageDisplay", "imageMissing", {860, 530, 200, 150}, {{"imagePath", "missing.png"}});
    return w;
}

// Looks through all descendants of the surface and returns the first with this id, or null when
// there is none. The id is read through QObject's own property(), named explicitly.
HmiWidget *find(RuntimeSurface &surface, const char *id)
{
    const auto all = surface.findChildren<HmiWidget *>();
    for (HmiWidget *w : all) {
        if (w->QObject::property("vtlWidgetId").toString() == QLatin1String(id))
            return w;
    }
    return nullptr;
}

// What a running page would have received.
void giveValues(RuntimeSurface &surface)
{
    const BindingSpec binding;
    using DS = HmiWidget::DataState;
    // The state is set before the value. An invalid QVariant changes the state alone and leaves
    // the widget's earlier value as it was. An id that is not on the page is passed over silently,
    // so a typing error here shows only in the picture.
    const auto give = [&](const char *id, DS state, const QVariant &value) {
        if (HmiWidget *w = find(surface, id)) {
            w->setDataState(state);
            if (value.isValid())
                w->setValue(value, binding);
        }
    };
    give("labelBound", DS::Current, QStringLiteral("<i>设备文本</i> 原样显示"));
    give("ledOn", DS::Current, 1);
    give("ledOff", DS::Current, 0);
    give("ledRed", DS::Current, 1);
    // A value that arrives already out of date, unlike ledWaiting below, which has a state and no
    // value yet.
    give("ledStale", DS::NotCurrent, 1);
    give("ledWaiting", DS::Waiting, QVariant());
    give("ledUnknown", DS::Current, QStringLiteral("??"));
    give("ledMultiRun", DS::Current, 1);
    give("ledMultiFault", DS::Current, 2);
    give("ledMultiUnknown", DS::Current, 7);
    // Just under the band that starts at 8, yet 8.0 when rounded to the one decimal this display
    // asks for. The colour shows which of the two numbers picks the band.
    give("numBand", DS::Current, 7.99);
    give("numRed", DS::Current, 12.25);
    // The table "motor" knows 0, 1 and 2, so this is a state without an entry.
    give("numEnum", DS::Current, 7);
    give("numEnumNarrow", DS::Current, 7);
    give("numEnumTight", DS::Current, 7);
    // Two steps on purpose: a good value first, then the change of state alone, as when a
    // connection drops after the last reading.
    give("numStale", DS::Current, 1);
    give("numStale", DS::NotCurrent, QVariant());
    // Forty digits, handed over as text because no 64-bit integer could hold them.
    give("numLong", DS::Current, QStringLiteral("1234567890123456789012345678901234567890"));
    give("numBadge", DS::Current, 2);
    give("numBadgeTitled", DS::Current, 9.5);
    give("gaugeBand", DS::Current, 7.99);
    give("gaugeStale", DS::Current, 15);
    give("gaugeStale", DS::NotCurrent, QVariant());
    // A good number followed by text that is no number: the picture shows what is left of the 12.
    // barGrey goes the same way with 70.4.
    give("gaugeBad", DS::Current, 12);
    give("gaugeBad", DS::Current, QStringLiteral("abc"));
    give("gaugePlain", DS::Current, 42);
    give("barBand", DS::Current, 70.4);
    give("barGrey", DS::Current, 70.4);
    give("barGrey", DS::Current, QStringLiteral("abc"));
    give("barPlain", DS::Current, 150);
}

} // namespace

// Builds the project in memory, fills the page and shows it. Without a screenshot name the window
// stays until it is closed; with one, the picture is saved and the program ends by itself.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    shotkit::setUp(app, parser,
                   {{"crop", "save only this part of the window", "x,y,w,h"},
                    {"zoom", "enlarge the saved picture n times, for looking closely", "n", "1"}});

    // The folder is deleted with this object. Being declared before the window, it outlives the
    // widgets that use the picture in it.
    QTemporaryDir folder;
    writePicture(folder.path());
    const QString projectFile = QDir(folder.path()).filePath(QStringLiteral("shot.vtl"));

    Project project;
    // No project file is written here. The path places the project in the temporary folder, next
    // to the picture that the widgets name without a folder.
    project.filePath = projectFile;
    project.canvasWidth = 1200;
    project.canvasHeight = 700;
    // The name that the enumeration displays refer to in enumTable. State 0 has no colour here,
    // unlike in the LEDs' list.
    project.enumTables = QJsonObject{{"motor", "0=停止\n1=运行|#3cc06a\n2=故障|#e8483f"}};
    project.widgets = displayWidgets();

    QWidget window;
    window.setWindowTitle(QStringLiteral("Vantelo"));
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *surface = new RuntimeSurface(&window);
    layout->addWidget(surface);
    // The page must be loaded before values are given: find() searches the built widgets, and on
    // an empty surface every value would be dropped without a word.
    surface->loadPage(project, false);
    giveValues(*surface);
    window.show();

    const QString shot = parser.value("screenshot");
    // Without the option this splits an empty text into one empty part, and as that is not four,
    // the whole window is saved.
    const QStringList crop = parser.value("crop").split(QLatin1Char(','));
    // Text that is no number counts as 0 and is raised to 1; anything above 8 is cut to 8.
    const int zoom = std::clamp(parser.value("zoom").toInt(), 1, 8);
    if (!shot.isEmpty()) {
        // The delay gives the window time to be laid out and painted. The timer fires inside
        // app.exec() below, while the window captured by reference still exists.
        QTimer::singleShot(800, &window, [&window, shot, crop, zoom] {
            // The crop is cut to what the window has: in a window of 1200 by 700, 1000,600,400,400
            // leaves 200 by 100 pixels.
            QRect part = window.rect();
            if (crop.size() == 4)
                part = QRect(crop[0].toInt(), crop[1].toInt(), crop[2].toInt(), crop[3].toInt()) & window.rect();
            QPixmap picture = window.grab(part);
            // Enlarged without smoothing, so that each pixel stays a sharp square and can be
            // judged.
            if (zoom > 1)
                picture = picture.scaled(picture.size() * zoom, Qt::KeepAspectRatio, Qt::FastTransformation);
            // The exit code tells a calling script whether the picture was written.
            QCoreApplication::exit(picture.save(shot) ? 0 : 1);
        });
    }
    return app.exec();
}
