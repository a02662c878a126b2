#!/usr/bin/env python3
"""The program's own lock files take and probe a file's lock through one call only.

The export's and the update's locks (and any lock file a later part of the tree holds) ask
for a file's lock through `lockOpenFile` (services/filelock.cpp): it is the one place that
tells a lock another process holds ("would block") from a file system that refuses such
locks (ENOLCK, EOPNOTSUPP, EINVAL, ...), where the lock is held by process id instead, and
the one place a test replaces to be such a file system. A call of the system's own (flock,
lockf, fcntl with a lock command) anywhere else in the programs' sources is a twin that
neither falls back nor can be tested so, and fails this check.

What counts: the C and C++ sources of every folder of the checkout but tests/ and build
folders (read as the file writes check reads them: comments and string literals set aside).

Usage: check_lock_calls.py [<checkout>]
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from check_file_writes import read_sources  # noqa: E402  (the same sources, read the same way)

# The one place the calls belong.
SEAM = 'services/filelock.cpp'
CALL = re.compile(r'(?<![\w.>])(?:::\s*)?(flock|lockf)\s*\(')
FCNTL_LOCK = re.compile(r'(?<![\w.>])(?:::\s*)?fcntl\s*\([^;]*\bF_(?:OFD_)?SETLKW?\b')


def places(root):
    """(file, line, call) of each lock call outside the seam."""
    found = []
    for source in read_sources(root):
        if source.rel == SEAM:
            continue
        for pattern in (CALL, FCNTL_LOCK):
            for match in pattern.finditer(source.code):
                found.append((source.rel, source.line(match.start()), match.group(0).strip()))
    return sorted(found)


def main(argv):
    if len(argv) > 1 or any(a.startswith('-') for a in argv):
        print(__doc__, file=sys.stderr)
        return 2
    root = os.path.abspath(argv[0]) if argv else os.path.dirname(HERE)
    found = places(root)
    for rel, line, call in found:
        print(f"{rel}:{line}: {call}: a file's lock asked for outside {SEAM}")
    if found:
        print(f"{len(found)} places; take and probe a lock file's lock through lockOpenFile "
              "(services/filelock.h)", file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
