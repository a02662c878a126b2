// The signal dialog's sample frame, value column, bit map, details line, buttons and picks.
#include "core/binding/valueconversion.h"
#include "core/can/caninput.h"
#include "core/i18n/translator.h"
#include "gui/frame/bitmapview.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/lineedit.h"
#include "kit/components/view/itemviews.h"
#include "studio/can/cancaption.h"
#include "studio/can/cansignaldialog_p.h"
#include "studio/studioshared.h"

#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <cmath>

namespace vtl {

namespace {

// Zero-based, so the sixth column; refreshSampleStatus rewrites this one cell of a row when the
// sample changes.
constexpr int kValueColumn = 5;

// The value type comes before the sign flag: a Float signal reads Float32 even when isSigned is
// set, and the sign is named only for the other value types.
QString typeText(const CanSignalDef &signal)
{
    if (signal.valueType == CanValueType::Float)
        return QStringLiteral("Float32");
    if (signal.valueType == CanValueType::Double)
        return QStringLiteral("Float64");
    return signal.isSigned ? translateText("有符号") : translateText("无符号");
}

} // namespace

// Takes the typed sample and decides who refreshes the dialog. A readable sample whose id is
// listed but not current switches the message, and that switch does the refreshing; an empty,
// unreadable, unlisted or already matching one is handled by the two calls at the end.
void CanSignalDialog::applySampleText()
{
    m_sampleText = m_sample->text().trimmed();
    if (!m_sampleText.isEmpty()) {
        const CanSampleFrame sample = parseCanSampleFrame(m_sampleText);
        if (sample.id && sample.error.isEmpty()) {
            // m_shownKeys runs parallel to the entries of m_messageIds, so a position in one is a
            // position in the other. An id that is not listed gives -1 and leaves the current
            // message alone.
            const int index = int(m_shownKeys.indexOf(*sample.id));
            if (index >= 0 && index != m_messageIds->currentIndex()) {
                // The new message's rows refresh the status and the details.
                m_messageIds->setCurrentIndex(index);
                return;
            }
        }
    }
    // The status must come first: it sets m_sampleBytes, m_sampleInUse and m_bitMapBytes, which
    // the details then hand to the bit map.
    refreshSampleStatus();
    refreshSignalDetails(false);
}

// Works out whether the sample fits the current message, then rewrites the caption and the value
// cells from that answer. The caption starts as the plain definition and is replaced by an error,
// a mismatch or the sample's byte counts.
void CanSignalDialog::refreshSampleStatus()
{
    const std::optional<CanId> key = currentKey();
    // The set answers for any id; a message it knows has a DBC name or signals.
    std::optional<CanSignalSet::MessageView> definition;
    if (key && m_signalSet)
        definition = m_signalSet->findMessage(formatCanId(*key));
    if (definition && definition->name.isEmpty() && !definition->hasSignals)
        definition.reset();
    // Reset before the checks, so an empty, faulty or mismatched sample leaves no bytes of an
    // earlier one in use.
    m_sampleBytes.clear();
    m_sampleInUse = false;

    const QString kind = definition && definition->j1939 ? QStringLiteral("TP")
        : definition && definition->fd                  ? QStringLiteral("CAN FD")
                                                        : QStringLiteral("CAN");
    const int definedLength = definition ? definition->length : 0;
    QString status;
    if (definition)
        status = translateText("%1 · 定义 %2 字节 · 单元格显示位编号").arg(kind, QString::number(definedLength));
    bool problem = false;
    if (!m_sampleText.isEmpty()) {
        const CanSampleFrame sample = parseCanSampleFrame(m_sampleText);
        if (!sample.error.isEmpty()) {
            status = sample.error;
            problem = true;
        } else if (sample.id && (!key || *key != *sample.id)) {
            status = translateText("样例 ID %1 与当前报文不匹配").arg(formatCanId(*sample.id));
            problem = true;
        } else if (key) {
            // Reached only with a current message and a sample that either carries its id or
            // carries none; a sample without an id is accepted for whichever message is shown.
            m_sampleBytes = sample.data;
            m_sampleInUse = true;
            status = translateText("%1 · 样例 %2 字节 · 定义 %3 字节")
                         .arg(kind, QString::number(sample.data.size()), QString::number(definedLength));
        }
    }
    // The map covers the longer of the two: an 8-byte sample on a 4-byte definition shows 8 bytes,
    // and without a usable sample the defined 4.
    m_bitMapBytes = qMax(m_sampleInUse ? int(m_sampleBytes.size()) : 0, definedLength);
    showCanCaption(m_sampleStatus, status, problem);

    // Row r of the table shows m_rows[r]. Both counts bound the loop, so it stays in range when
    // one is shorter.
    for (int r = 0; r < m_rows.size() && r < m_table->rowCount(); ++r) {
        if (QTableWidgetItem *item = m_table->item(r, kValueColumn))
            item->setText(rowValueText(m_rows.at(r)));
    }
}

// Builds the value cell: a dash without a usable sample, a notice when the bytes do not decode,
// else number, unit and named value. A 3 with unit V and the name On reads "3 V · On".
QString CanSignalDialog::rowValueText(const CanSignalRow &row) const
{
    if (!m_sampleInUse)
        return QStringLiteral("\u2014");
    const QVariant value = row.signal.decode(m_sampleBytes);
    if (!value.isValid())
        return translateText("样例过短");
    QString text = valueToText(value);
    if (!row.signal.unit.isEmpty())
        text += QLatin1Char(' ') + row.signal.unit;
    const QString named = row.signal.valueText(m_sampleBytes);
    if (!named.isEmpty())
        text += QStringLiteral(" \u00B7 ") + named;
    return text;
}

void CanSignalDialog::refreshSignalDetails(bool scroll)
{
    // currentRow is -1 when no cell is current; current then stays null and the map and details
    // are shown without a signal. The pointer looks into m_rows and holds only while that list is
    // unchanged.
    const int row = m_table->currentRow();
    const CanSignalRow *current = row >= 0 && row < m_rows.size() ? &m_rows.at(row) : nullptr;
    m_bitMap->showMessage(m_bitMapBytes, m_sampleInUse ? &m_sampleBytes : nullptr,
                          current ? &current->signal : nullptr, scroll && current ? current->signal.startBit : -1);

    QString details;
    if (current) {
        const CanSignalDef &s = current->signal;
        details = translateText("%1 · %2 · 比例 %3 · 偏移 %4")
                      .arg(current->key, typeText(s), shortestNumberText(s.factor), shortestNumberText(s.offset));
        if (!s.unit.isEmpty())
            details += translateText(" · 单位 %1").arg(s.unit);
        // Equal limits, such as 0 and 0, count as no range and are left out, while a NaN limit is
        // still shown.
        if (s.minimum != s.maximum || std::isnan(s.minimum) || std::isnan(s.maximum))
            details += translateText(" · 范围 %1～%2").arg(shortestNumberText(s.minimum), shortestNumberText(s.maximum));
    }
    showCanCaption(m_details, details, false);

    if (m_editable) {
        // Only rows with a line of 0 or more can be edited or removed. Removal stays enabled
        // during a parse error, unlike adding and editing.
        const bool inlineRow = current && current->line >= 0;
        m_add->setEnabled(m_parseError.isEmpty());
        m_edit->setEnabled(inlineRow && m_parseError.isEmpty());
        m_remove->setEnabled(inlineRow);
    }
    // The accept button has three modes, tested in this order: a pick list needs at least one
    // pick, an editable dialog needs text without a parse error, and otherwise the current row
    // must give a pick.
    if (m_maximumPicks > 0) {
        yesButton()->setText(translateText("添加 %1 路").arg(m_picks.size()));
        yesButton()->setEnabled(!m_picks.isEmpty());
    } else if (m_editable) {
        yesButton()->setEnabled(m_parseError.isEmpty());
    } else {
        yesButton()->setEnabled(currentPick().has_value());
    }
}

void CanSignalDialog::selectSignalAtBit(int bit)
{
    // The current row wins if it already covers the bit, so where signals overlap the selection
    // does not jump to an earlier row. Otherwise the first covering row is taken, and a bit of no
    // signal changes nothing.
    const int row = m_table->currentRow();
    if (row >= 0 && row < m_rows.size() && m_rows.at(row).signal.bitPositions().contains(bit))
        return;
    for (int r = 0; r < m_rows.size(); ++r) {
        if (m_rows.at(r).signal.bitPositions().contains(bit)) {
            m_table->setCurrentCell(r, 0);
            return;
        }
    }
}

// A pick is identified by card, endpoint and key together, so the same key picked from another
// source does not count here. Gives -1 when there is none.
int CanSignalDialog::pickIndex(const QString &key) const
{
    const CanSignalSource &source = currentSource();
    for (int i = 0; i < m_picks.size(); ++i) {
        const CanSignalPick &pick = m_picks.at(i);
        if (pick.cardId == source.cardId && pick.endpoint == source.endpoint && pick.key == key)
            return i;
    }
    return -1;
}

// Brings m_picks in line with a check box in column 0. Acting only when the box and the list
// disagree makes a repeated call for the same state harmless.
void CanSignalDialog::togglePick(QTableWidgetItem *item)
{
    if (!item || item->column() != 0)
        return;
    const int row = item->row();
    if (row < 0 || row >= m_rows.size())
        return;
    const CanSignalRow &signalRow = m_rows.at(row);
    const int index = pickIndex(signalRow.key);
    if (item->checkState() == Qt::Checked && index < 0) {
        if (m_picks.size() >= m_maximumPicks) {
            // Clearing the check would send the table's itemChanged again; blocking its signals
            // keeps the refused check from being handled as a new change.
            const QSignalBlocker blocker(m_table);
            item->setCheckState(Qt::Unchecked);
            return;
        }
        const CanSignalSource &source = currentSource();
        m_picks.append({source.cardId, signalRow.key, signalRow.signal.name, source.endpoint});
    } else if (item->checkState() == Qt::Unchecked && index >= 0) {
        m_picks.removeAt(index);
    }
    // The explicit refresh is needed even so: when the cell is already current, setting it signals
    // nothing, yet the count on the button has changed.
    m_table->setCurrentCell(row, 0);
    refreshSignalDetails(true);
}

} // namespace vtl
