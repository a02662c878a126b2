#pragma once

// Helpers of the display widget tests: a widget of a catalog type made the way a page
// makes it, and colour checks for pixel samples.
#include "core/binding/bindingspec.h"
#include "kit/common/thememanager.h"
#include "runtime/hmi/hmiwidget.h"
#include "runtime/hmi/widgetregistry.h"

#include <QColor>
#include <QJsonObject>
#include <QSize>
#include <memory>

namespace displaytest {

// The registered class of the type, with the properties merged over the catalog defaults.
template <class T>
std::unique_ptr<T> make(const char *type, const QJsonObject &properties = {}, QSize size = QSize())
{
    vtl::HmiWidget *widget =
        vtl::createWidget(QString::fromLatin1(type), properties, nullptr, QString());
    auto *typed = dynamic_cast<T *>(widget);
    if (!typed) {
        delete widget;
        return nullptr;
    }
    if (size.isValid())
        typed->resize(size);
    return std::unique_ptr<T>(typed);
}

inline void useTheme(SableQt::Theme theme)
{
    SableQt::ThemeManager::instance()->setTheme(theme);
}

// Every channel within tolerance.
inline bool near(const QColor &a, const QColor &b, int tolerance = 12)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

inline vtl::BindingSpec binding(const QString &on = QStringLiteral("1"), const QString &off = QStringLiteral("0"))
{
    vtl::BindingSpec spec;
    spec.onValue = on;
    spec.offValue = off;
    return spec;
}

} // namespace displaytest
