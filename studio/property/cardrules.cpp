// Row rules of the connection cards and data widgets: a data table's record mode, a card's
// receive and Modbus role rows, the source connection check, the CAN monitor, the CAN card
// with its adapter-dependent bit-timing rows, and an observer's receive format row. They
// show, hide, fill and annotate rows; they never write a property.
#include "studio/property/propertyeditor.h"

#include "comm/can/canbackendfactory.h"
#include "core/binding/bindingobject.h"
#include "core/can/canadaptercaps.h"
#include "core/can/canchannel.h"
#include "core/catalog/widgetmeta.h"
#include "core/project/frametemplates.h"
#include "core/project/project.h"
#include "gui/dialoghelpers.h"
#include "kit/components/edit/combobox.h"
#include "runtime/hmi/hmiwidget.h"
#include "studio/designer/canvasitem.h"
#include "studio/property/formrules.h"
#include "studio/property/propertylookups.h"
#include "studio/property/propertywidgets.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSignalBlocker>
#include <QSpinBox>

namespace vtl {

namespace {

// Number of times pointMapLoads had to read a map because it had no cached answer. Passes over an
// unchanged file leave it alone, so comparing cardMapReadCount before and after a pass shows
// whether the cache held.
int g_mapReads = 0;

// Whether a point map loads, by file state (path, modification time, size). Kept apart from
// the binding rows' map, which follows the binding's own file and the form.
bool pointMapLoads(const QString &base, const QString &name)
{
    // Shared by every panel for the life of the process and changed without a lock, so this
    // function has to stay on one thread.
    static QHash<QString, bool> known;
    const QFileInfo file(QDir::isAbsolutePath(name) ? name : QDir(base).filePath(name));
    // The key holds the file's state, so an edited file misses its old entry and is read again. A
    // file of 812 bytes ends its key with "<modification time>/812"; a file that does not exist
    // ends in "-", which caches the failure until the file appears.
    const QString key = file.absoluteFilePath() + QLatin1Char('\n')
                      + (file.exists() ? QString::number(file.lastModified().toMSecsSinceEpoch()) + QLatin1Char('/')
                                             + QString::number(file.size())
                                       : QStringLiteral("-"));
    const auto found = known.constFind(key);
    if (found != known.constEnd())
        return *found;
    ++g_mapReads;
    // Each edit of a map leaves its former state behind as an entry that no longer matches.
    // Dropping the whole table at 64 entries bounds it, at the price of one new read for each map
    // still in use.
    if (known.size() >= 64)
        known.clear();
    // Only success or failure is kept; the loaded map is discarded. A failed load is cached too,
    // so a broken file is not parsed again on each pass.
    const bool loads = loadModbusMapRelative(base, name).has_value();
    known.insert(key, loads);
    return loads;
}

// The channels are the card's standard ones: CAN0, CAN1, … in order, none renamed.
bool standardChannels(const QList<CanChannel> &channels)
{
    // An empty list passes, so the caller tests the count as well. The position matters: CAN0 and
    // CAN1 pass with names "" and "CAN1", while CAN1 followed by CAN0 fails at index 0.
    for (int i = 0; i < channels.size(); ++i) {
        const QString id = QStringLiteral("CAN%1").arg(i);
        const CanChannel &channel = channels.at(i);
        if (channel.id != id || !(channel.name.isEmpty() || channel.name == id))
            return false;
    }
    return true;
}

} // namespace

int cardMapReadCount()
{
    return g_mapReads;
}

// Expects an item to be shown; other types return without a change. The rows follow from two
// answers: is one row recorded per frame or point set, and does it come from project points.
void PropertyEditor::updateDataTableRows()
{
    if (item->typeName() != QLatin1String("DataTable"))
        return;
    // The literal is the stored option value, not display text. Choice editors translate only
    // their labels, so this comparison must stay untranslated.
    const bool rowPerFrame = itemPropertyText(*item, "recordMode") == QStringLiteral("逐行记录");
    // A "points" source left over from an earlier record mode is ignored unless the mode that
    // offers the source is active.
    const bool points = rowPerFrame && itemPropertyText(*item, "recordSource") == QLatin1String("points");
    setRowVisible(QStringLiteral("recordSource"), rowPerFrame);
    setRowVisible(QStringLiteral("recordIntervalMs"), points);
    // The trigger point is only a choice while the interval is 0. With an interval of 500 the row
    // is hidden, and so it is for message sources.
    setRowVisible(QStringLiteral("recordTriggerPoint"),
                  points && propertyNumber(item->property(QStringLiteral("recordIntervalMs"))) == 0);
    setRowVisible(QStringLiteral("sourceCardId"), !points);
    // With points as the source no connection is involved. Passing false hides the sub-channel and
    // problem rows too, even where they still hold text.
    updateConnectionProblems(QStringLiteral("sourceCardId"), QStringLiteral("sourceEndpoint"), !points);
}

void PropertyEditor::updateCardReceiveRows()
{
    const QJsonObject properties = item->properties();
    const auto show = [this](const char *key, bool visible) { setRowVisible(QLatin1String(key), visible); };
    // Receive templates take the place of the default parser, so its row is offered only while no
    // template id is stored.
    show("defaultParser", receiveTemplateIds(properties).isEmpty());
    updateReceiveTemplateGroupRow(QStringLiteral("connection.receiveTemplate"), OneConnection, true);
    setFrameRowsVisible(QStringLiteral("parserConfig."), itemPropertyText(*item, "defaultParser"));

    // The Modbus rows follow the parse mode resolved with the project, not the raw defaultParser
    // text that selects the frame rows above.
    const QString parser = resolveCardParser(project, properties).parseMode;
    const bool modbus = isModbusMode(parser);
    // Only these two modes know a role. A slave role left in the properties has no effect under
    // another parser, because slave also requires slaveCapable.
    const bool slaveCapable = parser == LinkParser::kModeModbus || parser == LinkParser::kModeModbusTcp;
    const bool slave = slaveCapable && itemPropertyText(*item, "modbusRole") == QStringLiteral("从站");
    show("modbusMapFile", modbus);
    show("importModbusMap", modbus);

    // Stays false unless a Modbus slave names a map, so the file system is not touched for other
    // cards.
    bool mapLoads = false;
    const QString mapName = itemPropertyText(*item, "modbusMapFile").trimmed();
    if (modbus && slave && !mapName.isEmpty()) {
        // Read once per file state: the pass runs after every keystroke of every field.
        const QString base = project ? project->baseDirectory()
                                     : (item->widget() ? item->widget()->baseDirectory() : QString());
        mapLoads = pointMapLoads(base, mapName);
    }
    show("applyModbusMapToSlave", modbus && slave && mapLoads);
    show("modbusRole", slaveCapable);
    show("modbusSlave", modbus);
    // Polling period and timeout belong to the asking side. A slave gets the delay, exception and
    // register area rows below instead, while the modbusSlave row stays for both roles.
    show("modbusPeriod", modbus && !slave);
    show("modbusTimeout", modbus && !slave);
    for (const char *key : {"modbusDelay", "modbusExceptions", "slaveCoStart", "slaveCoCount", "slaveDiStart",
                            "slaveDiCount", "slaveHrStart", "slaveHrCount", "slaveIrStart", "slaveIrCount", "slaveInit"})
        show(key, modbus && slave);
}

// For items whose source connection counts in every mode. A data table needs the call in
// updateDataTableRows, which can switch the check off.
void PropertyEditor::updateSourceProblems()
{
    updateConnectionProblems(QStringLiteral("sourceCardId"), QStringLiteral("sourceEndpoint"), true);
}

void PropertyEditor::updateCanRows()
{
    const QString type = item->typeName();
    const auto show = [this](const char *key, bool visible) { setRowVisible(QLatin1String(key), visible); };
    if (type == QLatin1String("CanMonitor")) {
        show("autoScroll", itemPropertyText(*item, "displayMode") == QStringLiteral("滚动日志"));
        const bool autoSave = itemPropertyFlag(*item, "autoSave");
        show("autoSaveRows", autoSave);
        show("autoSaveDirectory", autoSave);
        return;
    }
    if (type != QLatin1String("CanConfigCard"))
        return;

    const QJsonObject properties = item->properties();
    const QJsonValue stored = properties.value(QStringLiteral("canChannels"));
    QString error;
    const QList<CanChannel> channels = parseCanChannels(stored, &error, properties);
    // A value that is no list runs as no channels at all, as an empty list does.
    const bool implicit = stored.toArray().isEmpty();

    // A row that the form does not have yields an empty entry with a null editor, so the lookups
    // here simply skip it.
    if (QWidget *box = rows.value(QStringLiteral("canChannels")).editor) {
        if (auto *preset = box->findChild<SableQt::ComboBox *>(QStringLiteral("canChannelPreset"))) {
            const int count = int(channels.size());
            // Only two or four standard channels, or no stored list, match a preset. Three
            // channels CAN0 to CAN2 are well named but still select "-1".
            const bool standard = implicit || ((count == 2 || count == 4) && standardChannels(channels));
            // Selecting an entry here only reflects the stored channels. Unblocked, it would look
            // like the user picking a preset.
            const QSignalBlocker blocker(preset);
            selectComboValue(preset, standard ? QString::number(count) : QStringLiteral("-1"));
        }
    }
    if (auto *problem = dynamic_cast<ProblemLabel *>(rows.value(QStringLiteral("canChannelsProblem")).editor)) {
        problem->setProblemText(error);
        show("canChannelsProblem", !error.isEmpty());
    }

    const QString cardTransport = itemPropertyText(*item, "canTransport");
    // The card's own transport seeds the flags and a channel can only raise them. One ISO-TP
    // channel on a card with another transport is enough to show the ISO-TP rows.
    bool multiFrame = isCanTransportName(cardTransport);
    bool isoTp = cardTransport == QLatin1String("ISO-TP");
    bool channelFd = false;
    for (const CanChannel &channel : channels) {
        multiFrame = multiFrame || isCanTransportName(channel.canTransport);
        isoTp = isoTp || channel.canTransport == QLatin1String("ISO-TP");
        channelFd = channelFd || cardCanFd(properties, channel);
    }
    show("canIsoTpPairs", isoTp);
    show("canIsoTpRole", isoTp);
    show("canIsoTpPadding", isoTp);
    show("canLocalAddress", multiFrame);
    show("canTpIntervalMs", multiFrame);
    show("canTxInitialMaxAge", !itemPropertyText(*item, "canTxInitialState").trimmed().isEmpty());

    const QString adapter = itemPropertyText(*item, "defaultAdapter");
    const CanAdapterCaps caps = canAdapterCaps(adapter, itemPropertyText(*item, "zlgModel"));
    const bool zlg = adapter == kAdapterZlg;
    const bool socketCan = adapter == kAdapterSocketCan;
    show("zlgModel", zlg);
    show("defaultDeviceIndex", zlg);
    // A single default channel only has meaning while no channel list is stored.
    show("defaultChannel", zlg && implicit);
    if (auto *channel = qobject_cast<QSpinBox *>(rows.value(QStringLiteral("defaultChannel")).editor)) {
        // Lowering the maximum can clamp the shown value and emit a change. Blocking keeps that
        // from being committed as a user's edit. With 2 channels the maximum is 1; with no known
        // count it is 7.
        const QSignalBlocker blocker(channel);
        channel->setMaximum(caps.channelCount > 0 ? caps.channelCount - 1 : 7);
        channel->setValue(int(propertyNumber(item->property(QStringLiteral("defaultChannel")))));
    }

    const WidgetMeta &meta = *item->meta();
    // Fills a rate list for the adapter while keeping the stored text as the current entry. An
    // empty adapter list means the catalog's options are used.
    const auto refill = [&](const char *key, const QStringList &listed) {
        auto *combo = qobject_cast<SableQt::ComboBox *>(rows.value(QLatin1String(key)).editor);
        const PropDef *definition = meta.findProp(QLatin1String(key));
        if (combo && definition)
            setComboItems(combo, listed.isEmpty() ? definition->options : listed, itemPropertyText(*item, key));
    };
    refill("defaultBitrate", caps.bitrates);
    refill("defaultDataBitrate", caps.dataBitrates);

    // Timing text left from an adapter that takes custom timing counts as empty under one that
    // does not, so it cannot hide the rate rows.
    const QString timing =
        caps.customTiming ? itemPropertyText(*item, zlg ? "zlgCustomTiming" : "customTiming") : QString();
    const CustomTimingUse custom = checkAdapterCustomTiming(adapter, timing);
    const bool nominalCustom = custom.applies;
    // Custom timing may cover the nominal phase alone. Then the nominal rate and sample point rows
    // go, while the data phase rows stay as long as CAN FD is in use.
    const bool dataCustom = custom.applies && custom.coversDataPhase;
    // FD counts as used when the adapter supports it and the card's switch is on, or when any
    // listed channel uses it, even with the card's switch off.
    const bool fdInUse = (caps.canFd && itemPropertyFlag(*item, "canFd")) || channelFd;
    const bool rateChoice = caps.bitrateSettable || socketCan || !implicit;

    show("defaultBitrate", !nominalCustom && rateChoice);
    show("defaultSamplePoint", !zlg && (caps.samplePointSettable || socketCan) && !nominalCustom);
    show("zlgSamplePoint", zlg && caps.samplePointSettable && !nominalCustom);
    show("customTiming", !zlg && caps.customTiming);
    show("zlgCustomTiming", zlg && caps.customTiming);
    show("canFd", caps.canFd);
    show("defaultDataBitrate", fdInUse && rateChoice && !dataCustom);
    show("defaultDataSamplePoint", fdInUse && (caps.dataSamplePointSettable || socketCan) && !dataCustom);
    show("canBrs", fdInUse);
    show("listenOnly", caps.listenOnly);
    show("autoRecover", caps.autoRecover);
    show("termination", caps.termination);
}

void PropertyEditor::updateObserverRows()
{
    // A form without the observer group has nothing to update.
    if (!rows.contains(QStringLiteral("observer.receiveFormat")))
        return;
    // A table that records project points takes no frames of its own, so its observer format is
    // disabled. Other types always keep it enabled.
    bool enabled = true;
    if (item->typeName() == QLatin1String("DataTable")) {
        const bool points = itemPropertyText(*item, "recordMode") == QStringLiteral("逐行记录")
                         && itemPropertyText(*item, "recordSource") == QLatin1String("points");
        enabled = !points;
    }
    // Called even when disabled, because it also settles the template row; its answer then decides
    // whether the group's main row is shown.
    const bool inUse =
        updateReceiveTemplateGroupRow(QStringLiteral("observer.receiveFormat.template"), Observer, enabled);
    setRowVisible(QStringLiteral("observer.receiveFormat"), inUse);
}

} // namespace vtl
