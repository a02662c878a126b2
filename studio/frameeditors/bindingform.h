#pragma once

#include "core/binding/bindingspec.h"
#include "studio/templates/receiveframeeditor.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QFormLayout;

namespace SableQt {
class CaptionLabel;
class ComboBox;
class EditableComboBox;
class LineEdit;
class SpinBox;
} // namespace SableQt

namespace vtl {

// The value page of the receive frame format editor: by field name, by JSON path or by
// bytes at an offset of a HEX frame. It reports only what the user changed since it opened.
class BindingForm : public QWidget
{
public:
    // forTemplate: the form edits a HEX frame template's binding (the first mode then reads
    // a template field).
    BindingForm(const ReceiveValueSettings &settings, bool forTemplate, QWidget *parent);
    ~BindingForm() override;

    // The nine receive keys as the editors hold them.
    QJsonObject toJson() const;
    // The keys whose JSON value differs from what the form opened with.
    QJsonObject changes() const;
    // Empty, or why the settings cannot be taken (HEX header or tail to strip).
    QString check() const;
    void setFieldChoices(const QStringList &choices);
    void updateRows();
    void onChanged(const std::function<void()> &handler);

    const QString &widgetType() const { return m_widgetType; }
    SableQt::ComboBox *modeBox() const { return m_mode; }
    SableQt::EditableComboBox *keyEdit() const { return m_key; }
    SableQt::LineEdit *pathEdit() const { return m_path; }
    // While set, editor changes are not handled (the caller fills editors itself).
    bool updating = false;

private:
    void setRowVisible(QWidget *field, bool visible);

    QFormLayout *m_form = nullptr;
    QString m_widgetType;
    SableQt::ComboBox *m_mode = nullptr;
    SableQt::EditableComboBox *m_key = nullptr;
    SableQt::LineEdit *m_path = nullptr;
    SableQt::SpinBox *m_offset = nullptr;
    SableQt::ComboBox *m_type = nullptr;
    SableQt::ComboBox *m_order = nullptr;
    SableQt::LineEdit *m_header = nullptr;
    SableQt::LineEdit *m_tail = nullptr;
    SableQt::CaptionLabel *m_hint = nullptr;
    SableQt::LineEdit *m_expression = nullptr;
    QStringList m_choices;
    QJsonObject m_snapshot;
    std::function<void()> m_changed;
};

// The binding the form describes, read as the widget's.
std::optional<BindingSpec> bindingSpecOf(const BindingForm &form);

} // namespace vtl
