#pragma once

#include "runtime/hmi/hmiwidget.h"

#include <QJsonObject>
#include <QStringList>
#include <functional>
#include <optional>

namespace SableQt {
class BodyLabel;
class CaptionLabel;
class CheckBox;
class ComboBox;
class LineEdit;
class PrimaryPushButton;
class PushButton;
class StrongBodyLabel;
} // namespace SableQt

namespace vtl {

// True when the send object carries HEX framing of its own (frame object, header or tail).
bool hasSendFraming(const QJsonObject &command);
// The line endings of text mode, as stored: "无", "\r\n", "\n", "\r" (literal backslashes).
QStringList commandNewlineChoices();

// "DataSendCard": typed text, HEX or a CAN frame sent once or periodically, or the
// fields of the card's HEX send template.
class DataSendCardWidget : public HmiWidget
{
public:
    explicit DataSendCardWidget(const WidgetMeta &meta, QWidget *parent = nullptr);
    ~DataSendCardWidget() override;

    void setPeriodicActive(bool active) override;
    // The card's properties with the mode and line ending its controls choose.
    QJsonObject effectiveCommand() const;
    void updatePlaceholder();
    void refreshTargetText();
    void sendInput();
    void sendFields();

    // Read-outs for tests and the shot program.
    SableQt::CaptionLabel *targetLabel() const { return m_target; }
    SableQt::LineEdit *inputEdit() const { return m_input; }
    QWidget *optionsRow() const { return m_options; }
    QWidget *newlineGroup() const { return m_newlineGroup; }
    SableQt::CheckBox *hexBox() const { return m_hex; }
    SableQt::ComboBox *newlineBox() const { return m_newline; }
    SableQt::PrimaryPushButton *sendButton() const { return m_send; }
    SableQt::PushButton *fieldsButton() const { return m_fields; }
    QJsonObject fieldValues() const { return m_fieldValues; }
    bool isFieldsMode() const { return m_fieldsMode; }
    // The dialog action sendFields would use now (1 send, 2 start, 3 apply).
    int fieldDialogAction() const;
    // Replaces the modal field dialog (tests): same arguments, same answer.
    using FieldEditor = std::function<std::optional<QJsonObject>(const QJsonObject &, const QJsonObject &,
                                                                 const QJsonObject &, QWidget *, int)>;
    void setFieldEditor(FieldEditor editor) { m_fieldEditor = std::move(editor); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void applyProperties() override;
    void onRuntimeAttached() override;

private:
    SableQt::StrongBodyLabel *m_title = nullptr;
    SableQt::CaptionLabel *m_target = nullptr;
    SableQt::LineEdit *m_input = nullptr;
    QWidget *m_options = nullptr;
    QWidget *m_newlineGroup = nullptr;
    SableQt::CheckBox *m_hex = nullptr;
    SableQt::ComboBox *m_newline = nullptr;
    SableQt::PrimaryPushButton *m_send = nullptr;
    SableQt::PushButton *m_fields = nullptr;
    QJsonObject m_fieldValues;
    bool m_fieldsMode = false;
    bool m_canMode = false;
    FieldEditor m_fieldEditor;
};

} // namespace vtl
