#!/usr/bin/env python3
"""The test files of one folder are compiled together (tests/CMakeLists.txt, VTL_TEST_BATCH).

Lists the file-scope names (in the global or an anonymous namespace, or static at namespace
scope) that more than one tst_*.cpp of a folder defines: compiled together they clash or, as
overloads, may quietly change which function a call takes. Exits 1 when there is any.
Needs universal ctags (`ctags`, or the program the environment's CTAGS names).
"""
import collections
import os
import subprocess
import sys

# ctags takes `const T name(args);` at file scope for a prototype: counted, as such lines are
# variables far more often than declarations of functions defined elsewhere.
KINDS = {'function', 'prototype', 'variable', 'class', 'struct', 'union', 'enum', 'typedef', 'enumerator', 'macro', 'alias'}


def file_scope_names(path):
    out = subprocess.run([os.environ.get('CTAGS', 'ctags'), '-x', '--_xformat=%N\t%K\t%s', '--kinds-c++=+p', '-f', '-', path],
                         capture_output=True, text=True, check=True).stdout
    names = set()
    for line in out.splitlines():
        name, kind, scope = (line.split('\t') + ['', ''])[:3]
        if kind not in KINDS or name.startswith('__anon') or name == 'main':
            continue
        # Nested only in anonymous namespaces: the file's own; a namespace such as vtl that the
        # file reopens names the library's things.
        if scope and not all(part.startswith('__anon') for part in scope.split('::')):
            continue
        names.add(name)
    return names


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'tests')
    folders = collections.defaultdict(list)
    for folder, _, files in os.walk(root):
        folders[folder] += [os.path.join(folder, f) for f in files if f.startswith('tst_') and f.endswith('.cpp')]
    shared = 0
    for folder, files in sorted(folders.items()):
        owners = collections.defaultdict(list)
        for path in sorted(files):
            for name in file_scope_names(path):
                owners[name].append(os.path.basename(path))
        for name, where in sorted(owners.items()):
            if len(where) > 1:
                shared += 1
                print(f"{os.path.relpath(folder)}: {name} is defined at file scope by {', '.join(where)}")
    if shared:
        print(f"{shared} names shared; give each file's helper a name of its own, or share one helper "
              "through a header of the folder", file=sys.stderr)
    return 1 if shared else 0


if __name__ == '__main__':
    sys.exit(main())
