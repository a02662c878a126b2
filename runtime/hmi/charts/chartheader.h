#pragma once

// The legend strip above the realtime chart's plot: an optional title and one entry per curve
// (sample line, name, value text). Entries wrap into further rows when the strip is narrow, so
// the height follows the width; each entry index keeps the widest text it has needed, so
// changing values do not make the entries jump.
#include "kit/common/laidouttext.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace vtl {

struct ChartLegendEntry
{
    QString name;
    QString value; // a number, "--" or a quality text
    QColor color;
    bool compare = false; // a compare curve: dashed sample line
    bool visible = true;  // false draws the entry faded

    friend bool operator==(const ChartLegendEntry &a, const ChartLegendEntry &b)
    {
        return a.name == b.name && a.value == b.value && a.color == b.color && a.compare == b.compare
            && a.visible == b.visible;
    }
    friend bool operator!=(const ChartLegendEntry &a, const ChartLegendEntry &b) { return !(a == b); }
};

struct ChartHeaderLayout
{
    QRectF titleRect; // empty without a title
    QList<QRectF> entryRects;
    int height = 0;
};

class ChartHeader : public QWidget
{
public:
    explicit ChartHeader(QWidget *parent = nullptr);
    ~ChartHeader() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color);

    // Measures the entries' texts once here; layout later uses only the stored widths.
    void setEntries(const QList<ChartLegendEntry> &entries);
    const QList<ChartLegendEntry> &entries() const { return m_entries; }
    // Keeps the reserved widths of the first n entries and forgets the others.
    void resetColumnWidths(int n);
    const QList<double> &columnWidths() const { return m_columnWidths; }

    ChartHeaderLayout computeLayout(int width) const;
    // How often the title's width and the rows' height were measured (for the tests).
    int layoutMeasurements() const { return m_layoutMeasurements; }
    // How often setEntries measured the entries' texts (for the tests).
    int entryMeasurements() const { return m_entryMeasurements; }

    // Called with the index of the entry under a left click; assigned by the chart.
    std::function<void(int)> entryClicked;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Opaque, painting the page's flat colour itself, where the chart lies straight on a run-time
    // page with no widget beneath the header: a new value then repaints the header alone, not
    // the chart and the page under it. Anywhere else the header stays transparent.
    void followBackdrop();

    // Brings the title's width and the rows' height up to date with the title and the font:
    // each refresh and each paint lays the header out again, with both as they were.
    void measureLayout() const;
    // The pixels an entry's (or the title's) paint may reach.
    QRect entryPaintRect(const QRectF &entry) const;

    QString m_title;
    mutable QString m_measuredTitle;
    mutable QFont m_measuredFont;
    mutable bool m_measured = false;
    mutable double m_titleWidth = 0;
    mutable double m_rowHeight = 0;
    mutable int m_layoutMeasurements = 0;
    QColor m_textColor = QColor(32, 32, 32);
    QList<ChartLegendEntry> m_entries;
    QFont m_entriesFont; // the font m_entries were measured in
    int m_entryMeasurements = 0;
    QList<double> m_columnWidths;
    QObject *m_watchedChart = nullptr;
    SableQt::LaidOutText m_titleLine;
    std::vector<std::unique_ptr<SableQt::LaidOutText>> m_entryLines; // one per entry shown
};

} // namespace vtl
