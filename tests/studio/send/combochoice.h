#pragma once

// A choice made in a combo box the way the send editor tests make it. Apart from
// sendtestkit.h, which the screenshot program includes without the test library.
#include "kit/components/edit/combobox.h"

#include <QString>
#include <QTest>

namespace sendtest {

// Chooses the item of that data; a missing one fails the test.
inline void choose(SableQt::ComboBox *combo, const QString &data)
{
    const int index = combo->findData(data);
    QVERIFY2(index >= 0, qPrintable(data));
    combo->setCurrentIndex(index);
}

} // namespace sendtest
