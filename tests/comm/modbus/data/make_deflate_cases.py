#!/usr/bin/env python3
"""Writes raw DEFLATE streams made by zlib, with their inputs, into a folder.

Usage: make_deflate_cases.py OUTDIR
OUTDIR/manifest.txt gets one line per stream: "<stream file> <input file>".
"""
import os
import random
import sys
import zlib


def inputs():
    rng = random.Random(20240517)
    words = ("pump valve motor sensor alarm 温度 压力 flow level speed torque "
             "register coil holding input status fault reset start stop").split()
    lines = []
    size = 0
    while size < 1 << 20:
        line = " ".join(rng.choice(words) for _ in range(rng.randint(3, 14)))
        line += " %d %.3f\n" % (rng.randint(0, 65535), rng.random() * 1000)
        lines.append(line)
        size += len(line.encode("utf-8"))
    text = "".join(lines).encode("utf-8")[: 1 << 20]

    runs = bytearray()
    while len(runs) < 300000:
        runs += bytes([rng.randint(0, 255)]) * rng.choice((1, 3, 258, 259, 1000, 40000))
    return {
        "empty": b"",
        "one": b"A",
        "runs": bytes(runs),
        "text": text,
        "random": rng.randbytes(1 << 20),
    }


STRATEGIES = {
    "default": zlib.Z_DEFAULT_STRATEGY,
    "filtered": zlib.Z_FILTERED,
    "huffman": zlib.Z_HUFFMAN_ONLY,
    "rle": zlib.Z_RLE,
    "fixed": zlib.Z_FIXED,
}


def main(outdir):
    os.makedirs(outdir, exist_ok=True)
    manifest = []
    for name, data in inputs().items():
        source = name + ".bin"
        with open(os.path.join(outdir, source), "wb") as f:
            f.write(data)
        for level in (0, 1, 6, 9):
            for sname, strategy in STRATEGIES.items():
                # A small window as well, so that distances near its edge occur.
                for wbits in ((-15, -9) if level == 9 and sname == "default" else (-15,)):
                    c = zlib.compressobj(level, zlib.DEFLATED, wbits, 8, strategy)
                    stream = c.compress(data) + c.flush()
                    fname = "%s_l%d_%s_w%d.deflate" % (name, level, sname, -wbits)
                    with open(os.path.join(outdir, fname), "wb") as f:
                        f.write(stream)
                    manifest.append("%s %s" % (fname, source))
        # Many small blocks: a full flush between chunks ends each block on a byte.
        head = data[:200000]
        c = zlib.compressobj(6, zlib.DEFLATED, -15)
        stream = b"".join(c.compress(head[i:i + 4093]) + c.flush(zlib.Z_FULL_FLUSH)
                          for i in range(0, len(head), 4093)) + c.flush()
        fname = "%s_flushed.deflate" % name
        with open(os.path.join(outdir, fname), "wb") as f:
            f.write(stream)
        manifest.append("%s %s" % (fname, source[:-4] + "_head.bin"))
        with open(os.path.join(outdir, source[:-4] + "_head.bin"), "wb") as f:
            f.write(head)
    with open(os.path.join(outdir, "manifest.txt"), "w") as f:
        f.write("\n".join(manifest) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
