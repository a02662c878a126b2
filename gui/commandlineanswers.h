#pragma once

// Help and version, answered the same way by both programs: by Qt's command-line parser, on
// standard output, before anything is loaded or shown. A run that asks for them starts without
// a display (WindowlessStart), so it works over ssh and on build servers too.
#include <QString>
#include <QStringList>

class QCommandLineParser;

namespace vtl {

// Whether the word is one of those that ask only for help or version: the words of the
// parser's standard help and version options, as they stand.
bool isHelpOrVersionWord(const QString &word);

// When one of args (the first is the program) asks for help or version, the parser answers it
// as it would that word alone, whatever else the command line holds, and ends the process
// with 0; the version line names `name`. The parser holds the program's options, its standard
// help and version options among them. Returns when no word asks for either.
void answerHelpOrVersion(QCommandLineParser &parser, const QStringList &args, const QString &name);

} // namespace vtl
