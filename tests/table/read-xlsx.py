#!/usr/bin/python3
# Prints what openpyxl sees in the first sheet of an .xlsx workbook, one line per cell with a
# value: reference, openpyxl's type, value, number format, bold or plain. Then the frozen pane
# and the widths of the columns that have one.
import sys

import openpyxl

sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
for row in sheet.iter_rows():
    for cell in row:
        if cell.value is None:
            continue
        value = cell.value.isoformat() if cell.is_date else repr(cell.value)
        weight = "bold" if cell.font.b else "plain"
        print(cell.coordinate, cell.data_type, value, cell.number_format, weight)
print("freeze", sheet.freeze_panes)
for letter, dimension in sorted(sheet.column_dimensions.items()):
    if dimension.width:
        print("width", letter, dimension.width)
