#pragma once

#include <QJsonObject>
#include <QPointF>
#include <QWidget>

class QVariantAnimation;

namespace SableQt {

// One chart painted from a JSON option document: category (line, area, bar, scatter),
// scatter, pie, gauge, radar or heatmap, after the first series' type. Every new option grows
// the chart into place over 900 ms; hovering shows highlights and a tool tip.
class ChartWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QJsonObject option READ option WRITE setOption NOTIFY optionChanged)
    Q_PROPERTY(QString chartTheme READ chartTheme WRITE setChartTheme NOTIFY chartThemeChanged)

public:
    Q_INVOKABLE explicit ChartWidget(QWidget *parent = nullptr);

    QJsonObject option() const { return m_option; }
    QString chartTheme() const { return m_chartTheme; }
    // The load animation's value, 0 to 1, as the renderers receive it.
    double progress() const { return m_progress; }
    QVariantAnimation *loadAnimation() const { return m_animation; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void optionChanged(const QJsonObject &option);
    void chartThemeChanged(const QString &theme);
    void loadFinished(bool ok);

public Q_SLOTS:
    void setOption(const QJsonObject &option);
    // Text that is not a JSON object is ignored.
    void setOptionJson(const QString &json);
    // Trimmed and lower-cased; empty means "auto". Only "auto" repaints on a kit theme change;
    // the colours always follow the kit's effective theme.
    void setChartTheme(const QString &theme);
    void reload();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QJsonObject m_option;
    QString m_chartTheme = QStringLiteral("auto");
    QVariantAnimation *m_animation = nullptr;
    double m_progress = 0;
    bool m_reloadPending = true;
    bool m_hovering = false;
    QPointF m_hoverPos;
};

} // namespace SableQt
