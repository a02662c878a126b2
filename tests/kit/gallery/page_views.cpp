/*
 * Builds the gallery section of views, cards, bars and setting cards out of small demo functions,
 * each of which returns one finished widget owned by the parent it was given. buildViewsSection()
 * arranges them in two columns, and buildViewsPage() wraps that section in a themed page of its
 * own. Steps that need finished fonts or layouts are put off with timers, so the event loop has to
 * run before the section looks complete.
 */
#include "page_views.h"

#include "kit/common/configitem.h"
#include "kit/common/sableicon.h"
#include "kit/common/thememanager.h"
#include "kit/components/cards/cardwidget.h"
#include "kit/components/commandbar/commandbar.h"
#include "kit/components/dialogs/colordialog.h"
#include "kit/components/flyout/flyout.h"
#include "kit/components/layout/flowlayout.h"
#include "kit/components/settings/expandsettingcard.h"
#include "kit/components/settings/optionscards.h"
#include "kit/components/settings/settingcard.h"
#include "kit/components/tabview/tabview.h"
#include "kit/components/view/itemviews.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

using namespace SableQt;

namespace {

// Fills a table of six points with name, address and value, showing check boxes, a selected row
// and a rounded border.
QWidget *tableDemo(QWidget *parent)
{
    auto *table = new TableWidget(parent);
    table->setBorderVisible(true);
    table->setBorderRadius(8);
    // The counts come before the items, since a cell outside them cannot take one.
    table->setColumnCount(3);
    table->setRowCount(6);
    table->setHorizontalHeaderLabels({QStringLiteral("点位"), QStringLiteral("地址"), QStringLiteral("值")});
    table->verticalHeader()->hide();
    const char *names[] = {"OutletTemp", "InletTemp", "Pressure", "Flow", "Level", "Pump"};
    // The bound must match the number of names above.
    for (int r = 0; r < 6; ++r) {
        auto *name = new QTableWidgetItem(QString::fromLatin1(names[r]));
        // Rows 0 to 2 show checked, partly checked and unchecked. The other rows never get a check
        // state and so have no box at all.
        if (r < 3)
            name->setCheckState(r == 0 ? Qt::Checked : (r == 1 ? Qt::PartiallyChecked : Qt::Unchecked));
        table->setItem(r, 0, name);
        // Pads the row number to three digits: r = 0 gives "40001" and r = 5 gives "40006".
        table->setItem(r, 1, new QTableWidgetItem(QStringLiteral("40%1").arg(r + 1, 3, 10, QLatin1Char('0'))));
        // Rises by 3.25 a row, from 20.5 to 36.75.
        table->setItem(r, 2, new QTableWidgetItem(QString::number(20.5 + r * 3.25)));
    }
    table->setColumnWidth(0, 150);
    table->horizontalHeader()->setStretchLastSection(true);
    table->selectRow(3);
    table->setFixedSize(420, 270);
    return table;
}

QWidget *listDemo(QWidget *parent)
{
    auto *list = new ListWidget(parent);
    list->setBorderVisible(true);
    // The texts are narrow strings with Chinese characters, so they are decoded as UTF-8; Latin-1,
    // enough for the table's names, would garble them.
    for (const char *text : {"串口 COM3", "TCP 客户端", "Modbus RTU", "CAN 总线", "MQTT"})
        list->addItem(QString::fromUtf8(text));
    list->item(0)->setIcon(sableIconToIcon(SableIcon::Connect));
    // Counted from 0, so "Modbus RTU" is the current row.
    list->setCurrentRow(2);
    list->setFixedSize(200, 270);
    return list;
}

QWidget *treeDemo(QWidget *parent)
{
    auto *tree = new TreeWidget(parent);
    tree->setBorderVisible(true);
    tree->setHeaderHidden(true);
    // An item built with the tree as parent adds itself as a top-level item, and one built with
    // another item adds itself below that. No separate insert call is needed, and the tree owns
    // them all.
    auto *root = new QTreeWidgetItem(tree, {QStringLiteral("页面")});
    for (const char *text : {"主页", "报警", "趋势"})
        new QTreeWidgetItem(root, {QString::fromUtf8(text)});
    auto *data = new QTreeWidgetItem(tree, {QStringLiteral("数据点")});
    auto *checked = new QTreeWidgetItem(data, {QStringLiteral("OutletTemp")});
    checked->setCheckState(0, Qt::Checked);
    // Expanding works only for an item that is already in a tree, so it follows the construction.
    root->setExpanded(true);
    data->setExpanded(true);
    // The second child of the first root, visible because that root was expanded.
    tree->setCurrentItem(root->child(1));
    tree->setFixedSize(220, 270);
    return tree;
}

QWidget *cardsDemo(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *flow = new FlowLayout(0, 12, 12, box);
    // Gives the card a layout with one centred text. It may be used once per card, and only on a
    // card without a layout, as a widget can hold just one.
    auto label = [](QWidget *card, const QString &text) {
        auto *l = new QVBoxLayout(card);
        auto *t = new QLabel(text, card);
        l->addWidget(t, 0, Qt::AlignCenter);
    };
    auto *card = new CardWidget(box);
    card->setFixedSize(150, 80);
    label(card, QStringLiteral("CardWidget"));
    auto *selected = new CardWidget(box);
    selected->setFixedSize(150, 80);
    selected->setSelected(true);
    label(selected, QStringLiteral("selected"));
    auto *simple = new SimpleCardWidget(box);
    simple->setFixedSize(150, 80);
    label(simple, QStringLiteral("SimpleCardWidget"));
    auto *elevated = new ElevatedCardWidget(box);
    elevated->setFixedSize(150, 80);
    label(elevated, QStringLiteral("ElevatedCardWidget"));
    auto *header = new HeaderCardWidget(box);
    header->setTitle(QStringLiteral("HeaderCardWidget"));
    // This card brings its own content area, so the text goes into its view and the helper above
    // is not used.
    header->viewLayout()->addWidget(new QLabel(QStringLiteral("内容区域 · content"), header->view()));
    header->setFixedSize(250, 150);
    // The casts give the braced list a single element type; with the different card pointers the
    // loop would not compile.
    for (QWidget *w : {static_cast<QWidget *>(card), static_cast<QWidget *>(selected),
                       static_cast<QWidget *>(simple), static_cast<QWidget *>(elevated),
                       static_cast<QWidget *>(header)})
        flow->addWidget(w);
    // Leaves room for the tallest card, which is 150 high.
    box->setMinimumHeight(170);
    return box;
}

// Stacks a tab bar above a row of command bars and a flyout view. The flyout view sits in the row
// as an ordinary widget, without a pop-up window.
QWidget *barsDemo(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *tabs = new TabBar(box);
    tabs->setMovable(true);
    tabs->addTab(QStringLiteral("home"), QStringLiteral("主页"), sableIconToIcon(SableIcon::Home));
    tabs->addTab(QStringLiteral("alarm"), QStringLiteral("报警列表"), sableIconToIcon(SableIcon::Ringer));
    // Much longer than the width limit set below, and without an icon, to show how a title that
    // does not fit is drawn.
    tabs->addTab(QStringLiteral("trend"), QStringLiteral("一个很长很长的趋势图页面标题会淡出"));
    tabs->addTab(QStringLiteral("can"), QStringLiteral("CAN"));
    tabs->setCurrentIndex(1);
    tabs->setTabMaximumWidth(180);
    tabs->setFixedWidth(760);
    layout->addWidget(tabs);

    auto *row = new QWidget(box);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new CommandBar(row);
    bar->addSableIconAction(SableIcon::Add, QStringLiteral("新建"));
    bar->addSableIconAction(SableIcon::Save, QStringLiteral("保存"));
    bar->addSeparator();
    QAction *check = bar->addSableIconAction(SableIcon::Edit, QStringLiteral("编辑"));
    // Must be made checkable as well, as only a checkable action can show as checked.
    check->setCheckable(true);
    check->setChecked(true);
    bar->addSableIconAction(SableIcon::Copy, QStringLiteral("复制"));
    bar->addSableIconAction(SableIcon::Delete, QStringLiteral("删除"));
    bar->addSableIconAction(SableIcon::Share, QStringLiteral("分享"));
    // Keeps this width whatever its actions need, unlike the two bars after it, which are sized to
    // their content.
    bar->setFixedWidth(300);
    rowLayout->addWidget(bar);
    auto *textBar = new CommandBar(row);
    textBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    textBar->addSableIconAction(SableIcon::Play, QStringLiteral("运行"));
    textBar->addSableIconAction(SableIcon::Sync, QStringLiteral("刷新"));
    // Sized once the sheets have given the buttons their font.
    QTimer::singleShot(0, textBar, [textBar] { textBar->resizeToSuitableWidth(); });
    rowLayout->addWidget(textBar);
    auto *view = new CommandBarView(row);
    view->bar()->addSableIconAction(SableIcon::Share, QStringLiteral("分享"));
    view->bar()->addSableIconAction(SableIcon::Save, QStringLiteral("保存"));
    view->bar()->addSableIconAction(SableIcon::Delete, QStringLiteral("删除"));
    // Waits for the event loop for the same reason as the text bar. With the view as context the
    // call is dropped if the view is gone by then.
    QTimer::singleShot(0, view, [view] { view->bar()->resizeToSuitableWidth(); });
    rowLayout->addWidget(view);
    auto *flyoutView = new FlyoutView(QStringLiteral("连接已断开"), QStringLiteral("串口 COM3 无响应，已停止轮询。"),
                                      sableIconToIcon(SableIcon::Info), QImage(), true, row);
    rowLayout->addWidget(flyoutView);
    rowLayout->addStretch(1);
    layout->addWidget(row);
    return box;
}

QWidget *settingsDemo(QWidget *parent)
{
    auto *group = new SettingCardGroup(QStringLiteral("个性化 · Personalization"), parent);
    // Static because the combo card is handed its address and lives on after this function
    // returns. Every section built in the process shares this one item.
    static OptionsConfigItem themeItem(QStringLiteral("Gallery"), QStringLiteral("ThemeMode"),
                                       QStringLiteral("Light"),
                                       {QStringLiteral("Light"), QStringLiteral("Dark"), QStringLiteral("Auto")});
    auto *sw = new SwitchSettingCard(SableIcon::Transparent, QStringLiteral("云母效果"),
                                     QStringLiteral("窗口和表面显示半透明"), group);
    sw->setChecked(true);
    // The three shown texts stand in the same order as the item's values: Light, Dark, Auto.
    auto *combo = new ComboBoxSettingCard(&themeItem, SableIcon::Brush, QStringLiteral("应用主题"),
                                          QStringLiteral("调整应用的外观"),
                                          {QStringLiteral("浅色"), QStringLiteral("深色"), QStringLiteral("跟随系统")},
                                          group);
    auto *push = new PushSettingCard(QStringLiteral("选择文件夹"), SableIcon::Download, QStringLiteral("下载目录"),
                                     QStringLiteral("D:/Vantelo/Downloads"), group);
    auto *primary = new PrimaryPushSettingCard(QStringLiteral("检查更新"), SableIcon::Info, QStringLiteral("关于"),
                                               QStringLiteral("版本 0.10.6"), group);
    auto *color = new CustomColorSettingCard(QColor("#009faa"), QColor("#d13438"), SableIcon::Palette,
                                             QStringLiteral("主题色"), QStringLiteral("调整应用的主题色"), group);
    auto *options = new OptionsSettingCard(sableIconToIcon(SableIcon::Language), QStringLiteral("语言"),
                                           QStringLiteral("界面显示的语言"), group);
    options->addOption(QStringLiteral("简体中文"), QStringLiteral("zh_CN"));
    options->addOption(QStringLiteral("English"), QStringLiteral("en"));
    auto *range = new RangeSettingCard(SableIcon::Zoom, QStringLiteral("界面缩放"), QString(), group);
    // The range is set first so that the value 100 already lies inside it.
    range->setRange(50, 200);
    range->setValue(100);
    // The list sets the order in which the cards are handed to the group.
    group->addSettingCards({sw, combo, push, primary, color, options, range});
    // Opens the colour card only once the event loop runs, when this function has returned and the
    // cards are in their group.
    QTimer::singleShot(0, color, [color] { color->setExpanded(true); });
    group->setFixedWidth(560);
    return group;
}

} // namespace

QWidget *buildViewsSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *layout = new QHBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(20);

    auto *left = new QWidget(section);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(barsDemo(left));
    auto *views = new QWidget(left);
    auto *viewsLayout = new QHBoxLayout(views);
    viewsLayout->setContentsMargins(0, 0, 0, 0);
    viewsLayout->addWidget(tableDemo(views));
    viewsLayout->addWidget(listDemo(views));
    viewsLayout->addWidget(treeDemo(views));
    viewsLayout->addStretch(1);
    leftLayout->addWidget(views);
    leftLayout->addWidget(cardsDemo(left));
    leftLayout->addStretch(1);
    // The left column takes all extra width, while the settings keep their fixed 560 and stay at
    // the top.
    layout->addWidget(left, 1);
    layout->addWidget(settingsDemo(section), 0, Qt::AlignTop);
    return section;
}

// Returns a page without a parent, so the caller has to own it.
QWidget *buildViewsPage(bool colorDialog)
{
    auto *page = new QWidget;
    ThemeManager::instance()->applyTo(page);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->addWidget(buildViewsSection(page));
    if (colorDialog) {
        // Opens the dialog after the caller has had time to show the page. If the page is deleted
        // within those 50 ms, the timer does nothing.
        QTimer::singleShot(50, page, [page] {
            auto *dialog = new ColorDialog(QColor(0, 159, 170, 200), QStringLiteral("选择颜色 · Choose color"), page,
                                           true);
            // open() returns at once and nobody keeps the pointer, so the dialog deletes itself
            // when it is closed.
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->open();
        });
    }
    return page;
}
