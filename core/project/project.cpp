/*
 * Turns a JSON root into a project value and back, and puts validateJson between incoming JSON and
 * a live project. The loading and patching entry points copy the root, check the copy in a mode of
 * their own and replace the target only after it passed, so a refused root leaves the target as it
 * was. Saving sends toJson's result through the same check before writeProjectFile sees it.
 * fromJson alone builds a project without that check.
 */
#include "core/project/project.h"

#include "core/project/formatversion.h"

#include <QDir>
#include <QFileInfo>

namespace vtl {

namespace {

// Replaces target by the project built from a checked root, keeping where the
// target lives: relative paths (icon, images, DBC, point maps) still resolve
// against the same folder after an in-memory reload.
void replaceKeepingLocation(Project &target, const QJsonObject &checkedRoot)
{
    // Copied out first because the assignment below replaces every member. The observed endpoints
    // and text samples are not carried over, so they start empty after a reload.
    const QString filePath = target.filePath;
    target = Project::fromCheckedJson(checkedRoot);
    target.filePath = filePath;
}

// Reads leniently: a missing or wrongly typed member becomes a default or an empty value, never an
// error. Refusing bad input is the task of validateJson.
Project fromRoot(const QJsonObject &root, bool widgetsInMemoryForm)
{
    Project p;
    const QJsonValue name = root.value(QLatin1String("appName"));
    // Without a text here the constructor's default name stays; an empty text is taken as given.
    if (name.isString())
        p.appName = name.toString();
    p.icon = root.value(QLatin1String("icon")).toString();

    const QJsonObject canvas = root.value(QLatin1String("canvas")).toObject();
    // toInt also falls back for a number that is not whole: a width of 1200.5 gives 1200.
    p.canvasWidth = canvas.value(QLatin1String("width")).toInt(1200);
    p.canvasHeight = canvas.value(QLatin1String("height")).toInt(800);
    p.gridSize = canvas.value(QLatin1String("gridSize")).toInt(10);

    const QJsonArray widgets = root.value(QLatin1String("widgets")).toArray();
    p.widgets = widgetsInMemoryForm ? widgets : normalizeWidgetTree(widgets, false);
    p.logic = normalizeLogic(root.value(QLatin1String("logic")).toObject());
    p.bitProfiles = root.value(QLatin1String("bitProfiles")).toObject();
    p.frameTemplates = root.value(QLatin1String("frameTemplates")).toObject();
    p.enumTables = root.value(QLatin1String("enumTables")).toObject();

    // Laid over the constructor's defaults member by member: a root with only baudRate 9600 keeps
    // dataBits 8 and the line parser. The merge is one level deep, so a given parserConfig
    // replaces the default one whole, separator included.
    const QJsonObject serial = root.value(QLatin1String("serial")).toObject();
    for (auto it = serial.begin(); it != serial.end(); ++it)
        p.serial.insert(it.key(), it.value());
    return p;
}

} // namespace

Project::Project()
    : appName(QStringLiteral("上位机"))
    , serial(defaultSerial())
{
}

QJsonObject Project::defaultSerial()
{
    return QJsonObject{
        {QStringLiteral("baudRate"), 115200},
        {QStringLiteral("dataBits"), 8},
        {QStringLiteral("parity"), QStringLiteral("None")},
        {QStringLiteral("stopBits"), 1},
        {QStringLiteral("parser"), QStringLiteral("line")},
        {QStringLiteral("parserConfig"), QJsonObject{{QStringLiteral("separator"), QStringLiteral(",")}}},
    };
}

Project Project::fromJson(const QJsonObject &root)
{
    return fromRoot(root, false);
}

Project Project::fromCheckedJson(const QJsonObject &root)
{
    // The check hands its widgets back in memory form already; normalising them again
    // would change nothing.
    return fromRoot(root, true);
}

QJsonObject Project::toJson() const
{
    QJsonObject root;
    // Worked out from the content at each call; the version of the opened file is not kept in the
    // project.
    root.insert(QLatin1String("version"), requiredFormatVersion(widgets, logic, frameTemplates, enumTables));
    root.insert(QLatin1String("appName"), appName);
    root.insert(QLatin1String("canvas"), QJsonObject{
                                             {QStringLiteral("width"), canvasWidth},
                                             {QStringLiteral("height"), canvasHeight},
                                             {QStringLiteral("gridSize"), gridSize},
                                         });
    root.insert(QLatin1String("widgets"), normalizeWidgetTree(widgets, true));
    root.insert(QLatin1String("serial"), serial);
    // Empty sections get no key. fromRoot reads a missing key as the same empty object, so nothing
    // is lost.
    if (!logic.isEmpty())
        root.insert(QLatin1String("logic"), normalizeLogic(logic));
    if (!frameTemplates.isEmpty())
        root.insert(QLatin1String("frameTemplates"), frameTemplates);
    if (!enumTables.isEmpty())
        root.insert(QLatin1String("enumTables"), enumTables);
    if (!bitProfiles.isEmpty())
        root.insert(QLatin1String("bitProfiles"), bitProfiles);
    if (!icon.isEmpty())
        root.insert(QLatin1String("icon"), icon);
    return root;
}

void Project::addObservedEndpoint(const QString &cardId, const QString &endpoint)
{
    constexpr qsizetype kKept = 16;
    if (cardId.isEmpty())
        return;
    // operator[] creates the card's list on its first report; the reference makes the changes
    // below act on the stored list.
    QStringList &seen = observedEndpoints[cardId];
    // A repeated endpoint keeps its place, so the order is that of first reports, not of latest
    // ones.
    if (seen.contains(endpoint))
        return;
    // Dropping the oldest before the append keeps the list within the limit: with 16 known, a new
    // one removes the first and the size is 16 again.
    if (seen.size() >= kKept)
        seen.removeFirst();
    seen.append(endpoint);
}

QString Project::baseDirectory() const
{
    // A project without a file resolves its relative paths against the working directory.
    if (filePath.isEmpty())
        return QDir::currentPath();
    return QFileInfo(filePath).absolutePath();
}

QString Project::iconPath() const
{
    if (icon.isEmpty())
        return QString();
    if (!QFileInfo(icon).isRelative())
        return icon;
    return QDir::cleanPath(QDir(baseDirectory()).absoluteFilePath(icon));
}

bool Project::loadFromJson(const QJsonObject &root, Project &target, QString *error, bool fragment)
{
    QJsonObject checked = root;
    if (!validateJson(checked, error, fragment, ProjectCheckMode::Load))
        return false;
    replaceKeepingLocation(target, checked);
    return true;
}

bool Project::loadFromFileJson(const QJsonObject &root, Project *target, QString *error)
{
    // The check may rewrite its argument, so it gets a copy of the const root.
    QJsonObject checked = root;
    if (!validateJson(checked, error, false, ProjectCheckMode::Edit))
        return false;
    // A null target makes the call a pure check.
    if (target)
        replaceKeepingLocation(*target, checked);
    return true;
}

bool Project::applyJsonPatch(const QJsonObject &root, QString *error, bool fragment, Project *target)
{
    QJsonObject checked = root;
    if (!validateJson(checked, error, fragment, ProjectCheckMode::Strict))
        return false;
    if (target)
        replaceKeepingLocation(*target, checked);
    return true;
}

bool Project::save(const QString &path, QString *error) const
{
    return saveChecked(path, error, ProjectCheckMode::Edit);
}

bool Project::saveForExport(const QString &path, QString *error) const
{
    return saveChecked(path, error, ProjectCheckMode::Strict);
}

bool Project::saveChecked(const QString &path, QString *error, ProjectCheckMode mode) const
{
    const QJsonObject root = toJson();
    // The check may turn the widgets of this copy into memory form, while root keeps the file form
    // for writing.
    QJsonObject checked = root;
    if (!validateJson(checked, error, false, mode))
        return false;
    // Written as the next opening reads it: what the check brings up to date in its copy (an
    // input in an older form) goes into the file now, so that a save after opening the file
    // writes the same bytes. The check hands its widgets back in memory form.
    if (checked.value(QLatin1String("widgets")) == QJsonValue(widgets))
        return writeProjectFile(path, root, error);
    // The detour through a project puts the upgraded widgets into file form and works out the
    // version anew from them.
    return writeProjectFile(path, fromCheckedJson(checked).toJson(), error);
}

} // namespace vtl
