/*
 * Shows a card in a frameless window, beside a target widget or at a point, and animates its
 * arrival and departure. Each showing sizes the flyout, replaces its animation manager, hands an
 * acrylic view the area it will cover, and only then shows the window and starts the manager. The
 * manager classes choose the place relative to the target and the direction of the slide, while
 * one shared clamp keeps the result on the screen. The view's closed signal starts a fade that
 * ends in close, and an application-wide event filter closes the flyout on a press outside it.
 */
#include "kit/components/flyout/flyout.h"

#include "kit/common/sableicon.h"
#include "kit/common/stylesheet.h"
#include "kit/common/textwrap.h"
#include "kit/components/acrylic/acrylicbrush.h"
#include "kit/components/basic/imagelabel.h"
#include "kit/components/buttons/button.h"
#include "kit/components/iconwidget.h"
#include "kit/components/kitpaint.h"
#include "kit/components/popupsurface.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace SableQt {

// Keeps a flyout of the given size inside r, after lifting it 4 px. With r 1920x1080 at the
// origin, a 300x200 flyout asked for at (1800, 1000) gets x = 1919 - 305 = 1614 and y = 1079 - 200
// + 5 = 884. The inner max covers a flyout larger than the screen: the upper limit then falls back
// to the left or top edge, so its start stays visible.
QPoint flyoutClampToScreen(const QPoint &pos, const QSize &sizeHint, const QRect &r)
{
    const int w = sizeHint.width() + 5;
    const int h = sizeHint.height();
    const int x = std::max(r.left(), std::min(pos.x(), std::max(r.left(), r.right() - w)));
    const int y = std::max(r.top(), std::min(pos.y() - 4, std::max(r.top(), r.bottom() - h + 5)));
    return QPoint(x, y);
}

namespace {

// The object name by which installAnimationManager finds the manager of the previous showing.
const char ManagerName[] = "sqwFlyoutAnimationManager";

// Places a flyout and animates its showing; one per flyout, replaced on every showing.
class FlyoutAnimationManager : public QObject
{
public:
    explicit FlyoutAnimationManager(QWidget *flyout)
        : QObject(flyout),
          m_flyout(flyout),
          m_posAnimation(new QPropertyAnimation(flyout, "pos", this)),
          m_opacityAnimation(new QPropertyAnimation(flyout, "windowOpacity", this)),
          m_animationGroup(new QParallelAnimationGroup(this))
    {
        m_posAnimation->setDuration(187);
        m_posAnimation->setEasingCurve(QEasingCurve::OutQuad);
        m_opacityAnimation->setDuration(187);
        m_opacityAnimation->setEasingCurve(QEasingCurve::OutQuad);
        m_opacityAnimation->setStartValue(0.0);
        m_opacityAnimation->setEndValue(1.0);
        m_animationGroup->addAnimation(m_posAnimation);
        m_animationGroup->addAnimation(m_opacityAnimation);
    }

    static FlyoutAnimationManager *create(int type, QWidget *flyout);

    virtual QPoint position(QWidget *target) const = 0;

    // Takes the wanted position before clamping, and clamps it itself. Callers must not pass an
    // adjusted point, or the 4 px lift would be applied twice.
    virtual void exec(const QPoint &pos)
    {
        if (!m_flyout)
            return;
        const QPoint p = adjustPosition(pos);
        slideFrom(p + startOffset(), p);
    }

    // Clamps to the available area of the screen that contains pos. A point on no screen, such as
    // one just past an edge, uses the primary screen; without any screen pos comes back unchanged.
    QPoint adjustPosition(const QPoint &pos) const
    {
        if (!m_flyout)
            return pos;
        QScreen *screen = QGuiApplication::screenAt(pos);
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (!screen)
            return pos;
        return flyoutClampToScreen(pos, m_flyout->sizeHint(), screen->availableGeometry());
    }

protected:
    // Where the slide begins, relative to its end: here 8 px above, so the flyout moves down into
    // place.
    virtual QPoint startOffset() const { return QPoint(0, -8); }

    void slideFrom(const QPoint &start, const QPoint &end)
    {
        m_posAnimation->setStartValue(start);
        m_posAnimation->setEndValue(end);
        // The flyout is made transparent and put at the start before the group runs, so it does
        // not flash at its old place or at full opacity.
        m_flyout->setWindowOpacity(0);
        m_flyout->move(start);
        m_animationGroup->start();
    }

    // hasLayout tells a flyout without a layout from one whose margins are zero, so callers can
    // use fallback values for the first.
    QMargins layoutMargins(bool *hasLayout) const
    {
        QLayout *layout = m_flyout->layout();
        *hasLayout = layout != nullptr;
        return layout ? layout->contentsMargins() : QMargins();
    }

    // The manager is a child of the flyout; the guarded pointer reads null once the flyout is
    // being torn down.
    QPointer<QWidget> m_flyout;
    QPropertyAnimation *m_posAnimation;
    QPropertyAnimation *m_opacityAnimation;
    QParallelAnimationGroup *m_animationGroup;
};

// Centres the flyout below the target. The top margin is taken off so that the visible card, not
// the transparent window edge, sets the gap. For a target whose bottom is at y 130 and a top
// margin of 8, the window goes to 130 - 8 + 8 = 130; the clamp lifts it to 126, and the card
// starts at 134, 4 px below the target.
class DropDownFlyoutAnimationManager : public FlyoutAnimationManager
{
public:
    using FlyoutAnimationManager::FlyoutAnimationManager;

    QPoint position(QWidget *target) const override
    {
        if (!m_flyout || !target)
            return QPoint(0, 0);
        const QPoint g = target->mapToGlobal(QPoint(0, target->height()));
        bool hasLayout = false;
        const QMargins m = layoutMargins(&hasLayout);
        const QSize hint = m_flyout->sizeHint();
        return QPoint(g.x() + target->width() / 2 - hint.width() / 2, g.y() - (hasLayout ? m.top() : 8) + 8);
    }
};

// Centres the flyout above the target, letting the bottom margin overlap it. With the target's top
// at y 500, a height of 120 and a bottom margin of 20, the window goes to 400 and after the clamp
// to 396; the card ends at 496, 4 px above the target. The slide starts 8 px lower and moves up.
class PullUpFlyoutAnimationManager : public FlyoutAnimationManager
{
public:
    using FlyoutAnimationManager::FlyoutAnimationManager;

    QPoint position(QWidget *target) const override
    {
        if (!m_flyout || !target)
            return QPoint(0, 0);
        const QPoint g = target->mapToGlobal(QPoint(0, 0));
        bool hasLayout = false;
        const QMargins m = layoutMargins(&hasLayout);
        const QSize hint = m_flyout->sizeHint();
        return QPoint(g.x() + target->width() / 2 - hint.width() / 2,
                      g.y() - hint.height() + (hasLayout ? m.bottom() : 20));
    }

protected:
    QPoint startOffset() const override { return QPoint(0, 8); }
};

// Puts the flyout to the left of the target, centred on its height. The window reaches 8 px over
// the target's left edge, but with a right margin of 15 the card itself ends 7 px before it.
class SlideLeftFlyoutAnimationManager : public FlyoutAnimationManager
{
public:
    using FlyoutAnimationManager::FlyoutAnimationManager;

    QPoint position(QWidget *target) const override
    {
        if (!m_flyout || !target)
            return QPoint(0, 0);
        const QPoint g = target->mapToGlobal(QPoint(0, 0));
        bool hasLayout = false;
        const QMargins m = layoutMargins(&hasLayout);
        const QSize hint = m_flyout->sizeHint();
        return QPoint(g.x() - hint.width() + 8, g.y() + target->height() / 2 - hint.height() / 2 + m.top());
    }

protected:
    QPoint startOffset() const override { return QPoint(8, 0); }
};

// Mirror of the left variant: the window starts 8 px inside the target's right edge, so with a
// left margin of 15 the card begins 7 px beyond it. The slide runs to the right.
class SlideRightFlyoutAnimationManager : public FlyoutAnimationManager
{
public:
    using FlyoutAnimationManager::FlyoutAnimationManager;

    QPoint position(QWidget *target) const override
    {
        if (!m_flyout || !target)
            return QPoint(0, 0);
        const QPoint g = target->mapToGlobal(QPoint(0, 0));
        bool hasLayout = false;
        const QMargins m = layoutMargins(&hasLayout);
        const QSize hint = m_flyout->sizeHint();
        return QPoint(g.x() + target->width() - 8, g.y() + target->height() / 2 - hint.height() / 2 + m.top());
    }

protected:
    QPoint startOffset() const override { return QPoint(-8, 0); }
};

// Takes its place from the pull-up variant but only fades: the flyout is moved to its end position
// at once and the position animation is taken out of the group. That removal is done once per
// manager, as each showing builds a new one.
class FadeInFlyoutAnimationManager : public PullUpFlyoutAnimationManager
{
public:
    using PullUpFlyoutAnimationManager::PullUpFlyoutAnimationManager;

    void exec(const QPoint &pos) override
    {
        if (!m_flyout)
            return;
        const QPoint p = adjustPosition(pos);
        m_flyout->move(p);
        // Taken out of the group the animation has no owner; the manager keeps it.
        m_animationGroup->removeAnimation(m_posAnimation);
        m_posAnimation->setParent(this);
        m_flyout->setWindowOpacity(0);
        m_animationGroup->start();
    }
};

// Shows the flyout without animation, above the target and with the card's left edge on the
// target's. For a target top at y 500, a height of 120 and a bottom margin of 20, the window goes
// to 500 + 20 - 120 - 8 = 392.
class DummyFlyoutAnimationManager : public FlyoutAnimationManager
{
public:
    using FlyoutAnimationManager::FlyoutAnimationManager;

    QPoint position(QWidget *target) const override
    {
        if (!m_flyout || !target)
            return QPoint(0, 0);
        bool hasLayout = false;
        const QMargins m = layoutMargins(&hasLayout);
        return target->mapToGlobal(QPoint(-m.left(), m.bottom() - m_flyout->sizeHint().height() - 8));
    }

    void exec(const QPoint &pos) override
    {
        if (!m_flyout)
            return;
        m_flyout->move(adjustPosition(pos));
        // A flyout that is kept after closing still has the zero opacity fadeOut left, so it must
        // be reset here.
        m_flyout->setWindowOpacity(1.0);
    }
};

// None and values outside the enumeration both end in the manager without animation, so the result
// is never null.
FlyoutAnimationManager *FlyoutAnimationManager::create(int type, QWidget *flyout)
{
    switch (FlyoutAnimationType(type)) {
    case FlyoutAnimationType::PullUp:
        return new PullUpFlyoutAnimationManager(flyout);
    case FlyoutAnimationType::DropDown:
        return new DropDownFlyoutAnimationManager(flyout);
    case FlyoutAnimationType::SlideLeft:
        return new SlideLeftFlyoutAnimationManager(flyout);
    case FlyoutAnimationType::SlideRight:
        return new SlideRightFlyoutAnimationManager(flyout);
    case FlyoutAnimationType::FadeIn:
        return new FadeInFlyoutAnimationManager(flyout);
    case FlyoutAnimationType::None:
        break;
    }
    return new DummyFlyoutAnimationManager(flyout);
}

// Rounds halves away from zero, so 10.5 becomes 11. The clamp comes before the cast because
// converting a double that does not fit an int is undefined behaviour.
QPoint roundedPoint(const QPointF &p)
{
    auto clampRound = [](double v) {
        const double r = std::round(v);
        return int(std::clamp(r, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
    };
    return QPoint(clampRound(p.x()), clampRound(p.y()));
}

void paintRoundedPanel(QWidget *widget, const QColor &brush, const QColor &pen)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(brush);
    painter.setPen(pen);
    // Inset by 1 px so that the antialiased border is not cut off at the widget's edge.
    painter.drawRoundedRect(widget->rect().adjusted(1, 1, -1, -1), 8, 8);
}

// The colours are set on each paint, so a theme change shows with the next repaint. The brush
// fills the path first and the border goes over it; the border's rectangle and radius must match
// roundedBorderPath, or the fill would show outside the line.
void paintAcrylic(QWidget *widget, AcrylicBrush *brush, const QPainterPath &path, const QColor &border)
{
    QPainter painter(widget);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (isDarkTheme()) {
        brush->setTintColor(QColor(32, 32, 32, 200));
        brush->setLuminosityColor(QColor(0, 0, 0, 0));
    } else {
        brush->setTintColor(QColor(255, 255, 255, 180));
        brush->setLuminosityColor(QColor(255, 255, 255, 0));
    }
    brush->setClipPath(path);
    brush->paint(&painter);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(border);
    painter.drawRoundedRect(QRectF(widget->rect().adjusted(1, 1, -1, -1)), 8, 8);
}

QPainterPath roundedBorderPath(const QWidget *widget)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(widget->rect().adjusted(1, 1, -1, -1)), 8, 8);
    return path;
}

// The two acrylic views share no acrylic base class, hence two casts. A null view or a plain one
// gives null.
AcrylicBrush *acrylicBrushOf(QWidget *view)
{
    if (auto *v = qobject_cast<AcrylicFlyoutView *>(view))
        return v->acrylicBrush();
    if (auto *v = qobject_cast<AcrylicFlyoutViewBase *>(view))
        return v->acrylicBrush();
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------- views

FlyoutViewBase::FlyoutViewBase(QWidget *parent)
    : QFrame(parent)
{
    applyStyleClass(this, QStringLiteral("FlyoutViewBase"));
}

// The plain view has no layout of its own, so the widget is neither placed nor adopted.
void FlyoutViewBase::addWidget(QWidget *, int, Qt::Alignment)
{
}

QColor FlyoutViewBase::backgroundColor() const
{
    return themed(QColor(248, 248, 248), QColor(40, 40, 40));
}

QColor FlyoutViewBase::borderColor() const
{
    return themed(QColor(0, 0, 0, 17), QColor(0, 0, 0, 45));
}

void FlyoutViewBase::paintEvent(QPaintEvent *)
{
    paintRoundedPanel(this, backgroundColor(), borderColor());
}

AcrylicFlyoutViewBase::AcrylicFlyoutViewBase(QWidget *parent)
    : FlyoutViewBase(parent),
      m_acrylicBrush(std::make_unique<AcrylicBrush>(this, 30, QColor(242, 242, 242, 150),
                                                    QColor(255, 255, 255, 10), 0.03))
{
    applyStyleClass(this, QStringLiteral("AcrylicFlyoutViewBase"));
}

// Defaulted where acrylicbrush.h is included, since the unique_ptr needs the complete type to
// delete the brush.
AcrylicFlyoutViewBase::~AcrylicFlyoutViewBase() = default;

QPainterPath AcrylicFlyoutViewBase::borderPath() const
{
    return roundedBorderPath(this);
}

void AcrylicFlyoutViewBase::paintEvent(QPaintEvent *)
{
    paintAcrylic(this, m_acrylicBrush.get(), borderPath(), borderColor());
}

FlyoutView::FlyoutView(QWidget *parent)
    : FlyoutViewBase(parent)
{
    build(QIcon(), QImage());
}

FlyoutView::FlyoutView(const QString &title, const QString &content, const QIcon &icon, const QImage &image,
                       bool isClosable, QWidget *parent)
    : FlyoutViewBase(parent),
      m_title(title),
      m_content(content),
      m_isClosable(isClosable)
{
    build(icon, image);
}

QAbstractButton *FlyoutView::closeButton() const
{
    return m_closeButton;
}

// Creates the child widgets and fills the layouts. Both constructors call it, after title, content
// and the closable flag have their values, because visibility and margins are derived from them.
void FlyoutView::build(const QIcon &icon, const QImage &image)
{
    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setVisible(!m_title.isEmpty());
    m_contentLabel = new QLabel(this);
    m_contentLabel->setObjectName(QStringLiteral("contentLabel"));
    // Line breaks come from adjustText, which puts them into the text itself.
    m_contentLabel->setWordWrap(false);
    m_contentLabel->setVisible(!m_content.isEmpty());
    m_iconWidget = new IconWidget(this);
    m_iconWidget->setFixedSize(36, 54);
    m_iconWidget->setIconSize(QSize(20, 20));
    m_iconWidget->setIcon(icon);
    m_iconWidget->setVisible(!icon.isNull());
    m_imageLabel = new ImageLabel(this);
    m_imageLabel->hide();
    if (!image.isNull())
        m_imageLabel->setImage(image);
    m_closeButton = new TransparentToolButton(sableIconToIcon(SableIcon::Close, Theme::Auto), this);
    m_closeButton->setFixedSize(32, 32);
    m_closeButton->setIconSize(QSize(12, 12));
    // The button only announces the wish to close; the Flyout holding the view answers by fading
    // out.
    connect(m_closeButton, &QAbstractButton::clicked, this, &FlyoutViewBase::closed);

    m_vBoxLayout = new QVBoxLayout(this);
    m_viewLayout = new QHBoxLayout;
    m_widgetLayout = new QVBoxLayout;
    m_vBoxLayout->setContentsMargins(1, 1, 1, 1);
    m_widgetLayout->setContentsMargins(0, 8, 0, 8);
    m_viewLayout->setSpacing(4);
    m_widgetLayout->setSpacing(0);
    m_vBoxLayout->setSpacing(0);
    // With only one text line, or none, the taller icon box would stretch the card.
    if (m_title.isEmpty() || m_content.isEmpty())
        m_iconWidget->setFixedHeight(36);
    m_vBoxLayout->addLayout(m_viewLayout);
    m_viewLayout->addWidget(m_iconWidget, 0, Qt::AlignTop);
    adjustText();
    m_widgetLayout->addWidget(m_titleLabel);
    m_widgetLayout->addWidget(m_contentLabel);
    m_viewLayout->addLayout(m_widgetLayout);
    m_closeButton->setVisible(m_isClosable);
    m_viewLayout->addWidget(m_closeButton, 0, Qt::AlignRight | Qt::AlignTop);
    // An icon or a close button brings its own space, so its side gets a small margin; a side with
    // bare text gets 20.
    m_viewLayout->setContentsMargins(icon.isNull() ? 20 : 5, 5, m_isClosable ? 6 : 20, 5);
    m_widgetLayout->addLayout(new QVBoxLayout);
    if (!m_imageLabel->image().isNull()) {
        // Measures the view layout, so it has to come after text, icon and button were added.
        adjustImage();
        // The image is inserted at the top of the card, so only its upper corners are rounded,
        // with the panel's radius of 8.
        m_imageLabel->setBorderRadius(8, 8, 0, 0);
    }
    m_imageLabel->setHidden(m_imageLabel->image().isNull());
    m_vBoxLayout->insertWidget(0, m_imageLabel);
    applyStyleClass(this, QStringLiteral("FlyoutView"));
}

// Derives the wrap widths from the screen under the cursor. A 1920 px screen gives w = 900, so 90
// for the title and 100 for the content; a 400 px screen gives 200, and both results, 20 and 22,
// are raised to 30. Wrapping starts from the stored strings, not from the labels, so breaks do not
// pile up.
void FlyoutView::adjustText()
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const int sw = screen ? screen->size().width() : 1100;
    const int w = std::min(sw - 200, 900);
    m_titleLabel->setText(wrapText(m_title, std::clamp(w / 10, 30, 120)));
    m_contentLabel->setText(wrapText(m_content, std::clamp(w / 9, 30, 120)));
}

// Makes the image as wide as the row of text below it; the floor of 1 avoids a zero width.
void FlyoutView::adjustImage()
{
    if (!m_imageLabel->image().isNull())
        m_imageLabel->scaledToWidth(std::max(1, m_viewLayout->sizeHint().width()));
}

// Adds below the text with an 8 px gap; null is ignored. The view is resized at once, while the
// image follows in showEvent.
void FlyoutView::addWidget(QWidget *widget, int stretch, Qt::Alignment alignment)
{
    if (!widget)
        return;
    m_widgetLayout->addSpacing(8);
    m_widgetLayout->addWidget(widget, stretch, alignment);
    adjustSize();
}

void FlyoutView::showEvent(QShowEvent *event)
{
    FlyoutViewBase::showEvent(event);
    // Widgets added since construction may have widened the row, so the image is fitted again
    // before the size is settled.
    adjustImage();
    adjustSize();
}

AcrylicFlyoutView::AcrylicFlyoutView(QWidget *parent)
    : FlyoutView(parent),
      m_acrylicBrush(std::make_unique<AcrylicBrush>(this, 30, QColor(242, 242, 242, 150),
                                                    QColor(255, 255, 255, 10), 0.03))
{
    applyStyleClass(this, QStringLiteral("AcrylicFlyoutView"));
}

AcrylicFlyoutView::AcrylicFlyoutView(const QString &title, const QString &content, const QIcon &icon,
                                     const QImage &image, bool isClosable, QWidget *parent)
    : FlyoutView(title, content, icon, image, isClosable, parent),
      m_acrylicBrush(std::make_unique<AcrylicBrush>(this, 30, QColor(242, 242, 242, 150),
                                                    QColor(255, 255, 255, 10), 0.03))
{
    applyStyleClass(this, QStringLiteral("AcrylicFlyoutView"));
}

AcrylicFlyoutView::~AcrylicFlyoutView() = default;

QPainterPath AcrylicFlyoutView::borderPath() const
{
    return roundedBorderPath(this);
}

void AcrylicFlyoutView::paintEvent(QPaintEvent *)
{
    paintAcrylic(this, m_acrylicBrush.get(), borderPath(), borderColor());
}

// ---------------------------------------------------------------- Flyout

Flyout::Flyout(QWidget *parent)
    : QFrame(parent)
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    // Keeps the margin around the card and the area outside its round corners see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    applyStyleClass(this, QStringLiteral("Flyout"));
    new PopupSurface(this, this);
}

// Takes over the view by making it a child, and ties its closed signal to fadeOut. A null view is
// allowed and leaves an empty flyout.
Flyout::Flyout(FlyoutViewBase *view, QWidget *parent, bool isDeleteOnClose)
    : Flyout(parent)
{
    m_isDeleteOnClose = isDeleteOnClose;
    m_hBoxLayout = new QHBoxLayout(this);
    // Room for the shadow, deepest at the bottom because the shadow is shifted 8 px down. The
    // animation managers read these margins to place the card, so changing them also touches the
    // gaps.
    m_hBoxLayout->setContentsMargins(15, 8, 15, 20);
    m_hBoxLayout->setSpacing(0);
    m_view = view;
    if (view) {
        view->setParent(this);
        m_hBoxLayout->addWidget(view);
        PopupSurface::of(this)->setCard(view);
        connect(view, &FlyoutViewBase::closed, this, &Flyout::fadeOut);
    }
    m_shadowEffect = new QGraphicsDropShadowEffect(this);
    m_shadowEffect->setBlurRadius(35);
    m_shadowEffect->setOffset(0, 8);
    m_shadowEffect->setColor(QColor(0, 0, 0, isDarkTheme() ? 80 : 30));
    if (view) {
        view->setGraphicsEffect(nullptr);
        view->setGraphicsEffect(m_shadowEffect);
    }
}

// Without a target the flyout is returned hidden, and the caller shows it with exec or showAt.
// With isDeleteOnClose the returned pointer is valid only until the flyout has closed.
Flyout *Flyout::make(FlyoutViewBase *view, QWidget *target, QWidget *parent, FlyoutAnimationType type,
                     bool isDeleteOnClose)
{
    auto *flyout = new Flyout(view, parent, isDeleteOnClose);
    flyout->setAnimationType(int(type));
    if (target)
        flyout->showAt(target);
    return flyout;
}

// Deletes the old manager at once, not later, so that its animations cannot go on moving the
// flyout beside the new ones. The result is a plain QObject because the manager type is local to
// this source file; callers cast it back statically.
QObject *Flyout::installAnimationManager(int type)
{
    const QList<QObject *> old = findChildren<QObject *>(QLatin1String(ManagerName), Qt::FindDirectChildrenOnly);
    for (QObject *manager : old)
        delete manager;
    FlyoutAnimationManager *manager = FlyoutAnimationManager::create(type, this);
    manager->setObjectName(QLatin1String(ManagerName));
    return manager;
}

// Gives an acrylic view the area it is about to cover; other views need nothing. pos must be the
// clamped position, or the backdrop would not line up with the flyout.
void Flyout::grabAcrylicBackdrop(const QPoint &pos)
{
    AcrylicBrush *brush = acrylicBrushOf(m_view);
    if (!brush)
        return;
    const QSize size = m_hBoxLayout ? m_hBoxLayout->sizeHint() : sizeHint();
    brush->grabImage(QRect(pos, size));
}

// The order matters: the size is settled first, the backdrop is taken while the flyout is not yet
// shown at its new place, and the manager starts last, on a visible window.
void Flyout::exec(const QPoint &pos, FlyoutAnimationType type)
{
    m_animationType = int(type);
    adjustSize();
    auto *manager = static_cast<FlyoutAnimationManager *>(installAnimationManager(m_animationType));
    grabAcrylicBackdrop(manager->adjustPosition(pos));
    show();
    raise();
    manager->exec(pos);
}

// Like exec, but the manager works out the position from the target, using the stored animation
// type. A null target shows the flyout where it is, with no manager or backdrop.
void Flyout::showAt(QWidget *target)
{
    if (!target) {
        show();
        return;
    }
    adjustSize();
    auto *manager = static_cast<FlyoutAnimationManager *>(installAnimationManager(m_animationType));
    const QPoint p = manager->position(target);
    grabAcrylicBackdrop(manager->adjustPosition(p));
    show();
    raise();
    manager->exec(p);
}

void Flyout::fadeOut()
{
    auto *animation = new QPropertyAnimation(this, "windowOpacity", this);
    animation->setDuration(120);
    // Starts from the present opacity, so closing during the fade-in does not jump to full opacity
    // first.
    animation->setStartValue(windowOpacity());
    animation->setEndValue(0.0);
    // The real close waits for the end of the fade, so closed and any deletion come about 120 ms
    // after the call.
    connect(animation, &QPropertyAnimation::finished, this, &QWidget::close);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void Flyout::setPopupMode(bool popup)
{
    if (popup == m_popupMode)
        return;
    // Read first because setWindowFlags hides a visible window, which then has to be shown again.
    // hide is used and not close, so the switch neither emits closed nor deletes the flyout.
    const bool wasVisible = isVisible();
    if (wasVisible)
        hide();
    m_popupMode = popup;
    if (popup)
        setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    else
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating, !popup);
    setAttribute(Qt::WA_TranslucentBackground);
    if (wasVisible)
        show();
}

// Sees the events of the whole application while installed. A press outside the window closes it
// and still reaches its receiver; a press on the transparent margin counts as inside, since rect()
// includes it.
bool Flyout::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && isVisible()) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint global = roundedPoint(mouse->globalPosition());
        if (!rect().contains(mapFromGlobal(global)))
            close();
    }
    return QFrame::eventFilter(watched, event);
}

void Flyout::showEvent(QShowEvent *event)
{
    // The flag keeps a repeated show, such as after setPopupMode, from installing the filter
    // again; hiding alone does not remove it.
    if (!m_isEventFilterInstalled) {
        qApp->installEventFilter(this);
        m_isEventFilterInstalled = true;
    }
    activateWindow();
    QFrame::showEvent(event);
}

void Flyout::closeEvent(QCloseEvent *event)
{
    if (m_isEventFilterInstalled) {
        qApp->removeEventFilter(this);
        m_isEventFilterInstalled = false;
    }
    // Deletion is deferred to the event loop, so the signal and the base handler below still run
    // on a live object.
    if (m_isDeleteOnClose)
        deleteLater();
    Q_EMIT closed();
    QFrame::closeEvent(event);
}

// Adds only its style class; the acrylic painting is done by the view.
AcrylicFlyout::AcrylicFlyout(QWidget *parent)
    : Flyout(parent)
{
    applyStyleClass(this, QStringLiteral("AcrylicFlyout"));
}

} // namespace SableQt
