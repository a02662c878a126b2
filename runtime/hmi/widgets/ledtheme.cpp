/*
 * Looks up lamp colours in a fixed table and wraps the kit's theme singleton, holding no state of
 * its own.
 */
#include "runtime/hmi/widgets/ledtheme.h"

#include "kit/common/themecolor.h"
#include "kit/common/thememanager.h"

#include <QTextDocument>
#include <QWidget>

namespace vtl {

QColor ledColorByName(const QString &name)
{
    struct Entry
    {
        const char *name;
        int r, g, b;
    };
    static const Entry table[] = {
        {"red", 232, 72, 63},    {"yellow", 247, 185, 0}, {"blue", 41, 141, 242},
        {"orange", 247, 127, 0}, {"cyan", 0, 184, 217},   {"purple", 155, 81, 224},
        {"white", 240, 244, 248}, {"gray", 158, 158, 158},
    };
    for (const Entry &e : table) {
        if (name == QLatin1String(e.name))
            return QColor(e.r, e.g, e.b);
    }
    // The table has no "green" row, so "green" itself gets its colour here, just as an unknown or
    // empty name does.
    return QColor(60, 192, 106);
}

bool isDarkTheme()
{
    return SableQt::ThemeManager::instance()->effectiveTheme() == SableQt::Theme::Dark;
}

QColor themeAccentColor()
{
    return SableQt::themeColor();
}

void connectThemeAndAccentRepaint(QWidget *widget)
{
    if (!widget)
        return;
    auto *manager = SableQt::ThemeManager::instance();
    // The widget is the connection's context object, so Qt drops the connection when the widget
    // dies and the captured pointer is not used afterwards.
    QObject::connect(manager, &SableQt::ThemeManager::effectiveThemeChanged, widget,
                     [widget] { widget->update(); });
    QObject::connect(manager, &SableQt::ThemeManager::accentColorChanged, widget,
                     [widget] { widget->update(); });
}

QString plainTextToolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    // WhiteSpaceNormal lets a long text wrap.
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

} // namespace vtl
