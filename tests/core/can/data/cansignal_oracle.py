#!/usr/bin/env python3
"""Decodes CAN signals with canmatrix, as an independent reference.

Reads a JSON list of cases from stdin, each
  {"length": bits, "order": "intel" | "motorola_msb" | "motorola_lsb",
   "start": start bit (LSB for intel and motorola_lsb, MSB for motorola_msb),
   "signed": bool, "factor": "text", "offset": "text", "data": "hex"}
and writes a JSON list of {"value": exact decimal text, "int": integer text or null}.
"""
import json
import logging
import sys
from decimal import Decimal

logging.disable(logging.CRITICAL)
import canmatrix  # noqa: E402


def decode(case):
    data = bytes.fromhex(case["data"])
    little = case["order"] == "intel"
    signal = canmatrix.Signal(
        "S",
        size=case["length"],
        is_little_endian=little,
        is_signed=case["signed"],
        factor=Decimal(case["factor"]),
        offset=Decimal(case["offset"]),
    )
    # DBC numbering (LSB0) for every order; only the LSB form names the last bit.
    signal.set_startbit(case["start"], bitNumbering=1,
                        startLittle=case["order"] != "motorola_msb")
    frame = canmatrix.Frame("F", size=len(data))
    frame.add_signal(signal)
    value = frame.decode(data)["S"].phys_value
    value = Decimal(value)
    exact = value == value.to_integral_value()
    return {"value": str(value), "int": str(int(value)) if exact else None}


def main():
    cases = json.load(sys.stdin)
    json.dump([decode(c) for c in cases], sys.stdout)


if __name__ == "__main__":
    main()
