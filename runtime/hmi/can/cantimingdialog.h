#pragma once

#include "comm/can/zlgtiming.h"
#include "gui/appdialog.h"

#include <QList>
#include <QString>

namespace SableQt {
class CaptionLabel;
class CheckBox;
class DoubleSpinBox;
class LineEdit;
class PushButton;
class SpinBox;
class TableWidget;
} // namespace SableQt

namespace vtl {

struct CanSettings;

// Lists the BTR0/BTR1 timings of the USBCAN-I/II family (8 MHz bit-timing clock) for a
// target rate and sample point, best first; accepting hands the selected pair to the card.
class CanTimingDialog : public AppDialog
{
    Q_OBJECT

public:
    explicit CanTimingDialog(const CanSettings &settings, QWidget *parent = nullptr);
    ~CanTimingDialog() override;

    // Recomputes the candidates, the table and the status from the inputs.
    void search();
    // "BTR0,BTR1" of the current row (bit 7 of BTR1 set for triple sampling); empty without one.
    QString selectedParameter() const;

private:
    void presetInputs(const CanSettings &settings);
    void updateButtons();
    void copyParameter();

    SableQt::LineEdit *m_rate = nullptr;
    SableQt::DoubleSpinBox *m_samplePoint = nullptr;
    SableQt::SpinBox *m_sjw = nullptr;
    SableQt::DoubleSpinBox *m_maxError = nullptr;
    SableQt::CheckBox *m_triple = nullptr;
    SableQt::TableWidget *m_table = nullptr;
    SableQt::CaptionLabel *m_status = nullptr;
    SableQt::PushButton *m_copy = nullptr;
    QList<CanTimingCandidate> m_candidates;
};

// "00,1C": BTR0 (high byte) and BTR1 as two upper-case hex digits each.
QString btrText(quint16 word);

} // namespace vtl
