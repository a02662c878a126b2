#pragma once

// What the binding form tests share: the real binding form installed as the panel service,
// the dialogs of the binding rows put back after each test, and row look-ups.
#include "paneltestkit.h"

#include "kit/components/edit/combobox.h"
#include "studio/property/bindingservices.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

namespace bindingtest {

// The panel's binding form is the real one while the scope lives; every dialog entry comes
// back as it was.
struct Scope
{
    paneltest::ServicesScope panel;
    vtl::BindingServices saved = vtl::bindingServices();

    Scope() { vtl::panelServices().buildBindingForm = vtl::buildPanelBindingForm; }
    ~Scope() { vtl::bindingServices() = saved; }
};

inline SableQt::ComboBox *combo(const paneltest::Panel &panel, const QString &key)
{
    QWidget *editor = panel.editorOf(key);
    if (auto *box = qobject_cast<SableQt::ComboBox *>(editor))
        return box;
    return editor ? editor->findChild<SableQt::ComboBox *>() : nullptr;
}

inline QStringList comboData(const SableQt::ComboBox *box)
{
    QStringList values;
    for (int i = 0; box && i < box->count(); ++i)
        values << box->itemData(i).toString();
    return values;
}

inline QStringList comboTexts(const SableQt::ComboBox *box)
{
    QStringList values;
    for (int i = 0; box && i < box->count(); ++i)
        values << box->itemText(i);
    return values;
}

// Lets queued calls (rebuilds, deferred deletions) run.
inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A short nested event loop, as a modal dialog runs one.
inline void spinLoop(int ms = 20)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace bindingtest
