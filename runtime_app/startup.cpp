#include "runtime_app/startup.h"

#include "core/common/appfilename.h"
#include "core/common/atomicfile.h"
#include "core/common/errortext.h"
#include "core/common/pathtext.h"
#include "core/i18n/translator.h"
#include "core/project/project.h"
#include "gui/appearancefile.h"
#include "gui/commandlineanswers.h"
#include "gui/contextmenukeys.h"
#include "gui/language.h"
#include "gui/paintthreads.h"
#include "gui/settingsfiles.h"
#include "kit/common/sableconfig.h"
#include "kit/common/thememanager.h"
#include "kit/components/dialogs/messagebox.h"
#include "runtime/hmi/pagememory.h"
#include "runtime/hmi/runtimesurface.h"
#include "runtime_app/playerwindow.h"

#include <QApplication>
#include <QBuffer>
#include <QCommandLineParser>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QPixmap>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTextStream>
#include <QTimer>
#include <cstdio>

static void initResources()
{
    Q_INIT_RESOURCE(vantelo);
    Q_INIT_RESOURCE(sablekit);
}

namespace vtl {

namespace {

QTextStream &out()
{
    static QTextStream stream(stdout);
    stream.setEncoding(QStringConverter::Utf8);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    stream.setEncoding(QStringConverter::Utf8);
    return stream;
}

// The project an export leaves beside the executable (or in the bundle's resources). The
// program's folder is taken only where its text names it: otherwise *error says why.
QString findBundledProject(QString *error)
{
    const QString dir = runningProgramFolder(error);
    if (dir.isEmpty())
        return QString();
    const QStringList candidates{dir + QStringLiteral("/project.orvp"),
                                 dir + QStringLiteral("/../Resources/project.orvp")};
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isFile())
            return QDir::cleanPath(candidate);
    }
    return QString();
}

// The Runtime's words in the layout of Qt's parser, as the Studio's are shown. The parser
// only answers help and version: the words themselves are read as they stand (runRuntime).
void describeCommandLine(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral("Vantelo Runtime"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(QCommandLineOption(QStringLiteral("theme"), QStringLiteral("Run in the dark or the light theme."),
                                        QStringLiteral("dark|light")));
    parser.addOption(QCommandLineOption(QStringLiteral("check"),
                                        QStringLiteral("Load the project, say whether it loads, then exit. Nothing "
                                                       "is shown and nothing is connected.")));
    parser.addOption(QCommandLineOption(QStringLiteral("screenshot"),
                                        QStringLiteral("Save a picture of the page into <file> one second after "
                                                       "the window shows, then exit."),
                                        QStringLiteral("file")));
    parser.addPositionalArgument(QStringLiteral("project"),
                                 QStringLiteral("A .orvp project to run. Without one, the project beside the "
                                                "program runs, else the one you pick."));
}

// The word right after the first occurrence of the option, or empty.
QString optionValue(const QStringList &args, const QString &option)
{
    const int at = args.indexOf(option);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
}

// The project the user picks, or empty when the picker is cancelled; the settings files refused
// so far are named in it.
QString pickProject(const QStringList &refused)
{
    QFileDialog picker(nullptr, QCoreApplication::translate("vtl", "打开工程"), QString(),
                       QCoreApplication::translate("vtl", "Vantelo 工程 (*.orvp)"));
    picker.setAcceptMode(QFileDialog::AcceptOpen);
    picker.setFileMode(QFileDialog::ExistingFile);
    showSettingsFileRefusalsInDialog(&picker, refused);
    if (picker.exec() != QDialog::Accepted)
        return QString();
    return picker.selectedFiles().value(0);
}

void saveScreenshotLater(PlayerWindow *window, const QString &path)
{
    if (saveScreenshot(window->surface()->grab(), path)) {
        out() << "saved " << path << '\n';
        out().flush();
        QCoreApplication::exit(0);
    } else {
        err() << "cannot save " << path << '\n';
        err().flush();
        QCoreApplication::exit(1);
    }
}

} // namespace

bool saveScreenshot(const QPixmap &picture, const QString &path, QString *error)
{
    // Encoded whole in memory, then written through the one writer: never into a FIFO or a
    // device, and a failed write leaves the old file whole.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter encoder(&buffer, QFileInfo(path).suffix().toLower().toLatin1());
    if (!encoder.write(picture.toImage()))
        return setError(error, translateText("无法写入 %1: %2").arg(QDir::toNativeSeparators(path), encoder.errorString()));
    return writeFileAtomically(path, bytes, error);
}

bool runtimeNeedsNoWindow(const QStringList &args)
{
    if (args.contains(QStringLiteral("--check")))
        return true;
    // The other words are read as they stand: one the parser cannot read starts the window.
    QCommandLineParser parser;
    describeCommandLine(parser);
    for (int i = 1; i < args.size(); ++i) {
        if (asksForHelpOrVersion(parser, args.at(i)))
            return true;
    }
    return false;
}

void nameApplicationAfter(const QString &appName)
{
    QCoreApplication::setApplicationName(applicationFileName(appName));
}

int runRuntime(QApplication &app, const QStringList &args, const QList<QByteArray> &words)
{
    initResources();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QCoreApplication::setOrganizationName(QStringLiteral("Vantelo"));
    QCoreApplication::setApplicationVersion(QStringLiteral("0.10.6"));
    // Asked from a shell or a build script: the answer, and nothing is loaded or shown.
    QCommandLineParser commandLine;
    describeCommandLine(commandLine);
    answerHelpOrVersion(commandLine, args, QStringLiteral("Vantelo Runtime"));

    removeLeftPrivateSettingsFolders();
    // Qt's own dialogs' settings before the project picker reads them; the Runtime's own once
    // the project has named the application.
    QStringList refused = avoidIrregularSettingsFiles(SettingsFiles::QtDialogs);
    // The Runtime reads the kit settings but never creates or writes them.
    SableQt::SableConfig *config = SableQt::SableConfig::instance();
    const QString configFile = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                               + QStringLiteral("/Vantelo/sable.json");
    // In a folder whose name is not what its text says (named as refused above), nothing.
    const bool configNamed = checkEnvironmentPath(configFile, nullptr);
    QStringList refusedKitSettings;
    if (configNamed && isIrregularSettingsFile(configFile))
        refusedKitSettings.append(configFile);
    if (configNamed && QFileInfo::exists(configFile)) {
        config->setFileName(configFile);
        config->load();
    }
    SableQt::ThemeManager::instance()->setTheme(config->themeMode());
    SableQt::ThemeManager::instance()->setAccentColor(config->themeColor());

    QString projectPath;
    // A project named by a word whose text is not its bytes, or beside a program whose
    // folder is, would be another file than the one meant: refused, never opened.
    QString pathError;
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i).endsWith(QLatin1String(".orvp"), Qt::CaseInsensitive)) {
            projectPath = args.at(i);
            if (words.size() == args.size())
                checkPathBytes(projectPath, words.at(i), &pathError);
            break;
        }
    }
    QString localProject;
    if (projectPath.isEmpty()) {
        localProject = findBundledProject(&pathError);
        projectPath = localProject;
    }
    // Only an exported project's own appearance counts; a project named or picked runs
    // with the user's settings.
    const QString localFolder = localProject.isEmpty() ? QString() : QFileInfo(localProject).absolutePath();
    QString language;
    if (!localProject.isEmpty())
        language = readAppearanceLanguage(localFolder);
    if (language.isEmpty())
        language = config->localeName();
    installLanguage(&app, language);
    installContextMenuKeys(&app);
    if (!localProject.isEmpty())
        applyAppearance(localFolder);

    const QString themeWord = optionValue(args, QStringLiteral("--theme"));
    if (themeWord == QLatin1String("dark"))
        SableQt::ThemeManager::instance()->setTheme(SableQt::Theme::Dark);
    else if (themeWord == QLatin1String("light"))
        SableQt::ThemeManager::instance()->setTheme(SableQt::Theme::Light);
    const QString screenshotPath = optionValue(args, QStringLiteral("--screenshot"));
    const bool check = args.contains(QStringLiteral("--check"));

    // A project that cannot be taken: said on standard error under --check, else in a box.
    const auto refuseProject = [check](const QString &why) {
        if (check) {
            err() << why << '\n';
            err().flush();
        } else {
            SableQt::MessageBox box(QCoreApplication::translate("vtl", "无法加载工程"), why, nullptr);
            box.hideCancelButton();
            box.exec();
        }
        return 1;
    };
    if (!pathError.isEmpty())
        return refuseProject(pathError);
    // Said once: where the picker is the first thing shown, in it.
    QStringList said;
    if (projectPath.isEmpty()) {
        if (check) {
            err() << "no project.orvp found" << '\n';
            err().flush();
            return 1;
        }
        said = refused + refusedKitSettings;
        for (const QString &path : said)
            err() << settingsFileRefusal(path) << '\n';
        err().flush();
        projectPath = pickProject(said);
        if (projectPath.isEmpty())
            return 0;
    }

    // Before the memory left is read: the window's first paint takes these threads anyway.
    if (!check)
        startPaintThreads();
    Project project;
    QString error;
    if (!loadProjectFile(projectPath, project, &error)
        || !pageFitsInMemory(project.widgets, PageBuilder::Runtime, &error,
                             QSize(project.canvasWidth, project.canvasHeight), project.baseDirectory()))
        return refuseProject(error);

    nameApplicationAfter(project.appName);
    refused += avoidIrregularSettingsFiles() + refusedKitSettings;
    refused.removeDuplicates();
    for (const QString &path : said)
        refused.removeAll(path);
    for (const QString &path : refused)
        err() << settingsFileRefusal(path) << '\n';
    err().flush();
    int exitCode = 0;
    {
        // The operator's window shows first, and its page is made under the long-task box.
        PlayerWindow window(project, nullptr, !check, check ? PlayerWindow::PageStart::Now : PlayerWindow::PageStart::Later);
        if (!project.icon.isEmpty())
            QGuiApplication::setWindowIcon(window.windowIcon());
        if (check) {
            out() << "ok: " << project.appName << '\n';
            out().flush();
            return 0;
        }
        window.show();
        showSettingsFileRefusals(&window, refused);
        QString why;
        if (!window.startPage(&why))
            return why.isEmpty() ? 0 : refuseProject(why);
        if (!screenshotPath.isEmpty()) {
            QTimer::singleShot(1000, &window, [&window, screenshotPath] { saveScreenshotLater(&window, screenshotPath); });
        }
        exitCode = QApplication::exec();
    }
    return exitCode;
}

} // namespace vtl
