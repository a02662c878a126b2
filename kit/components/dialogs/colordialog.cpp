/*
 * Lets the user pick a colour through a hue and saturation panel, a brightness slider and text
 * fields that stay in step inside a masked dialog. A user edit in one control emits a signal,
 * connectControls() merges the changed part into the dialog's current colour, and
 * ColorDialog::setColor() writes the result back to the other controls. That write-back must stay
 * silent, or the controls would keep triggering one another. The dialog's own colorChanged goes
 * out only from the OK button, and only when the colour differs from the initial one.
 */
#include "kit/components/dialogs/colordialog.h"

#include "kit/common/stylesheet.h"
#include "kit/common/theme.h"
#include "kit/common/thememanager.h"
#include "kit/components/buttons/button.h"
#include "kit/components/kitpaint.h"
#include "kit/components/scroll/scrollarea.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <cmath>

namespace SableQt {

// Clamping matters because QColor reports hue -1 for greys and fromHsv() returns an invalid colour
// for parts out of range. A grey therefore comes out with hue 0, saturation 0 and its own value.
QColor clampedHsv(int hue, int saturation, int value, int alpha)
{
    return QColor::fromHsv(std::clamp(hue, 0, 359), std::clamp(saturation, 0, 255), std::clamp(value, 0, 255),
                           std::clamp(alpha, 0, 255));
}

namespace {

// Replaces an invalid colour with the theme's accent colour, so the callers below can read
// components without checking validity themselves.
QColor orAccent(const QColor &color)
{
    return color.isValid() ? color : ThemeManager::instance()->accentColor();
}

// Halves go away from zero: 127.5 becomes 128 and 179.5 becomes 180. The conversions between
// positions, percentages and components share this rule.
int roundHalfAway(double v)
{
    return int(std::lround(v));
}

// Maps alpha 0 to 255 onto 0 to 100, so several alphas share a percentage: 127 and 128 both give
// 50.
int opacityPercent(int alpha)
{
    return std::clamp(roundHalfAway(alpha / 255.0 * 100), 0, 100);
}

} // namespace

// ---------------------------------------------------------------- HuePanel

HuePanel::HuePanel(const QColor &color, QWidget *parent)
    : QWidget(parent),
      m_pixmap(QStringLiteral(":/qsablewidgets/images/color_dialog/HuePanel.png"))
{
    // The size has to be fixed before setColor(), which derives the picker position from width()
    // and height().
    setFixedSize(256, 256);
    setColor(color);
}

// Moves the picker to match a colour without emitting colorChanged, which lets the dialog call it
// from its own handler for that signal. Value is forced to 255 because the panel stands for hue
// and saturation alone. Hue 180 with saturation 255 puts the picker at x = 256 * 180 / 359,
// rounded to 128, and y = 0.
void HuePanel::setColor(const QColor &color)
{
    const QColor c = orAccent(color);
    m_color = clampedHsv(c.hsvHue(), c.hsvSaturation(), 255, c.alpha());
    m_pickerPosition = QPoint(roundHalfAway(width() * m_color.hsvHue() / 359.0),
                              roundHalfAway(height() * (255 - m_color.hsvSaturation()) / 255.0));
    update();
}

// Inverse of the mapping in setColor(), used for user input, so it does emit. At (128, 64) the hue
// is 0.5 * 359 = 179.5, rounded to 180, and the saturation is 0.75 * 255 = 191.25, rounded to 191.
// Alpha carries over from the previous colour.
void HuePanel::pick(const QPoint &pos)
{
    // A drag can leave the widget while the button is held, so positions are pulled back to the
    // edges. The far edge itself is allowed, since x = width() is what yields hue 359 and y =
    // height() saturation 0.
    const int x = std::clamp(pos.x(), 0, width());
    const int y = std::clamp(pos.y(), 0, height());
    m_pickerPosition = QPoint(x, y);
    const int hue = std::min(359, roundHalfAway(std::clamp(double(x) / width(), 0.0, 1.0) * 359));
    const int saturation = roundHalfAway(std::clamp(double(height() - y) / height(), 0.0, 1.0) * 255);
    m_color = clampedHsv(hue, saturation, 255, m_color.alpha());
    update();
    Q_EMIT colorChanged(m_color);
}

void HuePanel::mousePressEvent(QMouseEvent *event)
{
    pick(event->position().toPoint());
    QWidget::mousePressEvent(event);
}

void HuePanel::mouseMoveEvent(QMouseEvent *event)
{
    pick(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

void HuePanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 5.6, 5.6);
    painter.save();
    painter.setClipPath(clip);
    if (!m_pixmap.isNull()) {
        painter.drawPixmap(rect(), m_pixmap);
    } else {
        // Without the image the same field is drawn column by column: hue runs from 0 at the left
        // to 359 at the right, and saturation falls from 255 at the top to 0 at the bottom. The
        // inner max() keeps a one pixel width from dividing by zero.
        for (int i = 0; i < width(); ++i) {
            const int h = std::clamp(roundHalfAway(double(i) / std::max(width() - 1, 1) * 359), 0, 359);
            QLinearGradient gradient(0, 0, 0, height());
            gradient.setColorAt(0, QColor::fromHsv(h, 255, 255));
            gradient.setColorAt(1, QColor::fromHsv(h, 0, 255));
            painter.fillRect(QRect(i, 0, 1, height()), gradient);
        }
    }
    // Drops the rounded clip, so that the outline and a picker ring close to the edge are not cut
    // by it.
    painter.restore();

    painter.setPen(QPen(QColor(0, 0, 0, 15), 2.4));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect().adjusted(1, 1, -1, -1)), 5.6, 5.6);

    QColor picker(Qt::black);
    // Above saturation 153 the ring is black. At or below it the hue decides: 41 to 179 stays
    // black, the rest turns near-white, so hue 200 with saturation 100 gets a light ring.
    if (m_color.hsvSaturation() <= 153) {
        const int hue = m_color.hsvHue();
        picker = hue <= 40 || hue >= 180 ? QColor(255, 253, 254) : QColor(Qt::black);
    }
    painter.setPen(QPen(picker, 3));
    painter.drawEllipse(QPointF(m_pickerPosition), 8, 8);
}

// ---------------------------------------------------------------- BrightnessSlider

BrightnessSlider::BrightnessSlider(const QColor &color, QWidget *parent)
    : ClickableSlider(Qt::Horizontal, parent)
{
    setRange(0, 255);
    setSingleStep(1);
    setColor(color);
    // Runs for value changes made while signals are not blocked, that is, not for those from
    // setColor(). Hue, saturation and alpha are kept and only the value follows the slider.
    connect(this, &QSlider::valueChanged, this, [this](int value) {
        m_color = clampedHsv(m_color.hsvHue(), m_color.hsvSaturation(), value, m_color.alpha());
        updateStyle();
        Q_EMIT colorChanged(m_color);
    });
}

// Silent update: blocking the slider's signals also stops valueChanged, so the constructor's
// handler does not run and colorChanged is not emitted. The earlier blocking state is put back at
// the end, which keeps an outer block intact.
void BrightnessSlider::setColor(const QColor &color)
{
    const bool blocked = blockSignals(true);
    const QColor c = orAccent(color);
    m_color = clampedHsv(c.hsvHue(), c.hsvSaturation(), c.value(), c.alpha());
    setValue(m_color.value());
    updateStyle();
    blockSignals(blocked);
}

// Rebuilds the style sheet because the groove's gradient depends on the current hue and
// saturation, running from value 0 to value 255. The two numeric arg() calls fill each occurrence
// of %1 and %2; the last call fills %3 with the border and %4 with the handle's stops.
void BrightnessSlider::updateStyle()
{
    const bool dark = isDarkTheme();
    const QString border = dark ? QStringLiteral("rgb(55, 55, 55)") : QStringLiteral("rgb(222, 222, 222)");
    const QString stops = dark ? QStringLiteral("stop:0 rgb(255, 255, 255), stop:0.55 rgb(255, 255, 255), "
                                                "stop:0.6 rgb(69, 69, 69), stop:1 rgb(69, 69, 69)")
                               : QStringLiteral("stop:0 rgb(0, 0, 0), stop:0.5 rgb(0, 0, 0), "
                                                "stop:0.6 rgb(255, 255, 255), stop:1 rgb(255, 255, 255)");
    const QString qss = QStringLiteral(
        "QSlider:horizontal { min-width: 332px; min-height: 24px; }"
        "QSlider::groove:horizontal { height: 12px; border-radius: 6px; "
        "background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 hsv(%1, %2, 0), stop:1 hsv(%1, %2, 255)); }"
        "QSlider::handle:horizontal { border: 1px solid %3; width: 16px; min-height: 10px; margin: -3px 0; "
        "border-radius: 9px; background: qradialgradient(spread:pad, cx:0.5, cy:0.5, radius:0.5, fx:0.5, "
        "fy:0.5, %4); }"
        "QSlider::groove:horizontal:disabled { background-color: rgba(0, 0, 0, 75); }"
        "QSlider::handle:horizontal:disabled { background-color: #808080; border: 6px solid #cccccc; }")
                            .arg(m_color.hsvHue())
                            .arg(m_color.hsvSaturation())
                            .arg(border, stops);
    setStyleSheet(qss);
}

// ---------------------------------------------------------------- ColorCard

ColorCard::ColorCard(const QColor &color, QWidget *parent, bool alphaEnabled)
    : QWidget(parent),
      m_color(orAccent(color)),
      m_alphaEnabled(alphaEnabled)
{
    setFixedSize(44, 128);
}

void ColorCard::setColor(const QColor &color)
{
    m_color = orAccent(color);
    update();
}

void ColorCard::setAlphaEnabled(bool enabled)
{
    m_alphaEnabled = enabled;
    update();
}

void ColorCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPen pen(QColor(0, 0, 0, 13));
    // The checkerboard goes down first so that a translucent colour painted over it lets the
    // squares show through. Two 4 by 4 squares on opposite corners of an 8 by 8 tile repeat as the
    // pattern.
    if (m_alphaEnabled) {
        QPixmap tile(8, 8);
        tile.fill(Qt::transparent);
        QPainter tilePainter(&tile);
        const QColor square = themed(QColor(0, 0, 0, 26), QColor(255, 255, 255, 26));
        tilePainter.fillRect(4, 0, 4, 4, square);
        tilePainter.fillRect(0, 4, 4, 4, square);
        // Painting on the tile has to finish before the pixmap is used as a brush.
        tilePainter.end();
        painter.setBrush(QBrush(tile));
        painter.setPen(pen);
        painter.drawRoundedRect(rect(), 4, 4);
    }
    painter.setBrush(m_color);
    painter.setPen(pen);
    painter.drawRoundedRect(rect(), 4, 4);
}

// ---------------------------------------------------------------- line edits

ColorLineEdit::ColorLineEdit(int value, QWidget *parent)
    : LineEdit(QString::number(value), parent)
{
    setFixedSize(136, 33);
    setClearButtonEnabled(true);
    setValidator(new QIntValidator(0, 255, this));
    // textEdited fires for typing but not for setText(), so values written by the dialog are not
    // reported back. The validator is looked up on each edit, which makes the ones installed later
    // by derived classes count. Unfinished input, such as an empty field or three of six hex
    // digits, emits nothing.
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QValidator *v = validator();
        QString probe = text;
        int pos = 0;
        if (!v || v->validate(probe, pos) == QValidator::Acceptable)
            Q_EMIT valueChanged(text);
    });
}

// With alpha the field holds eight digits, alpha first; without it, six. Opaque red reads ffff0000
// or ff0000. The base class starts with the text 0, which setColor() replaces at the end.
HexColorLineEdit::HexColorLineEdit(const QColor &color, QWidget *parent, bool alphaEnabled)
    : ColorLineEdit(0, parent),
      m_colorFormat(alphaEnabled ? QColor::HexArgb : QColor::HexRgb),
      m_prefixLabel(new QLabel(QStringLiteral("#"), this))
{
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(alphaEnabled ? QStringLiteral("[A-Fa-f0-9]{8}") : QStringLiteral("[A-Fa-f0-9]{6}")), this));
    setTextMargins(4, 0, 33, 0);
    m_prefixLabel->setObjectName(QStringLiteral("prefixLabel"));
    // As high as the text area, so that the sign stands on the text's line.
    m_prefixLabel->setFixedHeight(height() - 4);
    m_prefixLabel->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    m_prefixLabel->move(7, 2);
    setColor(color);
}

// The leading # is cut off because the prefix label shows it; the dialog adds it again before
// parsing.
void HexColorLineEdit::setColor(const QColor &color)
{
    const bool blocked = blockSignals(true);
    setText(orAccent(color).name(m_colorFormat).mid(1));
    blockSignals(blocked);
}

// Takes alpha from 0 to 255 but displays a percentage, so 128 appears as 50.
OpacityLineEdit::OpacityLineEdit(int alpha, QWidget *parent)
    : ColorLineEdit(opacityPercent(alpha), parent),
      m_suffixLabel(new QLabel(QStringLiteral("%"), this))
{
    // Accepts one or two digits, or exactly 100, which keeps typed values within 0 to 100.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9][0-9]{0,1}|100")), this));
    setTextMargins(4, 0, 33, 0);
    m_suffixLabel->setObjectName(QStringLiteral("suffixLabel"));
    m_suffixLabel->setFixedHeight(height() - 4);
    m_suffixLabel->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    connect(this, &QLineEdit::textChanged, this, [this] { placeSuffix(); });
    placeSuffix();
}

// Keeps the percent sign just behind the text: a text 20 pixels wide puts the label at x = 38. It
// must run again whenever the text or the font changes.
void OpacityLineEdit::placeSuffix()
{
    m_suffixLabel->move(fontMetrics().horizontalAdvance(text()) + 18, 2);
}

// Styling applied by the time of showing can change the font, so the text width is measured again
// here.
void OpacityLineEdit::showEvent(QShowEvent *event)
{
    ColorLineEdit::showEvent(event);
    placeSuffix();
}

// ---------------------------------------------------------------- ColorDialog

ColorDialog::ColorDialog(const QColor &color, const QString &title, QWidget *parent, bool alphaEnabled)
    : MaskDialogBase(parent),
      m_alphaEnabled(alphaEnabled)
{
    // With alpha disabled the colour is made opaque before it is stored as both old and current,
    // so the comparison on OK does not see a difference in alpha alone.
    QColor initial = orAccent(color);
    if (!alphaEnabled)
        initial.setAlpha(255);
    m_oldColor = initial;
    m_color = initial;

    setWindowTitle(title);
    applyStyleClass(this, QStringLiteral("ColorDialogPopup"));
    applyStyleClass(widget(), QStringLiteral("ColorDialog"));
    setShadowEffect(60, QPoint(0, 10), QColor(0, 0, 0, 80));
    setMaskColor(QColor(0, 0, 0, 76));
    // The alpha variant is 40 pixels taller, as is the scrolled content below, to hold the opacity
    // row. The size is a maximum and not fixed, so the frame can shrink and leave the scroll area
    // to reach the rest.
    const QSize frameSize = alphaEnabled ? QSize(488, 736) : QSize(488, 696);
    widget()->setMaximumSize(frameSize);
    widget()->resize(frameSize);

    m_scrollArea = new SingleDirectionScrollArea(Qt::Vertical, widget());
    applyStyleClass(m_scrollArea, QStringLiteral("ColorDialogScrollArea"));
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setViewportMargins(48, 24, 0, 24);
    // The content keeps the size given below, because its children are placed by fixed coordinates
    // and no layout could work out a size for it.
    m_scrollArea->setWidgetResizable(false);
    m_scrollArea->enableTransparentBackground(true);
    m_scrollWidget = new QWidget;
    m_scrollWidget->setObjectName(QStringLiteral("ColorDialogScrollWidget"));
    m_scrollWidget->resize(alphaEnabled ? QSize(440, 600) : QSize(440, 560));
    // The scroll area takes ownership of the content widget, which was created without a parent.
    m_scrollArea->setWidget(m_scrollWidget);

    m_buttonGroup = new QFrame(widget());
    m_buttonGroup->setObjectName(QStringLiteral("buttonGroup"));
    m_buttonGroup->setFixedSize(486, 81);
    m_yesButton = new PrimaryPushButton(tr("OK"), m_buttonGroup);
    m_yesButton->setObjectName(QStringLiteral("yesButton"));
    m_cancelButton = new QPushButton(tr("Cancel"), m_buttonGroup);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_yesButton->setFixedWidth(216);
    m_cancelButton->setFixedWidth(216);
    m_yesButton->move(24, 25);
    m_cancelButton->move(250, 25);

    QWidget *w = m_scrollWidget;
    m_titleLabel = new QLabel(title, w);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_huePanel = new HuePanel(initial, w);
    m_newColorCard = new ColorCard(initial, w, alphaEnabled);
    m_oldColorCard = new ColorCard(initial, w, alphaEnabled);
    m_brightnessSlider = new BrightnessSlider(initial, w);
    m_editLabel = new QLabel(tr("Edit Color"), w);
    m_editLabel->setObjectName(QStringLiteral("editLabel"));
    m_hexLineEdit = new HexColorLineEdit(initial, w, alphaEnabled);
    m_redLineEdit = new ColorLineEdit(initial.red(), w);
    m_greenLineEdit = new ColorLineEdit(initial.green(), w);
    m_blueLineEdit = new ColorLineEdit(initial.blue(), w);
    m_opacityLineEdit = new OpacityLineEdit(initial.alpha(), w);
    m_redLabel = new QLabel(tr("Red"), w);
    m_greenLabel = new QLabel(tr("Green"), w);
    m_blueLabel = new QLabel(tr("Blue"), w);
    m_opacityLabel = new QLabel(tr("Opacity"), w);

    m_titleLabel->move(0, 0);
    m_huePanel->move(0, 46);
    m_newColorCard->move(288, 46);
    // The new card starts at y = 46 and is 128 high, so the old one at 174 touches it and the two
    // form one strip for comparison.
    m_oldColorCard->move(288, 174);
    m_brightnessSlider->move(0, 324);
    m_editLabel->move(0, 385);
    m_hexLineEdit->move(196, 381);
    m_redLineEdit->move(0, 426);
    m_redLabel->move(144, 434);
    m_greenLineEdit->move(0, 470);
    m_greenLabel->move(144, 478);
    m_blueLineEdit->move(0, 515);
    m_blueLabel->move(144, 524);
    m_opacityLineEdit->move(0, 560);
    m_opacityLabel->move(144, 567);
    // The opacity row is hidden but still exists when alpha is off, so setColor() can write to it
    // without a check.
    m_opacityLineEdit->setVisible(alphaEnabled);
    m_opacityLabel->setVisible(alphaEnabled);

    auto *layout = new QVBoxLayout(widget());
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignTop);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scrollArea, 1);
    layout->addWidget(m_buttonGroup, 0, Qt::AlignBottom);

    // The handlers reach most controls through setColor(), so they are connected once all of them
    // exist.
    connectControls();
}

void ColorDialog::connectControls()
{
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_yesButton, &QPushButton::clicked, this, [this] {
        // A click that arrives while the dialog is already closing is dropped, so it cannot accept
        // and emit again.
        if (isClosing())
            return;
        // Copied before accept(), so nothing that runs during closing can alter the colour that is
        // compared and sent.
        const QColor chosen = m_color;
        accept();
        if (chosen != m_oldColor)
            Q_EMIT colorChanged(chosen);
    });
    // The panel reports value 255 whatever the brightness, so only its hue and saturation are
    // used; value and alpha come from the current colour.
    connect(m_huePanel, &HuePanel::colorChanged, this, [this](const QColor &c) {
        setColor(clampedHsv(c.hsvHue(), c.hsvSaturation(), m_color.value(), m_color.alpha()), true);
    });
    // Hue and saturation do not change here, so the picker stays where it is. The colour is kept
    // in HSV form, which preserves both even at value 0, and raising the slider again brings the
    // old hue back.
    connect(m_brightnessSlider, &BrightnessSlider::colorChanged, this, [this](const QColor &c) {
        setColor(clampedHsv(m_color.hsvHue(), m_color.hsvSaturation(), c.value(), m_color.alpha()), false);
    });
    // Only the edited channel is replaced. setColor() then rewrites the field from the number, so
    // 007 turns into 7.
    connect(m_redLineEdit, &ColorLineEdit::valueChanged, this, [this](const QString &text) {
        QColor c = m_color;
        c.setRed(std::clamp(text.toInt(), 0, 255));
        setColor(c, true);
    });
    connect(m_greenLineEdit, &ColorLineEdit::valueChanged, this, [this](const QString &text) {
        QColor c = m_color;
        c.setGreen(std::clamp(text.toInt(), 0, 255));
        setColor(c, true);
    });
    connect(m_blueLineEdit, &ColorLineEdit::valueChanged, this, [this](const QString &text) {
        QColor c = m_color;
        c.setBlue(std::clamp(text.toInt(), 0, 255));
        setColor(c, true);
    });
    // Percent back to alpha: 50 gives 127.5, rounded to 128, which displays as 50 again. Each
    // whole percentage survives this round trip, so the typed number does not jump.
    connect(m_opacityLineEdit, &ColorLineEdit::valueChanged, this, [this](const QString &text) {
        QColor c = m_color;
        c.setAlpha(std::clamp(roundHalfAway(text.toDouble() * 255 / 100), 0, 255));
        setColor(c, true);
    });
    connect(m_hexLineEdit, &ColorLineEdit::valueChanged, this, [this](const QString &text) {
        const QColor c = QColor::fromString(QString(QLatin1Char('#') + text));
        if (c.isValid())
            setColor(c, true);
    });
}

// Single point through which a changed colour reaches the controls. It stores the colour first,
// then updates each control with signals blocked or through a setter that does not emit, so no
// handler in connectControls() is entered again. movePicker is false when hue and saturation are
// known to be unchanged.
void ColorDialog::setColor(const QColor &color, bool movePicker)
{
    QColor c = orAccent(color);
    if (!m_alphaEnabled)
        c.setAlpha(255);
    m_color = c;
    m_brightnessSlider->setColor(c);
    m_newColorCard->setColor(c);
    m_hexLineEdit->setColor(c);
    const struct
    {
        QLineEdit *edit;
        int value;
    } rows[] = {{m_redLineEdit, c.red()}, {m_greenLineEdit, c.green()}, {m_blueLineEdit, c.blue()},
                {m_opacityLineEdit, opacityPercent(c.alpha())}};
    for (const auto &row : rows) {
        const bool blocked = row.edit->blockSignals(true);
        row.edit->setText(QString::number(row.value));
        row.edit->blockSignals(blocked);
    }
    // Set with its signals blocked, the opacity text does not move its suffix by itself.
    m_opacityLineEdit->placeSuffix();
    if (movePicker)
        m_huePanel->setColor(c);
}

// The labels sit at fixed positions without a layout, so they must be resized by hand, and only
// after repolishing, since the style can change their fonts.
void ColorDialog::updateStyle()
{
    repolish(this);
    repolish(widget());
    for (QLabel *label : {m_titleLabel, m_editLabel, m_redLabel, m_greenLabel, m_blueLabel, m_opacityLabel})
        label->adjustSize();
}

void ColorDialog::showEvent(QShowEvent *event)
{
    // Done before the base class handles the event, so the label sizes are already right at that
    // point.
    updateStyle();
    MaskDialogBase::showEvent(event);
}

} // namespace SableQt
