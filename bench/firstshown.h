#pragma once

// The moment a program's main window is first on screen, seen from inside the process.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <utility>

namespace bench {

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
