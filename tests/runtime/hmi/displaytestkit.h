#pragma once

// Helpers of the display widget tests: a widget of a catalog type made the way a page
// makes it, colour checks for pixel samples, the colours of the value bands, and the rows
// a connection card shows.
#include "core/binding/bindingspec.h"
#include "kit/common/thememanager.h"
#include "kit/components/basic/label.h"
#include "runtime/hmi/cards/connectioncard.h"
#include "runtime/hmi/hmiwidget.h"
#include "runtime/hmi/widgetregistry.h"

#include <QColor>
#include <QEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QSize>
#include <QStringList>
#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

namespace displaytest {

using DS = vtl::HmiWidget::DataState;

// The band colours of the gauge, numeric display and progress tests.
inline const QColor kGreen(0x3c, 0xc0, 0x6a);
inline const QColor kYellow(0xf7, 0xb9, 0x00);
inline const QColor kRed(0xe8, 0x48, 0x3f);

// Green below 8, yellow from 8, red from 10.
inline QJsonArray bands()
{
    return QJsonArray{QJsonObject{{"min", ""}, {"color", kGreen.name()}},
                      QJsonObject{{"min", 8}, {"color", kYellow.name()}},
                      QJsonObject{{"min", 10}, {"color", kRed.name()}}};
}

// What a symbol shows for a value it cannot take.
inline const QString kInvalid = QStringLiteral("— · 数据异常");

// Counts the paints a widget receives.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Counts the events of the given types a widget receives.
class EventCounter : public QObject
{
public:
    EventCounter(QObject *watched, std::initializer_list<QEvent::Type> types)
        : m_types(types)
    {
        watched->installEventFilter(this);
    }
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (std::find(m_types.cbegin(), m_types.cend(), event->type()) != m_types.cend())
            ++count;
        return false;
    }

private:
    std::vector<QEvent::Type> m_types;
};

// The texts of a connection card's visible rows, without its title, status and detail.
inline QStringList visibleRowLabels(vtl::LinkCardBase *card)
{
    QStringList texts;
    for (auto *label : card->findChildren<SableQt::SableLabelBase *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (label->isVisible() && label != card->titleLabel() && label != card->statusLabel()
            && label != card->detailLabel())
            texts.append(label->text());
    }
    return texts;
}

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
