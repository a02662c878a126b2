/*
 * Writes a project's Modbus device points to a point-map file, and records the path of such a file
 * on a connection card. exportModbusPoints gathers the distinct combinations of card, endpoint and
 * slave, has the user pick one when there are several, builds a map from them and hands it to
 * saveModbusMapFile. Saving and assigning are separate steps: an export leaves the project as it
 * is, and assignCardModbusMapFile is for callers that also want the card to name the file.
 */
#include "studio/mapdialogs/modbusmapdialogs.h"

#include "comm/modbus/modbusmapbinding.h"
#include "core/can/tcptarget.h"
#include "core/i18n/translator.h"
#include "core/project/datapoints.h"
#include "core/project/project.h"
#include "gui/appdialog.h"
#include "gui/dialoghelpers.h"
#include "gui/savetarget.h"
#include "kit/components/basic/label.h"
#include "kit/components/edit/combobox.h"
#include "studio/studioshared.h"
#include "studio/workspace/logicjson.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QPointer>
#include <QVBoxLayout>

#include <set>
#include <tuple>

namespace vtl {

namespace {

// One exportable route; ordered by card id, endpoint, then slave.
struct ModbusExportRoute
{
    int slave = 1;
    QString endpoint;
    QString cardId;

    // The std::set in exportModbusPoints sorts by this and drops duplicates by it: two points with
    // the same card, endpoint and slave give one route. A field left out here would merge routes
    // that differ only in that field.
    bool operator<(const ModbusExportRoute &o) const
    {
        return std::tie(cardId, endpoint, slave) < std::tie(o.cardId, o.endpoint, o.slave);
    }
};

// Asks which route to export when there are several; nothing when cancelled.
std::optional<ModbusExportRoute> chooseExportRoute(const QList<ModbusExportRoute> &routes, const DataRoute &shown,
                                                   QWidget *parent)
{
    QPointer<AppDialog> dialog = new AppDialog(translateText("选择导出的连接与从站"), dialogParentWindow(parent));
    dialog->setObjectName(QStringLiteral("modbusExportRouteDialog"));
    dialog->setContentSize(QSize(560, 240));
    auto *combo = new SableQt::ComboBox(dialog->widget());
    combo->setObjectName(QStringLiteral("modbusExportRoute"));
    // The first route on the shown card and endpoint is preselected, else the first on the same
    // card, else the first entry. The slave plays no part: with slaves 1 and 3 on the shown
    // endpoint, slave 1 is preselected.
    int exact = -1;
    int sameCard = -1;
    for (int i = 0; i < routes.size(); ++i) {
        const ModbusExportRoute &r = routes.at(i);
        QString connection = r.cardId.isEmpty() ? translateText("自动连接") : r.cardId;
        if (!r.endpoint.isEmpty())
            connection += QStringLiteral(" · ") + r.endpoint;
        combo->addItem(translateText("%1 · 从站 %2").arg(connection, QString::number(r.slave)));
        if (exact < 0 && r.cardId == shown.cardId && r.endpoint == shown.endpoint)
            exact = i;
        if (sameCard < 0 && r.cardId == shown.cardId)
            sameCard = i;
    }
    combo->setCurrentIndex(exact >= 0 ? exact : sameCard >= 0 ? sameCard : 0);
    dialog->viewLayout()->addWidget(combo);
    dialog->viewLayout()->addStretch(1);
    // exec runs its own event loop, in which the dialog can be deleted together with its parent.
    // The QPointer is then null, so combo must not be touched unless this test has passed.
    const bool accepted = dialog->exec() == QDialog::Accepted && dialog;
    const int index = combo && accepted ? combo->currentIndex() : -1;
    delete dialog;
    if (!accepted || index < 0)
        return std::nullopt;
    return routes.at(index);
}

} // namespace

bool exportModbusPoints(const Project &project, const DataRoute &route, QWidget *parent)
{
    const QString title = translateText("导出 Modbus 点表…");
    const QJsonObject root = projectRoot(project);
    std::set<ModbusExportRoute> found;
    // Remembers the slave of each card, so that a card with many points that name none is looked
    // up once.
    QHash<QString, int> cardSlaves;
    for (const QJsonValue &value : project.logic.value(QLatin1String("points")).toArray()) {
        const QJsonObject point = value.toObject();
        const QJsonObject binding = point.value(QLatin1String("binding")).toObject();
        if (!isDevicePoint(point) || binding.value(QLatin1String("parseMode")).toString() != QLatin1String("Modbus"))
            continue;
        ModbusExportRoute r;
        r.cardId = binding.value(QLatin1String("sourceCardId")).toString();
        r.endpoint = binding.value(QLatin1String("sourceEndpoint")).toString();
        // -1 means that the point names no slave and follows its card. On a card set to slave 5, a
        // point naming 5 and a point naming none therefore end up in the same route.
        const int own = bindingSlaveFilter(binding, -1);
        if (own != -1) {
            r.slave = own;
        } else {
            if (!cardSlaves.contains(r.cardId))
                cardSlaves.insert(r.cardId, cardModbusSlaveAddress(root, r.cardId));
            r.slave = cardSlaves.value(r.cardId);
        }
        found.insert(r);
    }
    if (found.empty()) {
        showModbusMapNotice(parent, title, translateText("工程中还没有可导出的 Modbus 设备数据点。"));
        return false;
    }
    const QList<ModbusExportRoute> routes(found.begin(), found.end());
    ModbusExportRoute chosen = routes.first();
    if (routes.size() > 1) {
        const std::optional<ModbusExportRoute> picked = chooseExportRoute(routes, route, parent);
        if (!picked)
            return false;
        chosen = *picked;
    }
    QString error;
    const std::optional<ModbusMap> map =
        modbusMapFromPoints(root, DataRoute{chosen.cardId, chosen.endpoint}, &error, chosen.slave);
    if (!map) {
        showModbusMapNotice(parent, title, error);
        return false;
    }
    return !saveModbusMapFile(*map, project.baseDirectory(), parent, true).isEmpty();
}

QString saveModbusMapFile(const ModbusMap &map, const QString &folder, QWidget *parent, bool allowCsv)
{
    const QString caption = allowCsv ? translateText("导出 Modbus 点表…") : translateText("另存为标准点表 (.mbmap.json)…");
    const QString jsonFilter = translateText("Vantelo Modbus 点表 (*.mbmap.json)");
    const QString csvFilter = translateText("CSV 点表 (*.csv)");
    QString selected = jsonFilter;
    const QString answer = mapFileDialogs().saveFile(
        parent, caption, folder, allowCsv ? jsonFilter + QStringLiteral(";;") + csvFilter : jsonFilter, &selected);
    if (answer.isEmpty())
        return QString();
    const auto endsWith = [](const QString &path, const char *ending) {
        return path.endsWith(QLatin1String(ending), Qt::CaseInsensitive);
    };
    // An ending typed by the user beats the chosen filter: "a.csv" is written as CSV and "a.json"
    // as JSON whichever filter is set. Only a name with neither ending follows the filter.
    const bool csv = allowCsv
                     && (endsWith(answer, ".csv") || (!endsWith(answer, ".json") && selected == csvFilter));
    QString path = answer;
    const char *ending = csv ? ".csv" : ".mbmap.json";
    // "plant.json" loses its five characters ".json" and becomes "plant.mbmap.json", "plant" just
    // gets the ending, and "plant.mbmap.json" stays as it is.
    if (!endsWith(path, ending)) {
        if (!csv && endsWith(path, ".json"))
            path.chop(5);
        path += QLatin1String(ending);
    }
    // The changed ending can make this another file than the one the file dialog returned, so both
    // names are passed on before anything is written.
    if (!confirmFinalSaveTarget(answer, path, parent))
        return QString();
    QString error;
    const bool saved = csv ? map.saveCsv(path, &error) : map.saveJson(path, &error);
    if (!saved) {
        showModbusMapNotice(parent, caption, error);
        return QString();
    }
    return path;
}

// Without an endpoint the path goes into the card's own property; with one, into the matching
// entry of tcpTargets. It is stored relative to the project's folder. The result is false when no
// target has that endpoint.
bool assignCardModbusMapFile(Project &project, const QJsonObject &card, const DataRoute &route,
                             const QString &path)
{
    const QJsonObject properties = card.value(QLatin1String("properties")).toObject();
    const QString relative = QDir(project.baseDirectory()).relativeFilePath(path);
    QString key = QStringLiteral("modbusMapFile");
    QJsonValue newValue = relative;
    if (!route.endpoint.isEmpty()) {
        // The index found among the parsed targets is used on the raw JSON array below, so both
        // must list the same targets in the same order.
        const QList<TcpTarget> targets = readTcpTargets(properties);
        int index = -1;
        for (int i = 0; i < targets.size(); ++i) {
            if (targets.at(i).endpointText() == route.endpoint) {
                index = i;
                break;
            }
        }
        if (index < 0)
            return false;
        key = QStringLiteral("tcpTargets");
        QJsonArray array = properties.value(key).toArray();
        QJsonObject entry = array.at(index).toObject();
        entry.insert(QStringLiteral("modbusMapFile"), relative);
        array.replace(index, entry);
        newValue = array;
    }
    // The old value comes from the caller's copy of the card, which can be older than
    // project.widgets. The import dialog takes a false result as a sign that the project has
    // changed.
    return replaceWidgetProperty(project.widgets, route.cardId, card.value(QLatin1String("type")).toString(), key,
                                 properties.value(key), newValue);
}

void showModbusMapNotice(QWidget *parent, const QString &title, const QString &text)
{
    QPointer<AppDialog> dialog = new AppDialog(title, dialogParentWindow(parent));
    dialog->setObjectName(QStringLiteral("modbusMapNotice"));
    dialog->setContentSize(QSize(480, 240));
    auto *label = new SableQt::BodyLabel(dialog->widget());
    label->setObjectName(QStringLiteral("modbusMapNoticeText"));
    // Plain text keeps a message with angle brackets in it from being rendered as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(text);
    dialog->viewLayout()->addWidget(label);
    dialog->viewLayout()->addStretch(1);
    dialog->hideCancelButton();
    dialog->exec();
    delete dialog;
}

} // namespace vtl
