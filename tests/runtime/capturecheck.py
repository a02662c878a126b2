#!/usr/bin/env python3
# Reads a CAN capture back with the csv module and checks it against the frames
# that tst_canrecorder generates (the same rule is written out here).
# Usage: capturecheck.py FOLDER FRAMES ROWS_PER_FILE BATCH CARD LABEL
import csv, datetime, glob, os, re, sys

folder, total, per_file, batch, card, label = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5], sys.argv[6]
HEADER = ["sequence", "time", "id", "direction", "type", "length", "data", "name",
          "timestamp_ms", "connection_id", "channel"]
QUOTED_LINE = re.compile(rb'("(?:[^"]|"")*",){10}"(?:[^"]|"")*"\r\n')

def frame(i):
    ext = i % 5 == 0
    fid = (0x18FF0000 + i) if ext else (i * 37) % 0x800
    data = bytes((i + k) & 0xFF for k in range(i % 9))
    ts = 1765950000123 + i * 7
    return fid, ext, data, ts

def fail(msg):
    print(msg)
    sys.exit(1)

files = sorted(glob.glob(os.path.join(folder, "*.csv")))
expected_files = (total + per_file - 1) // per_file
if len(files) != expected_files:
    fail("files: %d, expected %d" % (len(files), expected_files))
bases = set()
seq = 0
for n, path in enumerate(files, 1):
    m = re.fullmatch(r"(can-\d{8}-\d{6}-\d{3}-[0-9a-f]{32})-(\d{5})\.csv", os.path.basename(path))
    if not m or int(m.group(2)) != n:
        fail("file name " + path)
    bases.add(m.group(1))
    raw = open(path, "rb").read()
    if not raw.startswith(b"\xef\xbb\xbf"):
        fail("no byte order mark in " + path)
    lines = raw[3:].split(b"\r\n")
    if lines[-1] != b"":
        fail("last line without CR LF")
    for line in lines[:-1]:
        if not QUOTED_LINE.fullmatch(line + b"\r\n"):
            fail("not a fully quoted line: %r" % line)
    with open(path, newline="", encoding="utf-8-sig") as f:
        rows = list(csv.reader(f))
    if rows[0] != HEADER:
        fail("header %r" % rows[0])
    want = min(per_file, total - (n - 1) * per_file)
    if len(rows) - 1 != want:
        fail("%s holds %d rows, expected %d" % (path, len(rows) - 1, want))
    for row in rows[1:]:
        i = seq
        seq += 1
        fid, ext, data, ts = frame(i)
        when = datetime.datetime.fromisoformat(row[1])
        if when.utcoffset() is None or round(when.timestamp() * 1000) != ts:
            fail("time %r for %d" % (row[1], ts))
        want_row = [str(seq), row[1], "0x%08X" % fid if ext else "0x%03X" % fid,
                    "TX" if (i // batch) % 2 else "RX", "Data", str(len(data)),
                    " ".join("%02X" % b for b in data), "", str(ts), card, label]
        if row != want_row:
            fail("row %r, expected %r" % (row, want_row))
if len(bases) != 1:
    fail("several base names")
if seq != total:
    fail("rows %d, expected %d" % (seq, total))
print("ok")
