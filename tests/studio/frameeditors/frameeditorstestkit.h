#pragma once

// What the frame editor tests share: fixtures written as JSON text and the editors' controls
// found by object name.
#include "kit/components/edit/combobox.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QWidget>
#include <QtGlobal>

namespace frametest {

inline QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

inline QJsonArray arr(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).array();
}

template <typename T>
T *child(QWidget *parent, const char *name)
{
    T *widget = parent->findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no child %s", name);
    return widget;
}

inline void selectData(SableQt::ComboBox *box, const QString &data)
{
    box->setCurrentIndex(box->findData(data));
}

} // namespace frametest
