#!/usr/bin/env python3
"""Writes the XLSX reader's fixture workbooks: one sheet content, several writers.

Run once by hand (the outputs are committed; CI needs none of the writers):
    /usr/bin/python3 make_xlsx_fixtures.py OUTDIR
Writes table_openpyxl.xlsx, table_xlsxwriter.xlsx, table_xlsxwriter_inline.xlsx and,
when LibreOffice (soffice) is installed, table_libreoffice.xlsx converted headless from
the openpyxl workbook.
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


def main(outdir):
    os.makedirs(outdir, exist_ok=True)
    write_openpyxl(os.path.join(outdir, "table_openpyxl.xlsx"))
    write_xlsxwriter(os.path.join(outdir, "table_xlsxwriter.xlsx"), False)
    write_xlsxwriter(os.path.join(outdir, "table_xlsxwriter_inline.xlsx"), True)
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "table.xlsx")
        shutil.copy(os.path.join(outdir, "table_openpyxl.xlsx"), source)
        write_libreoffice(source, os.path.join(outdir, "table_libreoffice.xlsx"))


if __name__ == "__main__":
    main(sys.argv[1])
