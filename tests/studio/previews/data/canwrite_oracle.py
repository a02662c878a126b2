#!/usr/bin/env python3
"""The bits a CAN signal write covers, read from a DBC file by canmatrix, as an independent reference.

Reads from stdin {"path": DBC file, "writes": [{"message": name, "signals": [names]}]} and writes
[{"id": int, "extended": bool, "fd": bool, "bits": bits the named signals cover,
"total": eight times the message size}], one per write. The covered bits are the bits in
which two encodings differ: every named signal at raw 0, then at its all-ones raw value.
"""
import json
import logging
import sys

logging.disable(logging.CRITICAL)
import canmatrix  # noqa: E402
import canmatrix.formats  # noqa: E402


def main():
    request = json.load(sys.stdin)
    db = canmatrix.formats.loadp_flat(request["path"])
    answers = []
    for write in request["writes"]:
        frame = db.frame_by_name(write["message"])
        # This canmatrix encodes raw values.
        low = {s.name: 0 for s in frame.signals}
        high = dict(low)
        for name in write["signals"]:
            signal = frame.signal_by_name(name)
            raw = -1 if signal.is_signed else (1 << signal.size) - 1
            high[name] = raw
        a = frame.encode(low)
        b = frame.encode(high)
        bits = sum(bin(x ^ y).count("1") for x, y in zip(a, b))
        answers.append({"id": frame.arbitration_id.id, "extended": bool(frame.arbitration_id.extended),
                        "fd": bool(frame.is_fd), "bits": bits, "total": 8 * frame.size})
    json.dump(answers, sys.stdout)


if __name__ == "__main__":
    main()
