#!/usr/bin/env python3
"""Every file the programs write by its path goes through the one writer, and every removal is
one the list explains.

The one writer is core's `writeFileAtomically` (core/common/atomicfile.cpp) and, for the kit
that stands on Qt alone, its twin `writeKitFileAtomically` (kit/common/kitfile.cpp): only a
regular file or nothing is replaced, and a failed write leaves the old file whole. Anything
else that opens, creates, copies, renames or links a file by its path is a place that can
write into a FIFO or a device, cut a file on a full disk, or replace what the user did not
choose. Each such place must be listed, with its reason, in file_writes_allowed.txt beside
this script; a listed place that is gone fails too, so that the list stays true. A removal has
no one writer to go through: its reason says why it can only remove what the program made.

What counts: the C and C++ sources of every folder of the checkout but tests/ (the programs,
their libraries, bench/ and fuzz/), skipping build folders. The Python scripts are tools of
the checkout, run on it by its developers, and are not looked at.

What is a place (after comments and the text inside string literals are set aside):
  - open() with a write mode on a QFile, QSaveFile, QTemporaryFile or a device of unknown kind;
    open() without ReadOnly on a file
  - QSaveFile, QTemporaryFile, QLockFile, std::ofstream/fstream/filebuf made, a class made from one
  - save() of a QImage, QPixmap or QPicture (or of what a call returns) into anything but a buffer
  - QImageWriter made on a path or given a file name; output file names of printers, PDF and
    SVG writers, document writers, a process's output, a database's file, a network cache
  - QSettings made with arguments (a file name, or a name that chooses one), QSettings::setPath
  - fopen/freopen with a mode that writes; POSIX open/openat with O_WRONLY, O_RDWR, O_CREAT,
    O_TRUNC or O_APPEND; creat, mkstemp and friends, tmpfile
  - copies, renames and links: QFile::copy/rename/link/resize, those of a QFile or QDir object,
    rename/link/symlink/truncate of the C library, std::filesystem's rename, copy, copy_file,
    create_symlink, create_hard_link, resize_file
  - removals, which lose a file as surely as a bad write: QFile::remove and moveToTrash (static
    and on a file), remove/rmdir/rmpath/removeRecursively of a QDir, remove() of a
    QTemporaryDir, std::filesystem's remove and remove_all, unlink/unlinkat/rmdir and remove()
    of the C library; and a file changed in place: resize() of a file, setPermissions (static
    and on a file), std::filesystem::permissions, chmod/fchmodat
  - a call of the tree's own function that hands a path it is given, as it stands, to a
    removal (the system's, or another such function's): each caller names what goes
A type is followed through the tree's classes made from it and its other names (using,
typedef); a receiver whose type cannot be told counts as a file, but for a remove() or resize()
with arguments, which lists and strings have too. Making a folder (QDir::mkpath, mkdir) is not
a place: it replaces nothing and writes no file.

  check_file_writes.py [--list] [<checkout> [<allowed list>]]

Without --list: names every place that is neither the writer nor listed, and every listed one
that is not found, and exits 1 when there is any. --list prints every place found with what
it is (the writer, listed, or not listed).
"""
import bisect
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKOUT = os.path.abspath(os.path.join(HERE, '..'))
ALLOWED = os.path.join(HERE, 'file_writes_allowed.txt')

# The one writer, in its two libraries.
WRITERS = {'core/common/atomicfile.cpp', 'kit/common/kitfile.cpp'}

SOURCE_SUFFIXES = ('.c', '.cc', '.cpp', '.cxx', '.h', '.hh', '.hpp', '.hxx', '.inl', '.mm')

FILE_TYPES = {'QFile', 'QSaveFile', 'QTemporaryFile', 'QFileDevice'}
# Devices that are no file named by a path.
OTHER_DEVICES = {'QBuffer', 'QSerialPort', 'QAbstractSocket', 'QTcpSocket', 'QUdpSocket', 'QSslSocket',
                 'QLocalSocket', 'QProcess', 'QNetworkReply', 'QDataStream', 'QTextStream'}
IMAGE_TYPES = {'QImage', 'QPixmap', 'QPicture', 'QBitmap'}
# Made only to write a file.
WRITING_TYPES = ['QSaveFile', 'QTemporaryFile', 'QLockFile', 'std::ofstream', 'std::fstream', 'std::filebuf',
                 'std::basic_ofstream', 'std::basic_fstream', 'std::basic_filebuf', 'std::wofstream',
                 'std::wfstream', 'ofstream', 'fstream', 'QPdfWriter', 'QTextDocumentWriter']
WRAPPERS = {'std::unique_ptr', 'std::shared_ptr', 'QScopedPointer', 'QSharedPointer', 'QPointer',
            'std::optional', 'unique_ptr', 'shared_ptr', 'optional'}
NOT_TYPES = {'return', 'else', 'new', 'delete', 'case', 'throw', 'goto', 'sizeof', 'typedef', 'using',
             'co_return', 'co_yield', 'if', 'while', 'for', 'switch', 'do', 'not', 'and', 'or', 'emit',
             'Q_EMIT', 'const', 'static', 'auto'}

WRITE_MODES = re.compile(r'\b(?:WriteOnly|ReadWrite|Append|Truncate|NewOnly)\b')
READ_MODE = re.compile(r'\bReadOnly\b')
POSIX_WRITE = re.compile(r'\bO_(?:WRONLY|RDWR|CREAT|TRUNC|APPEND)\b')
# What a removal or a change in place is called, by the call.
REMOVALS = {'remove': 'a file removed', 'remove_all': 'a folder removed', 'unlink': 'a file removed',
            'unlinkat': 'a file removed', 'moveToTrash': 'a file moved to the trash',
            'removeRecursively': 'a folder removed', 'rmdir': 'a folder removed', 'rmpath': 'a folder removed',
            'resize': 'a file resized', 'setPermissions': 'permissions changed', 'permissions': 'permissions changed',
            'chmod': 'permissions changed', 'fchmodat': 'permissions changed'}
# What a removal or a change in place is called in what the check says.
REMOVED = set(REMOVALS.values())
# What is followed through the tree's functions that pass a path on.
FOLLOWED = {'a file removed', 'a folder removed', 'a file moved to the trash'}
CONTROL = {'if', 'for', 'while', 'switch', 'catch', 'return', 'sizeof', 'decltype', 'alignof', 'defined',
           'Q_FOREACH', 'foreach', 'forever'}
QUALIFIED = re.compile(r'\s*::')
BASE_CLAUSE = re.compile(r'\b(?:public|protected|private|virtual)\s*$')


class Source:
    """One file: its text with comments blanked and string literals emptied (same length, same
    lines), the same with the literals as written (to show a place), the literals themselves by
    where they start."""

    def __init__(self, rel, text):
        self.rel = rel
        self.text = text
        self.code, self.shown, self.literals = mask(text)
        self.lines = [m.start() for m in re.finditer(r'\n', text)]
        self.classes = class_bodies(self.code)

    def line(self, at):
        return bisect.bisect_left(self.lines, at) + 1

    def literal_at(self, at):
        """The string literal whose opening quote is at `at` or after blanks, else None."""
        while at < len(self.code) and self.code[at].isspace():
            at += 1
        for prefix in ('u8R', 'uR', 'UR', 'LR', 'R', 'u8', 'u', 'U', 'L'):
            if self.code.startswith(prefix + '"', at):
                at += len(prefix)
                break
        return self.literals.get(at)


TOKENS = re.compile(r'//|/\*|(?:u8|[uUL])?R"|"|\'|^[ \t]*#[ \t]*include\b', re.M)
NOT_NEWLINE = re.compile(r'[^\n]')


def mask(text):
    code, shown, literals = [], [], {}
    done = 0  # text before this is in code and shown

    def keep(upto):
        nonlocal done
        code.append(text[done:upto])
        shown.append(text[done:upto])
        done = upto

    def blank(upto, literal=False):
        nonlocal done
        blanked = NOT_NEWLINE.sub(' ', text[done:upto])
        code.append(blanked)
        shown.append(text[done:upto] if literal else blanked)
        done = upto

    n, i = len(text), 0
    while True:
        m = TOKENS.search(text, i)
        if not m:
            break
        token, start = m.group(0), m.start()
        if token == '//' or token.lstrip().startswith('#'):
            # A comment, or an #include line, which names a header and writes nothing.
            end = text.find('\n', start)
            end = n if end < 0 else end
            keep(start)
            blank(end)
            i = end
        elif token == '/*':
            end = text.find('*/', start + 2)
            end = n if end < 0 else end + 2
            keep(start)
            blank(end)
            i = end
        elif token.endswith('R"'):
            if start > 0 and (text[start - 1].isalnum() or text[start - 1] == '_'):
                i = m.end() - 1  # the end of a name, then an ordinary string
                continue
            delimiter = re.match(r'([^()\\ \n]{0,16})\(', text[m.end():])
            if not delimiter:
                i = m.end()
                continue
            opened = m.end() + delimiter.end()
            close = ')' + delimiter.group(1) + '"'
            end = text.find(close, opened)
            end = n if end < 0 else end
            literals[m.end() - 1] = text[opened:end]
            keep(m.end())
            blank(min(end + len(close) - 1, n), literal=True)
            i = min(end + len(close), n)
        else:
            before = text[max(0, start - 2):start]
            prefix = re.fullmatch(r'(?:^|[^\w])[uUL]|u8', before) or before in ('u', 'U', 'L')
            if token == "'" and before[-1:].isalnum() and not prefix:
                i = start + 1  # a digit separator: 1'000'000, 0xFF'FF
                continue
            j = start + 1
            while j < n and text[j] != token and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            j = min(j, n)
            if token == '"':
                literals[start] = text[start + 1:j]
            keep(start + 1)
            blank(j, literal=True)
            i = j + 1
    keep(n)
    return ''.join(code), ''.join(shown), literals


def class_bodies(code):
    """(name, bases, body start, body end) of every class or struct defined in the code."""
    found = []
    for m in re.finditer(r'\b(?:class|struct)\s+(?:\w+\s+)*?([A-Za-z_]\w*)\s*(?:final\s*)?(:[^;{}()]*)?\{', code):
        bases = re.findall(r'(?:public|protected|private)?\s*(?:virtual\s+)?((?:\w+::)*\w+)\s*(?:<[^{}]*>)?\s*(?:,|$)',
                           (m.group(2) or ':')[1:].strip())
        bases = [b for b in bases if b not in ('public', 'protected', 'private', 'virtual')]
        start = m.end() - 1
        found.append((m.group(1), bases, start, matching(code, start)))
    return found


def matching(code, at):
    """Index just past the bracket that closes the one at `at`."""
    pairs = {'(': ')', '[': ']', '{': '}', '<': '>'}
    opening, closing = code[at], pairs[code[at]]
    depth = 0
    for k in range(at, len(code)):
        if code[k] == opening:
            depth += 1
        elif code[k] == closing:
            depth -= 1
            if depth == 0:
                return k + 1
    return len(code)


def opening(code, close_paren):
    """Index of the bracket that opens the one that closes at `close_paren`, else -1."""
    depth = 0
    for k in range(close_paren, -1, -1):
        if code[k] == ')':
            depth += 1
        elif code[k] == '(':
            depth -= 1
            if depth == 0:
                return k
    return -1


def arguments(code, open_paren):
    """Just past the closing bracket, the text between the brackets, and the arguments split
    at the top level as (where, text)."""
    end = matching(code, open_paren)
    inner = code[open_paren + 1:end - 1]
    parts, depth, last = [], 0, 0
    for k, ch in enumerate(inner + ','):
        if ch in '([{':
            depth += 1
        elif ch in ')]}':
            depth -= 1
        elif ch == ',' and depth <= 0:
            piece = inner[last:k]
            lead = len(piece) - len(piece.lstrip())
            parts.append((open_paren + 1 + last + lead, piece.strip()))
            last = k + 1
    if len(parts) == 1 and not parts[0][1]:
        parts = []
    return end, inner, parts


def receiver(code, dot):
    """Where the expression before the member access at `dot` ('.' or '->') starts, and its text."""
    k = dot
    while True:
        while k > 0 and code[k - 1].isspace():
            k -= 1
        if k > 0 and code[k - 1] in ')]':
            depth, j = 0, k - 1
            while j >= 0:
                if code[j] in ')]':
                    depth += 1
                elif code[j] in '([':
                    depth -= 1
                    if depth == 0:
                        break
                j -= 1
            k = max(j, 0)
            continue
        j = k
        while j > 0 and (code[j - 1].isalnum() or code[j - 1] == '_'):
            j -= 1
        if j == k:
            break
        k = j
        m = k
        while m > 0 and code[m - 1].isspace():
            m -= 1
        if code[max(m - 1, 0):m] == '.' or code[max(m - 2, 0):m] in ('->', '::'):
            k = m - (1 if code[m - 1] == '.' else 2)
            continue
        break
    return k, code[k:dot].strip()


class Tree:
    """What the sources declare together: their classes and what each is made from."""

    def __init__(self, sources):
        self.sources = {s.rel: s for s in sources}
        self.bases = {}
        for s in sources:
            for name, bases, _, _ in s.classes:
                self.bases.setdefault(name, bases)
            # Another name for a type is that type.
            for m in re.finditer(r'\busing\s+(\w+)\s*=\s*((?:\w+::)*\w+)\s*;|\btypedef\s+((?:\w+::)*\w+)\s+(\w+)\s*;', s.code):
                alias, target = (m.group(1), m.group(2)) if m.group(1) else (m.group(4), m.group(3))
                self.bases.setdefault(alias, [target])
        self._removers = None
        self.bodies = {}
        self.removals = {}
        # The tree's other names for a file or folder class, and the classes made from one.
        self.file_aliases = {name for name in self.bases if self.kind(name) in FILE_TYPES | {'QDir'}} - FILE_TYPES
        # Classes made from one that exists to write a file are such classes too.
        self.writing = set(WRITING_TYPES)
        grew = True
        while grew:
            grew = False
            for name, bases in self.bases.items():
                if name not in self.writing and any(plain(b) in self.writing for b in bases):
                    self.writing.add(name)
                    grew = True

    def removers(self):
        """(class or None, name) -> (what it does, which arguments it removes) of each function of
        the tree (but the writer) that hands one of its parameters, as it stands, to a call that
        removes what that path names: the system's call, or one of another such function."""
        if self._removers is not None:
            return self._removers
        self._removers = {}
        sources = [s for rel, s in sorted(self.sources.items()) if rel not in WRITERS]
        pending = [(s, at, end, what, removed_by_system(s.code, at, end)) for s in sources
                   for at, end, what in removal_sites(self, s) if what in FOLLOWED]
        while pending:
            source, at, end, what, removed = pending.pop(0)
            if removed is None:
                continue
            for owner, name, names in enclosing_functions(self, source, at):
                if removed in names:
                    key = (owner, name)
                    index = names.index(removed)
                    known = self._removers.setdefault(key, (what, set()))[1]
                    if index not in known:
                        known.add(index)
                        for s in sources:
                            for a, e, args in remover_calls(self, s, owner, name):
                                pending.append((s, a, e, what, plain_name(args[index]) if index < len(args) else None))
                    break
        return self._removers

    def is_a(self, type_name, owner):
        """Whether the type is the class or one made from it."""
        seen = set()
        name = plain(type_name)
        while name and name not in seen:
            if name == owner:
                return True
            seen.add(name)
            bases = self.bases.get(name)
            if not bases:
                return False
            name = plain(bases[0])
        return False

    def kind(self, type_name):
        """What a type finally is: a Qt class of the sets above, 'device' for a device of the
        tree's own, or the name itself."""
        seen = set()
        name = plain(type_name)
        while name and name not in seen:
            seen.add(name)
            if name in FILE_TYPES or name in OTHER_DEVICES or name in IMAGE_TYPES or name == 'QDir':
                return name
            bases = self.bases.get(name)
            if not bases:
                return name
            if any(plain(b) == 'QIODevice' for b in bases):
                return 'device'
            name = plain(bases[0])
        return name

    def headers_of(self, source):
        found = []
        stem = re.sub(r'(_\w+)?\.\w+$', '', source.rel)
        for candidate in (stem + '.h', re.sub(r'\.\w+$', '.h', source.rel)):
            if candidate in self.sources and candidate != source.rel and candidate not in found:
                found.append(candidate)
        for m in re.finditer(r'#\s*include\s*"([^"]+)"', source.text):
            for candidate in (m.group(1), os.path.normpath(os.path.join(os.path.dirname(source.rel), m.group(1)))):
                if candidate in self.sources and candidate not in found:
                    found.append(candidate)
        return [self.sources[c] for c in found]

    def declared(self, source, name, at):
        """The type name is declared with, nearest before `at` in the file, else in its headers."""
        best = None
        found = declarations(source.code, name)
        for m in found:
            if m[0] < at:
                best = m[1]
        if best:
            return best
        if found:
            return found[0][1]  # a member declared further down its class
        for header in self.headers_of(source):
            for _, t in declarations(header.code, name):
                return t
        return None

    def type_of(self, source, expr, at):
        """The type of a receiver expression, or None when it cannot be told."""
        expr = expr.strip()
        made = re.match(r'(?:\w+::)*([A-Z]\w*)\s*(?=[({])', expr)
        if made and matching(expr, made.end()) == len(expr):
            return made.group(1)  # a temporary: QFile(path)
        if not expr or expr[-1] in ')]':
            return None
        last = re.split(r'\.|->|::', expr)[-1].strip()
        if last == 'this':
            return self.enclosing_class(source, at)
        return self.declared(source, last, at)

    def enclosing_class(self, source, at):
        inner = None
        for name, _, start, end in source.classes:
            if start < at < end and (inner is None or start > inner[1]):
                inner = (name, start)
        if inner:
            return inner[0]
        # A member defined outside its class: the qualifier of the function around it.
        before = source.code[:at]
        for m in reversed(list(re.finditer(r'\b(\w+)::~?\w+\s*\([^;{}]*\)\s*(?:const\s*)?(?:noexcept\s*)?\{', before))):
            if matching(source.code, m.end() - 1) > at:
                return m.group(1)
        return None


def plain(type_name):
    """A type without const, references, pointers and the smart pointers around it."""
    t = re.sub(r'\b(?:const|volatile|mutable|static)\b', '', type_name or '').strip()
    t = t.rstrip('*& ').strip()
    m = re.fullmatch(r'((?:\w+::)*\w+)\s*<\s*(.*)\s*>', t, re.S)
    if m and m.group(1) in WRAPPERS:
        return plain(m.group(2).split(',')[0])
    return re.sub(r'\s*<.*', '', t, flags=re.S)


def declarations(code, name):
    """(where, type) of each declaration of name in the code."""
    found = []
    n = re.escape(name)
    typed = re.compile(r'(?:^|(?<=[;{}(,:]))\s*(?:(?:const|static|mutable|inline|constexpr|thread_local)\s+)*'
                       r'((?:\w+::)*\w+(?:\s*<[^;{}()]*>)?)\s*(?:const\s*)?[*&\s]+(?:const\s+)?' + n +
                       r'\s*(?=[;,=({)\[])', re.M)
    for m in typed.finditer(code):
        t = m.group(1)
        if t.split('<')[0].strip() in NOT_TYPES or re.fullmatch(r'\d+', t):
            continue
        found.append((m.start(1), t))
    made = re.compile(r'\bauto\s*[*&]?\s*' + n + r'\s*=\s*(?:std::make_(?:unique|shared)\s*<\s*((?:\w+::)*\w+)'
                      r'|new\s+((?:\w+::)*\w+)|((?:\w+::)*[A-Z]\w*)\s*[({])')
    for m in made.finditer(code):
        found.append((m.start(), m.group(1) or m.group(2) or m.group(3)))
    found.sort()
    return found


class Site:
    def __init__(self, source, at, end, what):
        self.rel = source.rel
        self.line = source.line(at)
        self.text = ' '.join(source.shown[at:end].split())
        self.what = what

    def __str__(self):
        return f"{self.rel}:{self.line}: {self.what}: {self.text}"


def memory_device(tree, source, arg, at):
    """Whether the argument is a buffer in memory or a device of the tree's own."""
    name = arg[1:].strip() if arg.startswith('&') else arg
    if not re.fullmatch(r'[A-Za-z_][\w.>-]*', name):
        return False
    t = tree.type_of(source, name, at)
    return t is not None and tree.kind(t) in ('QBuffer', 'device')


def qualified_by_other(code, at):
    """Whether the name at `at` is a member of some class or namespace other than std (a
    definition such as Link::open, a call such as Foo::rename)."""
    before = code[max(0, at - 200):at].rstrip()
    if not before.endswith('::'):
        return False
    return not re.search(r'(?:^|[^\w])std\s*::$', before) and re.search(r'\w\s*::$', before) is not None


def declared_here(code, at):
    """Whether the name at `at` is what a declaration names (`CanLink link(...)`, `Foo *open(`),
    not a call of the C library's function."""
    before = code[max(0, at - 200):at]
    word = re.search(r'(\w+)\s*[*&]*\s*$', before)
    return word is not None and word.group(1) not in ('return', 'co_return', 'throw', 'else', 'case', 'and', 'or',
                                                       'not')


def having(code, *words):
    """Whether the code holds any of the words: a pattern is looked for only where it can be."""
    return any(w in code for w in words)


def find_sites(tree, source):
    code = source.code
    sites = []

    def add(at, end, what):
        sites.append(Site(source, at, end, what))

    # Member calls: open, save, copy, rename, link, setFileName.
    for m in re.finditer(r'(\.|->)\s*(open|save|copy|rename|link|setFileName)\s*\(', code):
        dot, method = m.start(1), m.group(2)
        end, inner, args = arguments(code, m.end() - 1)
        begin, expr = receiver(code, dot)
        t = tree.type_of(source, expr, dot)
        kind = tree.kind(t) if t else None
        writes = WRITE_MODES.search(inner) is not None
        if method == 'open':
            if kind in FILE_TYPES:
                if writes or not READ_MODE.search(inner):
                    add(begin, end, 'a file opened for writing')
            elif kind not in OTHER_DEVICES and kind != 'device' and writes:
                add(begin, end, 'a device of unknown kind opened for writing')
        elif method == 'save':
            if args and (kind in IMAGE_TYPES or kind is None) and not memory_device(tree, source, args[0][1], dot):
                add(begin, end, 'a picture saved to a path')
        elif method == 'setFileName':
            if kind in ('QImageWriter', 'QPrinter', 'QSvgGenerator', 'QPdfWriter', 'QTextDocumentWriter'):
                add(begin, end, f'a {kind} given a file name')
        elif args and (kind in FILE_TYPES or kind == 'QDir' or (kind is None and method != 'copy')):
            add(begin, end, f'a file {method}')

    # A bare open() in a class's own member: the class is the device.
    for m in having(code, 'open') and re.finditer(r'(?<![\w.>:])open\s*\(', code) or ():
        end, inner, _ = arguments(code, m.end() - 1)
        if POSIX_WRITE.search(inner) or not WRITE_MODES.search(inner):
            continue
        t = tree.enclosing_class(source, m.start())
        kind = tree.kind(t) if t else None
        if kind not in OTHER_DEVICES and kind != 'device':
            add(m.start(), end, 'a file opened for writing')

    # Static and qualified calls.
    for m in having(code, '::') and re.finditer(r'\b(QFile|QFileDevice|QSaveFile|QTemporaryFile)\s*::\s*(copy|rename|link|resize|createNativeFile)\s*\(', code) or ():
        end, _, args = arguments(code, m.end() - 1)
        if args:
            add(m.start(), end, f'a file {m.group(2)}')
    for m in having(code, 'open') and re.finditer(r'\b(QFile|QFileDevice|QSaveFile|QTemporaryFile|QIODevice)\s*::\s*open\s*\(', code) or ():
        end, inner, _ = arguments(code, m.end() - 1)
        if WRITE_MODES.search(inner) or (m.group(1) in FILE_TYPES and not READ_MODE.search(inner)):
            add(m.start(), end, 'a file opened for writing')
    for m in having(code, 'setPath') and re.finditer(r'\bQSettings\s*::\s*setPath\s*\(', code) or ():
        add(m.start(), arguments(code, m.end() - 1)[0], 'settings pointed at a folder')

    # What exists only to write a file, made in any way.
    for t in sorted(tree.writing):
        if t.split('::')[-1] not in code:
            continue  # looked for only where the name is written at all: far quicker
        name = re.escape(t)
        made = [r'(?<![\w:<])' + name + r'\s+[A-Za-z_]\w*\s*(?=[({;=])',
                r'(?<![\w:<])' + name + r'\s*(?=[({])',
                r'\bnew\s+' + name + r'\b',
                r'\bmake_(?:unique|shared)\s*<\s*' + name + r'\s*>']
        for form in made:
            for m in re.finditer(form, code):
                if QUALIFIED.match(code, m.end()) or BASE_CLAUSE.search(code[max(0, m.start() - 40):m.start()]):
                    continue
                add(m.start(), statement_end(code, m.end()), f'a {t} made')
        for m in re.finditer(r'\b(?:class|struct)\s+\w+\s*(?:final\s*)?:[^;{()]*\b' + name + r'\b(?=[^;{()]*\{)', code):
            add(m.start(), m.end(), f'a {t} made')

    # Settings on a file or a name chosen here.
    for m in () if 'QSettings' not in code else re.finditer(r'(?<![\w:<])(?:new\s+)?QSettings(?:\s+[A-Za-z_]\w*)?\s*[({]'
                         r'|\bmake_(?:unique|shared)\s*<\s*QSettings\s*>\s*\(', code):
        end, _, args = arguments(code, m.end() - 1)
        if args:
            add(m.start(), end, 'settings on a file')

    # Image writers on a path, output files of other writers.
    for m in () if 'QImageWriter' not in code else re.finditer(r'(?<![\w:<])(?:new\s+)?QImageWriter(?:\s+[A-Za-z_]\w*)?\s*[({]'
                         r'|\bmake_(?:unique|shared)\s*<\s*QImageWriter\s*>\s*\(', code):
        end, _, args = arguments(code, m.end() - 1)
        if args and not memory_device(tree, source, args[0][1], m.start()):
            add(m.start(), end, 'a picture written to a path')
    for m in having(code, 'set') and re.finditer(r'\b(setOutputFileName|setStandardOutputFile|setStandardErrorFile|setDatabaseName|setCacheDirectory)\s*\(', code) or ():
        if qualified_by_other(code, m.start()):
            continue
        end, _, args = arguments(code, m.end() - 1)
        if args and not re.fullmatch(r'QProcess\s*::\s*nullDevice\s*\(\s*\)', args[0][1]):
            add(m.start(), end, 'output sent to a file')

    # The C library and the system.
    for m in having(code, 'open') and re.finditer(r'(?<![\w.>])(?:std\s*::\s*|::\s*)?(fopen|fopen64|freopen|_wfopen)\s*\(', code) or ():
        if qualified_by_other(code, m.start()) or declared_here(code, m.start()):
            continue
        end, _, args = arguments(code, m.end() - 1)
        mode = source.literal_at(args[1][0]) if len(args) > 1 else None
        if mode is None or re.search(r'[wa+]', mode):
            add(m.start(), end, 'a file opened for writing')
    for m in having(code, 'O_') and re.finditer(r'(?<![\w.>])(?:::\s*)?(open|open64|openat|openat64)\s*\(', code) or ():
        if qualified_by_other(code, m.start()) or declared_here(code, m.start()):
            continue
        end, inner, _ = arguments(code, m.end() - 1)
        if POSIX_WRITE.search(inner):
            add(m.start(), end, 'a file opened for writing')
    for m in having(code, 'mk', 'creat', 'tmpfile') and re.finditer(r'(?<![\w.>])(?:::\s*)?(creat|creat64|mkstemp|mkostemp|mkstemps|mkostemps|tmpfile|tmpfile64)\s*\(', code) or ():
        if qualified_by_other(code, m.start()) or declared_here(code, m.start()):
            continue
        add(m.start(), arguments(code, m.end() - 1)[0], 'a file created')
    for m in having(code, 'rename', 'link', 'truncate') and re.finditer(r'(?<![\w.>])(?:std\s*::\s*|::\s*)?(rename|renameat|renameat2|link|linkat|symlink|symlinkat|truncate)\s*\(', code) or ():
        if qualified_by_other(code, m.start()) or declared_here(code, m.start()):
            continue
        end, _, args = arguments(code, m.end() - 1)
        if len(args) >= 2:
            add(m.start(), end, f'a file {m.group(1)}')
    for m in having(code, '::') and re.finditer(r'\b(?:std\s*::\s*)?(?:filesystem|fs)\s*::\s*(rename|copy|copy_file|copy_symlink|create_symlink|'
                         r'create_hard_link|create_directory_symlink|resize_file)\s*\(', code) or ():
        add(m.start(), arguments(code, m.end() - 1)[0], f'a file {m.group(1)}')

    # Removals, and a file's size or permissions changed in place, by the system's calls and by
    # the tree's own functions that pass a path they are given on to one.
    for at, end, what in removal_sites(tree, source):
        add(at, end, what)
    for (owner, name), (what, _) in sorted(tree.removers().items(), key=lambda r: (r[0][0] or '', r[0][1])):
        for at, end, _ in remover_calls(tree, source, owner, name):
            add(at, end, f'{what} through {name}')
            REMOVED.add(f'{what} through {name}')
    return sites


def removal_sites(tree, source):
    """(start, end, what) of each call that removes a file or a folder by its path, moves it to
    the trash, or changes its size or permissions in place."""
    if source.rel in tree.removals:
        return tree.removals[source.rel]
    code = source.code
    found = []
    # Where no file or folder class is named, in the source or its headers, a remove() or a
    # resize() with arguments is a list's or a string's: its receiver is not looked up.
    near = code + ''.join(h.code for h in tree.headers_of(source))
    files_named = any(t in near for t in FILE_TYPES | {'QDir', 'QTemporaryDir'} | tree.file_aliases)
    for m in having(code, 'remove', 'rmdir', 'rmpath', 'moveToTrash', 'resize', 'setPermissions') and re.finditer(
            r'(\.|->)\s*(remove|removeRecursively|rmdir|rmpath|moveToTrash|resize|setPermissions)\s*\(', code) or ():
        dot, method = m.start(1), m.group(2)
        end, _, args = arguments(code, m.end() - 1)
        if method in ('remove', 'resize') and args and not files_named:
            continue
        begin, expr = receiver(code, dot)
        t = tree.type_of(source, expr, dot)
        kind = tree.kind(t) if t else None
        if method == 'resize':
            # Lists and strings are resized too: only a file counts.
            counted = kind in FILE_TYPES and bool(args)
        elif method == 'remove':
            # Lists, strings and maps remove what they hold: a file removes itself, a folder
            # what it is given, and a remove() of no arguments is a file's.
            counted = kind in FILE_TYPES or (kind == 'QDir' and bool(args)) or (kind in (None, 'QTemporaryDir') and not args)
        else:
            counted = kind in FILE_TYPES or kind == 'QDir' or kind is None
        if counted:
            found.append((begin, end, 'a folder removed' if kind == 'QTemporaryDir' else REMOVALS[method]))
    for m in having(code, '::') and re.finditer(r'\b(QFile|QFileDevice|QSaveFile|QTemporaryFile|QDir)\s*::\s*'
                                               r'(remove|removeRecursively|rmdir|rmpath|moveToTrash|setPermissions)\s*\(', code) or ():
        found.append((m.start(), arguments(code, m.end() - 1)[0], REMOVALS[m.group(2)]))
    for m in having(code, '::') and re.finditer(r'\b(?:std\s*::\s*)?(?:filesystem|fs)\s*::\s*(remove|remove_all|permissions)\s*\(', code) or ():
        found.append((m.start(), arguments(code, m.end() - 1)[0], REMOVALS[m.group(1)]))
    for m in having(code, 'unlink', 'rmdir', 'remove', 'chmod') and re.finditer(
            r'(?<![\w.>])(?:std\s*::\s*|::\s*)?(unlink|unlinkat|rmdir|remove|chmod|fchmodat)\s*\(', code) or ():
        if qualified_by_other(code, m.start()) or declared_here(code, m.start()):
            continue
        end, _, args = arguments(code, m.end() - 1)
        # std::remove(first, last, value) is the algorithm; the C library's takes a path.
        if m.group(1) == 'remove' and len(args) != 1:
            continue
        if args:
            found.append((m.start(), end, REMOVALS[m.group(1)]))
    return found


def plain_name(text):
    """The variable an argument is, or None for anything else."""
    text = text.lstrip('&*').strip()
    return text if re.fullmatch(r'[A-Za-z_]\w*', text) else None


def removed_by_system(code, at, end):
    """The variable that names what the system's call from `at` to `end` removes: the one a
    temporary it is made on is given (QDir(path).removeRecursively()), else its first
    argument; None when that is no plain variable."""
    made = re.match(r'\s*(?:\w+\s*::\s*)*[A-Z]\w*\s*\(', code[at:end])
    if made:
        opened = at + made.end() - 1
        closed, inner, parts = arguments(code, opened)
        if parts and closed < end and re.match(r'\s*(?:\.|->)', code[closed:end]):
            return plain_name(parts[0][1]) if len(parts) == 1 else None
    k = opening(code, end - 1)
    parts = arguments(code, k)[2] if k >= at else []
    return plain_name(parts[0][1]) if parts else None


def enclosing_functions(tree, source, at):
    """(class or None, name, parameter names) of each named function whose body holds `at`,
    the innermost first; a lambda's body is looked through to the function around it."""
    bodies = tree.bodies.get(source.rel)
    if bodies is None:
        bodies = []
        code = source.code
        for m in re.finditer(r'\)\s*(?:(?:const|override|final|noexcept|mutable)\b\s*)*(?:->[^;{}()]*)?\{', code):
            k = opening(code, m.start())
            named = re.search(r'(?:(\w+)\s*::\s*)?(~?[A-Za-z_]\w*)\s*$', code[max(0, k - 200):k]) if k >= 0 else None
            if not named or named.group(2) in CONTROL:
                continue
            names = []
            for _, text in arguments(code, k)[2]:
                words = re.findall(r'\w+', text.split('=')[0])
                names.append(words[-1] if len(words) >= 2 and words[-1] != 'const' else None)
            start = m.end() - 1
            owner = named.group(1)
            if owner is None:
                around = [c for c in source.classes if c[2] < start < c[3]]
                owner = max(around, key=lambda c: c[2])[0] if around else None
            bodies.append((start, matching(code, start), owner, named.group(2), names))
        tree.bodies[source.rel] = bodies
    inside = [b for b in bodies if b[0] < at < b[1]]
    return [(owner, name, names) for _, _, owner, name, names in sorted(inside, reverse=True)]


def remover_calls(tree, source, owner, name):
    """(start, end, arguments) of each call in the source of the function of that name (a member of the
    class `owner`, or a free one when it is None): not its declarations and definitions, nor a
    call of a function of that name of another class."""
    code = source.code
    if name not in code:
        return []
    calls = []
    for m in re.finditer(r'(?<![\w~])' + re.escape(name) + r'\s*\(', code):
        if declared_here(code, m.start()) or qualified_by_other(code, m.start()):
            continue
        end = matching(code, m.end() - 1)
        if re.match(r'\s*(?:(?:const|override|final|noexcept)\b\s*)*(?:\{|->|:(?!:))', code[end:end + 200]):
            continue
        begin = m.start()
        dot = re.search(r'(\.|->)\s*$', code[max(0, begin - 40):begin])
        if dot:
            if owner is None:
                continue
            begin, expr = receiver(code, max(0, begin - 40) + dot.start(1))
            t = tree.type_of(source, expr, begin)
            if t is not None and not tree.is_a(t, owner):
                continue
        elif owner is not None:
            around = tree.enclosing_class(source, m.start())
            if around is None or not tree.is_a(around, owner):
                continue
        calls.append((begin, end, [text for _, text in arguments(code, m.end() - 1)[2]]))
    return calls

def made_sites(source, types, what):
    """Each place of the source that makes an object of one of the types: `new T`,
    `make_unique<T>` or `make_shared<T>`, or an object `T name`, with or without a namespace;
    `what(T)` says what the place does."""
    code = source.code
    sites = []
    for t in sorted(types):
        if t not in code:
            continue
        name = r'(?:\w+::)*' + re.escape(t) + r'\b'
        forms = [r'\bnew\s+' + name,
                 r'\bmake_(?:unique|shared)\s*<\s*' + name + r'\s*>',
                 r'(?<![\w:<>.])' + name + r'\s+(?!override\b|final\b|const\b)[A-Za-z_]\w*\s*(?=[({;=\[])']
        for form in forms:
            for m in re.finditer(form, code):
                if QUALIFIED.match(code, m.end()):
                    continue
                before = code[max(0, m.start() - 40):m.start()]
                if re.search(r'\b(?:class|struct|friend|typedef|using|public|protected|private|virtual)\s+$', before):
                    continue
                sites.append(Site(source, m.start(), statement_end(code, m.end()), what(t)))
    return sites


def statement_end(code, at):
    """Just past the parentheses or braces that follow `at`, else `at`."""
    k = at
    while k < len(code) and code[k].isspace():
        k += 1
    if k < len(code) and code[k] in '({':
        return matching(code, k)
    return at


def dedupe(sites):
    seen, out = set(), []
    for s in sorted(sites, key=lambda s: (s.rel, s.line, s.text)):
        key = (s.rel, s.line, s.text)
        if key not in seen:
            seen.add(key)
            out.append(s)
    # A construction found by two forms (a temporary and a declaration) on one line is one place.
    kept = []
    for s in out:
        if kept and kept[-1].rel == s.rel and kept[-1].line == s.line and (s.text in kept[-1].text or kept[-1].text in s.text):
            if len(s.text) > len(kept[-1].text):
                kept[-1] = s
            continue
        kept.append(s)
    return kept


def read_sources(root):
    """Every C and C++ source of the checkout but those of tests/ and of build folders."""
    sources = []
    for current, dirs, files in os.walk(root):
        rel_dir = os.path.relpath(current, root)
        keep = []
        for d in sorted(dirs):
            path = os.path.join(current, d)
            top = rel_dir == '.'
            if d.startswith('.') or (top and (d == 'tests' or d.startswith('build') or d.endswith('-work'))) \
                    or os.path.exists(os.path.join(path, 'CMakeCache.txt')):
                continue
            keep.append(d)
        dirs[:] = keep
        for f in sorted(files):
            if f.endswith(SOURCE_SUFFIXES):
                path = os.path.join(current, f)
                with open(path, encoding='utf-8', errors='replace') as handle:
                    sources.append(Source(os.path.relpath(path, root).replace(os.sep, '/'), handle.read()))
    return sources


def scan(root):
    sources = read_sources(root)
    tree = Tree(sources)
    sites = []
    for s in sources:
        sites += find_sites(tree, s)
    return dedupe(sites)


def listed_lines(path):
    """(number, line) of each line of a list that is neither blank nor a comment; none when
    there is no list."""
    if not os.path.exists(path):
        return
    with open(path, encoding='utf-8') as handle:
        for number, line in enumerate(handle, 1):
            if line.strip() and not line.lstrip().startswith('#'):
                yield number, line


def read_allowed(path):
    """(file, text, reason, line) of each listed place: a line `<file>: <text>`, then its
    reason on the lines indented below it."""
    entries = []
    for number, line in listed_lines(path):
        if line[0].isspace():
            if not entries:
                raise SystemExit(f"{path}:{number}: a reason with no place above it")
            entries[-1][2] = (entries[-1][2] + ' ' + line.strip()).strip()
            continue
        where, sep, text = line.partition(': ')
        if not sep:
            raise SystemExit(f"{path}:{number}: expected `<file>: <text of the place>`")
        entries.append([where.strip(), ' '.join(text.split()), '', number])
    for where, text, reason, number in entries:
        if not reason:
            raise SystemExit(f"{path}:{number}: {where}: {text} has no reason")
    return entries


def judge(sites, entries, passes=lambda s: 'the writer' if s.rel in WRITERS else None):
    """(site, verdict, reason) per site, and the entries that match none. A site that `passes`
    gives a verdict for needs no entry."""
    left = list(entries)
    judged = []
    for s in sites:
        verdict = passes(s)
        if verdict:
            judged.append((s, verdict, ''))
            continue
        for e in left:
            if e[0] == s.rel and e[1] == s.text:
                left.remove(e)
                judged.append((s, 'listed', e[2]))
                break
        else:
            judged.append((s, 'not listed', ''))
    return judged, left


def print_judged(judged):
    """What --list prints: each place with its verdict, and the reason it is listed."""
    for s, verdict, reason in judged:
        print(f"{s}  [{verdict}{': ' + reason if reason else ''}]")


def arguments_of(argv, default_list, usage):
    """(--list given, the checkout, the list) of `[--list] [<checkout> [<list>]]`, or None after
    printing the usage for anything else."""
    listing = '--list' in argv
    rest = [a for a in argv if a != '--list']
    if len(rest) > 2 or any(a.startswith('-') for a in rest):
        print(usage, file=sys.stderr)
        return None
    root = os.path.abspath(rest[0]) if rest else CHECKOUT
    listed = os.path.abspath(rest[1]) if len(rest) > 1 else default_list
    return listing, root, listed


def main(argv):
    given = arguments_of(argv, ALLOWED, __doc__)
    if given is None:
        return 2
    listing, root, allowed = given
    judged, stale = judge(scan(root), read_allowed(allowed))
    if listing:
        print_judged(judged)
        return 0
    problems = 0
    for s, verdict, _ in judged:
        if verdict == 'not listed':
            problems += 1
            print(f"{s}: " + ("removes or changes a file by its path, and is not listed" if s.what in REMOVED
                              else "writes by its path without the one writer"))
    for where, text, _, number in stale:
        problems += 1
        print(f"{os.path.relpath(allowed, root)}:{number}: {where}: {text}: listed but not found")
    if problems:
        print(f"{problems} places; write through writeFileAtomically (core) or writeKitFileAtomically (kit), "
              "or list the place with its reason in " + os.path.relpath(allowed, root), file=sys.stderr)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
