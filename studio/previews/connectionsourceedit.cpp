/*
 * Fills a combo box with the connections that match a route filter and judges the current choice.
 * fillConnectionChoices comes first: it records the kind of the listed cards, which of them take a
 * sub-channel, and the number of matches. The queries for kind, placeholder, endpoint and problem
 * text rest on that state plus the current value, so before the first fill they have little to
 * say. An attached line edit holds the sub-channel; its menu asks for fresh candidates whenever it
 * opens.
 */
#include "studio/previews/connectionsourceedit.h"

#include "core/can/canchannel.h"
#include "core/can/tcptarget.h"
#include "core/catalog/widgetmeta.h"
#include "core/i18n/translator.h"
#include "core/project/jsonread.h"
#include "core/project/project.h"
#include "core/project/widgetwalk.h"
#include "gui/dialoghelpers.h"
#include "kit/common/sableicon.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/menu/menuvariants.h"
#include "studio/previews/connectionchoices.h"
#include "studio/previews/menutext.h"
#include "studio/studioshared.h"

#include <QAction>
#include <QSignalBlocker>

namespace vtl {

namespace {

using jsonread::k;

// These are the route modes in which cards can have sub-channels or be addressed together. The
// broadcast row and the kind bookkeeping depend on it.
bool kindListsCards(int kind)
{
    return kind == int(RouteMode::Text) || kind == int(RouteMode::Stream) || kind == int(RouteMode::Can)
        || kind == int(RouteMode::Modbus);
}

int kindOfCardType(const QString &type)
{
    if (type == QLatin1String("CanConfigCard"))
        return ConnectionSourceEdit::CanKind;
    if (type == QLatin1String("MqttConfigCard"))
        return ConnectionSourceEdit::TopicKind;
    if (type == QLatin1String("TcpConfigCard") || type == QLatin1String("UdpConfigCard"))
        return ConnectionSourceEdit::AddressKind;
    return ConnectionSourceEdit::UnknownKind;
}

// Folds the kinds of several cards into one, with UnknownKind as the neutral start. Address and
// address stay address, address and topic become mixed, and mixed stays mixed whatever follows.
// The caller skips cards of unknown kind, which would otherwise count as a difference.
int merged(int shared, int kind)
{
    return shared == ConnectionSourceEdit::UnknownKind || shared == kind ? kind : int(ConnectionSourceEdit::MixedKind);
}

// BindingSource falls under the default and resolves as a plain source.
RoutePurpose purposeOf(int mode)
{
    switch (mode) {
    case ConnectionSourceEdit::PointSource:
        return RoutePurpose::PointSource;
    case ConnectionSourceEdit::CommandTarget:
        return RoutePurpose::Send;
    case ConnectionSourceEdit::SourceFilter:
        return RoutePurpose::Check;
    default:
        return RoutePurpose::Source;
    }
}

} // namespace

// Slave and function code count only while the local slave is matched. With that flag off on both
// sides, changing the slave from 1 to 2 leaves the filters equal and the list is not refilled.
bool sameRouteFilter(const RouteRequest &a, const RouteRequest &b)
{
    if (a.mode != b.mode || a.matchLocalSlave != b.matchLocalSlave)
        return false;
    return !a.matchLocalSlave || (a.slave == b.slave && a.functionCode == b.functionCode);
}

ConnectionSourceEdit::ConnectionSourceEdit(QWidget *parent, int mode)
    : SableQt::ComboBox(parent)
    , m_mode(mode)
{
}

ConnectionSourceEdit::~ConnectionSourceEdit() = default;

// The empty value (automatic) and the broadcast value name no single card, so questions about them
// are answered from the merged kinds.
bool ConnectionSourceEdit::isGeneral(const QString &value) const
{
    return value.isEmpty() || value == kBroadcastRoute;
}

// Project, scene and current value are taken over only when the filter differs from the last one.
// The fixed rows come first, then the matching cards, then possibly a row for a value that no
// longer matches.
void ConnectionSourceEdit::fillConnectionChoices(Project *project, DesignScene *scene, const RouteRequest &filter,
                                                 const QString &current)
{
    // Owners refill on every row update; an unchanged route keeps the entries and the choice.
    if (m_routeFilter && sameRouteFilter(*m_routeFilter, filter))
        return;
    m_project = project;
    m_scene = scene;
    m_routeFilter = filter;
    // Clearing and refilling would otherwise report index changes that the user did not make.
    const QSignalBlocker blocker(this);
    clear();
    m_cardKinds.clear();
    m_endpointCards.clear();
    m_commonKind = UnknownKind;
    m_endpointKind = UnknownKind;

    const int kind = filter.mode;
    QString automatic;
    if (kind == int(RouteMode::S7))
        automatic = translateText("请选择 S7 连接");
    else if (m_mode == SourceFilter && kind != int(RouteMode::LocalSlave))
        automatic = translateText("全部匹配连接");
    else
        automatic = translateText("自动匹配唯一连接");
    // The empty data marks this row as the automatic choice; isGeneral and isAmbiguousAutomatic
    // test for it.
    addItem(automatic, QIcon(), QString());
    if ((m_mode == BindingSource || m_mode == CommandTarget) && kindListsCards(kind)) {
        addItem(m_mode == CommandTarget ? translateText("广播到全部匹配连接") : translateText("全部匹配连接"), QIcon(),
                kBroadcastRoute);
    }

    const QJsonArray widgets = currentWidgetArray(project, scene);
    QHash<QString, QJsonObject> noted;
    QSet<QString> canWithChannels;
    QSet<QString> clientsWithoutTargets;
    // The match list below carries just id and type, so what else is needed about the cards is
    // noted in one walk beforehand.
    if (kindListsCards(kind)) {
        forEachWidget(widgets, [&](const QJsonObject &widget) {
            const QString id = jsonread::text(widget, k("id"));
            const QString type = jsonread::text(widget, k("type"));
            const QJsonObject properties = widget.value(k("properties")).toObject();
            if (kind == int(RouteMode::Modbus))
                noted.insert(id, widget);
            if (type == QLatin1String("CanConfigCard") && !readCanChannels(properties).isEmpty())
                canWithChannels.insert(id);
            // A TCP client without configured targets has no sub-channel to name until one has
            // been observed.
            if (type == QLatin1String("TcpConfigCard")
                && jsonread::text(properties, k("defaultMode")) != QStringLiteral("服务端")
                && readTcpTargets(properties).isEmpty())
                clientsWithoutTargets.insert(id);
            return true;
        });
    }

    const QString parseMode = project ? project->serialParseMode() : QStringLiteral("line");
    const QList<QPair<QString, QString>> matches = matchingConnectionCards(widgets, filter, false, parseMode);
    // Counts the matching cards alone, without the fixed rows or the row for an unusable value.
    m_matchCount = matches.size();
    for (const auto &[id, type] : matches) {
        QString label;
        if (kind == int(RouteMode::Modbus) && project) {
            label = cardModbusModeLabel(noted.value(id), *project);
            // The remark on polling is for choosers that read. Labels that do not start with
            // "Modbus" go without it.
            if ((m_mode == BindingSource || m_mode == PointSource) && label.startsWith(QLatin1String("Modbus")))
                label += kDot + translateText("可轮询");
        } else {
            const WidgetMeta *meta = findWidgetMeta(type);
            label = meta ? translateString(meta->displayName) : type;
        }
        addItem(id + kDot + label, QIcon(), id);

        const int cardKind = kindOfCardType(type);
        // The card keeps its row, but without a recorded kind it takes no part in sub-channel
        // questions.
        if (!kindListsCards(kind) || cardKind == UnknownKind)
            continue;
        m_cardKinds.insert(id, cardKind);
        // Two merges run side by side, one over the cards with a known kind and one over those
        // that accept an endpoint. A TCP card with a target next to a CAN card without channels
        // gives mixed for the first and address for the second.
        m_commonKind = merged(m_commonKind, cardKind);
        bool acceptsEndpoint = true;
        if (cardKind == CanKind)
            acceptsEndpoint = canWithChannels.contains(id);
        else if (clientsWithoutTargets.contains(id))
            acceptsEndpoint = project && project->observedEndpoints.contains(id);
        if (acceptsEndpoint) {
            m_endpointCards.insert(id);
            m_endpointKind = merged(m_endpointKind, cardKind);
        }
    }

    m_unusableValue.clear();
    // The stored value stays visible but disabled, so the user sees what was set and cannot pick
    // it again. It is remembered because connectionProblemText reports it in Modbus mode.
    if (!current.isEmpty() && findData(current) < 0) {
        m_unusableValue = current;
        addItem(translateText("%1（当前模式不可用）").arg(current), QIcon(), current);
        setItemEnabled(count() - 1, false);
    }
    selectComboValue(this, current);
}

void ConnectionSourceEdit::attachEndpointEdit(SableQt::LineEdit *edit)
{
    // Attaching the same edit again would add a second arrow to it.
    if (!edit || (m_endpointEdit && m_endpointEdit == edit))
        return;
    m_endpointEdit = edit;
    auto *action = new QAction(SableQt::sableIconToIcon(SableQt::SableIcon::ChevronDownMed, SableQt::Theme::Auto),
                               translateText("选择子通道"), edit);
    action->setObjectName(QStringLiteral("chooseRouteEndpoint"));
    edit->addAction(action, QLineEdit::TrailingPosition);
    const QPointer<SableQt::LineEdit> guarded(edit);
    // The chooser is the context, so the connection ends with it; the guarded pointer covers the
    // edit.
    QObject::connect(action, &QAction::triggered, this, [this, guarded] {
        if (guarded)
            showEndpointMenu(guarded);
    });
}

int ConnectionSourceEdit::cardKind() const
{
    const QString value = comboCurrentValue(this);
    // For a general value the cards that accept an endpoint decide, as the kind is used to word
    // the sub-channel field. The kind of all listed cards serves when none accepts one.
    if (isGeneral(value))
        return m_endpointKind != UnknownKind ? m_endpointKind : m_commonKind;
    return m_cardKinds.value(value, UnknownKind);
}

QString ConnectionSourceEdit::endpointPlaceholder() const
{
    switch (cardKind()) {
    case AddressKind:
        return translateText("如 192.168.1.20:502");
    case TopicKind:
        return translateText("如 device/data");
    case CanKind:
        return translateText("如 CAN0");
    default:
        return translateText("地址:端口或 MQTT Topic");
    }
}

bool ConnectionSourceEdit::allowsEndpoint() const
{
    const QString value = comboCurrentValue(this);
    if (isGeneral(value))
        return m_endpointKind != UnknownKind;
    return m_endpointCards.contains(value);
}

bool ConnectionSourceEdit::isAmbiguousAutomatic() const
{
    // No match or a single match leaves nothing to choose between.
    if (!comboCurrentValue(this).isEmpty() || m_matchCount <= 1)
        return false;
    // In a source filter the automatic row means all matching connections, so several matches are
    // fine there. For the local slave it means the one matching connection again, as its row text
    // says.
    return m_mode != SourceFilter || (m_routeFilter && m_routeFilter->mode == int(RouteMode::LocalSlave));
}

// Returns an empty text when there is nothing to report. Modbus is judged from the match list
// alone, while CAN routes are resolved against the current widgets.
QString ConnectionSourceEdit::connectionProblemText() const
{
    if (!m_routeFilter)
        return QString();
    const QString value = comboCurrentValue(this);
    if (m_routeFilter->mode == int(RouteMode::Modbus)) {
        if (m_matchCount == 0 || (!m_unusableValue.isEmpty() && value == m_unusableValue))
            return translateText("请选择启用 Modbus RTU、ASCII 或 TCP 的连接");
        return QString();
    }
    if (cardKind() != CanKind || value == kBroadcastRoute)
        return QString();
    const QString endpoint = m_endpointEdit ? m_endpointEdit->text().trimmed() : QString();
    // A filter with neither card nor channel accepts every connection, so there is no route to
    // resolve.
    if (m_mode == SourceFilter && value.isEmpty() && endpoint.isEmpty())
        return QString();
    QString problem;
    // Called for its problem text; the resolved route itself is not used.
    resolveRoute(currentWidgetArray(m_project, m_scene),
                 m_project ? m_project->serialParseMode() : QStringLiteral("line"), *m_routeFilter,
                 DataRoute{value, endpoint}, purposeOf(m_mode), &problem, false);
    return problem;
}

void ConnectionSourceEdit::showEndpointMenu(SableQt::LineEdit *edit)
{
    if (!edit)
        return;
    auto *menu = new SableQt::CheckableMenu(edit);
    // A new menu is made for every opening, and without this the closed ones would pile up until
    // the edit is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setMaxVisibleItems(12);
    const QString text = edit->text();
    const QPointer<SableQt::LineEdit> guarded(edit);
    QAction *automatic = menu->addCheckableAction(
        m_mode == SourceFilter ? translateText("全部子通道") : translateText("自动匹配子通道"), text.isEmpty());
    QObject::connect(automatic, &QAction::triggered, edit, [guarded] {
        if (guarded)
            guarded->clear();
    });
    // Collected at opening time, so endpoints observed since the last fill are included.
    const QList<EndpointCandidate> candidates = cardEndpointCandidates(*this, comboCurrentValue(this));
    menu->addSeparator();
    if (candidates.isEmpty()) {
        QAction *none = menu->addAction(translateText("暂无候选，可手动填写或先运行预览"));
        none->setEnabled(false);
    }
    for (const EndpointCandidate &candidate : candidates) {
        // Sub-channels a peer reported are plain text.
        QAction *action = addPlainTextRow(menu, candidate.second, candidate.first == text ? 1 : 0);
        // The row shows the label, but the edit receives the value: for a CAN channel that is its
        // id. The lambda holds its own copy, so it does not depend on the candidate list.
        const QString value = candidate.first;
        QObject::connect(action, &QAction::triggered, edit, [guarded, value] {
            if (guarded)
                guarded->setText(value);
        });
    }
    // Opens at the lower left corner of the edit, so the menu drops down from it.
    menu->exec(edit->mapToGlobal(QPoint(0, edit->height())), true, SableQt::MenuAnimationType::DropDown);
}

} // namespace vtl
