/*
 * Stores an option document and paints it as an animated chart. Setters do not start the
 * animation; they mark a reload as pending and ask for a repaint, and the paint event restarts the
 * animation. Its ticks write the progress and request the next repaints. Each paint draws
 * background and title, then passes the progress to the renderer that the first series' type
 * selects, along with the hover state where the renderer takes it.
 */
#include "kit/components/chart/chartwidget.h"

#include "kit/common/thememanager.h"
#include "kit/components/chart/chartrender.h"

#include <QJsonDocument>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace SableQt {

ChartWidget::ChartWidget(QWidget *parent)
    : QWidget(parent), m_animation(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_StyledBackground);
    // Without tracking, move events arrive only while a button is held, and hovering would do
    // nothing.
    setAttribute(Qt::WA_MouseTracking);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_animation->setDuration(900);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toDouble();
        update();
    });
    // Stopping the animation early does not emit this signal, so a reload in mid-run reports a
    // single finished load, that of the last run.
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        m_progress = 1.0;
        update();
        Q_EMIT loadFinished(true);
    });
    connect(ThemeManager::instance(), &ThemeManager::effectiveThemeChanged, this, [this] {
        if (m_chartTheme == QLatin1String("auto"))
            update();
    });
    connect(ThemeManager::instance(), &ThemeManager::accentColorChanged, this, [this] { update(); });
    m_progress = 0;
}

QSize ChartWidget::sizeHint() const
{
    return QSize(520, 320);
}

void ChartWidget::setOption(const QJsonObject &option)
{
    // Setting an equal document does not replay the animation; reload() does.
    if (option == m_option)
        return;
    m_option = option;
    // Several changes before the next paint lead to one restart, and the animation does not run
    // out before the chart is first painted.
    m_reloadPending = true;
    update();
    Q_EMIT optionChanged(m_option);
}

void ChartWidget::setOptionJson(const QString &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    // Bad input leaves the chart as it was.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return;
    setOption(document.object());
}

void ChartWidget::setChartTheme(const QString &theme)
{
    const QString trimmed = theme.trimmed();
    const QString name = trimmed.isEmpty() ? QStringLiteral("auto") : trimmed.toLower();
    if (name == m_chartTheme)
        return;
    m_chartTheme = name;
    m_reloadPending = true;
    update();
    Q_EMIT chartThemeChanged(m_chartTheme);
}

void ChartWidget::reload()
{
    m_reloadPending = true;
    update();
}

void ChartWidget::mouseMoveEvent(QMouseEvent *event)
{
    m_hoverPos = event->position();
    m_hovering = true;
    update();
    QWidget::mouseMoveEvent(event);
}

void ChartWidget::leaveEvent(QEvent *event)
{
    if (m_hovering) {
        m_hovering = false;
        update();
    }
    QWidget::leaveEvent(event);
}

void ChartWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    update();
}

void ChartWidget::paintEvent(QPaintEvent *)
{
    if (m_reloadPending) {
        // Cleared first, so that the repaints the animation asks for do not start it over again.
        m_reloadPending = false;
        m_animation->stop();
        // This very frame already shows the start of the growth instead of the last state of the
        // previous run.
        m_progress = 0;
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(1.0);
        // The same animation object serves every reload, so it must not delete itself when it
        // stops.
        m_animation->start(QAbstractAnimation::KeepWhenStopped);
        update();
    }

    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.fillRect(rect(), chartColor(ChartColor::Background));
    const QRectF inner = QRectF(rect()).adjusted(10, 10, -10, -10);

    const QString title = chartTitleText(m_option);
    if (!title.isEmpty()) {
        QFont font = chartFontResized(painter.font(), 1, 1);
        font.setWeight(QFont::Bold);
        painter.setFont(font);
        painter.setPen(chartColor(ChartColor::StrongText));
        painter.drawText(inner.adjusted(16, 16, -16, 0), Qt::AlignHCenter | Qt::AlignTop, title);
    }

    // An unknown or missing type ends in the last branch, the cartesian chart.
    const QString type = firstSeriesType(m_option);
    if (type == QLatin1String("pie"))
        paintPieChart(&painter, inner, m_option, m_progress, m_hovering, m_hoverPos);
    else if (type == QLatin1String("gauge"))
        paintGaugeChart(&painter, inner, m_option, m_progress);
    else if (type == QLatin1String("radar"))
        paintRadarChart(&painter, inner, m_option, m_progress, m_hovering, m_hoverPos);
    else if (type == QLatin1String("heatmap"))
        paintHeatmapChart(&painter, inner, m_option, m_progress, m_hovering, m_hoverPos);
    else
        paintCartesianChart(&painter, inner, m_option, m_progress, m_hovering, m_hoverPos);
}

} // namespace SableQt
