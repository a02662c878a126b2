#include "runtime/hmi/cards/candevicedetection.h"

#include "comm/can/canbackendfactory.h"
#include "comm/can/zlg/zlgdevices.h"
#include "core/can/canadaptercaps.h"
#include "gui/appdialog.h"
#include "kit/components/basic/label.h"
#include "kit/components/edit/combobox.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QVBoxLayout>

namespace vtl {

namespace {

QString pickerText(const char *text)
{
    return QCoreApplication::translate("vtl::CanConfigCardWidget", text);
}

struct EnumeratorSlot
{
    QMutex mutex;
    CanDeviceEnumerator enumerator;
};

EnumeratorSlot &enumeratorSlot()
{
    // Never destroyed: a detection thread may still be asking while statics go away.
    static EnumeratorSlot *slot = new EnumeratorSlot;
    return *slot;
}

} // namespace

void setCanDeviceEnumerator(CanDeviceEnumerator enumerator)
{
    EnumeratorSlot &slot = enumeratorSlot();
    QMutexLocker lock(&slot.mutex);
    slot.enumerator = std::move(enumerator);
}

void detectCanDevices(const QString &adapter, CanDetectionResult *result)
{
    CanDeviceEnumerator enumerator;
    {
        EnumeratorSlot &slot = enumeratorSlot();
        QMutexLocker lock(&slot.mutex);
        enumerator = slot.enumerator;
    }
    if (enumerator) {
        enumerator(adapter, result);
        return;
    }
    if (adapter == kAdapterZlg)
        result->zlgModels = listUsbDevices(&result->error);
    else
        result->devices = canAdapterDevices(adapter, &result->error);
}

std::optional<QString> pickCanDeviceModel(const QStringList &models, QWidget *parent)
{
    QPointer<AppDialog> dialog = new AppDialog(pickerText("选择 CAN 设备"), parent);
    dialog->setObjectName(QStringLiteral("canDevicePicker"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setContentSize(QSize(420, 240));
    QWidget *view = dialog->widget();
    auto *caption = new SableQt::BodyLabel(view);
    caption->setText(pickerText("检测到的型号"));
    auto *combo = new SableQt::ComboBox(view);
    combo->setObjectName(QStringLiteral("canDevicePickerModels"));
    // Names come from the system's device descriptions: shown as plain items.
    for (const QString &model : models)
        combo->addItem(model);
    if (!models.isEmpty())
        combo->setCurrentIndex(0);
    dialog->viewLayout()->addWidget(caption);
    dialog->viewLayout()->addWidget(combo);
    dialog->viewLayout()->addStretch(1);

    // The choice is read before the dialog deletes itself on closing.
    std::optional<QString> choice;
    QObject::connect(dialog.data(), &QDialog::accepted, combo, [&choice, combo] { choice = combo->currentText(); });
    dialog->exec();
    // The parent (and with it the dialog) may have gone while the dialog ran.
    if (dialog)
        delete dialog.data();
    return choice;
}

} // namespace vtl
