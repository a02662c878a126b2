#pragma once

#include "core/parsing/parser.h"

#include <QByteArray>

namespace vtl {

// Cuts the requests a Modbus RTU master sends to a local slave out of a byte stream.
// The length of a request follows from its function code; a CRC that does not hold
// means the stream is out of step, and the framer slides forward one byte at a time.
class ModbusRtuRequestFramer : public Parser
{
public:
    static constexpr int kMaxFeedBuffer = 1024;
    static constexpr int kMaxIdleBuffer = 256;
    static constexpr int kIdleFlushMs = 50;

    QList<QByteArray> feed(const QByteArray &bytes) override;
    // After silence: the buffer as one frame when its CRC holds (this is how a request
    // with a function code of unknown length gets through), else dropped.
    QList<QByteArray> flush() override;
    int idleWaitMs() const override;
    void reset() override;

    // Length of the request at `offset` of the buffer: -1 when more bytes are needed to
    // tell, 0 when its function code is not one the slave knows the length of.
    int expectedLength(int offset) const;

private:
    bool crcHolds(int offset, int length) const;

    QByteArray m_buffer;
};

} // namespace vtl
