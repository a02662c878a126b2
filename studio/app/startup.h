#pragma once

#include "studio/app/studioparts.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <cstdio>

class QApplication;
class QCommandLineParser;

namespace vtl {

// Everything the Studio does once its application object exists: resources, style, names,
// the kit settings, language and theme, then the command line: the update, the export, or
// the main window with the project named on it. args are the program's own (the first is
// the program); words, when given, the same as the system handed them over, by which a path
// whose text does not give back its bytes is refused rather than taken for another. The
// console modes write to out and err. Returns the exit code.
int runStudio(QApplication &app, const QStringList &args, const StudioParts &parts = StudioParts(),
              FILE *out = stdout, FILE *err = stderr, const QList<QByteArray> &words = {});

// Puts the Studio's own editors and dialogs behind the seams of the property panel, the
// template library and the data page, which hold stand-ins until then. runStudio does it.
void installStudioEditors();

// The Studio's options, help and version among them, as its start-up reads them.
void describeStudioCommandLine(QCommandLineParser &parser);
// Whether the Studio answers the command line (the first word is the program) without a
// window: help, version, a line its parser refuses, an export or an update.
bool studioNeedsNoWindow(const QStringList &args);

// Where the Studio keeps its settings file: the per-user configuration folder + "/Vantelo".
QString studioConfigFolder();

} // namespace vtl
