#pragma once

#include "runtime/hmi/cards/connectioncard.h"

#include <QPointer>

namespace SableQt {
class ComboBox;
class ToolButton;
} // namespace SableQt

namespace vtl {

class SerialLink;

// The card of a serial port (or one end of the in-process virtual pair). Owns its link
// while the page runs; the port opens and closes only through the connect button.
class SerialConfigCardWidget : public LinkCardBase
{
public:
    explicit SerialConfigCardWidget(const WidgetMeta &meta, QWidget *parent = nullptr);
    ~SerialConfigCardWidget() override;

    Link *link() const override;

    SableQt::ComboBox *portCombo() const { return m_portCombo; }
    SableQt::ToolButton *searchButton() const { return m_searchButton; }
    SableQt::ComboBox *baudCombo() const { return m_baudCombo; }
    SableQt::ComboBox *flowCombo() const { return m_flowCombo; }
    QWidget *dataBitsRow() const { return m_dataBitsRow; }

    // Lists the system's ports and the virtual pair, keeping the chosen one when listed.
    void refreshPorts();
    void setEditable(bool editable);
    void updateState();
    void toggleConnection();

protected:
    void applyProperties() override;
    void onRuntimeAttached() override;
    void onRuntimeDetached() override;

private:
    QWidget *m_portRow = nullptr;
    QWidget *m_dataBitsRow = nullptr;
    SableQt::ComboBox *m_portCombo = nullptr;
    SableQt::ToolButton *m_searchButton = nullptr;
    SableQt::ComboBox *m_baudCombo = nullptr;
    SableQt::ComboBox *m_dataBitsCombo = nullptr;
    SableQt::ComboBox *m_parityCombo = nullptr;
    SableQt::ComboBox *m_stopBitsCombo = nullptr;
    SableQt::ComboBox *m_flowCombo = nullptr;
    QPointer<SerialLink> m_link;
};

} // namespace vtl
