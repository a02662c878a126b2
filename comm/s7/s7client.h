#pragma once

#include "comm/s7/s7records.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>

namespace vtl {

// The GUI-thread side of every S7 connection of one running page: one thread with one
// S7Worker per registered card, fed only by queued calls. Results of a connection the card
// has left (an earlier life or epoch) are dropped before they reach the signals below.
class S7Client : public QObject
{
    Q_OBJECT
public:
    explicit S7Client(QObject *parent = nullptr);
    ~S7Client() override;

    // Registers (or re-registers with a fresh thread) a card; starts it when "autoConnect".
    void connectCard(const QString &id, const QJsonObject &properties);
    void startCard(const QString &id);
    void disconnectCard(const QString &id);
    void removeCard(const QString &id);
    void stopAll();

    // The complete list for every card; a card's worker hears of it only when its part changes.
    void setReadItems(const QList<S7::ReadItem> &items);
    // Called once with the write's outcome, after writeFinished; dropped uncalled when the
    // outcome can no longer arrive (the card is removed or registered anew).
    using WriteAnswer = std::function<void(bool success, const QString &error)>;
    bool write(const S7::WriteRequest &request, QString *error = nullptr, WriteAnswer answered = {});
    bool hasPendingWrites(const QString &id, quint64 epoch) const;
    // The current epoch of a connected card, else 0.
    quint64 cardState(const QString &id) const;

Q_SIGNALS:
    void sampleReceived(const vtl::S7::Sample &sample);
    void statusChanged(const QString &id, bool connected, const QString &status);
    void errorOccurred(const QString &id, const QString &message);
    void logMessage(const QString &message);
    void writeFinished(const QString &id, bool success, const QString &error);

private:
    struct Card;

    Card *card(const QString &id) const;
    quint64 nextLife(Card *card);
    void releaseCard(std::unique_ptr<Card> card);
    void onState(const QString &id, quint64 life, quint64 epoch, bool connected, const QString &message,
                 bool error);
    void onSample(const QString &id, quint64 life, const S7::Sample &sample);
    void onWritten(const QString &id, quint64 life, quint64 epoch, bool success, const QString &error);
    void onReadProblem(const QString &id, quint64 life, const QString &message);

    std::map<QString, std::unique_ptr<Card>> m_cards; // ordered by id
    quint64 m_lifeCounter = 0;
};

} // namespace vtl
