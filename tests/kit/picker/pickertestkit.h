#pragma once

// What the picker tests share: the texts a picker's column buttons show.
#include "kit/components/picker/pickercolumnbutton.h"

#include <QList>
#include <QStringList>

namespace pickertest {

// The buttons' texts, in order.
inline QStringList texts(const QList<SableQt::PickerColumnButton *> &buttons)
{
    QStringList list;
    for (SableQt::PickerColumnButton *button : buttons)
        list << button->text();
    return list;
}

} // namespace pickertest
