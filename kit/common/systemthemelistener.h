#pragma once

#include "kit/common/theme.h"

#include <QObject>

namespace SableQt {

// Follows the operating system's light or dark colour scheme and reports changes.
class SystemThemeListener : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)
    Q_PROPERTY(SableQt::Theme systemTheme READ systemTheme NOTIFY systemThemeChanged)

public:
    explicit SystemThemeListener(QObject *parent);

    bool isRunning() const { return m_running; }
    bool isSuspended() const { return m_suspended; }
    Theme systemTheme() const { return m_systemTheme; }

    // While suspended, changes are ignored; resuming re-reads the system theme 500 ms later.
    void setSuspended(bool suspended);

    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void runningChanged(bool running);
    void systemThemeChanged(SableQt::Theme theme);

public Q_SLOTS:
    void start();
    void stop();
    void refresh();

private:
    Theme detect() const;

    bool m_running = false;
    bool m_suspended = false;
    Theme m_systemTheme = Theme::Light;
};

// The desktop's own colour-scheme setting where one is readable (GTK and KDE settings files
// under the user's configuration folder): Light, Dark, or Auto when none says.
Theme desktopColorScheme();

} // namespace SableQt
