#include "kit/components/infobar/infobariconwidget.h"

#include "kit/common/themecolor.h"
#include "kit/common/thememanager.h"
#include "kit/components/buttons/statusbutton.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace SableQt {

namespace {

// One icon per file for all bars: an icon made anew caches its picture again under a key of its
// own, so a panel that shows a notice every few seconds filled Qt's picture cache with copies.
const QIcon &sharedInfoBarIcon(const QString &path)
{
    static auto *icons = new QHash<QString, QIcon>;
    auto found = icons->constFind(path);
    if (found == icons->constEnd())
        found = icons->insert(path, QIcon(path));
    return *found;
}

} // namespace

QString infoBarIconName(InfoBarIcon kind)
{
    switch (kind) {
    case InfoBarIcon::Success:
        return QStringLiteral("Success");
    case InfoBarIcon::Warning:
        return QStringLiteral("Warning");
    case InfoBarIcon::Error:
        return QStringLiteral("Error");
    case InfoBarIcon::Info:
        break;
    }
    return QStringLiteral("Info");
}

InfoBarIconWidget::InfoBarIconWidget(InfoBarIcon kind, QWidget *parent)
    : QWidget(parent),
      m_kind(kind)
{
    setFixedSize(36, 36);
}

void InfoBarIconWidget::setIcon(const QIcon &icon)
{
    m_customIcon = icon;
    update();
}

void InfoBarIconWidget::setIcon(InfoBarIcon kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    m_customIcon = QIcon();
    update();
}

void InfoBarIconWidget::setIcon(InfoBarSeverity severity)
{
    switch (int(severity)) {
    case 1:
        setIcon(InfoBarIcon::Success);
        break;
    case 2:
        setIcon(InfoBarIcon::Warning);
        break;
    case 3:
        setIcon(InfoBarIcon::Error);
        break;
    default:
        setIcon(InfoBarIcon::Info);
        break;
    }
}

void InfoBarIconWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF target(10, 10, 15, 15);
    const QString shade =
        ThemeManager::instance()->effectiveTheme() == Theme::Dark ? QStringLiteral("dark") : QStringLiteral("light");

    if (m_customIcon.isNull() && m_kind == InfoBarIcon::Info) {
        QFile file(QStringLiteral(":/qsablewidgets/images/info_bar/Info_%1.svg").arg(shade));
        if (file.open(QIODevice::ReadOnly)) {
            QString svg = QString::fromUtf8(file.readAll());
            const QString accent = themeColor().name(QColor::HexRgb);
            svg.replace(QStringLiteral("#00b7c3"), accent).replace(QStringLiteral("#00B7C3"), accent);
            QSvgRenderer renderer(svg.toUtf8());
            renderer.render(&painter, target);
            return;
        }
    }
    const QIcon icon = !m_customIcon.isNull()
                           ? m_customIcon
                           : sharedInfoBarIcon(QStringLiteral(":/qsablewidgets/images/info_bar/%1_%2.svg")
                                                   .arg(infoBarIconName(m_kind), shade));
    icon.paint(&painter, target.toRect(), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
}

} // namespace SableQt
