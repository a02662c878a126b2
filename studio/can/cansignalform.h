#pragma once

#include "core/can/canid.h"
#include "core/can/cansignaldef.h"

#include <QJsonObject>
#include <QWidget>
#include <optional>

namespace SableQt {
class BodyLabel;
class CaptionLabel;
class ComboBox;
class LineEdit;
class SpinBox;
} // namespace SableQt

namespace vtl {

class BitMapView;
class CanSignalSet;

// What an accepted form gives: the binding keys, the message and the signal.
struct SignalFormResult
{
    QJsonObject formJson;
    CanId key;
    CanSignalDef definition;
};

// Edits one CAN signal: the "can…" keys of a binding (binding mode), or one line of a
// card's inline signal text with its name, unit and range (inline mode). Decodes a sample
// frame with the signal being edited and shows the message's bits.
class CanSignalForm : public QWidget
{
public:
    // A null inline definition gives binding mode. The signal set is borrowed and must
    // outlive the form.
    CanSignalForm(const QJsonObject &formJson, QWidget *parent, const CanSignalSet *signalSet, bool canFd,
                  const CanSignalDef *inlineDefinition);

    // The binding keys of the controls; none with the error text when scale or offset is
    // no number.
    std::optional<QJsonObject> checkSignalForm(QString *error) const;
    // Recomputes the error line, the sample status, the bit-map size box and the bit map.
    void checkSignalSample();
    // The whole check; a failure shows in the error line and gives none.
    std::optional<SignalFormResult> checkSignalDefinition();
    // Narrows the bit length to what the data type allows.
    void applyValueTypeLimits();
    // Shows a message of the owner's own checks in the error line.
    void showError(const QString &text);

    SableQt::LineEdit *sampleEdit() const { return m_sample; }

private:
    void setErrorText(const QString &text);

    const CanSignalSet *m_signalSet;
    bool m_canFd;
    bool m_inline;

    SableQt::LineEdit *m_frameId = nullptr;
    SableQt::LineEdit *m_prefix = nullptr;
    SableQt::SpinBox *m_startBit = nullptr;
    SableQt::SpinBox *m_bitLength = nullptr;
    SableQt::ComboBox *m_byteOrder = nullptr;
    SableQt::ComboBox *m_valueType = nullptr;
    SableQt::LineEdit *m_factor = nullptr;
    SableQt::LineEdit *m_offset = nullptr;
    SableQt::LineEdit *m_name = nullptr;
    SableQt::LineEdit *m_unit = nullptr;
    SableQt::LineEdit *m_minimum = nullptr;
    SableQt::LineEdit *m_maximum = nullptr;
    SableQt::ComboBox *m_bitMapLength = nullptr;
    SableQt::BodyLabel *m_bitMapLengthLabel = nullptr;
    SableQt::LineEdit *m_sample = nullptr;
    SableQt::CaptionLabel *m_sampleStatus = nullptr;
    SableQt::CaptionLabel *m_error = nullptr;
    BitMapView *m_bitMap = nullptr;
};

} // namespace vtl
