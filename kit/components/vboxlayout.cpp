#include "kit/components/vboxlayout.h"

#include <QWidget>

namespace SableQt {

VBoxLayout::VBoxLayout(QWidget *parent)
    : QVBoxLayout(parent)
{
}

void VBoxLayout::addWidgets(const QList<QWidget *> &widgets, int stretch, Qt::Alignment alignment)
{
    for (QWidget *widget : widgets) {
        if (!widget || m_widgets.contains(widget))
            continue;
        m_widgets.append(widget);
        addWidget(widget, stretch, alignment);
    }
}

void VBoxLayout::takeWidget(QWidget *widget)
{
    if (!widget || !m_widgets.removeOne(widget))
        return;
    removeWidget(widget);
}

void VBoxLayout::deleteWidget(QWidget *widget)
{
    if (!widget || !m_widgets.contains(widget))
        return;
    takeWidget(widget);
    widget->hide();
    widget->deleteLater();
}

void VBoxLayout::removeAllWidgets()
{
    const QList<QWidget *> widgets = m_widgets;
    for (QWidget *widget : widgets)
        deleteWidget(widget);
}

} // namespace SableQt
