#!/usr/bin/env python3
"""Every field that the wheel steps is made with the wheel guard.

A user scrolling a long form (the property panel, a record editor, a data form, a dialog with
a scroll area) passes the pointer over many fields; a field that took the wheel then changed
the project without the user meaning it. The kit's fields that the wheel steps (its spin
boxes, date and time edits, its slider) install the one guard, guardFieldWheel, in each of
their constructors: in a scroll area's content such a field takes the wheel only once it has
the focus. Whether a field sits in a scrolled form is known only when it is shown, so every
place that makes such a field must make a guarded one; a place that makes another (Qt's own
spin box, combo box, slider or dial, or a class made from one that does not guard itself)
fails the check unless wheel_fields_allowed.txt beside this script lists it with its reason.
So does a class made from one of Qt's fields whose constructors do not all call the guard, and
a listed place that is gone.

What counts: the C and C++ sources of the checkout but tests/, as for the file writes
(check_file_writes.py). What is a place (after comments and the text of string literals are
set aside): `new T`, `make_unique<T>` or `make_shared<T>`, or an object `T name`, where T is one
of Qt's fields that the wheel steps or a class made from one in the sources, also under another
name (using, typedef). A class is guarded when each of its constructors defined in the sources
calls guardFieldWheel(this), or when a class it is made from is guarded.

  check_wheel_fields.py [--list] [<checkout> [<list>]]

Without --list: names every unguarded place not listed, every unguarded class and every listed
place not found, and exits 1 when there is any. --list prints every place found, with the class
it makes and why it passes.
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check_file_writes as files  # noqa: E402  (the same reading of the sources)

ALLOWED = os.path.join(HERE, 'wheel_fields_allowed.txt')

# Qt's widgets that step their value under the wheel. A scroll bar is made from a slider but
# is no field: it scrolls.
QT_FIELDS = {'QAbstractSpinBox', 'QSpinBox', 'QDoubleSpinBox', 'QDateTimeEdit', 'QDateEdit', 'QTimeEdit',
             'QAbstractSlider', 'QSlider', 'QDial', 'QComboBox', 'QFontComboBox'}
NOT_FIELDS = {'QScrollBar'}
GUARD = 'guardFieldWheel'


def last(name):
    return files.plain(name).split('::')[-1]


def field_types(tree):
    """Qt's fields and every class (or other name) the sources make from one, by its base."""
    found = {t: t for t in QT_FIELDS}
    grew = True
    while grew:
        grew = False
        for name, bases in tree.bases.items():
            short = last(name)
            if short in found or short in NOT_FIELDS:
                continue
            for base in bases:
                if last(base) in found:
                    found[short] = last(base)
                    grew = True
                    break
    return found


def constructor_bodies(code, name, within=None):
    """The body text of each constructor of the class in the code: written out of its class
    (`Name::Name(...) {...}`), or, with `within` (the class body's start and end), in it.
    Declarations, `= default` and `= delete` have none."""
    if within:
        pattern = re.compile(r'(?<![\w:~.>])' + re.escape(name) + r'\s*\(')
        matches = list(pattern.finditer(code, *within))
    else:
        pattern = re.compile(r'\b' + re.escape(name) + r'\s*::\s*' + re.escape(name) + r'\s*\(')
        matches = list(pattern.finditer(code))
    bodies = []
    for m in matches:
        k = files.matching(code, m.end() - 1)
        while k < len(code):
            c = code[k]
            if c in ';=':
                break
            if c == '{':
                before = code[:k].rstrip()
                # An initializer written with braces: `m_value{0}`.
                if before and (before[-1].isalnum() or before[-1] == '_'):
                    k = files.matching(code, k)
                    continue
                bodies.append(code[k:files.matching(code, k)])
                break
            if c == '(':
                k = files.matching(code, k)
                continue
            k += 1
    return bodies


def guarded_types(sources, types):
    """The names of the classes of the sources made from a field that are guarded, and every
    such name. Two classes of one name (in different namespaces) must both be guarded; the
    constructors written out of a class count for each class of that name."""
    definitions = [(name, class_bases, s, (start, end)) for s in sources
                   for name, class_bases, start, end in s.classes if name in types and name not in QT_FIELDS]
    names = sorted({d[0] for d in definitions})
    outside = {name: [b for s in sources if name in s.code for b in constructor_bodies(s.code, name)]
               for name in names}
    call = re.compile(r'\b' + GUARD + r'\s*\(\s*this\s*\)')

    def guards_itself(name, source, within):
        bodies = constructor_bodies(source.code, name, within) + outside[name]
        return bool(bodies) and all(call.search(b) for b in bodies)

    own = [guards_itself(name, s, within) for name, _, s, within in definitions]
    guarded = set()
    grew = True
    while grew:
        grew = False
        for name in names:
            if name in guarded:
                continue
            if all(own[i] or any(last(b) in guarded for b in d[1])
                   for i, d in enumerate(definitions) if d[0] == name):
                guarded.add(name)
                grew = True
    return guarded, names


def scan(root):
    """(sites, guarded classes, classes made from a field in the sources)."""
    sources = files.read_sources(root)
    types = field_types(files.Tree(sources))
    guarded, classes = guarded_types(sources, types)
    sites = []
    for s in sources:
        sites += files.made_sites(s, types, lambda t: t)
    return files.dedupe(sites), guarded, classes


def main(argv):
    given = files.arguments_of(argv, ALLOWED, __doc__)
    if given is None:
        return 2
    listing, root, allowed = given
    sites, guarded, classes = scan(root)
    judged, left = files.judge(sites, files.read_allowed(allowed), lambda s: 'guarded' if s.what in guarded else None)
    if listing:
        files.print_judged(judged)
        return 0
    problems = 0
    for s, verdict, _ in judged:
        if verdict == 'not listed':
            problems += 1
            print(f"{s}: makes a field that takes the wheel without the guard")
    for name in classes:
        if name not in guarded:
            problems += 1
            print(f"{name}: a field that takes the wheel, and not each of its constructors calls {GUARD}(this)")
    for where, text, _, number in left:
        problems += 1
        print(f"{os.path.relpath(allowed, root)}:{number}: {where}: {text}: listed but not found")
    if problems:
        print(f"{problems} problems; make the kit's fields, give a class of its own {GUARD}(this) in each "
              f"constructor, or list the place with its reason in {os.path.relpath(allowed, root)}",
              file=sys.stderr)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
