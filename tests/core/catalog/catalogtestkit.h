#pragma once

// Small helpers the catalog tests share.
#include "core/catalog/widgetmeta.h"

#include <QJsonValue>
#include <QString>
#include <QtGlobal>

namespace catalogtest {

// A key the fixture leaves out, as opposed to one it sets to null.
inline const QJsonValue kAbsent(QJsonValue::Undefined);

// The catalog entry of a widget type; a type the catalog lacks stops the test run.
inline const vtl::WidgetMeta &meta(const QString &type)
{
    const vtl::WidgetMeta *m = vtl::findWidgetMeta(type);
    if (!m)
        qFatal("no catalog entry %s", qPrintable(type));
    return *m;
}

} // namespace catalogtest
