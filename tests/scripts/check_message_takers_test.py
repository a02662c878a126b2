#!/usr/bin/env python3
"""The message takers check finds each connection to the hub's message signal outside the
relay in the forms it is written in, lets the listed files and the relay be, and names a
listed file that has none."""
import importlib.util
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, '..', '..', 'scripts', 'check_message_takers.py')
spec = importlib.util.spec_from_file_location('check_message_takers', SCRIPT)
check = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check)
sys.path.insert(0, HERE)
from check_file_writes_test import checkout  # noqa: E402  (a checkout of a few files, made the same way)

# (row, source, the lines it takes the hub's messages on). The source goes into lib/widget.cpp.
FOUND = [
    ('a connection, on one line and across lines', '''
        connect(hub, &CommHub::messageReceived, this, &Widget::take);
        trackConnection(connect(runtime()->commHub(), &vtl::CommHub ::
                                messageReceived, this, [this] {}));
     ''', [2, 3]),
]

NOT_FOUND = [
    ('in a comment or a string', '''
        // connect(hub, &CommHub::messageReceived, ...) is not made here
        const char *text = "CommHub::messageReceived";
     '''),
    ('another signal or the relay', '''
        connect(hub, &CommHub::unitReceived, this, &Widget::take);
        connect(context->messagesOf(card), &MessageRelay::messageReceived, this, &Widget::take);
     '''),
]


def found_lines(files, rel='lib/widget.cpp'):
    with checkout(files) as root:
        return [line for where, line in check.places(root) if where == rel]


class MessageTakersCheck(unittest.TestCase):
    def test_every_form_is_found(self):
        for row, text, lines in FOUND:
            with self.subTest(row):
                self.assertEqual(found_lines({'lib/widget.cpp': text}), lines)

    def test_nothing_else_is_found(self):
        for row, text in NOT_FOUND:
            with self.subTest(row):
                self.assertEqual(found_lines({'lib/widget.cpp': text}), [])

    def test_the_relay_and_the_tests_may(self):
        text = 'connect(m_hub, &CommHub::messageReceived, this, relay);\n'
        self.assertEqual(found_lines({check.RELAY: text}, check.RELAY), [])
        self.assertEqual(found_lines({'tests/widget.cpp': text}, 'tests/widget.cpp'), [])

    def test_listed_files_pass_and_a_stale_entry_is_named(self):
        found = [('lib/widget.cpp', 2), ('lib/other.cpp', 5)]
        problems = check.judge(found, {'lib/widget.cpp': 'one per page', 'lib/gone.cpp': 'was here'})
        self.assertEqual(len(problems), 2)
        self.assertTrue(problems[0].startswith('lib/other.cpp:5: '))
        self.assertTrue(problems[1].startswith('lib/gone.cpp: '))

    def test_a_line_without_a_reason_is_refused(self):
        with tempfile.NamedTemporaryFile('w', suffix='.txt', delete=False) as handle:
            handle.write('lib/widget.cpp\n')
        try:
            with self.assertRaises(SystemExit):
                check.read_listed(handle.name)
        finally:
            os.unlink(handle.name)


if __name__ == '__main__':
    unittest.main()
