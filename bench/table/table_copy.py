#!/usr/bin/python3
# The benchmark's baseline: the work of idq-table-copy in Python, openpyxl in its read-only
# and write-only modes for .xlsx and the csv module for CSV (openpyxl is imported only for a
# workbook, as a CSV-only script would not import it).
#   table_copy.py IN OUT        reads IN, writes OUT with one more column
#   table_copy.py --make N OUT  writes a list of N people (name, card number, phone)
import csv
import sys

SURNAMES = "赵钱孙李周吴郑王冯陈"
GIVEN = "伟芳娜敏静丽强磊军洋"


def people(count):
    yield ["姓名", "身份证号码", "电话"]
    for i in range(count):
        name = SURNAMES[i % 10] + GIVEN[(i // 10) % 10] + GIVEN[(i // 100) % 10]
        yield [name, "1101011990%08d" % (10000000 + i), "138%08d" % i]


def read_rows(path):
    if path.endswith(".xlsx"):
        import openpyxl

        book = openpyxl.load_workbook(path, read_only=True)
        for row in book.worksheets[0].iter_rows(values_only=True):
            yield ["" if value is None else value for value in row]
        book.close()
    else:
        with open(path, newline="", encoding="utf-8-sig") as file:
            yield from csv.reader(file)


def write_rows(path, rows):
    if path.endswith(".xlsx"):
        import openpyxl

        book = openpyxl.Workbook(write_only=True)
        sheet = book.create_sheet()
        for row in rows:
            sheet.append(row)
        book.save(path)
    else:
        with open(path, "w", newline="", encoding="utf-8-sig") as file:
            csv.writer(file).writerows(rows)


def copied(rows):
    for index, row in enumerate(rows):
        yield list(row) + ["结果" if index == 0 else "已核对"]


if sys.argv[1] == "--make":
    write_rows(sys.argv[3], people(int(sys.argv[2])))
else:
    write_rows(sys.argv[2], copied(read_rows(sys.argv[1])))
