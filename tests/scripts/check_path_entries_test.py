#!/usr/bin/env python3
"""The check of the places where text becomes a path finds each kind of place that keeps no
rule, in every form it is written in, and nothing else.

Each row is a small source put into a checkout of its own at the path the row gives; the check
must name exactly the places the row expects (by line), or none.
"""
import importlib.util
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPTS = os.path.join(HERE, '..', '..', 'scripts')
sys.path.insert(0, SCRIPTS)
sys.path.insert(0, HERE)
spec = importlib.util.spec_from_file_location('check_path_entries', os.path.join(SCRIPTS, 'check_path_entries.py'))
check = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check)

import check_page_builders_test as builders_test  # noqa: E402

# (row, path in the checkout, source, the lines the check must name).
ROWS = [
    ('a folder dialog\'s answer taken as it is', 'studio/app/window.cpp', '''
        void Window::exportTo()
        {
            const QString folder = QFileDialog::getExistingDirectory(this, tr("x"), start);
            run(folder);
        }
     ''', [4]),
    ('a folder dialog\'s answer refused by the rule', 'studio/app/window.cpp', '''
        void Window::exportTo()
        {
            const QString folder =
                QFileDialog::getExistingDirectory(this, tr("x"), start);
            QString refusal;
            if (!checkPathText(folder, &refusal))
                return;
            run(folder);
        }
     ''', []),
    ('the rule called before the answer only', 'studio/app/window.cpp', '''
        void Window::exportTo()
        {
            if (!checkPathText(start, nullptr))
                return;
            const QString folder = QFileDialog::getExistingDirectory(this, tr("x"), start);
            run(folder);
        }
     ''', [6]),
    ('answers handed to the writer and to the reader', 'runtime/hmi/table.cpp', '''
        void Table::save()
        {
            const QString path = QFileDialog::getSaveFileName(this, tr("x"), QString(), filter);
            writeFileAtomically(path, bytes(), &error);
        }

        void Table::load()
        {
            const QStringList paths = QFileDialog::getOpenFileNames(this, tr("x"));
            for (const QString &path : paths)
                readRegularFile(path, kMaxAssetFileBytes, &error);
        }
     ''', []),
    ('a dialog object\'s answers', 'runtime/hmi/monitor.cpp', '''
        void Monitor::choose()
        {
            connect(dialog, &QDialog::finished, this, [this, dialog] {
                m_folder = dialog->selectedFiles().value(0);
                m_url = dialog->selectedUrls().value(0);
            });
        }
     ''', [5, 6]),
    ('the program\'s own path by its text', 'comm/can/library.cpp', '''
        bool loadLibrary()
        {
            const QDir appDir(QCoreApplication::applicationDirPath());
            return open(appDir.filePath("lib.so")) || open(QCoreApplication::applicationFilePath());
        }
     ''', [4, 5]),
    ('the program\'s own folder by its bytes', 'comm/can/library.cpp', '''
        bool loadLibrary()
        {
            const QString folder = runningProgramFolder(nullptr);
            return !folder.isEmpty() && open(QDir(folder).filePath("lib.so"));
        }
     ''', []),
    ('the current folder in each of its forms', 'core/project/base.cpp', '''
        QString Base::folder() const
        {
            if (a)
                return QDir::currentPath();
            if (b)
                return QDir::current().filePath(name);
            if (c)
                return QDir().absoluteFilePath(name);
            if (d)
                return QDir{}.absolutePath();
            QDir dir(name);
            dir.makeAbsolute();
            char buffer[4096];
            return QString::fromLocal8Bit(::getcwd(buffer, sizeof buffer));
        }
     ''', [5, 7, 9, 11, 13, 15]),
    ('a folder made absolute from a folder of its own, and folders made', 'core/project/base.cpp', '''
        QString Base::folder() const
        {
            QDir().mkpath(m_folder);
            return QDir(m_folder).absoluteFilePath(name);
        }
     ''', []),
    ('places in comments and strings', 'studio/app/window.cpp', '''
        // QFileDialog::getOpenFileName(this) would show the twin's text
        void Window::note()
        {
            /* QCoreApplication::applicationDirPath() */
            say("QDir::currentPath()");
        }
     ''', []),
    ('a place at file scope, in a function with no qualified name', 'gui/language.cpp', '''
        namespace {

        QString translations()
        {
            return QCoreApplication::applicationDirPath() + "/translations";
        }

        } // namespace
     ''', [6]),
    ('the program\'s own folders by their text', 'studio/app/startup.cpp', '''
        QString configFolder()
        {
            const QString home = QDir::homePath();
            const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
            const QStringList data = QStandardPaths::standardLocations(QStandardPaths::AppDataLocation);
            const QString tool = QStandardPaths::findExecutable("pdftotext");
            const QString temp = QDir::tempPath() + QDir::temp().path() + QDir::home().path();
            return home + config + data.value(0) + tool + temp;
        }
     ''', [4, 5, 6, 7, 8, 8, 8]),
    ('the program\'s own folders checked', 'studio/app/startup.cpp', '''
        QString configFolder()
        {
            const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
            if (!checkEnvironmentPath(config, nullptr))
                return QString();
            return standardFolder(QStandardPaths::DesktopLocation, nullptr) + temporaryFolder(nullptr)
                + homeFolder(nullptr);
        }
     ''', []),
    ('the folders\' variables read, and others', 'gui/folders.cpp', '''
        QStringList folders()
        {
            return {qEnvironmentVariable("XDG_CONFIG_DIRS"), QString::fromLocal8Bit(qgetenv("HOME")),
                    QFile::decodeName(::getenv("TMPDIR")), qEnvironmentVariable("PATH"),
                    qEnvironmentVariable("VTL_UPDATE_URL"), QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM"))};
        }
     ''', [4, 4, 5, 5]),
    ('temporary files made in the temporary folder, and elsewhere', 'runtime/charts/spool.cpp', '''
        class Spool
        {
            QTemporaryDir m_dir;
        };

        bool Spool::open()
        {
            auto file = std::make_unique<QTemporaryFile>();
            QTemporaryFile plain;
            QTemporaryDir folder{};
            auto *made = new QTemporaryFile;
            QTemporaryFile named(m_folder + "/spool-XXXXXX");
            return file->open() && plain.open() && folder.isValid() && made->open() && named.open();
        }
     ''', [9, 10, 11, 12]),
    ('a dropped file\'s address by its text, and by its bytes', 'studio/app/drop.cpp', '''
        QString dropped(const QMimeData *data)
        {
            return data->urls().value(0).toLocalFile();
        }

        QString droppedByBytes(const QMimeData *data, QString *error)
        {
            return localFileOfUrl(data->urls().value(0), error);
        }
     ''', [4]),
]


def findings(files, allowed=''):
    return builders_test.findings(files, allowed, check, 'Each place')


class CheckPathEntries(unittest.TestCase):
    def test_rows(self):
        builders_test.check_rows(self, ROWS, findings)

    def test_a_listed_place_passes_and_a_listed_one_that_is_gone_fails(self):
        source = ('studio/app/window.cpp', '''
            void Window::exportTo()
            {
                run(QFileDialog::getExistingDirectory(this));
            }
         ''')
        code, lines = findings([source], '''
            studio/app/window.cpp: Window::exportTo -> a file dialog's answer
                Checked where it runs.
         ''')
        self.assertEqual((code, lines), (0, []))
        code, lines = findings([source], '''
            studio/app/window.cpp: Window::exportTo -> a file dialog's answer
                Checked where it runs.
            studio/app/window.cpp: Window::gone -> the current folder
                Once there.
         ''')
        self.assertEqual(code, 1)
        self.assertEqual(lines, ['listed but not found: studio/app/window.cpp: Window::gone -> the current folder'])

    def test_the_tests_benches_and_the_rule_itself_are_not_looked_at(self):
        source = '''
            void run()
            {
                use(QDir::currentPath());
            }
         '''
        code, lines = findings([('tests/core/tst_x.cpp', source), ('bench/bench_x.cpp', source),
                                ('core/common/pathtext.cpp', source)])
        self.assertEqual((code, lines), (0, []))


if __name__ == '__main__':
    unittest.main()
