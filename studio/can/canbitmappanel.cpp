/*
 * Makes the bit map view with a fixed object name, to find it by, and a translated accessible
 * name.
 */
#include "studio/can/canbitmappanel.h"

#include "gui/frame/bitmapview.h"

#include <QCoreApplication>

namespace vtl {

BitMapView *canSignalBitMapPanel(QWidget *parent)
{
    auto *view = new BitMapView(parent);
    view->setObjectName(QStringLiteral("canSignalBits"));
    view->setAccessibleName(QCoreApplication::translate("vtl", "CAN 报文位图"));
    return view;
}

} // namespace vtl
