#!/usr/bin/env python3
"""Writes zlib streams made (or spoiled) with python's zlib and what decoding each must give.

Usage: make_zlib_cases.py OUTDIR
OUTDIR/manifest.txt gets one line per case, fields separated by tabs:
    <case name> <stream file> <output limit> <whole|cut|none> <output file, or - for none>
The output of a cut case is what zlib gives for the stream with that limit.
OUTDIR/cuts.zlib is a stream of several kinds of blocks, cuts.bin its data and
cuts.end the offset in the stream just past its last block.
"""
import os
import random
import struct
import sys
import zlib

BIG = 1 << 24


def mixed_input(rng):
    words = ("pump valve motor sensor alarm 温度 压力 flow level speed torque "
             "BT Tj ET register coil holding input status fault reset").split()
    text = "".join(" ".join(rng.choice(words) for _ in range(rng.randint(3, 12)))
                   + " %d\n" % rng.randint(0, 99999) for _ in range(2500)).encode("utf-8")
    runs = b"".join(bytes([rng.randint(0, 255)]) * rng.choice((1, 3, 258, 259, 3000)) for _ in range(40))
    # Random bytes make zlib write stored blocks at every level above 0 too.
    return text + runs + rng.randbytes(20000) + text[:5000]


def stream(data, level=6, wbits=15, **kwargs):
    c = zlib.compressobj(level, zlib.DEFLATED, wbits, **kwargs)
    return c.compress(data) + c.flush()


def with_header(s, cmf, flg):
    return bytes([cmf, flg]) + s[2:]


def check_bits(cmf, flg_high):
    """FLG with the given upper bits and the check bits that make the header valid."""
    for low in range(32):
        if (cmf * 256 + (flg_high | low)) % 31 == 0:
            return flg_high | low
    raise ValueError


def main(outdir):
    os.makedirs(outdir, exist_ok=True)
    rng = random.Random(20240611)
    data = mixed_input(rng)
    cases = []

    def add(name, s, limit, outcome, output=None):
        index = len(cases)
        sname = "case%03d.zlib" % index
        with open(os.path.join(outdir, sname), "wb") as f:
            f.write(s)
        oname = "-"
        if outcome != "none":
            oname = "case%03d.out" % index
            with open(os.path.join(outdir, oname), "wb") as f:
                f.write(output)
        cases.append("\t".join((name, sname, str(limit), outcome, oname)))

    def oracle_prefix(s, limit):
        out = zlib.decompressobj().decompress(s, limit) if limit else b""
        assert len(out) == limit
        return out

    for level in range(10):
        s = stream(data, level)
        assert zlib.decompress(s) == data
        add("level %d" % level, s, BIG, "whole", data)
    add("512-byte window", stream(data, 9, 9), BIG, "whole", data)
    add("empty data", zlib.compress(b""), BIG, "whole", b"")
    add("empty data, limit 0", zlib.compress(b""), 0, "whole", b"")
    add("no bytes", b"", BIG, "none")
    add("header only", b"\x78\x9c", BIG, "none")

    # Blocks that end on a byte (a full flush) and empty stored blocks between them.
    c = zlib.compressobj(6)
    flushed = b"".join(c.compress(data[i:i + 7000]) + c.flush(zlib.Z_FULL_FLUSH)
                       for i in range(0, len(data), 7000)) + c.flush()
    add("flushed blocks", flushed, BIG, "whole", data)

    s = stream(data)
    cmf, flg = s[0], s[1]
    add("method 7", with_header(s, 0x77, check_bits(0x77, flg & 0xE0)), BIG, "none")
    add("method 15", with_header(s, 0x7F, check_bits(0x7F, flg & 0xE0)), BIG, "none")
    add("64 KiB window", with_header(s, 0x88, check_bits(0x88, flg & 0xE0)), BIG, "none")
    add("check bits wrong", with_header(s, cmf, flg ^ 1), BIG, "none")
    add("preset dictionary", stream(data, zdict=data[:3000]), BIG, "none")
    add("dictionary flag on a plain stream", with_header(s, cmf, check_bits(cmf, (flg & 0xC0) | 0x20)), BIG,
        "none")
    # The level field is only a note of the writer's.
    add("level field 0", with_header(s, cmf, check_bits(cmf, 0x00)), BIG, "whole", data)

    add("checksum wrong", s[:-1] + bytes([s[-1] ^ 0x40]), BIG, "none")
    stored = stream(data, 0)
    spoiled = bytearray(stored)
    spoiled[len(stored) // 2] ^= 0x01  # inside a stored block: decodes, to other bytes
    other = zlib.decompressobj(-15).decompress(bytes(spoiled[2:]))
    assert len(other) == len(data) and other != data
    add("stored byte changed", bytes(spoiled), BIG, "none")
    add("checksum missing", s[:-4], BIG, "whole", data)
    add("checksum missing, CR LF after", s[:-4] + b"\r\n", BIG, "whole", data)
    add("checksum cut to 2 bytes", s[:-2], BIG, "whole", data)
    add("checksum missing, 4 line ends after", s[:-4] + b"\r\n\r\n", BIG, "none")
    add("CR LF after the checksum", s + b"\r\n", BIG, "whole", data)
    add("text after the checksum", s + b"endstream\nendobj\n", BIG, "whole", data)
    add("second stream after", s + zlib.compress(b"more"), BIG, "whole", data)
    add("data ends early", s[:len(s) // 2], BIG, "none")

    n = len(data)
    add("limit at the size", s, n, "whole", data)
    add("limit 1 under", s, n - 1, "cut", oracle_prefix(s, n - 1))
    add("limit far under", s, 1000, "cut", oracle_prefix(s, 1000))
    add("limit 0", s, 0, "cut", b"")
    add("limit 1 under, stored", stored, n - 1, "cut", oracle_prefix(stored, n - 1))
    add("limit inside a stored block", stored, 70000, "cut", oracle_prefix(stored, 70000))
    # One stored block of the largest size.
    block = rng.randbytes(65535)
    one_block = (b"\x78\x01\x01" + struct.pack("<HH", 65535, 0) + block
                 + struct.pack(">I", zlib.adler32(block)))
    assert zlib.decompress(one_block) == block
    add("limit at a stored block's end", one_block, 65535, "whole", block)
    add("limit 1 under a stored block's end", one_block, 65534, "cut", block[:-1])
    run = stream(b"q" + b"r" * 100000, 9)
    add("limit inside a match", run, 1001, "cut", oracle_prefix(run, 1001))
    add("limit 1 under, match", run, 100000, "cut", oracle_prefix(run, 100000))
    add("limit at the size, match", run, 100001, "whole", b"q" + b"r" * 100000)
    # The output reaches the limit before the data breaks off: what was decoded stands.
    add("data ends early, after the limit", s[:len(s) // 2], 1000, "cut", oracle_prefix(s, 1000))
    # A cut stream's checksum is never reached, so it cannot be checked.
    add("limit 1 under, checksum wrong", s[:-1] + bytes([s[-1] ^ 0x40]), n - 1, "cut",
        oracle_prefix(s, n - 1))

    with open(os.path.join(outdir, "manifest.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(cases) + "\n")

    # A short stream of fixed, dynamic and stored blocks, to be cut at every byte.
    pieces = [b"BT (Hello) Tj ET\n", data[:1500], rng.randbytes(200), b"short"]
    c = zlib.compressobj(6)
    short = b"".join(c.compress(p) + c.flush(zlib.Z_FULL_FLUSH) for p in pieces) + c.flush()
    d = zlib.decompressobj(-15)
    assert d.decompress(short[2:]) == b"".join(pieces)
    end = len(short) - 4
    assert d.unused_data == short[end:]
    with open(os.path.join(outdir, "cuts.zlib"), "wb") as f:
        f.write(short)
    with open(os.path.join(outdir, "cuts.bin"), "wb") as f:
        f.write(b"".join(pieces))
    with open(os.path.join(outdir, "cuts.end"), "w") as f:
        f.write("%d\n" % end)


if __name__ == "__main__":
    main(sys.argv[1])
