#!/usr/bin/env python3
"""Widgets of a running page take received messages through the relay of the cards they read.

The hub hands every message it receives to each receiver connected to its messageReceived
signal. A widget of the page connected there is called for every message of every card, so on
a page of many such widgets each reply costs as many calls as the page holds of them, and the
replies of many cards take the window. A page's widgets connect to
`RuntimeContext::messagesOf(<card>)` instead (runtime/hmi/runtimecontext_receive.cpp), which
hands each message only to the relay of its own card and to that of every card's. So each
connection to `CommHub::messageReceived` in the sources (but tests/) is either the relay's own
or listed in message_takers_allowed.txt beside this script, as a line `<file>: <reason>`. A
place that is not listed fails the check, and so does a listed file that has none.

What counts: the C and C++ sources of every folder of the checkout but tests/ and build
folders (read as the file writes check reads them: comments and string literals set aside),
each mention of `CommHub::messageReceived`.

Usage: check_message_takers.py [<checkout> [<list>]]
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from check_file_writes import listed_lines, read_sources  # noqa: E402  (the same sources, read the same way)

LISTED = os.path.join(HERE, 'message_takers_allowed.txt')
# The one place that takes the hub's messages for the page's widgets.
RELAY = 'runtime/hmi/runtimecontext_receive.cpp'
TAKER = re.compile(r'\bCommHub\s*::\s*messageReceived\b')


def places(root):
    """(file, line) of each mention of the hub's message signal outside the relay."""
    found = []
    for source in read_sources(root):
        if source.rel == RELAY:
            continue
        for match in TAKER.finditer(source.code):
            found.append((source.rel, source.line(match.start())))
    return sorted(found)


def read_listed(path):
    """{file: reason} of the list's lines `<file>: <reason>`."""
    listed = {}
    for number, line in listed_lines(path):
        rel, sep, reason = line.strip().partition(': ')
        if not sep or not reason.strip():
            raise SystemExit(f"{path}:{number}: expected `<file>: <reason>`")
        listed[rel] = reason.strip()
    return listed


def judge(found, listed):
    """Lines naming each place not listed and each listed file with no place."""
    problems = []
    for rel, line in found:
        if rel not in listed:
            problems.append(f"{rel}:{line}: takes every message of the hub; connect to "
                            "RuntimeContext::messagesOf(<card>) or list the file with its reason")
    files = {rel for rel, _ in found}
    for rel in sorted(listed):
        if rel not in files:
            problems.append(f"{rel}: listed in message_takers_allowed.txt but takes no message of the hub")
    return problems


def main(argv):
    if len(argv) > 2 or any(a.startswith('-') for a in argv):
        print(__doc__, file=sys.stderr)
        return 2
    root = os.path.abspath(argv[0]) if argv else os.path.dirname(HERE)
    problems = judge(places(root), read_listed(argv[1] if len(argv) > 1 else LISTED))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
