#pragma once

#include <QString>

namespace vtl {

// Port settings a serial card passes to its link; texts as the card stores them.
struct SerialSettings
{
    QString portName;
    int baudRate = 115200;
    QString dataBits = QStringLiteral("8");
    QString parity = QStringLiteral("None");
    QString stopBits = QStringLiteral("1");
    QString flowControl = QStringLiteral("无");
};

} // namespace vtl
