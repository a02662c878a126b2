#pragma once

#include "core/can/cansignaldef.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace vtl {

class CanSignalSet;
struct CanFrame;
struct DataSource;

// One signal of an inspected CAN frame.
struct CanPacketRow
{
    CanSignalDef signal;
    QString valueText;   // "—" when the frame gives no value for the signal
    QJsonObject binding; // empty unless the row can be saved as a data point
};

struct CanPacketInfo
{
    QString idText;
    QString frameText;
    bool decodable = false; // neither a remote nor an error frame
    bool segment = false;   // one segment of a multi-frame transfer
    QList<CanPacketRow> rows;
};

CanPacketInfo describeCanPacket(const CanFrame &frame, const CanSignalSet *signalSet, const DataSource &source,
                                bool withBindings);

void showCanPacketPreview(const CanFrame &frame, std::shared_ptr<const CanSignalSet> signalSet,
                          const DataSource &source, QWidget *parent,
                          std::function<void(QJsonObject, QString)> onSave);

} // namespace vtl
