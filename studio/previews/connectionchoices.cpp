/*
 * Gathers what the choosers offer and words it for display. cardEndpointCandidates walks the
 * current widget tree and mixes configured sub-channels with those observed on the project, guided
 * by the card kinds the chooser has already worked out, so the chooser must be filled first.
 * fillWriteTargetChoices tests each data point by resolving a trial write to it, and
 * routeSummaryText describes such a write by rewriting a copy of the point's binding.
 * PointChoiceBox adds a filter row to its drop-down and therefore has to shift between combo
 * indexes and menu rows.
 */
#include "studio/previews/connectionchoices.h"

#include "comm/mqtt/mqtttopic.h"
#include "core/can/canchannel.h"
#include "core/can/tcptarget.h"
#include "core/catalog/widgetmeta.h"
#include "core/i18n/translator.h"
#include "core/project/datapoints.h"
#include "core/project/jsonread.h"
#include "core/project/project.h"
#include "core/project/widgetwalk.h"
#include "core/project/writepoints.h"
#include "gui/dialoghelpers.h"
#include "kit/components/edit/lineedit.h"
#include "studio/designer/canvasitem.h"
#include "studio/designer/designscene.h"
#include "studio/previews/connectionsourceedit.h"

#include <QHostAddress>
#include <QListWidget>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>
#include <QUrl>

namespace vtl {

namespace {

using jsonread::k;

// Duplicates are judged by value and label together, so one value under two labels is kept twice.
void addCandidate(QList<EndpointCandidate> &list, const QString &value, const QString &label)
{
    const EndpointCandidate candidate{value, label.isEmpty() ? value : label};
    if (!list.contains(candidate))
        list.append(candidate);
}

// The card's text under key, or the catalog default of the MQTT card when the key is absent.
QString mqttText(const QJsonObject &properties, const QString &key)
{
    // A key that is present but empty is the user's own choice and is not replaced by the default.
    if (properties.contains(key))
        return jsonread::text(properties, key);
    const WidgetMeta *meta = findWidgetMeta(QStringLiteral("MqttConfigCard"));
    const PropDef *def = meta ? meta->findProp(key) : nullptr;
    return def ? jsonread::text(def->defaultValue) : QString();
}

// Only an absent or null value takes the fallback; text that is no number gives 0. Numbers are
// clamped before the cast, which would be undefined for a double beyond the int range. The bounds
// lie outside the valid ports, so 1e12 becomes 70000 and still fails the caller's port check.
int intOr(const QJsonValue &value, int fallback)
{
    if (value.isDouble())
        return int(qBound(-1.0, value.toDouble(), 70000.0));
    if (value.isString()) {
        bool ok = false;
        const int n = value.toString().trimmed().toInt(&ok);
        return ok ? n : 0;
    }
    return value.isUndefined() || value.isNull() ? fallback : 0;
}

} // namespace

QJsonArray currentWidgetArray(const Project *project, DesignScene *scene)
{
    if (scene)
        return scene->widgetsJson();
    if (project)
        return project->widgets;
    return QJsonArray();
}

// The card kinds are read from the chooser and not derived again, so a card it does not list is
// looked up as UnknownKind.
QList<EndpointCandidate> cardEndpointCandidates(const ConnectionSourceEdit &chooser, const QString &value)
{
    QList<EndpointCandidate> candidates;
    const Project *project = chooser.project();
    const bool general = value.isEmpty() || value == kBroadcastRoute;
    const bool commandTarget = chooser.mode() == ConnectionSourceEdit::CommandTarget;
    forEachWidget(currentWidgetArray(project, chooser.scene()), [&](const QJsonObject &widget) {
        const QString id = jsonread::text(widget, k("id"));
        const int kind = chooser.cardKinds().value(id, ConnectionSourceEdit::UnknownKind);
        // Compares enum values, so the order of the kinds in the enum matters here.
        if (kind < ConnectionSourceEdit::AddressKind || kind > ConnectionSourceEdit::CanKind)
            return true;
        if (!general && id != value)
            return true;
        const QString type = jsonread::text(widget, k("type"));
        const QJsonObject properties = widget.value(k("properties")).toObject();
        if (kind == ConnectionSourceEdit::CanKind) {
            for (const CanChannel &channel : readCanChannels(properties))
                addCandidate(candidates, channel.id, canChannelLabel(channel));
            // CAN cards offer their configured channels and nothing else; observed endpoints are
            // not consulted for them.
            return true;
        }
        const bool tcp = type == QLatin1String("TcpConfigCard");
        if (tcp) {
            const QList<TcpTarget> targets = readTcpTargets(properties);
            if (!targets.isEmpty()) {
                for (const TcpTarget &target : targets)
                    addCandidate(candidates, target.endpointText(), QString());
                // Configured targets are the complete list for a TCP card. Observed peers are
                // offered only when it has none.
                return true;
            }
        }
        if (kind == ConnectionSourceEdit::TopicKind) {
            // A command goes to the one publish topic, while reading uses the subscribe text,
            // which may hold several topics.
            const QStringList topics = commandTarget
                ? QStringList{mqttText(properties, QStringLiteral("defaultPublish")).trimmed()}
                : splitTopicList(mqttText(properties, QStringLiteral("defaultSubscribe")).trimmed());
            for (const QString &topic : topics) {
                // Topics with the MQTT wildcards # or + name a set of topics and not one
                // sub-channel, so they are left out.
                if (!topic.isEmpty() && !topic.contains(u'#') && !topic.contains(u'+'))
                    addCandidate(candidates, topic, QString());
            }
        } else if (type == QLatin1String("UdpConfigCard")) {
            const QString host = properties.contains(k("defaultHost")) ? jsonread::text(properties, k("defaultHost"))
                                                                      : QStringLiteral("127.0.0.1");
            const int port = intOr(properties.value(k("defaultPort")), 8080);
            const QHostAddress address(host);
            if (!address.isNull() && port > 0 && port <= 65535)
                addCandidate(candidates, formatHostPort(address.toString(), quint16(port)), QString());
        }
        if (project) {
            const QStringList seen = project->observedEndpoints.value(id);
            if (tcp && !commandTarget) {
                for (const QString &entry : seen) {
                    const QString host = QUrl(QStringLiteral("tcp://") + entry).host(QUrl::FullyDecoded);
                    if (!host.isEmpty())
                        addCandidate(candidates, host, QString());
                }
            }
            for (const QString &entry : seen)
                addCandidate(candidates, entry, QString());
        }
        return true;
    });
    return candidates;
}

QString pointChoiceLabel(const QJsonObject &point)
{
    QString label = jsonread::text(point, k("name"));
    const QString group = dataPointGroup(point);
    if (!group.isEmpty())
        label += QStringLiteral("  \u00B7  ") + group;
    const QString unit = jsonread::text(point, k("unit")).trimmed();
    if (!unit.isEmpty())
        label += QStringLiteral(" (%1)").arg(unit);
    return label;
}

// The property that holds the point's name depends on the command mode. A mode without such a
// property leaves just the row for manual entry, whose data is empty.
void fillWriteTargetChoices(SableQt::ComboBox *combo, const Project &project, const QJsonArray &widgets,
                            const QJsonObject &properties, QStringView widgetType)
{
    // Refilling must not look like a choice by the user to whoever listens to the box.
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItem(translateText("手动填写地址"), QIcon(), QString());
    const QString key = writePointKindKey(jsonread::text(properties, k("commandMode")));
    if (key.isEmpty())
        return;
    const QString current = properties.value(key).toVariant().toString();
    // One copy serves for all points, with the name overwritten on every pass. The command's
    // inputs are taken out, so the test does not depend on them.
    QJsonObject probe = properties;
    probe.remove(k("commandInputs"));
    const QString parseMode = project.serialParseMode();
    for (const QJsonValue &v : project.logic.value(k("points")).toArray()) {
        const QJsonObject point = v.toObject();
        probe.insert(key, point.value(k("name")));
        if (resolveWritePoint(probe, project.logic, widgets, parseMode, nullptr, widgetType, true).ok)
            combo->addItem(pointChoiceLabel(point), QIcon(), jsonread::text(point, k("name")));
    }
    // A stored point that no longer fits the mode keeps a row of its own, so opening the editor
    // does not silently lose it.
    if (!current.isEmpty() && combo->findData(current) < 0)
        combo->addItem(translateText("%1（当前模式不可用）").arg(current), QIcon(), current);
    selectComboValue(combo, current);
}

// Works on a copy of the point's binding: card, endpoint and, for Modbus, slave come from the
// command, and the remaining fields stay the point's.
QString routeSummaryText(const Project &project, const QJsonArray &widgets, const QJsonObject &properties,
                         const QString &pointName)
{
    QJsonObject binding = findDataPoint(project.logic, pointName).value(k("binding")).toObject();
    const QJsonValue target = properties.value(k("commandTargetId"));
    // An absent target removes the point's own card, so that it is not shown as the destination.
    // An empty string is a value and is inserted.
    if (target.isUndefined())
        binding.remove(k("sourceCardId"));
    else
        binding.insert(k("sourceCardId"), target);
    QJsonValue endpoint = properties.value(k("commandEndpoint"));
    if (jsonread::text(binding, k("parseMode")) == QLatin1String("Modbus")) {
        // Inserting an undefined value removes the key from a QJsonObject, so a command without a
        // slave clears the point's filter. The endpoint below behaves the same way.
        binding.insert(k("mbSlaveFilter"), properties.value(k("mbSlave")));
        const QString targetId = jsonread::text(target);
        forEachWidget(widgets, [&](const QJsonObject &widget) {
            if (jsonread::text(widget, k("id")) != targetId)
                return true;
            // Modbus over an MQTT card is sent to the card's publish topic, which replaces the
            // command's endpoint in the text.
            if (jsonread::text(widget, k("type")) == QLatin1String("MqttConfigCard"))
                endpoint = mqttText(widget.value(k("properties")).toObject(), QStringLiteral("defaultPublish"));
            // Ends the walk, as the target has been found.
            return false;
        });
    }
    binding.insert(k("sourceEndpoint"), endpoint);
    return describePointSource(binding);
}

PointChoiceBox::PointChoiceBox(QWidget *parent)
    : SableQt::ComboBox(parent)
{
}

PointChoiceBox::~PointChoiceBox() = default;

SableQt::ComboBoxMenu *PointChoiceBox::createComboMenu()
{
    SableQt::ComboBoxMenu *menu = SableQt::ComboBox::createComboMenu();
    auto *search = new SableQt::LineEdit(menu);
    search->setPlaceholderText(translateText("搜索点名或分类"));
    search->setFixedSize(qMax(width(), search->sizeHint().width()), search->sizeHint().height());
    menu->addWidget(search, true);
    QListWidget *view = menu->view();
    QObject::connect(search, &QLineEdit::textChanged, menu, [view](const QString &text) {
        const QString wanted = text.trimmed();
        // Row 0 is the search field itself and must stay visible. Clearing the field shows every
        // row again, because any text contains the empty string.
        for (int row = 1; row < view->count(); ++row) {
            QListWidgetItem *item = view->item(row);
            item->setHidden(!item->text().contains(wanted, Qt::CaseInsensitive));
        }
    });
    const QPointer<PointChoiceBox> box(this);
    // Postponed until the event loop runs again, since the menu is still being built when this
    // method returns. With the menu as context the call is dropped if the menu goes first, and the
    // QPointer covers the box.
    QTimer::singleShot(0, menu, [menu, search, box] {
        const int index = box ? box->currentIndex() : -1;
        const QList<QAction *> actions = menu->menuActions();
        // The search row takes the first action, so combo index 2 belongs to action 3.
        if (index >= 0 && index + 1 < actions.size()) {
            QListWidget *list = menu->view();
            for (int row = 0; row < list->count(); ++row) {
                // The list row is found through the action stored in it and not by number, so rows
                // without an action do no harm.
                if (list->item(row)->data(Qt::UserRole).value<QObject *>() == actions.at(index + 1)) {
                    list->setCurrentRow(row);
                    break;
                }
            }
        }
        // Comes last, so that typing goes to the search field and not to the list.
        search->setFocus();
    });
    return menu;
}

} // namespace vtl
