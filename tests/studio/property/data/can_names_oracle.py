#!/usr/bin/env python3
"""Lists the messages and signals of DBC files with canmatrix, as an independent reference.

Reads a JSON list of DBC paths on stdin and prints one line per name: "message <name>" for
each message and "signal <message>.<signal>" for each signal, over all files in order.
"""
import json
import logging
import sys

logging.disable(logging.CRITICAL)
import canmatrix.formats  # noqa: E402


def main():
    for path in json.load(sys.stdin):
        db = canmatrix.formats.loadp_flat(path)
        for frame in db.frames:
            print("message " + frame.name)
            for sig in frame.signals:
                print("signal %s.%s" % (frame.name, sig.name))


if __name__ == "__main__":
    main()
