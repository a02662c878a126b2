#!/usr/bin/env python3
"""The state a Modbus integer field should report, from Python's own big integers.

Input (stdin): JSON list of [data type, text]. Output: one line per case, "Invalid",
"Intermediate" or "Acceptable". The field takes digits with an optional sign ("uint64": a
plus sign only); text of that shape is acceptable exactly when it is a base-10 integer
inside the type's range, otherwise it is still on its way (intermediate).
"""
import json
import re
import sys

RANGES = {
    "uint16": (0, 2**16 - 1),
    "int16": (-2**15, 2**15 - 1),
    "uint32": (0, 2**32 - 1),
    "int32": (-2**31, 2**31 - 1),
    "uint64": (0, 2**64 - 1),
    "int64": (-2**63, 2**63 - 1),
}

for data_type, text in json.load(sys.stdin):
    shape = r"[+]?[0-9]*" if data_type == "uint64" else r"[+-]?[0-9]*"
    if not re.fullmatch(shape, text):
        print("Invalid")
        continue
    digits = text.lstrip("+-")
    if not digits:
        print("Intermediate")
        continue
    value = int(text)
    low, high = RANGES[data_type]
    print("Acceptable" if low <= value <= high else "Intermediate")
