// The canvas item's data: construction, widget JSON, property access and sizing.
#include "studio/designer/canvasitem.h"

#include "core/catalog/bitprofile.h"
#include "core/catalog/tabnames.h"
#include "core/catalog/widgetmeta.h"
#include "core/catalog/widgetsemantics.h"
#include "core/project/widgetsettingchecks.h"
#include "gui/longtask.h"
#include "runtime/hmi/charts/digitaltimingchartwidget.h"
#include "runtime/hmi/hmiwidget.h"
#include "runtime/hmi/symbols/industrialwidget.h"
#include "runtime/hmi/widgetregistry.h"
#include "studio/designer/canvasitemshared.h"
#include "studio/designer/renderbudget.h"

#include <QElapsedTimer>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneWheelEvent>
#include <QHash>
#include <QJsonArray>
#include <QKeyEvent>
#include <QPainter>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace vtl {

namespace {

// Holds the live widget on the canvas without ever letting input reach it: it takes no
// mouse button, no hover and no focus, stacks behind its item (so the item gets every
// click on its area and paints its frame over the widget), and passes on the rest.
class InertProxy final : public QGraphicsProxyWidget
{
public:
    // The proxy takes ownership of the widget and is itself a graphics child of the canvas item,
    // so both are destroyed with that item.
    InertProxy(QWidget *widget, QGraphicsItem *parent)
        : QGraphicsProxyWidget(parent)
    {
        // Embedding sets up hover and focus from the widget; what follows must win.
        setWidget(widget);
        setAcceptedMouseButtons(Qt::NoButton);
        setAcceptHoverEvents(false);
        setFlag(QGraphicsItem::ItemStacksBehindParent, true);
        setFocusPolicy(Qt::NoFocus);
        // Moving a selection would otherwise render every live widget it passes anew on
        // each mouse move; the cache is redrawn when the widget itself repaints.
        setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    }

    // The first rendering at a device transform has to fit the render budget; if it does not, a
    // shade is drawn and the proxy queues itself for later. Repaints at a transform already
    // rendered go ahead without asking, but their time is reported too.
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override
    {
        const QTransform device = painter->deviceTransform();
        const bool first = m_rendered.isFirstAt(device);
        if (first && !renderbudget::allows()) {
            // A stand-in in the widget's place until its turn comes.
            QColor shade = palette().color(QPalette::Mid);
            shade.setAlpha(70);
            painter->fillRect(rect(), shade);
            renderbudget::later(this);
            return;
        }
        QElapsedTimer timer;
        timer.start();
        LongTask::spendWidgetRenderedCost();
        QGraphicsProxyWidget::paint(painter, option, widget);
        renderbudget::rendered(timer.nsecsElapsed(), first);
        m_rendered.set(device);
    }

protected:
    // The base class would pass these events to the embedded widget; ignoring them lets the
    // graphics scene offer them elsewhere.
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override { event->ignore(); }
    void dragEnterEvent(QGraphicsSceneDragDropEvent *event) override { event->ignore(); }
    void dragMoveEvent(QGraphicsSceneDragDropEvent *event) override { event->ignore(); }
    void dropEvent(QGraphicsSceneDragDropEvent *event) override { event->ignore(); }
    void keyPressEvent(QKeyEvent *event) override { event->ignore(); }
    void wheelEvent(QGraphicsSceneWheelEvent *event) override { event->ignore(); }

private:
    renderbudget::RenderMark m_rendered;
};

QString newWidgetId(const QString &type)
{
    // Id128 gives 32 hex digits without braces or dashes, of which the first 6 are kept, as in
    // Separator_3fa9c1.
    const QString hex = QUuid::createUuid().toString(QUuid::Id128);
    return QStringLiteral("%1_%2").arg(type, hex.left(6));
}

// The item keeps and saves a text whole; its live widget is given what a widget lays out.
static_assert(kShownTextChars < CanvasItem::kTextHeadChars);

// Keeps rounding noise from counting as a resize. The comparison is relative, so it tolerates such
// noise only on values away from zero.
bool sameSize(const QSizeF &a, const QSizeF &b)
{
    return qFuzzyCompare(a.width(), b.width()) && qFuzzyCompare(a.height(), b.height());
}

} // namespace

quint64 CanvasItem::s_stackingGeneration = 0;

// The type must be in the widget catalog: it is asserted here, and fromJson checks it beforehand.
// The steps depend on each other: properties are normalized before the page count is read, the
// widget is made from them, its size becomes the item's, and only then can the proxy be fitted.
CanvasItem::CanvasItem(const QString &typeName, const QJsonObject &properties, const QString &id,
                       const QString &baseDirectory)
    : m_meta(findWidgetMeta(typeName))
    , m_id(id.isEmpty() ? newWidgetId(typeName) : id)
{
    Q_ASSERT(m_meta);
    m_properties = normalizeWidgetProperties(typeName, properties, QString());
    // The page shown in the editor starts at the saved current tab, limited to the pages there
    // are. From here on the two are separate values.
    if (isTabContainer()) {
        const int pages = int(tabNames(property(QStringLiteral("tabNames")).toString()).size());
        m_editorPage = clampIndex(canvas::jsonInt(property(QStringLiteral("currentTab"))), pages);
    }
    setFlags(QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemIsSelectable
             | QGraphicsItem::ItemSendsGeometryChanges);
    setAcceptHoverEvents(true);

    m_widget = createWidget(typeName, shownProperties(), nullptr, baseDirectory);
    Q_ASSERT(m_widget);
    m_size = QSizeF(m_widget->size());
    // The widget's starting size is taken as that of the horizontal form: 200 by 10 becomes 10 by
    // 200.
    if (isVerticalSeparator())
        m_size.transpose();
    m_widget->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    m_widget->setAttribute(Qt::WA_TranslucentBackground, true);
    m_proxy = new InertProxy(m_widget, this);
    m_proxy->show();
    syncWidgetSize();
}

CanvasItem::~CanvasItem()
{
    // Leaving the selection announces it to the scene's listeners; done here, they still
    // meet a whole item instead of what the graphics item's destructor leaves of it.
    if (isSelected())
        setSelected(false);
    // Out of the scene first: a proxy that dies in the scene becomes a top-level item for a
    // moment, which renumbers every top-level item, so that taking many items away took
    // time growing with the square of their number.
    if (QGraphicsScene *canvas = scene())
        canvas->removeItem(this);
    // A container being destroyed has already cleared this pointer in its children, so they do not
    // touch its list while they go down with it.
    if (m_container)
        m_container->m_children.removeOne(this);
    // The children go with this item as its graphics children; none may reach back.
    for (CanvasItem *child : std::as_const(m_children))
        child->m_container = nullptr;
    m_children.clear();
}

const QGraphicsItem *CanvasItem::liveWidgetItem() const
{
    return m_proxy;
}

QString CanvasItem::typeName() const
{
    return m_meta->type;
}

bool CanvasItem::isTabContainer() const
{
    return m_meta->type == canvas::kTabWidget;
}

// Builds an item with its children from saved JSON, or gives null for an unknown type; an unknown
// child is dropped with everything below it. When given, proceed is asked after each child at
// every depth. Once it says false the part built so far is returned without the final layout, so a
// non-null result does not mean a complete tree.
CanvasItem *CanvasItem::fromJson(const QJsonObject &object, const QString &baseDirectory,
                                 const std::function<bool()> &proceed)
{
    const QString type = object.value(QStringLiteral("type")).toString();
    if (!findWidgetMeta(type))
        return nullptr;
    auto *item = new CanvasItem(type, object.value(QStringLiteral("properties")).toObject(),
                                object.value(QStringLiteral("id")).toString(), baseDirectory);
    LongTask::spendWidgetMadeCost();
    item->m_binding = object.value(QStringLiteral("binding")).toObject();
    item->m_tabIndex = canvas::jsonInt(object.value(QStringLiteral("tabIndex")));
    const QJsonObject geometry = object.value(QStringLiteral("geometry")).toObject();
    item->setPos(geometry.value(QStringLiteral("x")).toDouble(0),
                 geometry.value(QStringLiteral("y")).toDouble(0));
    // Loading keeps sizes below the type's minimum; the first handle resize raises them.
    const QSizeF read(geometry.value(QStringLiteral("w")).toDouble(item->m_size.width()),
                      geometry.value(QStringLiteral("h")).toDouble(item->m_size.height()));
    item->resizeTo(read, false);
    // A card may be made taller than the file says to fit its content. The size as read is kept so
    // that ownJson writes it back: a height of 80 fitted to 120 is still saved as 80. This must
    // follow resizeTo, which clears m_readSize when the size changes.
    if (item->isConnectionCard() && geometry.contains(QStringLiteral("h")))
        item->m_readSize = read;
    const QJsonArray children = object.value(QStringLiteral("children")).toArray();
    for (const QJsonValue &element : children) {
        CanvasItem *child = fromJson(element.toObject(), baseDirectory, proceed);
        if (child)
            item->addChild(child, child->m_tabIndex, child->pos());
        if (proceed && !proceed())
            return item;
    }
    item->layoutChildren();
    return item;
}

// Adds the children, recursively and in list order, to the item's own entry. An item without
// children gets no such key.
QJsonObject CanvasItem::toJson() const
{
    QJsonObject object = ownJson();
    if (!m_children.isEmpty()) {
        QJsonArray children;
        for (const CanvasItem *child : m_children)
            children.append(child->toJson());
        object.insert(QStringLiteral("children"), children);
    }
    return object;
}

// The entry without its children, in the form takeEntry reads back. A binding that is empty and a
// page index of 0 are left out.
QJsonObject CanvasItem::ownJson() const
{
    LongTask::spendWidgetWrittenCost();
    const QSizeF written = m_readSize.isValid() ? m_readSize : m_size;
    QJsonObject object{
        {QStringLiteral("id"), m_id},
        {QStringLiteral("type"), m_meta->type},
        {QStringLiteral("geometry"),
         QJsonObject{{QStringLiteral("x"), pos().x()},
                     {QStringLiteral("y"), pos().y()},
                     {QStringLiteral("w"), written.width()},
                     {QStringLiteral("h"), written.height()}}},
        {QStringLiteral("properties"), m_properties},
    };
    if (!m_binding.isEmpty())
        object.insert(QStringLiteral("binding"), m_binding);
    if (m_tabIndex != 0)
        object.insert(QStringLiteral("tabIndex"), m_tabIndex);
    return object;
}

// Looks in the stored properties, then takes the catalog's default, and gives a null value for a
// key known to neither. Callers therefore see defaults that m_properties itself does not hold.
QJsonValue CanvasItem::property(const QString &key) const
{
    const auto stored = m_properties.constFind(key);
    if (stored != m_properties.constEnd())
        return *stored;
    if (const PropDef *row = m_meta->findProp(key))
        return row->defaultValue;
    return QJsonValue();
}

// Gives the start of a text property, remembering only heads that were cut, since those come from
// long texts. The cache is valid only while the property is unchanged, so code that replaces
// m_properties must drop the entries of changed keys, as setProperty and takeEntry do.
std::optional<TextHead> CanvasItem::textHeadOf(const QString &key) const
{
    const auto known = m_longTextHeads.constFind(key);
    if (known != m_longTextHeads.constEnd())
        return TextHead{*known, true};
    std::optional<TextHead> head = textHead(m_properties, key, kTextHeadChars);
    if (head && head->cut)
        m_longTextHeads.insert(key, head->text);
    return head;
}

// Single texts (a label's, a button's) beyond what the widget can show are cut, with an
// ellipsis where they go on. Text blocks are left whole: they hold definitions (signals, enum
// mappings) that the widget reads, not shows. Without a cut the widget shares the item's
// object; with one it gets an object of its own, as changing a copy of the item's would copy
// every text in it.
QJsonObject CanvasItem::shownProperties() const
{
    QHash<QString, QString> cuts;
    for (auto it = m_properties.constBegin(); it != m_properties.constEnd(); ++it) {
        const PropDef *row = m_meta->findProp(it.key());
        if (!row || row->kind != PropKind::Text || !it.value().isString())
            continue;
        const std::optional<TextHead> head = textHeadOf(it.key());
        if (!head)
            continue;
        if (std::optional<QString> cut = shownTextCut(*head))
            cuts.insert(it.key(), *cut);
    }
    if (cuts.isEmpty())
        return m_properties;
    QJsonObject shown;
    for (auto it = m_properties.constBegin(); it != m_properties.constEnd(); ++it) {
        const auto cut = cuts.constFind(it.key());
        shown.insert(it.key(), cut != cuts.constEnd() ? QJsonValue(*cut) : it.value());
    }
    return shown;
}

// Must follow each change of m_properties, as the widget works from what it was last given. For
// tabs the page open in the editor replaces currentTab in the widget's copy, so leafing through
// pages does not alter the saved property.
void CanvasItem::applyToWidget()
{
    QJsonObject shown = shownProperties();
    if (isTabContainer())
        shown.insert(QStringLiteral("currentTab"), m_editorPage);
    m_widget->setProperties(shown);
}

void CanvasItem::syncWidgetSize()
{
    // The widget is pinned to whole pixels, 100.4 to 100 and 100.5 to 101, while the proxy is
    // asked for the exact size. The check avoids setting limits that are already in place.
    const QSize pixels(int(std::lround(m_size.width())), int(std::lround(m_size.height())));
    if (m_widget->minimumSize() != pixels || m_widget->maximumSize() != pixels)
        m_widget->setFixedSize(pixels);
    m_proxy->setPos(0, 0);
    m_proxy->resize(m_size);
}

// Changes one property and carries out what follows from it. The facts about the old state are
// gathered first, because they cannot be had once the widget is updated. Then the properties are
// normalized and handed to the widget, and last come the geometry and the children, which depend
// on the widget's new measures.
void CanvasItem::setProperty(const QString &key, const QJsonValue &value)
{
    const bool card = isConnectionCard();
    // A card standing at its minimum height, within one unit, keeps to the minimum as its content
    // changes, while one the user made taller keeps its height. A change of displayMode always
    // returns to the minimum.
    const bool followMinimum =
        card && (key == QLatin1String("displayMode") || std::abs(m_size.height() - minimumHeight()) < 1);
    const bool tab = isTabContainer();
    const bool navigationChange = tab && key == QLatin1String("navigationStyle")
                                  && value != property(QStringLiteral("navigationStyle"));
    const int oldTopMargin = navigationChange ? m_widget->contentTopMargin() : 0;
    const bool wasVertical = isVerticalSeparator();

    QJsonObject copy = m_properties;
    copy.insert(key, value);
    if (tab) {
        // The new names count if they are a string; otherwise property() supplies the stored value
        // or the default, so there is always a page count to clamp against.
        const QJsonValue namesValue = copy.value(QStringLiteral("tabNames"));
        const int pages = int(tabNames(namesValue.isString() ? namesValue.toString()
                                                             : property(QStringLiteral("tabNames")).toString())
                                  .size());
        // Clamped only when present, so the default is not written into the item's own properties.
        if (copy.contains(QStringLiteral("currentTab")))
            copy.insert(QStringLiteral("currentTab"),
                        clampIndex(canvas::jsonInt(copy.value(QStringLiteral("currentTab"))), pages));
        m_editorPage = clampIndex(m_editorPage, pages);
        // Children must not stay on a page that has gone, where no tab could show them, so their
        // index is limited to the remaining pages.
        if (key == QLatin1String("tabNames")) {
            for (CanvasItem *child : std::as_const(m_children))
                child->m_tabIndex = clampIndex(child->m_tabIndex, pages);
        }
    }
    const QJsonObject before = m_properties;
    m_properties = normalizeWidgetProperties(m_meta->type, copy, key);
    // Normalizing may change other keys than the one set, so each remembered head is checked
    // against its old value.
    for (auto it = m_longTextHeads.begin(); it != m_longTextHeads.end();) {
        if (m_properties.value(it.key()) != before.value(it.key()))
            it = m_longTextHeads.erase(it);
        else
            ++it;
    }
    applyToWidget();

    // The sides are swapped with the orientation, 200 by 10 becoming 10 by 200, with the minimum
    // applied for the new direction. The container then lays out again, as the item takes up other
    // space in it.
    if (isVerticalSeparator() != wasVertical) {
        resizeTo(m_size.transposed(), true);
        if (m_container)
            m_container->layoutChildren();
    }

    if (navigationChange) {
        // Free pages keep their children clear of the new header height.
        const int shift = m_widget->contentTopMargin() - oldTopMargin;
        // A header growing from 40 to 56 moves these children down by 16, and a shrinking one
        // moves them up. A page without a stored layout kind counts as free.
        for (CanvasItem *child : std::as_const(m_children)) {
            const QJsonValue kind = m_properties.value(canvas::tabLayoutKey(child->m_tabIndex));
            if ((kind.isString() ? kind.toString() : canvas::kFreeLayout) == canvas::kFreeLayout)
                child->moveBy(0, shift);
        }
        layoutAllPages();
    } else if (tab && key == QLatin1String("tabNames")) {
        layoutAllPages();
    } else if (m_meta->container && !(tab && key == QLatin1String("currentTab"))) {
        // Not reached for a tab container's currentTab: the editor shows m_editorPage, so that
        // change moves no child.
        layoutChildren();
    }

    // Comes last because the minimum height depends on the widget's new content. A card that
    // follows its minimum may shrink here; any other only grows when it has become too low.
    if (card && (followMinimum || minimumHeight() > m_size.height()))
        resizeTo(QSizeF(m_size.width(), minimumHeight()), true);
    update();
}

// Brings an existing item to the state of a saved entry without making a new widget. The entry
// must have the same id and type, and its children are not looked at. The widget is updated only
// if the normalized properties differ, while binding, page and geometry are taken over in any
// case.
void CanvasItem::takeEntry(const QJsonObject &own)
{
    Q_ASSERT(own.value(QStringLiteral("id")).toString() == m_id
             && own.value(QStringLiteral("type")).toString() == m_meta->type);
    m_binding = own.value(QStringLiteral("binding")).toObject();
    // Taken whole, as construction takes them: set one by one, each would meet the rules of the
    // others still as they were (a shown page beyond the pages not there yet).
    const QJsonObject wanted =
        normalizeWidgetProperties(m_meta->type, own.value(QStringLiteral("properties")).toObject(), QString());
    if (wanted != m_properties) {
        const QJsonObject before = m_properties;
        m_properties = wanted;
        for (auto it = m_longTextHeads.begin(); it != m_longTextHeads.end();) {
            if (m_properties.value(it.key()) != before.value(it.key()))
                it = m_longTextHeads.erase(it);
            else
                ++it;
        }
        if (isTabContainer()) {
            const int pages = int(tabNames(property(QStringLiteral("tabNames")).toString()).size());
            m_editorPage = clampIndex(m_editorPage, pages);
            // The new page count may be lower, so the children are limited to it just as when
            // tabNames is set alone.
            for (CanvasItem *child : std::as_const(m_children))
                child->m_tabIndex = clampIndex(child->m_tabIndex, pages);
        }
        applyToWidget();
    }
    m_tabIndex = canvas::jsonInt(own.value(QStringLiteral("tabIndex")));
    const QJsonObject geometry = own.value(QStringLiteral("geometry")).toObject();
    setPos(geometry.value(QStringLiteral("x")).toDouble(0), geometry.value(QStringLiteral("y")).toDouble(0));
    // The minimum is not enforced, so a saved size below it is taken as it is, just as on loading.
    resizeTo(QSizeF(geometry.value(QStringLiteral("w")).toDouble(m_size.width()),
                    geometry.value(QStringLiteral("h")).toDouble(m_size.height())),
             false);
    update();
}

// Asks through property(), so a separator that stores no orientation is judged by the catalog's
// default.
bool CanvasItem::isVerticalSeparator() const
{
    return m_meta->type == QLatin1String("Separator")
           && property(QStringLiteral("orientation")) == QJsonValue(QStringLiteral("vertical"));
}

bool CanvasItem::isConnectionCard() const
{
    return m_widget && m_widget->isConnectionCard();
}

// Gives a usable curve index whatever is stored: with 3 curves a stored 7 gives 2, -1 gives 0, and
// a value that is no finite number gives 0. It needs a curve count of at least 1, as std::clamp
// requires its bounds in order.
int CanvasItem::currentCurve() const
{
    QJsonObject counted = m_properties;
    // The count is read from the object passed in, so the default is added to a copy when the item
    // stores none.
    if (!counted.contains(QStringLiteral("curveCount")))
        counted.insert(QStringLiteral("curveCount"), property(QStringLiteral("curveCount")));
    const int count = curveCount(m_meta->type, counted);
    const QJsonValue current = property(QStringLiteral("currentCurve"));
    const double index = current.isDouble() && std::isfinite(current.toDouble()) ? current.toDouble() : 0.0;
    // Clamped as a double before the conversion, because a huge value such as 1e12 does not fit an
    // int.
    return int(std::clamp(index, 0.0, double(count - 1)));
}

// The catalog gives the limits for the horizontal form, so a vertical separator takes the minimum
// height as its width.
double CanvasItem::minimumWidth() const
{
    return isVerticalSeparator() ? m_meta->minHeight : m_meta->minWidth;
}

// For a card this also includes the widget's own size hint, so the result changes with its content
// and has to be asked again after properties are applied.
double CanvasItem::minimumHeight() const
{
    double height = isVerticalSeparator() ? m_meta->minWidth : m_meta->minHeight;
    if (isConnectionCard())
        height = std::max(height, double(m_widget->minimumSizeHint().height()));
    return height;
}

// Every size change of the item goes through here to keep m_size, the widget, the proxy and the
// children in step. Without enforceMinimum only a floor of 1 applies, which is how saved sizes are
// loaded.
void CanvasItem::resizeTo(const QSizeF &size, bool enforceMinimum)
{
    const bool card = isConnectionCard();
    // The size hint is left out for a card, as the fitting below raises its height for the
    // requested width.
    const double floor = card ? double(m_meta->minHeight) : minimumHeight();
    double width;
    double height;
    if (enforceMinimum) {
        height = std::max(floor, size.height());
        width = std::max(minimumWidth(), size.width());
    } else {
        height = std::max(1.0, size.height());
        width = std::max(1.0, size.width());
    }
    if (card) {
        const QSize wanted(int(std::lround(width)), int(std::lround(height)));
        // Fitting can only add height, and it does so even when the minimum is not enforced: a
        // card asked for 50 that needs 120 gets 120.
        height = std::max(height, double(fittedWidgetSize(m_widget, wanted).height()));
    }
    const QSizeF next(width, height);
    // Returning here also leaves m_readSize alone, so a resize that changes nothing does not alter
    // the size that is saved.
    if (sameSize(next, m_size))
        return;
    // Qt requires this call before the bounding rectangle changes, or the scene's index keeps the
    // old area.
    prepareGeometryChange();
    m_size = next;
    // The size from the file is void once the item has a new one, and ownJson then writes m_size.
    m_readSize = QSizeF();
    syncWidgetSize();
    // Children on hidden pages are laid out too, so they already fit when their page is opened.
    if (isTabContainer())
        layoutAllPages();
    else if (m_meta->container)
        layoutChildren();
}

void CanvasItem::setBaseDirectory(const QString &directory)
{
    m_widget->setBaseDirectory(directory);
    for (CanvasItem *child : std::as_const(m_children))
        child->setBaseDirectory(directory);
}

// Hands the profiles to the two widget classes that use them, then limits the item's value to what
// the chosen profile can hold. Types without a bitProfile property are left alone.
void CanvasItem::setBitProfiles(const QJsonObject &profiles)
{
    if (!m_meta->findProp(QStringLiteral("bitProfile")))
        return;
    if (auto *chart = dynamic_cast<DigitalTimingChartWidget *>(m_widget))
        chart->setBitProfiles(profiles);
    else if (auto *symbol = dynamic_cast<IndustrialWidget *>(m_widget))
        symbol->setBitProfiles(profiles);
    const QJsonValue name = property(QStringLiteral("bitProfile"));
    // A name stored as a number is turned into text first, so 3 looks up "3".
    const int width = objectWidth(profiles, name.isString() ? name.toString() : name.toVariant().toString());
    const int largest = width == 16 ? 65535 : 255;
    // Any width other than 16 is limited to 255, so a value of 300 becomes 255. Going through
    // setProperty updates the widget along with the stored value.
    if (canvas::jsonInt(property(QStringLiteral("value"))) > largest)
        setProperty(QStringLiteral("value"), largest);
}

// Follows the container links upward from other. An item is not its own ancestor, and null on
// either side gives false.
bool CanvasItem::isAncestorOf(const CanvasItem *item, const CanvasItem *other)
{
    if (!item || !other)
        return false;
    for (const CanvasItem *up = other->m_container; up; up = up->m_container) {
        if (up == item)
            return true;
    }
    return false;
}

} // namespace vtl
