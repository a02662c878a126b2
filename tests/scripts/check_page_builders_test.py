#!/usr/bin/env python3
"""The builders' check finds a call that skips the pace or the estimate in every form it is
written in, and nothing else.

Each row is a small source put into a checkout of its own at the path the row gives; the check
must name exactly the calls the row expects (by line), or none.
"""
import contextlib
import importlib.util
import io
import os
import tempfile
import textwrap
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts', 'check_page_builders.py')
spec = importlib.util.spec_from_file_location('check_page_builders', SCRIPT)
check = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check)

# (row, path in the checkout, source, the lines the check must name).
ROWS = [
    ('a load of the scene without a pace', 'studio/app/page.cpp', '''
        void Page::open()
        {
            m_scene->loadProject(widgets, &error);
        }
     ''', [4]),
    ('a load of the scene with an empty pace', 'studio/app/page.cpp', '''
        void Page::open()
        {
            scene()->loadProject(widgets, dir, &error, {});
            m_scene->loadProject(widgets, dir, &error, nullptr);
            m_scene->loadProject(widgets, dir, &error, DesignScene::BuildPacer());
        }
     ''', [4, 5, 6]),
    ('a load of the scene with a pace', 'studio/app/page.cpp', '''
        void Page::open(LongTask &task)
        {
            m_scene->loadProject(widgets, dir, &error,
                                 [&task](qsizetype made, qsizetype total) { return task.proceed(made, total); });
        }
     ''', []),
    ('a page run without a pace, over two lines', 'studio/app/preview.cpp', '''
        void Preview::start()
        {
            m_surface->loadPage(m_project,
                                true);
        }
     ''', [4]),
    ('a page run with a pace', 'studio/app/preview.cpp', '''
        void Preview::start()
        {
            m_surface->loadPage(m_project, true, pace, &error);
        }
     ''', []),
    ('a widget built on a surface from outside', 'runtime_app/window.cpp', '''
        void Window::add(const QJsonObject &object)
        {
            surface()->buildWidget(object, nullptr, maps);
        }
     ''', [4]),
    ('canvas items made from outside the builders, paced', 'studio/designer/outline.cpp', '''
        CanvasItem *Outline::make(const QJsonObject &object)
        {
            return CanvasItem::fromJson(object, m_dir, proceed);
        }
     ''', [4]),
    ('the undo restore and the clipboard paste, without a pace', 'studio/designer/history.cpp', '''
        void History::back()
        {
            m_scene->restoreWidgets(widgets, &error);
            m_clipboard.pasteWidgets(project, scene, &title, &content);
        }
     ''', [4, 5]),
    ('the page loaded in code', 'studio/app/window.cpp', '''
        void Window::fresh()
        {
            m_designer->loadProject(Project());
        }
     ''', [4]),
    ('a builder\'s name called on what the check cannot tell', 'studio/app/window.cpp', '''
        void Window::fresh()
        {
            m_thing->loadProject(project);
            holder.buildWidget(object, nullptr, maps);
        }
     ''', [4, 5]),
    ('other classes\' functions of the same names', 'studio/app/window.cpp', '''
        void Window::fresh()
        {
            m_context->loadProject(project);
            const QJsonDocument doc = QJsonDocument::fromJson(bytes);
            const Project read = Project::fromJson(root);
            page->pasteWidgets();
        }
     ''', []),
    ('declarations and definitions', 'studio/designer/designscene.h', '''
        class DesignScene
        {
            bool loadProject(const QJsonArray &widgets, QString *error = nullptr);
            QList<CanvasItem *> pasteWidgets(const QJsonArray &widgets, CanvasItem *container, int count);
            static CanvasItem *fromJson(const QJsonObject &object);
        };
     ''', []),
    ('calls inside the builders themselves', 'studio/designer/designscene.cpp', '''
        bool DesignScene::loadProject(const QJsonArray &widgets, QString *error)
        {
            return loadProject(widgets, m_baseDirectory, error, BuildPacer());
        }

        std::optional<QList<CanvasItem *>> DesignScene::buildTrees(const QList<QJsonObject> &objects)
        {
            CanvasItem *tree = CanvasItem::fromJson(object, baseDirectory, proceed);
        }
     ''', []),
    ('a bare call in the scene\'s own file, outside the builders', 'studio/designer/designscene.cpp', '''
        void DesignScene::reload()
        {
            loadProject(widgetsJson(), nullptr);
        }
     ''', [4]),
    ('in comments and texts', 'studio/app/page.cpp', '''
        void Page::open()
        {
            // m_scene->loadProject(widgets, &error);
            log("m_surface->loadPage(project, true)");
            /* m_scene->restoreWidgets(widgets); */
        }
     ''', []),
]


def findings(files, allowed='', of=check, advice='Each call'):
    """What the check (of) says of a checkout holding the files, with the allowed list: its
    exit code and its lines, the advice at the end left out."""
    with tempfile.TemporaryDirectory() as root:
        for rel, text in files:
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'w', encoding='utf-8') as f:
                f.write(textwrap.dedent(text))
        listed = os.path.join(root, 'allowed.txt')
        with open(listed, 'w', encoding='utf-8') as f:
            f.write(textwrap.dedent(allowed))
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            code = of.main([root, listed])
        lines = [line for line in out.getvalue().splitlines() if line and not line.startswith(advice)]
        return code, lines


def check_rows(case, rows, find):
    """Each row's source alone: the check names exactly the lines the row expects."""
    for row, rel, source, expected in rows:
        with case.subTest(row):
            code, lines = find([(rel, source)])
            found = sorted(int(line.split(':')[1]) for line in lines if line.startswith(rel + ':'))
            case.assertEqual(found, expected, '\n'.join(lines))
            case.assertEqual(len(lines), len(expected), '\n'.join(lines))
            case.assertEqual(code, 1 if expected else 0)


class CheckPageBuilders(unittest.TestCase):
    def test_rows(self):
        check_rows(self, ROWS, findings)

    def test_a_listed_call_passes_and_a_listed_one_that_is_gone_fails(self):
        source = ('studio/app/page.cpp', '''
            void Page::open()
            {
                m_scene->loadProject(widgets, &error);
            }
         ''')
        code, lines = findings([source], '''
            studio/app/page.cpp: Page::open -> DesignScene::loadProject
                An empty project.
         ''')
        self.assertEqual((code, lines), (0, []))
        code, lines = findings([source], '''
            studio/app/page.cpp: Page::open -> DesignScene::loadProject
                An empty project.
            studio/app/page.cpp: Page::gone -> RuntimeSurface::loadPage
                Once there.
         ''')
        self.assertEqual(code, 1)
        self.assertEqual(lines, ['listed but not found: studio/app/page.cpp: Page::gone -> RuntimeSurface::loadPage'])

    def test_the_tests_and_benches_are_not_looked_at(self):
        source = '''
            void run()
            {
                m_scene->loadProject(widgets, &error);
            }
         '''
        code, lines = findings([('tests/studio/tst_page.cpp', source), ('bench/bench_page.cpp', source)])
        self.assertEqual((code, lines), (0, []))


if __name__ == '__main__':
    unittest.main()
