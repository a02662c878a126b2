#include "runtime/hmi/widgets/labelwidget.h"

#include "core/binding/valueconversion.h"
#include "kit/components/basic/label.h"

#include <QHBoxLayout>

namespace vtl {

LabelWidget::LabelWidget(const WidgetMeta &meta, QWidget *parent)
    : HmiWidget(meta, parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_label = new SableQt::BodyLabel(this);
    layout->addWidget(m_label);
}

void LabelWidget::applyProperties()
{
    // The designer's own text may be rich text; a device value never is (setValue).
    m_label->setTextFormat(Qt::AutoText);
    m_label->setText(shownStringProperty(QStringLiteral("text")));

    QFont font = m_label->font();
    const int size = intProperty(QStringLiteral("fontSize"));
    // A point size of 0 or less is not one Qt accepts; keep the catalog's size then.
    font.setPointSize(size > 0 ? size : 14);
    font.setWeight(boolProperty(QStringLiteral("bold")) ? QFont::Bold : QFont::Normal);
    m_label->setFont(font);

    const QString alignment = stringProperty(QStringLiteral("alignment"));
    Qt::Alignment horizontal = Qt::AlignLeft;
    if (alignment == QLatin1String("Center"))
        horizontal = Qt::AlignHCenter;
    else if (alignment == QLatin1String("Right"))
        horizontal = Qt::AlignRight;
    m_label->setAlignment(horizontal | Qt::AlignVCenter);
}

void LabelWidget::setValue(const QVariant &value, const BindingSpec &)
{
    m_label->setTextFormat(Qt::PlainText);
    m_label->setText(valueToText(value));
}

} // namespace vtl
