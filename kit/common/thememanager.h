#pragma once

#include "kit/common/theme.h"

#include <QColor>
#include <QObject>

class QApplication;
class QWidget;

namespace SableQt {

class SystemThemeListener;

// The process-wide theme: the chosen theme, the effective one, the accent colour, and
// applying them to the application (palette, font, kit style sheets).
class ThemeManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(SableQt::Theme theme READ theme WRITE setTheme NOTIFY themeChanged)
    Q_PROPERTY(SableQt::Theme effectiveTheme READ effectiveTheme NOTIFY effectiveThemeChanged)
    Q_PROPERTY(QColor accentColor READ accentColor WRITE setAccentColor NOTIFY accentColorChanged)

public:
    static ThemeManager *instance();

    Theme theme() const { return m_theme; }
    QColor accentColor() const { return m_accentColor; }
    // Light or Dark, never Auto.
    Theme effectiveTheme() const;
    SystemThemeListener *listener() const { return m_listener; }

Q_SIGNALS:
    void themeChanged(SableQt::Theme theme);
    void effectiveThemeChanged(SableQt::Theme theme);
    void themeChangedFinished();
    void accentColorChanged(QColor color);

public Q_SLOTS:
    void setTheme(SableQt::Theme theme);
    void setAccentColor(QColor color);
    void applyTo(QApplication *application);
    void applyTo(QWidget *widget);

private:
    ThemeManager();
    void reapply();
    void onSystemThemeChanged();

    Theme m_theme = Theme::Light;
    QColor m_accentColor;
    SystemThemeListener *m_listener = nullptr;
};

// The application palette of the kit for an effective theme and an accent colour.
QPalette kitPalette(Theme effectiveTheme, const QColor &accent);

} // namespace SableQt
