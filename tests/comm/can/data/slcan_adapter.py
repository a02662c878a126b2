#!/usr/bin/env python3
"""A scripted SLCAN adapter on one end of a pseudo-terminal pair.

Usage: slcan_adapter.py DEVICE [--silent] [--answer S|O] [--refuse S|O|L] [--max-seconds N]

Writes "READY" on standard output once the port is open, then takes one command a line
on standard input:
  flags XX          answer "F" with these status flags (hex)
  bel-frames on|off refuse every frame with BEL
  status flags|bel|cr answer "F" with the flags, a BEL or a bare CR
  letter z|Z|cr|ok  confirm frames with this letter / a bare CR / the right letter
  mute on|off       answer nothing at all
  write HEX         write these bytes to the port
  burst N           write N standard data frames, id 0x100 + k % 0x400, data k (4 bytes)
  raw N             the same bytes as "burst", without answering anything meanwhile
  expect N          check the next N frame lines received: data must count 0, 1, 2 ...
Reports on standard output: "got LINE" for each line received (unless an "expect" runs),
"burst-done", "expect-ok N" or "expect-bad K LINE". Stops when standard input closes.
"""
import os
import select
import sys
import time

import serial


LINE_SIZE = 14


def frame_line(k):
    return b"t%03X4%08X\r" % (0x100 + k % 0x400, k)


def main():
    args = sys.argv[1:]
    device = args[0]
    silent = "--silent" in args
    answer_only = args[args.index("--answer") + 1] if "--answer" in args else None
    refuse = args[args.index("--refuse") + 1] if "--refuse" in args else "-"
    max_seconds = float(args[args.index("--max-seconds") + 1]) if "--max-seconds" in args else 120.0

    port = serial.Serial(device, 115200, timeout=0)
    fd = port.fileno()
    os.set_blocking(fd, False)
    out = sys.stdout
    out.write("READY\n")
    out.flush()

    flags = 0
    bel_frames = mute = False
    status = "flags"
    letter = "ok"
    pending = bytearray()  # bytes waiting to go to the port
    line = bytearray()
    expect_total = expect_seen = 0
    expect_failed = False
    burst = bytearray()  # burst lines still to write
    burst_sent = 0  # bytes of the running burst written
    control = b""
    started = time.monotonic()

    def answer(data):
        if not silent and not mute:
            pending.extend(data)

    def handle(text):
        nonlocal expect_seen, expect_failed
        if expect_total and expect_seen < expect_total and text[:1] in (b"t", b"T"):
            if not expect_failed:
                want = b"t%03X4%08X" % (0x100 + expect_seen % 0x400, expect_seen)
                if text != want:
                    expect_failed = True
                    out.write("expect-bad %d %s\n" % (expect_seen, text.decode(errors="replace")))
            expect_seen += 1
            if expect_seen == expect_total and not expect_failed:
                out.write("expect-ok %d\n" % expect_total)
        else:
            out.write("got %s\n" % text.decode(errors="replace"))
        out.flush()
        kind = text[:1]
        if kind in (b"t", b"T", b"r", b"R"):
            if bel_frames:
                answer(b"\a")
            elif letter == "cr":
                answer(b"\r")
            elif letter in ("z", "Z"):
                answer(letter.encode() + b"\r")
            else:
                answer(b"Z\r" if kind in (b"T", b"R") else b"z\r")
        elif kind == b"F":
            answer({"bel": b"\a", "cr": b"\r"}.get(status, b"F%02X\r" % flags))
        elif kind == refuse.encode():
            answer(b"\a")
        elif answer_only is None or kind == answer_only.encode():
            answer(b"\r")

    while time.monotonic() - started < max_seconds:
        wlist = [fd] if pending or burst else []
        readable, writable, _ = select.select([fd, sys.stdin], wlist, [], 0.5)
        if fd in writable:
            # Answers go first, but never into the middle of a burst line.
            in_line = burst_sent % LINE_SIZE
            if pending and not in_line:
                buffer, limit = pending, 65536
            elif in_line:
                buffer, limit = burst, LINE_SIZE - in_line
            else:
                buffer, limit = burst, LINE_SIZE * 256
            try:
                n = os.write(fd, buffer[:limit])
            except BlockingIOError:
                n = 0
            del buffer[:n]
            if buffer is burst and n:
                burst_sent += n
                if not burst:
                    burst_sent = 0
                    out.write("burst-done\n")
                    out.flush()
        if fd in readable:
            try:
                data = os.read(fd, 65536)
            except (BlockingIOError, OSError):
                data = b""
            for b in data:
                if b in (13, 10):
                    if line:
                        handle(bytes(line))
                    elif b == 13:
                        handle(b"")
                    line.clear()
                else:
                    line.append(b)
        if sys.stdin in readable:
            chunk = os.read(sys.stdin.fileno(), 4096)
            if not chunk:
                break
            control += chunk
            while b"\n" in control:
                cmd, control = control.split(b"\n", 1)
                words = cmd.decode().split()
                if not words:
                    continue
                name, value = words[0], (words[1] if len(words) > 1 else "")
                if name == "flags":
                    flags = int(value, 16)
                elif name == "bel-frames":
                    bel_frames = value == "on"
                elif name == "status":
                    status = value
                elif name == "letter":
                    letter = value
                elif name == "mute":
                    mute = value == "on"
                elif name == "write":
                    pending.extend(bytes.fromhex(value))
                elif name in ("burst", "raw"):
                    if name == "raw":
                        mute = True
                    burst.extend(b"".join(frame_line(k) for k in range(int(value))))
                elif name == "expect":
                    expect_total, expect_seen, expect_failed = int(value), 0, False
                out.write("ok %s\n" % name)
                out.flush()


if __name__ == "__main__":
    main()
