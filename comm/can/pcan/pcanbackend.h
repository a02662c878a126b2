/*
 * Declares the PCAN channel as a specialisation of the polling backend, whose worker is started
 * and stopped by the open and close overrides.
 */
#pragma once

#include "comm/can/canpollingbackend.h"
#include "comm/can/pcan/pcanlibrary.h"

namespace vtl {

// One channel of a PEAK PCAN adapter through PCAN-Basic; bus-off recovery is the driver's
// automatic reset.
class PcanBackend : public CanPollingBackend
{
    Q_OBJECT
public:
    PcanBackend();
    ~PcanBackend() override;

    bool open(const CanSettings &settings, QString *error) override;
    void close() override;
    bool isOpen() const override;
    QString description() const override;

protected:
    bool pollReceive(QList<CanFrame> &frames, QString &error) override;
    bool transmit(const CanFrame &frame, QString &error) override;
    int busState() override;
    void waitForEvents(int ms) override;
    void wake() override;

private:
    bool openLocked(const CanSettings &settings, QString *error);
    void closeEvents();

    quint16 m_handle = 0;
    // Set once opening has fully succeeded; close uninitialises the channel when it is true.
    bool m_initialized = false;
    bool m_fd = false;
    QString m_description;
    // Both events are valid or both are null; null selects the base class's wait.
    PcanEvent m_receiveEvent = nullptr;
    PcanEvent m_wakeEvent = nullptr;
};

} // namespace vtl
