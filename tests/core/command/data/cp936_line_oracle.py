# Reference encoding of text lines: each input line is a JSON array
# [text, terminator]; the output line is the hex of both encoded as cp936,
# unencodable characters replaced by "?".
import json
import sys

for line in sys.stdin.read().splitlines():
    text, terminator = json.loads(line)
    print((text + terminator).encode("cp936", "replace").hex())
