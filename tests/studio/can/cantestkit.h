#pragma once

// What the CAN signal dialog tests share: the dialogs' controls found by object name.
#include <QLabel>
#include <QString>
#include <QWidget>
#include <QtGlobal>

namespace cantest {

// The control of that name and type; a missing one ends the test program, as every use
// after it would crash.
template <typename T>
T *child(const QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

// The label's text while it shows; empty while it is hidden.
inline QString shownText(const QWidget *w, const char *name)
{
    const QLabel *label = child<QLabel>(w, name);
    return label->isHidden() ? QString() : label->text();
}

} // namespace cantest
