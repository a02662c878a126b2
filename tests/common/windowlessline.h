#pragma once

#include "gui/windowlessstart.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <vector>

namespace vtltest {

// The command line a program's main goes on with once WindowlessStart has looked at it,
// without a display platform set meanwhile: the program's name and `args`, and the
// offscreen platform added where the line needs no window.
inline QStringList lineAfterWindowlessStart(const QByteArray &program, const QStringList &args,
                                            bool (*needsNoWindow)(const QStringList &words))
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    qunsetenv("QT_QPA_PLATFORM");
    QList<QByteArray> words{program};
    for (const QString &arg : args)
        words << arg.toLocal8Bit();
    std::vector<char *> pointers;
    for (QByteArray &word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    int argc = int(words.size());
    char **argv = pointers.data();
    QStringList seen;
    {
        const vtl::WindowlessStart start(argc, argv, needsNoWindow);
        for (int i = 0; i < argc; ++i)
            seen << QString::fromLocal8Bit(argv[i]);
    }
    qputenv("QT_QPA_PLATFORM", platform);
    return seen;
}

} // namespace vtltest
