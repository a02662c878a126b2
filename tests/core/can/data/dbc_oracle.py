#!/usr/bin/env python3
"""Reads a DBC file with canmatrix and decodes frames with it, as an independent reference.

Reads from stdin {"path": DBC file, "frames": [{"id": int, "extended": bool, "data": hex}]}
and writes {"messages": [{"name", "id", "extended", "size", "fd", "j1939", "cycle",
"signals": [{"name", "start": physical start value text}]}],
"decoded": [{signal name: [physical value as exact decimal text, its integer text or
null when it is no whole number]}, one per frame]}.
"""
import json
import logging
import sys
from decimal import Decimal

logging.disable(logging.CRITICAL)
import canmatrix  # noqa: E402
import canmatrix.formats  # noqa: E402


def exact(value):
    value = Decimal(value)
    whole = value.is_finite() and value == value.to_integral_value()
    return [str(value), str(int(value)) if whole else None]


def main():
    request = json.load(sys.stdin)
    db = canmatrix.formats.loadp_flat(request["path"])
    messages = []
    for frame in db.frames:
        messages.append({
            "name": frame.name,
            "id": frame.arbitration_id.id,
            "extended": bool(frame.arbitration_id.extended),
            "size": frame.size,
            "fd": bool(frame.is_fd),
            "j1939": bool(frame.is_j1939),
            "cycle": int(frame.cycle_time or 0),
            "signals": [{"name": s.name, "start": str(s.initial_value)} for s in frame.signals],
        })
    decoded = []
    for f in request["frames"]:
        frame = db.frame_by_id(canmatrix.ArbitrationId(id=f["id"], extended=f["extended"]))
        values = frame.decode(bytes.fromhex(f["data"]))
        decoded.append({name: exact(v.phys_value) for name, v in values.items()})
    json.dump({"messages": messages, "decoded": decoded}, sys.stdout)


if __name__ == "__main__":
    main()
