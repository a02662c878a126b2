#pragma once

// What the CAN tests share: the fixture DBC, a bit field binding, and the dialogs' controls
// found by object name.
#include "common/testpaths.h"
#include "kit/components/edit/combobox.h"

#include <QJsonObject>
#include <QLabel>
#include <QString>
#include <QTableWidget>
#include <QWidget>
#include <QtGlobal>

namespace cantest {

inline const QString kDbcPath = vtltest::sourcePath("tests/studio/can/data/signals.dbc");

inline QJsonObject bitField(const QString &id, int start, int length, const QString &order = QStringLiteral("Intel"))
{
    return QJsonObject{{"canId", id}, {"canStartBit", start}, {"canBitLength", length}, {"canByteOrder", order}};
}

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

// The signal dialog's message choice and its signal rows.
inline SableQt::ComboBox *ids(QWidget *d) { return child<SableQt::ComboBox>(d, "canSignalId"); }
inline QTableWidget *table(QWidget *d) { return child<QTableWidget>(d, "canSignalRows"); }

// Chooses the message of that label; a missing one ends the test program.
inline void selectMessage(QWidget *d, const QString &label)
{
    for (int i = 0; i < ids(d)->count(); ++i) {
        if (ids(d)->itemText(i) == label) {
            ids(d)->setCurrentIndex(i);
            return;
        }
    }
    qFatal("no message %s", qPrintable(label));
}

} // namespace cantest
