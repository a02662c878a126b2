/*
 * Checks a project's JSON root in a fixed chain of stages and brings its widgets up to date on the
 * way. The stages share the fields of one CheckRun: early ones fill in the version, the scratch
 * project, the widget list with its flat index and the logic, and later ones read them, so the
 * order in run matters. The first failing stage leaves its message and ends the run. A run that
 * passes writes back nothing but the widgets, in memory form and with old routes and input ids
 * upgraded. Edit mode takes the same path but leaves before the device point, binding and
 * reference stages.
 */
#include "core/project/project.h"

#include "core/catalog/bitprofile.h"
#include "core/common/errortext.h"
#include "core/i18n/translator.h"
#include "core/parsing/parserfactory.h"
#include "core/project/connectionrouting.h"
#include "core/project/datapoints.h"
#include "core/project/formatversion.h"
#include "core/project/frametemplates.h"
#include "core/project/jsonread.h"
#include "core/project/legacyupgrade.h"
#include "core/project/logicchecks.h"
#include "core/project/modbuschecks.h"
#include "core/project/valuemaps.h"
#include "core/project/widgetreferences.h"
#include "core/project/widgetsettingchecks.h"
#include "core/project/widgettreechecks.h"
#include "core/project/widgetwalk.h"

#include <QSet>
#include <cmath>

namespace vtl {

namespace {

using jsonread::k;

// The working state of one check run. Each stage returns false with one message;
// only the final stage writes back into the root object. The widget tree is walked once
// into entries (again only when an upgrade rewrote it); every scan goes through them.
class CheckRun
{
public:
    CheckRun(QJsonObject &root, bool fragment, ProjectCheckMode mode)
        : m_root(root)
        , m_fragment(fragment)
        , m_mode(mode)
    {
    }

    bool run();
    const QString &error() const { return m_error; }

private:
    // Returns false so that a stage can report and leave in one statement, also in the form
    // message.isEmpty() || fail(message).
    bool fail(const QString &message)
    {
        m_error = message;
        return false;
    }
    bool editMode() const { return m_mode == ProjectCheckMode::Edit; }
    // Compares texts for equality and knows no order, so a caller has to list each version it
    // means.
    bool versionIn(std::initializer_list<const char *> versions) const
    {
        for (const char *v : versions) {
            if (m_version == QLatin1String(v))
                return true;
        }
        return false;
    }

    bool checkRootFieldTypes();
    bool checkVersion();
    bool checkAppName();
    bool checkBitProfiles();
    bool checkCanvas();
    bool checkSerial();
    bool checkFrameTemplateSection();
    bool checkWidgets();
    void upgradeLegacyRouteSection();
    bool checkS7Version();
    bool checkRouteVersion();
    bool readLogicAndEnumTables();
    bool checkVersion15();
    bool checkVersion14();
    bool checkEnumTables();
    bool checkLogicIsObject();
    bool checkVersion13();
    bool checkPointGroups();
    bool checkLogic();
    bool checkRules();
    void migrateInputIds();
    bool checkDevicePoints();
    bool checkWidgetBindingSection();
    bool checkReferences();
    void storeWidgets();
    // Has to follow every change of m_widgets; otherwise the later scans would read entries of the
    // tree before the change.
    void reindex() { m_entries = indexWidgets(m_widgets); }

    // The caller's own object, which must outlive the run.
    QJsonObject &m_root;
    const bool m_fragment;
    const ProjectCheckMode m_mode;
    QString m_error;

    QString m_version;
    // Only carries the frame templates and serial settings to the checks and parser lookups that
    // take a Project; it is never handed out.
    Project m_scratch;
    LinkParser::Format m_defaultFormat;
    QJsonArray m_widgets;
    // The widgets of m_widgets in walk order; from the device point stage on, followed by the
    // points' pseudo widgets (the reference check's items).
    WidgetEntries m_entries;
    // Also the index of the first pseudo widget, once checkDevicePoints has appended them.
    qsizetype m_widgetCount = 0; // entries that are widgets
    QJsonObject m_logic;
    QJsonObject m_enumTables;
    QSet<QString> m_pointNames;
    QJsonArray m_routeCards; // connectionCardsOnly of the items, once they are complete
};

bool CheckRun::run()
{
    // The frame template stage comes before the widgets because their checks read the templates
    // and serial settings it puts into m_scratch.
    if (!checkRootFieldTypes() || !checkVersion() || !checkAppName() || !checkBitProfiles() || !checkCanvas()
        || !checkSerial() || !checkFrameTemplateSection() || !checkWidgets())
        return false;
    // Upgrading before checkRouteVersion means that the version rule judges the routes as they are
    // after the upgrade.
    upgradeLegacyRouteSection();
    if (!checkS7Version() || !checkRouteVersion() || !readLogicAndEnumTables() || !checkVersion15()
        || !checkVersion14() || !checkEnumTables() || !checkLogicIsObject() || !checkVersion13()
        || !checkPointGroups() || !checkLogic())
        return false;
    // Collected once the logic has passed; the input id migration and the binding checks both need
    // the names.
    const QStringList names = dataPointNames(m_logic, false);
    m_pointNames = QSet<QString>(names.begin(), names.end());
    if (!checkRules())
        return false;
    migrateInputIds();
    // The designer's open and save end here, with the widgets normalised and upgraded all the
    // same.
    if (editMode()) {
        storeWidgets();
        return true;
    }
    if (!checkDevicePoints() || !checkWidgetBindingSection() || !checkReferences())
        return false;
    storeWidgets();
    return true;
}

bool CheckRun::checkRootFieldTypes()
{
    return !editMode()
        || checkJsonFieldTypes(m_root, JsonType::String, {QStringLiteral("version"), QStringLiteral("icon")},
                               QStringLiteral("ORVP"), &m_error);
}

bool CheckRun::checkVersion()
{
    const QJsonValue version = m_root.value(k("version"));
    // A missing version counts as 1.0, the version that allows the fewest features. So does one
    // that is not text: in Load mode the number 1.5 reads as "1.0", and a project with a logic
    // section is then refused.
    m_version = version.isString() ? version.toString() : QStringLiteral("1.0");
    if (!versionIn({"1.0", "1.1", "1.2", "1.3", "1.4", "1.5"}))
        return fail(translateText("不支持的项目版本"));
    return true;
}

bool CheckRun::checkAppName()
{
    // An absent name passes, since fromRoot falls back to the default; an explicit null is
    // refused.
    if (m_root.contains(k("appName")) && !m_root.value(k("appName")).isString())
        return fail(translateText("应用名称必须是文本"));
    return true;
}

bool CheckRun::checkBitProfiles()
{
    if (m_root.contains(k("bitProfiles")) && !m_root.value(k("bitProfiles")).isObject())
        return fail(translateText("bitProfiles 必须是对象"));
    // The vtl:: prefix is needed because the member function of the same name hides the free one.
    // A missing section is checked as an empty object.
    const QString message = vtl::checkBitProfiles(m_root.value(k("bitProfiles")).toObject());
    return message.isEmpty() || fail(message);
}

bool CheckRun::checkCanvas()
{
    if (!m_root.contains(k("canvas")))
        return true;
    if (!m_root.value(k("canvas")).isObject())
        return fail(translateText("画布配置必须是对象"));
    const QJsonObject canvas = m_root.value(k("canvas")).toObject();
    // Upper limits, both inclusive of the number given; the lower limit is 1 for all three.
    const struct { const char *key; double limit; } members[] = {{"width", 9999}, {"height", 9999}, {"gridSize", 1000}};
    for (const auto &member : members) {
        if (!canvas.contains(k(member.key)))
            continue;
        const QJsonValue v = canvas.value(k(member.key));
        const double d = v.toDouble();
        if (!isWholeNumber(v) || d < 1 || d > member.limit)
            return fail(translateText("无效画布参数: %1").arg(QLatin1String(member.key)));
    }
    return true;
}

bool CheckRun::checkSerial()
{
    if (m_root.contains(k("serial")) && !m_root.value(k("serial")).isObject())
        return fail(translateText("串口配置必须是对象"));
    if (!editMode())
        return true;
    const QJsonObject serial = m_root.value(k("serial")).toObject();
    const QString label = QStringLiteral("serial");
    return checkJsonFieldTypes(serial, JsonType::String, {QStringLiteral("parity"), QStringLiteral("parser")}, label,
                               &m_error)
        && checkJsonFieldTypes(serial, JsonType::Number,
                               {QStringLiteral("baudRate"), QStringLiteral("dataBits"), QStringLiteral("stopBits")},
                               label, &m_error)
        && checkJsonFieldTypes(serial, JsonType::Object, {QStringLiteral("parserConfig")}, label, &m_error);
}

bool CheckRun::checkFrameTemplateSection()
{
    if (m_root.contains(k("frameTemplates")) && !m_root.value(k("frameTemplates")).isObject())
        return fail(translateText("帧格式模板列表必须是对象"));
    m_scratch.frameTemplates = m_root.value(k("frameTemplates")).toObject();
    // Without this key m_scratch keeps the constructor's default settings. Given settings replace
    // them whole, unlike the member by member merge in fromRoot.
    if (m_root.contains(k("serial")))
        m_scratch.serial = m_root.value(k("serial")).toObject();

    QString message = checkFrameTemplates(m_scratch.frameTemplates);
    if (!message.isEmpty())
        return fail(message);
    if (!checkFrameTemplateRef(m_scratch.serial.value(k("receiveFrameTemplateId")), m_scratch.frameTemplates,
                               translateText("工程默认"), &message))
        return fail(message);
    // Kept for the rule, device point and reference stages, which measure against the project's
    // default format.
    m_defaultFormat = m_scratch.serialParserFormat();
    // The parser is dropped at once; creating it is the test that the mode and its configuration
    // fit together.
    if (!createParser(m_defaultFormat.parseMode, m_defaultFormat.parserConfig, &message))
        return fail(message);
    return true;
}

bool CheckRun::checkWidgets()
{
    const QJsonValue widgets = m_root.value(k("widgets"));
    // Bounded first, without recursion, so that no later walk (normalisation
    // included) runs on a tree nested beyond the limit.
    if (!widgets.isUndefined() && (!widgets.isArray() || !widgetTreeDepthWithin(widgets.toArray())))
        return fail(translateText("无效控件树"));
    // Only an absent key ends up here: a JSON null is not undefined and was refused above as no
    // array.
    if (widgets.isUndefined()) {
        m_widgets = {};
        m_entries = {};
        return true;
    }
    QSet<QString> ids;
    // Edit mode checks the raw tree, before normalisation can change what the file holds. The
    // other modes check the normalised entries at the end instead.
    if (editMode() && !checkWidgetTree(widgets, 0, ids, m_scratch, &m_error, true))
        return false;
    m_widgets = normalizeWidgetTree(widgets.toArray(), false);
    reindex();
    ids.clear();
    return editMode() || checkWidgetEntries(m_entries, ids, m_scratch, &m_error, false);
}

void CheckRun::upgradeLegacyRouteSection()
{
    // From 1.2 on, routes are taken as they stand.
    if (!versionIn({"1.0", "1.1"}))
        return;
    bool changed = false;
    // The card ids come from the entries of the tree before the upgrade, which still match
    // m_widgets here.
    m_widgets = upgradeLegacyRoutes(m_widgets, linkCardIds(m_entries), &changed);
    if (changed)
        reindex();
}

bool CheckRun::checkS7Version()
{
    if (m_version == QLatin1String("1.0") && projectUsesS7Features(m_entries))
        return fail(translateText("S7 工程需要使用 1.1 格式"));
    return true;
}

bool CheckRun::checkRouteVersion()
{
    if (versionIn({"1.0", "1.1"}) && usesFormat12Routes(m_entries))
        return fail(translateText("多通道配置需要使用 1.2 格式"));
    return true;
}

bool CheckRun::readLogicAndEnumTables()
{
    // toObject turns a logic of the wrong type into an empty one. The version stages in between
    // then see no logic, and checkLogicIsObject refuses the value itself.
    m_logic = m_root.value(k("logic")).toObject();
    const QJsonValue tables = m_root.value(k("enumTables"));
    if (!tables.isUndefined() && !tables.isObject())
        return fail(translateText("工程枚举表必须是对象"));
    m_enumTables = tables.toObject();
    return true;
}

bool CheckRun::checkVersion15()
{
    // The version stages run from the highest down, so the message names the highest format
    // needed: a 1.0 project using features of both 1.5 and 1.4 is told 1.5.
    if (m_version != QLatin1String("1.5") && usesFormat15Features(m_entries, m_logic))
        return fail(translateText("此工程需要使用 ORVP 1.5 格式"));
    return true;
}

bool CheckRun::checkVersion14()
{
    // A single enum table is enough to need 1.4, whether or not a widget uses it.
    if (!versionIn({"1.4", "1.5"}) && (!m_enumTables.isEmpty() || usesFormat14Features(m_entries, m_logic)))
        return fail(translateText("此工程需要使用 ORVP 1.4 格式"));
    return true;
}

bool CheckRun::checkEnumTables()
{
    for (auto it = m_enumTables.begin(); it != m_enumTables.end(); ++it) {
        const QString name = it.key();
        // The name has to be stored trimmed: "state" passes, "state " is refused.
        if (name.isEmpty() || name != name.trimmed() || !it.value().isString())
            return fail(translateText("枚举表需要有效的名称和映射文本"));
        QString message;
        // The resulting map is ignored; only the message tells whether the text could be read.
        enumMapByValue(it.value().toString(), &message);
        if (!message.isEmpty())
            return fail(name + QStringLiteral(" · ") + message);
    }
    return true;
}

bool CheckRun::checkLogicIsObject()
{
    if (m_root.contains(k("logic")) && !m_root.value(k("logic")).isObject())
        return fail(translateText("工程数据与报警配置必须是对象"));
    return true;
}

bool CheckRun::checkVersion13()
{
    if (!versionIn({"1.0", "1.1", "1.2"}))
        return true;
    // For these versions any logic content or frame template is already too much, even when no
    // widget refers to it.
    if (!m_logic.isEmpty() || !m_scratch.frameTemplates.isEmpty() || usesFormat13WidgetFeatures(m_entries))
        return fail(translateText("此工程需要使用 ORVP 1.3 格式"));
    if (usesFormat13CanSettings(m_entries))
        return fail(translateText("CAN 发送初值或 ZLG 自定义时序需要使用 1.3 格式"));
    return true;
}

bool CheckRun::checkPointGroups()
{
    if (!m_logic.contains(k("dataPointGroups")))
        return true;
    const QJsonValue groups = m_logic.value(k("dataPointGroups"));
    if (!groups.isArray())
        return fail(translateText("工程分类名单必须是字符串列表"));
    QSet<QString> seen;
    for (const QJsonValue &group : groups.toArray()) {
        // Compared after trimming, so "Pump" and "Pump " count as duplicates.
        const QString name = jsonread::text(group).trimmed();
        if (name.isEmpty() || seen.contains(name))
            return fail(translateText("分类名称不能为空或重复"));
        seen.insert(name);
    }
    return true;
}

// The logic section checks (objects in modes Load and Strict, types in Edit) join here.
bool CheckRun::checkLogic()
{
    // Both branches call free functions; the prefix reaches past the member of the same name.
    if (editMode())
        return vtl::checkLogic(m_logic, &m_error);
    const QString problem = checkLogicObjects(m_logic);
    return problem.isEmpty() || fail(problem);
}

// Modes Load and Strict, not for a fragment: the action checks of every automation
// rule join here, each failure given as "联动规则 %1 · %2".
bool CheckRun::checkRules()
{
    if (editMode() || m_fragment)
        return true;
    // A missing list reads as an empty array, so a project without rules passes.
    for (const QJsonValue &value : m_logic.value(k("rules")).toArray()) {
        const QJsonObject rule = value.toObject();
        const QString problem = checkRuleActions(rule, m_logic, m_entries, m_defaultFormat.parseMode);
        if (!problem.isEmpty())
            return fail(translateText("联动规则 %1 · %2").arg(jsonread::text(rule, k("name")), problem));
    }
    return true;
}

void CheckRun::migrateInputIds()
{
    // A fragment keeps its input ids as they are.
    if (m_fragment)
        return;
    QSet<QString> lineEditIds;
    for (const WidgetEntry &widget : std::as_const(m_entries)) {
        if (widget.type == k("LineEdit"))
            lineEditIds.insert(widget.id);
    }
    bool changed = false;
    // Needs m_pointNames, which run fills just before, and entries that match m_widgets.
    m_widgets = migrateLegacyInputIds(m_widgets, m_entries, lineEditIds, m_pointNames, &changed);
    if (changed)
        reindex();
}

// Device points become pseudo widgets {"id": "@point:" + name, "type": "NumericDisplay",
// "binding": the point's binding} for the reference checks.
bool CheckRun::checkDevicePoints()
{
    // Taken before the loop appends anything, so that it counts the real widgets only.
    m_widgetCount = m_entries.size();
    m_routeCards = connectionCardsOnly(m_entries);
    const QJsonArray &routeCards = m_routeCards;
    const QString pseudoType = QStringLiteral("NumericDisplay");
    for (const QJsonValue &value : m_logic.value(k("points")).toArray()) {
        const QJsonObject point = value.toObject();
        // Parameter points and points computed from an expression are not checked as device points
        // and get no pseudo widget.
        if (isParameterPoint(point) || !jsonread::isBlank(jsonread::text(point, k("expression"))))
            continue;
        const QString name = jsonread::text(point, k("name"));
        const QJsonObject binding = point.value(k("binding")).toObject();
        if (!checkCanPrefix(&m_error, binding, name))
            return false;
        // The source is judged against the project's cards only in Strict mode on a whole project;
        // the prefix and Modbus checks around it run for Load and for fragments too.
        if (m_mode == ProjectCheckMode::Strict && !m_fragment) {
            const QString problem = checkPointSource(binding, routeCards, m_defaultFormat.parseMode, true);
            if (!problem.isEmpty())
                return fail(translateText("数据点 %1 · %2").arg(name, problem));
        }
        // The checks read a pseudo widget only through its entry: no JSON object is made.
        WidgetEntry entry = WidgetEntry::bindingOnly(pointReference(name), pseudoType, binding);
        if (!checkModbusBinding(entry, &m_error))
            return false;
        m_entries.append(std::move(entry));
    }
    // The pseudo widgets are no cards: the cards of the items are those of the widgets,
    // save the placeholder that connectionCardsOnly gives a list without any card.
    if (m_routeCards.isEmpty() && !m_entries.isEmpty())
        m_routeCards = connectionCardsOnly(m_entries);
    return true;
}

bool CheckRun::checkWidgetBindingSection()
{
    BindingCheckContext context;
    context.enumTables = m_enumTables;
    context.pointNames = m_pointNames;
    context.fragment = m_fragment;
    context.strict = m_mode == ProjectCheckMode::Strict;
    // Failures land directly in m_error, which is why the loop returns false without calling fail.
    context.error = &m_error;
    // Stops at the widgets: with 5 widgets and 2 device points m_entries holds 7 items, and
    // indexes 0 to 4 are visited.
    for (qsizetype i = 0; i < m_widgetCount; ++i) {
        if (!checkWidgetBindings(m_entries.at(i), context))
            return false;
    }
    return true;
}

bool CheckRun::checkReferences()
{
    // Runs over widgets and pseudo widgets alike, so it relies on checkDevicePoints having
    // completed both m_entries and m_routeCards.
    if (!checkWidgetReferences(m_entries, m_defaultFormat, m_logic, &m_error, m_fragment,
                               m_mode == ProjectCheckMode::Strict, &m_routeCards))
        return false;
    QString message;
    if (!checkS7Widgets(m_entries, &message, m_fragment, s7WidgetLookup()))
        return fail(message);
    return true;
}

void CheckRun::storeWidgets()
{
    // Writes only on a difference. A root without the key compares as an empty array, so an empty
    // tree does not add one.
    if (m_widgets != m_root.value(k("widgets")).toArray())
        m_root.insert(k("widgets"), m_widgets);
}

} // namespace

// On failure the root is still as the caller gave it, because storing the widgets is the last step
// of a run that passes. On success error is not touched.
bool Project::validateJson(QJsonObject &root, QString *error, bool fragment, ProjectCheckMode mode)
{
    CheckRun run(root, fragment, mode);
    if (run.run())
        return true;
    return setError(error, run.error());
}

} // namespace vtl
