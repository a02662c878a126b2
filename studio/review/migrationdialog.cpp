/*
 * Moves device points and canvas widgets from one connection route to another after a preview.
 * migratePointRoutes opens the dialog on an unchanged project, editCardRoutes on a project whose
 * card has been edited, and each supplies the function that writes the result. In the dialog, a
 * change of selection makes refreshPreview plan again and refill the table, and a change of check
 * mark makes updateSummary recount. The table has to stay in step with m_plan: changes come first
 * in plan order and followers after them, and both selectedRows and updateSummary find their rows
 * by that position.
 */
#include "studio/review/migrationdialog.h"

#include "core/i18n/translator.h"
#include "core/project/connectionrouting.h"
#include "core/project/datapoints.h"
#include "core/project/jsonread.h"
#include "core/project/project.h"
#include "core/project/widgetwalk.h"
#include "gui/dialoghelpers.h"
#include "gui/tablelook.h"
#include "kit/components/basic/checkbox.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/view/itemviews.h"
#include "studio/routes/cardroutes.h"
#include "studio/workspace/logicjson.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QPointer>
#include <QTableWidgetItem>
#include <QVBoxLayout>

namespace vtl {

namespace {

QString formatRoute(const QString &cardId, const QString &endpoint)
{
    return (cardId.isEmpty() ? translateText("自动匹配连接") : cardId) + QStringLiteral(" / ")
         + (endpoint.isEmpty() ? translateText("未指定子通道") : endpoint);
}

// Every connection card that carries text or S7 routes, depth first.
void addConnectionCards(const QJsonArray &widgets, SableQt::ComboBox *source, SableQt::ComboBox *target)
{
    forEachWidget(widgets, [&](const QJsonObject &widget) {
        const QString type = jsonread::text(widget, QLatin1String("type"));
        // One condition covers both modes, so a card that carries text and S7 routes is still
        // added once.
        if (isConnectionCardType(type, int(RouteMode::Text)) || isConnectionCardType(type, int(RouteMode::S7))) {
            const QString id = jsonread::text(widget, QLatin1String("id"));
            // The id is stored as data besides being the visible text, because later lookups and
            // comparisons use the data.
            source->addItem(id, QIcon(), id);
            target->addItem(id, QIcon(), id);
        }
        return true;
    });
}

// The sub-channels of the card with that id and their labels; none for an unknown card.
QStringList findCardRoutes(const QJsonArray &widgets, const QString &cardId, QHash<QString, QString> *labels)
{
    // Clearing first means an early return cannot leave the labels of the card shown before.
    labels->clear();
    if (cardId.isEmpty())
        return {};
    const QJsonObject card = findWidgetById(widgets, cardId);
    return card.isEmpty() ? QStringList() : cardRoutes(card, labels);
}

// Selects the first item whose data is that text; items without data never match.
bool selectData(SableQt::ComboBox *combo, const QString &value)
{
    for (int i = 0; i < combo->count(); ++i) {
        const QVariant data = combo->itemData(i);
        // The validity test separates two items that would both read as empty text: the one for
        // all sub-channels has no data, while the unspecified one holds an empty string. Looking
        // for "" must find the second.
        if (data.isValid() && data.toString() == value) {
            combo->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

// The card id of a route key list, or the automatic item's empty text.
QString keyCard(const QStringList &key)
{
    // value() gives an empty text for a list that is too short, where at() would be out of range.
    return key.value(1);
}

QTableWidgetItem *cell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setToolTip(text);
    // Cells start without a check box; refreshPreview gives it back to the first column of the
    // change rows, so followers cannot be ticked.
    item->setFlags(item->flags() & ~(Qt::ItemIsEditable | Qt::ItemIsUserCheckable));
    return item;
}

// The summary takes the error colour while it reports a problem; restyled only when that changes.
void showSummary(SableQt::BodyLabel *label, const QString &text, bool problem)
{
    label->setText(text);
    const QVariant tone = label->property("vtlProblemTone");
    // A label without the property counts as being in its normal colour. A first ordinary text
    // therefore sets no colour, a first problem does, and a second problem in a row changes just
    // the text.
    if (tone.isValid() ? tone.toBool() == problem : !problem) {
        label->setProperty("vtlProblemTone", problem);
        return;
    }
    label->setProperty("vtlProblemTone", problem);
    if (problem)
        label->setTextColor(QColor(0xC4, 0x2B, 0x1C), QColor(0xFF, 0x99, 0xA4));
    else
        label->setTextColor(QColor(0, 0, 0), QColor(255, 255, 255));
}

// Runs one write through the project's edit function and returns its error text. Success is judged
// by that text alone, so a write that fails has to fill it in; its bool result is not looked at
// here.
QString writeError(const ProjectEdits &edits, const std::function<bool(Project &, QString *)> &write)
{
    QString error;
    if (!edits.edit)
        return translateText("设计器已关闭，无法应用迁移");
    edits.edit([&](Project &project) { write(project, &error); }, QString());
    return error;
}

} // namespace

// A given spec puts the dialog in card mode, where the routes to move are already known and just
// the target sub-channel is chosen. The order below matters: cards are listed, then selected, then
// their sub-channels filled and selected, and the signals are connected last.
MigrationDialog::MigrationDialog(const Project &before, const Project &after,
                                 const std::optional<RouteMigrationSpec> &spec, const QStringList &pointNames,
                                 const QStringList &sourceKey, const QStringList &targetKey,
                                 RouteMigrationApply apply, QWidget *parent)
    : AppDialog(translateText("批量迁移连接与子通道"), parent)
    , m_before(before)
    , m_after(after)
    , m_spec(spec)
    , m_apply(std::move(apply))
{
    const bool cardMode = m_spec.has_value();
    setObjectName(cardMode ? QStringLiteral("cardRouteMigrationDialog") : QStringLiteral("routeMigrationDialog"));
    setContentSize(QSize(1090, 800));

    // The selected device points and the routes they use; an automatic route counts as the
    // connection it resolves to.
    const QSet<QString> wanted(pointNames.cbegin(), pointNames.cend());
    RouteContext context(m_before);
    for (const QJsonValue &value : m_before.logic.value(QLatin1String("points")).toArray()) {
        const QJsonObject point = value.toObject();
        const QString name = jsonread::text(point, QLatin1String("name"));
        if (!wanted.contains(name) || !isDevicePoint(point))
            continue;
        m_selectedPoints.insert(name);
        QList<ProjectRoute> routes;
        appendPointRoute(point, routes);
        const QJsonObject binding = point.value(QLatin1String("binding")).toObject();
        DataRoute route{jsonread::text(binding, QLatin1String("sourceCardId")),
                        jsonread::text(binding, QLatin1String("sourceEndpoint"))};
        // The point's own route tells which kind of connection is needed, so the check can find
        // the card that automatic matching leads to. If nothing resolves, the card stays empty and
        // the automatic item is selected later.
        if (route.cardId.isEmpty() && !routes.isEmpty()) {
            const RouteCheck check = checkConnectionReference(context, routes.first(), QString(), route.endpoint);
            if (check.resolved)
                route.cardId = check.resolved->cardId;
        }
        // Several points on one route give a single entry, and so a single mapping in the plan.
        if (!m_selectedRoutes.contains(route))
            m_selectedRoutes.append(route);
    }

    auto *grid = new QGridLayout();
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    viewLayout()->addLayout(grid);

    m_matchMode = new SableQt::ComboBox(this);
    m_matchMode->setObjectName(QStringLiteral("routeMatchMode"));
    m_matchMode->addItem(translateText("按选中设备点（%1 项）").arg(m_selectedPoints.size()));
    m_matchMode->addItem(translateText("按原连接/通道匹配"));
    m_matchMode->setItemEnabled(0, !m_selectedPoints.isEmpty());
    // Matching by points is the start only when there are usable points and the caller gave no
    // source route; a given source route starts matching by route even if points are selected.
    m_matchMode->setCurrentIndex(!m_selectedPoints.isEmpty() && sourceKey.isEmpty() ? 0 : 1);

    m_sourceCard = new SableQt::ComboBox(this);
    m_sourceCard->setObjectName(QStringLiteral("routeSourceCard"));
    m_sourceEndpoint = new SableQt::ComboBox(this);
    m_sourceEndpoint->setObjectName(QStringLiteral("routeSourceEndpoint"));
    m_targetCard = new SableQt::ComboBox(this);
    m_targetCard->setObjectName(QStringLiteral("routeTargetCard"));
    m_targetEndpoint = new SableQt::ComboBox(this);
    m_targetEndpoint->setObjectName(QStringLiteral("routeTargetEndpoint"));

    addConnectionCards(m_before.widgets, m_sourceCard, m_targetCard);
    m_routeSources = collectRouteSources(m_before);
    for (const DataRoute &route : std::as_const(m_routeSources)) {
        // Routes may name cards that the walk did not list. They are offered as a source, so that
        // they can be moved away from, but not as a target. Listing the cards first lets findData
        // keep out duplicates.
        if (route.cardId.isEmpty() || route.cardId == kBroadcastRoute || m_sourceCard->findData(route.cardId) >= 0)
            continue;
        m_sourceCard->addItem(route.cardId, QIcon(), route.cardId);
    }
    m_sourceCard->addItem(translateText("自动匹配连接"), QIcon(), QString());

    if (!sourceKey.isEmpty())
        selectData(m_sourceCard, keyCard(sourceKey));
    else if (!m_selectedRoutes.isEmpty())
        selectData(m_sourceCard, m_selectedRoutes.first().cardId);
    // Without a target key the target starts on the source card. If that value is not among the
    // targets, as with the automatic item, selectData leaves the selection as it was.
    if (!targetKey.isEmpty())
        selectData(m_targetCard, keyCard(targetKey));
    else
        selectData(m_targetCard, comboCurrentValue(m_sourceCard));

    if (cardMode) {
        // An edited card keeps its id, so the target is fixed to the card the routes already use,
        // and just its sub-channel can be chosen.
        if (!m_spec->routes.isEmpty())
            selectData(m_targetCard, m_spec->routes.first().sourceCardId);
        m_targetCard->setEnabled(false);
        // The source controls are hidden but still exist, because fillEndpoints and refreshPreview
        // use them in card mode too.
        m_matchMode->hide();
        m_sourceCard->hide();
        m_sourceEndpoint->hide();
        auto *note = new SableQt::BodyLabel(
            translateText("新卡片配置会影响以下路由。请选择目标子通道并核对要迁移的对象。"), this);
        note->setWordWrap(true);
        grid->addWidget(note, 0, 0, 1, 4);
    } else {
        grid->addWidget(new SableQt::BodyLabel(translateText("迁移范围"), this), 0, 0);
        grid->addWidget(m_matchMode, 0, 1, 1, 3);
        grid->addWidget(new SableQt::BodyLabel(translateText("原连接卡"), this), 1, 0);
        grid->addWidget(m_sourceCard, 1, 1);
        grid->addWidget(new SableQt::BodyLabel(translateText("原子通道"), this), 1, 2);
        grid->addWidget(m_sourceEndpoint, 1, 3);
    }
    grid->addWidget(new SableQt::BodyLabel(translateText("目标连接"), this), 2, 0);
    grid->addWidget(m_targetCard, 2, 1);
    grid->addWidget(new SableQt::BodyLabel(translateText("目标子通道"), this), 2, 2);
    grid->addWidget(m_targetEndpoint, 2, 3);

    m_includeCanvas = new SableQt::CheckBox(translateText("同时迁移使用相同原通道的画布控件收发路由"), this);
    m_includeCanvas->setObjectName(QStringLiteral("routeIncludeCanvas"));
    // Selected points start without the canvas widgets, a whole route with them. In card mode the
    // box is hidden and stays checked, so widgets on the card's changed routes are part of the
    // plan.
    m_includeCanvas->setChecked(cardMode || m_matchMode->currentIndex() == 1);
    m_includeCanvas->setVisible(!cardMode);
    viewLayout()->addWidget(m_includeCanvas);

    auto *table = new SableQt::TableWidget(this);
    m_preview = table;
    table->setObjectName(QStringLiteral("routeMigrationPreview"));
    setupTableView(table, 36);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setColumnCount(5);
    table->setHorizontalHeaderLabels(
        {translateText("对象"), translateText("类别"), translateText("原路由"), translateText("新路由"), translateText("兼容性")});
    QHeaderView *header = table->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    const int widths[] = {112, 185, 185, 232};
    // Column 0 takes the remaining width, so the array starts with the width of column 1.
    for (int c = 1; c <= 4; ++c) {
        header->setSectionResizeMode(c, QHeaderView::Interactive);
        table->setColumnWidth(c, widths[c - 1]);
    }
    viewLayout()->addWidget(table, 1);

    m_summary = new SableQt::BodyLabel(this);
    m_summary->setObjectName(QStringLiteral("routeMigrationSummary"));
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);
    viewLayout()->addWidget(m_summary);

    yesButton()->setText(translateText("迁移并应用"));
    setAcceptCheck([this] { return applyChecked(); });

    if (cardMode) {
        m_cardOnly = new SableQt::PushButton(translateText("仅改卡片，稍后处理"), buttonGroup());
        m_cardOnly->setObjectName(QStringLiteral("applyCardOnly"));
        buttonLayout()->insertWidget(1, m_cardOnly, 1, Qt::AlignVCenter);
        QObject::connect(m_cardOnly, &QPushButton::clicked, this, [this] { applyCardOnly(); });
    }

    // The sub-channel lists depend on the card selections made above, and the keys can be applied
    // to them just after they have been filled.
    fillEndpoints(0);
    fillEndpoints(1);
    // A key has to have three parts to name a sub-channel. A shorter one fixes the card alone and
    // leaves the list on its first item.
    if (sourceKey.size() == 3)
        selectData(m_sourceEndpoint, sourceKey.at(2));
    else if (sourceKey.isEmpty() && !m_selectedRoutes.isEmpty())
        selectData(m_sourceEndpoint, m_selectedRoutes.first().endpoint);
    if (targetKey.size() == 3)
        selectData(m_targetEndpoint, targetKey.at(2));

    // Connecting after the setup keeps the selections above from planning the migration several
    // times; the call at the end makes the first preview.
    const auto refresh = [this] { refreshPreview(); };
    QObject::connect(m_matchMode, &SableQt::ComboBox::currentIndexChanged, this, refresh);
    QObject::connect(m_sourceEndpoint, &SableQt::ComboBox::currentIndexChanged, this, refresh);
    QObject::connect(m_targetEndpoint, &SableQt::ComboBox::currentIndexChanged, this, refresh);
    QObject::connect(m_includeCanvas, &QCheckBox::toggled, this, refresh);
    // fillEndpoints blocks the signals of the list it fills, so a change of card leads to one new
    // preview and not to a second one from the sub-channel list.
    QObject::connect(m_sourceCard, &SableQt::ComboBox::currentIndexChanged, this, [this] {
        fillEndpoints(0);
        refreshPreview();
    });
    QObject::connect(m_targetCard, &SableQt::ComboBox::currentIndexChanged, this, [this] {
        fillEndpoints(1);
        refreshPreview();
    });
    // Ticking a row changes what is counted but not the plan, so the table is not rebuilt and the
    // user's other check marks survive.
    QObject::connect(table, &QTableWidget::itemChanged, this, [this] { updateSummary(); });

    refreshPreview();
}

MigrationDialog::~MigrationDialog() = default;

// Side 0 is the source and side 1 the target; the two lists differ in their first items, in the
// project they read and in the default selection.
void MigrationDialog::fillEndpoints(int side)
{
    SableQt::ComboBox *combo = side == 0 ? m_sourceEndpoint : m_targetEndpoint;
    const QString cardId = comboCurrentValue(side == 0 ? m_sourceCard : m_targetCard);
    const bool blocked = combo->blockSignals(true);
    combo->clear();
    // This item carries no data and has to stay at index 0, because refreshPreview recognises the
    // choice of all sub-channels by that index.
    if (side == 0)
        combo->addItem(translateText("全部子通道"));
    combo->addItem(translateText("未指定子通道"), QIcon(), QString());

    QHash<QString, QString> labels;
    // The source comes from the project before the edit and the target from the one after it, so a
    // sub-channel just added to the card can be chosen and one just removed is not offered.
    QStringList endpoints = findCardRoutes((side == 0 ? m_before : m_after).widgets, cardId, &labels);
    if (side == 0) {
        // Sub-channels that are in use but missing from the card's own list are added, so that
        // routes left on them can still be picked as a source.
        for (const DataRoute &route : std::as_const(m_routeSources)) {
            if (route.cardId == cardId && !route.endpoint.isEmpty() && !endpoints.contains(route.endpoint))
                endpoints.append(route.endpoint);
        }
    }
    for (const QString &endpoint : std::as_const(endpoints)) {
        const QString label = labels.value(endpoint);
        combo->addItem(label.isEmpty() ? endpoint : label, QIcon(), endpoint);
    }
    // The target skips the unspecified item and starts on the first real sub-channel, if there is
    // one. The source starts on all sub-channels.
    combo->setCurrentIndex(side == 1 && !endpoints.isEmpty() ? 1 : 0);
    combo->blockSignals(blocked);
}

// Turns the current selections into a spec, plans it and rebuilds the table. New rows start
// checked, so earlier check marks are lost whenever a selection changes.
void MigrationDialog::refreshPreview()
{
    const bool byPoints = !m_spec && m_matchMode->currentIndex() == 0;
    m_sourceCard->setEnabled(!byPoints);
    m_sourceEndpoint->setEnabled(!byPoints);

    const QString targetCard = comboCurrentValue(m_targetCard);
    const QString targetEndpoint = comboCurrentValue(m_targetEndpoint);
    RouteMigrationSpec spec;
    if (m_spec) {
        spec = *m_spec;
        // The mappings keep their own sources but share the one target chosen in the dialog, so
        // two removed sub-channels end up on the same new one.
        for (RouteMapping &mapping : spec.routes) {
            mapping.targetCardId = targetCard;
            mapping.targetEndpoint = targetEndpoint;
        }
    } else if (byPoints) {
        // There is one mapping for each distinct route of the selected points, and the list of
        // points narrows the plan to them. Another point on the same route is not part of the
        // selection.
        for (const DataRoute &route : std::as_const(m_selectedRoutes))
            spec.routes.append(RouteMapping{route.cardId, route.endpoint, targetCard, targetEndpoint, false});
        spec.points = m_selectedPoints;
        spec.fromCardEdit = false;
    } else {
        // The last value is true when all sub-channels of the source are meant. In that case the
        // endpoint beside it does not stand for the unspecified sub-channel.
        spec.routes.append(RouteMapping{comboCurrentValue(m_sourceCard), comboCurrentValue(m_sourceEndpoint),
                                        targetCard, targetEndpoint, m_sourceEndpoint->currentIndex() == 0});
        spec.points.reset();
        spec.fromCardEdit = false;
    }
    spec.includeCanvas = m_includeCanvas->isChecked();
    // The plan starts from the routes as they were before the edit and gets the edited project as
    // well, where the target sub-channels exist.
    m_plan = planRouteMigration(m_before, spec, &m_after);

    // Setting items and check marks would emit itemChanged, and updateSummary would then run on
    // rows whose cells have not been created yet.
    const bool blocked = m_preview->blockSignals(true);
    m_preview->clearContents();
    m_preview->setRowCount(int(m_plan.changes.size() + m_plan.followers.size()));
    int row = 0;
    for (const RouteChange &change : std::as_const(m_plan.changes)) {
        QTableWidgetItem *object = cell(change.owner);
        object->setFlags(object->flags() | Qt::ItemIsUserCheckable);
        object->setCheckState(Qt::Checked);
        m_preview->setItem(row, 0, object);
        m_preview->setItem(row, 1, cell(routeKindLabel(change.kind, change.index)));
        m_preview->setItem(row, 2, cell(formatRoute(change.sourceCardId, change.sourceEndpoint)));
        m_preview->setItem(row, 3, cell(formatRoute(change.targetCardId, change.targetEndpoint)));
        // A problem takes precedence over a note: a change that has both is shown as incompatible.
        m_preview->setItem(row, 4,
                           cell(!change.problem.isEmpty() ? translateText("不兼容 · %1").arg(change.problem)
                                : !change.note.isEmpty()  ? translateText("需核对 · %1").arg(change.note)
                                                          : translateText("兼容")));
        ++row;
    }
    for (const RouteFollower &follower : std::as_const(m_plan.followers)) {
        m_preview->setItem(row, 0, cell(follower.label));
        m_preview->setItem(row, 1, cell(translateText("间接跟随")));
        // The cells are created empty because updateSummary writes into them without testing
        // whether they exist.
        for (int c = 2; c <= 4; ++c)
            m_preview->setItem(row, c, cell(QString()));
        ++row;
    }
    // Rows keep their hidden state when the contents are cleared. If the last plan had two changes
    // and a hidden follower, row 2 would stay hidden even when it now holds a third change.
    for (int r = 0; r < m_preview->rowCount(); ++r)
        m_preview->setRowHidden(r, false);
    // This runs while the signals are still blocked. updateSummary restores the state it found, so
    // the block lasts until the next line.
    updateSummary();
    m_preview->blockSignals(blocked);
}

QList<RouteChange> MigrationDialog::selectedRows() const
{
    QList<RouteChange> rows;
    for (int r = 0; r < m_plan.changes.size(); ++r) {
        // The row number is the index into the plan, which holds as long as the table is not
        // sorted.
        const QTableWidgetItem *item = m_preview->item(r, 0);
        if (item && item->checkState() == Qt::Checked)
            rows.append(m_plan.changes.at(r));
    }
    return rows;
}

// Recounts the checked changes, shows the followers that depend on them and decides whether the
// migration can be applied. Its own writes to the cells would call it again through itemChanged,
// hence the blocked signals.
void MigrationDialog::updateSummary()
{
    const bool blocked = m_preview->blockSignals(true);
    const QList<RouteChange> checked = selectedRows();
    int incompatible = 0;
    // The map points into the list of checked changes above, so that list has to stay alive and
    // unchanged while the map is used.
    QHash<QString, const RouteChange *> checkedPoints;
    for (const RouteChange &change : checked) {
        if (!change.problem.isEmpty())
            ++incompatible;
        if (change.kind == RouteKind::DevicePoint)
            checkedPoints.insert(change.owner, &change);
    }

    int shownFollowers = 0;
    const int first = int(m_plan.changes.size());
    for (int i = 0; i < m_plan.followers.size(); ++i) {
        const RouteFollower &follower = m_plan.followers.at(i);
        QStringList followed;
        QStringList fromTexts;
        QStringList toTexts;
        for (const QString &point : follower.via) {
            const RouteChange *change = checkedPoints.value(point);
            // A follower may list a point that is not checked or list one twice; neither adds
            // anything. With P1 and P2 listed and just P2 checked, the row shows the route of P2
            // alone.
            if (!change || followed.contains(point))
                continue;
            followed << point;
            const QString from = formatRoute(change->sourceCardId, change->sourceEndpoint);
            const QString to = formatRoute(change->targetCardId, change->targetEndpoint);
            // Points that share a route give one line, so the cell lists distinct routes and may
            // have fewer lines than there are points.
            if (!fromTexts.contains(from))
                fromTexts << from;
            if (!toTexts.contains(to))
                toTexts << to;
        }
        const int row = first + i;
        // A follower whose points are all unchecked keeps its route, so its row is hidden but
        // stays in the table, which keeps the row positions valid.
        m_preview->setRowHidden(row, followed.isEmpty());
        if (followed.isEmpty())
            continue;
        ++shownFollowers;
        m_preview->item(row, 2)->setText(fromTexts.join(QLatin1Char('\n')));
        m_preview->item(row, 2)->setToolTip(fromTexts.join(QLatin1Char('\n')));
        m_preview->item(row, 3)->setText(toTexts.join(QLatin1Char('\n')));
        m_preview->item(row, 3)->setToolTip(toTexts.join(QLatin1Char('\n')));
        // A single point is named in the cell; several are counted there and named in the tooltip.
        m_preview->item(row, 4)->setText(followed.size() == 1 ? translateText("随数据点 %1 自动更新").arg(followed.first())
                                                              : translateText("随 %1 个数据点自动更新").arg(followed.size()));
        m_preview->item(row, 4)->setToolTip(followed.join(QLatin1Char('\n')));
    }

    if (incompatible > 0)
        showSummary(m_summary, translateText("已选路由中有 %1 项不兼容。请更改目标或取消勾选这些项。").arg(incompatible), true);
    else
        showSummary(m_summary, translateText("已选 %1 条路由，%2 项间接跟随").arg(checked.size()).arg(shownFollowers), false);
    // One incompatible row blocks the whole migration until it is unticked or the target changes,
    // and an empty selection has nothing to apply. With three rows checked and one incompatible,
    // unticking that one enables the button.
    yesButton()->setEnabled(incompatible == 0 && !checked.isEmpty());
    m_preview->blockSignals(blocked);
}

// Hands over just the checked changes. Followers are left out because they take their route from a
// data point and have none of their own to rewrite.
bool MigrationDialog::applyChecked()
{
    RouteMigrationPlan chosen;
    chosen.changes = selectedRows();
    const QString error = m_apply ? m_apply(chosen) : QString();
    if (!error.isEmpty()) {
        showSummary(m_summary, error, true);
        return false;
    }
    return true;
}

void MigrationDialog::applyCardOnly()
{
    if (isClosing())
        return;
    // An empty plan asks for no route changes, so the apply function from editCardRoutes writes
    // the card alone and the old routes stay as they are.
    const QString error = m_apply ? m_apply(RouteMigrationPlan()) : QString();
    if (!error.isEmpty()) {
        showSummary(m_summary, error, true);
        return;
    }
    // The dialog ends as accepted, so editCardRoutes reports the card as changed just as it does
    // after a full migration.
    accept();
}

void migratePointRoutes(const ProjectEdits &edits, const QStringList &pointNames, const QStringList &sourceKey,
                        const QStringList &targetKey, QWidget *parent)
{
    if (!edits.current)
        return;
    // The dialog works on this snapshot, while the plan is later applied to the project that the
    // edit function passes in.
    const Project current = edits.current();
    const RouteMigrationApply apply = [edits](const RouteMigrationPlan &plan) {
        return writeError(edits,
                          [&plan](Project &project, QString *error) { return applyRouteMigration(project, plan, error); });
    };
    // The same project is given as before and after because no card changes here, and without a
    // spec the user chooses the source as well.
    QPointer<MigrationDialog> dialog = new MigrationDialog(current, current, std::nullopt, pointNames, sourceKey,
                                                           targetKey, apply, dialogParentWindow(parent));
    dialog->exec();
    delete dialog.data();
}

// Replaces one property of a card and offers to move the routes affected by it. The result is true
// when the new value was written, with or without migrated routes, and false when the user
// cancelled or the write failed.
bool editCardRoutes(const ProjectEdits &edits, const QJsonObject &card, const QString &key, const QJsonArray &newValue,
                    QWidget *parent)
{
    if (!edits.current || !edits.edit)
        return false;
    const Project current = edits.current();
    const QString id = jsonread::text(card, QLatin1String("id"));
    const QString type = jsonread::text(card, QLatin1String("type"));
    // The old value goes along with the edit, so the replacement can be refused if the card no
    // longer holds what the user was looking at.
    const QJsonValue oldValue = card.value(QLatin1String("properties")).toObject().value(key);
    const auto cardChange = [=](Project &project) {
        return replaceWidgetProperty(project.widgets, id, type, key, oldValue, newValue);
    };

    // A trial on a copy yields the edited project for the preview and shows whether the card can
    // be changed at all, before a dialog opens.
    Project after = current;
    if (!cardChange(after))
        return false;
    QJsonObject newCard = card;
    QJsonObject properties = newCard.value(QLatin1String("properties")).toObject();
    properties.insert(key, newValue);
    newCard.insert(QStringLiteral("properties"), properties);
    const RouteMigrationSpec spec = cardRouteChanges(current, card, newCard);
    const RouteMigrationPlan plan = planRouteMigration(current, spec, &after);

    const RouteMigrationApply apply = [edits, cardChange](const RouteMigrationPlan &chosen) {
        return writeError(edits, [&](Project &project, QString *error) {
            // Card and routes are changed on a copy that replaces the project at the very end. If
            // the second step fails, the card change is dropped with it, so the project is not
            // left with a new card and old routes.
            Project copy = project;
            if (!cardChange(copy)) {
                *error = translateText("连接配置已变化，请重新预览");
                return false;
            }
            if (!applyRouteMigration(copy, chosen, error))
                return false;
            project = copy;
            return true;
        });
    };
    // Nothing uses the changed routes, so the card is written at once without asking.
    if (plan.changes.isEmpty())
        return apply(RouteMigrationPlan()).isEmpty();

    QPointer<MigrationDialog> dialog =
        new MigrationDialog(current, after, spec, {}, {}, {}, apply, dialogParentWindow(parent));
    const bool accepted = dialog->exec() == QDialog::Accepted;
    delete dialog.data();
    return accepted;
}

} // namespace vtl
