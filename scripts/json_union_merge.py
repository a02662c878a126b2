#!/usr/bin/env python3
"""git merge driver for the translation table: the union of both sides' entries.
Configure once per clone:
  git config merge.vtl-json-union.driver "python3 scripts/json_union_merge.py %O %A %B"
"""
import json, sys, os

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from i18n_add import write_table


def load(path):
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read().strip()
            return json.loads(text) if text else {}
    except (OSError, ValueError):
        return None


base, ours, theirs = (load(p) for p in sys.argv[1:4])
if ours is None or theirs is None:
    sys.exit(1)
base = base or {}
result = dict(ours)
for key, value in theirs.items():
    if key in result:
        if result[key] == base.get(key):
            result[key] = value
    elif key not in base or value != base[key]:
        # New on their side, or changed there: an entry our side dropped stays dropped only
        # where theirs left it as it was.
        result[key] = value
for key in base:
    if key not in theirs and result.get(key) == base[key]:
        result.pop(key, None)
write_table(sys.argv[2], result)
