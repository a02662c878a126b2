#!/usr/bin/env python3
"""Adds English entries to resources/i18n/en.json.

Usage: i18n_add.py SOURCE ENGLISH [SOURCE ENGLISH ...]
   or: i18n_add.py --json FILE   (a JSON object of source -> English; - for stdin)

The file is kept sorted by source text, one member per line, under a lock so
that several writers never lose each other's entries.
"""
import fcntl, json, os, re, sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TABLE = os.path.join(ROOT, "resources", "i18n", "en.json")
PLACEHOLDER = re.compile(r"%\d+")


def placeholders(text):
    return sorted(set(PLACEHOLDER.findall(text)))


def main(argv):
    if len(argv) >= 2 and argv[0] == "--json":
        src = sys.stdin if argv[1] == "-" else open(argv[1], encoding="utf-8")
        pairs = list(json.load(src).items())
    elif argv and len(argv) % 2 == 0:
        pairs = list(zip(argv[0::2], argv[1::2]))
    else:
        print(__doc__, file=sys.stderr)
        return 2
    bad = 0
    for source, english in pairs:
        if not english.strip():
            print(f"empty English text for {source!r}", file=sys.stderr); bad += 1
        elif placeholders(source) != placeholders(english):
            print(f"placeholders differ: {source!r} -> {english!r}", file=sys.stderr); bad += 1
    if bad:
        return 1
    os.makedirs(os.path.dirname(TABLE), exist_ok=True)
    with open(TABLE + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        table = {}
        if os.path.exists(TABLE):
            with open(TABLE, encoding="utf-8") as f:
                text = f.read().strip()
                table = json.loads(text) if text else {}
        changed = 0
        for source, english in pairs:
            old = table.get(source)
            if old is not None and old != english:
                print(f"kept existing entry {source!r}: {old!r} (asked {english!r})", file=sys.stderr)
                continue
            if old is None:
                table[source] = english
                changed += 1
        write_table(TABLE, table)
    print(f"{changed} entries added")
    return 0


def write_table(path, table):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        json.dump(table, f, ensure_ascii=False, indent=2, sort_keys=True)
        f.write("\n")
    os.replace(tmp, path)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
