#!/usr/bin/env python3
"""The lock calls check finds a file's lock asked for in every form it is written in, outside
the one seam, and nothing else."""
import importlib.util
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, '..', '..', 'scripts', 'check_lock_calls.py')
spec = importlib.util.spec_from_file_location('check_lock_calls', SCRIPT)
check = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check)
sys.path.insert(0, HERE)
from check_file_writes_test import checkout  # noqa: E402  (a checkout of a few files, made the same way)

# (row, source, the lines it asks for a lock on). The source goes into lib/lock.cpp.
FOUND = [
    ('flock, with and without the global scope', '''
        ::flock(fd, LOCK_EX | LOCK_NB);
        if (flock(fd, LOCK_EX) != 0) return;
     ''', [2, 3]),
    ('lockf', '''
        lockf(fd, F_TLOCK, 0);
     ''', [2]),
    ('fcntl with a lock command', '''
        ::fcntl(fd, F_SETLK, &region);
        fcntl(fd, F_OFD_SETLKW, &region);
     ''', [2, 3]),
]

NOT_FOUND = [
    ('in a comment or a string', '''
        // flock(fd, LOCK_EX) is not called here
        const char *text = "flock(fd, LOCK_EX)";
     '''),
    ('a member or another name', '''
        lock.flock(fd);
        mylockf(fd);
        lockOpenFile(fd, true);
     '''),
    ('fcntl without a lock command', '''
        ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
     '''),
]


def found_lines(files, rel='lib/lock.cpp'):
    with checkout(files) as root:
        return [line for where, line, _ in check.places(root) if where == rel]


class LockCallsCheck(unittest.TestCase):
    def test_every_form_is_found(self):
        for row, text, lines in FOUND:
            with self.subTest(row):
                self.assertEqual(found_lines({'lib/lock.cpp': text}), lines)

    def test_nothing_else_is_found(self):
        for row, text in NOT_FOUND:
            with self.subTest(row):
                self.assertEqual(found_lines({'lib/lock.cpp': text}), [])

    def test_the_seam_and_the_tests_may(self):
        text = '::flock(fd, LOCK_EX);\n'
        self.assertEqual(found_lines({'services/filelock.cpp': text}, 'services/filelock.cpp'), [])
        self.assertEqual(found_lines({'tests/lock.cpp': text}, 'tests/lock.cpp'), [])


if __name__ == '__main__':
    unittest.main()
