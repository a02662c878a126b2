#include "runtime/hmi/widgets/progressringwidget.h"

#include "core/binding/valueconversion.h"
#include "kit/components/basic/label.h"
#include "kit/components/basic/progress.h"

#include <QVBoxLayout>

#include <algorithm>

namespace vtl {

ProgressRingWidget::ProgressRingWidget(const WidgetMeta &meta, QWidget *parent)
    : HmiWidget(meta, parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    m_ring = new SableQt::ProgressRing(this, false);
    m_ring->setTextVisible(true);
    m_ring->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_caption = new SableQt::BodyLabel(this);
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_ring, 1, Qt::AlignHCenter);
    layout->addWidget(m_caption, 0);
}

void ProgressRingWidget::applyProperties()
{
    m_caption->setText(shownStringProperty(QStringLiteral("label")));
    m_ring->setRange(0, std::max(1, intProperty(QStringLiteral("maximum"))));
    // The ring ignores a value outside its range; a designer value past the top shows full.
    m_ring->setValue(std::clamp(intProperty(QStringLiteral("value")), m_ring->minimum(), m_ring->maximum()));
}

void ProgressRingWidget::setValue(const QVariant &value, const BindingSpec &)
{
    if (const std::optional<int> n = variantToInt32(value))
        m_ring->setValue(std::clamp(*n, m_ring->minimum(), m_ring->maximum()));
}

void ProgressRingWidget::resizeEvent(QResizeEvent *event)
{
    HmiWidget::resizeEvent(event);
    const int side = std::max(40, std::min(height() - 36, width() - 8));
    m_ring->setFixedSize(side, side);
}

} // namespace vtl
