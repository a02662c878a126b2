#!/usr/bin/env python3
"""The file-writes check finds a writer in every form it is written in, and nothing else.

Each row is a small source put into a checkout of its own; the check must name exactly the
places the row expects (by line), whatever the spelling: a new writer in any of these forms
makes the check fail.
"""
import importlib.util
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts', 'check_file_writes.py')
spec = importlib.util.spec_from_file_location('check_file_writes', SCRIPT)
check = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check)

# (row, source, the lines it writes on). The source goes into lib/writer.cpp; a line marked
# here is one the check must name, and no other.
FOUND = [
    ('a file opened for writing', '''
        QFile file(path);
        file.open(QIODevice::WriteOnly);
     ''', [3]),
    ('a mode over two lines', '''
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly
                       | QIODevice::Truncate))
            return false;
     ''', [3]),
    ('QFile::Append', '''
        QFile log(path);
        log.open(QFile::Append | QFile::Text);
     ''', [3]),
    ('read and write', '''
        QFile file(path);
        file.open(QIODeviceBase::ReadWrite);
     ''', [3]),
    ('a mode held elsewhere', '''
        QFile file(path);
        file.open(mode);
     ''', [3]),
    ('a temporary file object', '''
        QFile(path).open(QIODevice::WriteOnly);
     ''', [2]),
    ('through a pointer', '''
        auto *file = new QFile(path);
        file->open(QIODevice::WriteOnly);
     ''', [3]),
    ('a device of unknown kind', '''
        bool save(QIODevice *device) { return device->open(QIODevice::WriteOnly); }
        bool keep(QIODevice &device) { return device.open(QIODevice::ReadWrite | QIODevice::Append); }
     ''', [2, 3]),
    ('a file held by a smart pointer', '''
        std::unique_ptr<QFile> file(new QFile(path));
        file->open(QIODevice::WriteOnly);
     ''', [3]),
    ('a member declared further down its class', '''
        class Log
        {
            void start() { m_file.open(QIODevice::WriteOnly); }
            QFile m_file;
        };
     ''', [4]),
    ('another name for a writing type', '''
        using Out = QSaveFile;
        typedef QFile Plain;
        Out out(path);
        Plain plain(path);
        plain.open(QIODevice::ReadWrite);
     ''', [4, 6]),
    ('a receiver nobody declares', '''
        m_out.open(QIODevice::WriteOnly);
     ''', [2]),
    ('a save file', '''
        QSaveFile save(path);
     ''', [2]),
    ('a save file made on the heap', '''
        auto save = std::make_unique<QSaveFile>(path);
        QSaveFile *other = new QSaveFile(path);
     ''', [2, 3]),
    ('a temporary file', '''
        QTemporaryFile spool;
        spool.open();
     ''', [2, 3]),
    ('a class made from a temporary file, and one of it made', '''
        class Spool : public QTemporaryFile
        {
        };
        Spool spool(QStringLiteral("x"));
     ''', [2, 5]),
    ('a lock file', '''
        QLockFile lock(path + ".lock");
     ''', [2]),
    ('C++ streams', '''
        std::ofstream out(path);
        std::fstream both(path, std::ios::out);
        ofstream bare(path);
     ''', [2, 3, 4]),
    ('a picture saved', '''
        QImage image(4, 4, QImage::Format_RGB32);
        image.save(path);
        QPixmap pixmap;
        pixmap.save(path, "PNG", 90);
     ''', [3, 5]),
    ('what a call returns, saved', '''
        grab().save(path, "PNG");
        window->surface()->grab().save(path);
     ''', [2, 3]),
    ('an image writer on a path', '''
        QImageWriter writer(path);
        QImageWriter later;
        later.setFileName(path);
     ''', [2, 4]),
    ('settings on a file', '''
        QSettings settings(path, QSettings::IniFormat);
        auto *other = new QSettings(path, QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
     ''', [2, 3, 4]),
    ('fopen that writes', '''
        FILE *a = fopen(path, "w");
        FILE *b = std::fopen(path, "a+");
        FILE *c = fopen(path, mode);
        freopen(path, "wb", stdout);
     ''', [2, 3, 4, 5]),
    ('POSIX opens and creations', '''
        int a = ::open(path, O_WRONLY | O_CREAT, 0600);
        int b = open(path,
                     O_RDWR);
        int c = openat(dir, name, O_CREAT | O_EXCL, 0600);
        int d = creat(path, 0600);
        int e = mkstemp(pattern);
     ''', [2, 3, 5, 6, 7]),
    ('copies, renames and links', '''
        QFile::copy(from, to);
        QFile::rename(from, to);
        QFile::link(from, to);
        QFile file(from);
        file.rename(to);
        QDir().rename(from, to);
        QDir dir;
        dir.rename(from, to);
        ::rename(a, b);
        std::rename(a, b);
        symlink(a, b);
        std::filesystem::copy_file(a, b);
        fs::rename(a, b);
     ''', [2, 3, 4, 6, 7, 9, 10, 11, 12, 13, 14]),
    ("a process's output, a printer's, a cache", '''
        process.setStandardOutputFile(path);
        printer.setOutputFileName(path);
        cache->setCacheDirectory(folder);
     ''', [2, 3, 4]),
    ('files removed', '''
        QFile::remove(path);
        QFile file(path);
        file.remove();
        QFile::moveToTrash(path, &inTrash);
        file.moveToTrash();
        m_partial.remove();
     ''', [2, 4, 5, 6, 7]),
    ('folders removed', '''
        QDir(path).removeRecursively();
        QDir dir(folder);
        dir.remove(name);
        dir.rmdir(name);
        QDir().rmpath(path);
        QTemporaryDir temporary;
        temporary.remove();
     ''', [2, 4, 5, 6, 8]),
    ('removals by the C library and std::filesystem', '''
        ::unlink(native.constData());
        unlinkat(fd, name, 0);
        ::rmdir(native);
        std::remove(native);
        remove(native);
        std::filesystem::remove(path);
        fs::remove_all(path, error);
     ''', [2, 3, 4, 5, 6, 7, 8]),
    ('a file changed in place', '''
        QFile file(path);
        file.resize(10);
        QFile::setPermissions(path, QFile::ReadOwner);
        file.setPermissions(QFile::ReadOwner);
        std::filesystem::permissions(path, std::filesystem::perms::owner_read);
        ::chmod(native, 0600);
     ''', [3, 4, 5, 6, 7]),
    ('functions that hand a path on to a removal, and their calls', '''
        bool dropTree(const QString &path) { return QDir(path).removeRecursively(); }
        void clean(int tries, const QString &folder) { dropTree(folder); }
        void sweep() { clean(3, QStringLiteral("x"));
                       dropTree(name); }
        class Files { public: bool removeFile(const QString &p) const { return QFile::remove(p); } };
        void use(const Files &files, const QString &p) { files.removeFile(p); }
     ''', [2, 3, 4, 5, 6, 7]),
    ('after a raw string, a comment and quotes that are no text', '''
        const char *text = R"(no "quote" ends this // nor /* this)";
        /* QFile closed(p); closed.open(QIODevice::ReadOnly); */ QFile f(p); f.open(QIODevice::WriteOnly);
        const int big = 1'000'000 + 0xFF'FF; QFile g(p); g.open(QIODevice::WriteOnly);
        const char16_t c = u'"'; QFile h(p); h.open(QIODevice::WriteOnly);
     ''', [3, 4, 5]),
]

# (row, source): nothing writes a file by its path here.
NOT_FOUND = [
    ('files read', '''
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        file.open(QIODevice::ReadOnly | QIODevice::Text);
        FILE *f = fopen(path, "rb");
        int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
     '''),
    ('a buffer in memory', '''
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        QImageWriter writer(&buffer, "png");
     '''),
    ('sockets and serial ports', '''
        QSerialPort m_port;
        QTcpSocket socket;
        void f() { m_port.open(QIODevice::ReadWrite); socket.connectToHost(host, port, QIODevice::ReadWrite); }
     '''),
    ("a device of the tree's own", '''
        class Sink final : public QIODevice
        {
        public:
            Sink() { open(QIODevice::WriteOnly); }
        };
     '''),
    ('look-alikes', '''
        painter.save();
        QImage part = image.copy(0, 0, 4, 4);
        std::copy(a, b, c);
        QSettings().setValue(key, value);
        CanLink link(nullptr, QStringLiteral("CAN0"));
        Link *Card::link() const { return m_link; }
        bool Serial::open(const Settings &settings) { return true; }
        process.setStandardOutputFile(QProcess::nullDevice());
        Project project;
        project.save(path, &error);
        writeFileAtomically(path, bytes, &error);
     '''),
    ('what lists, strings and maps remove or resize', '''
        QList<int> list;
        list.remove(0);
        list.resize(3);
        QString text;
        text.remove(QLatin1Char('a'));
        m_items.remove(key);
        QSettings().remove(key);
        std::remove(values.begin(), values.end(), 0);
        values.erase(values.begin());
     '''),
    ('comments and text', '''
        // file.open(QIODevice::WriteOnly); QSaveFile s(p);
        /* std::ofstream out(p);
           fopen(p, "w"); */
        const QString text = QStringLiteral("QFile::copy(a, b) fopen(p, \\"w\\")");
     '''),
]


def checkout(files):
    root = tempfile.TemporaryDirectory()
    for rel, text in files.items():
        path = os.path.join(root.name, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w', encoding='utf-8') as handle:
            handle.write(textwrap.dedent(text))
    return root


def found_lines(files, rel='lib/writer.cpp'):
    with checkout(files) as root:
        return [s.line for s in check.scan(root) if s.rel == rel]


class FileWritesCheck(unittest.TestCase):
    def test_every_form_is_found(self):
        for row, text, lines in FOUND:
            with self.subTest(row):
                self.assertEqual(found_lines({'lib/writer.cpp': text}), lines)

    def test_nothing_else_is_found(self):
        for row, text in NOT_FOUND:
            with self.subTest(row):
                self.assertEqual(found_lines({'lib/writer.cpp': text}), [])

    def test_a_hand_on_is_followed_into_every_source(self):
        # A path handed on goes where the function's callers are, and only a call of that very
        # function counts: another class's function of that name, its declarations and
        # definitions, and a function that removes a path it made itself do not.
        files = {'lib/files.h': '''
                     class Files {
                     public:
                         virtual bool removeTree(const QString &path) const;
                     };
                     ''',
                 'lib/files.cpp': '''
                     bool Files::removeTree(const QString &path) const
                     {
                         return QDir(path).removeRecursively();
                     }
                     void tidy(const QString &folder) { QFile::remove(folder + "/x"); }
                     ''',
                 'lib/writer.cpp': '''
                     class Store { public: bool removeTree(const QString &key); };
                     void f(const Files &files, Store &store, const QString &p) {
                         files.removeTree(p);
                         store.removeTree(p);
                         tidy(p);
                     }
                     ''',
                 'lib/caller.cpp': '''
                     void g(const Files &files) { f(files, store, QStringLiteral("p")); }
                     '''}
        with checkout({rel: textwrap.dedent(text) for rel, text in files.items()}) as root:
            found = {(s.rel, s.line, s.what) for s in check.scan(root)}
        self.assertEqual(found, {('lib/files.cpp', 4, 'a folder removed'), ('lib/files.cpp', 6, 'a file removed'),
                                 ('lib/writer.cpp', 4, 'a folder removed through removeTree'),
                                 ('lib/caller.cpp', 2, 'a folder removed through f')})

    def test_a_member_is_known_by_its_header(self):
        # Declared in the header as a file, as a port: the open in the source is told apart.
        for member, lines in (('QFile', [3]), ('QFile *', [3]), ('QSerialPort', [])):
            with self.subTest(member):
                files = {'lib/out.h': f'class Out {{\n    {member} m_out;\n}};\n',
                         'lib/out.cpp': '#include "lib/out.h"\n\nvoid Out::start() { m_out.open(QIODevice::WriteOnly); }\n'
                         .replace('m_out.', 'm_out->' if '*' in member else 'm_out.')}
                self.assertEqual(found_lines(files, 'lib/out.cpp'), lines)

    def test_folders_that_count(self):
        writer = 'void f() { QFile file(p); file.open(QIODevice::WriteOnly); }\n'
        for folder, counted in (('core', True), ('bench', True), ('fuzz', True), ('tests/core', False),
                                ('build', False), ('build-asan/x', False), ('.git', False)):
            with self.subTest(folder):
                self.assertEqual(bool(found_lines({f'{folder}/w.cpp': writer}, f'{folder}/w.cpp')), counted)

    def run_check(self, files, allowed):
        with checkout(files) as root:
            listed = os.path.join(root, 'allowed.txt')
            with open(listed, 'w', encoding='utf-8') as handle:
                handle.write(textwrap.dedent(allowed))
            return subprocess.run([sys.executable, SCRIPT, root, listed], capture_output=True, text=True)

    def test_the_list_and_its_reasons(self):
        twice = {'lib/spool.cpp': '''
            void f() {
                QFile a(p);
                a.open(QIODevice::WriteOnly | QIODevice::NewOnly);
                QFile b(q);
                b.open(QIODevice::WriteOnly | QIODevice::NewOnly);
            }
            '''}
        entry = '''
            lib/spool.cpp: a.open(QIODevice::WriteOnly | QIODevice::NewOnly)
                Creates only a new file.
            '''
        other = '''
            lib/spool.cpp: b.open(QIODevice::WriteOnly | QIODevice::NewOnly)
                The same.
            '''
        gone = '''
            lib/gone.cpp: g.open(QIODevice::WriteOnly)
                Gone since.
            '''
        rows = [
            ('each place listed', twice, entry + other, 0, []),
            ('one place not listed', twice, entry, 1, ['lib/spool.cpp:6: a file opened for writing']),
            ('a listed place that is gone', twice, gone + entry + other, 1, ['allowed.txt:2: lib/gone.cpp']),
            ('the writer itself', {'core/common/atomicfile.cpp': 'QSaveFile save(file);\n'}, '', 0, []),
            ('a twin of the writer elsewhere', {'core/common/other.cpp': 'QSaveFile save(file);\n'}, '', 1,
             ['core/common/other.cpp:1: a QSaveFile made']),
            ('a removal not listed', {'lib/tidy.cpp': 'void f() { QFile::remove(p); }\n'}, '', 1,
             ['lib/tidy.cpp:1: a file removed: QFile::remove(p): removes or changes a file by its path, and is not listed']),
        ]
        for row, files, allowed, code, said in rows:
            with self.subTest(row):
                run = self.run_check(files, allowed)
                self.assertEqual(run.returncode, code, run.stdout + run.stderr)
                for text in said:
                    self.assertIn(text, run.stdout)

    def test_a_place_without_its_reason_is_refused(self):
        run = self.run_check({'lib/a.cpp': ''}, 'lib/a.cpp: a.open(QIODevice::WriteOnly)\n')
        self.assertNotEqual(run.returncode, 0)
        self.assertIn('has no reason', run.stdout + run.stderr)


if __name__ == '__main__':
    unittest.main()
