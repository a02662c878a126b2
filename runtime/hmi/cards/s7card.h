#pragma once

#include "gui/dialoghelpers.h"
#include "runtime/hmi/hmiwidget.h"

#include <QList>

class QGridLayout;

namespace SableQt {
class CaptionLabel;
class ComboBox;
class LineEdit;
class PrimaryPushButton;
class SpinBox;
class StrongBodyLabel;
} // namespace SableQt

namespace vtl {

class ElidedLabel;

// "S7ConfigCard": one S7 PLC connection of the page. The connection itself lives in the
// context's S7Client under this card's widget id; the card registers its settings there,
// starts and stops it, and shows what the client reports.
class S7ConfigCardWidget : public HmiWidget
{
public:
    explicit S7ConfigCardWidget(const WidgetMeta &meta, QWidget *parent = nullptr);
    ~S7ConfigCardWidget() override;

    bool isConnectionCard() const override { return true; }
    void relayoutForWidth(int width) override;

    void toggleConnection();
    void onStatusChanged(const QString &id, bool connected, const QString &text);
    void onErrorOccurred(const QString &id, const QString &message);
    void reportFailure(const QString &message);
    void updateControls();

    // Read-outs for tests and the shot program.
    bool isActive() const { return m_active; }
    SableQt::StrongBodyLabel *titleLabel() const { return m_title; }
    SableQt::LineEdit *hostEdit() const { return m_host; }
    SableQt::SpinBox *portSpin() const { return m_port; }
    SableQt::SpinBox *rackSpin() const { return m_rack; }
    SableQt::SpinBox *slotSpin() const { return m_slot; }
    SableQt::ComboBox *typeCombo() const { return m_type; }
    SableQt::CaptionLabel *statusLabel() const;
    SableQt::PrimaryPushButton *connectButton() const { return m_button; }
    QGridLayout *grid() const { return m_grid; }

protected:
    void applyProperties() override;
    void onRuntimeAttached() override;
    void onRuntimeDetached() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<QWidget *> inputs() const;
    bool isLive() const { return isAttached() && !m_detaching; }

    SableQt::StrongBodyLabel *m_title = nullptr;
    SableQt::LineEdit *m_host = nullptr;
    SableQt::SpinBox *m_port = nullptr;
    SableQt::SpinBox *m_rack = nullptr;
    SableQt::SpinBox *m_slot = nullptr;
    SableQt::ComboBox *m_type = nullptr;
    QList<SableQt::CaptionLabel *> m_captions;
    ElidedLabel *m_status = nullptr;
    SableQt::PrimaryPushButton *m_button = nullptr;
    QGridLayout *m_grid = nullptr;
    bool m_active = false;
    // During the detach the context is still held; the button must already read as
    // belonging to no running page.
    bool m_detaching = false;
    NoticeThrottle m_notice;
};

} // namespace vtl
