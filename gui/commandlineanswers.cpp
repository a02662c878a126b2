#include "gui/commandlineanswers.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace vtl {

namespace {

// Qt's parser takes "-?" for help on Windows only.
const char *const kHelpAndVersionWords[] = {
#ifdef _WIN32
    "-?",
#endif
    "-h", "--help", "--help-all", "-v", "--version"};

} // namespace

bool isHelpOrVersionWord(const QString &word)
{
    for (const char *known : kHelpAndVersionWords) {
        if (word == QLatin1String(known))
            return true;
    }
    return false;
}

void answerHelpOrVersion(QCommandLineParser &parser, const QStringList &args, const QString &name)
{
    for (int i = 1; i < args.size(); ++i) {
        if (!isHelpOrVersionWord(args.at(i)))
            continue;
        // The version line is the application's name and version; the Runtime names itself
        // after its project only once that is loaded.
        QCoreApplication::setApplicationName(name);
        // The word alone: a project path, an option of the program's own or a word the parser
        // does not know changes nothing in the answer.
        parser.process(QStringList{args.first(), args.at(i)});
        break;
    }
}

} // namespace vtl
