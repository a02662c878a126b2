#include "kit/components/scroll/fieldwheel.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QWidget>

namespace SableQt {

FieldWheelGuard::FieldWheelGuard(QWidget *field)
    : QObject(field),
      m_field(field)
{
    field->installEventFilter(this);
}

bool FieldWheelGuard::inScrolledContent(const QWidget *field)
{
    const QWidget *below = field;
    for (const QWidget *up = field->parentWidget(); up && !below->isWindow(); below = up, up = up->parentWidget()) {
        // Only what scrolls counts: a field on an area's own frame or corner does not.
        if (const auto *area = qobject_cast<const QAbstractScrollArea *>(up); area && below == area->viewport())
            return true;
    }
    return false;
}

void FieldWheelGuard::placeFocusPolicy()
{
    const bool scrolled = inScrolledContent(m_field);
    if (scrolled && m_field->focusPolicy() == Qt::WheelFocus) {
        m_field->setFocusPolicy(Qt::StrongFocus);
        m_tookWheelFocus = true;
    } else if (!scrolled && m_tookWheelFocus) {
        m_field->setFocusPolicy(Qt::WheelFocus);
        m_tookWheelFocus = false;
    }
}

bool FieldWheelGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_field)
        return false;
    switch (event->type()) {
    // Qt hands the focus to the widget under the wheel before the widget sees the wheel, so
    // the policy is set before any wheel can come: when the field is shown or moved.
    case QEvent::Show:
    case QEvent::ParentChange:
        placeFocusPolicy();
        return false;
    case QEvent::Wheel:
        if (m_field->hasFocus() || !inScrolledContent(m_field))
            return false;
        // Ignored, the wheel goes on to the field's parents and so to the area.
        event->ignore();
        return true;
    default:
        return false;
    }
}

void guardFieldWheel(QWidget *field)
{
    new FieldWheelGuard(field);
}

} // namespace SableQt
