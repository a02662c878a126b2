#include "runtime/hmi/charts/chartheader.h"

#include "runtime/hmi/runtimesurface.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace vtl {

namespace {

constexpr int TitlePointSize = 10;
constexpr int EntryPointSize = 9;
constexpr double Indent = 8;
constexpr double SampleLine = 20;
constexpr double TextOffset = 26;
constexpr double EntryGap = 14;

QFont sizedFont(QFont font, int pointSize)
{
    font.setPointSize(pointSize);
    return font;
}

QColor alphaColour(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

QString entryText(const QString &name, const QString &value)
{
    return name + QLatin1Char(' ') + value;
}

} // namespace

ChartHeader::ChartHeader(QWidget *parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

ChartHeader::~ChartHeader() = default;

void ChartHeader::setTitle(const QString &title)
{
    m_title = title;
    updateGeometry();
    update();
}

void ChartHeader::setTextColor(const QColor &color)
{
    m_textColor = color;
    update();
}

void ChartHeader::setEntries(const QList<ChartLegendEntry> &entries)
{
    // The same readings again (a chart refreshed for a sample that changed nothing it shows
    // here), measured in this font: no width grows, nothing to lay out or paint.
    if (entries == m_entries && font() == m_entriesFont && m_columnWidths.size() >= entries.size())
        return;
    ++m_entryMeasurements;
    const bool sameFont = font() == m_entriesFont;
    m_entriesFont = font();
    const ChartHeaderLayout layoutBefore = computeLayout(width());
    const QList<ChartLegendEntry> entriesBefore = m_entries;
    const QFontMetricsF metrics(sizedFont(font(), EntryPointSize));
    for (int i = 0; i < entries.size(); ++i) {
        const ChartLegendEntry &e = entries[i];
        // A new index reserves room for a typical reading, so the first values do not jump.
        if (i == m_columnWidths.size())
            m_columnWidths.append(metrics.horizontalAdvance(entryText(e.name, QStringLiteral("-0000.00"))));
        if (i < m_columnWidths.size())
            m_columnWidths[i] = std::max(m_columnWidths[i], metrics.horizontalAdvance(entryText(e.name, e.value)));
    }
    m_entries = entries;
    const ChartHeaderLayout layout = computeLayout(width());
    if (layout.height != layoutBefore.height)
        updateGeometry();
    if (!sameFont || layout.entryRects != layoutBefore.entryRects || entries.size() != entriesBefore.size()) {
        update();
        return;
    }
    // Each entry stays where it was: only those that read otherwise are painted again. A widget
    // lying over the strip beside them (a card over the chart's top) is not repainted for them.
    QRegion changed;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries[i] != entriesBefore[i] && i < layout.entryRects.size())
            changed += entryPaintRect(layout.entryRects[i]);
    }
    if (!changed.isEmpty())
        update(changed);
}

QRect ChartHeader::entryPaintRect(const QRectF &entry) const
{
    // Half the gap to the next entry on either side, and the rows' spare above and below: room
    // for a glyph's ink past its advance and the edge pixels of antialiasing.
    return entry.adjusted(-EntryGap / 2, -3, EntryGap / 2, 3).toAlignedRect() & rect();
}

void ChartHeader::resetColumnWidths(int n)
{
    const qsizetype keep = std::min<qsizetype>(std::max(n, 0), m_columnWidths.size());
    m_columnWidths.resize(keep);
    updateGeometry();
}

void ChartHeader::measureLayout() const
{
    if (m_measured && m_measuredTitle == m_title && m_measuredFont == font())
        return;
    const QFont titleFont = sizedFont(font(), TitlePointSize);
    m_rowHeight = std::ceil(std::max(QFontMetricsF(titleFont).height(),
                                     QFontMetricsF(sizedFont(font(), EntryPointSize)).height()))
                  + 6;
    m_titleWidth = m_title.isEmpty() ? 0 : QFontMetricsF(titleFont).horizontalAdvance(m_title);
    m_measuredTitle = m_title;
    m_measuredFont = font();
    m_measured = true;
    ++m_layoutMeasurements;
}

ChartHeaderLayout ChartHeader::computeLayout(int width) const
{
    measureLayout();
    const double rowHeight = m_rowHeight;
    ChartHeaderLayout layout;
    double x = Indent;
    double y = 2;
    bool any = false;
    auto place = [&](double w, double gap) {
        // The first item of a row never wraps, so an item wider than the strip overflows alone.
        if (x > Indent && x + w > width - Indent) {
            x = Indent;
            y += rowHeight;
        }
        const QRectF r(x, y, w, rowHeight);
        x += w + gap;
        any = true;
        return r;
    };
    if (!m_title.isEmpty())
        layout.titleRect = place(m_titleWidth, 20);
    const qsizetype shown = std::min(m_entries.size(), m_columnWidths.size());
    for (qsizetype i = 0; i < shown; ++i)
        layout.entryRects.append(place(m_columnWidths[i] + TextOffset, EntryGap));
    layout.height = any ? int(y + rowHeight + 2) : 0;
    return layout;
}

int ChartHeader::heightForWidth(int width) const
{
    return computeLayout(width).height;
}

QSize ChartHeader::minimumSizeHint() const
{
    return QSize(0, heightForWidth(width()));
}

QSize ChartHeader::sizeHint() const
{
    const ChartHeaderLayout layout = computeLayout(1048576);
    double right = m_title.isEmpty() ? 0 : layout.titleRect.right();
    for (const QRectF &r : layout.entryRects)
        right = std::max(right, r.right());
    return QSize(int(std::ceil(right)) + 8, heightForWidth(width()));
}

bool ChartHeader::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ParentChange:
        followBackdrop();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool ChartHeader::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedChart
        && (event->type() == QEvent::Move || event->type() == QEvent::Show || event->type() == QEvent::ParentChange))
        followBackdrop();
    return QWidget::eventFilter(watched, event);
}

void ChartHeader::followBackdrop()
{
    QWidget *chart = parentWidget();
    if (chart != m_watchedChart) {
        if (m_watchedChart)
            m_watchedChart->removeEventFilter(this);
        m_watchedChart = chart;
        if (chart)
            chart->installEventFilter(this);
    }
    bool plain = false;
    // The chart itself paints nothing; beneath it lies the page, and the widgets before it.
    if (chart && !chart->autoFillBackground() && !chart->testAttribute(Qt::WA_StyledBackground)) {
        if (auto *page = qobject_cast<RuntimeSurface *>(chart->parentWidget())) {
            const QRect area(chart->mapToParent(geometry().topLeft()), size());
            plain = true;
            for (QObject *child : page->children()) {
                if (child == chart)
                    break;
                auto *w = qobject_cast<QWidget *>(child);
                // Hidden ones too: a widget shown later must not vanish under the header.
                if (w && !w->isWindow() && w->geometry().intersects(area)) {
                    plain = false;
                    break;
                }
            }
        }
    }
    if (plain != testAttribute(Qt::WA_OpaquePaintEvent)) {
        setAttribute(Qt::WA_OpaquePaintEvent, plain);
        update();
    }
}

void ChartHeader::mousePressEvent(QMouseEvent *event)
{
    // Accepted whatever the button, so clicks on the strip never reach the chart beneath.
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const ChartHeaderLayout layout = computeLayout(width());
    for (int i = 0; i < layout.entryRects.size(); ++i) {
        if (!layout.entryRects[i].contains(event->position()))
            continue;
        if (entryClicked)
            entryClicked(i);
        return;
    }
}

void ChartHeader::paintEvent(QPaintEvent *event)
{
    const ChartHeaderLayout layout = computeLayout(width());
    const QRegion &region = event->region();
    QPainter painter(this);
    if (testAttribute(Qt::WA_OpaquePaintEvent))
        painter.fillRect(rect(), RuntimeSurface::backdropColor());
    painter.setRenderHint(QPainter::Antialiasing);
    // Texts are kept laid out while they and the font stay; an entry or title the repaint does
    // not reach is not drawn.
    if (!m_title.isEmpty() && region.intersects(entryPaintRect(layout.titleRect))) {
        painter.setFont(sizedFont(font(), TitlePointSize));
        painter.setPen(m_textColor);
        m_titleLine.draw(painter, layout.titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, m_title);
    }
    painter.setFont(sizedFont(font(), EntryPointSize));
    while (m_entryLines.size() < size_t(layout.entryRects.size()))
        m_entryLines.push_back(std::make_unique<SableQt::LaidOutText>());
    for (int i = 0; i < layout.entryRects.size(); ++i) {
        const QRectF &r = layout.entryRects[i];
        if (!region.intersects(entryPaintRect(r)))
            continue;
        const ChartLegendEntry &e = m_entries[i];
        const QColor lineColor = e.visible ? e.color : alphaColour(m_textColor, 82);
        const QColor textColor = e.visible ? m_textColor : alphaColour(m_textColor, 86);
        const double y = r.center().y();
        painter.setPen(QPen(lineColor, 2, e.compare ? Qt::DashLine : Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
        painter.drawLine(QPointF(r.left(), y), QPointF(r.left() + SampleLine, y));
        painter.setPen(textColor);
        m_entryLines[size_t(i)]->draw(painter, r.adjusted(TextOffset, 0, 0, 0),
                                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, entryText(e.name, e.value));
    }
}

} // namespace vtl
