// HEX frame format settings: reading them, the layout they give, framing a payload with
// them and checking the framed bytes against them. Input: the settings object on the
// first line, the payload after it.
#include "fuzz/fuzzinput.h"

#include "core/parsing/frameencoder.h"
#include "core/parsing/hexframeformat.h"
#include "core/parsing/hexframeparser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace vtl;
    const fuzz::SettingsAndStream input = fuzz::splitSettings(fuzz::bytesOf(data, size));
    const QByteArray &payload = input.stream;

    for (int kind = HexFrameFormat::NoChecksum; kind <= HexFrameFormat::Crc16Ccitt; ++kind)
        computeChecksum(kind, payload);

    QString error;
    const std::optional<HexFrameFormat> format = readHexFrameFormat(input.settings, &error);
    if (!format)
        return 0;
    const HexFrameLayout layout = format->layout();
    layout.checksumRange(payload.size());
    layout.lengthRange(payload.size());
    hexPrefixLength(*format);
    hexMinimumFrameLength(*format);
    matchFramePrefix(payload, *format);

    const HexFrameParser parser(*format);
    parser.expectedLength(payload);
    parser.checkCompleteFrame(payload);

    HexFrameLayout encodedLayout;
    const std::optional<QByteArray> frame =
        encodeFrame(payload, format->header, format->footer, input.settings, &error, &encodedLayout);
    if (frame) {
        QByteArray expected;
        parser.checkCompleteFrame(*frame, &expected);
        parser.expectedLength(*frame);
    }
    return 0;
}
