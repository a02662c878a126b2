#!/usr/bin/env python3
"""Every translucent window is drawn as an opaque card where no compositing manager runs.

A window with a translucent background shows what lies beneath it only where the window
system composes windows; on a plain X display (a window manager that does not compose, a remote
desktop) every pixel it leaves transparent shows black, so a popup there sits on a black
square. The kit's popups go through PopupSurface (kit/components/popupsurface.h), which cuts
such a window to its card, and the X-server test kit_tst_popupsxcb opens each of them without a
compositor and reads the screen around it. So each place in the sources that makes a widget's
background translucent must be listed in translucent_listed.txt beside this script: with the
test and its rows that show that window, or, for a widget inside a window (whose background
the window's own paints), with the reason it is never a window of its own. A place that is not
listed fails the check, and so does a listed place that is gone or a listed test that is not
there.

What counts: the C and C++ sources of the checkout but tests/, as for the file writes
(check_file_writes.py). A place (after comments and the text of string literals are set aside)
is a call setAttribute(Qt::WA_TranslucentBackground) or setAttribute(Qt::WA_TranslucentBackground,
<on>) on any widget, named by the receiver it is called on; one whose second argument is the
literal false turns it off and is no place.

  check_translucent.py [--list] [<checkout> [<list>]]

Without --list: names every place not listed and every listed one not found, and exits 1 when
there is any. --list prints every place found with what the list says of it.
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_file_writes as files  # noqa: E402  (the same reading of the sources)
import check_menus as menus  # noqa: E402  (the same naming of tests)

LISTED = os.path.join(HERE, 'translucent_listed.txt')

CHILD = 'child'

# The receiver (a chain of names, members and calls, or none), then the call.
CALL = re.compile(r'((?:[A-Za-z_]\w*\s*(?:\(\s*\))?\s*(?:->|\.)\s*)*)\bsetAttribute\s*\(\s*'
                  r'(?:::)?(?:Qt\s*::\s*)?(?:WidgetAttribute\s*::\s*)?WA_TranslucentBackground\b')


def find_sites(source):
    code = source.code
    sites = []
    for m in CALL.finditer(code):
        open_paren = code.index('(', m.start() + len(m.group(1)))
        end = files.matching(code, open_paren)
        arguments = code[open_paren + 1:end - 1].split(',')
        if len(arguments) > 1 and arguments[1].strip() == 'false':
            continue
        sites.append(files.Site(source, m.start(), end, 'a translucent background'))
    return sites


def scan(root):
    sites = []
    for s in files.read_sources(root):
        sites += find_sites(s)
    return files.dedupe(sites)


def read_listed(path):
    """(file, text, [(test, [rows])], reason, line) of each listed place: a line `<file>: <text>`,
    then indented lines `<test>: <row>; <row>...`, or one indented line `child: <reason>`."""
    entries = []
    for number, line in files.listed_lines(path):
        where, sep, text = line.strip().partition(': ')
        if not sep:
            raise SystemExit(f"{path}:{number}: expected `<file>: <text of the place>`, `<test>: <rows>` "
                             "or `child: <reason>`")
        if line[0].isspace():
            if not entries:
                raise SystemExit(f"{path}:{number}: a line with no place above it")
            entry = entries[-1]
            if where.strip() == CHILD:
                entry[3] = ' '.join(text.split())
                continue
            rows = [r.strip() for r in text.split(';') if r.strip()]
            if not rows:
                raise SystemExit(f"{path}:{number}: {where} names no row")
            entry[2].append((where.strip(), rows))
            continue
        entries.append([where.strip(), ' '.join(text.split()), [], '', number])
    for where, text, tests, reason, number in entries:
        if bool(tests) == bool(reason):
            raise SystemExit(f"{path}:{number}: {where}: {text} needs either the test rows that show it "
                             "or, as a child widget, the reason it is no window")
    return entries


def main(argv):
    given = files.arguments_of(argv, LISTED, __doc__)
    if given is None:
        return 2
    listing, root, listed = given
    entries = read_listed(listed)
    judged, left = menus.match_listed(scan(root), entries)
    if listing:
        for s, e in judged:
            if e is None:
                shown = 'not listed'
            elif e[3]:
                shown = f"{CHILD}: {e[3]}"
            else:
                shown = '; '.join(f"{test}: {', '.join(rows)}" for test, rows in e[2])
            print(f"{s}  [{shown}]")
        return 0
    problems = 0
    for line in menus.listing_problems(root, listed, entries, judged, left,
                                       "a translucent background that no test shows without a compositor, "
                                       "nor listed as a child"):
        problems += 1
        print(line)
    if problems:
        print(f"{problems} problems; list each translucent background in {os.path.relpath(listed, root)}: a "
              "window with the rows of the X-server test that show it, a child widget with its reason",
              file=sys.stderr)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
