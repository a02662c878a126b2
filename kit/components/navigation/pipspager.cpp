/*
 * Shows one dot per page between two arrows, with a window of at most m_visibleNumber dots that
 * slides along the pages. Dot clicks and arrows all end in setCurrentIndex(), which animates the
 * pipScrollOffset property; its setter then moves the dots and decides which are shown. That
 * offset counts dots, not pixels, so it holds for both orientations. The apply functions and
 * placeDots() derive widget state from the members, so a setter has to store its new value before
 * calling them. Changing the page count discards all dots and builds new ones.
 */
#include "kit/components/navigation/pipspager.h"

#include "kit/common/sableicon.h"
#include "kit/common/stylesheet.h"
#include "kit/components/kitpaint.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QPainter>
#include <QPropertyAnimation>

#include <cmath>

namespace SableQt {

namespace {

// Side of a dot, of an arrow and of the container's short edge. The paint code below has 6 written
// in as the centre, so it has to change along with this.
constexpr int kPip = 12;

// Names the translation context outright. The dot class has no Q_OBJECT, so its own tr() would
// look under QToolButton instead.
QString pagerText(const char *source)
{
    return QCoreApplication::translate("SableQt::PipsPager", source);
}

} // namespace

QString pipsScrollButtonDisplayModeName(PipsScrollButtonDisplayMode mode)
{
    switch (mode) {
    case PipsScrollButtonDisplayMode::Always:
        return QStringLiteral("Always");
    case PipsScrollButtonDisplayMode::OnHover:
        return QStringLiteral("OnHover");
    // Covers Never and also any number outside the enum.
    default:
        return QStringLiteral("Never");
    }
}

// One page's dot: checkable, a small circle that grows when current or hovered.
class PipsDotButton : public QToolButton
{
public:
    PipsDotButton(int index, QWidget *parent) : QToolButton(parent)
    {
        setCheckable(true);
        setAutoRaise(true);
        setFixedSize(kPip, kPip);
        setCursor(Qt::PointingHandCursor);
        applyStyleClass(this, QStringLiteral("PipsPagerDot"));
        // Pages count from 0 inside and from 1 for the user: index 0 reads "Page 1".
        setToolTip(pagerText("Page %1").arg(index + 1));
        setProperty("pageIndex", index);
        setProperty("current", false);
    }

    bool isHover() const { return m_hover; }

protected:
    void enterEvent(QEnterEvent *event) override
    {
        m_hover = true;
        update();
        QToolButton::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        m_hover = false;
        update();
        QToolButton::leaveEvent(event);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        m_pressed = true;
        update();
        QToolButton::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        m_pressed = false;
        update();
        QToolButton::mouseReleaseEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const bool active = m_hover || m_pressed;
        painter.setBrush(isDarkTheme() ? QColor(255, 255, 255, active ? 197 : 138)
                                       : QColor(0, 0, 0, active ? 157 : 114));
        // The radius is 3 for a checked dot, pressed or not, and for a hovered one until it is
        // pressed; otherwise it is 2. Around the centre at 6 that gives a circle from 3 to 9 or
        // from 4 to 8.
        const double r = isChecked() || (m_hover && !m_pressed) ? 3 : 2;
        painter.drawEllipse(QRectF(6 - r, 6 - r, 2 * r, 2 * r));
    }

private:
    bool m_hover = false;
    bool m_pressed = false;
};

// An arrow at either end of the pager.
class PipsScrollButton : public QToolButton
{
public:
    PipsScrollButton(SableIcon icon, QWidget *parent) : QToolButton(parent), m_icon(icon)
    {
        setFixedSize(kPip, kPip);
        setIconSize(QSize(8, 8));
        setCursor(Qt::PointingHandCursor);
        applyStyleClass(this, QStringLiteral("PipsPagerScrollButton"));
        // A hidden arrow keeps its 12 pixels in the layout. Without this the dots would shift each
        // time an arrow appears or disappears.
        QSizePolicy policy = sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        setSizePolicy(policy);
    }

    SableIcon sableIcon() const { return m_icon; }
    void setSableIcon(SableIcon icon)
    {
        if (icon == m_icon)
            return;
        m_icon = icon;
        update();
    }

protected:
    void enterEvent(QEnterEvent *event) override
    {
        m_hover = true;
        update();
        QToolButton::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override
    {
        m_hover = false;
        update();
        QToolButton::leaveEvent(event);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        m_pressed = true;
        update();
        QToolButton::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        m_pressed = false;
        update();
        QToolButton::mouseReleaseEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        const bool active = m_hover || m_pressed;
        painter.setOpacity(isDarkTheme() ? (active ? 0.773 : 0.541) : (active ? 0.616 : 0.45));
        // Pressing shrinks the icon from 8 to 6 pixels; both rectangles are centred on 6, so it
        // does not wander.
        sableIconToIcon(m_icon, Theme::Auto).paint(&painter, m_pressed ? QRect(3, 3, 6, 6) : QRect(2, 2, 8, 8));
    }

private:
    SableIcon m_icon;
    bool m_hover = false;
    bool m_pressed = false;
};

PipsPager::PipsPager(QWidget *parent)
    : PipsPager(Qt::Horizontal, parent)
{
}

PipsPager::PipsPager(Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent), m_orientation(orientation)
{
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    // The arrows, the container and the layout all have to exist before applyOrientation() runs at
    // the end, since it uses every one of them.
    m_previousButton = new PipsScrollButton(SableIcon::CareLeftSolid, this);
    m_nextButton = new PipsScrollButton(SableIcon::CareRightSolid, this);
    m_previousButton->setToolTip(pagerText("Previous Page"));
    m_nextButton->setToolTip(pagerText("Next Page"));
    m_container = new QWidget(this);
    m_container->setFixedSize(kPip * m_visibleNumber, kPip);

    m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(3);
    m_layout->addWidget(m_previousButton, 0, Qt::AlignCenter);
    // The container takes the spare length but is aligned to the start, so with fewer pages than
    // visible places the dots sit next to the previous arrow and the free space follows them.
    m_layout->addWidget(m_container, 1, Qt::AlignTop | Qt::AlignLeft);
    m_layout->addWidget(m_nextButton, 0, Qt::AlignCenter);
    connect(m_previousButton, &QToolButton::clicked, this, &PipsPager::scrollPrevious);
    connect(m_nextButton, &QToolButton::clicked, this, &PipsPager::scrollNext);

    // The property is found by name at run time, so this string has to match the declared
    // property. Each animation step then arrives in setPipScrollOffset().
    m_scrollAnimation = new QPropertyAnimation(this, "pipScrollOffset", this);
    m_scrollAnimation->setDuration(500);
    m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);

    applyStyleClass(this, QStringLiteral("PipsPager"));
    m_previousButton->setProperty("displayMode", pipsScrollButtonDisplayModeName(m_previousMode));
    m_nextButton->setProperty("displayMode", pipsScrollButtonDisplayModeName(m_nextMode));
    applyOrientation();
    applyArrowVisibility();
}

HorizontalPipsPager::HorizontalPipsPager(QWidget *parent)
    : PipsPager(Qt::Horizontal, parent)
{
}

VerticalPipsPager::VerticalPipsPager(QWidget *parent)
    : PipsPager(Qt::Vertical, parent)
{
}

QToolButton *PipsPager::previousButton() const
{
    return m_previousButton;
}

QToolButton *PipsPager::nextButton() const
{
    return m_nextButton;
}

// The pointers are good only until the page count next changes, because rebuildDots() schedules
// the old dots for deletion.
QList<QToolButton *> PipsPager::dots() const
{
    QList<QToolButton *> list;
    for (PipsDotButton *dot : m_dots)
        list.append(dot);
    return list;
}

QSize PipsPager::sizeHint() const
{
    // The 30 is two arrows of 12 plus two layout gaps of 3. Five visible dots give 60 + 30 = 90 by
    // 12.
    const QSize along(kPip * m_visibleNumber + 30, kPip);
    return m_orientation == Qt::Horizontal ? along : along.transposed();
}

// First dot of the window that keeps the given page near the middle, held inside the range at both
// ends. With 10 pages and 5 visible, page 0 gives 0, page 4 gives 2 (dots 2 to 6) and page 9 gives
// 5 (dots 5 to 9). With an even window the page sits just after the middle.
int PipsPager::windowStart(int index) const
{
    const int n = int(m_dots.size());
    if (n == 0 || index < 0)
        return 0;
    const int v = std::min(m_visibleNumber, n);
    return std::max(0, std::min(n - v, index - v / 2));
}

// Until a page count or visible number has been set, the long side has no minimum and no maximum.
// After that it is pinned to the same length as sizeHint(), while the short side is 12 in either
// case.
void PipsPager::applyLengthLimits()
{
    const int length = kPip * m_visibleNumber + 30;
    if (m_orientation == Qt::Horizontal) {
        setMinimumSize(m_lengthFixed ? length : 0, kPip);
        setMaximumSize(m_lengthFixed ? length : QWIDGETSIZE_MAX, kPip);
    } else {
        setMinimumSize(kPip, m_lengthFixed ? length : 0);
        setMaximumSize(kPip, m_lengthFixed ? length : QWIDGETSIZE_MAX);
    }
}

void PipsPager::applyContainerLength()
{
    // Three pages with five visible give 36. No pages still give 12, so the container never
    // shrinks to nothing.
    const int length = std::min(kPip * m_visibleNumber, kPip * std::max(1, m_pageNumber));
    if (m_orientation == Qt::Horizontal)
        m_container->setFixedSize(length, kPip);
    else
        m_container->setFixedSize(kPip, length);
}

// Shifts the whole row against the container, which clips what sticks out. At offset 2.5 the row
// starts at -30, so dot 3 lies at 6, half a place in from the edge.
void PipsPager::placeDots()
{
    const int x0 = -int(std::round(m_pipScrollOffset * kPip));
    for (int k = 0; k < m_dots.size(); ++k) {
        if (m_orientation == Qt::Horizontal)
            m_dots.at(k)->move(x0 + kPip * k, 0);
        else
            m_dots.at(k)->move(0, x0 + kPip * k);
    }
}

void PipsPager::applyDotVisibility()
{
    // Halfway through a step the window switches to the next dot: 2.5 rounds to 3. Dots outside it
    // are hidden as well as clipped, which also takes them out of the tab order.
    const int s = int(std::round(m_pipScrollOffset));
    const int v = std::min(m_visibleNumber, int(m_dots.size()));
    for (int k = 0; k < m_dots.size(); ++k)
        m_dots.at(k)->setVisible(k >= s && k < s + v);
}

void PipsPager::applyCheckedStates()
{
    for (int k = 0; k < m_dots.size(); ++k) {
        PipsDotButton *dot = m_dots.at(k);
        const bool current = k == m_currentIndex;
        dot->setChecked(current);
        // The dynamic property lets a style sheet pick out the current dot. Qt does not restyle a
        // widget when such a property changes, hence the repolish, done just for dots whose value
        // really changed.
        if (dot->property("current").toBool() != current) {
            dot->setProperty("current", current);
            repolish(dot);
        }
    }
}

// An arrow needs a page on its side as well as a mode that allows it. With three pages, page 0 can
// show next, page 1 both and page 2 previous. With no pages the index is -1 and neither shows.
void PipsPager::applyArrowVisibility()
{
    auto allowed = [this](PipsScrollButtonDisplayMode mode) {
        return mode == PipsScrollButtonDisplayMode::Always || (mode == PipsScrollButtonDisplayMode::OnHover && m_hover);
    };
    m_previousButton->setVisible(m_currentIndex >= 1 && allowed(m_previousMode));
    m_nextButton->setVisible(m_currentIndex >= 0 && m_currentIndex < m_pageNumber - 1 && allowed(m_nextMode));
}

void PipsPager::applyOrientation()
{
    const bool horizontal = m_orientation == Qt::Horizontal;
    m_previousButton->setSableIcon(horizontal ? SableIcon::CareLeftSolid : SableIcon::CareUpSolid);
    m_nextButton->setSableIcon(horizontal ? SableIcon::CareRightSolid : SableIcon::CareDownSolid);
    m_layout->setDirection(horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    applyLengthLimits();
    applyContainerLength();
    // placeDots() sets the other coordinate to 0, so dots that were in a row line up in a column
    // after a change of direction.
    placeDots();
}

// Expects m_pageNumber and m_currentIndex to hold their final values, as the window and the
// checked dot are worked out from them.
void PipsPager::rebuildDots()
{
    for (PipsDotButton *dot : std::as_const(m_dots)) {
        // A slot reached from a dot's own click may change the page count, so the dot must outlive
        // that signal and is deleted later. It is hidden at once because the deletion waits for
        // the event loop.
        dot->hide();
        dot->deleteLater();
    }
    m_dots.clear();
    for (int k = 0; k < m_pageNumber; ++k) {
        auto *dot = new PipsDotButton(k, m_container);
        connect(dot, &QToolButton::clicked, this, [this, k] { setCurrentIndex(k); });
        m_dots.append(dot);
    }
    applyContainerLength();
    const int start = windowStart(m_currentIndex);
    // The offset is often 0, where qFuzzyCompare() does not work, so 1 is added to both sides.
    if (!qFuzzyCompare(1.0 + start, 1.0 + m_pipScrollOffset)) {
        // A scroll still running would go on writing offsets meant for the old set of dots.
        m_scrollAnimation->stop();
        m_pipScrollOffset = start;
    }
    placeDots();
    applyDotVisibility();
    applyOrientation();
    applyDotVisibility();
    applyCheckedStates();
    applyArrowVisibility();
    updateGeometry();
}

void PipsPager::setPageNumber(int pageNumber)
{
    // Comes before the "unchanged" test, so even setting the same count pins the length.
    m_lengthFixed = true;
    applyLengthLimits();
    pageNumber = std::max(pageNumber, 0);
    if (pageNumber == m_pageNumber)
        return;
    const int old = m_currentIndex;
    m_pageNumber = pageNumber;
    // The old index is kept if it still exists. Otherwise no pages give -1, the first pages after
    // none give 0, and a cut from 8 pages to 5 moves index 7 to 4.
    int index = old;
    if (pageNumber == 0)
        index = -1;
    else if (old < 0)
        index = 0;
    else if (old >= pageNumber)
        index = pageNumber - 1;
    m_currentIndex = index;
    rebuildDots();
    // Both signals go out after the rebuild, so a slot that reads the pager finds the new count,
    // index and dots.
    Q_EMIT pageNumberChanged(pageNumber);
    if (index != old)
        Q_EMIT currentIndexChanged(index);
}

void PipsPager::setVisibleNumber(int visibleNumber)
{
    m_lengthFixed = true;
    visibleNumber = std::max(visibleNumber, 1);
    if (visibleNumber == m_visibleNumber) {
        applyLengthLimits();
        return;
    }
    m_visibleNumber = visibleNumber;
    applyLengthLimits();
    // The container and the window follow at once, so the current page stays in view.
    applyContainerLength();
    // Stopped so that a running scroll cannot overwrite the offset set next. With 10 pages on page
    // 4, going from 5 visible to 3 moves the window from 2 straight to 3, showing dots 3 to 5.
    m_scrollAnimation->stop();
    m_pipScrollOffset = windowStart(m_currentIndex);
    placeDots();
    applyDotVisibility();
    updateGeometry();
    Q_EMIT visibleNumberChanged(visibleNumber);
}

void PipsPager::setCurrentIndex(int index)
{
    // Numbers out of range are ignored, not clamped, and scrollNext() and scrollPrevious() depend
    // on that.
    if (index < 0 || index >= m_pageNumber || index == m_currentIndex)
        return;
    m_scrollAnimation->stop();
    // Starting from the present offset lets a click during a scroll change course without a jump.
    m_scrollAnimation->setStartValue(m_pipScrollOffset);
    // The cast matters: start and end have to be the same type for the animation to interpolate.
    // The index is passed in because m_currentIndex still holds the old page here.
    m_scrollAnimation->setEndValue(double(windowStart(index)));
    m_scrollAnimation->start();
    m_currentIndex = index;
    applyCheckedStates();
    applyArrowVisibility();
    Q_EMIT currentIndexChanged(index);
}

void PipsPager::setPipScrollOffset(double offset)
{
    if (qFuzzyCompare(1.0 + offset, 1.0 + m_pipScrollOffset))
        return;
    m_pipScrollOffset = offset;
    placeDots();
    applyDotVisibility();
}

void PipsPager::setOrientation(Qt::Orientation orientation)
{
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    applyOrientation();
    // The size hint swaps width and height with the orientation, so the surrounding layout has to
    // ask again.
    updateGeometry();
    Q_EMIT orientationChanged(int(orientation));
}

void PipsPager::setPreviousButtonDisplayMode(PipsScrollButtonDisplayMode mode)
{
    if (mode == m_previousMode)
        return;
    m_previousMode = mode;
    m_previousButton->setProperty("displayMode", pipsScrollButtonDisplayModeName(mode));
    applyArrowVisibility();
}

void PipsPager::setNextButtonDisplayMode(PipsScrollButtonDisplayMode mode)
{
    if (mode == m_nextMode)
        return;
    m_nextMode = mode;
    m_nextButton->setProperty("displayMode", pipsScrollButtonDisplayModeName(mode));
    applyArrowVisibility();
}

void PipsPager::scrollNext()
{
    // On the last page this equals the page count and is turned away by setCurrentIndex(). With no
    // pages it asks for 0, which is turned away too.
    setCurrentIndex(m_currentIndex + 1);
}

void PipsPager::scrollPrevious()
{
    // On page 0 this asks for -1, which setCurrentIndex() ignores.
    setCurrentIndex(m_currentIndex - 1);
}

void PipsPager::enterEvent(QEnterEvent *event)
{
    // Moving onto a dot or an arrow does not send the pager a leave event, so the flag stays true
    // and an OnHover arrow remains visible while the pointer reaches for it.
    m_hover = true;
    applyArrowVisibility();
    QWidget::enterEvent(event);
}

void PipsPager::leaveEvent(QEvent *event)
{
    m_hover = false;
    applyArrowVisibility();
    QWidget::leaveEvent(event);
}

} // namespace SableQt
