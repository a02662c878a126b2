#!/usr/bin/env python3
"""Writes expr_cases.json: random integer and real expressions with the result
python3 gives them, for the differential test of the expression language.

    python3 gen_expr_cases.py [output]    (default: expr_cases.json beside this script)

The expressions are written in the syntax both languages share (the functions
abs, min, max, round and ifelse; ifelse is defined here as Python's conditional),
so the same text goes to python3 and to the evaluator. Python's own parse tree of
each text is walked node by node, and a case is dropped when any node meets one
of the rules below, each a documented difference between the two languages:

  overflow     an integer (literal, intermediate or result) outside the signed
               64-bit range: the language gives Error, Python a big integer
  raises       Python raises (division or modulo by zero, 0 ** -1, negative
               shift counts, bit operations on floats, round of inf/nan, float
               overflow of **) or returns a complex number: the language gives
               an invalid result there
  nan          a NaN anywhere: max() treats it as unordered and a NaN result is
               invalid in the language
  nonfinite    an infinite final result, which the language returns as invalid
  round-half   round(x) of a float exactly halfway, and round(i, -n) of an integer
               exactly halfway: the language rounds halves away from zero,
               Python to even
  round-float  round(x, n) of a float: Python rounds the exact decimal value,
               the language scales by a power of ten in doubles
  round-large  round(i, -n) of an integer beyond 2**53: the language divides in doubles
  bigdiv       int / int with an operand beyond 2**53: the language divides
               doubles, Python the exact integers
  and/or       not dropped: cases run without a lookup, where "and"/"or" pass an
               operand through as Python does; Python's short-circuit only
               matters when the skipped operand raises, which "raises" drops.
               The three-valued "and"/"or" used with a lookup is not compared.

The walk evaluates every node, also those Python would skip (the other branch
of a conditional, the right of and/or, the rest of a comparison chain), so no
case depends on evaluation order. Big powers and shifts are judged before they
are computed.
"""
import ast
import json
import math
import os
import random
import sys

SEED = 20240613
INT_CASES = 2000
REAL_CASES = 2000
I64_MIN = -(1 << 63)
I64_MAX = (1 << 63) - 1


class Drop(Exception):
    pass


def ifelse(c, a, b):
    return a if c else b


ENV = {"__builtins__": {}, "abs": abs, "min": min, "max": max, "round": round, "ifelse": ifelse}


def check(v):
    if isinstance(v, complex):
        raise Drop("raises")
    if type(v) is int and not I64_MIN <= v <= I64_MAX:
        raise Drop("overflow")
    if isinstance(v, float) and math.isnan(v):
        raise Drop("nan")
    return v


def is_int(v):
    return isinstance(v, int)  # bool included


def walk(node, value):
    """Python's value of the node, or Drop by the rules above."""
    try:
        return check(_walk(node, value))
    except (ZeroDivisionError, OverflowError, ValueError, TypeError):
        raise Drop("raises")


def _walk(node, value):
    if isinstance(node, ast.Expression):
        return walk(node.body, value)
    if isinstance(node, ast.Constant):
        return node.value
    if isinstance(node, ast.Name):
        if node.id == "value":
            return value
        if node.id in ("True", "False"):
            return node.id == "True"
        raise Drop("raises")
    if isinstance(node, ast.UnaryOp):
        v = walk(node.operand, value)
        if isinstance(node.op, ast.USub):
            return -v
        if isinstance(node.op, ast.UAdd):
            return +v
        if isinstance(node.op, ast.Invert):
            return ~v
        return not v
    if isinstance(node, ast.BinOp):
        a = walk(node.left, value)
        b = walk(node.right, value)
        op = node.op
        if isinstance(op, ast.Pow) and is_int(a) and is_int(b) and b >= 0:
            if abs(a) >= 2 and b >= 64:
                raise Drop("overflow")
            return a ** b
        if isinstance(op, ast.LShift) and is_int(a) and is_int(b):
            if b < 0:
                raise Drop("raises")
            if a != 0 and b >= 64:
                raise Drop("overflow")
            return a << b if a else 0
        if isinstance(op, ast.Div) and is_int(a) and is_int(b):
            if abs(a) > 2 ** 53 or abs(b) > 2 ** 53:
                raise Drop("bigdiv")
        ops = {ast.Add: lambda: a + b, ast.Sub: lambda: a - b, ast.Mult: lambda: a * b,
               ast.Div: lambda: a / b, ast.FloorDiv: lambda: a // b, ast.Mod: lambda: a % b,
               ast.Pow: lambda: a ** b, ast.LShift: lambda: a << b, ast.RShift: lambda: a >> b,
               ast.BitAnd: lambda: a & b, ast.BitOr: lambda: a | b, ast.BitXor: lambda: a ^ b}
        return ops[type(op)]()
    if isinstance(node, ast.BoolOp):
        values = [walk(v, value) for v in node.values]
        result = values[0]
        for v in values[1:]:
            if isinstance(node.op, ast.And):
                result = v if result else result
            else:
                result = result if result else v
        return result
    if isinstance(node, ast.Compare):
        operands = [walk(node.left, value)] + [walk(c, value) for c in node.comparators]
        tests = {ast.Lt: lambda x, y: x < y, ast.LtE: lambda x, y: x <= y,
                 ast.Gt: lambda x, y: x > y, ast.GtE: lambda x, y: x >= y,
                 ast.Eq: lambda x, y: x == y, ast.NotEq: lambda x, y: x != y}
        return all(tests[type(op)](operands[i], operands[i + 1]) for i, op in enumerate(node.ops))
    if isinstance(node, ast.IfExp):
        c, a, b = walk(node.test, value), walk(node.body, value), walk(node.orelse, value)
        return a if c else b
    if isinstance(node, ast.Call):
        args = [walk(a, value) for a in node.args]
        name = node.func.id
        if name == "round" and isinstance(args[0], float):
            if len(args) == 2:
                raise Drop("round-float")
            if math.isfinite(args[0]) and args[0] - math.floor(args[0]) == 0.5:
                raise Drop("round-half")
        if name == "round" and len(args) == 2 and is_int(args[0]) and is_int(args[1]) and args[1] < 0:
            if abs(args[0]) > 2 ** 53:
                raise Drop("round-large")
            p = 10 ** -args[1]
            if (args[0] % p) * 2 == p:
                raise Drop("round-half")
        return ENV[name](*args)
    raise Drop("raises")


class Generator:
    def __init__(self, rng, real):
        self.rng = rng
        self.real = real

    def int_literal(self):
        r = self.rng
        kind = r.random()
        if kind < 0.45:
            return str(r.randint(0, 20))
        if kind < 0.6:
            return str(r.randint(0, 100000))
        if kind < 0.68:
            return str(r.choice([2 ** 31, 2 ** 32, 2 ** 53, 2 ** 62, I64_MAX, 3037000499, 10 ** 18]))
        if kind < 0.76:
            return "0x%X" % r.randint(0, 0xFFFF) if r.random() < 0.5 else "0x%x" % r.randint(0, 2 ** 63)
        if kind < 0.82:
            return "0o%o" % r.randint(0, 4095)
        if kind < 0.88:
            return "0b" + format(r.randint(0, 255), "b")
        if kind < 0.94:
            return "{:_}".format(r.randint(1000, 10 ** 9))
        return r.choice(["True", "False"])

    def real_literal(self):
        r = self.rng
        kind = r.random()
        if kind < 0.4:
            return "%d.%d" % (r.randint(0, 100), r.randint(0, 999))
        if kind < 0.55:
            return ".%d" % r.randint(0, 99)
        if kind < 0.65:
            return "%d." % r.randint(0, 50)
        if kind < 0.8:
            return "%de%d" % (r.randint(1, 9), r.randint(-5, 5))
        if kind < 0.9:
            return "%d.%de%s%d" % (r.randint(0, 9), r.randint(0, 99), r.choice(["", "+", "-"]), r.randint(0, 20))
        if kind < 0.95:
            return r.choice(["1e308", "2.5e-320", "1_000.5", "0.1", "0.30000000000000004"])
        return "%d.5" % r.randint(0, 10)

    def atom(self):
        r = self.rng.random()
        if r < 0.15:
            return "value"
        if self.real and r < 0.55:
            return self.real_literal()
        return self.int_literal()

    def wrap(self, text):
        return "(" + text + ")" if self.rng.random() < 0.5 else text

    def expr(self, depth, top=False):
        r = self.rng
        if depth <= 0 or (not top and r.random() < 0.2):
            return self.atom()
        sub = lambda: self.wrap(self.expr(depth - 1))
        kind = r.random()
        if kind < 0.45:
            op = r.choice(["+", "-", "*", "/", "//", "%", "**", "<<", ">>", "&", "|", "^",
                           "+", "-", "*", "//", "%"])
            right = sub()
            if op in ("**", "<<", ">>") and r.random() < 0.7:
                right = str(r.randint(-2, 70 if op != "**" else 12))
            return sub() + " " + op + " " + right
        if kind < 0.55:
            return r.choice(["-", "+", "~", "- ", "not "]) + sub()
        if kind < 0.65:
            parts = [sub() for _ in range(r.randint(2, 3))]
            ops = [r.choice(["<", "<=", ">", ">=", "==", "!="]) for _ in parts[1:]]
            text = parts[0]
            for op, p in zip(ops, parts[1:]):
                text += " " + op + " " + p
            return text
        if kind < 0.72:
            return sub() + r.choice([" and ", " or "]) + sub()
        if kind < 0.8:
            return sub() + " if " + sub() + " else " + sub()
        if kind < 0.85:
            return "ifelse(%s, %s, %s)" % (self.expr(depth - 1), self.expr(depth - 1), self.expr(depth - 1))
        fn = r.choice(["abs", "min", "max", "round", "round"])
        if fn == "abs":
            args = [self.expr(depth - 1)]
        elif fn == "round":
            args = [self.expr(depth - 1)]
            if r.random() < 0.5:
                args.append(str(r.randint(-4, 4)))
        else:
            args = [self.expr(depth - 1) for _ in range(r.randint(2, 3))]
        return fn + "(" + ", ".join(args) + ")"

    def value(self):
        r = self.rng
        if self.real and r.random() < 0.6:
            return r.choice([0.0, -0.0, 0.5, 2.5, -3.75, 0.1, 1e-3, 123.456, 1e15 + 0.5])
        return r.choice([0, 1, -1, 2, 7, -7, 10, 100, 253, 2 ** 31, -(2 ** 40)])


def render(v):
    if isinstance(v, bool):
        return "bool", "true" if v else "false"
    if isinstance(v, int):
        return "int", str(v)
    return "float", repr(v)


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    out = argv[1] if len(argv) > 1 else os.path.join(here, "expr_cases.json")
    rng = random.Random(SEED)
    cases, dropped, seen = [], {}, set()
    for real, wanted in ((False, INT_CASES), (True, REAL_CASES)):
        gen = Generator(rng, real)
        kept = 0
        while kept < wanted:
            text = gen.expr(rng.randint(1, 4), top=True)
            value = gen.value()
            if (text, repr(value)) in seen:
                continue
            seen.add((text, repr(value)))
            try:
                tree = ast.parse(text, mode="eval")
            except SyntaxError:
                dropped["not python syntax"] = dropped.get("not python syntax", 0) + 1
                continue
            try:
                expected = walk(tree, value)
                if isinstance(expected, float) and not math.isfinite(expected):
                    raise Drop("nonfinite")
            except Drop as d:
                dropped[str(d)] = dropped.get(str(d), 0) + 1
                continue
            oracle = eval(compile(tree, "<case>", "eval"), dict(ENV), {"value": value})
            assert type(oracle) is type(expected) and repr(oracle) == repr(expected), text
            vtype, vtext = render(value)
            rtype, rtext = render(oracle)
            cases.append({"text": text, "valueType": vtype, "value": vtext, "type": rtype, "result": rtext})
            kept += 1
    doc = {"generator": "gen_expr_cases.py", "seed": SEED, "dropped": dict(sorted(dropped.items())),
           "cases": cases}
    # One case per line keeps the file readable and its diffs small.
    with open(out, "w", encoding="utf-8") as f:
        head = {k: v for k, v in doc.items() if k != "cases"}
        f.write(json.dumps(head)[:-1] + ', "cases": [\n')
        f.write(",\n".join(json.dumps(c) for c in cases))
        f.write("\n]}\n")
    print("%d cases, dropped %s" % (len(cases), doc["dropped"]), file=sys.stderr)


if __name__ == "__main__":
    main(sys.argv)
