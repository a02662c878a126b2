#!/usr/bin/env python3
"""The menus check finds a menu made in every form it is written in, and nothing else.

Each row is a small source put into a checkout of its own; the check must name exactly the
places the row expects (by line), whatever the spelling: a new menu in any of these forms
makes the check fail until it is listed.
"""
import importlib.util
import os
import subprocess
import sys
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, '..', '..', 'scripts', 'check_menus.py')
spec = importlib.util.spec_from_file_location('check_menus', SCRIPT)
check = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check)
sys.path.insert(0, HERE)
from check_file_writes_test import checkout  # noqa: E402  (a checkout of a few files, made the same way)

# The kit's menu and one made from it, as the tree declares them.
KIT = {'kit/menu.h': '''
    class RoundMenu : public QMenu { };
    class CheckableMenu : public RoundMenu { };
    '''}

# (row, source, the lines it makes a menu on). The source goes into app/page.cpp.
FOUND = [
    ('made with new, with and without the namespace', '''
        auto *menu = new SableQt::RoundMenu(this);
        auto *other = new RoundMenu(QString(), parent);
     ''', [2, 3]),
    ("Qt's own menu", '''
        QMenu *plain = new QMenu(this);
     ''', [2]),
    ('a class made from a menu', '''
        auto *menu = new SableQt::CheckableMenu(edit);
     ''', [2]),
    ('a class of this file made from a menu', '''
        class PageMenu : public SableQt::CheckableMenu { };
        void f() { auto *menu = new PageMenu(this); }
     ''', [3]),
    ('another name for a menu', '''
        using Choices = SableQt::CheckableMenu;
        void f() { Choices choices(this); }
     ''', [3]),
    ('held by a smart pointer', '''
        auto menu = std::make_unique<SableQt::CheckableMenu>();
        auto shared = std::make_shared<RoundMenu>(this);
     ''', [2, 3]),
    ('an object on the stack, a member', '''
        void f() { SableQt::RoundMenu menu(this); menu.execAndWait(pos, true, type); }
        class Page { RoundMenu m_menu; };
        void g() { QMenu menu; }
     ''', [2, 3, 4]),
    ("a field's menu of Qt's own", '''
        QMenu *menu = edit->createStandardContextMenu();
     ''', [2]),
]

# (row, source): no menu is made here.
NOT_FOUND = [
    ('pointers, references and guarded pointers', '''
        SableQt::RoundMenu *menu = nullptr;
        void show(RoundMenu &menu, const QMenu *other);
        QPointer<SableQt::RoundMenu> m_menu;
        QList<RoundMenu *> subMenus() const;
        RoundMenu *dropMenu() const { return m_menu; }
     '''),
    ("the menu classes' own declarations and definitions", '''
        class LabelMenu : public RoundMenu
        {
            explicit LabelMenu(QLabel *label);
        };
        LabelMenu::LabelMenu(QLabel *label) : RoundMenu(QString(), label) {}
        RoundMenu::~RoundMenu() = default;
        friend class RoundMenu;
     '''),
    ('calls and casts', '''
        menu->exec(pos, true, SableQt::MenuAnimationType::DropDown);
        auto *round = qobject_cast<SableQt::RoundMenu *>(widget);
        connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
        QMenu *PropertyEditor::createStandardContextMenu();
     '''),
    ('comments and text', '''
        // auto *menu = new RoundMenu(this);
        /* QMenu menu; */
        const QString text = QStringLiteral("new QMenu(this)");
     '''),
]


def found_lines(text, rel='app/page.cpp'):
    with checkout({**KIT, rel: text}) as root:
        return [s.line for s in check.scan(root) if s.rel == rel]


class MenusCheck(unittest.TestCase):
    def test_every_form_is_found(self):
        for row, text, lines in FOUND:
            with self.subTest(row):
                self.assertEqual(found_lines(text), lines)

    def test_nothing_else_is_found(self):
        for row, text in NOT_FOUND:
            with self.subTest(row):
                self.assertEqual(found_lines(text), [])

    def test_tests_do_not_count(self):
        self.assertEqual(found_lines('auto *menu = new RoundMenu(this);\n', 'tests/kit/tst_menu.cpp'), [])

    def run_check(self, files, listed):
        tests = {'tests/studio/app/tst_menusxcb.cpp': '// rows\n'}
        with checkout({**KIT, **tests, **files}) as root:
            path = os.path.join(root, 'listed.txt')
            with open(path, 'w', encoding='utf-8') as handle:
                handle.write(textwrap.dedent(listed))
            return subprocess.run([sys.executable, SCRIPT, root, path], capture_output=True, text=True)

    def test_the_list_and_its_rows(self):
        two = {'studio/page.cpp': '''
            void f() {
                auto *a = new SableQt::RoundMenu(this);
                auto *b = new SableQt::RoundMenu(this);
            }
            '''}
        both = '''
            studio/page.cpp: new SableQt::RoundMenu(this)
                studio_app_tst_menusxcb: canvas
            studio/page.cpp: new SableQt::RoundMenu(this)
                studio_app_tst_menusxcb: outline row; widget
            '''
        one = '''
            studio/page.cpp: new SableQt::RoundMenu(this)
                studio_app_tst_menusxcb: canvas
            '''
        gone = '''
            studio/gone.cpp: new SableQt::RoundMenu(this)
                studio_app_tst_menusxcb: gone
            '''
        no_test = '''
            studio/page.cpp: new SableQt::RoundMenu(this)
                studio_app_tst_menusxcb: canvas
            studio/page.cpp: new SableQt::RoundMenu(this)
                studio_app_tst_nothere: canvas
            '''
        rows = [
            ('each place listed', two, both, 0, []),
            ('one place not listed', two, one, 1, ['studio/page.cpp:4: RoundMenu made']),
            ('a listed place that is gone', two, gone + both, 1, ['listed.txt:2: studio/gone.cpp']),
            ('a listed test that is not there', two, no_test, 1, ['no test studio_app_tst_nothere']),
        ]
        for row, files, listed, code, said in rows:
            with self.subTest(row):
                run = self.run_check(files, listed)
                self.assertEqual(run.returncode, code, run.stdout + run.stderr)
                for text in said:
                    self.assertIn(text, run.stdout)

    def test_a_place_that_names_no_test_is_refused(self):
        run = self.run_check({'studio/page.cpp': 'void f() { auto *a = new QMenu(this); }\n'},
                             'studio/page.cpp: new QMenu(this)\n')
        self.assertNotEqual(run.returncode, 0)
        self.assertIn('names no test', run.stdout + run.stderr)


if __name__ == '__main__':
    unittest.main()
