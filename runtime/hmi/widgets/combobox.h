#pragma once

#include "core/command/commandencoder.h"
#include "runtime/hmi/hmiwidget.h"

class QButtonGroup;

namespace SableQt {
class ComboBox;
class SegmentedWidget;
class SingleDirectionScrollArea;
} // namespace SableQt

namespace vtl {

// "ComboBox": a choice among options from an enum table or the widget's own list, as a
// drop-down, a row of segments or a row of radio buttons; sends the chosen option.
class ComboBoxWidget : public HmiWidget
{
    Q_OBJECT

public:
    explicit ComboBoxWidget(const WidgetMeta &meta, QWidget *parent = nullptr);

    void setValue(const QVariant &value, const BindingSpec &binding) override;
    std::optional<QVariant> inputValue() const override;

    // The operator chose an option.
    void selectIndex(int index);
    CommandResult optionCommand(int index) const;

    int currentIndex() const { return m_currentIndex; }
    const QList<ComboOption> &options() const { return m_options; }
    QWidget *selector() const { return m_selector; }
    SableQt::ComboBox *comboBox() const { return m_comboBox; }
    SableQt::SegmentedWidget *segments() const { return m_segments; }
    QButtonGroup *buttonGroup() const { return m_buttonGroup; }

protected:
    void applyProperties() override;
    void applyDataState(vtl::HmiWidget::DataState state) override;

private:
    void buildSelector(const QString &style, const QList<ComboOption> &options);
    void applyIndex(int index);
    void ensureCurrentVisible();

    QWidget *m_selector = nullptr;
    SableQt::SingleDirectionScrollArea *m_scrollArea = nullptr;
    SableQt::ComboBox *m_comboBox = nullptr;
    SableQt::SegmentedWidget *m_segments = nullptr;
    QButtonGroup *m_buttonGroup = nullptr;
    QString m_style;
    QList<ComboOption> m_options;
    int m_currentIndex = -1;
    int m_lastIndexProperty = 0;
    bool m_applied = false;
};

} // namespace vtl
