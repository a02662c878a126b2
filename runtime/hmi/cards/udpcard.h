#pragma once

#include "runtime/hmi/cards/connectioncard.h"

namespace SableQt {
class LineEdit;
class SpinBox;
} // namespace SableQt

namespace vtl {

class UdpLink;

// "UdpConfigCard": one UDP socket bound to a local port while the page runs. It sends to
// the remote address, or with none answers whoever sent last. The button binds and unbinds.
class UdpConfigCardWidget : public LinkCardBase
{
public:
    explicit UdpConfigCardWidget(const WidgetMeta &meta, QWidget *parent = nullptr);
    ~UdpConfigCardWidget() override;

    Link *link() const override;
    void updateState();
    void toggleConnection();

    // Read-outs for tests and the shot program.
    SableQt::SpinBox *localPortSpin() const { return m_localPort; }
    SableQt::LineEdit *remoteHostEdit() const { return m_remoteHost; }
    SableQt::SpinBox *remotePortSpin() const { return m_remotePort; }
    QWidget *remoteRow() const { return m_remoteRow; }

protected:
    void applyProperties() override;
    void onRuntimeAttached() override;
    void onRuntimeDetached() override;

private:
    SableQt::SpinBox *m_localPort = nullptr;
    SableQt::LineEdit *m_remoteHost = nullptr;
    SableQt::SpinBox *m_remotePort = nullptr;
    QWidget *m_remoteRow = nullptr;
    UdpLink *m_link = nullptr;
};

} // namespace vtl
