#pragma once

// The digital timing chart: bit channels as logic levels over a moving time window. The
// channels are either the bits of one status word (named by a bit profile) or up to 32
// channels with a binding each. Every change is stamped with the seconds since attach, kept
// in the plot and spooled to disk, and can be exported, written continuously to CSV files,
// or replaced on screen by an imported recording.
#include "core/binding/bindingspec.h"
#include "runtime/charts/timingdata.h"
#include "runtime/hmi/hmiwidget.h"
#include "runtime/sourcearbiter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QTimer;

namespace SableQt {
class CaptionLabel;
class ComboBox;
class PushButton;
class StrongBodyLabel;
class ToolButton;
} // namespace SableQt

namespace vtl {

class DigitalTimingPlot;
struct CanFrame;

// Name i with palette colour i, as the plot's channel array.
QJsonArray channelDescriptorsFromNames(const QStringList &names);

class DigitalTimingChartWidget : public HmiWidget
{
public:
    // Per-channel mode: a channel's binding (when read and resolved) and its own arbitration.
    struct ChannelBinding
    {
        std::optional<BindingSpec> spec;
        SourceArbiter sourceState;
    };

    DigitalTimingChartWidget(const WidgetMeta &meta, QWidget *parent = nullptr);
    ~DigitalTimingChartWidget() override;

    void setBitProfiles(const QJsonObject &profiles);
    void setValue(const QVariant &value, const BindingSpec &binding) override;

    DigitalTimingPlot *plot() const { return m_plot; }
    QString readoutText() const;
    QString followText() const;
    SableQt::ComboBox *windowCombo() const { return m_windowCombo; }
    int windowSeconds() const { return m_windowSeconds; }
    int visibleMask() const { return m_visibleMask; }
    int bitCount() const { return m_bitCount; }
    const QStringList &channelNames() const { return m_channelNames; }
    const TimingHistory &history() const { return m_history; }
    bool autoExportOn() const { return m_autoExport; }
    bool autoExportOpen() const { return m_autoExportFile.isOpen(); }
    QString autoExportPath() const { return m_autoExportFile.fileName(); }
    QString exportDirectory() const { return m_exportDirectory; }
    bool isPerChannel() const;
    double clockSeconds() const;

    // The actions behind the buttons and menus; the dialogs end in the path forms.
    void setWindowSeconds(int seconds);
    void setVisibleMask(int mask);
    void toggleFollow();
    void chooseCustomWindow();
    void exportFullDataInteractive();
    bool exportFullData(const QString &path);
    void setAutoExportFolder(const QString &folder);
    void switchAutoExportOff();
    // Opens the folder only when it is one: the path comes from the stored settings.
    bool openExportFolder();
    void importFile();
    bool loadImport(const QString &path, QString *error = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void applyProperties() override;
    void onRuntimeAttached() override;
    void onRuntimeDetached() override;
    void applyDataState(vtl::HmiWidget::DataState state) override;

private:
    void recordSample(const TimingSample &sample);
    std::optional<quint16> toBits(const QVariant &value) const;
    void advanceClock();
    void updateTimer();
    void applyChannels();
    QJsonArray channelDescriptors() const;
    QString visibleMaskKey() const;
    void showChannelMenu();
    void onWindowChosen(int index);
    void refreshStatus();
    void onActiveChanged();
    void onBitProfilesChanged();
    void onThemeChanged();
    void exportMenu();
    void openAutoExport();
    void writeAutoExport(const QByteArray &bytes);
    void flushAutoExport();
    void closeAutoExport();
    void stopAutoExport(const QString &error);
    void notify(const QString &title, const QString &text);
    void selectWindowEntry(int seconds);
    // Per-channel bindings.
    void bindChannels();
    void onPointValues(const Message &values);
    void onCanFrameDecoded(const CanFrame &frame, const Message &decoded, const DataSource &source);
    void onStreamClosed(const DataSource &source);
    TimingSample workingSample() const;
    std::optional<bool> levelOf(const BindingSpec &spec, const QVariant &raw) const;
    static std::optional<bool> arbitratedLevel(const SourceArbiter &state);

    DigitalTimingPlot *m_plot = nullptr;
    SableQt::StrongBodyLabel *m_titleLabel = nullptr;
    SableQt::CaptionLabel *m_readoutLabel = nullptr;
    SableQt::ComboBox *m_windowCombo = nullptr;
    SableQt::PushButton *m_channelsButton = nullptr;
    SableQt::PushButton *m_followButton = nullptr;
    SableQt::ToolButton *m_exportButton = nullptr;
    SableQt::ToolButton *m_importButton = nullptr;
    QJsonObject m_bitProfiles;
    QElapsedTimer m_clock;
    QTimer *m_tickTimer = nullptr;
    TimingHistory m_history;
    bool m_recordErrorReported = false;
    int m_windowSeconds = 10;
    int m_customWindowIndex = -1;
    QStringList m_channelNames;
    QString m_importFileName;
    int m_importVisibleMask = -1;
    QFile m_autoExportFile;
    QTimer *m_flushTimer = nullptr;
    QString m_exportDirectory;
    bool m_autoExport = false;
    qsizetype m_autoExportChannelCount = 0;
    QList<ChannelBinding> m_channelBindings;
    int m_visibleMask = -1;
    int m_bitCount = 8;
};

} // namespace vtl
