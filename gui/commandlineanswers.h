#pragma once

// Help and version, answered the same way by both programs: by Qt's command-line parser, on
// standard output, before anything is loaded or shown. A run that asks for them starts without
// a display (WindowlessStart), so it works over ssh and on build servers too.
#include <QString>
#include <QStringList>

class QCommandLineParser;

namespace vtl {

// Whether the parser reads the word alone as a request for help or version: "-h", "--version",
// and the short options run together ("-hv"). The parser holds its standard help and version
// options; a word it cannot read ("--help=1") asks for neither.
bool asksForHelpOrVersion(QCommandLineParser &parser, const QString &word);

// Whether processing args (the first is the program) ends the process in the parser itself:
// a word asks for help or version, or the line does not parse (an option the parser does not
// know, a value missing or one too many). Otherwise the parser holds the line as parsed.
bool parserAnswers(QCommandLineParser &parser, const QStringList &args);

// When one of args (the first is the program) asks for help or version, the parser answers it
// as it would that word alone, whatever else the command line holds, and ends the process
// with 0; the version line names `name`. The parser holds the program's options, its standard
// help and version options among them. Returns when no word asks for either.
void answerHelpOrVersion(QCommandLineParser &parser, const QStringList &args, const QString &name);

} // namespace vtl
