#!/usr/bin/env python3
"""own_home_test.py <test program> [<window manager script> <window manager>]

A test run leaves nothing in the user's home or temporary folder: the test program, which
writes settings and alarm files as the Runtime does, is run with an empty home and an empty
temporary folder, both of which must be empty afterwards; so must the home when a window
manager has run under the tests' own script.
"""
import os
import shutil
import subprocess
import sys
import tempfile


def left_in(folder):
    found = []
    for root, dirs, files in os.walk(folder):
        found += [os.path.join(root, name) for name in dirs + files]
    return sorted(found)


def run_with_own_folders(command, extra_env=None):
    with tempfile.TemporaryDirectory() as top:
        home = os.path.join(top, "home")
        tmp = os.path.join(top, "tmp")
        os.mkdir(home)
        os.mkdir(tmp)
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("XDG_") or k == "XDG_RUNTIME_DIR"}
        env.pop("VTLTEST_HOME", None)
        env.pop("VTLTEST_PROGRAM", None)
        env.update({"HOME": home, "TMPDIR": tmp})
        env.update(extra_env or {})
        done = subprocess.run(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=600)
        problems = []
        if done.returncode != 0:
            problems.append("%s exited with %d:\n%s" % (command[0], done.returncode,
                                                         done.stdout.decode(errors="replace")[-4000:]))
        for folder, what in ((home, "home"), (tmp, "temporary folder")):
            problems += ["left in the %s: %s" % (what, os.path.relpath(p, folder)) for p in left_in(folder)]
        return problems


def main():
    if len(sys.argv) not in (2, 4):
        print(__doc__, file=sys.stderr)
        return 2
    problems = run_with_own_folders([sys.argv[1]], {"QT_QPA_PLATFORM": "offscreen"})
    if len(sys.argv) == 4 and shutil.which("xvfb-run") and os.path.exists(sys.argv[3]):
        problems += run_with_own_folders(["xvfb-run", "-a", "sh", sys.argv[2], sys.argv[3], "true"])
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
