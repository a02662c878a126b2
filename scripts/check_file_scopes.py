#!/usr/bin/env python3
"""Sources compiled together must not see each other's private names.

The test files of one folder are compiled together (VTL_TEST_BATCH), and so are the programs
run by hand (*_shot.cpp, one program per library), a library's sources (VTL_UNITY_BATCH, a
unity build) and the kit gallery's pages. Compiled together, two files' file-scope names (in
an anonymous namespace, static at namespace scope, a macro, and for tests anything at global
scope) clash or, as overloads, may quietly change which function a call takes; in a
library, a `using namespace` at namespace scope reaches into the files after it.

  check_file_scopes.py tests <folder>     every folder of test files below <folder>, and all
                                          the programs run by hand there together
  check_file_scopes.py library <folder> [<folder>...]
                                          the sources of the library in the first folder,
                                          without subfolders that are libraries of their own,
                                          against its headers and those of the libraries in
                                          the other folders (the ones it may include)
  check_file_scopes.py program <folder> [<folder>...]
                                          the same for a program's sources (main.cpp too),
                                          which may each take a namespace with `using`

Lists what is shared and exits 1 when there is any. Needs universal ctags (`ctags`, or the
program the environment's CTAGS names).
"""
import collections
import os
import subprocess
import sys

# ctags takes `const T name(args);` at file scope for a prototype: counted, as such lines are
# variables far more often than declarations of functions defined elsewhere.
CHECKOUT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..'))
# Hash functions are overloads by design, each found through its own argument's type.
OVERLOADS = {'qHash'}
KINDS = {'function', 'prototype', 'variable', 'class', 'struct', 'union', 'enum', 'typedef', 'enumerator', 'macro', 'alias'}


def rel(path):
    return os.path.relpath(path, CHECKOUT)


def tags(path):
    out = subprocess.run([os.environ.get('CTAGS', 'ctags'), '-x', '--fields-c++=+{properties}', '--kinds-c++=+pU',
                          '--extras=+r', '--_xformat=%N\t%K\t%s\t%{C++.properties}', '-f', '-', path],
                         capture_output=True, text=True, check=True).stdout
    rows = [(line.split('\t') + ['', '', ''])[:4] for line in out.splitlines()]
    namespaces = {name for name, kind, _, _ in rows if kind == 'namespace'}
    return rows, namespaces


def scopes(path, globals_are_own):
    """The file's own names, the namespace-scope names it gives to everyone, and its
    namespace-scope using-directives."""
    rows, namespaces = tags(path)
    own, public, usings = set(), set(), set()
    for name, kind, scope, properties in rows:
        last = scope.split('::')[-1] if scope else ''
        at_namespace = not scope or last in namespaces
        if kind == 'using':
            if at_namespace:
                usings.add(name)
            continue
        if kind not in KINDS or name.startswith('__anon') or name == 'main':
            continue
        if (kind == 'macro' or last.startswith('__anon') or (globals_are_own and not scope)
                or ('static' in properties.split(',') and at_namespace)):
            own.add(name)
        elif at_namespace and kind in ('function', 'prototype', 'variable'):
            public.add(name)
    return own, public, usings


def report(unit, files, globals_are_own, headers=(), check_usings=True):
    owners = collections.defaultdict(list)
    public = collections.defaultdict(list)
    problems = 0
    for path in sorted(files):
        own, given, usings = scopes(path, globals_are_own)
        for name in own:
            owners[name].append(path)
        for name in given:
            public[name].append(path)
        for name in sorted(usings if check_usings else ()):
            problems += 1
            print(f"{unit}: {rel(path)} has `using namespace {name}` at namespace scope")
    # A library's headers declare what every one of its sources may see.
    for path in headers:
        for name in scopes(path, False)[1]:
            public[name].append(path)
    for name, where in sorted(owners.items()):
        if name in OVERLOADS:
            continue
        others = sorted(set(public.get(name, [])) - set(where))
        if len(where) > 1 or others:
            problems += 1
            names = ', '.join(rel(p) for p in where)
            also = f" and is declared for all by {', '.join(rel(p) for p in others)}" if others else ''
            print(f"{unit}: {name} is defined at file scope by {names}{also}")
    return problems


def sources_of(folder, suffixes, with_main=False):
    found = []
    for current, dirs, files in os.walk(folder):
        if current != folder and os.path.exists(os.path.join(current, 'CMakeLists.txt')):
            dirs[:] = []
            continue
        # A program's main.cpp is compiled on its own, not with the library beside it.
        found += [os.path.join(current, f) for f in files
                  if f.endswith(suffixes) and (with_main or f != 'main.cpp')]
    return found


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ('tests', 'library', 'program') or (sys.argv[1] == 'tests' and len(sys.argv) > 3):
        print(__doc__, file=sys.stderr)
        return 2
    mode, root = sys.argv[1], sys.argv[2]
    problems = 0
    if mode == 'tests':
        folders = collections.defaultdict(list)
        shots = []
        for folder, _, files in os.walk(root):
            folders[folder] += [os.path.join(folder, f) for f in files if f.startswith('tst_') and f.endswith('.cpp')]
            shots += [os.path.join(folder, f) for f in files if f.endswith('_shot.cpp')]
        # Checked as one, though compiled by library: stricter, and independent of the build.
        problems += report('programs run by hand', shots, True, check_usings=False)
        for folder, files in sorted(folders.items()):
            # Test files take the namespaces they test with `using namespace`, every one the same.
            problems += report(rel(folder), files, True, check_usings=False)
    else:
        headers = [h for folder in sys.argv[2:] for h in sources_of(folder, ('.h',))]
        program = mode == 'program'
        problems = report(rel(root), sources_of(root, ('.cpp',), with_main=program), False, headers,
                          check_usings=not program)
    if problems:
        print(f"{problems} names shared; give each file's helper a name of its own, or share one helper "
              "through a header", file=sys.stderr)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
