# Reference Gaussian blur written with numpy: reads "width height channels radius" on the first
# line and the raw pixel bytes after it; writes the blurred bytes. Two separable passes (columns,
# then rows) over the first three channels, symmetric padding, truncation to bytes after each.
import sys

import numpy as np


def blur_axis(data, kernel, axis):
    r = len(kernel) - 1
    pad = [(0, 0)] * data.ndim
    pad[axis] = (r, r)
    padded = np.pad(data, pad, mode="symmetric")
    full = np.concatenate([kernel[:0:-1], kernel])
    out = np.zeros(data.shape, dtype=np.float64)
    n = data.shape[axis]
    for i, k in enumerate(full):
        out += k * np.take(padded, range(i, i + n), axis=axis)
    return np.floor(out)


def main():
    header = sys.stdin.buffer.readline().split()
    width, height, channels = int(header[0]), int(header[1]), int(header[2])
    radius = float(header[3])
    raw = sys.stdin.buffer.read()
    image = np.frombuffer(raw, dtype=np.uint8).reshape(height, width, channels).astype(np.float64)
    r = int(4 * radius + 0.5)
    x = np.arange(r + 1, dtype=np.float64)
    kernel = np.exp(-0.5 * x * x / (radius * radius))
    kernel /= kernel[0] + 2 * kernel[1:].sum()
    colour = image[:, :, :3]
    colour = blur_axis(colour, kernel, 0)
    colour = blur_axis(colour, kernel, 1)
    image[:, :, :3] = np.clip(colour, 0, 255)
    sys.stdout.buffer.write(image.astype(np.uint8).tobytes())


main()
