#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace vtl {

// The read a Modbus reply answers.
struct PairedRead
{
    int start = 0;
    int count = 0;
};

// The read requests a link wrote to one device, so that replies, which name neither
// start nor count, can be decoded under absolute addresses (hr100, co7 ...).
class ModbusRequests
{
public:
    struct ReadEntry
    {
        int start = 0;
        int count = 0;
        int sequence = 0;
    };

    struct TransactionEntry
    {
        int slave = 0;
        int function = 0;
        int start = 0;
        int count = 0;
        bool finished = false;
    };

    static constexpr int kMaxTransactions = 256;

    // Records a request frame written to the device; only reads are kept.
    void noteRequest(const QByteArray &frame, const QString &parseMode);
    // Drops what noteRequest kept for a request that timed out.
    void forgetRequest(const QByteArray &frame, const QString &parseMode);
    // The read a reply answers. transactionId is -1 for RTU and ASCII; lastPaired is
    // the calling parser's memory of the reads it already paired (null for TCP).
    std::optional<PairedRead> pairReply(int slave, int function, int transactionId,
                                        QHash<int, int> *lastPaired);
    bool isFinished(int transactionId) const;

    const QHash<int, ReadEntry> &latestRead() const { return m_latestRead; }
    const QHash<int, TransactionEntry> &transactions() const { return m_transactions; }
    const QList<int> &transactionOrder() const { return m_transactionOrder; }

private:
    void recordTransaction(int id, const TransactionEntry &entry);

    QHash<int, ReadEntry> m_latestRead; // key (slave << 8) | function
    int m_sequence = 0;
    QHash<int, TransactionEntry> m_transactions;
    QList<int> m_transactionOrder; // first-recorded order, at most kMaxTransactions
};

} // namespace vtl
