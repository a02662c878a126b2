#include "kit/components/picker/pickerrow.h"

#include "kit/common/stylesheet.h"
#include "kit/components/picker/pickercolumnbutton.h"
#include "kit/components/picker/pickerpanel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLayout>
#include <QMargins>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>

namespace SableQt::PickerRow {

void clear(QWidget *picker)
{
    QLayout *layout = picker->layout();
    if (!layout)
        return;
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    delete layout;
}

void build(QWidget *picker, const QList<PickerColumnButton *> &buttons)
{
    auto *layout = new QHBoxLayout(picker);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    for (int i = 0; i < buttons.size(); ++i) {
        PickerColumnButton *button = buttons.at(i);
        button->setProperty("hasBorder", i != buttons.size() - 1);
        repolish(button);
        layout->addWidget(button, 0, Qt::AlignLeft);
    }
}

void setState(QWidget *picker, const QList<PickerColumnButton *> &buttons, const char *name, bool value)
{
    if (picker) {
        picker->setProperty(name, value);
        repolish(picker);
    }
    for (PickerColumnButton *button : buttons) {
        button->setProperty(name, value);
        repolish(button);
    }
}

PickerPanel *createPanel(QWidget *picker, const QString &role, const QList<PickerColumnButton *> &buttons)
{
    auto *panel = new PickerPanel(picker->window());
    panel->setPanelRole(role);
    panel->setViewRole(role);
    for (PickerColumnButton *button : buttons)
        panel->addColumn(button->items(), button->width(), button->alignment());
    return panel;
}

void open(QWidget *picker, PickerPanel *panel)
{
    panel->adjustSize();
    const int viewWidth = panel->view()->layout()->sizeHint().width();
    // Integer division truncates toward zero, as the placement expects.
    const int x = -((viewWidth - picker->width()) / 2);
    panel->exec(picker->mapToGlobal(QPoint(x, -148)), true);
}

QVariantList range(int first, int last)
{
    QVariantList items;
    for (int i = first; i <= last; ++i)
        items << i;
    return items;
}

int widestText(const QWidget *picker, const QStringList &texts)
{
    const QFontMetrics metrics(picker->font());
    int widest = 0;
    for (const QString &text : texts)
        widest = std::max(widest, metrics.horizontalAdvance(text));
    return widest;
}

void keepMarginsZero(QWidget *picker, const QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Polish:
    case QEvent::StyleChange:
        if (picker->contentsMargins() != QMargins(0, 0, 0, 0))
            picker->setContentsMargins(0, 0, 0, 0);
        break;
    default:
        break;
    }
}

void press(QWidget *picker, const QList<PickerColumnButton *> &buttons, QMouseEvent *event)
{
    event->accept();
    setState(picker, buttons, "pressed", true);
}

bool release(QWidget *picker, const QList<PickerColumnButton *> &buttons, QMouseEvent *event)
{
    event->accept();
    setState(picker, buttons, "pressed", false);
    return event->button() == Qt::LeftButton && picker->rect().contains(event->position().toPoint());
}

} // namespace SableQt::PickerRow
