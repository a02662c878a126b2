#include "runtime/hmi/cards/cancard.h"

#include "core/can/canadaptercaps.h"
#include "gui/dialoghelpers.h"
#include "kit/components/buttons/button.h"
#include "kit/components/edit/combobox.h"
#include "kit/components/edit/editablecombobox.h"
#include "runtime/hmi/cards/canchannelsdialog.h"
#include "runtime/hmi/cards/candevicedetection.h"
#include "runtime/hmi/runtimecontext.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <memory>

namespace vtl {

// Device detection and the channels dialog live here, apart from the card's form and links.

struct CanConfigCardWidget::Detection
{
    QString adapter;
    QString channelText;           // the channel choice's text at the start
    bool channelWasChoice = false; // that text was a detected choice
    int generation = 0;
    bool asked = false;
    std::shared_ptr<CanDetectionResult> result;
};

void CanConfigCardWidget::refreshChannels(bool asked)
{
    const QString adapter = comboCurrentValue(m_adapter);
    // A detection reopens adapter libraries: never while a link holds the device. ZLG looks
    // at the USB list only on request; the virtual adapter has nothing to find.
    if (anyLinkActive() || (adapter == kAdapterZlg && !asked) || adapter == kAdapterVirtual)
        return;

    Detection detection;
    detection.adapter = adapter;
    detection.channelText = m_channel->text();
    const int index = m_channel->findText(detection.channelText);
    detection.channelWasChoice = index >= 0 && !m_channel->itemData(index).isNull();
    detection.generation = ++m_detectionGeneration;
    detection.asked = asked;
    detection.result = std::make_shared<CanDetectionResult>();

    const std::shared_ptr<CanDetectionResult> result = detection.result;
    QThread *thread = QThread::create([adapter, result] { detectCanDevices(adapter, result.get()); });

    m_detecting = true;
    m_detectButton->setEnabled(false);
    m_searchButton->setEnabled(false);
    if (isMultiChannel())
        refreshChannelStatus();

    // Quitting waits for an enumeration still inside an adapter library.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, thread, [thread] { thread->wait(); });
    connect(thread, &QThread::finished, this, [this, detection] { applyDetectionResult(detection); });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::InheritPriority);
}

void CanConfigCardWidget::applyDetectionResult(const Detection &detection)
{
    // A newer detection or a detach has made this one stale.
    if (detection.generation != m_detectionGeneration)
        return;
    m_detecting = false;
    const CanDetectionResult &result = *detection.result;
    if (comboCurrentValue(m_adapter) == detection.adapter)
        m_detectedDevices = result.devices;
    updateForm();
    if (comboCurrentValue(m_adapter) != detection.adapter || anyLinkActive())
        return;

    if (detection.adapter == kAdapterZlg) {
        std::optional<QString> model;
        if (result.zlgModels.size() == 1) {
            model = result.zlgModels.first();
        } else if (result.zlgModels.size() > 1) {
            const QPointer<CanConfigCardWidget> self(this);
            model = pickCanDeviceModel(result.zlgModels, dialogParentWindow(this));
            // The picker ran an event loop: the card, its run or its adapter may have changed.
            if (!self || detection.generation != m_detectionGeneration ||
                comboCurrentValue(m_adapter) != detection.adapter || anyLinkActive())
                return;
        }
        if (model)
            selectComboValue(m_model, *model);
    } else {
        m_channel->clear();
        for (const CanDeviceChoice &device : result.devices)
            m_channel->addItem(device.label, QIcon(), device.value);
        const bool choiceGone = detection.channelWasChoice && m_channel->findText(detection.channelText) < 0;
        if (detection.channelText.isEmpty() || choiceGone)
            m_channel->setCurrentText(result.devices.isEmpty() ? QString() : result.devices.first().label);
        else
            m_channel->setCurrentText(detection.channelText);
    }

    if (!detection.asked || !isAttached())
        return;
    QString text = result.error;
    if (text.isEmpty()) {
        if (detection.adapter == kAdapterZlg)
            text = result.zlgModels.isEmpty() ? tr("未识别出具体型号，请手动选择；兼容卡可能没有型号信息")
                                              : tr("已识别型号；同型号多台设备请核对设备序号");
        else if (result.devices.isEmpty())
            text = tr("没有找到 %1 通道").arg(detection.adapter);
    }
    if (!text.isEmpty())
        Q_EMIT runtime()->notificationRequested(tr("CAN 设备"), text, QStringLiteral("信息"), 4000);
}

void CanConfigCardWidget::openChannelsDialog()
{
    if (m_channelsDialog)
        return;
    m_channelsDialog = openCanChannelsDialog(this);
}

} // namespace vtl
