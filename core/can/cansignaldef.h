#pragma once

#include "core/can/canid.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <optional>

namespace vtl {

enum class CanValueType { Integer = 0, Float = 1, Double = 2, Ascii = 3 };

// Raw value -> name; shared read-only by every copy of a definition.
using CanValueTable = QSharedPointer<const QMap<qint64, QString>>;

// Where one named value lies in a CAN payload and how its raw bits become a value.
// Bit position p is bit (p mod 8) of byte p / 8; Intel start = LSB, Motorola start = MSB.
struct CanSignalDef
{
    QString name;
    int startBit = 0;
    int bitLength = 1;
    bool motorola = false;
    bool isSigned = false;
    CanValueType valueType = CanValueType::Integer;
    double factor = 1.0;
    double offset = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
    QString unit;
    CanValueTable valueTable;
    std::optional<double> startValue;

    bool validate(QString *error = nullptr) const;
    int bytesNeeded() const;
    bool fitsPayload(qint64 size) const;
    // Walk order: Intel from the least significant bit up, Motorola from the most significant down.
    QList<int> bitPositions() const;
    // Both expect a payload for which fitsPayload holds.
    quint64 readRaw(const QByteArray &payload) const;
    void writeRaw(QByteArray &payload, quint64 raw) const;

    // qint64, double, QString, or invalid when the payload is too short.
    QVariant decode(const QByteArray &payload) const;
    QString valueText(const QByteArray &payload) const;

    std::optional<quint64> rawFromText(const QString &text, QString *error = nullptr) const;
    std::optional<quint64> rawFromPhysical(double value, QString *error = nullptr) const;
    std::optional<quint64> rawFromInteger(qint64 value, bool valueIsUnsigned) const;
    // Writes the value into payload and sets the signal's own bits in mask.
    bool encodeValue(const QVariant &value, QByteArray &payload, QByteArray &mask,
                     QString *error = nullptr) const;
};

// One message of a CAN database.
struct CanMessageDef
{
    QString name;
    quint32 id = 0;
    bool extended = false;
    bool fd = false;
    int length = 8;
    int cycleMs = 0;
    QList<CanSignalDef> signals; // in definition order
    bool j1939 = false;
};

// One parsed line of signal text.
struct CanSignalLine
{
    CanId id;
    CanSignalDef signal;
    int line = 0; // zero-based
};

// One signal a line: "<id> [SG_] <DBC signal body>"; blank, "#" and "//" lines are skipped.
std::optional<QList<CanSignalLine>> parseCanSignalLines(const QString &text, QString *error = nullptr);

// A DBC "SG_" body. multiplexerMark and rest are filled as soon as the body matches.
bool parseCanSignalBody(const QString &body, CanSignalDef *signal, QString *multiplexerMark,
                        QString *rest, QString *error, bool databaseForm);

QString canSignalDefText(const CanSignalLine &line);
QString canSignalRefText(const CanId &id, const QString &signalName);

// Start bit of a Motorola signal given the position of its least significant bit.
std::optional<int> motorolaMsbStartBit(int lsbStartBit, int bitLength);

} // namespace vtl

Q_DECLARE_METATYPE(vtl::CanSignalDef)
