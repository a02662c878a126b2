// Gallery section of the basic controls: labels, progress, buttons, check box, radio, switch,
// slider, badges, acrylic, wrapped text and scroll areas.
#include "page_basic.h"

#include "kit/common/sableicon.h"
#include "kit/common/textwrap.h"
#include "kit/components/acrylic/acrylicbrush.h"
#include "kit/components/basic/checkbox.h"
#include "kit/components/basic/infobadge.h"
#include "kit/components/basic/label.h"
#include "kit/components/basic/progress.h"
#include "kit/components/basic/slider.h"
#include "kit/components/basic/switchbutton.h"
#include "kit/components/buttons/button.h"
#include "kit/components/buttons/statusbutton.h"
#include "kit/components/scroll/scrollarea.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

using namespace SableQt;

namespace {

// Centred means vertically: widgets of different heights share a middle line, and the stretch at
// the end keeps them together on the left. The box becomes the parent of each widget, so callers
// may pass widgets made without one and need not delete them.
QWidget *centredRow(QWidget *parent, const QList<QWidget *> &widgets)
{
    auto *box = new QWidget(parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (QWidget *w : widgets) {
        w->setParent(box);
        layout->addWidget(w, 0, Qt::AlignVCenter);
    }
    layout->addStretch(1);
    return box;
}

// A surface with an acrylic brush over a colourful picture.
class AcrylicSample : public QWidget
{
public:
    // The brush gets this widget at construction, which is possible because the QWidget base is
    // built before the members. The picture, tint and clip path are set once here, so painting has
    // nothing left to prepare.
    explicit AcrylicSample(QWidget *parent) : QWidget(parent), m_brush(this, 12)
    {
        // Has to come before the clip path below, which is built from rect(); until a size is set,
        // that would be the default size of a new widget.
        setFixedSize(220, 90);
        QImage picture(220, 90, QImage::Format_RGB32);
        QPainter painter(&picture);
        QLinearGradient gradient(0, 0, 220, 90);
        gradient.setColorAt(0, QColor(230, 60, 60));
        gradient.setColorAt(0.5, QColor(60, 160, 230));
        gradient.setColorAt(1, QColor(60, 200, 90));
        // Fills the whole picture. A new QImage holds undefined pixels, so a smaller fill would
        // leave noise at the edges.
        painter.fillRect(picture.rect(), gradient);
        painter.setPen(Qt::white);
        painter.setFont(getFont(28, 700));
        painter.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("Acrylic"));
        // Ends the drawing before the picture is handed to the brush; otherwise the painter would
        // stay active on it until the constructor returns.
        painter.end();
        m_brush.setImage(picture);
        // An alpha of 120 out of 255 is a little under half, so the colours of the picture still
        // show through the grey.
        m_brush.setTintColor(QColor(242, 242, 242, 120));
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        m_brush.setClipPath(path);
    }

protected:
    // No painter is opened here, since the brush already knows the widget it belongs to.
    void paintEvent(QPaintEvent *) override { m_brush.paint(); }

private:
    AcrylicBrush m_brush;
};

} // namespace

// Builds four blocks side by side, each in one grid column, two rows high and aligned to the top,
// so a short block isn't stretched to the height of the tallest. All of it hangs below the
// returned section, which belongs to the parent. The states and values are fixed samples and no
// signals are connected.
QWidget *buildBasicSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *grid = new QGridLayout(section);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(8);

    // Column 1: text and progress.
    auto *texts = new QWidget(section);
    auto *textLayout = new QVBoxLayout(texts);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(4);
    textLayout->addWidget(new TitleLabel(QStringLiteral("Title 标题"), texts));
    textLayout->addWidget(new SubtitleLabel(QStringLiteral("Subtitle 副标题"), texts));
    textLayout->addWidget(new StrongBodyLabel(QStringLiteral("Strong body"), texts));
    // The tags are part of the sample: they show at a glance whether the label takes its text as
    // markup.
    textLayout->addWidget(new BodyLabel(QStringLiteral("Body <b>not bold</b>"), texts));
    textLayout->addWidget(new CaptionLabel(QStringLiteral("Caption 说明文字"), texts));
    auto *wrapped = new CaptionLabel(wrapText(QStringLiteral("设备 CAN0 已连接，波特率 500 kbit/s; wrapped at 24 columns."),
                                              24),
                                     texts);
    textLayout->addWidget(wrapped);
    // The host ends in a name reserved for never resolving, so a click on the sample can't reach a
    // real page.
    auto *link = new HyperlinkLabel(QUrl(QStringLiteral("https://example.invalid/")), QStringLiteral("Hyperlink"),
                                    texts);
    link->setUnderlineVisible(true);
    textLayout->addWidget(link);
    grid->addWidget(texts, 0, 0, 2, 1, Qt::AlignTop);

    auto *progress = new QWidget(section);
    auto *progressLayout = new QVBoxLayout(progress);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->setSpacing(10);
    // Three bars of equal width with different values and states: 60 normal, 40 paused, 75 failed.
    // Side by side they show how the state changes the look.
    auto *bar = new ProgressBar(progress, false);
    bar->setValue(60);
    bar->setFixedWidth(200);
    auto *paused = new ProgressBar(progress, false);
    paused->setValue(40);
    paused->pause();
    paused->setFixedWidth(200);
    auto *failed = new ProgressBar(progress, false);
    failed->setValue(75);
    failed->error();
    failed->setFixedWidth(200);
    auto *busy = new IndeterminateProgressBar(progress, false);
    busy->setFixedWidth(200);
    // A busy bar has no value, so its two positions are given directly, as the busy ring further
    // down gets its start and span angles.
    busy->setShortPos(0.9);
    busy->setLongPos(1.5);
    progressLayout->addWidget(bar);
    progressLayout->addWidget(paused);
    progressLayout->addWidget(failed);
    progressLayout->addWidget(busy);
    auto *ring = new ProgressRing(progress, false);
    ring->setValue(65);
    ring->setTextVisible(true);
    auto *busyRing = new IndeterminateProgressRing(progress, false);
    busyRing->setStartAngle(90);
    busyRing->setSpanAngle(120);
    progressLayout->addWidget(centredRow(progress, {ring, busyRing}));
    grid->addWidget(progress, 0, 1, 2, 1, Qt::AlignTop);

    // Column 3: buttons.
    auto *buttons = new QWidget(section);
    auto *buttonLayout = new QVBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->setSpacing(8);
    // Like most widgets passed to centredRow below, this one is made without a parent. It has no
    // owner until the row takes it, so a widget added here must also be put in a row.
    auto *disabled = new PushButton(QStringLiteral("Disabled"));
    disabled->setEnabled(false);
    buttonLayout->addWidget(centredRow(buttons, {new PushButton(sableIconToIcon(SableIcon::Send), QStringLiteral("Send")),
                                                 new PrimaryPushButton(sableIconToIcon(SableIcon::Save),
                                                                       QStringLiteral("Save")),
                                                 new TransparentPushButton(QStringLiteral("Transparent")), disabled}));
    auto *tool = new ToolButton(sableIconToIcon(SableIcon::Setting));
    auto *primaryTool = new PrimaryToolButton;
    primaryTool->setIcon(sableIconToIcon(SableIcon::Add));
    auto *transparentTool = new TransparentToolButton(sableIconToIcon(SableIcon::More));
    auto *roundTool = new RoundToolButton;
    roundTool->setIcon(sableIconToIcon(SableIcon::Heart));
    auto *round = new RoundPushButton;
    round->setText(QStringLiteral("Round"));
    buttonLayout->addWidget(centredRow(buttons, {tool, primaryTool, transparentTool, roundTool, round}));
    QList<QWidget *> filled;
    QList<QWidget *> outlined;
    QList<QWidget *> texts2;
    const char *names[] = {"Info", "Success", "Attention", "Warning", "Error"};
    // One pass fills three lists, so the filled, outlined and text buttons appear in the same
    // order in their rows. The index is cast to ButtonStatus, so the names above have to follow
    // the order of that enum.
    for (int i = 0; i < 5; ++i) {
        auto *f = new FilledPushButton;
        f->setText(QLatin1String(names[i]));
        f->setStatus(ButtonStatus(i));
        filled << f;
        auto *o = new OutlinedPushButton;
        o->setText(QLatin1String(names[i]));
        o->setStatus(ButtonStatus(i));
        // Checks the odd ones, 1 and 3 (Success and Warning), so the row shows both states of the
        // outlined button.
        o->setChecked(i % 2 == 1);
        outlined << o;
        auto *t = new TextPushButton;
        t->setText(QLatin1String(names[i]));
        t->setStatus(ButtonStatus(i));
        texts2 << t;
    }
    buttonLayout->addWidget(centredRow(buttons, filled));
    buttonLayout->addWidget(centredRow(buttons, outlined));
    buttonLayout->addWidget(centredRow(buttons, texts2));
    auto *lumina = new LuminaPushButton;
    lumina->setText(QStringLiteral("Lumina"));
    lumina->setStatus(ButtonStatus::Success);
    auto *tag = new Tag;
    tag->setText(QStringLiteral("Tag"));
    tag->setStatus(ButtonStatus::Warning);
    auto *chip = new Chip;
    chip->setText(QStringLiteral("Chip"));
    chip->setIcon(sableIconToIcon(SableIcon::Tag));
    auto *chipStatus = new Chip;
    chipStatus->setText(QStringLiteral("Error chip"));
    chipStatus->setStatus(ButtonStatus::Error);
    buttonLayout->addWidget(centredRow(buttons, {lumina, tag, chip, chipStatus}));
    grid->addWidget(buttons, 0, 2, 2, 1, Qt::AlignTop);

    // Column 4: selection controls, badges, acrylic and a scroll area.
    auto *controls = new QWidget(section);
    auto *controlLayout = new QVBoxLayout(controls);
    controlLayout->setContentsMargins(0, 0, 0, 0);
    controlLayout->setSpacing(6);
    auto *checked = new CheckBox(QStringLiteral("Checked"));
    checked->setChecked(true);
    auto *partial = new CheckBox(QStringLiteral("Partial"));
    // With three states on, clicking the sample can bring it back to partial and not only to on
    // and off.
    partial->setTristate(true);
    partial->setCheckState(Qt::PartiallyChecked);
    auto *off = new CheckBox(QStringLiteral("Off"));
    auto *offDisabled = new CheckBox(QStringLiteral("Disabled"));
    // Disabling blocks the user and not the program; the box is checked to show the mark in its
    // disabled look.
    offDisabled->setChecked(true);
    offDisabled->setEnabled(false);
    controlLayout->addWidget(centredRow(controls, {checked, partial, off, offDisabled}));
    auto *radioOn = new RadioButton(QStringLiteral("CAN"));
    radioOn->setChecked(true);
    auto *radioOff = new RadioButton(QStringLiteral("Modbus"));
    auto *radioDisabled = new RadioButton(QStringLiteral("S7"));
    radioDisabled->setEnabled(false);
    auto *radioRow = centredRow(controls, {radioOn, radioOff, radioDisabled});
    controlLayout->addWidget(radioRow);
    auto *switchOn = new SwitchButton;
    switchOn->setChecked(true);
    auto *switchOff = new SwitchButton;
    auto *switchDisabled = new SwitchButton;
    switchDisabled->setChecked(true);
    switchDisabled->setEnabled(false);
    controlLayout->addWidget(centredRow(controls, {switchOn, switchOff, switchDisabled}));
    auto *slider = new Slider(Qt::Horizontal);
    slider->setFixedWidth(200);
    slider->setRange(0, 100);
    slider->setValue(35);
    auto *vertical = new Slider(Qt::Vertical);
    vertical->setFixedHeight(90);
    vertical->setRange(0, 100);
    vertical->setValue(60);
    controlLayout->addWidget(centredRow(controls, {slider, vertical}));

    // This host has no layout, because the badges are placed by hand and one of them overlaps the
    // button. Its height therefore has to be fixed, and each child needs its own move().
    auto *badgeHost = new QWidget(controls);
    badgeHost->setFixedHeight(40);
    auto *anchor = new PushButton(QStringLiteral("Inbox"), badgeHost);
    anchor->move(8, 8);
    // Without a layout nobody gives the button its preferred size. It is done before the badge is
    // attached to its top right corner, so that corner is already in its final place.
    anchor->resize(anchor->sizeHint());
    InfoBadge::info(8, badgeHost, anchor, InfoBadgePosition::TopRight);
    // The running left edge of the free-standing badges, starting to the right of the button.
    int x = 140;
    for (int level = 0; level < 5; ++level) {
        // The numbers are 1, 8, 15, 22 and 29, so badges with one and with two digits both appear.
        // The index is cast to InfoLevel, which gives one badge per level.
        auto *badge = InfoBadge::make(QString::number(level * 7 + 1), badgeHost, InfoLevel(level));
        badge->move(x, 12);
        // Steps by the real width, since two digits are wider than one. This needs make() to
        // return a badge that already has its final size.
        x += badge->width() + 8;
    }
    auto *dot = new DotInfoBadge(badgeHost, InfoLevel::Error);
    // x now stands 8 px after the last badge. The dot is smaller than the badges, so it sits
    // lower, at 18 and not 12, to come near their middle.
    dot->move(x, 18);
    auto *iconBadge = new IconInfoBadge(badgeHost);
    iconBadge->setLevel(InfoLevel::Success);
    iconBadge->setIcon(SableIcon::Accept);
    // 14 px further on leaves room for the dot, whose width is not added to x.
    iconBadge->move(x + 14, 12);
    controlLayout->addWidget(badgeHost);

    auto *scroll = new SmoothScrollArea(controls);
    scroll->setFixedSize(220, 90);
    // Made without a parent, because setWidget() below takes ownership. The layout is filled
    // before that call, as QScrollArea expects of its content.
    auto *content = new QWidget;
    auto *contentLayout = new QVBoxLayout(content);
    // Twelve lines in an area 90 px high would have 7.5 px each, so the content is sure to
    // overflow and there is something to scroll.
    for (int i = 1; i <= 12; ++i)
        contentLayout->addWidget(new BodyLabel(QStringLiteral("Scroll line %1").arg(i), content));
    scroll->setWidget(content);
    scroll->enableTransparentBackground(true);
    scroll->vScrollBar()->expand();
    // The acrylic sample starts as a child of the column and moves into the row's box. Its brush
    // holds the widget itself, so the change of parent doesn't matter to it.
    controlLayout->addWidget(centredRow(controls, {scroll, new AcrylicSample(controls)}));
    grid->addWidget(controls, 0, 3, 2, 1, Qt::AlignTop);
    // Column 4 is empty, the blocks being in 0 to 3. As the only column with a stretch it takes
    // the spare width and keeps the blocks together on the left.
    grid->setColumnStretch(4, 1);
    return section;
}
