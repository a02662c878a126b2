/*
 * Decodes one CAN frame into display texts and one row per defined signal, then shows them in a
 * dialog with a bit map of the payload beside a signal table. The decoding part builds a plain
 * value and touches no widget; the dialog part works from that value and the frame's bytes. Table
 * and bit map drive each other: a new current row highlights its signal's bits, and a clicked bit
 * selects a row that covers it. Each row that can be saved carries its binding in its first cell.
 */
#include "gui/preview/canpacketpreview.h"

#include "core/binding/bindingobject.h"
#include "core/binding/valueconversion.h"
#include "core/can/canframe.h"
#include "core/can/canid.h"
#include "core/can/cansignalset.h"
#include "core/common/datasource.h"
#include "core/i18n/translator.h"
#include "gui/appdialog.h"
#include "gui/frame/bitmapview.h"
#include "gui/preview/parsepreview.h"
#include "kit/components/basic/label.h"
#include "kit/components/buttons/button.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace vtl {

// Rows stay empty without a signal set, for a remote or error frame, for a lone segment and for an
// id the set doesn't define; the id and frame texts are filled in all the same. Otherwise every
// signal of the message gets a row in the definition's order, also one the frame gives no value
// for.
CanPacketInfo describeCanPacket(const CanFrame &frame, const CanSignalSet *signalSet, const DataSource &source,
                                bool withBindings)
{
    CanPacketInfo info;
    info.idText = formatCanId(frame.id, frame.extended);
    info.frameText = canFrameText(frame);
    info.decodable = !frame.remote && !frame.error;
    // An ISO-TP frame with transportFrames at 0 is a single piece of a transfer, so its bytes are
    // not decoded as a message. With transportFrames at 3, say, it goes on to the decoding below.
    info.segment = frame.isoTp && frame.transportFrames == 0;
    if (!signalSet || !info.decodable || info.segment)
        return info;
    // The lookup goes by the same text that is shown as the id, so the format of formatCanId() has
    // to fit what findMessage() takes.
    const std::optional<CanSignalSet::MessageView> message = signalSet->findMessage(info.idText);
    if (!message)
        return info;
    const Message decoded = signalSet->decode(frame);
    const bool bindable = withBindings && !source.cardId.isEmpty();
    for (const CanSignalDef *signal : message->signals) {
        CanPacketRow row;
        row.signal = *signal;
        // A signal missing from the decoded message keeps its row, with a dash and no binding, so
        // it is visible but can't be saved.
        if (decoded.contains(signal->name)) {
            row.valueText = valueToText(decoded.value(signal->name));
            if (!signal->unit.isEmpty())
                row.valueText += QLatin1Char(' ') + signal->unit;
            if (bindable) {
                // Message "Engine" with signal "Speed" gives the key "Engine.Speed". A message
                // without a name is referred to by its defined id instead.
                const QString key = message->name.isEmpty() ? canSignalRefText(message->definedId, signal->name)
                                                            : message->name + QLatin1Char('.') + signal->name;
                row.binding = QJsonObject{{QStringLiteral("parseMode"), kParseModeCanSignalName},
                                          {QStringLiteral("key"), key},
                                          {QStringLiteral("sourceCardId"), source.cardId}};
                // The endpoint is left out of the binding when there is none, not stored as an
                // empty string.
                if (!source.subchannel.isEmpty())
                    row.binding.insert(QStringLiteral("sourceEndpoint"), source.subchannel);
            }
        } else {
            row.valueText = QStringLiteral("—");
        }
        info.rows.append(row);
    }
    return info;
}

// The signal set is needed only while the frame is described: the rows hold copies of the signal
// definitions, and no handler below keeps the set. Without onSave no row gets a binding.
void showCanPacketPreview(const CanFrame &frame, std::shared_ptr<const CanSignalSet> signalSet,
                          const DataSource &source, QWidget *parent,
                          std::function<void(QJsonObject, QString)> onSave)
{
    const CanPacketInfo info = describeCanPacket(frame, signalSet.get(), source, static_cast<bool>(onSave));
    AppDialog *dialog =
        makePacketDialog(translateText("CAN 报文试解析 · %1").arg(info.idText), info.frameText, source, parent);
    dialog->setObjectName(QStringLiteral("canPacketPreview"));

    auto *row = new QHBoxLayout;
    auto *bits = new BitMapView(dialog->view());
    bits->setObjectName(QStringLiteral("canPacketBits"));
    bits->setVisible(info.decodable);
    row->addWidget(bits, 2);
    QTableWidget *table = nullptr;
    if (!info.rows.isEmpty()) {
        table = makePacketTable(
            {translateText("信号"), translateText("起始位"), translateText("位长度"), translateText("解析值")},
            dialog->view());
        table->setObjectName(QStringLiteral("canPacketSignals"));
        table->setAccessibleName(translateText("信号列表"));
        table->setRowCount(int(info.rows.size()));
        for (int r = 0; r < info.rows.size(); ++r) {
            const CanPacketRow &entry = info.rows.at(r);
            const QString cells[] = {entry.signal.name, QString::number(entry.signal.startBit),
                                     QString::number(entry.signal.bitLength), entry.valueText};
            for (int c = 0; c < 4; ++c) {
                auto *item = new QTableWidgetItem(cells[c]);
                item->setToolTip(cells[c]);
                table->setItem(r, c, item);
            }
            // Rows without a binding leave the role unset, so the first cell itself tells whether
            // the row can be saved.
            if (!entry.binding.isEmpty())
                table->item(r, 0)->setData(Qt::UserRole, entry.binding);
        }
        table->resizeColumnsToContents();
        // Starts from the measured width, so it must follow resizeColumnsToContents(). A measured
        // 100 becomes 116 and is raised to 175, 200 becomes 216, and 300 becomes 316 and is cut to
        // 270; the tooltips still give a cut name in full.
        table->setColumnWidth(0, std::clamp(table->columnWidth(0) + 16, 175, 270));
        table->setColumnWidth(1, std::max(table->columnWidth(1), 68));
        table->setColumnWidth(2, std::max(table->columnWidth(2), 68));
        row->addWidget(table, 3);
    } else if (!info.segment) {
        // The first text covers a missing signal set, an unknown id and a message without signals
        // alike. A lone segment gets neither table nor note, just its bits.
        auto *label = new SableQt::BodyLabel(info.decodable ? translateText("该报文 ID 没有信号定义")
                                                            : translateText("远程帧或错误帧没有可解析的数据"),
                                             dialog->view());
        label->setObjectName(QStringLiteral("canPacketNote"));
        label->setWordWrap(true);
        dialog->viewLayout()->addWidget(label);
    }
    dialog->viewLayout()->addLayout(row, 1);

    const QByteArray data = frame.data;
    bits->showMessage(int(data.size()), &data, nullptr, -1);
    if (table) {
        const QList<CanPacketRow> rows = info.rows;
        // The handlers own copies of the bytes and rows, and the pointers passed to the bit map
        // here reach into those copies. Without a current row the bytes are drawn with no signal
        // marked.
        QObject::connect(table, &QTableWidget::currentCellChanged, bits, [bits, data, rows](int current, int, int, int) {
            if (current >= 0 && current < rows.size()) {
                const CanSignalDef &signal = rows.at(current).signal;
                bits->showMessage(int(data.size()), &data, &signal, signal.startBit);
            } else {
                bits->showMessage(int(data.size()), &data, nullptr, -1);
            }
        });
        QObject::connect(bits, &BitMapView::bitClicked, table, [table, rows](int bit) {
            const int current = table->currentRow();
            // Signals may overlap. If rows 0 and 2 both cover bit 5 and row 2 is current, a click
            // on bit 5 keeps row 2; the search below would jump to row 0. A bit that no signal
            // covers leaves the selection as it is.
            if (current >= 0 && current < rows.size() && rows.at(current).signal.bitPositions().contains(bit))
                return;
            for (int r = 0; r < rows.size(); ++r) {
                if (rows.at(r).signal.bitPositions().contains(bit)) {
                    table->setCurrentCell(r, 0);
                    return;
                }
            }
        });
        // Selected after the handlers are connected, so that the first signal is highlighted from
        // the start. The table exists only when there are rows, so row 0 is there.
        table->setCurrentCell(0, 0);
        saveFieldAsPoint(dialog, table, std::move(onSave));
    }
    dialog->open();
}

} // namespace vtl
