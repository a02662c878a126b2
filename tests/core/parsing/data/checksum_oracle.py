#!/usr/bin/python3
"""Checksums of hex-encoded inputs, one input per line, computed with crcmod.

Output per line: sum, xor, crc8, crc16-modbus, crc16-ccitt-false as hex numbers.
"""
import sys

import crcmod.predefined

CRC8 = crcmod.predefined.mkCrcFun("crc-8")  # poly 0x07, init 0, not reflected
MODBUS = crcmod.predefined.mkCrcFun("modbus")
CCITT_FALSE = crcmod.predefined.mkCrcFun("crc-ccitt-false")


def main():
    for line in sys.stdin:
        data = bytes.fromhex(line.strip())
        xor = 0
        for b in data:
            xor ^= b
        values = (sum(data) & 0xFF, xor, CRC8(data), MODBUS(data), CCITT_FALSE(data))
        sys.stdout.write(" ".join(f"{v:X}" for v in values) + "\n")


if __name__ == "__main__":
    main()
