# A vendor table whose header is two rows, written by openpyxl with its merged cells: name,
# address and data type merged over both rows, the conversion merged over factor and unit.
import sys

import openpyxl

wb = openpyxl.Workbook()
ws = wb.active
ws.append(['名称', '地址', '数据类型', '换算', None])
ws.append([None, None, None, '系数', '单位'])
ws.append(['电压', 40001, 'uint16', 0.1, 'V'])
ws.append(['电流', 40002, 'uint16', 0.01, 'A'])
for cells in ('A1:A2', 'B1:B2', 'C1:C2', 'D1:E1'):
    ws.merge_cells(cells)
wb.save(sys.argv[1])
