#pragma once

#include "runtime/hmi/hmiwidget.h"

class QAbstractSpinBox;

namespace SableQt {
class DoubleSpinBox;
class SpinBox;
} // namespace SableQt

namespace vtl {

// "SpinBox": an integer or decimal set point sent on commit (Enter, focus loss, a step);
// received values wait while the operator types.
class SpinBoxWidget : public HmiWidget
{
    Q_OBJECT

public:
    explicit SpinBoxWidget(const WidgetMeta &meta, QWidget *parent = nullptr);

    void setValue(const QVariant &value, const BindingSpec &binding) override;

    QAbstractSpinBox *box() const { return m_box; }
    SableQt::SpinBox *intBox() const { return m_intBox; }
    SableQt::DoubleSpinBox *doubleBox() const { return m_doubleBox; }
    double committedValue() const { return m_committedValue; }
    bool isEditing() const { return m_editing; }

protected:
    void applyProperties() override;

private:
    void valueEdited(double value);
    void buildSpinBox(bool decimal);
    void setDisplayValue(double value);

    QAbstractSpinBox *m_box = nullptr;
    SableQt::SpinBox *m_intBox = nullptr;
    SableQt::DoubleSpinBox *m_doubleBox = nullptr;
    double m_committedValue = 0;
    double m_lastValueProperty = 0;
    bool m_applied = false;
    bool m_editing = false;
};

} // namespace vtl
