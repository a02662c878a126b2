/*
 * Ignores SIGXFSZ for the whole process on Unix; elsewhere it does nothing.
 */
#include "core/common/filesizesignal.h"

#include <QtGlobal>

#if defined(Q_OS_UNIX)
#include <csignal>
#endif

namespace vtl {

void ignoreFileSizeSignal()
{
#if defined(Q_OS_UNIX)
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

} // namespace vtl
