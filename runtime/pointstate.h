#pragma once

#include "core/common/datasource.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVariant>

namespace vtl {

// The quality scale of a point; ProjectData inherits it, so callers write ProjectData::Valid.
struct PointQuality
{
    enum Quality : qint32 {
        Waiting = 0,
        Valid = 1,
        Stale = 2,
        Invalid = 3,
        ConversionFailed = 4,
        AmbiguousSource = 5,
        SourceMisconfigured = 6,
    };
};

// What a point shows: its value with where and when it came from, and how good it is.
struct PointState
{
    QVariant value; // invalid: no value
    DataSource source;
    QDateTime timestamp;
    PointQuality::Quality quality = PointQuality::Waiting;
    QString detail; // why the quality is not Valid
};

// The translated display text of a quality; empty for a number outside the scale.
QString qualityText(qint32 quality);

} // namespace vtl

Q_DECLARE_METATYPE(vtl::PointState)
