#pragma once

#include "core/can/tcptarget.h"
#include "runtime/hmi/cards/connectioncard.h"

#include <QList>
#include <QMap>
#include <QPointer>

namespace SableQt {
class ComboBox;
class LineEdit;
class SpinBox;
} // namespace SableQt

namespace vtl {

class AppDialog;

// The TCP card. Without target devices it holds one connection, as client or as server
// (single mode); with devices it holds one client connection per device and manages them
// through the TCP connections dialog (device mode). Links exist only from a connection
// attempt until that connection ends; the card never retries by itself.
class TcpConfigCardWidget : public LinkCardBase
{
    Q_OBJECT

public:
    // What targetState answers.
    enum TargetState { NotConnected = 0, Connecting = 1, Connected = 2, Failed = 3 };

    explicit TcpConfigCardWidget(const WidgetMeta &meta, QWidget *parent = nullptr);
    ~TcpConfigCardWidget() override;

    // Null in device mode; the one connection's link in single mode.
    Link *link() const override;
    bool isDeviceMode() const { return !m_projectTargets.isEmpty(); }

    // The devices as the project gives them, and as used in this run (same order).
    QList<TcpTarget> projectTargets() const { return m_projectTargets; }
    QList<TcpTarget> targets() const { return m_targets; }
    int targetState(int index) const;
    QString targetError(int index) const;
    Link *targetLink(int index) const;

    // Starts one connection; nothing while detached or when the entry has a link.
    void connectTarget(int index);
    // Drops the entry's link and its failure.
    void closeTarget(int index);
    // Applies edited addresses to this run's devices only; the reason for refusing, or empty.
    QString applyTargetEdits(const QMap<int, TcpTarget> &edits);
    void toggleConnection();

    SableQt::ComboBox *modeCombo() const { return m_modeCombo; }
    SableQt::LineEdit *hostEdit() const { return m_hostEdit; }
    // The open connections dialog, or null.
    AppDialog *connectionsDialog() const;

Q_SIGNALS:
    // The state of one entry may have changed.
    void connectionChanged(int index);

protected:
    void applyProperties() override;
    void onRuntimeAttached() override;
    void onRuntimeDetached() override;
    void hideEvent(QHideEvent *event) override;

private:
    struct TargetEntry
    {
        QPointer<Link> link;
        QString failure;
    };

    bool isServerChoice() const;
    void releaseTargetLink(int index);
    void failTarget(int index, const QString &reason);
    void refreshConnectionStatus(int index);
    void clearStaleFailure();
    void rejectConnectionsDialog();
    void watchLink(int index, Link *link, bool single);
    void dropCheck(int index, const QPointer<Link> &link);

    SableQt::ComboBox *m_modeCombo = nullptr;
    SableQt::LineEdit *m_hostEdit = nullptr;
    SableQt::SpinBox *m_portSpinBox = nullptr;
    QList<TcpTarget> m_projectTargets;
    QList<TcpTarget> m_targets;
    QList<TargetEntry> m_entries;
    QPointer<AppDialog> m_connectionsDialog;
    int m_singleButtonWidth = 0;
};

} // namespace vtl
