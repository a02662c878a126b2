#pragma once

#include "comm/can/cansettings.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace vtl {

// What one device detection found. The worker thread writes it, the GUI thread reads it
// only after that thread has finished.
struct CanDetectionResult
{
    QList<CanDeviceChoice> devices; // channels the adapter can open, in its own order
    QStringList zlgModels;          // ZLG: the models of the connected USB adapters
    QString error;
};

// The enumeration a detection runs on its worker thread: for "ZLG" the models plugged in
// over USB, for every other adapter the devices it can open.
void detectCanDevices(const QString &adapter, CanDetectionResult *result);

// For tests: runs instead of the adapters' own enumeration, on the worker thread. An empty
// function restores the adapters' own.
using CanDeviceEnumerator = std::function<void(const QString &adapter, CanDetectionResult *result)>;
void setCanDeviceEnumerator(CanDeviceEnumerator enumerator);

// The modal picker for several recognised ZLG models; the chosen name, or none when the
// operator cancels (or the parent goes away meanwhile).
std::optional<QString> pickCanDeviceModel(const QStringList &models, QWidget *parent);

} // namespace vtl
