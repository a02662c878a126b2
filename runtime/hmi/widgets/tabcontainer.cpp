/*
 * Stacks pages in a tab widget and, in three of the four styles, puts a separate navigation above
 * it and hides the built-in tab bar. The tab widget holds the current page in all styles. A click
 * on the navigation sets its index; its currentChanged then marks the navigation through
 * syncNavigation, with signals blocked, and tells the automation engine. applyProperties adjusts
 * the pages first and the navigation after, because the navigation is synced to the page then
 * current.
 */
#include "runtime/hmi/widgets/tabcontainer.h"

#include "core/catalog/tabnames.h"
#include "kit/common/themecolor.h"
#include "kit/common/thememanager.h"
#include "kit/components/kitpaint.h"
#include "kit/components/navigation/pivot.h"
#include "kit/components/scroll/scrollarea.h"
#include "kit/components/tabview/tabview.h"
#include "runtime/hmi/automationengine.h"
#include "runtime/hmi/childgeometrykeeper.h"
#include "runtime/hmi/runtimecontext.h"

#include <QAbstractButton>
#include <QGraphicsEffect>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace vtl {

// The pages' own tab widget; public access to its frame option is all it adds.
class PageTabWidget : public QTabWidget
{
public:
    using QTabWidget::QTabWidget;
    using QTabWidget::initStyleOption;
};

namespace {

// Matched literally against the navigationStyle property; other text falls back to the classic
// style.
const QString kClassic = QStringLiteral("经典选项卡");
const QString kUnderline = QStringLiteral("下划线导航");
const QString kSegmented = QStringLiteral("分段导航");
const QString kDocument = QStringLiteral("文档页签");

} // namespace

TabContainerWidget::TabContainerWidget(const WidgetMeta &meta, QWidget *parent)
    : HmiWidget(meta, parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_pageTabs = new PageTabWidget(this);
    m_pageTabs->setObjectName(QStringLiteral("hmiTabs"));
    m_pageTabs->setDocumentMode(false);
    m_pageTabs->tabBar()->setDrawBase(false);
    m_pageTabs->tabBar()->setExpanding(false);
    m_layout->addWidget(m_pageTabs);
    connect(m_pageTabs, &QTabWidget::currentChanged, this, [this](int index) { onCurrentChanged(index); });
    // The sheet holds fixed colours, so it is built again when the theme or the accent changes.
    applyTabStyleSheet();
    auto *themes = SableQt::ThemeManager::instance();
    connect(themes, &SableQt::ThemeManager::effectiveThemeChanged, this, [this] { applyTabStyleSheet(); });
    connect(themes, &SableQt::ThemeManager::accentColorChanged, this, [this] { applyTabStyleSheet(); });
}

QTabWidget *TabContainerWidget::pageTabs() const
{
    return m_pageTabs;
}

QWidget *TabContainerWidget::childContainer(int pageIndex)
{
    if (m_pageTabs->count() == 0)
        return nullptr;
    return m_pageTabs->widget(clampIndex(pageIndex, m_pageTabs->count()));
}

int TabContainerWidget::currentPage() const
{
    return m_pageTabs->currentIndex();
}

// The navigation counts through the tab widget's y(), as it sits above it in the layout; the
// style's content rectangle adds what the tab widget itself needs above its pages. 33 stands in
// when the sum is not positive.
int TabContainerWidget::contentTopMargin() const
{
    // A pending layout would leave an old y().
    if (QLayout *layout = this->layout())
        layout->activate();
    QStyleOptionTabWidgetFrame option;
    m_pageTabs->initStyleOption(&option);
    const QRect contents = m_pageTabs->style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, m_pageTabs);
    const int top = m_pageTabs->y() + contents.top();
    return top > 0 ? top : 33;
}

void TabContainerWidget::applyProperties()
{
    const QStringList names = tabNames(stringProperty(QStringLiteral("tabNames")));

    bool movedChildren = false;
    // Pages go from the end, so children of several removed pages gather on the last one kept:
    // from four pages to two, those of page 3 move to page 2 and then, with its own, to page 1.
    while (m_pageTabs->count() > names.size()) {
        const int last = m_pageTabs->count() - 1;
        QWidget *removed = m_pageTabs->widget(last);
        // removeTab takes the page out without deleting it, so its children can still be moved.
        m_pageTabs->removeTab(last);
        if (m_pageTabs->count() > 0) {
            // Children of a removed page are kept: they move to the page before it.
            QWidget *target = m_pageTabs->widget(m_pageTabs->count() - 1);
            const QList<QWidget *> children = removed->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
            for (QWidget *child : children) {
                child->setParent(target);
                // setParent hides a widget, so it has to be shown again.
                child->show();
                movedChildren = true;
            }
        }
        // By now the children belong to another page, unless no page was left to take them; then
        // they are destroyed with this one.
        removed->deleteLater();
    }
    for (int i = 0; i < names.size(); ++i) {
        if (i < m_pageTabs->count()) {
            m_pageTabs->setTabText(i, names.at(i));
        } else {
            // Created without a parent; addTab takes ownership.
            auto *page = new QWidget;
            page->setObjectName(QStringLiteral("tabPage%1").arg(i));
            page->setAttribute(Qt::WA_TranslucentBackground);
            m_pageTabs->addTab(page, names.at(i));
        }
    }
    m_pageTabs->setCurrentIndex(clampIndex(intProperty(QStringLiteral("currentTab")), m_pageTabs->count()));
    applyNavigationStyle(names);
    if (QLayout *layout = this->layout())
        layout->activate();
    if (movedChildren) {
        // The moved children take their stored places again, now relative to their new page.
        if (auto *keeper = findChild<ChildGeometryKeeper *>(QString(), Qt::FindDirectChildrenOnly))
            keeper->scheduleReapply();
    }
}

// Rebuilds the navigation only when the style or the names differ from the built ones; otherwise
// it just marks the current page on the existing widgets.
void TabContainerWidget::applyNavigationStyle(const QStringList &names)
{
    QString style = stringProperty(QStringLiteral("navigationStyle"));
    if (style != kUnderline && style != kSegmented && style != kDocument)
        style = kClassic;
    if (style == m_builtStyle && names == m_builtNames) {
        syncNavigation(m_pageTabs->currentIndex());
        return;
    }

    // The other pointers refer to this widget or to the pivot inside it, so they are cleared with
    // it.
    delete m_navigation;
    m_navigation = nullptr;
    m_pivot = nullptr;
    m_scrollArea = nullptr;
    m_documentTabBar = nullptr;
    m_builtStyle = style;
    m_builtNames = names;

    m_pageTabs->tabBar()->setVisible(style == kClassic);
    if (style == kClassic)
        return;

    if (style == kDocument) {
        auto *bar = new SableQt::TabBar(this);
        bar->setObjectName(QStringLiteral("hmiDocumentTabs"));
        bar->setTabsClosable(false);
        bar->setAddButtonVisible(false);
        bar->setMovable(false);
        bar->setTabShadowEnabled(false);
        // One width for every tab: the widest name, within 96..200.
        const QFontMetrics metrics(bar->font());
        int widest = 0;
        for (const QString &name : names)
            widest = std::max(widest, metrics.horizontalAdvance(name));
        // A widest name of 30 gives 78 and so 96, 100 gives 148, and 180 gives 228 and so 200.
        bar->setTabMaximumWidth(std::min(200, std::max(96, widest + 48)));
        bar->setScrollable(true);
        for (int i = 0; i < names.size(); ++i) {
            bar->addTab(QString::number(i), names.at(i));
            if (SableQt::TabItem *item = bar->tabItem(i)) {
                if (QGraphicsEffect *effect = item->graphicsEffect())
                    effect->setEnabled(false);
            }
        }
        connect(bar, &SableQt::TabBar::currentChanged, m_pageTabs, &QTabWidget::setCurrentIndex);
        m_documentTabBar = bar;
        m_navigation = bar;
    } else {
        auto *area = new SableQt::SingleDirectionScrollArea(Qt::Horizontal, this);
        area->setObjectName(QStringLiteral("hmiNavigationScroll"));
        area->enableTransparentBackground(true);
        SableQt::Pivot *pivot = style == kSegmented ? new SableQt::SegmentedWidget(area) : new SableQt::Pivot(area);
        pivot->setObjectName(QStringLiteral("hmiPageNavigation"));
        for (int i = 0; i < names.size(); ++i)
            pivot->addItem(QString::number(i), names.at(i));
        // The style must be in effect before sizeHint is read for the fixed height.
        pivot->ensurePolished();
        area->setWidget(pivot);
        area->setFixedHeight(pivot->sizeHint().height());
        // Pivot keys are page indexes as text, so the key 2 selects page 2; a key that is not a
        // number is ignored.
        connect(pivot, &SableQt::Pivot::currentItemChanged, m_pageTabs, [this](const QString &key) {
            bool ok = false;
            const int index = key.toInt(&ok);
            if (ok)
                m_pageTabs->setCurrentIndex(index);
        });
        m_pivot = pivot;
        m_scrollArea = area;
        m_navigation = area;
    }
    // Ignoring the width hint lets many or long names scroll instead of forcing the widget wider.
    m_navigation->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_layout->insertWidget(0, m_navigation);
    m_navigation->show();
    syncNavigation(m_pageTabs->currentIndex());
}

void TabContainerWidget::syncNavigation(int index)
{
    // While applyProperties changes the pages, the navigation may still have the old names: going
    // from two pages to three with index 2 returns here, and the rebuild syncs afterwards.
    if (index < 0 || index >= m_builtNames.size())
        return;
    // Blocked, so the navigation does not hand the index back to the pages.
    if (m_documentTabBar) {
        SableQt::TabBar *bar = m_documentTabBar;
        const bool wasBlocked = bar->blockSignals(true);
        bar->setCurrentIndex(index);
        // The scroll waits for the event loop, when new tabs can have been laid out. The item may
        // be deleted by then, hence the guarded pointer; the timer itself is dropped with the bar.
        QPointer<QWidget> item = bar->tabItem(index);
        QTimer::singleShot(0, bar, [bar, item] {
            auto *scroll = bar->findChild<QScrollArea *>();
            if (scroll && item)
                scroll->ensureWidgetVisible(item, 8, 0);
        });
        bar->blockSignals(wasBlocked);
    } else if (m_pivot) {
        const QString key = QString::number(index);
        const bool wasBlocked = m_pivot->blockSignals(true);
        m_pivot->setCurrentItem(key);
        if (QAbstractButton *item = m_pivot->item(key); item && m_scrollArea)
            m_scrollArea->ensureWidgetVisible(item, 8, 0);
        m_pivot->blockSignals(wasBlocked);
    }
}

// Runs for changes from the navigation, the tab bar and applyProperties alike, so the engine need
// not know where a page change began.
void TabContainerWidget::onCurrentChanged(int index)
{
    syncNavigation(index);
    if (RuntimeContext *context = runtime()) {
        if (AutomationEngine *engine = context->automationEngine())
            engine->onPageChanged();
    }
}

int TabContainerWidget::tabAt(const QPoint &point) const
{
    if (!m_navigation) {
        QTabBar *bar = m_pageTabs->tabBar();
        return bar->tabAt(bar->mapFrom(this, point));
    }
    // Items scrolled out of view can still lie under the point, so the navigation's own area is
    // tested first.
    if (!m_navigation->geometry().contains(point))
        return -1;
    for (int i = 0; i < m_builtNames.size(); ++i) {
        QWidget *item = nullptr;
        if (m_documentTabBar)
            item = m_documentTabBar->tabItem(i);
        else if (m_pivot)
            item = m_pivot->item(QString::number(i));
        // visibleRegion leaves out what the scroll area clips, so a hidden part of a tab is not
        // hit.
        if (item && item->visibleRegion().contains(item->mapFrom(this, point)))
            return i;
    }
    return -1;
}

void TabContainerWidget::applyTabStyleSheet()
{
    const bool dark = SableQt::isDarkTheme();
    // One arg() call fills the seven places in order: border, text, tab, active text, selected
    // tab, pane and accent. The selected tab's bottom border repeats its background, so no
    // separate line shows there.
    const QString sheet =
        QStringLiteral(
            "QTabWidget#hmiTabs::pane { border: 1px solid %1; border-radius: 6px; background: %6; top: -1px; }"
            "QTabWidget#hmiTabs > QTabBar::tab { color: %2; background: %3; padding: 6px 14px; margin-right: 2px; "
            "border: 1px solid transparent; border-top-left-radius: 5px; border-top-right-radius: 5px; }"
            "QTabWidget#hmiTabs > QTabBar::tab:selected { color: %4; background: %5; border-color: %1; "
            "border-bottom-color: %5; border-top: 2px solid %7; }"
            "QTabWidget#hmiTabs > QTabBar::tab:hover:!selected { color: %4; }"
            "QTabWidget#hmiTabs > QWidget > QWidget { background: transparent; }")
            .arg(dark ? QStringLiteral("rgba(255,255,255,0.14)") : QStringLiteral("rgba(0,0,0,0.14)"),
                 dark ? QStringLiteral("#c8c8c8") : QStringLiteral("#5c5c5c"),
                 dark ? QStringLiteral("rgba(255,255,255,0.05)") : QStringLiteral("rgba(0,0,0,0.04)"),
                 dark ? QStringLiteral("#f3f3f3") : QStringLiteral("#202020"),
                 dark ? QStringLiteral("#2d2d2d") : QStringLiteral("#ffffff"),
                 dark ? QStringLiteral("rgba(255,255,255,0.03)") : QStringLiteral("rgba(255,255,255,0.6)"),
                 SableQt::themeColor().name(QColor::HexRgb));
    m_pageTabs->setStyleSheet(sheet);
}

} // namespace vtl
