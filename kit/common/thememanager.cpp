/*
 * Holds the chosen theme and the accent colour and pushes their effect to the application. Each
 * accepted change is stored, applied through reapply and only then announced, so receivers of the
 * signals already find the new palette and style sheets in place. While the choice is Auto, the
 * effective theme comes from the system theme listener, whose change signal leads to the same
 * reapply step. themeChangedFinished comes last in a theme change.
 */
#include "kit/common/thememanager.h"

#include "kit/common/sableconfig.h"
#include "kit/common/stylesheet.h"
#include "kit/common/systemthemelistener.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleHints>

namespace SableQt {

ThemeManager *ThemeManager::instance()
{
    // Built on the first call, which also creates and starts the listener.
    static ThemeManager manager;
    return &manager;
}

ThemeManager::ThemeManager()
    : m_accentColor(QStringLiteral("#009faa"))
{
    m_listener = new SystemThemeListener(this);
    // Connected before start(), so a change signalled from then on is not missed.
    connect(m_listener, &SystemThemeListener::systemThemeChanged, this, &ThemeManager::onSystemThemeChanged);
    m_listener->start();
}

Theme ThemeManager::effectiveTheme() const
{
    // An explicit choice wins without asking the system.
    if (m_theme == Theme::Light || m_theme == Theme::Dark)
        return m_theme;
    if (m_listener)
        return m_listener->systemTheme();
    // Style hints need a GUI application; without one the answer is Light.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return Theme::Light;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    // An unknown colour scheme counts as Light.
    return QGuiApplication::styleHints()->colorScheme() == Qt::ColorScheme::Dark ? Theme::Dark : Theme::Light;
#else
    return desktopColorScheme() == Theme::Dark ? Theme::Dark : Theme::Light;
#endif
}

void ThemeManager::reapply()
{
    // Palette and font exist only with a QApplication; in other processes just the style sheets
    // are updated.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        applyTo(app);
    else
        updateStyleSheets(effectiveTheme(), true);
}

void ThemeManager::onSystemThemeChanged()
{
    // With a fixed theme, a system change does not alter the effective theme.
    if (m_theme != Theme::Auto)
        return;
    reapply();
    // themeChanged is not emitted here, because the chosen theme is still Auto.
    Q_EMIT effectiveThemeChanged(effectiveTheme());
    Q_EMIT themeChangedFinished();
}

void ThemeManager::setTheme(Theme theme)
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) && QGuiApplication::styleHints()) {
        // The listener is paused while a scheme is forced, so the forced scheme is not taken for
        // a system change. Before Qt 6.8 nothing can be forced on the style hints: the kit's own
        // palette (applyTo) carries the chosen theme.
        if (theme == Theme::Auto) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
            QGuiApplication::styleHints()->unsetColorScheme();
#endif
            m_listener->setSuspended(false);
        } else {
            m_listener->setSuspended(true);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
            QGuiApplication::styleHints()->setColorScheme(theme == Theme::Dark ? Qt::ColorScheme::Dark
                                                                               : Qt::ColorScheme::Light);
#endif
        }
    }

    // Setting the same theme again works as a refresh: everything is reapplied and the finish is
    // signalled, but no change is reported.
    if (theme == m_theme) {
        reapply();
        Q_EMIT themeChangedFinished();
        return;
    }
    // Must be read before m_theme is replaced, since effectiveTheme() depends on it.
    const Theme oldEffective = effectiveTheme();
    m_theme = theme;
    reapply();
    Q_EMIT themeChanged(theme);
    const Theme newEffective = effectiveTheme();
    // Going from Light to Auto while the listener reports Light changes the chosen theme but not
    // the effective one, so only themeChanged is emitted.
    if (newEffective != oldEffective)
        Q_EMIT effectiveThemeChanged(newEffective);
    Q_EMIT themeChangedFinished();
}

void ThemeManager::setAccentColor(QColor color)
{
    // Invalid colours are ignored, so m_accentColor stays valid.
    if (!color.isValid() || color == m_accentColor)
        return;
    m_accentColor = color;
    reapply();
    Q_EMIT accentColorChanged(color);
}

QPalette kitPalette(Theme effectiveTheme, const QColor &accent)
{
    const bool dark = effectiveTheme == Theme::Dark;
    // Roles the kit leaves alone come from the style's standard palette.
    QPalette palette = qobject_cast<QApplication *>(QCoreApplication::instance())
        ? QApplication::style()->standardPalette() : QPalette();
    // QPalette::All covers the active, inactive and disabled groups, so a disabled widget gets the
    // same colours for these roles.
    const auto set = [&palette](QPalette::ColorRole role, QColor color) {
        palette.setBrush(QPalette::All, role, QBrush(color, Qt::SolidPattern));
    };
    set(QPalette::Window, dark ? QColor(32, 32, 32) : QColor(249, 249, 249));
    set(QPalette::WindowText, dark ? QColor(243, 243, 243) : QColor(32, 32, 32));
    set(QPalette::Base, dark ? QColor(28, 28, 28) : QColor(255, 255, 255));
    set(QPalette::AlternateBase, dark ? QColor(42, 42, 42) : QColor(243, 243, 243));
    set(QPalette::Text, dark ? QColor(243, 243, 243) : QColor(32, 32, 32));
    set(QPalette::Button, dark ? QColor(45, 45, 45) : QColor(251, 251, 251));
    set(QPalette::ButtonText, dark ? QColor(243, 243, 243) : QColor(32, 32, 32));
    QColor highlight = accent;
    // A translucent accent would let the background show through selected text.
    highlight.setAlpha(255);
    set(QPalette::Highlight, highlight);
    set(QPalette::HighlightedText, QColor(255, 255, 255));
    return palette;
}

void ThemeManager::applyTo(QApplication *application)
{
    if (!application)
        return;
    // Read once, so the palette and the style sheets are given the same theme.
    const Theme effective = effectiveTheme();
    QApplication::setPalette(kitPalette(effective, m_accentColor));

    const QStringList families = resolveFontFamilies(SableConfig::instance()->fontFamilies());
    if (!families.isEmpty()) {
        // Starts from the current application font, so its size and weight survive and only the
        // families are replaced.
        QFont font = QApplication::font();
        font.setFamilies(families);
        QApplication::setFont(font);
    }
    updateStyleSheets(effective, true);
}

void ThemeManager::applyTo(QWidget *widget)
{
    if (!widget)
        return;
    // Unlike the application overload, this sets no palette or font.
    applyGlobalStyleSheet(widget, effectiveTheme());
}

} // namespace SableQt
