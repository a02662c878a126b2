#!/usr/bin/env python3
"""Writes the random DBC files of the DBC differential test with canmatrix's own exporter.

    /usr/bin/python3 dbc_generate.py [output folder, default: this folder]

Each file comes from a seeded random matrix: standard and extended ids, classic and CAN FD
lengths, J1939 frames, Intel and Motorola signals, signed, 32- and 64-bit float signals,
value tables, factors and offsets, cycle times and start values. The output is fixed for a
given seed, so the files are committed and the script is rerun only to change them.
"""
import logging
import os
import random
import sys
from decimal import Decimal

logging.disable(logging.CRITICAL)
import canmatrix  # noqa: E402
import canmatrix.formats  # noqa: E402

FD_LENGTHS = [12, 16, 20, 24, 32, 48, 64]
FACTORS = ["1", "0.1", "0.5", "0.25", "0.01", "2", "0.001", "0.0625", "10", "0.03125"]
OFFSETS = ["0", "0", "0", "-40", "100", "-0.5", "1000", "-273.15"]
UNITS = ["", "km/h", "rpm", "degC", "V", "A", "%", "bar"]


def motorola_positions(msb, length):
    """The bit positions of a Motorola signal, walking from its most significant bit."""
    positions = []
    p = msb
    for _ in range(length):
        positions.append(p)
        p = p + 15 if p % 8 == 0 else p - 1
    return positions


def random_signal(rng, name, frame_bits):
    kind = rng.random()
    is_float = kind < 0.12
    if is_float:
        length = rng.choice([32, 64])
    else:
        length = rng.choice([1, 2, 3, 4, 7, 8, 10, 12, 16, 16, 20, 24, 31, 32, 40, 48, 63, 64])
    length = min(length, frame_bits)
    if is_float and length not in (32, 64):
        is_float = False
    little = rng.random() < 0.5
    for _ in range(100):
        if little:
            start = rng.randrange(0, frame_bits - length + 1)
            positions = list(range(start, start + length))
        else:
            start = rng.randrange(0, frame_bits)
            positions = motorola_positions(start, length)
        if all(0 <= p < frame_bits for p in positions):
            break
    else:
        return None
    signal = canmatrix.Signal(
        name,
        size=length,
        is_little_endian=little,
        is_signed=(not is_float) and rng.random() < 0.4,
        is_float=is_float,
        factor=Decimal(rng.choice(FACTORS)) if not is_float else Decimal(rng.choice(["1", "1", "0.5", "10"])),
        offset=Decimal(rng.choice(OFFSETS)),
        unit=rng.choice(UNITS),
    )
    # DBC numbering; Motorola starts are given by their most significant bit.
    signal.set_startbit(start, bitNumbering=1, startLittle=little)
    if not is_float and length <= 16 and rng.random() < 0.3:
        signal.values = {i: "V%d_%d" % (i, rng.randrange(1000)) for i in range(rng.randrange(1, 6))}
    if rng.random() < 0.2 and not is_float:
        signal.initial_value = Decimal(rng.randrange(0, 3))
    return signal


def random_matrix(seed):
    rng = random.Random(seed)
    db = canmatrix.CanMatrix()
    used = set()
    for index in range(rng.randrange(12, 30)):
        extended = rng.random() < 0.45
        while True:
            ident = rng.randrange(0, 0x20000000) if extended else rng.randrange(0, 0x800)
            if (ident, extended) not in used:
                used.add((ident, extended))
                break
        is_fd = rng.random() < 0.3
        is_j1939 = extended and not is_fd and rng.random() < 0.25
        size = rng.choice(FD_LENGTHS) if is_fd else rng.randrange(1, 9)
        frame = canmatrix.Frame(
            "Msg%d_%d" % (index, rng.randrange(100)),
            arbitration_id=canmatrix.ArbitrationId(id=ident, extended=extended),
            size=size,
            is_fd=is_fd,
        )
        if is_j1939:
            frame.is_j1939 = True
        if rng.random() < 0.5:
            frame.cycle_time = rng.choice([10, 20, 50, 100, 500, 1000])
        for s in range(rng.randrange(1, 12)):
            signal = random_signal(rng, "Sig%d_%d" % (index, s), size * 8)
            if signal is not None:
                frame.add_signal(signal)
        db.add_frame(frame)
    return db


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for seed in range(1, 7):
        path = os.path.join(out, "random_%d.dbc" % seed)
        canmatrix.formats.dumpp({"": random_matrix(seed)}, path, export_type="dbc")


if __name__ == "__main__":
    main()
