#pragma once

#include "core/common/message.h"
#include "core/parsing/parser.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace vtl {

// How much the project check looks at; chosen by the entry point.
enum class ProjectCheckMode {
    Load = 0,   // opening to run or export, pasting
    Strict = 1, // writing an export, applying an AI proposal
    Edit = 2,   // the designer's open and save: type-level checks only
};

// One project in memory. A plain value: every member is implicitly shared.
class Project
{
public:
    Project();

    QString appName;
    QString icon;
    int canvasWidth = 1200;
    int canvasHeight = 800;
    int gridSize = 10;
    QJsonArray widgets;
    QJsonObject serial;
    QJsonObject bitProfiles;
    QJsonObject logic;
    QJsonObject frameTemplates;
    QJsonObject enumTables;
    // Absolute path of the file the project came from; never written to the file.
    QString filePath;
    // Sub-channels a running preview reported, per connection card id, oldest first; the
    // connection choosers offer them. Never written to the file.
    QHash<QString, QStringList> observedEndpoints;
    // The last message each connection received as text in a running preview. Memory only.
    QHash<QString, Message> observedTextSamples;

    static QJsonObject defaultSerial();

    static Project fromJson(const QJsonObject &root);
    QJsonObject toJson() const;

    QString baseDirectory() const;
    // Remembers a reported sub-channel: an empty card id or a known sub-channel changes
    // nothing, and a card keeps its 16 latest.
    void addObservedEndpoint(const QString &cardId, const QString &endpoint);
    QString iconPath() const;

    static bool loadFile(const QString &path, Project &target, QString *error, bool forEditing);
    static bool loadFromJson(const QJsonObject &root, Project &target, QString *error, bool fragment);
    static bool loadFromFileJson(const QJsonObject &root, Project *target, QString *error);
    static bool applyJsonPatch(const QJsonObject &root, QString *error, bool fragment, Project *target);

    bool save(const QString &path, QString *error) const;
    bool saveForExport(const QString &path, QString *error) const;

    // Checks (and upgrades in place) a root object before it becomes a project.
    static bool validateJson(QJsonObject &root, QString *error, bool fragment, ProjectCheckMode mode);

    // Receive formats: the project default and a connection card's effective one.
    LinkParser::Format serialParserFormat() const;
    QString serialParseMode() const;
    QJsonObject serialParserConfig() const;
    LinkParser::Format cardParserFormat(const QJsonObject &cardProperties) const;
    QStringList cardReceiveTemplateIds(const QJsonObject &cardProperties) const;
    QString cardReceiveTemplateId(const QJsonObject &cardProperties) const;

    void renameDataPoint(const QString &oldName, const QString &newName);
    void renameDataPointGroup(const QString &oldGroup, const QString &newGroup);
    // Carries what changed altered relative to base over to this project: serial settings
    // and frame templates member by member, existing widgets by id and existing data points
    // by name. Nothing else of the project is taken over.
    void mergeChanges(const Project &base, const Project &changed);

    // fromJson of a root that validateJson accepted, whose widgets are in memory form.
    static Project fromCheckedJson(const QJsonObject &root);

private:
    bool saveChecked(const QString &path, QString *error, ProjectCheckMode mode) const;
};

bool loadProjectFile(const QString &path, Project &target, QString *error);
bool loadProjectFileForEditing(const QString &path, Project &target, QString *error);
bool writeProjectFile(const QString &path, const QJsonObject &root, QString *error);

// Label of a card's Modbus receive mode, shown next to the card in connection choosers.
QString cardModbusModeLabel(const QJsonObject &card, const Project &project);

// Converts widgets between the memory form and the file form (forSave) of send settings.
QJsonArray normalizeWidgetTree(const QJsonArray &widgets, bool forSave);
// Trims point group names.
QJsonObject normalizeLogic(const QJsonObject &logic);

} // namespace vtl
