#pragma once

// Test doubles of the run-time widget tests: a widget that logs what the base class
// calls on it, and a registration helper for it.
#include "core/catalog/widgetmeta.h"
#include "runtime/hmi/hmiwidget.h"
#include "runtime/hmi/widgetregistry.h"

#include <QStringList>

namespace hmitest {

// Logs the base class's calls into a shared list (so the order across several widgets and
// the engine can be checked) and counts property applications.
class ProbeWidget : public vtl::HmiWidget
{
public:
    ProbeWidget(const vtl::WidgetMeta &meta, QWidget *parent = nullptr)
        : HmiWidget(meta, parent)
    {
    }

    QStringList *log = nullptr;
    int applied = 0;
    int attached = 0;
    int detached = 0;
    QList<bool> periodicStates;
    QList<vtl::HmiWidget::DataState> dataStates;
    QWidget *page = nullptr; // what childContainer answers; null: the widget itself

    QWidget *childContainer(int) override { return page ? page : this; }

    void reapply() { applyProperties(); }

protected:
    void applyProperties() override { ++applied; }
    void onRuntimeAttached() override
    {
        ++attached;
        note(QStringLiteral("attach"));
    }
    void onRuntimeDetached() override
    {
        ++detached;
        note(QStringLiteral("detach"));
    }
    void applyDataState(vtl::HmiWidget::DataState state) override { dataStates.append(state); }

public:
    void setPeriodicActive(bool active) override { periodicStates.append(active); }

    void note(const QString &what)
    {
        if (log)
            log->append(what + QLatin1Char(':') + objectName());
    }
};

inline const vtl::WidgetMeta &metaOf(const char *type)
{
    const vtl::WidgetMeta *meta = vtl::findWidgetMeta(QString::fromLatin1(type));
    Q_ASSERT(meta);
    return *meta;
}

} // namespace hmitest
