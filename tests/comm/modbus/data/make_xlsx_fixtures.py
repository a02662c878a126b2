#!/usr/bin/env python3
"""Writes the XLSX reader's fixture workbooks: one sheet content, several writers.

Run once by hand (the outputs are committed; CI needs none of the writers):
    /usr/bin/python3 make_xlsx_fixtures.py OUTDIR
Writes table_openpyxl.xlsx, table_xlsxwriter.xlsx, table_xlsxwriter_inline.xlsx,
vendor_openpyxl.xlsx, vendor_xlsxwriter.xlsx and, when LibreOffice (soffice) is installed,
table_libreoffice.xlsx converted headless from the openpyxl workbook. (A vendor workbook
through LibreOffice comes back with its list sheet shown and its first tab active, so it
is no fixture of hidden sheets.)
"""
import datetime
import os
import shutil
import subprocess
import sys
import tempfile

import openpyxl
import xlsxwriter

TITLE = "Modbus 点表 <A&B>"
HEADER = ["序号", "名称", "地址", "数据类型", "系数", "说明", "启用", "更新时间"]
# Row number (1-based) -> {column letter index (0-based): value}; rows 2 and 6 stay empty.
ROWS = {
    1: {0: TITLE},
    3: dict(enumerate(HEADER)),
    4: {0: 1, 1: "温度", 2: 40001, 3: "float32", 4: 0.1, 5: "  leading & trailing  ", 6: True,
        7: datetime.datetime(2024, 5, 17, 12, 0)},
    5: {0: 2, 1: "压力", 2: "40003", 3: "int16", 4: 1, 6: False, 7: datetime.date(2024, 1, 1)},
    7: {0: 3, 1: "Speed ✓", 2: 30001, 3: "uint16", 4: -12.5, 5: "RICH"},
    8: {9: "far"},
}
SECOND = {1: {0: "only"}, 2: {1: 1234567}}


def write_openpyxl(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "点表"
    for r, cells in ROWS.items():
        for c, v in cells.items():
            ws.cell(row=r, column=c + 1, value="bold normal" if v == "RICH" else v)
    ws2 = wb.create_sheet("Second")
    for r, cells in SECOND.items():
        for c, v in cells.items():
            ws2.cell(row=r, column=c + 1, value=v)
    wb.save(path)


def write_xlsxwriter(path, inline):
    wb = xlsxwriter.Workbook(path, {"constant_memory": inline})
    bold = wb.add_format({"bold": True})
    dates = wb.add_format({"num_format": "yyyy-mm-dd hh:mm"})
    for name, rows in (("点表", ROWS), ("Second", SECOND)):
        ws = wb.add_worksheet(name)
        for r, cells in sorted(rows.items()):
            for c, v in sorted(cells.items()):
                if v == "RICH":
                    ws.write_rich_string(r - 1, c, bold, "bold", " normal")
                elif isinstance(v, bool):
                    ws.write_boolean(r - 1, c, v)
                elif isinstance(v, (datetime.date, datetime.datetime)):
                    ws.write_datetime(r - 1, c, v, dates)
                elif isinstance(v, str):
                    ws.write_string(r - 1, c, v)
                else:
                    ws.write_number(r - 1, c, v)
    wb.close()


def write_libreoffice(source, path):
    soffice = shutil.which("soffice") or shutil.which("libreoffice")
    if not soffice:
        print("soffice not found; table_libreoffice.xlsx not written", file=sys.stderr)
        return
    with tempfile.TemporaryDirectory() as tmp:
        ods = os.path.join(tmp, "table.ods")
        subprocess.run([soffice, "--headless", "-env:UserInstallation=file://" + tmp + "/profile",
                        "--convert-to", "ods", "--outdir", tmp, source], check=True)
        subprocess.run([soffice, "--headless", "-env:UserInstallation=file://" + tmp + "/profile",
                        "--convert-to", "xlsx:Calc MS Excel 2007 XML", "--outdir", tmp, ods], check=True)
        shutil.copy(os.path.join(tmp, "table.xlsx"), path)


# A vendor's point table as such files come: a hidden list sheet first, an outdated copy of the
# table hidden as well, and the table itself active, with a title merged across, the data type
# merged over four energy registers and the access merged over two settings.
VENDOR_TITLE = "PM-300 电表 Modbus 点表"
VENDOR_HEADER = ["名称", "地址", "数据类型", "读写", "单位"]
VENDOR_ROWS = [
    ["正向有功电能", 40101, "float32", "R", "kWh"],
    ["反向有功电能", 40103, None, "R", "kWh"],
    ["正向无功电能", 40105, None, "R", "kvarh"],
    ["反向无功电能", 40107, None, "R", "kvarh"],
    ["电压上限", 40201, "uint16", "RW", "V"],
    ["电压下限", 40202, "uint16", None, "V"],
    ["运行频率", 40301, "uint16", "R", "Hz"],
]
VENDOR_MERGES = ["A1:E1", "C3:C6", "D7:D8"]
VENDOR_LISTS = [["数据类型", "读写"], ["uint16", "R"], ["float32", "RW"]]
VENDOR_OLD = [["名称", "地址"], ["正向有功电能", 40001], ["运行频率", 40011]]


def write_vendor_openpyxl(path):
    wb = openpyxl.Workbook()
    lists = wb.active
    lists.title = "Lists"
    for row in VENDOR_LISTS:
        lists.append(row)
    lists.sheet_state = "hidden"
    old = wb.create_sheet("点表 V1")
    for row in VENDOR_OLD:
        old.append(row)
    old.sheet_state = "veryHidden"
    ws = wb.create_sheet("点表")
    ws.append([VENDOR_TITLE])
    ws.append(VENDOR_HEADER)
    for row in VENDOR_ROWS:
        ws.append(row)
    for ref in VENDOR_MERGES:
        ws.merge_cells(ref)
    wb.active = 2
    wb.save(path)


def write_vendor_xlsxwriter(path):
    wb = xlsxwriter.Workbook(path)
    lists = wb.add_worksheet("Lists")
    for r, row in enumerate(VENDOR_LISTS):
        lists.write_row(r, 0, row)
    old = wb.add_worksheet("点表 V1")
    for r, row in enumerate(VENDOR_OLD):
        old.write_row(r, 0, row)
    ws = wb.add_worksheet("点表")
    ws.merge_range("A1:E1", VENDOR_TITLE)
    ws.write_row(1, 0, VENDOR_HEADER)
    for r, row in enumerate(VENDOR_ROWS):
        for c, v in enumerate(row):
            if v is not None and (c, r) not in ((2, 0), (3, 4)):
                ws.write(r + 2, c, v)
    ws.merge_range("C3:C6", "float32")
    ws.merge_range("D7:D8", "RW")
    ws.activate()
    lists.hide()
    old.hide()
    wb.close()


def main(outdir):
    os.makedirs(outdir, exist_ok=True)
    write_openpyxl(os.path.join(outdir, "table_openpyxl.xlsx"))
    write_xlsxwriter(os.path.join(outdir, "table_xlsxwriter.xlsx"), False)
    write_xlsxwriter(os.path.join(outdir, "table_xlsxwriter_inline.xlsx"), True)
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "table.xlsx")
        shutil.copy(os.path.join(outdir, "table_openpyxl.xlsx"), source)
        write_libreoffice(source, os.path.join(outdir, "table_libreoffice.xlsx"))
    write_vendor_openpyxl(os.path.join(outdir, "vendor_openpyxl.xlsx"))
    write_vendor_xlsxwriter(os.path.join(outdir, "vendor_xlsxwriter.xlsx"))


if __name__ == "__main__":
    main(sys.argv[1])
