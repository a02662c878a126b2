#pragma once

class QWidget;

namespace vtl {

class BitMapView;

// The bit map of the CAN signal dialogs and the signal form ("canSignalBits").
BitMapView *canSignalBitMapPanel(QWidget *parent);

} // namespace vtl
