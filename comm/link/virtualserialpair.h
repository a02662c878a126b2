#pragma once

#include <QObject>
#include <QPointer>

namespace vtl {

class SerialLink;

// The two ends "virtual:A" (0) and "virtual:B" (1) through which two serial links of one
// running project talk without hardware. The links read and write the ends themselves;
// an end is free when its pointer is null or its link is gone.
class VirtualSerialPair : public QObject
{
public:
    using QObject::QObject;

    QPointer<SerialLink> ends[2];
};

} // namespace vtl
