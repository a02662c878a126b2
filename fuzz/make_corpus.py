#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz program: the tests' fixture files where a
program reads that kind of file, and small hand-made inputs otherwise.

Usage: make_corpus.py SOURCE_DIR OUT_DIR   (OUT_DIR/<program>/ is replaced)
"""
import hashlib
import json
import os
import random
import shutil
import struct
import sys
import zipfile
import zlib


def crc16_modbus(data):
    crc = 0xFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


class Corpus:
    def __init__(self, root):
        self.root = root
        if os.path.isdir(root):
            shutil.rmtree(root)

    def add(self, program, data):
        if isinstance(data, str):
            data = data.encode("utf-8")
        folder = os.path.join(self.root, program)
        os.makedirs(folder, exist_ok=True)
        name = hashlib.sha1(data).hexdigest()
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def settings(obj, stream):
    """A settings line and the stream after it (see fuzz/fuzzinput.h)."""
    line = json.dumps(obj, ensure_ascii=False, separators=(",", ":")).encode("utf-8")
    return line + b"\n" + stream


def fixture_files(src, folder, suffixes):
    path = os.path.join(src, folder)
    for name in sorted(os.listdir(path)):
        if name.endswith(suffixes):
            with open(os.path.join(path, name), "rb") as f:
                yield f.read()


def line_seeds(c):
    for config, stream in [
        ({}, b"a=1,b=2.5,c=text\nx=-3\n"),
        ({}, b"1,2,3\n4,,abc\r\n"),
        ({"separator": "\t"}, b"\t1\t2\n 3\t\t4\n"),
        ({"terminator": ";", "kvSeparator": ":"}, b"a:1,b:2;c:3;"),
        ({}, b'{"t": 21.5, "ok": true, "arr": [1, 2]}\n[1,2]\n{"broken":\n'),
        ({}, b"$GPGGA,1,2*6A\n"),
        ({"encoding": "gbk"}, "温度=21,压力=3\n".encode("gbk")),
        ({"encoding": "ascii", "separator": ";;", "terminator": "\r\n"}, b"a=1;;b=2\r\n"),
    ]:
        for chunk in (0, 3):
            c.add("fuzz_line", settings({"parserConfig": config, "chunk": chunk}, stream))


def hex_seeds(c):
    sum_frame = bytes.fromhex("AA5502102031") + bytes.fromhex("55AA")
    crc_body = bytes.fromhex("0103020001")
    crc = crc16_modbus(crc_body)
    for config, stream in [
        ({}, bytes.fromhex("AA55 0102 55AA AA55 03 55AA")),
        ({"lengthOffset": 2, "checksum": "和校验"}, sum_frame + b"\x00" + sum_frame),
        ({"header": "", "footer": "", "idleTimeout": 5, "checksum": "CRC16-Modbus", "checksumEndian": "小端(LE)"},
         crc_body + struct.pack("<H", crc)),
        ({"footer": "", "fixedLength": 6, "checksum": "异或", "fields": [["a", 0, 1, "uint8"], ["b", 1, 2, "uint16"]]},
         bytes.fromhex("AA55 0102 03 01 AA55")),
        ({"lengthOffset": 2, "lengthSize": 2, "lengthEndian": "小端(LE)", "lengthCovers": 2,
          "checksum": "CRC8", "fields": [["f", 1, 4, "float32"], ["s", 5, 3, "ASCII"]]},
         bytes.fromhex("AA55 0C00 00 0000803F 414243 00 55AA")),
        ({"matchBytes": "01", "matchOffset": 2, "checksum": "CRC16-CCITT", "maxFrameLength": 16},
         bytes.fromhex("AA55 01 02 0304 55AA") + bytes(20)),
    ]:
        for chunk in (0, 1, 5):
            c.add("fuzz_hex", settings({"parserConfig": config, "chunk": chunk}, stream))
        c.add("fuzz_hexformat", settings(config, stream[2:-2]))

    templates = [
        {"id": "s", "name": "Status", "parserConfig": {"matchBytes": "01", "matchOffset": 2,
                                                       "fields": [["temp", 1, 1, "uint8"], ["id", 0, 1, "uint8"]]}},
        {"id": "m", "parserConfig": {"matchBytes": "02", "matchOffset": 2,
                                     "fields": [["temp", 1, 1, "int8"], ["speed", 2, 2, "uint16"]]}},
        {"id": "x.y", "name": "Other", "parserConfig": {"header": "BB66", "footer": "", "fixedLength": 5}},
    ]
    stream = bytes.fromhex("AA55 01 15 55AA AA55 02 F0 0102 55AA BB66 01 02 03 AA55 03 55AA")
    for chunk in (0, 2):
        c.add("fuzz_hexgroup", settings({"parserConfig": {"templates": templates}, "chunk": chunk}, stream))


def modbus_seeds(c):
    def rtu(body):
        return body + struct.pack("<H", crc16_modbus(body))

    def ascii_frame(body):
        lrc = (-sum(body)) & 0xFF
        return b":" + (body + bytes([lrc])).hex().upper().encode() + b"\r\n"

    read = bytes.fromhex("010300640002")
    reply = bytes.fromhex("010304000A0014")
    coils = bytes.fromhex("01010007000A")
    coil_reply = bytes.fromhex("010102FF01")
    fields = {"fields": ["a", "b"]}
    # First byte: 0 RTU, 1 TCP, 2 ASCII.
    c.add("fuzz_modbusreply", b"\x00" + settings(
        {"parserConfig": fields, "requests": [rtu(read).hex(), rtu(coils).hex()]},
        rtu(reply) + rtu(coil_reply) + rtu(bytes.fromhex("018302")) + rtu(bytes.fromhex("0106000A0003"))))
    c.add("fuzz_modbusreply", b"\x00" + settings({"chunk": 3}, rtu(reply) + b"\x00\x01" + rtu(reply)))
    mbap = lambda tid, pdu_unit: struct.pack(">HHH", tid, 0, len(pdu_unit)) + pdu_unit
    c.add("fuzz_modbusreply", b"\x01" + settings(
        {"parserConfig": fields, "requests": [mbap(7, read).hex()]},
        mbap(7, reply) + mbap(8, bytes.fromhex("018302")) + mbap(9, bytes.fromhex("01100001000A"))))
    c.add("fuzz_modbusreply", b"\x02" + settings(
        {"parserConfig": fields, "requests": [ascii_frame(read).hex()], "chunk": 4},
        ascii_frame(reply) + ascii_frame(bytes.fromhex("0105000AFF00")) + b":01XYZ\r\n"))


def text_seeds(c, src):
    samples = [
        "温度=21.5,压力=3".encode("gbk"),
        "温度=21.5,压力=3 𝟏".encode("utf-8"),
        b"\x81\x30\x81\x30 \xa1\xa1 \xff\xfe \x80 \xc3\x28 \xed\xa0\x80",
        b"plain ascii\r\n",
    ]
    samples += list(fixture_files(src, "tests/comm/modbus/data", (".csv",)))
    for data in samples:
        c.add("fuzz_textcodec", data)


def chart_seeds(c, src):
    fixtures = list(fixture_files(src, "tests/runtime/data", (".csv", ".json")))
    for data in [
        b'{"A":[1.0,2.5,null,true,"1_000"],"B":[]}',
        b'[{"name":"A","values":[1e400,-0.0,NaN,Infinity]},{"name":"A","values":[]}]',
        b'{"columns":["time_s","A","B"],"rows":[[0.000000,1,null],[0.250000,0,1]]}',
        b'"\\ud83d\\ude00\\u00e9\\n" ' + b"[" * 600,
    ] + fixtures:
        c.add("fuzz_chartjson", data)
    for data in [
        b'A,B\r\n1.0,0.0001\r\n2.5,\r\n',
        b'\xef\xbb\xbftime_s,A,B\r\n0.000000,1,\r\n0.250000,0,1\r\n',
        b'a,b\n\n"x,""y"""\r"open\nmore',
    ] + fixtures:
        c.add("fuzz_chartcsv", data)
    for text in ["12", " -1_000.5 ", "+.5", "5.", "1E3", "-INF", "nan", "\uff11\uff12", "5e-324",
                 "1.7976931348623157e308", "1e-400", "0." + "0" * 400 + "1"]:
        c.add("fuzz_chartnumber", text)


def expression_seeds(c, src):
    with open(os.path.join(src, "tests/core/expr/data/expr_cases.json"), encoding="utf-8") as f:
        cases = json.load(f)["cases"]
    for case in cases[:300]:
        c.add("fuzz_expression", case["text"])
    for text in ['T["温度"] * 2 + T[\'p\\"q\']', "1 if value > 2 else ifelse(T['a'], 3, 4)",
                 "not (value and T[\"x\"]) or abs(-2) ** 0.5", "((((1))))" * 3, "T['a' + 1"]:
        c.add("fuzz_expression", text)


def project_seeds(c, src):
    for folder in ("tests/core/project/data", "tests/core/command/data"):
        for data in fixture_files(src, folder, (".orvp", ".json")):
            c.add("fuzz_project", data)


def modbus_map_seeds(c, src):
    with open(os.path.join(src, "tests/comm/modbus/data/map_check_cases.json"), encoding="utf-8") as f:
        cases = json.load(f)
    for case in cases:
        root = {k: case[k] for k in ("device", "enums") if k in case}
        root["schema"] = "vantelo.modbus-map/v1"
        root["points"] = case.get("points", [])
        c.add("fuzz_modbusmap", json.dumps(root, ensure_ascii=False))


def table_seeds(c, src):
    for data in fixture_files(src, "tests/comm/modbus/data", (".csv",)):
        for options in (b"\x00", b"\x03", b"\x95"):
            c.add("fuzz_tableimport", options + data)
    c.add("fuzz_tableimport", b"\x00" + "名称\t地址\t类型\t缩放\nA\t40001\tuint16\t0,1\nB\t1,234\tfloat\t1\n".encode())


def xlsx_and_deflate_seeds(c, src):
    folder = os.path.join(src, "tests/comm/modbus/data")
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".xlsx"):
            continue
        path = os.path.join(folder, name)
        with open(path, "rb") as f:
            data = f.read()
        c.add("fuzz_xlsx", data)
        # Each compressed entry as a raw DEFLATE stream with its size in front.
        with zipfile.ZipFile(path) as z:
            for info in z.infolist():
                if info.compress_type != zipfile.ZIP_DEFLATED:
                    continue
                offset = info.header_offset
                name_len, extra_len = struct.unpack("<HH", data[offset + 26:offset + 30])
                start = offset + 30 + name_len + extra_len
                stream = data[start:start + info.compress_size]
                c.add("fuzz_deflate", struct.pack("<I", info.file_size) + stream)
    for text in (b"", b"a" * 1000, bytes(range(256)) * 4):
        for level in (0, 1, 9):
            comp = zlib.compressobj(level, zlib.DEFLATED, -15)
            c.add("fuzz_deflate", struct.pack("<I", len(text)) + comp.compress(text) + comp.flush())
            # zlib streams, with the limit at the size and below it.
            for limit in (len(text), len(text) // 2):
                c.add("fuzz_deflate", struct.pack("<I", limit) + zlib.compress(text, level))


def dbc_seeds(c, src):
    for data in fixture_files(src, "tests/core/can/data", (".dbc",)):
        c.add("fuzz_dbc", data)
    # Careless value texts and comments, as files hold them.
    head = ('BO_ 100 M: 8 N\n SG_ Mode : 0|8@1+ (1,0) [0|0] "" N\n'
            'BO_ 101 B: 8 N\n SG_ B_S : 0|8@1+ (1,0) [0|0] "" N\n')
    for body in ['VAL_ 100 Mode 0 "Off"1 "On" 2 "Auto";\n',
                 'VAL_ 100 Mode 0 "Off: see\nBO_ manual" 1 "On";\n',
                 'VAL_ 101 B_S 3 "12" pipe" 2 "x;y" 1 "On" 0 "Off" ;\n',
                 'VAL_ 100 Mode 2 "C:\\cal\\" 1 "On" 0 "Off" ;\n',
                 'VAL_ 100 Mode 0 "Open0 1 "On1,\nBO_ mode1" 2 "x;y2"\n;\n',
                 'CM_ BO_ 100"Example:\nBO_ 300 Fake: 8 ECU\nend";\n',
                 'CM_ BO_ 258 "Pipe 2" wide; old layout:\nBO_ 999 Ghost: 8 ECU\nend";\n',
                 'CM_ BO_ 100 "never closed;\n\u00a0BO_ 102 C: 8 N\n\u3000BO_ 103 D: 8 N\n\fBO_ 104 E: 8 N\n']:
        c.add("fuzz_dbc", head + body)
    # The choices of a generated file and its plain-word copy (fuzz_dbc_plain.cpp): the first
    # byte the statement families and where they stand, then two bytes a choice.
    # Every set of families, between the messages or not, careless value texts or not.
    rng = random.Random(117)
    for families in range(16):
        for between in (0, 0x10):
            for careless in (0, 0x80):
                first = families | between | careless | rng.randrange(4) << 5
                c.add("fuzz_dbc_plain", bytes([first]) + bytes(rng.randrange(256) for _ in range(rng.randrange(64, 400))))


def mqtt_seeds(c):
    def packet(first, body):
        n, length = len(body), b""
        while True:
            byte, n = n % 128, n // 128
            length += bytes([byte | (0x80 if n else 0)])
            if not n:
                break
        return bytes([first]) + length + body

    def string(s):
        return struct.pack(">H", len(s)) + s

    stream = (packet(0x20, b"\x00\x00") + packet(0x90, b"\x00\x01\x00")
              + packet(0x30, string(b"plant/t") + b"21.5")
              + packet(0x32, string(b"plant/p") + b"\x00\x02" + b"{\"v\":1}")
              + packet(0x3D, string("温度".encode()) + b"\x00\x03" + b"x" * 200)
              + packet(0x40, b"\x00\x02") + packet(0xD0, b""))
    for chunk in (0, 1, 7):
        c.add("fuzz_mqtt", bytes([chunk]) + stream)
    c.add("fuzz_mqtt", b"\x00\x30\xff\xff\xff\xff\x01")


def can_seeds(c):
    # First byte: 0 signal lines and signal commands, 1 link input, 2 sample frame, 3 identifier
    # and node address, 4 receive filter, 5 ISO-TP pairs, 6 bit timing, 7 (and 0x87) SG_ body.
    for reader, text in [
        (0, "0x123 SG_ speed : 0|16@1+ (0.1,0) [0|6553.5] \"km/h\" Vector__XXX\n# note\n18FF0001 mode M : 16|8@0- (1,-10) [0|0] \"\"\n"),
        (0, "0x7FF SG_ s m3 : 7|4@0+ (1,0) [0|15] \"\""),
        (1, "123#DEADBEEF"), (1, "1ABCDEF0##1" + "00" * 12), (1, "7FF#R8"),
        (2, "123 [4] 01 02 03 04"), (2, "01 02 03.04"),
        (3, "0x18FF0001x"), (3, "7FF"), (3, "253"),
        (4, "0x100-0x1FF, 0x7E8, ~0x123, 18FF00xx"),
        (5, "0x7E0-0x7E7:0x7E8-0x7EF; 0x18DA00F1:0x18DAF100"),
        (6, "500k"), (6, "1M"), (6, "87.5%"), (6, "4,13,2,1;2,7,2,1"),
        (7, "speed : 0|16@1+ (0.1,0) [0|6553.5] \"km/h\" ECU"), (0x87, "m M : 8|8@1+ (1,0) [0|0] \"\" A,B"),
    ]:
        c.add("fuzz_cantext", bytes([reader]) + text.encode("utf-8"))


def main():
    src, out = sys.argv[1], sys.argv[2]
    c = Corpus(out)
    line_seeds(c)
    hex_seeds(c)
    modbus_seeds(c)
    text_seeds(c, src)
    expression_seeds(c, src)
    project_seeds(c, src)
    modbus_map_seeds(c, src)
    table_seeds(c, src)
    xlsx_and_deflate_seeds(c, src)
    mqtt_seeds(c)
    chart_seeds(c, src)
    can_seeds(c)
    dbc_seeds(c, src)


if __name__ == "__main__":
    main()
