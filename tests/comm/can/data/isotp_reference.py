"""An independent ISO 15765-2 segmenter: one line "classic|fd <payload hex>" in, the frames'
data bytes in hex out, space separated. Padding byte 0xCC, as the default option."""
import sys

FD_LENGTHS = [0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64]
PAD = 0xCC


def pad(frame, fd):
    n = len(frame)
    target = 8 if n <= 8 else next(length for length in FD_LENGTHS if length >= n)
    assert fd or target == 8
    return frame + bytes([PAD]) * (target - n)


def segment(payload, fd):
    data_length = 64 if fd else 8
    n = len(payload)
    if n <= (62 if fd else 7):
        pci = bytes([n]) if n <= 7 else bytes([0x00, n])
        return [pad(pci + payload, fd)]
    if n <= 4095:
        pci = bytes([0x10 | (n >> 8), n & 0xFF])
    else:
        pci = bytes([0x10, 0x00]) + n.to_bytes(4, "big")
    frames = [pci + payload[: data_length - len(pci)]]
    position = data_length - len(pci)
    sequence = 1
    while position < n:
        chunk = payload[position : position + data_length - 1]
        frames.append(pad(bytes([0x20 | sequence]) + chunk, fd))
        position += len(chunk)
        sequence = (sequence + 1) & 0x0F
    return frames


for line in sys.stdin:
    kind, _, text = line.strip().partition(" ")
    if not kind:
        continue
    frames = segment(bytes.fromhex(text), kind == "fd")
    print(" ".join(f.hex() for f in frames))
