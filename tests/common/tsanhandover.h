#pragma once

// Qt on this system is not built with ThreadSanitizer: the hand-over of a queued signal or a
// posted call from one thread to another happens behind a futex inside Qt, which the
// sanitizer cannot see, so every frame passed that way would be reported as a race. Under
// the sanitizer this teaches it the hand-over: each signal emission releases, each event
// delivery acquires. Qt's own copies of queued arguments and of posted functors happen
// inside Qt after that point; tests/tsan.supp names just those.
#include <QObject>

#if defined(__SANITIZE_THREAD__)

extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);

// Exported by QtCore for its signal spies.
struct QSignalSpyCallbackSet
{
    using BeginCallback = void (*)(QObject *caller, int signalOrMethodIndex, void **argv);
    using EndCallback = void (*)(QObject *caller, int signalOrMethodIndex);
    BeginCallback signalBegin, slotBegin;
    EndCallback signalEnd, slotEnd;
};
void qt_register_signal_spy_callbacks(QSignalSpyCallbackSet *callbackSet);

namespace vtltest {

inline char tsanHandOverToken;

inline void installTsanQtHandOver()
{
    static QSignalSpyCallbackSet callbacks{
        [](QObject *, int, void **) { __tsan_release(&tsanHandOverToken); }, nullptr, nullptr, nullptr};
    qt_register_signal_spy_callbacks(&callbacks);
    QInternal::registerCallback(QInternal::EventNotifyCallback, [](void **) {
        __tsan_acquire(&tsanHandOverToken);
        return false;
    });
}

} // namespace vtltest

#else

namespace vtltest {
inline void installTsanQtHandOver() {}
} // namespace vtltest

#endif
