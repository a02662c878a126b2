/*
 * Builds two sections that show widgets in a chosen state, with no user input. The chart section
 * creates six charts from the JSON texts in kOptions and, a moment later, finishes their
 * animations and sends mouse moves to the points in kHover. The navigation section sets up a
 * waveform, breadcrumb bars, pagers, flip views and tips through their setters. Its pictures are
 * painted in memory by slide(), so the gallery needs no image files.
 */
#include "page_charts.h"

#include "kit/components/audiowaveformwidget.h"
#include "kit/components/chart/chartwidget.h"
#include "kit/components/flipview.h"
#include "kit/components/navigation/breadcrumbbar.h"
#include "kit/components/navigation/pipspager.h"
#include "kit/components/tips/statetooltip.h"
#include "kit/components/tips/teachingtip.h"
#include "kit/common/sableicon.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>

using namespace SableQt;

namespace {

// The index of an entry is shared with kHover and with the grid cell, so a new chart needs a hover
// point at the same index and a higher loop count in buildChartsSection. The heat map data are
// triples of column, row and value: [2,0,7] is 7 for "Wed" and "Night". The -40 in "Line B" gives
// the bar chart a value below zero.
const char *kOptions[] = {
    R"({"title":{"text":"Line output"},"xAxis":{"data":["Mon","Tue","Wed","Thu","Fri","Sat","Sun"]},
        "series":[{"name":"Line A","type":"line","areaStyle":{},"data":[120,132,101,134,90,230,210]},
                  {"name":"Line B","type":"bar","data":[60,72,-40,84,50,110,95]}]})",
    R"({"title":{"text":"Vibration"},"xAxis":{"name":"Hz"},"yAxis":{"name":"mm/s"},
        "series":[{"name":"Pump 1","type":"scatter","data":[[10,2.1],[22,3.4],[35,1.8],[48,4.9],[60,3.3],[75,6.1]]},
                  {"name":"Pump 2","type":"scatter","data":[[12,1.1],[28,2.2],[40,2.9],[55,2.4],[70,3.8],[88,4.4]]}]})",
    R"({"title":{"text":"Alarms by area"},
        "series":[{"type":"pie","data":[{"name":"Boiler","value":12},{"name":"Pumps","value":7},
                  {"name":"Conveyor","value":4},{"name":"Packing","value":9}]}]})",
    R"({"title":{"text":"Tank level"},"series":[{"type":"gauge","data":[{"value":64,"name":"Tank 2"}]}]})",
    R"({"title":{"text":"Line health"},"radar":{"indicator":[{"name":"Speed","max":100},{"name":"Quality","max":100},
        {"name":"Uptime","max":100},{"name":"Energy","max":100},{"name":"Safety","max":100}]},
        "series":[{"type":"radar","data":[{"name":"Line 1","value":[80,90,70,60,95]},
                                          {"name":"Line 2","value":[60,70,95,85,75]}]}]})",
    R"({"title":{"text":"Faults per shift"},"xAxis":{"data":["Mon","Tue","Wed","Thu","Fri"]},
        "yAxis":{"data":["Night","Late","Early"]},
        "series":[{"type":"heatmap","data":[[0,0,3],[1,0,1],[2,0,7],[3,0,2],[4,0,0],[0,1,5],[1,1,9],[2,1,4],
                  [3,1,6],[4,1,2],[0,2,1],[1,2,0],[2,2,3],[3,2,8],[4,2,5]]}]})",
};

// Where a few charts are hovered for the picture: the bar column, a pie slice, a heat cell.
const QPoint kHover[] = {{300, 150}, {-1, -1}, {260, 120}, {-1, -1}, {-1, -1}, {260, 160}};

// Paints a 480 by 270 picture with a diagonal gradient and centred white text. The flip views and
// one teaching tip scale it down, so its 16:9 shape matters to the sizes chosen there.
QImage slide(const QColor &from, const QColor &to, const QString &text)
{
    QImage image(480, 270, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 480, 270);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    // A new QImage holds uninitialised pixels; this fill covers all of them before the text is
    // drawn.
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    QFont font;
    // A size in pixels keeps the text in proportion to the image whatever the screen's DPI.
    font.setPixelSize(36);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    return image;
}

} // namespace

QWidget *buildChartsSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *grid = new QGridLayout(section);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(12);
    // The timer's lambda takes a copy of this list. The charts are children of the section, and
    // the section is the timer's context object, so if it is destroyed within the 200 ms the
    // lambda does not run and no dead pointer is used.
    QList<ChartWidget *> charts;
    for (int i = 0; i < 6; ++i) {
        auto *chart = new ChartWidget(section);
        chart->setOptionJson(QString::fromUtf8(kOptions[i]));
        // The minimum size also keeps the hover points inside the charts, as the largest are x =
        // 300 and y = 160.
        chart->setMinimumSize(420, 280);
        // Three charts to a row: i = 4 lands in row 1, column 1.
        grid->addWidget(chart, i / 3, i % 3);
        charts.append(chart);
    }
    // Run the load animations to their end and hover a few charts, so a screenshot shows the
    // finished charts with their tool tips.
    QTimer::singleShot(200, section, [charts] {
        for (int i = 0; i < charts.size(); ++i) {
            ChartWidget *chart = charts.at(i);
            // Comes before the mouse move, so that the hover meets a chart whose animation has
            // been moved on. An animation that is no longer running is left alone.
            if (chart->loadAnimation()->state() == QAbstractAnimation::Running)
                chart->loadAnimation()->setCurrentTime(900);
            // An x of -1 in kHover marks a chart that is not hovered.
            if (kHover[i].x() >= 0) {
                // No button is pressed, which makes this a hover and not a drag. The point is in
                // the chart's own coordinates and is mapped to the screen for the global position.
                // sendEvent() delivers at once and does not take ownership, so the event can live
                // on the stack.
                QMouseEvent move(QEvent::MouseMove, kHover[i], chart->mapToGlobal(kHover[i]), Qt::NoButton,
                                 Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(chart, &move);
            }
        }
    });
    return section;
}

// Stacks two rows: waveform, breadcrumb bars and pagers beside the flip views, and below them the
// tips.
QWidget *buildNavigationSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *rows = new QVBoxLayout(section);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(16);
    auto *row = new QHBoxLayout;
    row->setSpacing(20);
    rows->addLayout(row);

    auto *left = new QVBoxLayout;
    left->setSpacing(10);
    auto *waveform = new AudioWaveformWidget(section);
    QList<qreal> levels;
    // A fast sine inside a slow one gives swelling bursts, and fabs() folds them above zero. The
    // product is at most 1, so scaling by 0.9 and adding a ripple of 0 to 0.06 keeps each level
    // between 0 and 0.96.
    for (int i = 0; i < 600; ++i)
        levels.append(std::fabs(std::sin(i * 0.05) * std::sin(i * 0.011)) * 0.9 + (i % 7) * 0.01);
    waveform->setSamples(levels);
    waveform->setProgress(0.38);
    waveform->setFixedSize(520, 110);
    left->addWidget(waveform);

    auto *wide = new BreadcrumbBar(section);
    auto *narrow = new BreadcrumbBar(section);
    const QStringList path{"项目", "Pages", "Boiler room", "Pumps", "Pump 2 settings"};
    for (int i = 0; i < path.size(); ++i) {
        wide->addItem(QStringLiteral("k%1").arg(i), path.at(i));
        narrow->addItem(QStringLiteral("k%1").arg(i), path.at(i));
    }
    // Set once the items exist; with five items the current index is 4, the last part of the path.
    wide->setCurrentIndex(path.size() - 1);
    narrow->setCurrentIndex(path.size() - 1);
    wide->setFixedSize(520, 28);
    // The same path gets less than half the width here, to show how the bar copes when space is
    // short.
    narrow->setFixedSize(230, 28);
    left->addWidget(wide);
    left->addWidget(narrow);

    auto *pagers = new QHBoxLayout;
    auto *pager = new HorizontalPipsPager(section);
    pager->setPageNumber(10);
    pager->setPreviousButtonDisplayMode(PipsScrollButtonDisplayMode::Always);
    pager->setNextButtonDisplayMode(PipsScrollButtonDisplayMode::Always);
    // The page count is set first, so that index 6 lies within the ten pages.
    pager->setCurrentIndex(6);
    auto *small = new HorizontalPipsPager(section);
    small->setPageNumber(3);
    small->setCurrentIndex(1);
    auto *vertical = new VerticalPipsPager(section);
    vertical->setPageNumber(6);
    // Fewer visible pips than the six pages, so this pager has to scroll to reach them all.
    vertical->setVisibleNumber(4);
    vertical->setPreviousButtonDisplayMode(PipsScrollButtonDisplayMode::Always);
    vertical->setNextButtonDisplayMode(PipsScrollButtonDisplayMode::Always);
    vertical->setCurrentIndex(2);
    pagers->addWidget(pager);
    pagers->addWidget(small);
    pagers->addWidget(vertical);
    pagers->addStretch(1);
    left->addLayout(pagers);
    left->addStretch(1);
    row->addLayout(left);

    auto *flip = new HorizontalFlipView(section);
    // Has the 16:9 shape of the slides, so they scale to it by two thirds without distortion.
    flip->setItemSize(QSize(320, 180));
    flip->setBorderRadius(8);
    flip->addImages(QList<QImage>{slide(QColor(0, 120, 212), QColor(0, 180, 160), QStringLiteral("Boiler")),
                                  slide(QColor(200, 80, 30), QColor(240, 180, 40), QStringLiteral("Pumps")),
                                  slide(QColor(90, 60, 180), QColor(200, 80, 160), QStringLiteral("Packing"))});
    // The middle of three slides, so there is a slide to go to on either side.
    flip->setCurrentIndex(1);
    // As if hovered: both paging buttons shown.
    flip->setPreviousButtonOpacity(1);
    flip->setNextButtonOpacity(1);
    row->addWidget(flip, 0, Qt::AlignTop);

    auto *vflip = new VerticalFlipView(section);
    vflip->setItemSize(QSize(180, 180));
    // The item is square but the slides are not. Expanding scales 480 by 270 to 320 by 180, which
    // fills the height and leaves 140 pixels of width outside the item; fitting the whole slide
    // would leave bands instead.
    vflip->setAspectRatioMode(Qt::KeepAspectRatioByExpanding);
    vflip->addImages(QList<QImage>{slide(QColor(20, 120, 60), QColor(120, 200, 80), QStringLiteral("A")),
                                   slide(QColor(60, 60, 60), QColor(140, 140, 140), QStringLiteral("B"))});
    vflip->setNextButtonOpacity(1);
    row->addWidget(vflip, 0, Qt::AlignTop);

    row->addStretch(1);

    // Tips, embedded for the picture: a running and a finished state tool tip, teaching-tip bubbles.
    auto *tips = new QHBoxLayout;
    tips->setSpacing(16);
    auto *running = new StateToolTip(QStringLiteral("正在导出"), QStringLiteral("Writing project.orvp…"), section);
    running->setRotateAngle(40);
    auto *finished = new StateToolTip(QStringLiteral("导出完成"), QStringLiteral("Done"), section);
    // The two tips are built alike; this call is what turns the second into the finished one.
    finished->setDone(true);
    tips->addWidget(running, 0, Qt::AlignTop);
    tips->addWidget(finished, 0, Qt::AlignTop);
    auto *bubbles = new QHBoxLayout;
    // The tail side is given to the view and again to the bubble, here and for the second bubble,
    // so a change has to be made in both places.
    auto *topTail = new TeachingTipBubble(
        new TeachingTipView(QStringLiteral("Tip"), QStringLiteral("Drag a widget onto the canvas."),
                            sableIconToIcon(SableIcon::Info), QImage(), true, TeachingTipTailPosition::Top),
        section);
    topTail->setTailPosition(TeachingTipTailPosition::Top);
    QImage picture = slide(QColor(0, 120, 212), QColor(0, 180, 160), QStringLiteral("HMI"));
    // scaled() ignores the aspect ratio by default. 160 by 90 is exactly a third of the slide, so
    // the picture is not stretched.
    auto *leftTail = new TeachingTipBubble(
        new TeachingTipView(QStringLiteral("Pages"), QStringLiteral("Each page has its own canvas."), QIcon(),
                            picture.scaled(160, 90), false, TeachingTipTailPosition::Left),
        section);
    leftTail->setTailPosition(TeachingTipTailPosition::Left);
    bubbles->addWidget(topTail, 0, Qt::AlignTop);
    bubbles->addWidget(leftTail, 0, Qt::AlignTop);
    tips->addLayout(bubbles);
    tips->addStretch(1);
    rows->addLayout(tips);
    return section;
}
