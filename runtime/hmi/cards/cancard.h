#pragma once

#include "comm/can/cansettings.h"
#include "core/can/canchannel.h"
#include "gui/appdialog.h"
#include "runtime/hmi/cards/connectioncard.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <optional>

class QAbstractButton;
class QHBoxLayout;
class QTimer;

namespace SableQt {
class CaptionLabel;
class CheckBox;
class ComboBox;
class EditableComboBox;
class LineEdit;
class PushButton;
class ToolButton;
} // namespace SableQt

namespace vtl {

class CanLink;

// "CanConfigCard": one CAN link (single channel) or one link per entry of the card's
// channel list. Operator changes on the card apply to the current run only; the card never
// writes its properties back.
class CanConfigCardWidget : public LinkCardBase
{
    Q_OBJECT
public:
    // Channel states as the channels dialog reads them.
    enum ChannelState {
        ChannelIdle = 0,
        ChannelConnecting = 1,
        ChannelConnected = 2,
        ChannelDisconnecting = 3,
        ChannelFailed = 4,
    };

    // One live link of the channel list and its last failure.
    struct ChannelLink
    {
        CanLink *link = nullptr;
        QString failure;
    };

    explicit CanConfigCardWidget(const WidgetMeta &meta, QWidget *parent = nullptr);
    ~CanConfigCardWidget() override;

    // The single-channel link; null in multi-channel mode and while detached.
    Link *link() const override;
    CanLink *singleLink() const { return m_link; }

    // --- settings and form ---
    // The settings of the card as its controls and properties stand.
    CanSettings cardSettings() const;
    // Active channel i: the settings its connected link opened with, else derived from the card.
    CanSettings channelSettings(int index) const;
    void updateForm();
    void fillAdapterChoices(bool fromProperties);
    void fillSamplePointChoices();
    void rebuildChannelOverview();
    // The BTR0/BTR1 calculator for the classic ZLG models; refused while a link is active.
    void openTimingCalculator();
    // Puts a calculated "BTR0,BTR1" into the custom timing field when the adapter is still
    // ZLG, the model is the one the calculator was opened for and no link is active.
    void applyCalculatedTiming(const QString &model, const QString &parameter);
    AppDialog *timingDialog() const { return m_timingDialog; }

    // --- links (run time) ---
    QList<CanChannel> configuredChannels() const { return m_configuredChannels; }
    QList<CanChannel> activeChannels() const { return m_activeChannels; }
    bool isMultiChannel() const { return !m_activeChannels.isEmpty(); }
    const QList<ChannelLink> &channelLinks() const { return m_channelLinks; }
    CanLink *channelLink(int index) const;
    // Any link of the card open, opening or closing.
    bool anyLinkActive() const;
    void toggleConnection();

    // Offered to the channels dialog; an index outside the list gives the neutral answer.
    int channelState(int index) const;
    bool canConnectChannel(int index) const;
    QString channelError(int index) const;
    QString channelStatusText(int index, bool withLoad) const;
    void connectChannel(int index);
    void disconnectChannel(int index);
    // Empty on success, else why the change was refused.
    QString changeChannelConfig(int index, const CanChannel &edited);
    void openChannelsDialog();
    AppDialog *channelsDialog() const { return m_channelsDialog; }

    // --- device detection ---
    // Starts a detection when allowed; asked: the operator pressed a search button.
    void refreshChannels(bool asked);
    bool isDetecting() const { return m_detecting; }
    int detectionGeneration() const { return m_detectionGeneration; }
    QList<CanDeviceChoice> detectedDevices() const { return m_detectedDevices; }

    // "收 1,234,567 · 发 12" and, with a load, " · 估算负载 3.4%".
    static QString countersText(quint64 received, quint64 sent, std::optional<double> load);

    // Controls, for the channels dialog, tests and the shot program.
    SableQt::ComboBox *adapterCombo() const { return m_adapter; }
    SableQt::ComboBox *modelCombo() const { return m_model; }
    SableQt::ToolButton *detectButton() const { return m_detectButton; }
    SableQt::EditableComboBox *channelCombo() const { return m_channel; }
    SableQt::ToolButton *searchButton() const { return m_searchButton; }
    SableQt::ComboBox *deviceIndexCombo() const { return m_deviceIndex; }
    SableQt::ComboBox *zlgChannelCombo() const { return m_zlgChannel; }
    SableQt::ComboBox *bitrateCombo() const { return m_bitrate; }
    SableQt::ComboBox *samplePointCombo() const { return m_samplePoint; }
    SableQt::CheckBox *fdCheck() const { return m_fd; }
    SableQt::ComboBox *dataBitrateCombo() const { return m_dataBitrate; }
    SableQt::ComboBox *dataSamplePointCombo() const { return m_dataSamplePoint; }
    SableQt::ComboBox *transportCombo() const { return m_transport; }
    SableQt::EditableComboBox *localAddressCombo() const { return m_localAddress; }
    SableQt::ComboBox *isoTpRoleCombo() const { return m_isoTpRole; }
    SableQt::LineEdit *customTimingEdit() const { return m_customTiming; }
    SableQt::PushButton *calculatorButton() const { return m_calcButton; }
    SableQt::CaptionLabel *hintLabel() const { return m_hint; }
    SableQt::CaptionLabel *countersLabel() const { return m_counters; }
    QWidget *channelOverview() const { return m_overview; }
    QWidget *manageRow() const { return m_manageRow; }
    SableQt::PushButton *manageButton() const { return m_manageButton; }
    QWidget *channelRow() const { return m_channelRow; }
    QWidget *deviceRow() const { return m_deviceRow; }
    QWidget *bitrateRow() const { return m_bitrateRow; }
    QWidget *fdRow() const { return m_fdRow; }
    QWidget *transportRow() const { return m_transportRow; }
    QWidget *timingRow() const { return m_timingRow; }
    // The captions of the rows that hide with their row.
    QWidget *hintCaption() const { return m_hintCaption; }
    QWidget *channelCaption() const { return m_channelCaption; }

Q_SIGNALS:
    // End of every channel status refresh.
    void channelsChanged();

protected:
    void applyProperties() override;
    void onRuntimeAttached() override;
    void onRuntimeDetached() override;
    void hideEvent(QHideEvent *event) override;

private:
    // What a detection remembers for its completion.
    struct Detection;
    // In the GUI thread once the detection's thread has finished.
    void applyDetectionResult(const Detection &detection);
    void createLinks();
    void removeLinks();
    void refreshSingleStatus();
    void refreshChannelStatus();
    void setCountersText(const QString &text);
    void reportFailure(const QString &text);
    void onConnectedChanged(bool connected);
    void onLifecycleChanged();
    void onLinkError(const QString &text);
    void onChannelError(int index, const QString &text);
    void onStatusTimer();
    void closeChannelsDialog();
    // A relative path resolved against the project folder when it is known.
    QString resolveProjectPath(const QString &path) const;
    QString hintText(const CanSettings &settings, bool multi, bool compact) const;

    QList<CanChannel> m_configuredChannels;
    QList<CanChannel> m_activeChannels;
    CanLink *m_link = nullptr;
    QList<ChannelLink> m_channelLinks;
    QList<CanDeviceChoice> m_detectedDevices;
    int m_detectionGeneration = 0;
    bool m_detecting = false;
    bool m_destroying = false;
    QString m_lastFailure;
    QTimer *m_statusTimer = nullptr;
    int m_singleButtonWidth = 0;
    int m_multiButtonWidth = 0;

    SableQt::ComboBox *m_adapter = nullptr;
    SableQt::ComboBox *m_model = nullptr;
    SableQt::ToolButton *m_detectButton = nullptr;
    SableQt::EditableComboBox *m_channel = nullptr;
    SableQt::ToolButton *m_searchButton = nullptr;
    SableQt::ComboBox *m_deviceIndex = nullptr;
    SableQt::ComboBox *m_zlgChannel = nullptr;
    SableQt::CaptionLabel *m_deviceCaption = nullptr;
    SableQt::CaptionLabel *m_zlgChannelCaption = nullptr;
    SableQt::ComboBox *m_bitrate = nullptr;
    SableQt::CaptionLabel *m_samplePointCaption = nullptr;
    SableQt::ComboBox *m_samplePoint = nullptr;
    SableQt::CheckBox *m_fd = nullptr;
    SableQt::ComboBox *m_dataBitrate = nullptr;
    SableQt::CaptionLabel *m_dataSamplePointCaption = nullptr;
    SableQt::ComboBox *m_dataSamplePoint = nullptr;
    SableQt::ComboBox *m_transport = nullptr;
    SableQt::EditableComboBox *m_localAddress = nullptr;
    SableQt::ComboBox *m_isoTpRole = nullptr;
    QAbstractButton *m_transportHelp = nullptr;
    SableQt::LineEdit *m_customTiming = nullptr;
    SableQt::PushButton *m_calcButton = nullptr;
    QAbstractButton *m_timingHelp = nullptr;
    SableQt::CaptionLabel *m_hint = nullptr;
    SableQt::CaptionLabel *m_counters = nullptr;
    QWidget *m_overview = nullptr;
    QWidget *m_manageRow = nullptr;
    QHBoxLayout *m_manageLayout = nullptr;
    SableQt::PushButton *m_manageButton = nullptr;

    QWidget *m_adapterRow = nullptr;
    QWidget *m_channelRow = nullptr;
    QWidget *m_deviceRow = nullptr;
    QWidget *m_channelDevice = nullptr;
    QWidget *m_bitrateRow = nullptr;
    QWidget *m_fdRow = nullptr;
    QWidget *m_transportRow = nullptr;
    QWidget *m_timingRow = nullptr;

    QPointer<QWidget> m_bitrateCaption;
    QPointer<QWidget> m_dataCaption;
    QPointer<QWidget> m_transportCaption;
    QPointer<QWidget> m_timingCaption;
    QPointer<QWidget> m_hintCaption;
    QPointer<QWidget> m_channelCaption;

    // Per channel of the overview: name and status.
    QList<QPair<ElidedLabel *, ElidedLabel *>> m_overviewLabels;

    QPointer<AppDialog> m_channelsDialog;
    QPointer<AppDialog> m_timingDialog;
};

} // namespace vtl
