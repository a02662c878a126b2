// Gallery section of menus, tool tips and button variants. Pop-ups are separate windows, so the
// section shows pictures of them beside the live buttons that open the real ones.
#include "page_menus.h"

#include "kit/common/sableicon.h"
#include "kit/components/acrylic/acrylicbrush.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/buttonvariants.h"
#include "kit/components/buttons/splitbutton.h"
#include "kit/components/menu/menuvariants.h"
#include "kit/components/menu/roundmenu.h"
#include "kit/components/tooltip/tooltip.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

using namespace SableQt;

namespace {

// Lines the widgets up in a new row that becomes their parent, so callers may pass widgets created
// without one. The order of the list is the order on screen, left to right.
QWidget *topAlignedRow(QWidget *parent, const QList<QWidget *> &widgets)
{
    auto *box = new QWidget(parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (QWidget *w : widgets) {
        w->setParent(box);
        // Aligning to the top leaves each widget at its own height. Without it a button next to a
        // tall menu picture would be given the whole height of the row.
        layout->addWidget(w, 0, Qt::AlignTop);
    }
    // The stretch takes the spare width, which keeps the widgets packed at the left at their own
    // widths.
    layout->addStretch(1);
    return box;
}

// A still picture of a pop-up window, taken once it is laid out.
class Snapshot : public QWidget
{
public:
    // Reads the size of the pop-up once, here, and never again. The pop-up therefore has to be
    // filled completely before its Snapshot is made; a row added later would be cut off at the
    // bottom.
    Snapshot(QWidget *popup, QWidget *parent) : QWidget(parent), m_popup(popup)
    {
        // A widget that was never shown may not have its style and font yet. Polishing applies
        // them before the size is read.
        m_popup->ensurePolished();
        setFixedSize(m_popup->size());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // grab() renders the pop-up without showing its window. It runs again on each paint, so a
        // changed colour or check mark appears at the next repaint, while the size stays as the
        // constructor found it.
        painter.drawPixmap(0, 0, m_popup->grab());
    }

private:
    // Not owned. The pop-up must live as long as this widget can still be painted;
    // buildMenuSection() creates both with the section as parent.
    QWidget *m_popup;
};

// Fills the menu with one example of each kind of row: icon with shortcut, plain text, separator,
// submenu and disabled entry. The submenu is given owner as its parent, not the menu that lists
// it.
void fillMenu(RoundMenu *menu, QWidget *owner)
{
    QAction *copy = menu->addSableIconAction(SableIcon::Copy, QStringLiteral("复制 Copy"));
    copy->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    QAction *paste = menu->addSableIconAction(SableIcon::Paste, QStringLiteral("粘贴 Paste"));
    paste->setShortcut(QKeySequence(QStringLiteral("Ctrl+V")));
    // Has no icon on purpose, so the picture shows whether its text lines up with the rows that
    // have one.
    menu->addAction(QStringLiteral("No icon, aligned"));
    menu->addSeparator();
    auto *sub = new RoundMenu(QStringLiteral("Send to"), owner);
    sub->addSableIconAction(SableIcon::Folder, QStringLiteral("Folder"));
    sub->addSableIconAction(SableIcon::Mail, QStringLiteral("Mail"));
    menu->addMenu(sub);
    QAction *off = menu->addSableIconAction(SableIcon::Delete, QStringLiteral("Disabled"));
    off->setEnabled(false);
}

// Makes a throwaway menu with numbered rows, counted from 1: rows = 3 gives "Option 1", "Option 2"
// and "Option 3", and 0 gives an empty menu.
RoundMenu *smallMenu(QWidget *owner, int rows)
{
    auto *menu = new RoundMenu(owner);
    for (int i = 1; i <= rows; ++i)
        menu->addAction(QStringLiteral("Option %1").arg(i));
    return menu;
}

// The acrylic list over a colourful picture instead of the screen.
QImage backdrop(const QSize &size)
{
    // Takes a size that is not empty, since a painter cannot work on a null image. The pixels
    // start out undefined, so the fill below has to cover the whole rectangle.
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    // Runs from the top left corner to the bottom right one, red over blue to green, so that every
    // part of the list lies over a different colour.
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(230, 60, 60));
    gradient.setColorAt(0.5, QColor(60, 160, 230));
    gradient.setColorAt(1, QColor(60, 200, 90));
    painter.fillRect(picture.rect(), gradient);
    return picture;
}

} // namespace

// Builds the section from top to bottom: toggles and links, menu buttons, tool tip and label, then
// the pictures. The caller reaches everything through the returned widget, which belongs to
// parent.
QWidget *buildMenuSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    // Toggle, pill and hyperlink buttons.
    auto *toggle = new TogglePushButton;
    toggle->setText(QStringLiteral("Toggle"));
    toggle->setIcon(sableIconToIcon(SableIcon::Pin));
    // Pairs of the same button, one checked and one not, put both states side by side without a
    // click.
    toggle->setChecked(true);
    auto *toggleOff = new TogglePushButton;
    toggleOff->setText(QStringLiteral("Toggle off"));
    toggleOff->setIcon(sableIconToIcon(SableIcon::Pin));
    auto *toggleTool = new ToggleToolButton;
    toggleTool->setIcon(sableIconToIcon(SableIcon::Heart));
    toggleTool->setChecked(true);
    auto *transparentToggle = new TransparentTogglePushButton;
    transparentToggle->setText(QStringLiteral("Transparent"));
    auto *pill = new PillPushButton;
    pill->setText(QStringLiteral("Pill on"));
    pill->setChecked(true);
    auto *pillOff = new PillPushButton;
    pillOff->setText(QStringLiteral("Pill off"));
    auto *pillTool = new PillToolButton;
    pillTool->setIcon(sableIconToIcon(SableIcon::Filter));
    pillTool->setChecked(true);
    // Names under the reserved .invalid domain never resolve, so a click on the link cannot reach
    // a real site.
    auto *link = new HyperlinkButton(QStringLiteral("https://example.invalid/"), QStringLiteral("Hyperlink"));
    link->setIcon(sableIconToIcon(SableIcon::Link));
    auto *linkTool = new HyperlinkToolButton;
    linkTool->setIcon(sableIconToIcon(SableIcon::Link));
    linkTool->setUrl(QStringLiteral("https://example.invalid/"));
    // The buttons above were created without a parent; this call gives them one, and with it an
    // owner.
    layout->addWidget(topAlignedRow(section, {toggle, toggleOff, toggleTool, transparentToggle, pill, pillOff, pillTool, link,
                                              linkTool}));

    // Drop-down and split buttons, each with a live menu.
    auto *drop = new DropDownPushButton(QStringLiteral("Drop-down"));
    drop->setIcon(sableIconToIcon(SableIcon::Send));
    // Each button gets a menu of its own from smallMenu(), owned by the section and not shared
    // with its neighbours.
    drop->setMenu(smallMenu(section, 3));
    auto *primaryDrop = new PrimaryDropDownPushButton;
    primaryDrop->setText(QStringLiteral("Primary"));
    primaryDrop->setMenu(smallMenu(section, 3));
    auto *transparentDrop = new TransparentDropDownPushButton;
    transparentDrop->setText(QStringLiteral("Transparent"));
    transparentDrop->setMenu(smallMenu(section, 2));
    auto *toolDrop = new DropDownToolButton;
    toolDrop->setIcon(sableIconToIcon(SableIcon::Setting));
    toolDrop->setMenu(smallMenu(section, 2));
    auto *primaryToolDrop = new PrimaryDropDownToolButton;
    primaryToolDrop->setIcon(sableIconToIcon(SableIcon::Add));
    primaryToolDrop->setMenu(smallMenu(section, 2));
    auto *disabledDrop = new DropDownPushButton(QStringLiteral("Disabled"));
    // Gets no menu, because a disabled button takes no clicks that could open one.
    disabledDrop->setEnabled(false);
    auto *split = new SplitPushButton;
    split->setText(QStringLiteral("Split 发送"));
    split->setFlyout(smallMenu(section, 3));
    auto *primarySplit = new PrimarySplitPushButton;
    primarySplit->setText(QStringLiteral("Primary split"));
    primarySplit->setFlyout(smallMenu(section, 3));
    auto *splitTool = new SplitToolButton;
    splitTool->setIcon(sableIconToIcon(SableIcon::Save));
    splitTool->setFlyout(smallMenu(section, 2));
    auto *primarySplitTool = new PrimarySplitToolButton;
    primarySplitTool->setIcon(sableIconToIcon(SableIcon::Play));
    primarySplitTool->setFlyout(smallMenu(section, 2));
    layout->addWidget(topAlignedRow(section, {drop, primaryDrop, transparentDrop, toolDrop, primaryToolDrop, disabledDrop,
                                              split, primarySplit, splitTool, primarySplitTool}));

    // Tool tips on hover, and a label with the copy menu.
    auto *hint = new PushButton(QStringLiteral("Hover me"));
    hint->setToolTip(QStringLiteral("Starts the filling sequence 启动灌装"));
    // installEventFilter() only registers the filter and does not take ownership of it.
    hint->installEventFilter(new ToolTipFilter(hint, 300, ToolTipPosition::Top));
    auto *selectable = new BodyLabel(QStringLiteral("Selectable text: right click to copy"));
    selectable->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(topAlignedRow(section, {hint, selectable}));

    // Pictures of the pop-ups.
    auto *plain = new RoundMenu(section);
    // From here on each pop-up is filled first and photographed at the end, because Snapshot fixes
    // its size when it is made.
    fillMenu(plain, section);
    auto *checkable = new CheckableMenu(section);
    checkable->addCheckableAction(QStringLiteral("Grid"), true);
    checkable->addCheckableAction(QStringLiteral("Legend"), false);
    QAction *auto_ = checkable->addCheckableAction(QStringLiteral("Auto range"), true);
    auto_->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
    auto *radio = new CheckableMenu(QString(), section, MenuIndicatorType::Radio);
    radio->addCheckableAction(QStringLiteral("100 ms"), false);
    // One row is checked by hand, which is how a list of radio choices looks in use.
    radio->addCheckableAction(QStringLiteral("500 ms"), true);
    radio->addCheckableAction(QStringLiteral("1 s"), false);
    auto *acrylic = new AcrylicMenu(section);
    acrylic->addSableIconAction(SableIcon::Play, QStringLiteral("Acrylic"));
    acrylic->addSableIconAction(SableIcon::Pause, QStringLiteral("Material"));
    acrylic->addSableIconAction(SableIcon::Update, QStringLiteral("Menu"));
    // Gives the brush a painted picture to work on. The rows are added before this, as the picture
    // is made in the size the list has now. If the view is of another class the cast yields null,
    // and the menu is pictured without the backdrop.
    if (auto *list = qobject_cast<AcrylicMenuActionListWidget *>(acrylic->view()))
        list->acrylicBrush()->setImage(backdrop(list->size()));
    auto *tip = new ToolTip(QStringLiteral("Tool tip 提示"), section);
    auto *longTip = new ToolTip(QStringLiteral("Pressure above limit: 8.2 bar"), section);
    // The pictures move into the new row, while the pop-ups they draw stay with the section.
    layout->addWidget(topAlignedRow(section, {new Snapshot(plain, section), new Snapshot(checkable, section),
                                              new Snapshot(radio, section), new Snapshot(acrylic, section),
                                              new Snapshot(tip, section), new Snapshot(longTip, section)}));
    return section;
}
