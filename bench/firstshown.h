#pragma once

// What the benchmarks that start a Studio share: its child processes prepared alike, and the
// moment a program's main window is first on screen, seen from inside the process.
#include <QApplication>
#include <QEvent>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <utility>

namespace bench {

// Prepares a child of this benchmark that starts a Studio: its settings in configHome, the
// update check on a closed port of this machine so that it never leaves it, its errors on ours.
inline void prepareStudioChild(QProcess &process, const QString &configHome)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    env.insert(QStringLiteral("VTL_UPDATE_URL"), QStringLiteral("http://127.0.0.1:9/feed"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

// Calls `exposed` once, at the first exposure of a top-level window of the given class, from
// inside that event: anything that takes long belongs in a later turn (see afterThisTurn).
class FirstShown : public QObject
{
public:
    FirstShown(const char *className, std::function<void(QWidget *)> exposed)
        : m_className(className)
        , m_exposed(std::move(exposed))
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_seen || event->type() != QEvent::Expose)
            return false;
        auto *window = qobject_cast<QWindow *>(watched);
        if (!window || !window->isExposed())
            return false;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->windowHandle() == window && top->inherits(m_className)) {
                m_seen = true;
                m_exposed(top);
                break;
            }
        }
        return false;
    }

private:
    const char *m_className;
    std::function<void(QWidget *)> m_exposed;
    bool m_seen = false;
};

// The same call, made once the event loop has finished the exposure.
inline std::function<void(QWidget *)> afterThisTurn(std::function<void(QWidget *)> call)
{
    return [call = std::move(call)](QWidget *top) { QTimer::singleShot(0, top, [call, top] { call(top); }); };
}

} // namespace bench
