#!/usr/bin/env python3
"""Every place that makes a menu is opened by a test on a real X server.

A menu is a popup window of its own over the program's window, and what it does to that
window shows only under a real window system: a menu that left the window unable to draw a
dialog or take a key once did so for every dialog after it. So each place in the sources that
makes a menu must be listed in menus_listed.txt beside this script with the test and the rows
of it that open that menu under X (the tests read the list and run exactly those rows). A
place that is not listed fails the check, and so does a listed place that is gone or a listed
test that is not there.

What counts: the C and C++ sources of the checkout but tests/, as for the file writes
(check_file_writes.py). What is a place (after comments and the text of string literals are
set aside):
  - a menu made: `new T`, `make_unique<T>` or `make_shared<T>`, or an object `T name`, where T
    is QMenu or a class made from it in the sources, also under another name (using, typedef)
  - createStandardContextMenu() called, which makes a menu of Qt's own

  check_menus.py [--list] [<checkout> [<list>]]

Without --list: names every place not listed and every listed one not found, and exits 1 when
there is any. --list prints every place found with the rows that open it.
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_file_writes as files  # noqa: E402  (the same reading of the sources)

LISTED = os.path.join(HERE, 'menus_listed.txt')

MENU_BASE = 'QMenu'


def last(name):
    return files.plain(name).split('::')[-1]


def menu_types(tree):
    """QMenu and every class (or other name) the sources make from it."""
    found = {MENU_BASE}
    grew = True
    while grew:
        grew = False
        for name, bases in tree.bases.items():
            if last(name) not in found and any(last(b) in found for b in bases):
                found.add(last(name))
                grew = True
    return found


def find_sites(source, types):
    code = source.code
    sites = files.made_sites(source, types, lambda t: f'{t} made')
    for m in re.finditer(r'\bcreateStandardContextMenu\s*\(', code):
        if files.qualified_by_other(code, m.start()) or files.declared_here(code, m.start()):
            continue
        sites.append(files.Site(source, m.start(), files.matching(code, m.end() - 1), "a menu of Qt's own made"))
    return sites


def scan(root):
    sources = files.read_sources(root)
    types = menu_types(files.Tree(sources))
    sites = []
    for s in sources:
        sites += find_sites(s, types)
    return files.dedupe(sites)


def read_listed(path):
    """(file, text, [(test, [rows])], line) of each listed place: a line `<file>: <text>`, then
    one indented line `<test>: <row>; <row>...` per test that opens it."""
    entries = []
    for number, line in files.listed_lines(path):
        where, sep, text = line.strip().partition(': ')
        if not sep:
            raise SystemExit(f"{path}:{number}: expected `<file>: <text of the place>` or `<test>: <rows>`")
        if line[0].isspace():
            if not entries:
                raise SystemExit(f"{path}:{number}: rows with no place above them")
            rows = [r.strip() for r in text.split(';') if r.strip()]
            if not rows:
                raise SystemExit(f"{path}:{number}: {where} names no row")
            entries[-1][2].append((where.strip(), rows))
            continue
        entries.append([where.strip(), ' '.join(text.split()), [], number])
    for where, text, tests, number in entries:
        if not tests:
            raise SystemExit(f"{path}:{number}: {where}: {text} names no test that opens it")
    return entries


def test_source(root, test):
    """The source of a test by its CTest name (<folder>_tst_<name>), or None."""
    folder, sep, name = test.rpartition('_tst_')
    if not sep:
        return None
    base = os.path.join(root, 'tests')
    for current, _, names in os.walk(base):
        rel = os.path.relpath(current, base).replace(os.sep, '_')
        # A folder's tests are named after the folder that registers them, also from below it.
        if (rel == folder or rel.startswith(folder + '_')) and f'tst_{name}.cpp' in names:
            return os.path.join(current, f'tst_{name}.cpp')
    return None


def match_listed(sites, entries):
    """(site, its entry or None) per site, an entry standing for one place of its file and text,
    and the entries that match no site."""
    left = list(entries)
    judged = []
    for s in sites:
        for e in left:
            if e[0] == s.rel and e[1] == s.text:
                left.remove(e)
                judged.append((s, e))
                break
        else:
            judged.append((s, None))
    return judged, left


def missing_tests(root, listed, entries):
    """A line for each test an entry names (its third member: (test, rows) pairs) that is not there."""
    for e in entries:
        for test, _ in e[2]:
            if not test_source(root, test):
                yield f"{os.path.relpath(listed, root)}:{e[-1]}: {e[0]}: {e[1]}: no test {test}"


def listing_problems(root, listed, entries, judged, left, unlisted):
    """A line for each place that is not listed (said with `unlisted`), each entry that names no
    place, and each test an entry names that is not there."""
    for s, e in judged:
        if e is None:
            yield f"{s}: {unlisted}"
    for e in left:
        yield f"{os.path.relpath(listed, root)}:{e[-1]}: {e[0]}: {e[1]}: listed but not found"
    yield from missing_tests(root, listed, entries)


def main(argv):
    given = files.arguments_of(argv, LISTED, __doc__)
    if given is None:
        return 2
    listing, root, listed = given
    entries = read_listed(listed)
    judged, left = match_listed(scan(root), entries)
    if listing:
        for s, e in judged:
            shown = '; '.join(f"{test}: {', '.join(rows)}" for test, rows in e[2]) if e else 'not listed'
            print(f"{s}  [{shown}]")
        return 0
    problems = 0
    for line in listing_problems(root, listed, entries, judged, left, "makes a menu that no test opens under X"):
        problems += 1
        print(line)
    if problems:
        print(f"{problems} problems; list each place that makes a menu in {os.path.relpath(listed, root)} "
              "with the rows of the X-server test that open it, and add those rows", file=sys.stderr)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
