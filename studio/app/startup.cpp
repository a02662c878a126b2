/*
 * Takes the Studio from its command-line words to an exit code. runStudio completes the parts it
 * was given, loads settings, language and theme, and then lets the parsed line choose between
 * update, export and main window. The two console modes return before the editors are installed or
 * a window exists. The raw bytes of the words travel beside their text, so that a project path or
 * export folder is checked against them before it is used. studioNeedsNoWindow reads a line by the
 * same option table, which keeps both answers in step.
 */
#include "studio/app/startup.h"

#include "core/common/pathtext.h"
#include "core/project/project.h"
#include "gui/commandlineanswers.h"
#include "gui/contextmenukeys.h"
#include "gui/language.h"
#include "gui/levelinfobar.h"
#include "gui/paintthreads.h"
#include "gui/settingsfiles.h"
#include "gui/sharedkeys.h"
#include "kit/common/sableconfig.h"
#include "kit/common/thememanager.h"
#include "services/export/appexport.h"
#include "services/update/updateinstaller.h"
#include "studio/app/mainwindow.h"
#include "studio/app/studioidentity.h"
#include "studio/frameeditors/receiveframeeditor.h"
#include "studio/frameeditors/transmitframeeditor.h"
#include "studio/mapdialogs/installmapdialogs.h"
#include "studio/property/paneldialogs.h"
#include "studio/property/panelservices.h"
#include "studio/property/propertyeditor.h"
#include "studio/review/cansignalreview.h"
#include "studio/review/migrationdialog.h"
#include "studio/send/frametemplateeditor.h"
#include "studio/templates/receiveframeeditor.h"
#include "studio/templates/templatechoices.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTextStream>

// Stays outside the namespace: Q_INIT_RESOURCE declares the resource initialiser where it is used,
// and inside vtl it would name a function of that namespace, which does not link.
static void initResources()
{
    Q_INIT_RESOURCE(vantelo);
    Q_INIT_RESOURCE(sablekit);
}

namespace vtl {

namespace {

// One line on a console stream, in UTF-8.
void writeLine(FILE *stream, const QString &text)
{
    QTextStream out(stream);
    out.setEncoding(QStringConverter::Utf8);
    out << text << '\n';
    out.flush();
}

// The bytes of each word of the command line by its text, the value of an "--option=value"
// word by itself too; where two words read the same, the one whose text does not give back
// its bytes. Empty when the words are not known.
using WordBytes = QHash<QString, QByteArray>;

WordBytes bytesOfWords(const QStringList &args, const QList<QByteArray> &words)
{
    WordBytes bytes;
    // Without one byte string per argument the two lists cannot be paired. The empty result, which
    // the default empty words also give, makes checkWord fall back to the encoded text.
    if (words.size() != args.size())
        return bytes;
    // The order of two equal-looking words does not matter: a later one replaces the entry only if
    // its bytes differ from the encoded text, and one that encodes back exactly leaves the entry
    // alone.
    const auto add = [&bytes](const QString &text, const QByteArray &own) {
        if (!bytes.contains(text) || QFile::encodeName(text) != own)
            bytes.insert(text, own);
    };
    for (qsizetype i = 0; i < args.size(); ++i) {
        add(args.at(i), words.at(i));
        // "--export=/tmp/out" is entered whole and again as "/tmp/out", the form in which the
        // parser returns the value. A project called "a=b.orvp" has no leading dash and is not
        // split. The bytes are cut at their own '=', since characters before it may take several
        // bytes each.
        const qsizetype equals = args.at(i).indexOf(u'=');
        if (args.at(i).startsWith(u'-') && equals > 0)
            add(args.at(i).mid(equals + 1), words.at(i).mid(words.at(i).indexOf('=') + 1));
    }
    return bytes;
}

// Whether the path taken from the command line is the one the user named.
bool checkWord(const WordBytes &bytes, const QString &path, QString *error)
{
    // A path that is not in the table is compared with its own encoding.
    return checkPathBytes(path, bytes.value(path, QFile::encodeName(path)), error);
}

// Returns 2 when no project is named, 1 when a path, the load or the export fails, and 0 on
// success. The path of the result is the one line sent to out; errors and remarks go to err, so a
// script can read out alone. Projects after the first are ignored.
int runExport(const StudioParts &parts, const QString &folder, const QStringList &projects, const WordBytes &bytes,
              FILE *out, FILE *err)
{
    if (projects.isEmpty()) {
        writeLine(err, QStringLiteral("--export needs a project file"));
        return 2;
    }
    Project project;
    QString error;
    // Both paths are checked before the project is read, so a refused folder stops the run before
    // any work is done.
    if (!checkWord(bytes, folder, &error) || !checkWord(bytes, projects.first(), &error)) {
        writeLine(err, error);
        return 1;
    }
    if (!loadProjectFile(projects.first(), project, &error)) {
        writeLine(err, error);
        return 1;
    }
    const QString exported = parts.exportApplication(project, folder, &error, false, std::nullopt);
    // The returned path decides, not the error text: an export that succeeded may still have
    // filled error with a remark.
    if (exported.isEmpty()) {
        writeLine(err, error);
        return 1;
    }
    // What the export found beside the target and left alone.
    if (!error.isEmpty())
        writeLine(err, error);
    // What came from outside the project's folder is named, as the window asks about it.
    for (const QString &path : filesFromOutsideProject(project)) {
        writeLine(err, QCoreApplication::translate("vtl", "已复制项目文件夹之外的文件: %1")
                           .arg(QDir::toNativeSeparators(path)));
    }
    writeLine(out, QDir::toNativeSeparators(exported));
    return 0;
}

} // namespace

// Shared by studioNeedsNoWindow and runStudio. A new option that runs without a window has to be
// added to the test in studioNeedsNoWindow as well as to the branches of runStudio.
void describeStudioCommandLine(QCommandLineParser &parser)
{
    parser.setApplicationDescription(kStudioName);
    parser.addHelpOption();
    parser.addVersionOption();
    // The value name makes the option take a value: in "--export out demo.orvp" the folder is
    // "out" and demo.orvp is the first positional argument.
    parser.addOption(QCommandLineOption(
        QStringLiteral("export"), QStringLiteral("Export <project> as a standalone application into <dir>, then exit."),
        QStringLiteral("dir"), QString()));
    parser.addOption(QCommandLineOption(
        QStringLiteral("update"),
        QStringLiteral("Install the latest release if it is newer, then exit. The installation is replaced once "
                       "this process has ended.")));
    parser.addPositionalArgument(QStringLiteral("project"), QStringLiteral("A .orvp project to open."));
}

bool studioNeedsNoWindow(const QStringList &args)
{
    QCommandLineParser parser;
    describeStudioCommandLine(parser);
    // The parser is handed the arguments in parserAnswers alone, so that call has to stay ahead of
    // the isSet tests.
    return parserAnswers(parser, args) || parser.isSet(QStringLiteral("export"))
        || parser.isSet(QStringLiteral("update"));
}

QString studioConfigFolder()
{
    // The generic location does not depend on the application or organisation name, so the folder
    // is the same before and after runStudio sets them.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Vantelo");
}

void installStudioEditors()
{
    PanelServices &services = panelServices();
    services.editTransmitFrameFormat = editTransmitFrameFormat;
    services.buildBindingForm = buildPanelBindingForm;
    services.editCardRoutes = editCardRoutes;
    services.fillTemplateChoices = [](SableQt::ComboBox *combo, const QJsonObject &frameTemplates,
                                      const QString &currentId, const QString &firstCaption,
                                      const QString &frameKind) {
        fillFrameTemplateChoices(combo, frameTemplates, currentId, firstCaption, frameKind);
    };
    services.suggestedCommandTemplate = [](const QJsonObject &properties, const QList<CanPreviewSource> &sources,
                                           const QMap<QString, QVariant> &values) {
        // The caller has bare values while the generator takes samples, so each value is wrapped
        // under its key with an empty text and no third member.
        QMap<QString, CommandInputSample> samples;
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            samples.insert(it.key(), CommandInputSample{it.value(), QString(), std::nullopt});
        return generateCommandTemplate(properties, sources, samples);
    };
    setReceiveFrameFormatEditor(&editReceiveFrameFormat);
    panelDialogs().reviewCanSignalChange = &confirmCanSignalChange;
    installMapDialogs();
}

int runStudio(QApplication &app, const QStringList &args, const StudioParts &given, FILE *out, FILE *err,
              const QList<QByteArray> &words)
{
    const StudioParts parts = completedParts(given);
    initResources();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // A QSettings built without names takes its place from these, so they are set before the
    // settings are touched.
    QCoreApplication::setOrganizationName(kStudioOrganisation);
    QCoreApplication::setApplicationName(kStudioName);
    QCoreApplication::setApplicationVersion(kStudioVersion);
    removeLeftPrivateSettingsFolders();
    // Kept as paths rather than messages, because the language that words them is installed
    // further down.
    QStringList refused = avoidIrregularSettingsFiles();

    const QString configFolder = studioConfigFolder();
    // Never beside a folder of the user's, as its twin.
    if (checkEnvironmentPath(configFolder, nullptr))
        QDir().mkpath(configFolder);
    SableQt::SableConfig *config = SableQt::SableConfig::instance();
    const QString kitSettings = kitSettingsFile(configFolder);
    if (isIrregularSettingsFile(kitSettings))
        refused.append(kitSettings);
    config->setFileName(kitSettings);
    // Set before loading: a file without a theme mode, or none at all, leaves Auto.
    config->setThemeMode(SableQt::Theme::Auto);
    // Language, theme mode and accent colour are read from the config below, so the load has to
    // come first.
    config->load();
    installLanguage(&app, config->localeName());
    // In the interface's language, so only now.
    for (const QString &path : refused)
        writeLine(err, settingsFileRefusal(path));
    SableQt::ThemeManager::instance()->setTheme(config->themeMode());
    SableQt::ThemeManager::instance()->setAccentColor(config->themeColor());

    QCommandLineParser parser;
    describeStudioCommandLine(parser);
    answerHelpOrVersion(parser, args, kStudioName);
    // On an unknown option process() prints the error and ends the program itself; nothing below
    // runs then.
    parser.process(args);

    // A swap of the installation that was stopped half done is finished (or rolled back)
    // before anything else, so that what starts now works on a whole installation.
    finishInterruptedSwap();

    // Tested before the export, so a line with both options only updates.
    if (parser.isSet(QStringLiteral("update")))
        return parts.commandLineUpdate();
    const QStringList projects = parser.positionalArguments();
    const WordBytes bytes = bytesOfWords(args, words);
    if (parser.isSet(QStringLiteral("export")))
        return runExport(parts, parser.value(QStringLiteral("export")), projects, bytes, out, err);

    installStudioEditors();

    // The refusals already written to err are worded again here for the window's user, who may
    // have no console.
    QStringList notices;
    for (const QString &path : refused)
        notices.append(settingsFileRefusal(path));
    // Before anything of this run can save the kit settings over the user's choices.
    const QString kept = keepUnreadKitSettings(config, QDateTime::currentDateTime());
    if (!kept.isEmpty()) {
        writeLine(err, kept);
        notices.append(kept);
    }

    installContextMenuKeys(&app);
    startPaintThreads();
    // Lives on the stack until the event loop has returned, and so is destroyed while the
    // application object still exists. It is shown before the notices and the project, which use
    // it as their host.
    MainWindow window(parts);
    window.show();
    showSettingsFileNotices(&window, notices);
    // Only the first project is opened. A refused path leaves the window running without it and
    // shows the reason.
    if (!projects.isEmpty()) {
        QString refusal;
        if (checkWord(bytes, projects.first(), &refusal))
            window.openProject(projects.first());
        else
            showLevelInfoBar(&window, QCoreApplication::translate("vtl::DesignerPage", "无法打开工程"), refusal,
                             kLevelError, 4000);
    }
    return QApplication::exec();
}

} // namespace vtl
