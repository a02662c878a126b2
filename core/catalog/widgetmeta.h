#pragma once

#include "core/catalog/propdef.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace vtl {

// One widget type of the catalog: palette entry, sizes and ordered property rows.
struct WidgetMeta
{
    QString type;
    QString displayName; // Chinese source text, translated by the palette
    int category = 0;    // palette category 0-9; 5-9 are the industrial groups
    QString icon;
    int defaultWidth = 120;
    int defaultHeight = 40;
    QList<PropDef> props;
    bool resizable = true;
    int minWidth = 30;
    int minHeight = 20;
    bool container = false;

    WidgetMeta() = default;
    WidgetMeta(const QString &type, const QString &displayName, int category, const QString &icon,
               int defaultWidth, int defaultHeight, QList<PropDef> props, int minWidth = 30,
               int minHeight = 20, bool container = false);

    // First row with exactly this key, or null.
    const PropDef *findProp(const QString &key) const;
    // key -> default of every row; a later row with the same key wins.
    QJsonObject defaultProperties() const;
    // The property that holds the value the widget shows; empty when none.
    QString valueProperty() const;
    // Whether the property panel shows the row for these properties: a row with a
    // controlling key is shown exactly when (the current value, else that key's
    // default, is one of its values) differs from its hide-on-match flag.
    bool isPropVisible(const PropDef &row, const QJsonObject &properties) const;
};

WidgetMeta makeWidgetMeta(const QString &type, const QString &displayName, int category,
                          const QString &icon, int defaultWidth, int defaultHeight,
                          QList<PropDef> props, int minWidth, int minHeight, bool container);

// Palette categories 5 to 9.
bool isIndustrialCategory(int category);

// The process-wide catalog, built on the first call from any thread and never
// changed afterwards; pointers into it stay valid until the process ends.
const QList<WidgetMeta> &widgetCatalog();
// First entry whose type equals the text exactly (case-sensitive), or null.
const WidgetMeta *findWidgetMeta(const QList<WidgetMeta> &catalog, const QString &type);
// The same look-up in the process-wide catalog.
const WidgetMeta *findWidgetMeta(const QString &type);

// Every group in palette order, completed with the shared rows. Called once by
// widgetCatalog.
QList<WidgetMeta> buildWidgetCatalog();

} // namespace vtl
