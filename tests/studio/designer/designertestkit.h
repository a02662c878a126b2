#pragma once

// What the designer canvas tests share.
#include <QtGlobal>
#include <QString>

namespace designertest {

// The offscreen platform warns on every fixed size of an embedded widget; the canvas fixes
// each live widget to its item, so the warning says nothing here and would bury the rest.
inline void quietSizeHintWarnings()
{
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
        if (type == QtWarningMsg && text.contains(QLatin1String("propagateSizeHints")))
            return;
        if (previous)
            previous(type, context, text);
    });
}

} // namespace designertest
