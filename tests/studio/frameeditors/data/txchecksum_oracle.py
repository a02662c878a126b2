#!/usr/bin/python3
"""Checksum bytes of hex-encoded inputs, computed with crcmod.

Input per line: checksum kind (1 sum, 2 xor, 3 crc8, 4 crc16-modbus, 5 crc16-ccitt-false),
byte order (be or le) and the covered bytes as hex. Output per line: the checksum as the
frame carries it, hex bytes in that order (one byte for the one-byte kinds).
"""
import sys

import crcmod.predefined

FUNCTIONS = {
    3: crcmod.predefined.mkCrcFun("crc-8"),
    4: crcmod.predefined.mkCrcFun("modbus"),
    5: crcmod.predefined.mkCrcFun("crc-ccitt-false"),
}


def main():
    for line in sys.stdin:
        kind, order, data = line.split()
        kind = int(kind)
        data = bytes.fromhex(data) if data != "-" else b""
        if kind == 1:
            value, width = sum(data) & 0xFF, 1
        elif kind == 2:
            value = 0
            for b in data:
                value ^= b
            width = 1
        else:
            value, width = FUNCTIONS[kind](data), 1 if kind == 3 else 2
        out = value.to_bytes(width, "little" if order == "le" else "big")
        sys.stdout.write(out.hex().upper() + "\n")


if __name__ == "__main__":
    main()
