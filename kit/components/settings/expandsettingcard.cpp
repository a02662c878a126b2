/*
 * Builds settings cards that fold open a panel under a clickable header, with variants for divided
 * rows and for picking a colour. The card is a scroll area whose top viewport margin makes room
 * for the header; unfolding animates the card's own fixed height while the panel already has its
 * full size. A click on the header row is passed to the chevron button, whose click flips the
 * expanded state, and that state drives button, animation and styling. Changes to the content end
 * in a size adjustment, which retargets a running animation or sets the height at once.
 */
#include "kit/components/settings/expandsettingcard.h"

#include "kit/common/sableicon.h"
#include "kit/common/stylesheet.h"
#include "kit/common/theme.h"
#include "kit/common/thememanager.h"
#include "kit/components/basic/checkbox.h"
#include "kit/components/dialogs/colordialog.h"
#include "kit/components/kitpaint.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace SableQt {

namespace {

// The outline of an expandable card, drawn above everything else it holds.
class ExpandBorderWidget : public QWidget
{
public:
    explicit ExpandBorderWidget(ExpandSettingCard *card)
        : QWidget(card),
          m_card(card)
    {
        // The outline covers the whole card, so without this attribute it would take the clicks
        // meant for the header and the panel.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        card->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The outline sits in no layout, so it follows the card's size by watching its resize
        // events.
        if (watched == m_card && event->type() == QEvent::Resize)
            resize(m_card->size());
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(themed(QColor(0, 0, 0, 19), QColor(0, 0, 0, 50)));
        painter.drawRoundedRect(rect().adjusted(1, 1, -1, -1), 6, 6);
        // The line under the header shows only while part of the panel is visible: with a 70-pixel
        // header, a closed card is 70 high and gets no line, while a card 190 high gets it at y =
        // 70.
        const int y = m_card->card() ? m_card->card()->height() : 0;
        if (y > 0 && y < height())
            painter.drawLine(1, y, width() - 1, y);
    }

private:
    ExpandSettingCard *m_card;
};

} // namespace

// ---------------------------------------------------------------- ExpandButton

ExpandButton::ExpandButton(QWidget *parent)
    : QToolButton(parent),
      m_rotateAni(new QPropertyAnimation(this, "angle", this))
{
    m_rotateAni->setDuration(200);
    m_rotateAni->setEasingCurve(QEasingCurve::Linear);
    setFixedSize(30, 30);
    setCursor(Qt::PointingHandCursor);
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    applyStyleClass(this, QStringLiteral("ExpandButton"));
    // On its own the button toggles by angle, and anything short of 180 turns it towards open. In
    // a card, the card's handler for the same signal is connected later, runs second and has the
    // last word: at 90 degrees while opening, this asks for 180 and the card then asks for 0.
    connect(this, &QToolButton::clicked, this, [this] { setExpand(m_angle < 180); });
}

void ExpandButton::setExpand(bool expand)
{
    const double target = expand ? 180.0 : 0.0;
    if (m_rotateAni) {
        // Restarting from the current angle lets a reversal in mid-turn carry on from there, say
        // from 120 back to 0, instead of jumping to an end first.
        m_rotateAni->stop();
        m_rotateAni->setStartValue(m_angle);
        m_rotateAni->setEndValue(target);
        m_rotateAni->start();
    } else if (!qFuzzyCompare(m_angle + 1, target + 1)) {
        m_angle = target;
        update();
    }
}

// The rotation animation writes here through the angle property, so the repaint requested below is
// what makes the turn visible.
void ExpandButton::setAngle(double angle)
{
    // qFuzzyCompare is relative and does not work when one side is 0, which is the closed angle,
    // so both sides are shifted by 1.
    if (qFuzzyCompare(angle + 1, m_angle + 1))
        return;
    m_angle = angle;
    update();
}

// The header row calls this too, so the button lights up when the pointer enters the row around
// it.
void ExpandButton::setHover(bool hover)
{
    if (hover == m_hover)
        return;
    m_hover = hover;
    update();
}

void ExpandButton::setPressed(bool pressed)
{
    if (pressed == m_pressed)
        return;
    m_pressed = pressed;
    update();
}

void ExpandButton::enterEvent(QEnterEvent *event)
{
    setHover(true);
    QToolButton::enterEvent(event);
}

void ExpandButton::leaveEvent(QEvent *event)
{
    setHover(false);
    QToolButton::leaveEvent(event);
}

void ExpandButton::mousePressEvent(QMouseEvent *event)
{
    setPressed(true);
    QToolButton::mousePressEvent(event);
}

void ExpandButton::mouseReleaseEvent(QMouseEvent *event)
{
    // The base class goes first because it emits clicked; handlers of that signal still see the
    // button as pressed.
    QToolButton::mouseReleaseEvent(event);
    setPressed(false);
}

void ExpandButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    const int c = isDarkTheme() ? 255 : 0;
    QColor background(Qt::transparent);
    // Disabled wins over pressed, and pressed over hover. The opacity also fades the chevron drawn
    // further down.
    if (!isEnabled())
        painter.setOpacity(0.36);
    else if (m_pressed)
        background = QColor(c, c, c, 10);
    else if (m_hover)
        background = QColor(c, c, c, 14);
    painter.setBrush(background);
    painter.drawRoundedRect(rect(), 4, 4);
    // With the origin at the centre, (15, 15) for the 30-pixel button, the chevron turns in place,
    // as its 10-pixel box spans -5 to 5 around that point.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(m_angle);
    sableIconToIcon(SableIcon::ChevronDown, Theme::Auto).paint(&painter, QRect(-5, -5, 10, 10), Qt::AlignCenter);
}

// ---------------------------------------------------------------- HeaderSettingCard

HeaderSettingCard::HeaderSettingCard(const QIcon &icon, const QString &title, const QString &content, QWidget *parent)
    : SettingCard(icon, title, content, parent),
      m_expandButton(new ExpandButton(this))
{
    m_hBoxLayout->setContentsMargins(16, 0, 0, 0);
    m_widgetLayout->setSpacing(0);
    // The row must end with the button and then one spacer, because addWidget takes the last item
    // for that spacer.
    m_widgetLayout->addWidget(m_expandButton, 0, Qt::AlignRight);
    m_widgetLayout->addSpacing(8);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    // The row filters its own events, so presses and hovers reach eventFilter before the base
    // class handles them.
    installEventFilter(this);
    applyStyleClass(this, QStringLiteral("HeaderSettingCard"));
}

// Puts the widget in front of the button by taking off the end of the row and rebuilding it. After
// adding A and then B, the row ends with A, 19, B, 19, button, 8.
void HeaderSettingCard::addWidget(QWidget *widget)
{
    if (!widget)
        return;
    // takeAt hands the spacer item to the caller, so it has to be deleted here; removeWidget below
    // merely detaches the button.
    if (QLayoutItem *last = m_widgetLayout->takeAt(m_widgetLayout->count() - 1))
        delete last;
    m_widgetLayout->removeWidget(m_expandButton);
    m_widgetLayout->addWidget(widget, 0, Qt::AlignRight | Qt::AlignVCenter);
    m_widgetLayout->addSpacing(19);
    m_widgetLayout->addWidget(m_expandButton, 0, Qt::AlignRight);
    m_widgetLayout->addSpacing(8);
}

bool HeaderSettingCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this) {
        switch (event->type()) {
        // A press arms the row and only a release inside it counts as a click, so dragging off the
        // row cancels. A press accepted by a child, such as the expand button, does not arrive
        // here, so one click cannot toggle twice.
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                m_expandButton->setPressed(true);
                m_armed = true;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                m_expandButton->setPressed(false);
                const bool inside = rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint());
                // The flag is cleared before click() because click() runs the connected handlers
                // at once.
                const bool armed = m_armed;
                m_armed = false;
                if (armed && inside)
                    m_expandButton->click();
            }
            break;
        case QEvent::Enter:
            m_expandButton->setHover(true);
            break;
        case QEvent::Leave:
            m_expandButton->setHover(false);
            break;
        default:
            break;
        }
    }
    return SettingCard::eventFilter(watched, event);
}

void HeaderSettingCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(themed(QColor(255, 255, 255, 170), QColor(255, 255, 255, 13)));
    QPainterPath path;
    // Winding fill keeps the overlap of the two shapes solid, where odd-even filling would leave a
    // hole.
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(QRectF(rect().adjusted(1, 1, -1, -1)), 6, 6);
    auto *card = qobject_cast<ExpandSettingCard *>(parentWidget());
    // While open, an 8-pixel strip squares off the bottom corners so that the header joins the
    // panel. With a parent of another type the cast gives null and the corners stay round.
    if (card && card->isExpanded())
        path.addRect(1, height() - 8, width() - 2, 8);
    painter.drawPath(path.simplified());
}

// ---------------------------------------------------------------- ExpandSettingCard

ExpandSettingCard::ExpandSettingCard(const QIcon &icon, const QString &title, const QString &content, QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    // The card grows to show its panel instead of scrolling it, so both bars stay off.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(content.isEmpty() ? 50 : 70);

    m_scrollWidget = new QFrame(this);
    m_scrollWidget->setObjectName(QStringLiteral("scrollWidget"));
    m_view = new QFrame(m_scrollWidget);
    m_view->setObjectName(QStringLiteral("view"));
    m_spaceWidget = new QWidget(m_scrollWidget);
    m_spaceWidget->setAttribute(Qt::WA_TranslucentBackground);
    m_spaceWidget->setFixedHeight(1);
    // The header is a child of the scroll area itself, not of the scrolled content, and the
    // viewport margin set below keeps the panel clear of it.
    m_card = new HeaderSettingCard(icon, title, content, this);
    m_expandButton = m_card->expandButton();
    m_expandButton->setCheckable(true);
    m_expandButton->setToolTip(tr("Expand"));

    m_scrollLayout = new QVBoxLayout(m_scrollWidget);
    m_scrollLayout->setContentsMargins(0, 0, 0, 0);
    m_scrollLayout->setSpacing(0);
    m_scrollLayout->addWidget(m_view);
    m_scrollLayout->addWidget(m_spaceWidget);
    m_viewLayout = new QVBoxLayout(m_view);
    m_viewLayout->setContentsMargins(9, 9, 9, 9);
    m_view->installEventFilter(this);
    setWidget(m_scrollWidget);
    setViewportMargins(0, m_card->height(), 0, 0);

    m_borderWidget = new ExpandBorderWidget(this);
    m_borderWidget->resize(size());
    // The header and the viewport are siblings of the outline, so it must be raised to be drawn
    // above them.
    m_borderWidget->raise();

    m_expandAni = new QVariantAnimation(this);
    m_expandAni->setObjectName(QStringLiteral("expandSettingCardAnimation"));
    m_expandAni->setDuration(200);
    m_expandAni->setEasingCurve(QEasingCurve::OutQuad);
    setProperty("isExpand", false);
    applyStyleClass(this, QStringLiteral("ExpandSettingCard"));
    SableQt::setStyleSheet(m_card, SableStyleSheet::ExpandSettingCard, Theme::Auto);

    connect(m_expandAni, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { applyViewHeight(value.toInt()); });
    // The animation no longer counts as running when finished arrives, so this call sets the exact
    // final height, including any late change of the panel.
    connect(m_expandAni, &QVariantAnimation::finished, this, [this] { adjustViewSize(true); });
    // The card's own flag decides here, not the button's checked state, which the click has
    // already flipped.
    connect(m_expandButton, &QAbstractButton::clicked, this, [this] { setExpanded(!m_isExpand); });
    adjustViewSize(true);
}

// The size hint includes the layout's margins. The call made from the constructor uses this
// version even when a subclass overrides it, as virtual calls there do not reach the subclass.
int ExpandSettingCard::viewHeight() const
{
    return m_viewLayout ? m_viewLayout->sizeHint().height() : 0;
}

// Fits the panel to its content. With animated true the card's height follows, through a new end
// value if the animation is running and directly if not; with false the card's height is left to
// the caller.
void ExpandSettingCard::adjustViewSize(bool animated)
{
    if (!m_card || !m_viewLayout || !m_spaceWidget)
        return;
    // Resizing the panel can trigger layout requests that eventFilter would answer with another
    // adjustment. The old value is restored at the end, so a nested call does not lift the guard
    // of the outer one.
    const bool wasAdjusting = m_inAdjust;
    m_inAdjust = true;
    m_viewLayout->activate();
    const int h = m_card->height();
    const int b = std::max(0, viewHeight());
    m_spaceWidget->setFixedHeight(0);
    m_view->setFixedHeight(b);
    verticalScrollBar()->setValue(0);
    if (animated) {
        // The animation counts the panel alone, while the card's height includes the header. With
        // a 70-pixel header and a 120-pixel panel, the end value is 120 or 0, and the card's
        // height 190 or 70.
        if (m_expandAni->state() == QAbstractAnimation::Running)
            m_expandAni->setEndValue(m_isExpand ? b : 0);
        else
            setFixedHeight(m_isExpand ? h + b : h);
    }
    if (layout()) {
        layout()->invalidate();
    }
    updateGeometry();
    if (QWidget *parent = parentWidget()) {
        if (parent->layout())
            parent->layout()->invalidate();
        parent->updateGeometry();
    }
    m_inAdjust = wasAdjusting;
}

// The value is the visible part of the panel without the header; zero or less leaves just the
// header.
void ExpandSettingCard::applyViewHeight(int value)
{
    if (!m_card)
        return;
    const int h = m_card->height();
    setFixedHeight(value <= 0 ? h : h + value);
    verticalScrollBar()->setValue(0);
    if (QWidget *parent = parentWidget()) {
        // Activating the parent's layout now moves the neighbouring widgets in the same step as
        // the card, not on a later event.
        if (parent->layout())
            parent->layout()->activate();
        parent->update();
    }
    viewport()->update();
    m_borderWidget->update();
    update();
}

void ExpandSettingCard::setExpanded(bool expanded)
{
    if (expanded == m_isExpand)
        return;
    // Taking the height on show as the start lets a reversal continue from where it is: a 70-pixel
    // header in a card now 130 high starts at 60. It must be read before anything below changes
    // the sizes.
    const int start = std::max(0, height() - m_card->height());
    m_expandAni->stop();
    // Brings the panel up to date without touching the card's height, which the animation is about
    // to move.
    adjustViewSize(false);

    m_isExpand = expanded;
    setProperty("isExpand", expanded);
    m_card->setProperty("isExpand", expanded);
    // Qt does not re-evaluate style sheet selectors when a dynamic property changes, so the
    // repolish has to come after both properties are set.
    repolish(this);
    repolish(m_card);

    {
        // setChecked would emit toggled for a change that comes from the card itself. The chevron
        // still turns, because its animation is a separate object whose signals are not blocked.
        const bool blocked = m_expandButton->blockSignals(true);
        m_expandButton->setChecked(expanded);
        m_expandButton->setToolTip(expanded ? tr("Collapse") : tr("Expand"));
        m_expandButton->setExpand(expanded);
        m_expandButton->blockSignals(blocked);
    }

    const int end = expanded ? std::max(0, viewHeight()) : 0;
    {
        // Setting these values one by one can emit valueChanged for a mix of old and new ends,
        // which would make the card jump. The call after this block applies the start height
        // instead.
        const bool blocked = m_expandAni->blockSignals(true);
        m_expandAni->setStartValue(start);
        m_expandAni->setEndValue(end);
        m_expandAni->setCurrentTime(0);
        m_expandAni->blockSignals(blocked);
    }
    applyViewHeight(start);
    // Nothing is left to animate, for instance when the panel has no height, so the final height
    // is set directly.
    if (start == end)
        applyViewHeight(end);
    else
        m_expandAni->start();
    m_card->update();
    Q_EMIT expandedChanged(expanded);
}

void ExpandSettingCard::toggleExpanded()
{
    setExpanded(!m_isExpand);
}

// The widget goes into the header row, in front of the expand button, not into the panel.
void ExpandSettingCard::addWidget(QWidget *widget)
{
    if (!widget)
        return;
    m_card->addWidget(widget);
    adjustViewSize(true);
}

// A layout request on the panel means that its content changed size, so the card is fitted again,
// unless an adjustment is already under way.
bool ExpandSettingCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::LayoutRequest && !m_inAdjust)
        adjustViewSize(true);
    return QScrollArea::eventFilter(watched, event);
}

void ExpandSettingCard::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // The header and the outline are in no layout, so their widths are set by hand, and the margin
    // is renewed from the header's height.
    m_card->resize(width(), m_card->height());
    setViewportMargins(0, m_card->height(), 0, 0);
    m_scrollWidget->resize(width(), m_scrollWidget->height());
    m_borderWidget->resize(size());
    m_borderWidget->raise();
}

void ExpandSettingCard::wheelEvent(QWheelEvent *event)
{
    // Wheel scrolling belongs to the page around the card.
    event->ignore();
}

// ---------------------------------------------------------------- groups

GroupSeparator::GroupSeparator(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(3);
    setAttribute(Qt::WA_TranslucentBackground);
    applyStyleClass(this, QStringLiteral("GroupSeparator"));
}

void GroupSeparator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(themed(QColor(0, 0, 0, 19), QColor(0, 0, 0, 50)));
    painter.drawLine(0, 1, width(), 1);
}

ExpandGroupSettingCard::ExpandGroupSettingCard(const QIcon &icon, const QString &title, const QString &content,
                                               QWidget *parent)
    : ExpandSettingCard(icon, title, content, parent)
{
    // Without margins and spacing, the rows and the lines between them span the full width of the
    // panel.
    m_viewLayout->setContentsMargins(0, 0, 0, 0);
    m_viewLayout->setSpacing(0);
    applyStyleClass(this, QStringLiteral("ExpandGroupSettingCard"));
}

void ExpandGroupSettingCard::addGroupWidget(QWidget *widget)
{
    if (!widget || m_widgets.contains(widget) || !m_viewLayout)
        return;
    // A widget that was never shown also reports isHidden(), so the second test singles out one
    // hidden on purpose. This is read before setParent, which hides the widget, and restored
    // afterwards.
    const bool visible = !(widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide));
    widget->setParent(m_view);
    m_widgets.append(widget);
    m_viewLayout->addWidget(widget);
    widget->setVisible(visible);
    refreshSeparators();
    adjustViewSize(true);
}

// The widget is detached, not deleted: it ends up without a parent, and the caller becomes
// responsible for it.
void ExpandGroupSettingCard::removeGroupWidget(QWidget *widget)
{
    if (!widget || !m_widgets.contains(widget) || !m_viewLayout)
        return;
    m_widgets.removeAll(widget);
    m_viewLayout->removeWidget(widget);
    widget->setParent(nullptr);
    refreshSeparators();
    adjustViewSize(true);
}

void ExpandGroupSettingCard::refreshSeparators()
{
    // Walking backwards keeps the remaining indexes valid while items are removed. Old lines are
    // hidden at once, since deleteLater frees them only when control is back in the event loop.
    for (int i = m_viewLayout->count() - 1; i >= 0; --i) {
        QWidget *w = m_viewLayout->itemAt(i)->widget();
        if (auto *separator = qobject_cast<GroupSeparator *>(w)) {
            m_viewLayout->removeWidget(separator);
            separator->hide();
            separator->deleteLater();
        }
    }
    // Each row but the first gets a line before it, so three rows get two lines and a single row
    // none.
    for (int i = 1; i < m_widgets.size(); ++i) {
        // The position is looked up afresh because earlier insertions shift it: in A, B, C the
        // first line goes in at 1, and C is then found at 3, not 2.
        const int at = m_viewLayout->indexOf(m_widgets.at(i));
        if (at < 0)
            continue;
        auto *separator = new GroupSeparator(m_view);
        m_viewLayout->insertWidget(at, separator);
        separator->show();
    }
}

// ---------------------------------------------------------------- CustomColorSettingCard

CustomColorSettingCard::CustomColorSettingCard(const QColor &defaultColor, const QColor &customColor,
                                               const QIcon &icon, const QString &title, const QString &content,
                                               QWidget *parent, bool alphaEnabled)
    : ExpandGroupSettingCard(icon, title, content, parent),
      m_defaultColor(defaultColor.isValid() ? defaultColor : ThemeManager::instance()->accentColor()),
      m_customColor(customColor.isValid() ? customColor : ThemeManager::instance()->accentColor()),
      m_alphaEnabled(alphaEnabled)
{
    // Runs after the base constructors because it fills the panel and header they create. Invalid
    // colours have been replaced by the accent colour by now.
    build();
}

CustomColorSettingCard::CustomColorSettingCard(const QColor &defaultColor, const QColor &customColor, SableIcon icon,
                                               const QString &title, const QString &content, QWidget *parent,
                                               bool alphaEnabled)
    : CustomColorSettingCard(defaultColor, customColor, sableIconToIcon(icon, Theme::Auto), title, content, parent,
                             alphaEnabled)
{
}

void CustomColorSettingCard::build()
{
    // Equal colours start the card in default mode; different ones start it with the custom colour
    // in use.
    m_customColorEnabled = m_customColor != m_defaultColor;
    m_choiceLabel = new QLabel(this);
    m_choiceLabel->setObjectName(QStringLiteral("titleLabel"));
    auto *radioWidget = new QWidget(m_view);
    auto *radioLayout = new QVBoxLayout(radioWidget);
    m_customRadioButton = new RadioButton(tr("Custom color"), radioWidget);
    m_defaultRadioButton = new RadioButton(tr("Default color"), radioWidget);
    m_buttonGroup = new QButtonGroup(this);
    auto *customColorWidget = new QWidget(m_view);
    auto *customColorLayout = new QHBoxLayout(customColorWidget);
    m_customLabel = new QLabel(tr("Custom color"), customColorWidget);
    m_customLabel->setObjectName(QStringLiteral("titleLabel"));
    m_chooseColorButton = new QPushButton(tr("Choose color"), customColorWidget);
    m_chooseColorButton->setObjectName(QStringLiteral("chooseColorButton"));

    m_card->addWidget(m_choiceLabel);
    adjustViewSize(true);

    radioLayout->setSpacing(19);
    radioLayout->setAlignment(Qt::AlignTop);
    radioLayout->setContentsMargins(48, 18, 0, 18);
    m_buttonGroup->addButton(m_customRadioButton);
    m_buttonGroup->addButton(m_defaultRadioButton);
    radioLayout->addWidget(m_customRadioButton);
    radioLayout->addWidget(m_defaultRadioButton);
    radioLayout->setSizeConstraint(QLayout::SetMinimumSize);

    customColorLayout->setContentsMargins(48, 18, 44, 18);
    customColorLayout->addWidget(m_customLabel, 0, Qt::AlignLeft);
    customColorLayout->addWidget(m_chooseColorButton, 0, Qt::AlignRight);
    customColorLayout->setSizeConstraint(QLayout::SetMinimumSize);

    m_viewLayout->setSpacing(0);
    m_viewLayout->setContentsMargins(0, 0, 0, 0);
    addGroupWidget(radioWidget);
    addGroupWidget(customColorWidget);

    // clicked is not emitted by setChecked, so updating the buttons in showChoice does not lead
    // back here.
    connect(m_defaultRadioButton, &QAbstractButton::clicked, this, [this] { setCustomColorEnabled(false); });
    connect(m_customRadioButton, &QAbstractButton::clicked, this, [this] { setCustomColorEnabled(true); });
    connect(m_chooseColorButton, &QPushButton::clicked, this, &CustomColorSettingCard::chooseColor);
    showChoice();
    applyStyleClass(this, QStringLiteral("CustomColorSettingCard"));
}

// Brings the label, both radio buttons and the colour button in line with the flag. The buttons'
// signals are blocked meanwhile, so listeners do not take the update for a user's choice.
void CustomColorSettingCard::showChoice()
{
    m_choiceLabel->setText(m_customColorEnabled ? tr("Custom color") : tr("Default color"));
    m_choiceLabel->adjustSize();
    for (auto [button, checked] : {std::pair{m_defaultRadioButton, !m_customColorEnabled},
                                   std::pair{m_customRadioButton, m_customColorEnabled}}) {
        const bool blocked = button->blockSignals(true);
        button->setChecked(checked);
        button->blockSignals(blocked);
    }
    m_chooseColorButton->setEnabled(m_customColorEnabled);
}

void CustomColorSettingCard::chooseColor()
{
    auto *dialog = new ColorDialog(color(), tr("Choose color"), window(), m_alphaEnabled);
    // Deleted once finished, so repeated choices leave nothing behind.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The new colour is stored before custom mode is ensured, so switching the mode announces the
    // new colour and not the previous one.
    connect(dialog, &ColorDialog::colorChanged, this, [this](const QColor &c) {
        setCustomColor(c);
        setCustomColorEnabled(true);
    });
    // exec() runs its own event loop, so the handler above is called while this line is still
    // waiting.
    dialog->exec();
}

void CustomColorSettingCard::setCustomColorEnabled(bool enabled)
{
    // Even without a change the controls are synchronised again, but no signal goes out.
    if (enabled == m_customColorEnabled) {
        showChoice();
        return;
    }
    const QColor before = color();
    m_customColorEnabled = enabled;
    showChoice();
    Q_EMIT customColorEnabledChanged(enabled);
    // The mode can change while the colour in effect does not, for example when both colours are
    // the same red; then only the mode change is announced.
    if (color() != before)
        Q_EMIT colorChanged(color());
}

// An invalid colour stands for the accent colour. In default mode the new value is stored and
// announced as the custom colour, but colorChanged stays silent because the colour in effect is
// the same.
void CustomColorSettingCard::setCustomColor(const QColor &c)
{
    const QColor value = c.isValid() ? c : ThemeManager::instance()->accentColor();
    if (value == m_customColor)
        return;
    const QColor before = color();
    m_customColor = value;
    showChoice();
    Q_EMIT customColorChanged(value);
    if (m_customColorEnabled && color() != before)
        Q_EMIT colorChanged(color());
}

void CustomColorSettingCard::setDefaultColor(const QColor &c)
{
    const QColor value = c.isValid() ? c : ThemeManager::instance()->accentColor();
    if (value == m_defaultColor)
        return;
    const QColor before = color();
    m_defaultColor = value;
    if (!m_customColor.isValid())
        m_customColor = value;
    showChoice();
    Q_EMIT defaultColorChanged(value);
    // While the custom colour is in use, a new default leaves color() as it was, so this signal is
    // skipped.
    if (color() != before)
        Q_EMIT colorChanged(color());
}

// A value equal to the default selects default mode and keeps the stored custom colour. With a
// blue default in default mode, setting a new red first stores it without colorChanged, and the
// mode switch then emits it once. If custom mode was already on, storing emits it and the second
// call changes nothing.
void CustomColorSettingCard::setColor(const QColor &c)
{
    const QColor value = c.isValid() ? c : ThemeManager::instance()->accentColor();
    if (value != m_defaultColor) {
        setCustomColor(value);
        setCustomColorEnabled(true);
    } else {
        setCustomColorEnabled(false);
    }
}

} // namespace SableQt
