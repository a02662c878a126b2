#pragma once

#include "runtime/hmi/hmiwidget.h"

#include <QStringList>

class QTabWidget;
class QVBoxLayout;

namespace SableQt {
class Pivot;
class SingleDirectionScrollArea;
class TabBar;
} // namespace SableQt

namespace vtl {

class PageTabWidget;

// "TabWidget": a stack of pages holding child widgets, with classic tabs, an underline or
// segmented navigation, or document tabs above them. Its current page is what the
// automation rules treat as the active page.
class TabContainerWidget : public HmiWidget
{
public:
    explicit TabContainerWidget(const WidgetMeta &meta, QWidget *parent = nullptr);

    QWidget *childContainer(int pageIndex) override;
    int currentPage() const override;
    // Height of the navigation above the pages; never below 33.
    int contentTopMargin() const override;

    // The page whose header lies under the point (own coordinates); -1 off every header.
    int tabAt(const QPoint &point) const;

    QTabWidget *pageTabs() const;
    // Null in the classic style.
    QWidget *navigation() const { return m_navigation; }
    SableQt::Pivot *pivot() const { return m_pivot; }
    SableQt::TabBar *documentTabBar() const { return m_documentTabBar; }

protected:
    void applyProperties() override;

private:
    void applyNavigationStyle(const QStringList &names);
    void syncNavigation(int index);
    void onCurrentChanged(int index);
    void applyTabStyleSheet();

    QVBoxLayout *m_layout = nullptr;
    PageTabWidget *m_pageTabs = nullptr;
    QWidget *m_navigation = nullptr;
    SableQt::Pivot *m_pivot = nullptr;
    SableQt::SingleDirectionScrollArea *m_scrollArea = nullptr;
    SableQt::TabBar *m_documentTabBar = nullptr;
    QString m_builtStyle;
    QStringList m_builtNames;
};

} // namespace vtl
