#pragma once

#include <QJsonObject>
#include <QString>

namespace vtl {

// Bit profiles: the project's "bitProfiles", profile name -> {"width": 8|16,
// "bits": [{"name", "color"}, ...]} with bit 0 first.

// The first problem as a translated message, profiles in key order; empty when sound.
QString checkBitProfiles(const QJsonObject &profiles);
// The named profile with exactly width bits, each with a name ("B%1" by default)
// and a valid colour ("#228866" by default); an unknown name gives all defaults.
QJsonObject bitProfile(const QJsonObject &profiles, const QString &name);
// 16 when the named profile's "width" is 16, otherwise 8.
int objectWidth(const QJsonObject &profiles, const QString &name);

} // namespace vtl
