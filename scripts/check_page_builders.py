#!/usr/bin/env python3
"""Every path that makes widgets from a project goes through the paced build and the memory estimate.

The builders are the functions that make the canvas items of the design page or the widgets of
a running page from a project's widget objects (the table BUILDERS below). Made in one piece, a
page of thousands holds the window for many seconds with nothing to cancel; made without the
estimate, a page beyond the memory left ends the program with the user's unsaved work. So
every call of a builder, outside the builders themselves, passes a pace (what the long-task
box's proceed() answers) to a builder that checks the estimate, unless builder_calls_allowed.txt
beside this script lists it with its reason; a listed call that is gone fails too, so that the
list stays true.

What counts: the C and C++ sources of the programs and their libraries, that is every folder
of the checkout but tests/, bench/ and fuzz/ (which build pages to measure or check them),
skipping build folders.

A call is a builder's name followed by its arguments, after comments and the text inside
string literals are set aside. Which builder a name stands for is told by what it is called on
(the receiver before `->`, `.` or `::`, a leading `m_` and a trailing `()` dropped) or, for a
call on nothing, by the file it is in; a name the table knows called on something it cannot
tell is a finding of its own. A call passes a pace when the argument at the builder's pace
place is there and is not an empty one (`{}`, `nullptr`, a default-made pacer). A call is
inside a builder when the function definition that holds it is one of the builders': their own
callers are checked instead.

  check_page_builders.py [--list] [<checkout> [<allowed list>]]

Without --list: names every call that skips the pace or the estimate and is not listed, every
call it cannot tell, and every listed one that is not found, and exits 1 when there is any.
--list prints every call found with what it is.
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKOUT = os.path.abspath(os.path.join(HERE, '..'))
ALLOWED = os.path.join(HERE, 'builder_calls_allowed.txt')

SOURCE_SUFFIXES = ('.c', '.cc', '.cpp', '.cxx', '.h', '.hh', '.hpp', '.hxx', '.inl', '.mm')
SKIPPED_TOP = {'tests', 'bench', 'fuzz'}


class Builder:
    def __init__(self, name, pace, estimates):
        self.name = name              # Class::function
        self.pace = pace              # the place of the pace among the arguments; None: has none
        self.estimates = estimates    # checks the memory estimate itself


BUILDERS = {b.name: b for b in [
    Builder('CanvasItem::fromJson', 2, False),
    Builder('DesignScene::buildTrees', 2, False),
    Builder('DesignScene::loadProject', 3, True),
    Builder('DesignScene::restoreWidgets', 2, True),
    Builder('DesignScene::pasteWidgets', 3, True),
    Builder('WidgetClipboard::pasteWidgets', 4, True),
    Builder('DesignerPage::takeProject', 1, True),
    Builder('DesignerPage::loadProject', None, True),
    Builder('RuntimeSurface::loadPage', 2, True),
    Builder('RuntimeSurface::buildWidget', None, False),
]}

# For each name: the builder a receiver stands for (None: another class's function of that
# name, not a builder), and the builder a call on nothing stands for in files whose path starts
# with one of the prefixes.
NAMES = {
    'fromJson': {
        'receivers': {'CanvasItem': 'CanvasItem::fromJson', 'QJsonDocument': None, 'Project': None,
                      'QJsonValue': None},
        'bare': [('studio/designer/canvasitem', 'CanvasItem::fromJson')],
        'others': None,
    },
    'buildTrees': {
        'receivers': {},
        'bare': [('studio/designer/designscene', 'DesignScene::buildTrees')],
        'others': 'DesignScene::buildTrees',
    },
    'loadProject': {
        'receivers': {'scene': 'DesignScene::loadProject', 'designScene': 'DesignScene::loadProject',
                      'DesignScene': 'DesignScene::loadProject', 'page': 'DesignerPage::loadProject',
                      'designer': 'DesignerPage::loadProject', 'DesignerPage': 'DesignerPage::loadProject',
                      'context': None, 'RuntimeContext': None},
        'bare': [('studio/designer/designscene', 'DesignScene::loadProject'),
                 ('studio/designer/designerpage', 'DesignerPage::loadProject'),
                 ('studio/designer/projectfiles', 'DesignerPage::loadProject')],
        'others': '?',
    },
    'restoreWidgets': {
        'receivers': {},
        'bare': [('studio/designer/designscene', 'DesignScene::restoreWidgets')],
        'others': 'DesignScene::restoreWidgets',
    },
    'pasteWidgets': {
        'receivers': {'scene': 'DesignScene::pasteWidgets', 'DesignScene': 'DesignScene::pasteWidgets',
                      'clipboard': 'WidgetClipboard::pasteWidgets', 'WidgetClipboard': 'WidgetClipboard::pasteWidgets',
                      # The page's paste is the long task itself, with its box.
                      'page': None, 'designer': None, 'DesignerPage': None},
        'bare': [('studio/designer/designscene', 'DesignScene::pasteWidgets'),
                 ('studio/designer/widgetclipboard', 'WidgetClipboard::pasteWidgets')],
        'bare_none': ('studio/designer/designerpage',),
        'others': '?',
    },
    'takeProject': {
        'receivers': {},
        'bare': [('studio/designer/', 'DesignerPage::takeProject')],
        'others': 'DesignerPage::takeProject',
    },
    'loadPage': {
        'receivers': {},
        'bare': [('runtime/hmi/runtimesurface', 'RuntimeSurface::loadPage')],
        'others': 'RuntimeSurface::loadPage',
    },
    'buildWidget': {
        'receivers': {'surface': 'RuntimeSurface::buildWidget', 'RuntimeSurface': 'RuntimeSurface::buildWidget'},
        'bare': [('runtime/hmi/runtimesurface', 'RuntimeSurface::buildWidget')],
        'others': '?',
    },
}

CALL = re.compile(r'(?:(?P<receiver>[A-Za-z_]\w*)\s*(?:\(\s*\))?\s*(?P<op>->|\.|::)\s*)?(?<![\w.>:])?\b(?P<name>'
                  + '|'.join(NAMES) + r')\s*\(')
EMPTY_PACE = re.compile(r'^(?:\{\s*\}|nullptr|NULL|0|(?:[\w:]*BuildPacer|std::function\s*<.*>)\s*(?:\(\s*\)|\{\s*\}))$',
                        re.S)
DEFINITION = re.compile(r'^(?:[\w:<>,*&\s]+?[\s*&])?(?P<name>~?[A-Za-z_][\w]*(?:::~?[A-Za-z_]\w*)+)\s*\(')


def blank_comments_and_strings(text):
    """The text with comments blanked and the inside of string and character literals emptied,
    every newline kept, so that offsets and lines stay."""
    out = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
            out.append(' ' * (j - i))
            i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:j]))
            i = j
        elif c == 'R' and text.startswith('R"', i):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = text.find(')' + m.group(1) + '"', i)
            end = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""' + re.sub(r'[^\n]', ' ', text[i + 2:end]))
            i = end
        elif c in '"\'':
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            j = min(j + 1, n)
            out.append(c + ' ' * (j - i - 2) + c if j - i >= 2 else text[i:j])
            i = j
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def arguments(text, start):
    """The top-level arguments of the call whose '(' is at start, and where the call ends."""
    depth = 0
    args = []
    current = start + 1
    i = start
    while i < len(text):
        c = text[i]
        if c in '([{':
            depth += 1
        elif c in ')]}':
            depth -= 1
            if depth == 0:
                piece = text[current:i].strip()
                if piece or args:
                    args.append(piece)
                return args, i
        elif c == ',' and depth == 1:
            args.append(text[current:i].strip())
            current = i + 1
        i += 1
    return args, len(text)


def enclosing_function(lines, line_index):
    """The qualified name of the function definition that holds the line: the nearest line
    above it (or it) that starts at the left margin with a qualified name and its '('."""
    for k in range(line_index, -1, -1):
        line = lines[k]
        if not line or line[0] in ' \t#}/{' or line.rstrip().endswith(';'):
            continue
        m = DEFINITION.match(line)
        if m:
            return m.group('name')
        if re.match(r'^(?:namespace|class|struct)\b', line):
            return ''
    return ''


KEYWORDS_BEFORE_CALL = {'return', 'else', 'case', 'co_return', 'co_await', 'co_yield', 'do', 'throw', 'Q_EMIT',
                        'emit', 'not', 'and', 'or', 'delete', 'new', 'sizeof'}


def declares(before):
    """Whether what comes before the name makes it one declared or defined (a type before it),
    not one called."""
    before = before.rstrip()
    m = re.search(r'([A-Za-z_]\w*|[>*&])$', before)
    if not m:
        return False
    token = m.group(1)
    if token in ('*', '&'):
        rest = before[:-1].rstrip()
        return bool(re.search(r'(?:[A-Za-z_]\w*|>|\*|&)$', rest)) and not re.search(r'(?:&&|\|\||[=(,!?:])\s*\w*$', rest)
    if token == '>':
        return not before.endswith('->')
    return token not in KEYWORDS_BEFORE_CALL


def resolve(rel, name, receiver, op):
    rule = NAMES[name]
    if receiver is None:
        for prefix in rule.get('bare_none', ()):
            if rel.startswith(prefix):
                return None
        for prefix, builder in rule['bare']:
            if rel.startswith(prefix):
                return builder
        return None
    key = receiver[2:] if receiver.startswith('m_') and len(receiver) > 2 else receiver
    for known, builder in rule['receivers'].items():
        if key == known or key.lower() == known.lower():
            return builder
    if op == '::':
        return None
    return rule['others']


class Call:
    def __init__(self, rel, line, caller, builder, args, text):
        self.rel = rel
        self.line = line
        self.caller = caller
        self.builder = builder
        self.args = args
        self.text = text

    def key(self):
        return '%s: %s -> %s' % (self.rel, self.caller or '(file scope)', self.builder)

    def problem(self):
        """Why the call fails the rule; empty when it keeps it."""
        if self.builder == '?':
            return 'a builder\'s name called on something the check cannot tell'
        if self.caller in BUILDERS:
            return ''
        builder = BUILDERS[self.builder]
        why = []
        if builder.pace is None or len(self.args) <= builder.pace or EMPTY_PACE.match(self.args[builder.pace]):
            why.append('no pace')
        if not builder.estimates:
            why.append('no memory estimate')
        return ' and '.join(why)


def source_files(root):
    for top in sorted(os.listdir(root)):
        path = os.path.join(root, top)
        if top.startswith('.') or top in SKIPPED_TOP or top.startswith('build'):
            continue
        if os.path.isfile(path):
            if top.endswith(SOURCE_SUFFIXES):
                yield top
            continue
        for folder, dirs, files in os.walk(path):
            dirs[:] = sorted(d for d in dirs if not d.startswith('.') and not d.startswith('build'))
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, '/')


def find_calls(root):
    calls = []
    for rel in source_files(root):
        with open(os.path.join(root, rel), encoding='utf-8', errors='replace') as f:
            raw = f.read()
        text = blank_comments_and_strings(raw)
        lines = text.split('\n')
        for m in CALL.finditer(text):
            name = m.group('name')
            first = m.start('receiver') if m.group('receiver') else m.start('name')
            if declares(text[:first]):
                continue
            builder = resolve(rel, name, m.group('receiver'), m.group('op'))
            if builder is None:
                continue
            line_index = text.count('\n', 0, m.start('name'))
            args, end = arguments(text, m.end() - 1)
            shown = re.sub(r'\s+', ' ', raw[m.start():end + 1])
            calls.append(Call(rel, line_index + 1, enclosing_function(lines, line_index), builder, args, shown))
    return calls


def read_allowed(path):
    """The listed calls, `<file>: <caller> -> <builder>`, each with its reason, in order."""
    entries = []
    if not os.path.exists(path):
        return entries
    with open(path, encoding='utf-8') as f:
        for raw in f:
            line = raw.rstrip('\n')
            if not line.strip() or line.startswith('#'):
                continue
            if line[0] in ' \t':
                if entries:
                    entries[-1][1].append(line.strip())
                continue
            entries.append([line.strip(), []])
    return entries


def run_check(argv, allowed, find, listed_line, failure_line, advice):
    """The command line of a check: [--list] [<checkout> [<allowed list>]]. The places found
    in the checkout (each with key() and problem(), empty when it keeps the rule) against the
    listed ones: with --list every place is printed, else each that fails and is not listed
    and each listed one not found, then the advice (%s the list); 1 on any."""
    listing = '--list' in argv
    args = [a for a in argv if a != '--list']
    root = os.path.abspath(args[0]) if args else CHECKOUT
    allowed_path = args[1] if len(args) > 1 else allowed
    unused = [entry[0] for entry in read_allowed(allowed_path)]
    failures = []
    for place in find(root):
        problem = place.problem()
        listed = place.key() in unused
        if listed:
            unused.remove(place.key())
        if listing:
            print(listed_line(place, 'keeps the rule' if not problem else ('listed' if listed else 'NOT LISTED'),
                              problem))
            continue
        if problem and not listed:
            failures.append(failure_line(place, problem))
    if listing:
        return 0
    for key in unused:
        failures.append('listed but not found: %s' % key)
    for failure in failures:
        print(failure)
    if failures:
        print('\n' + advice % os.path.relpath(allowed_path, root))
        return 1
    return 0


def main(argv):
    return run_check(
        argv, ALLOWED, find_calls,
        lambda call, state, problem: '%s:%d: %s -> %s: %s%s' % (
            call.rel, call.line, call.caller or '(file scope)', call.builder, state,
            ' (%s)' % problem if problem else ''),
        lambda call, problem: '%s:%d: %s calls %s with %s: %s' % (
            call.rel, call.line, call.caller or '(file scope)', call.builder, problem, call.text),
        'Each call above makes widgets from a project without the paced build or the memory '
        'estimate: pass the long task\'s pace to a builder that checks the estimate, or list it '
        'in %s with its reason.')


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
