#!/usr/bin/env python3
"""The wheel fields check finds every field the wheel steps, in every form it is made in, and
tells a guarded class from one that is not, however its constructors are written.

Each row is a small source put into a checkout of its own beside a kit that guards its spin
box; the check must name exactly the unguarded places the row expects (by line).
"""
import importlib.util
import os
import subprocess
import sys
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, '..', '..', 'scripts', 'check_wheel_fields.py')
spec = importlib.util.spec_from_file_location('check_wheel_fields', SCRIPT)
check = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check)
sys.path.insert(0, HERE)
from check_file_writes_test import checkout  # noqa: E402  (a checkout of a few files, made the same way)

# The kit's guarded spin box, with its constructor written out of the class.
KIT = {
    'kit/spinbox.h': '''
        namespace SableQt {
        class SpinBox : public QSpinBox { public: explicit SpinBox(QWidget *parent = nullptr); };
        }
        ''',
    'kit/spinbox.cpp': '''
        namespace SableQt {
        SpinBox::SpinBox(QWidget *parent) : QSpinBox(parent), m_core(new Core)
        {
            m_core->setup(this);
            guardFieldWheel(this);
        }
        }
        ''',
}

# (row, source, the lines of unguarded places). The source goes into app/page.cpp.
UNGUARDED = [
    ("Qt's own fields, each kind", '''
        auto *a = new QSpinBox(this);
        auto *b = new QDoubleSpinBox(this);
        auto *c = new QDateTimeEdit(this);
        auto *d = new QSlider(Qt::Horizontal, this);
        auto *e = new QDial(this);
        auto *f = new QComboBox(this);
     ''', [2, 3, 4, 5, 6, 7]),
    ('held by a smart pointer, an object, another name', '''
        auto a = std::make_unique<QSpinBox>();
        void f() { QTimeEdit edit(this); }
        using Count = QSpinBox;
        void g() { auto *c = new Count(this); }
     ''', [2, 3, 5]),
    ('a class of its own whose constructor does not guard', '''
        class Count : public QSpinBox { public: explicit Count(QWidget *p) : QSpinBox(p) { setRange(0, 9); } };
        void f() { auto *c = new Count(this); }
     ''', [3]),
    ('a class of its own of which one constructor of two guards', '''
        class Count : public QSpinBox
        {
        public:
            explicit Count(QWidget *p) : QSpinBox(p) { guardFieldWheel(this); }
            Count(int top, QWidget *p) : QSpinBox(p), m_top{top} { setMaximum(top); }
        };
        void f() { auto *c = new Count(9, this); }
     ''', [8]),
    ('a class of the same name as a guarded one, in another namespace', '''
        namespace app { class SpinBox : public QSpinBox { public: SpinBox() {} }; }
        void f() { auto *c = new app::SpinBox(); }
     ''', [3]),
]

# (row, source): nothing here makes an unguarded field.
GUARDED = [
    ("the kit's field", '''
        auto *a = new SableQt::SpinBox(this);
        auto b = std::make_unique<SableQt::SpinBox>();
     '''),
    ('a class made from a guarded one', '''
        class Count : public SableQt::SpinBox { public: explicit Count(QWidget *p) : SableQt::SpinBox(p) {} };
        class Small : public Count { using Count::Count; };
        void f() { auto *c = new Count(this); auto *s = new Small(this); }
     '''),
    ('a class of its own that guards each constructor, an initializer with braces', '''
        class Count : public QSlider
        {
        public:
            explicit Count(QWidget *p) : QSlider(p), m_step{1} { guardFieldWheel(this); }
            Count(Qt::Orientation o, QWidget *p);
        };
        Count::Count(Qt::Orientation o, QWidget *p) : QSlider(o, p) { guardFieldWheel(this); }
        void f() { auto *c = new Count(Qt::Vertical, this); }
     '''),
    ('pointers, casts, calls, a scroll bar', '''
        QSpinBox *box = nullptr;
        auto *slider = qobject_cast<QSlider *>(widget);
        connect(box, &QSpinBox::valueChanged, this, &Page::commit);
        auto *bar = new QScrollBar(Qt::Vertical, this);
     '''),
    ('comments and text', '''
        // auto *a = new QSpinBox(this);
        const QString text = QStringLiteral("new QSlider(this)");
     '''),
]


def unguarded_lines(text, rel='app/page.cpp'):
    with checkout({**KIT, rel: text}) as root:
        sites, guarded, _ = check.scan(root)
        return [s.line for s in sites if s.rel == rel and s.what not in guarded]


class WheelFieldsCheck(unittest.TestCase):
    def test_every_unguarded_form_is_found(self):
        for row, text, lines in UNGUARDED:
            with self.subTest(row):
                self.assertEqual(unguarded_lines(text), lines)

    def test_guarded_places_pass(self):
        for row, text in GUARDED:
            with self.subTest(row):
                self.assertEqual(unguarded_lines(text), [])

    def test_tests_do_not_count(self):
        self.assertEqual(unguarded_lines('auto *a = new QSpinBox(this);\n', 'tests/kit/tst_spin.cpp'), [])

    def run_check(self, files, listed):
        with checkout({**KIT, **files}) as root:
            path = os.path.join(root, 'allowed.txt')
            with open(path, 'w', encoding='utf-8') as handle:
                handle.write(textwrap.dedent(listed))
            return subprocess.run([sys.executable, SCRIPT, root, path], capture_output=True, text=True)

    def test_the_list_and_the_classes(self):
        plain = {'bench/page.cpp': 'void f() { auto *a = new QDial(canvas); }\n'}
        listed = '''
            bench/page.cpp: new QDial(canvas)
                The plain reference of a benchmark.
            '''
        gone = '''
            bench/gone.cpp: new QDial(canvas)
                Gone.
            '''
        own = {'app/count.cpp': 'class Count : public QSpinBox { public: Count() {} };\n'}
        rows = [
            ('an unguarded place listed', plain, listed, 0, []),
            ('an unguarded place not listed', plain, '', 1, ['bench/page.cpp:1: QDial: new QDial(canvas)']),
            ('a listed place that is gone', plain, listed + gone, 1, ['allowed.txt:5: bench/gone.cpp']),
            ('a field class that does not guard, made nowhere', own, '', 1, ['Count: a field that takes the wheel']),
        ]
        for row, files, allowed, code, said in rows:
            with self.subTest(row):
                run = self.run_check(files, allowed)
                self.assertEqual(run.returncode, code, run.stdout + run.stderr)
                for text in said:
                    self.assertIn(text, run.stdout)

    def test_a_place_without_a_reason_is_refused(self):
        run = self.run_check({'bench/page.cpp': 'void f() { auto *a = new QDial(canvas); }\n'},
                             'bench/page.cpp: new QDial(canvas)\n')
        self.assertNotEqual(run.returncode, 0)
        self.assertIn('has no reason', run.stdout + run.stderr)


if __name__ == '__main__':
    unittest.main()
