// CAN text readers: the first byte picks the reader, the rest is its UTF-8 text.
#include "fuzz/fuzzinput.h"

#include "comm/can/canbittiming.h"
#include "core/can/canframe.h"
#include "core/can/canid.h"
#include "core/can/caninput.h"
#include "core/can/canreceivefilter.h"
#include "core/can/cansignaldef.h"
#include "core/can/cansignalset.h"
#include "core/can/isotppairmap.h"
#include "core/can/nodeaddress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vtl;
    // An empty input has no selector byte, and size - 1 would wrap around to a huge length.
    if (size == 0)
        return 0;
    // Invalid UTF-8 becomes replacement characters, so any bytes give a text to parse.
    const QString text = QString::fromUtf8(fuzz::bytesOf(data + 1, size - 1));
    QString error;
    switch (data[0] % 8) {
    case 0:
        if (const auto lines = parseCanSignalLines(text, &error)) {
            for (const CanSignalLine &line : *lines)
                canSignalDefText(line);
        }
        parseCanSignalCommand(text, &error);
        break;
    case 1:
        // The same text runs under all four flag pairs; a frame that is read is formatted and
        // parsed again, with the result not compared.
        for (const bool padFd : {false, true}) {
            for (const bool multiFrame : {false, true}) {
                if (const auto frame = parseCanLinkInput(text, &error, padFd, multiFrame))
                    parseCanSampleFrame(canFrameText(*frame));
            }
        }
        break;
    case 2:
        parseCanSampleFrame(text);
        parseHexBytes(text);
        break;
    case 3:
        parseCanId(text, &error);
        parseLocalNodeAddress(text, &error);
        break;
    case 4:
        parseCanReceiveFilter(text, &error);
        break;
    case 5:
        parseIsoTpPairs(text, &error);
        break;
    case 6: {
        bool ok = false;
        parseCustomBitTiming(text, &ok, &error);
        parseBitrateText(text);
        parseSamplePointText(text);
        break;
    }
    // Remainder 7 lands here. The modulo uses only the low three bits, which leaves bit 7 free as
    // the last argument: 0x07 passes 0, while 0x87 (135 % 8 = 7) passes 0x80.
    default: {
        CanSignalDef signal;
        QString mark;
        QString rest;
        parseCanSignalBody(text, &signal, &mark, &rest, &error, data[0] & 0x80);
        break;
    }
    }
    return 0;
}
