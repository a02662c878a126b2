#!/usr/bin/env python3
"""The translucent-window check finds a translucent background in every form it is written in,
and nothing else.

Each row is a small source put into a checkout of its own; the check must name exactly the
places the row expects (by line), whatever the spelling: a new translucent window in any of
these forms makes the check fail until it is listed.
"""
import importlib.util
import os
import subprocess
import sys
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, '..', '..', 'scripts', 'check_translucent.py')
sys.path.insert(0, os.path.join(HERE, '..', '..', 'scripts'))
spec = importlib.util.spec_from_file_location('check_translucent', SCRIPT)
check = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check)
sys.path.insert(0, HERE)
from check_file_writes_test import checkout  # noqa: E402  (a checkout of a few files, made the same way)

# (row, source, the lines it makes a background translucent on, the texts). The source goes into app/page.cpp.
FOUND = [
    ('on the widget itself', '''
        setAttribute(Qt::WA_TranslucentBackground);
        this->setAttribute(Qt::WA_TranslucentBackground, true);
     ''', [2, 3], ['setAttribute(Qt::WA_TranslucentBackground)',
                   'this->setAttribute(Qt::WA_TranslucentBackground, true)']),
    ('on another widget, a member, the result of a call', '''
        popup->setAttribute(Qt::WA_TranslucentBackground);
        m_view . setAttribute( Qt :: WA_TranslucentBackground );
        window()->setAttribute(Qt::WA_TranslucentBackground, on);
     ''', [2, 3, 4], ['popup->setAttribute(Qt::WA_TranslucentBackground)',
                      'm_view . setAttribute( Qt :: WA_TranslucentBackground )',
                      'window()->setAttribute(Qt::WA_TranslucentBackground, on)']),
    ('the attribute spelt in full, over two lines', '''
        tip->setAttribute(
            Qt::WidgetAttribute::WA_TranslucentBackground);
     ''', [2], ['tip->setAttribute( Qt::WidgetAttribute::WA_TranslucentBackground)']),
]

# (row, source): no background is made translucent here.
NOT_FOUND = [
    ('turned off, asked, another attribute', '''
        setAttribute(Qt::WA_TranslucentBackground, false);
        const bool see = testAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_TransparentForMouseEvents);
     '''),
    ('comments and text', '''
        // setAttribute(Qt::WA_TranslucentBackground);
        /* popup->setAttribute(Qt::WA_TranslucentBackground); */
        const QString text = QStringLiteral("setAttribute(Qt::WA_TranslucentBackground)");
     '''),
]


def found(text, rel='app/page.cpp'):
    with checkout({rel: text}) as root:
        return [(s.line, s.text) for s in check.scan(root) if s.rel == rel]


class TranslucentCheck(unittest.TestCase):
    def test_every_form_is_found(self):
        for row, text, lines, texts in FOUND:
            with self.subTest(row):
                self.assertEqual(found(text), list(zip(lines, texts)))

    def test_nothing_else_is_found(self):
        for row, text in NOT_FOUND:
            with self.subTest(row):
                self.assertEqual(found(text), [])

    def test_tests_do_not_count(self):
        self.assertEqual(found('setAttribute(Qt::WA_TranslucentBackground);\n', 'tests/kit/tst_popup.cpp'), [])

    def run_check(self, files, listed):
        tests = {'tests/kit/components/tst_popupsxcb.cpp': '// rows\n'}
        with checkout({**tests, **files}) as root:
            path = os.path.join(root, 'listed.txt')
            with open(path, 'w', encoding='utf-8') as handle:
                handle.write(textwrap.dedent(listed))
            return subprocess.run([sys.executable, SCRIPT, root, path], capture_output=True, text=True)

    def test_the_list_and_its_rows(self):
        two = {'kit/popup.cpp': '''
            Popup::Popup() { setAttribute(Qt::WA_TranslucentBackground); }
            Badge::Badge() { setAttribute(Qt::WA_TranslucentBackground); }
            '''}
        both = '''
            kit/popup.cpp: setAttribute(Qt::WA_TranslucentBackground)
                kit_tst_popupsxcb: popup
            kit/popup.cpp: setAttribute(Qt::WA_TranslucentBackground)
                child: a badge on the widget it marks
            '''
        one = '''
            kit/popup.cpp: setAttribute(Qt::WA_TranslucentBackground)
                kit_tst_popupsxcb: popup
            '''
        gone = '''
            kit/gone.cpp: setAttribute(Qt::WA_TranslucentBackground)
                kit_tst_popupsxcb: gone
            '''
        no_test = '''
            kit/popup.cpp: setAttribute(Qt::WA_TranslucentBackground)
                kit_tst_nothere: popup
            kit/popup.cpp: setAttribute(Qt::WA_TranslucentBackground)
                child: a badge
            '''
        rows = [
            ('each place listed, a window and a child', two, both, 0, []),
            ('one place not listed', two, one, 1, ['kit/popup.cpp:3: a translucent background']),
            ('a listed place that is gone', two, gone + both, 1, ['listed.txt:2: kit/gone.cpp']),
            ('a listed test that is not there', two, no_test, 1, ['no test kit_tst_nothere']),
        ]
        for row, files, listed, code, said in rows:
            with self.subTest(row):
                run = self.run_check(files, listed)
                self.assertEqual(run.returncode, code, run.stdout + run.stderr)
                for text in said:
                    self.assertIn(text, run.stdout)

    def test_a_place_needs_rows_or_a_reason(self):
        source = {'kit/popup.cpp': 'void f() { setAttribute(Qt::WA_TranslucentBackground); }\n'}
        for row, listed in [('neither', 'kit/popup.cpp: setAttribute(Qt::WA_TranslucentBackground)\n'),
                            ('both', 'kit/popup.cpp: setAttribute(Qt::WA_TranslucentBackground)\n'
                                     '    kit_tst_popupsxcb: popup\n    child: a badge\n')]:
            with self.subTest(row):
                run = self.run_check(source, listed)
                self.assertNotEqual(run.returncode, 0)
                self.assertIn('needs either the test rows', run.stdout + run.stderr)


if __name__ == '__main__':
    unittest.main()
