# Reference for the plot's decimation: each pixel column's lowest and highest pixel y of the
# samples that fall inside the plot, by numpy. Input: one line "left width top height xmin xmax
# ymin ymax columns", then "x y" per sample. Output: "column min max" per non-empty column.
import sys

import numpy as np

lines = sys.stdin.read().split("\n")
left, width, top, height, xmin, xmax, ymin, ymax, columns = (float(v) for v in lines[0].split())
columns = int(columns)
data = np.array([[float(v) for v in line.split()] for line in lines[1:] if line.strip()], dtype=np.float64)
x, y = data[:, 0], data[:, 1]
px = left + width * (x - xmin) / max(xmax - xmin, 1e-6)
py = (top + height) - height * (y - ymin) / max(ymax - ymin, 1e-6)
inside = (px >= left) & (px <= left + width)
col = np.clip(np.floor(px - left).astype(np.int64), 0, columns - 1)
col, py = col[inside], py[inside]
order = np.argsort(col, kind="stable")
col, py = col[order], py[order]
starts = np.flatnonzero(np.r_[True, col[1:] != col[:-1]])
lows = np.minimum.reduceat(py, starts)
highs = np.maximum.reduceat(py, starts)
for c, lo, hi in zip(col[starts], lows, highs):
    print("%d %r %r" % (c, float(lo), float(hi)))
