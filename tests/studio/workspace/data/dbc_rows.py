# Prints the messages and signals of a DBC file as canmatrix reads them, in file order:
# one JSON array of [message, signal, start bit as the file writes it, length, unit].
import json
import sys

import canmatrix.formats

db = canmatrix.formats.loadp_flat(sys.argv[1])
rows = []
for frame in db.frames:
    for signal in frame.signals:
        start = signal.start_bit if signal.is_little_endian else signal.get_startbit(bit_numbering=1)
        rows.append([frame.name, signal.name, int(start), int(signal.size), signal.unit or ""])
print(json.dumps(rows, ensure_ascii=False))
