#include "gui/commandlineanswers.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace vtl {

bool asksForHelpOrVersion(QCommandLineParser &parser, const QString &word)
{
    // A word that is no option (a project path) asks for nothing; the program is left unnamed.
    if (!word.startsWith(QLatin1Char('-')) || !parser.parse(QStringList{QString(), word}))
        return false;
    return parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))
        || parser.isSet(QStringLiteral("version"));
}

bool parserAnswers(QCommandLineParser &parser, const QStringList &args)
{
    for (int i = 1; i < args.size(); ++i) {
        if (asksForHelpOrVersion(parser, args.at(i)))
            return true;
    }
    return !parser.parse(args);
}

void answerHelpOrVersion(QCommandLineParser &parser, const QStringList &args, const QString &name)
{
    for (int i = 1; i < args.size(); ++i) {
        if (!asksForHelpOrVersion(parser, args.at(i)))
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
