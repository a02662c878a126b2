/*
 * Implements ten themed edit fields: integer, decimal, date, time and date-time, each in a plain
 * form with two inline buttons and a compact form with one button that opens a flyout. Each field
 * derives from its Qt class and forwards to a SpinBoxCore of its own, which holds the look,
 * buttons, error state, context menu and focus line. Button clicks go straight to Qt's stepUp and
 * stepDown, so ranges and steps stay Qt's business. The core's setup has to run before its other
 * methods, as it stores the owner and creates the buttons they use.
 */
#include "kit/components/edit/spinbox.h"

#include "kit/common/stylesheet.h"
#include "kit/common/theme.h"
#include "kit/common/themecolor.h"
#include "kit/common/thememanager.h"
#include "kit/components/edit/editmenus.h"
#include "kit/components/scroll/fieldwheel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyleOptionFrame>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace SableQt {

// ---------------------------------------------------------------- spin icons

QString spinIconPath(SpinIconType type)
{
    // The icon colour contrasts with the theme: an up arrow in the dark theme resolves to
    // Up_white.svg, in the light theme to Up_black.svg.
    const bool dark = ThemeManager::instance()->effectiveTheme() == Theme::Dark;
    return QStringLiteral(":/qsablewidgets/images/spin_box/%1_%2.svg")
        .arg(type == SpinIconType::Up ? QStringLiteral("Up") : QStringLiteral("Down"),
             dark ? QStringLiteral("white") : QStringLiteral("black"));
}

void drawSpinIcon(QPainter *painter, SpinIconType type, const QRectF &rect)
{
    // Two icons in two colours: the cache never holds more than four renderers, and a repaint
    // never parses an SVG again.
    static QHash<QString, QPointer<QSvgRenderer>> renderers;
    // Worked out on every draw, so a theme switch simply leads to another cache entry and nothing
    // has to be invalidated.
    const QString path = spinIconPath(type);
    // The QPointer turns null once the application has deleted its renderer, so a stale entry is
    // replaced rather than used.
    QSvgRenderer *renderer = renderers.value(path);
    if (!renderer) {
        // Owned by the application, so they go with it rather than outlive it.
        renderer = new QSvgRenderer(path, QCoreApplication::instance());
        renderers.insert(path, renderer);
    }
    // A file that can't be loaded draws nothing.
    if (renderer->isValid())
        renderer->render(painter, rect);
}

// ---------------------------------------------------------------- buttons

SpinButton::SpinButton(SpinIconType type, QWidget *parent)
    : QToolButton(parent),
      m_iconType(type)
{
    // paintEvent places the icon with fixed numbers that match this size, so the two must change
    // together.
    setFixedSize(31, 23);
    setIconSize(QSize(10, 10));
    applyStyleClass(this, QStringLiteral("SpinButton"));
}

void SpinButton::setIconType(SpinIconType type)
{
    m_iconType = type;
    update();
}

void SpinButton::mousePressEvent(QMouseEvent *event)
{
    // Kept for paintEvent, which dims the icon while the button is held.
    m_isPressed = true;
    QToolButton::mousePressEvent(event);
}

void SpinButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Cleared before the base class handles the release, so a clicked handler already finds the
    // button up.
    m_isPressed = false;
    QToolButton::mouseReleaseEvent(event);
}

void SpinButton::paintEvent(QPaintEvent *event)
{
    // The base class draws the styled background first; the icon goes on top of it.
    QToolButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // Disabled takes precedence over pressed, as a button may be disabled while it is held down.
    if (!isEnabled())
        painter.setOpacity(0.36);
    else if (m_isPressed)
        painter.setOpacity(0.7);
    // Centred across the fixed width of 31: 10 on the left, 11 for the icon and 10 on the right.
    drawSpinIcon(&painter, m_iconType, QRectF(10, 6.5, 11, 11));
}

CompactSpinButton::CompactSpinButton(QWidget *parent)
    : QToolButton(parent)
{
    // As tall as the field itself, which setup fixes at 33.
    setFixedSize(26, 33);
    // The text cursor makes this area feel like part of the edit field.
    setCursor(Qt::IBeamCursor);
    applyStyleClass(this, QStringLiteral("CompactSpinButton"));
}

void CompactSpinButton::paintEvent(QPaintEvent *)
{
    // The base class isn't called, so no button background or frame appears, just the two arrows.
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // At the fixed size of 26 by 33 this gives x = 8, with the up arrow starting at y 8.5 and the
    // down arrow at 16.5.
    const qreal x = (width() - 10) * 0.5;
    drawSpinIcon(&painter, SpinIconType::Up, QRectF(x, height() * 0.5 - 8, 9, 9));
    drawSpinIcon(&painter, SpinIconType::Down, QRectF(x, height() * 0.5, 9, 9));
}

SpinFlyoutButton::SpinFlyoutButton(SpinIconType type, QWidget *parent)
    : TransparentToolButton(parent),
      m_iconType(type)
{
    setCursor(Qt::PointingHandCursor);
    // Left empty so that the base class paints no icon; paintEvent draws the one that follows the
    // theme.
    setIcon(QIcon());
    setIconSize(QSize(13, 13));
    applyStyleClass(this, QStringLiteral("TransparentToolButton"));
}

void SpinFlyoutButton::paintEvent(QPaintEvent *event)
{
    TransparentToolButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (!isEnabled())
        painter.setOpacity(0.36);
    else if (isDown())
        painter.setOpacity(0.7);
    // The smaller side keeps the icon square. With a 13 by 13 icon in a 36 by 36 button, it starts
    // at (36 - 13) / 2 = 11.5 in both directions.
    const QSize s = iconSize();
    const qreal side = s.isValid() ? std::min(s.width(), s.height()) : 13;
    drawSpinIcon(&painter, m_iconType, QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side));
}

SpinFlyoutView::SpinFlyoutView(QWidget *parent)
    : FlyoutViewBase(parent),
      m_upButton(new SpinFlyoutButton(SpinIconType::Up, this)),
      m_downButton(new SpinFlyoutButton(SpinIconType::Down, this))
{
    auto *layout = new QVBoxLayout(this);
    // Two stacked 36 pixel buttons with margins of 6 make a view 48 wide and 6 + 36 + 36 + 6 = 84
    // high.
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(0);
    m_upButton->setFixedSize(36, 36);
    m_downButton->setFixedSize(36, 36);
    layout->addWidget(m_upButton);
    layout->addWidget(m_downButton);
}

void SpinFlyoutView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing);
    // Asked on each paint, so the next repaint after a theme change picks up the new colours.
    if (ThemeManager::instance()->effectiveTheme() == Theme::Dark) {
        painter.setBrush(QColor(46, 46, 46));
        painter.setPen(QColor(0, 0, 0, 51));
    } else {
        painter.setBrush(QColor(249, 249, 249));
        painter.setPen(QColor(0, 0, 0, 15));
    }
    // Pulled in by one pixel so that the border isn't cut off at the widget's edge.
    painter.drawRoundedRect(QRectF(rect().adjusted(1, 1, -1, -1)), 8, 8);
}

// ---------------------------------------------------------------- EditFieldKeeper

EditFieldKeeper::EditFieldKeeper(QAbstractSpinBox *spinBox, QLineEdit *edit)
    : QObject(spinBox),
      m_spinBox(spinBox),
      m_edit(edit)
{
    // Both widgets are watched, because the text area can go out of place when the field is
    // resized or shown and when something else moves the inner edit. As a child of the spin box,
    // this object is deleted along with it.
    spinBox->installEventFilter(this);
    edit->installEventFilter(this);
}

void EditFieldKeeper::adjust()
{
    QStyleOptionFrame option;
    option.initFrom(m_spinBox);
    QStyle *style = m_spinBox->style();
    // Asks the style where the text belongs, so padding from the style sheet is honoured.
    // visualRect then mirrors the result for right-to-left layouts.
    const QRect contents = style->subElementRect(QStyle::SE_LineEditContents, &option, m_spinBox);
    const QRect rect = QStyle::visualRect(option.direction, option.rect, contents);
    // The comparison also ends a loop: setGeometry sends move and resize events to the edit, which
    // bring the filter back here, and on that second pass the rectangle already matches.
    if (rect.isValid() && rect != m_edit->geometry())
        m_edit->setGeometry(rect);
}

bool EditFieldKeeper::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((watched == m_spinBox && (type == QEvent::Resize || type == QEvent::Show))
        || (watched == m_edit && (type == QEvent::Move || type == QEvent::Resize)))
        adjust();
    // The event is only observed and goes on to its receiver as usual.
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------- SpinBoxCore

// The part every kit spin box and date/time edit shares: look, buttons, error and context menu.
class SpinBoxCore
{
public:
    // Call once, before any other method. It picks the button set for good: plain fields get an up
    // and a down button, compact ones a single button with a flyout.
    void setup(QAbstractSpinBox *owner, bool compact);

    bool isError() const { return m_isError; }
    void setError(bool isError);
    bool isSymbolVisible() const { return m_symbolVisible; }
    void setSymbolVisible(bool visible);
    void showFlyout();
    void showContextMenu(const QPoint &pos);
    void paintFocusLine();

    // Null in a compact field.
    SpinButton *upButton() const { return m_up; }
    SpinButton *downButton() const { return m_down; }
    // Null in a plain field, as is the flyout.
    CompactSpinButton *compactButton() const { return m_compactButton; }
    Flyout *flyout() const { return m_flyout; }

    // Lets the field emit its own signal, since the core is no QObject. May be empty; it is called
    // only when the error state really changes.
    std::function<void(bool)> onErrorChanged;

private:
    // The field that owns this core, so it is not deleted here.
    QAbstractSpinBox *m_owner = nullptr;
    bool m_compact = false;
    bool m_isError = false;
    bool m_symbolVisible = true;
    QHBoxLayout *m_layout = nullptr;
    // Stays null if the field has no line edit as a direct child.
    EditFieldKeeper *m_keeper = nullptr;
    SpinButton *m_up = nullptr;
    SpinButton *m_down = nullptr;
    CompactSpinButton *m_compactButton = nullptr;
    SpinFlyoutView *m_flyoutView = nullptr;
    Flyout *m_flyout = nullptr;
};

void SpinBoxCore::setup(QAbstractSpinBox *owner, bool compact)
{
    m_owner = owner;
    m_compact = compact;
    m_symbolVisible = true;
    owner->setProperty("transparent", true);
    owner->setFixedHeight(33);
    owner->setAttribute(Qt::WA_MacShowFocusRect, false);
    owner->setFont(getFont(14, 400));
    setStyleSheet(owner, SableStyleSheet::SpinBox, Theme::Auto);
    // Qt's own arrows are turned off, because the buttons created below take their place.
    owner->setButtonSymbols(QAbstractSpinBox::NoButtons);

    // Limited to direct children so that a line edit nested deeper in the field isn't taken for
    // the field's own.
    if (auto *edit = owner->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly))
        m_keeper = new EditFieldKeeper(owner, edit);

    m_layout = new QHBoxLayout(owner);
    if (!compact) {
        m_up = new SpinButton(SpinIconType::Up, owner);
        m_down = new SpinButton(SpinIconType::Down, owner);
        m_layout->setContentsMargins(0, 4, 4, 4);
        m_layout->setSpacing(5);
        // The stretch takes up the free width and pushes the buttons to the right edge.
        m_layout->addStretch(1);
        m_layout->addWidget(m_up, 0, Qt::AlignRight | Qt::AlignVCenter);
        m_layout->addWidget(m_down, 0, Qt::AlignRight | Qt::AlignVCenter);
        // Connected to the owner's slots directly, so a click behaves like a step by keyboard,
        // limits included.
        QObject::connect(m_up, &QToolButton::clicked, owner, &QAbstractSpinBox::stepUp);
        QObject::connect(m_down, &QToolButton::clicked, owner, &QAbstractSpinBox::stepDown);
    } else {
        m_compactButton = new CompactSpinButton(owner);
        m_flyoutView = new SpinFlyoutView;
        m_flyout = new Flyout(m_flyoutView, owner, false);
        // One flyout serves every opening, so closing it must not delete it; showFlyout relies on
        // the pointer staying good.
        m_flyout->setDeleteOnClose(false);
        m_flyout->setPopupMode(false);
        m_flyout->hide();
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->addStretch(1);
        m_layout->addWidget(m_compactButton, 0, Qt::AlignRight | Qt::AlignVCenter);
        QObject::connect(m_compactButton, &QToolButton::clicked, owner, [this] { showFlyout(); });
        QObject::connect(m_flyoutView->upButton(), &QToolButton::clicked, owner, &QAbstractSpinBox::stepUp);
        QObject::connect(m_flyoutView->downButton(), &QToolButton::clicked, owner, &QAbstractSpinBox::stepDown);
        // Held as plain widgets: the focus may move while the field is being destroyed, when
        // neither is a spin box or a flyout any more.
        QPointer<QWidget> flyout = m_flyout;
        QWidget *field = owner;
        QObject::connect(qApp, &QApplication::focusChanged, owner, [field, flyout](QWidget *, QWidget *now) {
            // Checked first, because this runs on every focus change in the whole application.
            if (!flyout || !flyout->isVisible())
                return;
            // Focus in the field or in the flyout keeps it open. The field itself has to be in
            // this list, as its focusInEvent is what opens the flyout.
            if (now && (now == field || field->isAncestorOf(now) || flyout->isAncestorOf(now)))
                return;
            // Also reached when now is null, which is when no widget of the application has the
            // focus any more.
            flyout->hide();
        });
    }

    // Under this policy Qt emits the signal below for a right click instead of calling
    // contextMenuEvent.
    owner->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(owner, &QWidget::customContextMenuRequested, owner,
                     [this](const QPoint &pos) { showContextMenu(pos); });
}

void SpinBoxCore::setError(bool isError)
{
    if (m_isError == isError)
        return;
    m_isError = isError;
    // Style sheet rules are matched while polishing, so the field is unpolished and polished again
    // to take on the look of its new state.
    m_owner->style()->unpolish(m_owner);
    m_owner->style()->polish(m_owner);
    m_owner->update();
    // Comes last, so whoever is told finds the new state already in place.
    if (onErrorChanged)
        onErrorChanged(isError);
}

void SpinBoxCore::setSymbolVisible(bool visible)
{
    if (m_symbolVisible == visible)
        return;
    m_symbolVisible = visible;
    // Set before the repolish below, which is when style rules on this property are evaluated.
    m_owner->setProperty("symbolVisible", visible);
    m_owner->style()->unpolish(m_owner);
    m_owner->style()->polish(m_owner);
    // The new rules may leave a different text area, for instance wider without buttons, so the
    // inner edit is put in place again.
    if (m_keeper)
        m_keeper->adjust();
    m_owner->update();
    if (m_compact) {
        // An open flyout goes with its button, or it would be left standing without the control it
        // belongs to.
        if (!visible && m_flyout && m_flyout->isVisible())
            m_flyout->hide();
        m_compactButton->setVisible(visible);
    } else {
        m_up->setVisible(visible);
        m_down->setVisible(visible);
    }
}

void SpinBoxCore::showFlyout()
{
    // Does nothing for a plain field, which has no flyout, for one that is already open, or for a
    // read-only field, where stepping makes no sense.
    if (!m_flyout || m_flyout->isVisible() || m_owner->isReadOnly())
        return;
    // For the button height of 33 this gives 16.5 - 46 = -29.5, and trunc rounds toward zero to
    // -29. The flyout is thus asked for 12 pixels left of the button's corner and 29 above it.
    const QPoint pos = m_compactButton->mapToGlobal(
        QPoint(-12, int(std::trunc(m_compactButton->height() * 0.5 - 46))));
    m_flyout->exec(pos, FlyoutAnimationType::FadeIn);
}

void SpinBoxCore::showContextMenu(const QPoint &pos)
{
    auto *edit = m_owner->findChild<QLineEdit *>();
    if (!edit)
        return;
    // A new menu is built for each request and deletes itself on closing, so no pointer to it is
    // kept.
    auto *menu = new LineEditMenu(edit);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->exec(m_owner->mapToGlobal(pos), true, MenuAnimationType::FadeInDropDown);
}

void SpinBoxCore::paintFocusLine()
{
    // The inner line edit uses the spin box as its focus proxy, so this is also true while the
    // user types.
    if (!m_owner->hasFocus())
        return;
    QPainter painter(m_owner);
    painter.setRenderHints(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const int w = m_owner->width();
    const int h = m_owner->height();
    QPainterPath path;
    // A rounded shape 10 high loses its upper 8 pixels, leaving a 2 pixel line whose ends follow
    // the rounded corners. At a height of 33 the line covers y 31 to 33.
    path.addRoundedRect(QRectF(0, h - 10, w, 10), 5, 5);
    QPainterPath cut;
    cut.addRect(QRectF(0, h - 10, w, 8));
    // An error shows in the line as well, in place of the theme colour.
    const QColor colour = m_isError
        ? systemColor(SystemColor::Critical, ThemeManager::instance()->effectiveTheme())
        : themeColor();
    painter.fillPath(path.subtracted(cut), colour);
}

// ---------------------------------------------------------------- SpinBox

SpinBox::SpinBox(QWidget *parent)
    : QSpinBox(parent),
      m_core(new SpinBoxCore)
{
    // False selects the plain form, with both buttons inside the field.
    m_core->setup(this, false);
    guardFieldWheel(this);
    // The callback captures this field, which is fine because the field owns the core that holds
    // it.
    m_core->onErrorChanged = [this](bool isError) { Q_EMIT errorChanged(isError); };
    applyStyleClass(this, QStringLiteral("SpinBox"));
}

SpinBox::~SpinBox()
{
    // The core has no Qt parent, so it needs an explicit delete. The buttons it created are
    // children of the field and are deleted by Qt later.
    delete m_core;
}

bool SpinBox::isError() const
{
    return m_core->isError();
}

void SpinBox::setError(bool isError)
{
    m_core->setError(isError);
}

bool SpinBox::isSymbolVisible() const
{
    return m_core->isSymbolVisible();
}

void SpinBox::setSymbolVisible(bool visible)
{
    m_core->setSymbolVisible(visible);
}

void SpinBox::setReadOnly(bool readOnly)
{
    // Qt's setReadOnly isn't virtual, so a call through a QSpinBox pointer bypasses this version
    // and leaves the buttons as they are.
    QSpinBox::setReadOnly(readOnly);
    // Overrides an earlier setSymbolVisible: making the field editable again shows the buttons,
    // even if they had been hidden separately.
    m_core->setSymbolVisible(!readOnly);
}

SpinButton *SpinBox::upButton() const
{
    return m_core->upButton();
}

SpinButton *SpinBox::downButton() const
{
    return m_core->downButton();
}

CompactSpinButton *SpinBox::compactButton() const
{
    // Null here, as a plain field has no such button.
    return m_core->compactButton();
}

Flyout *SpinBox::flyout() const
{
    return m_core->flyout();
}

void SpinBox::paintEvent(QPaintEvent *event)
{
    // The base class paints first, or it would cover the focus line.
    QSpinBox::paintEvent(event);
    m_core->paintFocusLine();
}

void SpinBox::contextMenuEvent(QContextMenuEvent *event)
{
    // The position is relative to this field, which is what showContextMenu expects before mapping
    // it to the screen.
    m_core->showContextMenu(event->pos());
    event->accept();
}

// ---------------------------------------------------------------- DoubleSpinBox

DoubleSpinBox::DoubleSpinBox(QWidget *parent)
    : QDoubleSpinBox(parent),
      m_core(new SpinBoxCore)
{
    // Same set-up as SpinBox; the buttons step by the singleStep of QDoubleSpinBox.
    m_core->setup(this, false);
    guardFieldWheel(this);
    m_core->onErrorChanged = [this](bool isError) { Q_EMIT errorChanged(isError); };
    applyStyleClass(this, QStringLiteral("DoubleSpinBox"));
}

DoubleSpinBox::~DoubleSpinBox()
{
    delete m_core;
}

bool DoubleSpinBox::isError() const
{
    return m_core->isError();
}

void DoubleSpinBox::setError(bool isError)
{
    m_core->setError(isError);
}

bool DoubleSpinBox::isSymbolVisible() const
{
    return m_core->isSymbolVisible();
}

void DoubleSpinBox::setSymbolVisible(bool visible)
{
    m_core->setSymbolVisible(visible);
}

void DoubleSpinBox::setReadOnly(bool readOnly)
{
    QDoubleSpinBox::setReadOnly(readOnly);
    // A read-only field has no use for its step buttons, so they disappear until it is editable
    // again.
    m_core->setSymbolVisible(!readOnly);
}

SpinButton *DoubleSpinBox::upButton() const
{
    return m_core->upButton();
}

SpinButton *DoubleSpinBox::downButton() const
{
    return m_core->downButton();
}

CompactSpinButton *DoubleSpinBox::compactButton() const
{
    return m_core->compactButton();
}

Flyout *DoubleSpinBox::flyout() const
{
    // Null in this plain form; only compact fields create a flyout.
    return m_core->flyout();
}

void DoubleSpinBox::paintEvent(QPaintEvent *event)
{
    QDoubleSpinBox::paintEvent(event);
    m_core->paintFocusLine();
}

void DoubleSpinBox::contextMenuEvent(QContextMenuEvent *event)
{
    m_core->showContextMenu(event->pos());
    event->accept();
}

// ---------------------------------------------------------------- DateEdit

DateEdit::DateEdit(QWidget *parent)
    : QDateEdit(parent),
      m_core(new SpinBoxCore)
{
    // The buttons act on the section that holds the cursor, so the same click may change the day,
    // month or year.
    m_core->setup(this, false);
    guardFieldWheel(this);
    m_core->onErrorChanged = [this](bool isError) { Q_EMIT errorChanged(isError); };
    applyStyleClass(this, QStringLiteral("DateEdit"));
}

DateEdit::~DateEdit()
{
    delete m_core;
}

bool DateEdit::isError() const
{
    return m_core->isError();
}

void DateEdit::setError(bool isError)
{
    m_core->setError(isError);
}

bool DateEdit::isSymbolVisible() const
{
    return m_core->isSymbolVisible();
}

void DateEdit::setSymbolVisible(bool visible)
{
    m_core->setSymbolVisible(visible);
}

void DateEdit::setReadOnly(bool readOnly)
{
    QDateEdit::setReadOnly(readOnly);
    // Reaches both buttons through the core, which also repolishes the field and realigns its
    // text.
    m_core->setSymbolVisible(!readOnly);
}

SpinButton *DateEdit::upButton() const
{
    return m_core->upButton();
}

SpinButton *DateEdit::downButton() const
{
    return m_core->downButton();
}

CompactSpinButton *DateEdit::compactButton() const
{
    return m_core->compactButton();
}

Flyout *DateEdit::flyout() const
{
    return m_core->flyout();
}

void DateEdit::paintEvent(QPaintEvent *event)
{
    QDateEdit::paintEvent(event);
    m_core->paintFocusLine();
}

void DateEdit::contextMenuEvent(QContextMenuEvent *event)
{
    m_core->showContextMenu(event->pos());
    event->accept();
}

// ---------------------------------------------------------------- TimeEdit

TimeEdit::TimeEdit(QWidget *parent)
    : QTimeEdit(parent),
      m_core(new SpinBoxCore)
{
    // Here the buttons change the hour, minute or another shown section, depending on where the
    // cursor is.
    m_core->setup(this, false);
    guardFieldWheel(this);
    m_core->onErrorChanged = [this](bool isError) { Q_EMIT errorChanged(isError); };
    applyStyleClass(this, QStringLiteral("TimeEdit"));
}

TimeEdit::~TimeEdit()
{
    // Runs before the Qt base class is destroyed, so the field's own widgets still exist at this
    // point.
    delete m_core;
}

bool TimeEdit::isError() const
{
    return m_core->isError();
}

void TimeEdit::setError(bool isError)
{
    m_core->setError(isError);
}

bool TimeEdit::isSymbolVisible() const
{
    return m_core->isSymbolVisible();
}

void TimeEdit::setSymbolVisible(bool visible)
{
    m_core->setSymbolVisible(visible);
}

void TimeEdit::setReadOnly(bool readOnly)
{
    QTimeEdit::setReadOnly(readOnly);
    m_core->setSymbolVisible(!readOnly);
}

SpinButton *TimeEdit::upButton() const
{
    return m_core->upButton();
}

SpinButton *TimeEdit::downButton() const
{
    return m_core->downButton();
}

CompactSpinButton *TimeEdit::compactButton() const
{
    return m_core->compactButton();
}

Flyout *TimeEdit::flyout() const
{
    return m_core->flyout();
}

void TimeEdit::paintEvent(QPaintEvent *event)
{
    QTimeEdit::paintEvent(event);
    m_core->paintFocusLine();
}

void TimeEdit::contextMenuEvent(QContextMenuEvent *event)
{
    m_core->showContextMenu(event->pos());
    event->accept();
}

// ---------------------------------------------------------------- DateTimeEdit

DateTimeEdit::DateTimeEdit(QWidget *parent)
    : QDateTimeEdit(parent),
      m_core(new SpinBoxCore)
{
    // One pair of buttons serves date and time sections alike, as stepping follows the current
    // section.
    m_core->setup(this, false);
    guardFieldWheel(this);
    m_core->onErrorChanged = [this](bool isError) { Q_EMIT errorChanged(isError); };
    applyStyleClass(this, QStringLiteral("DateTimeEdit"));
}

DateTimeEdit::~DateTimeEdit()
{
    delete m_core;
}

bool DateTimeEdit::isError() const
{
    return m_core->isError();
}

void DateTimeEdit::setError(bool isError)
{
    m_core->setError(isError);
}

bool DateTimeEdit::isSymbolVisible() const
{
    return m_core->isSymbolVisible();
}

void DateTimeEdit::setSymbolVisible(bool visible)
{
    m_core->setSymbolVisible(visible);
}

void DateTimeEdit::setReadOnly(bool readOnly)
{
    QDateTimeEdit::setReadOnly(readOnly);
    m_core->setSymbolVisible(!readOnly);
}

SpinButton *DateTimeEdit::upButton() const
{
    return m_core->upButton();
}

SpinButton *DateTimeEdit::downButton() const
{
    return m_core->downButton();
}

CompactSpinButton *DateTimeEdit::compactButton() const
{
    return m_core->compactButton();
}

Flyout *DateTimeEdit::flyout() const
{
    return m_core->flyout();
}

void DateTimeEdit::paintEvent(QPaintEvent *event)
{
    QDateTimeEdit::paintEvent(event);
    m_core->paintFocusLine();
}

void DateTimeEdit::contextMenuEvent(QContextMenuEvent *event)
{
    m_core->showContextMenu(event->pos());
    // Accepting keeps the event from travelling on to the parent, which could open a second menu.
    event->accept();
}

// ---------------------------------------------------------------- CompactSpinBox

CompactSpinBox::CompactSpinBox(QWidget *parent)
    : QSpinBox(parent),
      m_core(new SpinBoxCore)
{
    // True selects the compact form: one button, with the up and down arrows in a flyout.
    m_core->setup(this, true);
    guardFieldWheel(this);
    m_core->onErrorChanged = [this](bool isError) { Q_EMIT errorChanged(isError); };
    applyStyleClass(this, QStringLiteral("CompactSpinBox"));
}

CompactSpinBox::~CompactSpinBox()
{
    // The focusChanged handler from setup captures the field and the flyout but not the core, so
    // it doesn't depend on the core while the base classes are torn down.
    delete m_core;
}

bool CompactSpinBox::isError() const
{
    return m_core->isError();
}

void CompactSpinBox::setError(bool isError)
{
    m_core->setError(isError);
}

bool CompactSpinBox::isSymbolVisible() const
{
    return m_core->isSymbolVisible();
}

void CompactSpinBox::setSymbolVisible(bool visible)
{
    m_core->setSymbolVisible(visible);
}

void CompactSpinBox::setReadOnly(bool readOnly)
{
    QSpinBox::setReadOnly(readOnly);
    // Besides hiding the compact button, this closes the flyout if it is open. The base class is
    // switched first, so showFlyout already refuses to open it again.
    m_core->setSymbolVisible(!readOnly);
}

SpinButton *CompactSpinBox::upButton() const
{
    // Null in the compact form; the arrows live in the flyout's view instead.
    return m_core->upButton();
}

SpinButton *CompactSpinBox::downButton() const
{
    return m_core->downButton();
}

CompactSpinButton *CompactSpinBox::compactButton() const
{
    return m_core->compactButton();
}

Flyout *CompactSpinBox::flyout() const
{
    return m_core->flyout();
}

void CompactSpinBox::paintEvent(QPaintEvent *event)
{
    QSpinBox::paintEvent(event);
    m_core->paintFocusLine();
}

void CompactSpinBox::contextMenuEvent(QContextMenuEvent *event)
{
    m_core->showContextMenu(event->pos());
    event->accept();
}

void CompactSpinBox::focusInEvent(QFocusEvent *event)
{
    QSpinBox::focusInEvent(event);
    // Opens the arrows as soon as the field is entered, by mouse or keyboard. A later click on the
    // compact button finds the flyout visible and changes nothing.
    m_core->showFlyout();
}

// ---------------------------------------------------------------- CompactDoubleSpinBox

CompactDoubleSpinBox::CompactDoubleSpinBox(QWidget *parent)
    : QDoubleSpinBox(parent),
      m_core(new SpinBoxCore)
{
    // The flyout's arrows are wired to this field's stepUp and stepDown, just as inline buttons
    // would be.
    m_core->setup(this, true);
    guardFieldWheel(this);
    m_core->onErrorChanged = [this](bool isError) { Q_EMIT errorChanged(isError); };
    applyStyleClass(this, QStringLiteral("CompactDoubleSpinBox"));
}

CompactDoubleSpinBox::~CompactDoubleSpinBox()
{
    delete m_core;
}

bool CompactDoubleSpinBox::isError() const
{
    return m_core->isError();
}

void CompactDoubleSpinBox::setError(bool isError)
{
    m_core->setError(isError);
}

bool CompactDoubleSpinBox::isSymbolVisible() const
{
    return m_core->isSymbolVisible();
}

void CompactDoubleSpinBox::setSymbolVisible(bool visible)
{
    m_core->setSymbolVisible(visible);
}

void CompactDoubleSpinBox::setReadOnly(bool readOnly)
{
    QDoubleSpinBox::setReadOnly(readOnly);
    m_core->setSymbolVisible(!readOnly);
}

SpinButton *CompactDoubleSpinBox::upButton() const
{
    return m_core->upButton();
}

SpinButton *CompactDoubleSpinBox::downButton() const
{
    return m_core->downButton();
}

CompactSpinButton *CompactDoubleSpinBox::compactButton() const
{
    return m_core->compactButton();
}

Flyout *CompactDoubleSpinBox::flyout() const
{
    return m_core->flyout();
}

void CompactDoubleSpinBox::paintEvent(QPaintEvent *event)
{
    QDoubleSpinBox::paintEvent(event);
    m_core->paintFocusLine();
}

void CompactDoubleSpinBox::contextMenuEvent(QContextMenuEvent *event)
{
    m_core->showContextMenu(event->pos());
    event->accept();
}

void CompactDoubleSpinBox::focusInEvent(QFocusEvent *event)
{
    QDoubleSpinBox::focusInEvent(event);
    // For a read-only field this has no effect, as showFlyout checks that itself.
    m_core->showFlyout();
}

// ---------------------------------------------------------------- CompactDateEdit

CompactDateEdit::CompactDateEdit(QWidget *parent)
    : QDateEdit(parent),
      m_core(new SpinBoxCore)
{
    // Clicking an arrow in the flyout steps the date section that is current in the field.
    m_core->setup(this, true);
    guardFieldWheel(this);
    m_core->onErrorChanged = [this](bool isError) { Q_EMIT errorChanged(isError); };
    applyStyleClass(this, QStringLiteral("CompactDateEdit"));
}

CompactDateEdit::~CompactDateEdit()
{
    delete m_core;
}

bool CompactDateEdit::isError() const
{
    return m_core->isError();
}

void CompactDateEdit::setError(bool isError)
{
    m_core->setError(isError);
}

bool CompactDateEdit::isSymbolVisible() const
{
    return m_core->isSymbolVisible();
}

void CompactDateEdit::setSymbolVisible(bool visible)
{
    m_core->setSymbolVisible(visible);
}

void CompactDateEdit::setReadOnly(bool readOnly)
{
    QDateEdit::setReadOnly(readOnly);
    // Goes through the same core switch as setSymbolVisible, so isSymbolVisible reports false
    // while the field is read-only.
    m_core->setSymbolVisible(!readOnly);
}

SpinButton *CompactDateEdit::upButton() const
{
    return m_core->upButton();
}

SpinButton *CompactDateEdit::downButton() const
{
    return m_core->downButton();
}

CompactSpinButton *CompactDateEdit::compactButton() const
{
    return m_core->compactButton();
}

Flyout *CompactDateEdit::flyout() const
{
    return m_core->flyout();
}

void CompactDateEdit::paintEvent(QPaintEvent *event)
{
    QDateEdit::paintEvent(event);
    m_core->paintFocusLine();
}

void CompactDateEdit::contextMenuEvent(QContextMenuEvent *event)
{
    m_core->showContextMenu(event->pos());
    event->accept();
}

void CompactDateEdit::focusInEvent(QFocusEvent *event)
{
    QDateEdit::focusInEvent(event);
    // The base class has handled the focus by now, so the field is ready to be stepped when the
    // flyout appears.
    m_core->showFlyout();
}

// ---------------------------------------------------------------- CompactTimeEdit

CompactTimeEdit::CompactTimeEdit(QWidget *parent)
    : QTimeEdit(parent),
      m_core(new SpinBoxCore)
{
    // Set up before the callback is assigned, so nothing in setup can emit errorChanged.
    m_core->setup(this, true);
    guardFieldWheel(this);
    m_core->onErrorChanged = [this](bool isError) { Q_EMIT errorChanged(isError); };
    applyStyleClass(this, QStringLiteral("CompactTimeEdit"));
}

CompactTimeEdit::~CompactTimeEdit()
{
    delete m_core;
}

bool CompactTimeEdit::isError() const
{
    return m_core->isError();
}

void CompactTimeEdit::setError(bool isError)
{
    m_core->setError(isError);
}

bool CompactTimeEdit::isSymbolVisible() const
{
    return m_core->isSymbolVisible();
}

void CompactTimeEdit::setSymbolVisible(bool visible)
{
    m_core->setSymbolVisible(visible);
}

void CompactTimeEdit::setReadOnly(bool readOnly)
{
    QTimeEdit::setReadOnly(readOnly);
    m_core->setSymbolVisible(!readOnly);
}

SpinButton *CompactTimeEdit::upButton() const
{
    return m_core->upButton();
}

SpinButton *CompactTimeEdit::downButton() const
{
    return m_core->downButton();
}

CompactSpinButton *CompactTimeEdit::compactButton() const
{
    return m_core->compactButton();
}

Flyout *CompactTimeEdit::flyout() const
{
    // The same object for the life of the field: it is hidden between uses, not rebuilt.
    return m_core->flyout();
}

void CompactTimeEdit::paintEvent(QPaintEvent *event)
{
    QTimeEdit::paintEvent(event);
    m_core->paintFocusLine();
}

void CompactTimeEdit::contextMenuEvent(QContextMenuEvent *event)
{
    m_core->showContextMenu(event->pos());
    event->accept();
}

void CompactTimeEdit::focusInEvent(QFocusEvent *event)
{
    QTimeEdit::focusInEvent(event);
    m_core->showFlyout();
}

// ---------------------------------------------------------------- CompactDateTimeEdit

CompactDateTimeEdit::CompactDateTimeEdit(QWidget *parent)
    : QDateTimeEdit(parent),
      m_core(new SpinBoxCore)
{
    // Builds the compact button and the hidden flyout at once; the flyout first shows on focus or
    // on a click.
    m_core->setup(this, true);
    guardFieldWheel(this);
    m_core->onErrorChanged = [this](bool isError) { Q_EMIT errorChanged(isError); };
    applyStyleClass(this, QStringLiteral("CompactDateTimeEdit"));
}

CompactDateTimeEdit::~CompactDateTimeEdit()
{
    delete m_core;
}

bool CompactDateTimeEdit::isError() const
{
    return m_core->isError();
}

void CompactDateTimeEdit::setError(bool isError)
{
    m_core->setError(isError);
}

bool CompactDateTimeEdit::isSymbolVisible() const
{
    return m_core->isSymbolVisible();
}

void CompactDateTimeEdit::setSymbolVisible(bool visible)
{
    m_core->setSymbolVisible(visible);
}

void CompactDateTimeEdit::setReadOnly(bool readOnly)
{
    QDateTimeEdit::setReadOnly(readOnly);
    m_core->setSymbolVisible(!readOnly);
}

SpinButton *CompactDateTimeEdit::upButton() const
{
    return m_core->upButton();
}

SpinButton *CompactDateTimeEdit::downButton() const
{
    return m_core->downButton();
}

CompactSpinButton *CompactDateTimeEdit::compactButton() const
{
    return m_core->compactButton();
}

Flyout *CompactDateTimeEdit::flyout() const
{
    return m_core->flyout();
}

void CompactDateTimeEdit::paintEvent(QPaintEvent *event)
{
    QDateTimeEdit::paintEvent(event);
    // Draws only while the field has the focus, in the error colour if setError(true) is in force.
    m_core->paintFocusLine();
}

void CompactDateTimeEdit::contextMenuEvent(QContextMenuEvent *event)
{
    m_core->showContextMenu(event->pos());
    event->accept();
}

void CompactDateTimeEdit::focusInEvent(QFocusEvent *event)
{
    QDateTimeEdit::focusInEvent(event);
    // The flyout stays until the focus leaves both this field and the flyout, or the button is
    // hidden.
    m_core->showFlyout();
}

} // namespace SableQt
