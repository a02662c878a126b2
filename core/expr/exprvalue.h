#pragma once

#include <QVariant>
#include <QtGlobal>

namespace vtl {

// The value every level of the expression parser yields; a small record passed by value.
struct ExprValue
{
    enum Kind : quint8 { Integer, Real, Bool, Null, Error };

    Kind kind = Error;
    qint64 integer = 0; // the Integer, or 0/1 for a Bool
    double real = 0.0;

    static ExprValue fromInteger(qint64 v) { return {Integer, v, 0.0}; }
    static ExprValue fromReal(double v) { return {Real, 0, v}; }
    static ExprValue fromBool(bool v) { return {Bool, v ? 1 : 0, 0.0}; }
    static ExprValue null() { return {Null, 0, 0.0}; }
    static ExprValue error() { return {Error, 0, 0.0}; }

    bool isIntegral() const { return kind == Integer || kind == Bool; }
    bool isMissing() const { return kind == Null || kind == Error; }
    double toDouble() const { return kind == Real ? real : double(integer); }
    // Only meaningful for Integer, Real and Bool; NaN counts as true.
    bool isTrue() const { return kind == Real ? real != 0.0 || real != real : integer != 0; }

    // bool, int, unsigned int and 64-bit integers convert; an unsigned 64-bit value above
    // the signed range becomes the nearest double; every other type is Error.
    static ExprValue fromVariant(const QVariant &v);
    // Integer, finite Real and Bool become variants; everything else is invalid.
    QVariant toVariant() const;
};

} // namespace vtl
