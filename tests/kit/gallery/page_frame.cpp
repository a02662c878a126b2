/*
 * Shows the tab-like controls, once as a section of the gallery and once inside a complete
 * frameless window. pivotRow gives each control the same four items, so the two styles can be
 * compared directly. page() wraps a title and an optional widget as a content page, and
 * buildFramelessWindow registers such pages with the window before it adds navigation entries that
 * have no page.
 */
#include "page_frame.h"

#include "kit/common/sableicon.h"
#include "kit/components/basic/label.h"
#include "kit/components/navigation/navigationpanel.h"
#include "kit/components/navigation/pivot.h"
#include "kit/components/window/framelesswindow.h"
#include "kit/components/window/titlebar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace SableQt;

namespace {

// Returns the pivot it was given, so a call can sit inside addWidget(). A SegmentedWidget is
// accepted as a Pivot as well. The current item is chosen by key, after the item with that key has
// been added.
Pivot *pivotRow(Pivot *pivot)
{
    pivot->addItem(QStringLiteral("values"), QStringLiteral("实时数据"));
    pivot->addItem(QStringLiteral("alarms"), QStringLiteral("报警"));
    pivot->addItem(QStringLiteral("history"), QStringLiteral("历史"));
    pivot->addItem(QStringLiteral("rules"), QStringLiteral("自动化"));
    pivot->setCurrentItem(QStringLiteral("alarms"));
    return pivot;
}

// The layout makes extra a child of the new page, so the caller may create it without a parent.
// The page itself has none when it is returned.
QWidget *page(const QString &title, QWidget *extra = nullptr)
{
    auto *widget = new QWidget;
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(36, 24, 36, 24);
    layout->setSpacing(16);
    layout->addWidget(new TitleLabel(title, widget));
    if (extra)
        layout->addWidget(extra);
    layout->addStretch(1);
    return widget;
}

} // namespace

QWidget *buildFrameSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *layout = new QHBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(32);
    layout->addWidget(pivotRow(new Pivot(section)));
    auto *segmented = new SegmentedWidget(section);
    pivotRow(segmented);
    layout->addWidget(segmented);
    layout->addStretch(1);
    return section;
}

// The window is returned hidden and without a parent; showing and deleting it is up to the caller.
QWidget *buildFramelessWindow()
{
    auto *window = new SableWindow;
    window->setWindowTitle(QStringLiteral("Vantelo 组件示例 · Frameless window"));
    window->setWindowIcon(sableIconToIcon(SableIcon::Application));

    auto *controls = new QWidget;
    auto *controlsLayout = new QVBoxLayout(controls);
    controlsLayout->setContentsMargins(0, 0, 0, 0);
    controlsLayout->setSpacing(16);
    controlsLayout->addWidget(new BodyLabel(QStringLiteral("Pivot"), controls));
    // Left alignment keeps the row at its own width instead of stretching it across the page.
    controlsLayout->addWidget(pivotRow(new Pivot(controls)), 0, Qt::AlignLeft);
    controlsLayout->addWidget(new BodyLabel(QStringLiteral("Segmented"), controls));
    controlsLayout->addWidget(pivotRow(new SegmentedWidget(controls)), 0, Qt::AlignLeft);

    // The third argument is the visible label and the fourth the key. Home and Trends leave out
    // the position that Alarms and Settings give as Scroll and Bottom.
    window->addSubInterface(page(QStringLiteral("主页 · Home"), controls), sableIconToIcon(SableIcon::Home),
                            QStringLiteral("主页"), QStringLiteral("home"));
    window->addSubInterface(page(QStringLiteral("趋势 · Trends")), sableIconToIcon(SableIcon::Market),
                            QStringLiteral("趋势"), QStringLiteral("trends"));
    window->addSubInterface(page(QStringLiteral("报警 · Alarms")), sableIconToIcon(SableIcon::Ringer),
                            QStringLiteral("报警"), QStringLiteral("alarms"), Scroll);
    window->addSubInterface(page(QStringLiteral("设置 · Settings")), sableIconToIcon(SableIcon::Setting),
                            QStringLiteral("设置"), QStringLiteral("settings"), Bottom);
    NavigationInterface *nav = window->navigationInterface();
    // "plant" has to be added before the two lines, because they name it by its key as their
    // parent. These entries form a small tree and bring no page with them.
    nav->addItem(QStringLiteral("plant"), sableIconToIcon(SableIcon::Folder), QStringLiteral("一号车间"), Scroll);
    nav->addItem(QStringLiteral("line1"), sableIconToIcon(SableIcon::Document), QStringLiteral("灌装线"), Scroll,
                 QStringLiteral("plant"));
    nav->addItem(QStringLiteral("line2"), sableIconToIcon(SableIcon::Document), QStringLiteral("包装线"), Scroll,
                 QStringLiteral("plant"));
    return window;
}
