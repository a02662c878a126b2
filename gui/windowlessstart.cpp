/*
 * Decides, before the application object exists, whether a run gets the offscreen platform or a
 * watched start; on Windows and macOS it does nothing. The constructor leaves Qt's own options out
 * of the command line and asks needsNoWindow about the rest. On yes it extends the arguments;
 * otherwise, or when a platform was chosen, it installs holdStartMessage, which gathers messages
 * in file-wide state until started() puts the previous handler back and passes them on. That state
 * serves one watching object at a time.
 */
#include "gui/windowlessstart.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace vtl {

namespace {

#if !defined(_WIN32) && !defined(__APPLE__)
// The options the application object takes from the command line before the program reads
// it (with one dash or two), those of the X11 platform among them: left out, the program's
// parser sees the line as it will.
const char *const kQtOptionsWithValue[] = {
    "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry", "-qwindowtitle", "-qwindowicon",
    "-session", "-style", "-stylesheet", "-display", "-geometry", "-title", "-icon", "-name", "-visual"};
const char *const kQtOptions[] = {"-reverse", "-widgetcount", "-testability", "-nograb", "-dograb"};
// The value sits in the same word, so a prefix is compared; "-stylesheet=" needs its own entry
// because "-style=" does not match it.
const char *const kQtOptionsJoined[] = {"-plugin=", "-style=", "-stylesheet=", "-qmljsdebugger="};

bool isOneOf(const char *word, const char *const *list, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (std::strcmp(word, list[i]) == 0)
            return true;
    }
    return false;
}

bool startsWithOneOf(const char *word, const char *const *list, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (std::strncmp(word, list[i], std::strlen(list[i])) == 0)
            return true;
    }
    return false;
}
// While the application object starts: where the platform fails to find a display, Qt ends
// the program with a fatal message (an abort). Its notes are held until the start is over.
struct HeldMessage
{
    QtMsgType type;
    QString text;
    QByteArray category;
};
QtMessageHandler s_previousHandler = nullptr;
QList<HeldMessage> *s_held = nullptr;
QByteArray s_program;

void holdStartMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg && text.contains(QLatin1String("platform plugin"))) {
        std::fprintf(stderr,
                     "%s: no display to show its window on (DISPLAY is not set, or its display cannot be "
                     "reached); start it on a desktop, or without one as: xvfb-run -a %s\n",
                     s_program.constData(), s_program.constData());
        // _Exit runs no exit handlers and need not flush streams, so the line is pushed out first.
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (type == QtFatalMsg || !s_held) {
        if (s_held) {
            // Qt ends the program after a fatal message, so the held ones go out before it, in
            // their order.
            for (const HeldMessage &held : *s_held)
                s_previousHandler(held.type, QMessageLogContext(nullptr, 0, nullptr, held.category.constData()),
                                  held.text);
            s_held->clear();
        }
        s_previousHandler(type, context, text);
        return;
    }
    // The context only points at its category, so the text is copied to outlive the call.
    s_held->append(HeldMessage{type, text, QByteArray(context.category ? context.category : "default")});
}
#endif

} // namespace

WindowlessStart::WindowlessStart(int &argc, char **&argv, bool (*needsNoWindow)(const QStringList &words))
{
#if defined(_WIN32) || defined(__APPLE__)
    // Their platforms start without a display server; the offscreen one may not be shipped.
    (void)argc;
    (void)argv;
    (void)needsNoWindow;
#else
    const auto watchTheStart = [this, argv] {
        s_program = argv[0];
        s_held = new QList<HeldMessage>;
        s_previousHandler = qInstallMessageHandler(holdStartMessage);
        m_watching = true;
    };
    const char *chosen = std::getenv("QT_QPA_PLATFORM");
    // A variable set to nothing counts as no choice.
    if (chosen && *chosen) {
        watchTheStart();
        return;
    }
    QStringList words{QString::fromLocal8Bit(argv[0])};
    for (int i = 1; i < argc; ++i) {
        const char *word = argv[i];
        if (word[0] == '-' && word[1] == '-')
            ++word;
        if (std::strcmp(word, "-platform") == 0) {
            watchTheStart();
            return;
        }
        // The option's value is skipped with it: "app --style fusion -reverse --list" leaves the
        // words "app" and "--list".
        if (isOneOf(word, kQtOptionsWithValue, std::size(kQtOptionsWithValue)))
            ++i;
        else if (!isOneOf(word, kQtOptions, std::size(kQtOptions))
                 && !startsWithOneOf(word, kQtOptionsJoined, std::size(kQtOptionsJoined)))
            words << QString::fromLocal8Bit(argv[i]);
    }
    if (!needsNoWindow(words)) {
        watchTheStart();
        return;
    }
    // Static and writable: argv takes char pointers that have to stay valid after the constructor.
    static char platformOption[] = "-platform";
    static char offscreen[] = "offscreen";
    // Only pointers are copied. Three arguments make six entries, five counted in argc plus the
    // null that ends argv; the application object goes on using them, so this object has to
    // outlive it.
    m_arguments.assign(argv, argv + argc);
    m_arguments.push_back(platformOption);
    m_arguments.push_back(offscreen);
    m_arguments.push_back(nullptr);
    argc += 2;
    argv = m_arguments.data();
#endif
}

WindowlessStart::~WindowlessStart()
{
    started();
}

void WindowlessStart::started()
{
#if !defined(_WIN32) && !defined(__APPLE__)
    // Lets the destructor's call do nothing after the caller's own.
    if (!m_watching)
        return;
    m_watching = false;
    // Put back before the output below, which would otherwise land in holdStartMessage again.
    qInstallMessageHandler(s_previousHandler);
    QList<HeldMessage> held = std::move(*s_held);
    delete s_held;
    s_held = nullptr;
    for (const HeldMessage &message : held)
        qt_message_output(message.type, QMessageLogContext(nullptr, 0, nullptr, message.category.constData()),
                          message.text);
#endif
}

} // namespace vtl
