/*
 * Shows info bars on a framed stage and opens sample dialogs from a row of buttons. fillStage puts
 * up the lasting bars while the section is built, and the third button adds one with a time limit.
 * The two dialog buttons go through openDialogDemo, the same function that serves a caller by
 * name, so both ways show the same dialogs. A dialog is shown without blocking and deletes itself
 * once it is finished.
 */
#include "page_dialogs.h"

#include "kit/common/theme.h"
#include "kit/components/buttons/button.h"
#include "kit/components/dialogs/dialog.h"
#include "kit/components/dialogs/messagebox.h"
#include "kit/components/infobar/infobar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace SableQt;

namespace {

const QString kQuestionTitle = QStringLiteral("Overwrite the export folder?");
const QString kQuestionText = QStringLiteral(
    "导出文件夹里已有另一个项目的文件。The folder already holds files of another project; "
    "overwriting replaces every page, tag list and alarm text of it.");

// The area the bars report on: a plain framed panel, so their placement is easy to see.
class Stage : public QFrame
{
public:
    // The minimum size leaves the bars room at the edges and in the corners, and the free one its
    // place at (480, 190).
    explicit Stage(QWidget *parent) : QFrame(parent)
    {
        setFrameShape(QFrame::StyledPanel);
        setMinimumSize(1300, 430);
    }
};

// Two bars go to TopRight, to show how bars that share a corner are arranged; the other positions
// get one bar each.
void fillStage(QWidget *stage)
{
    // Passed as the duration, where the button's bar passes 2000 ms. The negative value stands for
    // no time limit, so the stage stays filled.
    const int keep = -1;
    InfoBar::success(QStringLiteral("已保存"), QStringLiteral("Project saved to disk."), Qt::Horizontal, true, keep,
                     InfoBarPosition::Top, stage);
    InfoBar::info(QStringLiteral("CAN0"), QStringLiteral("500 kbit/s, 1 842 frames/s"), Qt::Horizontal, true, keep,
                  InfoBarPosition::TopRight, stage);
    InfoBar::warning(QStringLiteral("Modbus 从站 3"), QStringLiteral("No answer for 2 s; retrying."),
                     Qt::Horizontal, true, keep, InfoBarPosition::TopRight, stage);
    // The vertical orientation goes with the longer text, which has a line break of its own.
    InfoBar::error(QStringLiteral("Serial line lost"),
                   QStringLiteral("/dev/ttyUSB0 was unplugged.\nWrites are queued until it is back."), Qt::Vertical,
                   true, keep, InfoBarPosition::TopLeft, stage);
    InfoBar::info(QString(), QStringLiteral("Bottom, no title, no close button"), Qt::Horizontal, false, keep,
                  InfoBarPosition::Bottom, stage);
    InfoBar::warning(QStringLiteral("Disk"), QStringLiteral("Less than 5 % free."), Qt::Horizontal, true, keep,
                     InfoBarPosition::BottomRight, stage);
    InfoBar::success(QStringLiteral("Connected"), QString(), Qt::Horizontal, true, keep,
                     InfoBarPosition::BottomLeft, stage);
    // With InfoBarPosition::None the caller does the placing, hence the move() on the returned
    // bar, in its parent's coordinates.
    InfoBar::create(InfoBarIcon::Info, QStringLiteral("None"), QStringLiteral("Placed by the caller at (480, 190)"),
                    Qt::Horizontal, true, keep, InfoBarPosition::None, stage)
        ->move(480, 190);
}

} // namespace

QWidget *buildDialogSection(QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *buttons = new QWidget(section);
    auto *buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    auto *messageBox = new PushButton(QStringLiteral("Message box"), buttons);
    auto *dialog = new PushButton(QStringLiteral("Dialog"), buttons);
    auto *infoBar = new PrimaryPushButton(QStringLiteral("Info bar (2 s)"), buttons);
    buttonLayout->addWidget(messageBox);
    buttonLayout->addWidget(dialog);
    buttonLayout->addWidget(infoBar);
    buttonLayout->addStretch(1);
    layout->addWidget(buttons);

    auto *stage = new Stage(section);
    layout->addWidget(stage);
    fillStage(stage);

    // The section is the context object, so the connection ends with it and the captured pointer
    // is not used after that.
    QObject::connect(messageBox, &QPushButton::clicked, section, [section] { openDialogDemo(section, "messagebox"); });
    QObject::connect(dialog, &QPushButton::clicked, section, [section] { openDialogDemo(section, "dialog"); });
    // Here the stage is both context and parent. The new bar joins the two that already stay at
    // TopRight.
    QObject::connect(infoBar, &QPushButton::clicked, stage, [stage] {
        InfoBar::info(QStringLiteral("Notice"), QStringLiteral("Closes itself after two seconds."), Qt::Horizontal,
                      true, 2000, InfoBarPosition::TopRight, stage);
    });
    return section;
}

QWidget *openDialogDemo(QWidget *page, const QString &name)
{
    if (name == QLatin1String("messagebox")) {
        auto *box = new MessageBox(kQuestionTitle, kQuestionText, page);
        // Each call creates a new box, which has to go when it finishes. deleteLater() waits for
        // the event loop, so the box is not destroyed inside its own signal.
        QObject::connect(box, &QDialog::finished, box, &QObject::deleteLater);
        // show() returns at once, unlike exec(), so the caller can go on to take its picture.
        box->show();
        // The whole window is returned, so that a picture includes the page behind the box.
        return page->window();
    }
    if (name == QLatin1String("dialog")) {
        auto *dialog = new Dialog(QStringLiteral("删除文件夹"), QStringLiteral("Remove “D:/exports/line 3” from the list?"),
                                  page);
        QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
        dialog->show();
        // The pointer is good only until the dialog finishes, because of the deleteLater() above.
        return dialog;
    }
    return nullptr;
}
