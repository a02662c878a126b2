// Pointer gestures, the context menu and the exports of the realtime plot.
#include "kit/plot/realtimeplotwidget.h"

#include "kit/common/kitfile.h"
#include "kit/common/sableconfig.h"
#include "kit/components/menu/menuvariants.h"
#include "kit/components/menu/roundmenu.h"
#include "kit/plot/plotcsv.h"

#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QStandardPaths>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace SableQt {

using plotstore::sampleAt;

// Tries the legend entries first, then the plot area. A press inside the area only records the
// starting state of a pan (left) or a zoom (right); mouseMoveEvent changes the ranges and
// mouseReleaseEvent ends the gesture. Other presses go to the base class.
void RealtimePlotWidget::mousePressEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    if (event->button() == Qt::LeftButton) {
        // Entry i of the legend rectangles belongs to series i. The loop stops at the shorter
        // list, so a rectangle without a series is never used as an index.
        for (int i = 0; i < m_legendRects.size() && i < m_series.size(); ++i) {
            if (!m_legendRects[i].contains(pos))
                continue;
            m_series[i].visible = !m_series[i].visible;
            update();
            Q_EMIT seriesChanged();
            Q_EMIT rangeChanged();
            event->accept();
            return;
        }
    }
    const QRectF P = plotArea();
    if (event->button() == Qt::RightButton && P.contains(pos)) {
        // The shown ranges are recorded rather than the set ones, since the two can differ while
        // the plot follows the newest data or scales y itself.
        const PlotRanges r = shownRanges();
        m_rightPressed = true;
        m_zoomDragging = false;
        m_suppressContextMenu = false;
        m_zoomPressPos = pos;
        // The data point under the pointer at the press. The zoom scales both axes around it, so
        // it stays at the same pixel throughout the drag.
        const QPointF anchor = pixelToData(P, r, pos);
        m_zoomAnchorX = anchor.x();
        m_zoomAnchorY = anchor.y();
        m_zoomStartXMin = r.xMin;
        m_zoomStartXMax = r.xMax;
        m_zoomStartYMin = r.yMin;
        m_zoomStartYMax = r.yMax;
        // The grab keeps moves and the release coming here when the pointer leaves the widget. It
        // has to be given back wherever the gesture ends: in mouseReleaseEvent, or in
        // mouseMoveEvent when the button turns out to be up.
        grabMouse();
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && P.contains(pos)) {
        const PlotRanges r = shownRanges();
        m_panning = true;
        m_panPressPos = pos;
        m_panStartXMin = r.xMin;
        m_panStartXMax = r.xMax;
        m_panStartYMin = r.yMin;
        m_panStartYMax = r.yMax;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void RealtimePlotWidget::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    // A release may never have reached the widget. The buttons held during this move decide, so a
    // gesture whose button is up ends here instead of following the pointer.
    if ((m_rightPressed || m_zoomDragging) && !(event->buttons() & Qt::RightButton)) {
        m_rightPressed = false;
        m_zoomDragging = false;
        if (mouseGrabber() == this)
            releaseMouse();
    }
    if (m_panning && !(event->buttons() & Qt::LeftButton))
        m_panning = false;

    const QRectF P = plotArea();
    if (m_rightPressed || m_zoomDragging) {
        const QPointF d = pos - m_zoomPressPos;
        if (!m_zoomDragging) {
            // Horizontal and vertical travel are added: a move of (6, -5) counts as 11. Below the
            // drag distance the press can still become a click that opens the menu. Once the drag
            // has begun this test is skipped, so moving back to the press point restores the
            // starting ranges.
            const int distance = std::abs(qRound(d.x())) + std::abs(qRound(d.y()));
            if (distance <= 0 || distance < QApplication::startDragDistance()) {
                event->accept();
                return;
            }
            m_zoomDragging = true;
            m_suppressContextMenu = true;
        }
        // Each pixel changes the span by about 1%, and right or up zooms in: 100 pixels right give
        // 1.01^-100, about 0.37 of the starting width, and 100 left about 2.7 times it. The limits
        // 0.02 and 50 are reached after roughly 393 pixels.
        const double fx = std::max(std::min(std::pow(1.01, -d.x()), 50.0), 0.02);
        const double fy = std::max(std::min(std::pow(1.01, d.y()), 50.0), 0.02);
        // Both edges move in proportion to their distance from the anchor. With a start of 0 to
        // 100, an anchor of 25 and a factor of 0.5, the range becomes 12.5 to 62.5, and 25 still
        // lies a quarter of the way across. Working from the starting range keeps repeated moves
        // from compounding.
        setXRange(m_zoomAnchorX - (m_zoomAnchorX - m_zoomStartXMin) * fx,
                  m_zoomAnchorX + (m_zoomStartXMax - m_zoomAnchorX) * fx);
        setYRange(m_zoomAnchorY - (m_zoomAnchorY - m_zoomStartYMin) * fy,
                  m_zoomAnchorY + (m_zoomStartYMax - m_zoomAnchorY) * fy);
        event->accept();
        return;
    }
    if (m_panning) {
        const double dx = pos.x() - m_panPressPos.x();
        const double dy = pos.y() - m_panPressPos.y();
        // Pixels become data units by the share of the plot they cross: 50 pixels right on a 500
        // pixel wide plot showing 0 to 1000 shift x by -100, to -100 to 900. The lower bounds
        // avoid a division by zero and keep the span used above zero. The y shift has the opposite
        // sign because widget y grows downwards.
        const double xShift = -dx / std::max(P.width(), 1.0) * std::max(m_panStartXMax - m_panStartXMin, 1e-6);
        const double yShift = dy / std::max(P.height(), 1.0) * std::max(m_panStartYMax - m_panStartYMin, 1e-6);
        setXRange(m_panStartXMin + xShift, m_panStartXMax + xShift);
        setYRange(m_panStartYMin + yShift, m_panStartYMax + yShift);
        event->accept();
        return;
    }
    // Reached only when no gesture is running, so the crosshair stays where it was during a pan or
    // zoom. Outside the area a repaint is requested only if the crosshair was on.
    if (!P.contains(pos)) {
        if (m_crosshairActive) {
            m_crosshairActive = false;
            update();
        }
        QWidget::mouseMoveEvent(event);
        return;
    }
    m_crosshairActive = true;
    m_crosshairPos = pos;
    Q_EMIT crosshairMoved(pixelToData(P, shownRanges(), pos));
    update();
    event->accept();
}

void RealtimePlotWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_panning) {
        m_panning = false;
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton && (m_rightPressed || m_zoomDragging)) {
        // Has to be read before the flags are cleared below: a right press that never passed the
        // drag distance is a click and opens the menu.
        const bool click = m_rightPressed && !m_zoomDragging;
        m_rightPressed = false;
        m_zoomDragging = false;
        if (mouseGrabber() == this)
            releaseMouse();
        if (click) {
            // Set before the menu is shown, so that a context menu event arriving for the same
            // click is swallowed by contextMenuEvent and opens no second menu.
            m_suppressContextMenu = true;
            showContextMenu(event->globalPosition().toPoint());
        }
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void RealtimePlotWidget::contextMenuEvent(QContextMenuEvent *event)
{
    // The flag swallows a single event, the one belonging to a right click or zoom drag already
    // handled by the mouse events.
    if (m_suppressContextMenu) {
        m_suppressContextMenu = false;
        event->accept();
        return;
    }
    if (!plotArea().contains(event->pos())) {
        QWidget::contextMenuEvent(event);
        return;
    }
    // Some platforms send this event at the press, others at the release. While the right button's
    // gesture is undecided the menu waits for mouseReleaseEvent, which knows whether it was a
    // click or a drag.
    if (!m_rightPressed && !m_zoomDragging)
        showContextMenu(event->globalPos());
    event->accept();
}

void RealtimePlotWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !plotArea().contains(event->position())) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // Returns to following the data on both axes but leaves the visible span as it is, unlike
    // viewAll, which also recomputes the span.
    m_autoScroll = true;
    m_autoYRange = true;
    update();
    Q_EMIT interactionChanged();
    Q_EMIT rangeChanged();
    event->accept();
}

void RealtimePlotWidget::wheelEvent(QWheelEvent *event)
{
    const QRectF P = plotArea();
    // Only the sign of the vertical delta counts, not its size. Purely horizontal scrolling gives
    // 0 and is left to the base class.
    const int delta = event->angleDelta().y();
    if (!P.contains(event->position()) || delta == 0) {
        QWidget::wheelEvent(event);
        return;
    }
    const PlotRanges r = shownRanges();
    const double anchor = pixelToData(P, r, event->position()).x();
    // Zooms x alone, around the value under the pointer: with 0 to 100 shown and the pointer at
    // 50, a step up gives 9 to 91. A step down does not exactly undo a step up, since 0.82 times
    // 1.18 is about 0.97.
    const double f = delta > 0 ? 0.82 : 1.18;
    setXRange(anchor - (anchor - r.xMin) * f, anchor + (r.xMax - anchor) * f);
    event->accept();
}

void RealtimePlotWidget::leaveEvent(QEvent *event)
{
    if (m_crosshairActive) {
        m_crosshairActive = false;
        update();
    }
    QWidget::leaveEvent(event);
}

void RealtimePlotWidget::showContextMenu(const QPoint &globalPos)
{
    auto *menu = new CheckableMenu(this);
    menu->setObjectName(QStringLiteral("realtimePlotMenu"));
    // A new menu is built for each call and deletes itself on closing, so its check marks reflect
    // the settings at the time it opens.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(tr("View All")), &QAction::triggered, this, &RealtimePlotWidget::viewAll);
    connect(menu->addAction(tr("Auto Range")), &QAction::triggered, this, &RealtimePlotWidget::resetView);
    menu->addSeparator();

    auto *points = new CheckableMenu(tr("Maximum visible points"), menu, MenuIndicatorType::Radio);
    auto *group = new QActionGroup(points);
    group->setExclusive(true);
    // If the current maximum is none of these values, no entry starts checked.
    for (int value : {1000, 5000, 10000, 50000, 100000}) {
        QAction *action = points->addCheckableAction(QString::number(value), value == m_maximumVisiblePoints);
        group->addAction(action);
        // Connected to triggered rather than toggled, so the entry that the exclusive group
        // unchecks does not set its own value as well.
        connect(action, &QAction::triggered, this, [this, value] { setMaximumVisiblePoints(value); });
    }
    menu->addMenu(points);
    menu->addSeparator();

    // The toggled signal carries the new state straight to the setter. The entry gets its initial
    // state before the connection is made, so building the menu calls no setter.
    auto addCheck = [&](const QString &text, bool checked, void (RealtimePlotWidget::*setter)(bool)) {
        connect(menu->addCheckableAction(text, checked), &QAction::toggled, this, setter);
    };
    addCheck(tr("Auto-scroll X"), m_autoScroll, &RealtimePlotWidget::setAutoScroll);
    addCheck(tr("Auto Y Range"), m_autoYRange, &RealtimePlotWidget::setAutoYRange);
    menu->addSeparator();
    addCheck(tr("Grid"), m_gridVisible, &RealtimePlotWidget::setGridVisible);
    addCheck(tr("Fill under curves"), m_fillVisible, &RealtimePlotWidget::setFillVisible);
    addCheck(tr("Points"), m_pointsVisible, &RealtimePlotWidget::setPointsVisible);
    addCheck(tr("Crosshair"), m_crosshairVisible, &RealtimePlotWidget::setCrosshairVisible);
    addCheck(tr("Legend"), m_legendVisible, &RealtimePlotWidget::setLegendVisible);
    menu->addSeparator();
    // Queued: the file dialog opens after the menu has closed.
    connect(menu->addAction(tr("Export CSV")), &QAction::triggered, this, &RealtimePlotWidget::exportCsv,
            Qt::QueuedConnection);
    connect(menu->addAction(tr("Export image")), &QAction::triggered, this, &RealtimePlotWidget::exportImage,
            Qt::QueuedConnection);
    menu->exec(globalPos, true, MenuAnimationType::FadeInDropDown);
}

// Widens the visible span to cover the x extent of all visible series that hold samples, then
// turns both automatic modes on.
void RealtimePlotWidget::viewAll()
{
    bool any = false;
    double smallest = std::numeric_limits<double>::max();
    double largest = -std::numeric_limits<double>::max();
    for (const PlotSeries &s : std::as_const(m_series)) {
        if (!s.visible || s.count == 0)
            continue;
        any = true;
        // For sorted x the first and last samples are the extremes; otherwise every sample has to
        // be read.
        if (s.xSorted) {
            smallest = std::min(smallest, sampleAt(s, m_capacity, 0).x());
            largest = std::max(largest, sampleAt(s, m_capacity, s.count - 1).x());
            continue;
        }
        for (int k = 0; k < s.count; ++k) {
            const double x = sampleAt(s, m_capacity, k).x();
            smallest = std::min(smallest, x);
            largest = std::max(largest, x);
        }
    }
    double extent = any ? largest - smallest : 0;
    // The negated test also turns a NaN extent into 0, which a plain comparison with <= would let
    // through.
    if (!(extent > 0))
        extent = 0;
    m_autoScroll = true;
    m_autoYRange = true;
    // The span never falls below the maximum point count less one, the width of that many samples
    // spaced 1 apart. With a maximum of 10000, data from 0 to 500 gives 9999 and data from 0 to
    // 25000 gives 25000.
    m_visibleSpan = std::max(extent, double(m_maximumVisiblePoints - 1));
    update();
    Q_EMIT interactionChanged();
    Q_EMIT rangeChanged();
}

// Uses the configured folder only if it exists and can be written to, then the system's download
// folder, and finally the home directory.
QString RealtimePlotWidget::defaultExportDirectory() const
{
    const QFileInfo configured(SableConfig::instance()->downloadFolder());
    if (!configured.filePath().isEmpty() && configured.isDir() && configured.isWritable())
        return configured.absoluteFilePath();
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return downloads.isEmpty() ? QDir::homePath() : downloads;
}

QString RealtimePlotWidget::defaultExportPath(const QString &suffix) const
{
    // The milliseconds in the name keep exports made within the same second apart.
    const QString name = QStringLiteral("realtime_plot_%1.%2")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss_zzz")), suffix);
    return QDir(defaultExportDirectory()).filePath(name);
}

// Returns the chosen path with its ending, or an empty string when the user cancels either the
// dialog or the replace question. Callers take empty as a cancelled export and report nothing.
QString RealtimePlotWidget::promptSavePath(const QString &title, const QString &suffix, const QString &filter)
{
    const QString defaultPath = defaultExportPath(suffix);
    QFileDialog dialog(this, title, defaultExportDirectory(), filter);
    dialog.setObjectName(QStringLiteral("realtimePlotSaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(suffix);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.selectFile(QFileInfo(defaultPath).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString selected = QDir::fromNativeSeparators(dialog.selectedFiles().first().trimmed());
    if (selected.isEmpty())
        return QString();
    // The ending is compared without regard to case: for png, "a.PNG" stays as it is, while
    // "a.txt" becomes "a.txt.png".
    const QString ending = QStringLiteral(".%1").arg(suffix);
    const QString path =
        QDir::cleanPath(selected.endsWith(ending, Qt::CaseInsensitive) ? selected : selected + ending);
    // The dialog asked only about the name it returned; the ending added here can name
    // another file that is there already.
    const QFileInfo target(path);
    // Comparing with the cleaned selection keeps mere path tidying from asking a second time. The
    // link test is needed because exists() follows links and is false for one whose target is
    // gone.
    if (path != QDir::cleanPath(selected) && (target.exists() || target.isSymLink())) {
        QMessageBox box(QMessageBox::Question, tr("Replace the existing file?"),
                        tr("%1 already exists. Replace it?").arg(QDir::toNativeSeparators(path)),
                        QMessageBox::Yes | QMessageBox::Cancel, this);
        box.setObjectName(QStringLiteral("realtimePlotReplaceFile"));
        // Plain text shows a file name containing markup characters literally.
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(QMessageBox::Cancel);
        if (box.exec() != QMessageBox::Yes)
            return QString();
    }
    return path;
}

// A lost export must never look like a saved one.
void RealtimePlotWidget::reportExportFailure(const QString &path)
{
    QMessageBox box(QMessageBox::Warning, tr("Export failed"),
                    tr("The file could not be written:\n%1").arg(QDir::toNativeSeparators(path)), QMessageBox::Ok,
                    this);
    box.setObjectName(QStringLiteral("realtimePlotExportError"));
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void RealtimePlotWidget::exportImage()
{
    const QString path = promptSavePath(tr("Save image"), QStringLiteral("png"), tr("PNG images (*.png)"));
    if (path.isEmpty())
        return;
    if (!writeImage(path))
        reportExportFailure(path);
}

void RealtimePlotWidget::exportCsv()
{
    const QString path = promptSavePath(tr("Save CSV"), QStringLiteral("csv"), tr("CSV files (*.csv)"));
    if (path.isEmpty())
        return;
    if (!writeCsv(path))
        reportExportFailure(path);
}

bool RealtimePlotWidget::writeCsv(const QString &path) const
{
    return writePlotCsv(path, m_series, m_capacity);
}

bool RealtimePlotWidget::writeImage(const QString &path)
{
    // Made whole in memory, then written as the CSV is: never into a FIFO or a device, and a
    // failed write leaves the old file whole.
    QByteArray png;
    QBuffer buffer(&png);
    // The picture is a fresh rendering of the widget at its current size. If rendering or encoding
    // fails, the method returns before the target path is touched.
    if (!buffer.open(QIODevice::WriteOnly) || !grab().save(&buffer, "PNG"))
        return false;
    return writeKitFileAtomically(path, [&png](QIODevice &file) { return writeAllKitBytes(file, png); }, false);
}

} // namespace SableQt
