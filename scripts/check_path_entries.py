#!/usr/bin/env python3
"""Every place where text becomes a path keeps one rule: the path's bytes, or a refusal.

A name whose bytes are not valid UTF-8 reaches the programs as text with replacement
characters: a file dialog's answer, the program's own folder as Qt gives it, the current
folder's text that Qt makes relative paths absolute from. That text names another file (a
twin named with the replacement characters themselves) or none, and what is read from or
written to it is not what the user chose. So each such place either compares the bytes or
refuses the name (core/common/pathtext.h), or hands the path to a function that does (the one
writer, the one reader of regular files, the project's loader: the table RULE below), in the
function that holds it and after it; or path_entries_allowed.txt beside this script lists it
with its reason (where the text goes on through another function to one that applies the
rule, for instance); a listed place that is gone fails too, so that the list stays true.

The places (ENTRIES below): a file dialog's answer (QFileDialog::get..., selectedFiles,
selectedUrls), the program's own path (applicationDirPath, applicationFilePath), the current
folder (QDir::currentPath, QDir::current, QDir() or QDir(".") made absolute, makeAbsolute,
getcwd), the program's own folders that come from its environment (QStandardPaths'
locations and its search of PATH, QDir::homePath and tempPath, a read of HOME, TMPDIR, PATH
or an XDG_ variable, a temporary file or folder made in the temporary folder by default), and
a dropped or pasted file's address (toLocalFile). A relative path itself comes into the
programs only as a word of the command line, whose check takes the current folder's bytes
too; a project's files are resolved from the project's own folder, which is where its file
was found.

What counts: the C and C++ sources of the programs and their libraries, as for the other
checks (check_page_builders.py), after comments and the text inside string literals are set
aside.

  check_path_entries.py [--list] [<checkout> [<allowed list>]]

Without --list: names every place that keeps no rule and is not listed, and every listed one
that is not found, and exits 1 when there is any. --list prints every place found with what
it is.
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from check_page_builders import blank_comments_and_strings, run_check, source_files  # noqa: E402

ALLOWED = os.path.join(HERE, 'path_entries_allowed.txt')

# What each place is, by the text that makes it one.
ENTRIES = [
    ('a file dialog\'s answer', re.compile(r'\bQFileDialog\s*::\s*get\w+\s*\(')),
    ('a file dialog\'s answer', re.compile(r'(?:\.|->)\s*selected(?:Files|Urls)\s*\(')),
    ('the program\'s own path', re.compile(r'\bapplication(?:DirPath|FilePath)\s*\(')),
    ('the current folder', re.compile(r'\bQDir\s*::\s*current(?:Path)?\s*\(')),
    ('the current folder', re.compile(r'\bQDir\s*(?:\(\s*(?:""|QStringLiteral\s*\(\s*""\s*\))?\s*\)|\{\s*\})\s*\.\s*'
                                      r'(?:absoluteFilePath|absolutePath|canonicalPath|filePath)\s*\(')),
    ('the current folder', re.compile(r'\bmakeAbsolute\s*\(')),
    ('the current folder', re.compile(r'(?:::|\b)getcwd\s*\(')),
    ('the program\'s own folders', re.compile(r'\bQStandardPaths\s*::\s*(?:writableLocation|standardLocations|locateAll|'
                                             r'locate|findExecutable)\s*\(')),
    ('the program\'s own folders', re.compile(r'\bQDir\s*::\s*(?:homePath|home|tempPath|temp)\s*\(')),
    ('the program\'s own folders', re.compile(r'\b(?:qgetenv|qEnvironmentVariable|getenv|secure_getenv)\s*\(\s*"')),
    ('the program\'s own folders', re.compile(r'\bQTemporary(?:File|Dir)\s*>\s*\(\s*\)'
                                             r'|\bnew\s+QTemporary(?:File|Dir)\s*(?:\(\s*\))?\s*;'
                                             r'|\bQTemporary(?:File|Dir)\s+\w+\s*(?:;|\{\s*\})')),
    ('a dropped file\'s address', re.compile(r'(?:\.|->)\s*toLocalFile\s*\(')),
]

# The variables the program's own folders come from; a read of another one is no such place.
FOLDER_VARIABLES = re.compile(r'(?:HOME|TMPDIR|PATH|XDG_\w+)"')

# The rule's own functions, and those that apply it to the path they are given (the one writer,
# the one reader of regular files, the project's loader, and the kit's twins of the rule, the
# writer and the reader): a function that calls one after the
# place keeps the rule for what the place gave.
RULE = re.compile(r'\b(?:checkPathText|checkPathBytes|checkCurrentFolder|runningProgramFolder|pathSurvivesText|'
                  r'checkEnvironmentPath|standardFolder|homeFolder|temporaryFolder|localFileOfUrl|'
                  r'writeFileAtomically|writeFileAtomicallyWith|readRegularFile|openRegularFile|loadProjectFile|'
                  r'loadProjectFileForEditing|kitPathNamesWhatItSays|writeKitFileAtomically|readRegularKitFile)\s*\(')

# The rule's own source: the places it reads are what it checks the others against.
RULE_SOURCES = ('core/common/pathtext.cpp', 'kit/common/kitfile.cpp')

FUNCTION = re.compile(r'^(?:[\w:<>,*&\s]+?[\s*&])?(?P<name>~?[A-Za-z_]\w*(?:::~?[A-Za-z_]\w*)*)\s*\(')


def enclosing(lines, line_index):
    """The name of the function definition that holds the line (qualified where it is written
    so), and the lines from the place to the function's end: from the nearest line above that
    starts at the left margin with a name and its '(', to the first closing brace at the left
    margin below."""
    name = ''
    for k in range(line_index, -1, -1):
        line = lines[k]
        if not line or line[0] in ' \t#}/{' or line.rstrip().endswith(';'):
            continue
        m = FUNCTION.match(line)
        if m and not re.match(r'^(?:namespace|class|struct|enum|using|typedef|template)\b', line):
            name = m.group('name')
            break
        if re.match(r'^(?:namespace|class|struct)\b', line):
            break
    end = line_index
    while end < len(lines) and not lines[end].startswith('}'):
        end += 1
    return name, '\n'.join(lines[line_index:end + 1])


class Entry:
    def __init__(self, rel, line, caller, kind, kept, text):
        self.rel = rel
        self.line = line
        self.caller = caller
        self.kind = kind
        self.kept = kept
        self.text = text

    def key(self):
        return '%s: %s -> %s' % (self.rel, self.caller or '(file scope)', self.kind)

    def problem(self):
        return '' if self.kept else 'no rule'


def find_entries(root):
    entries = []
    for rel in source_files(root):
        if rel in RULE_SOURCES:
            continue
        with open(os.path.join(root, rel), encoding='utf-8', errors='replace') as f:
            raw = f.read()
        text = blank_comments_and_strings(raw)
        lines = text.split('\n')
        raw_lines = raw.split('\n')
        found = []
        for kind, pattern in ENTRIES:
            for m in pattern.finditer(text):
                # The variable's name is inside the string the check set aside.
                if m.group(0).endswith('"') and not FOLDER_VARIABLES.match(raw, m.end()):
                    continue
                found.append((m.start(), kind, m.group(0)))
        for at, kind, what in sorted(found):
            line_index = text.count('\n', 0, at)
            caller, rest = enclosing(lines, line_index)
            # A member of a class made with its template by the constructor is no place.
            if not caller and what.startswith('QTemporary'):
                continue
            kept = bool(RULE.search(rest[at - text.rfind('\n', 0, at) - 1:]))
            entries.append(Entry(rel, line_index + 1, caller, kind, kept, raw_lines[line_index].strip()))
    return entries


def main(argv):
    return run_check(
        argv, ALLOWED, find_entries,
        lambda entry, state, problem: '%s:%d: %s -> %s: %s' % (
            entry.rel, entry.line, entry.caller or '(file scope)', entry.kind, state),
        lambda entry, problem: '%s:%d: %s takes %s as a path with no rule: %s' % (
            entry.rel, entry.line, entry.caller or '(file scope)', entry.kind, entry.text),
        'Each place above takes text for a path where a name that is not valid UTF-8 reads as another: '
        'compare its bytes or refuse it (core/common/pathtext.h) in that function, or list it in %s '
        'with its reason.')


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
