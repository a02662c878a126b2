#pragma once

// How the designer's second processes talk to the test that started them: one line each
// way at a time, over standard output and standard input.
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QObject>
#include <QSocketNotifier>

#include <cstdio>
#include <functional>

namespace childlines {

// Writes one line to the test at once.
inline void say(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Calls the handler with each line that arrives on standard input; the end of the input
// ends the program.
inline void onCommands(QObject *owner, std::function<void(const QByteArray &)> handler)
{
    auto *input = new QFile(owner);
    input->open(stdin, QIODevice::ReadOnly | QIODevice::Unbuffered);
    auto *notifier = new QSocketNotifier(0, QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [input, handler, notifier] {
        const QByteArray line = input->readLine().trimmed();
        if (line.isEmpty() && input->atEnd()) {
            notifier->setEnabled(false);
            QCoreApplication::exit(0);
            return;
        }
        handler(line);
    });
}

} // namespace childlines
