#!/usr/bin/python3
# The benchmark's baseline: the work of idcard-lookup --check -i IN -o OUT in Python, openpyxl
# in its read-only and write-only modes for .xlsx and the csv module for CSV (openpyxl is
# imported only for a workbook, as a CSV-only script would not import it): the number column
# (the second) checked and the columns valid, check character right, birthday, age, sex,
# 18-digit form and note added.
#   table_copy.py IN OUT        reads IN, writes OUT with the check's columns
#   table_copy.py --make N OUT  writes a list of N people (name, card number, phone)
import csv
import datetime
import sys

SURNAMES = "赵钱孙李周吴郑王冯陈"
GIVEN = "伟芳娜敏静丽强磊军洋"
WEIGHTS = (7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2)
CHARACTERS = "10X98765432"
HEADINGS = ["valid", "check character right", "birthday", "age", "sex", "18-digit form", "note"]


def check_character(first17):
    return CHARACTERS[sum(int(d) * w for d, w in zip(first17, WEIGHTS)) % 11]


def people(count):
    yield ["姓名", "身份证号码", "电话"]
    start = datetime.date(1950, 1, 1)
    for i in range(count):
        name = SURNAMES[i % 10] + GIVEN[(i // 10) % 10] + GIVEN[(i // 100) % 10]
        first17 = "110101" + (start + datetime.timedelta(days=i // 500)).strftime("%Y%m%d")
        first17 += "%03d" % (100 + i % 500)
        yield [name, first17 + check_character(first17), "138%08d" % i]


def checked(number, today):
    number = str(number).strip()
    if len(number) == 15 and number.isdigit():
        first17 = number[:6] + "19" + number[6:]
        eighteen, right, sex_digit = first17 + check_character(first17), "", number[14]
    elif len(number) == 18 and number[:17].isdigit() and (number[17].isdigit() or number[17] in "xX"):
        right = "yes" if check_character(number[:17]) == number[17].upper() else "no"
        eighteen, sex_digit = (number.upper() if right == "yes" else ""), number[16]
    else:
        return ["no", "", "", "", "", "", "not the form of a card number"]
    birth = eighteen[6:14] if eighteen else number[6:14]
    try:
        born = datetime.date(int(birth[:4]), int(birth[4:6]), int(birth[6:8]))
    except ValueError:
        born = None
    if born is not None and born > today:
        born = None
    age = ""
    if born is not None:
        age = today.year - born.year - ((today.month, today.day) < (born.month, born.day))
    valid = "yes" if born is not None and right != "no" else "no"
    sex = "male" if int(sex_digit) % 2 == 1 else "female"
    return [valid, right, born.isoformat() if born else "", age, sex, eighteen, ""]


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


def with_checks(rows):
    today = datetime.date.today()
    for index, row in enumerate(rows):
        yield list(row) + (HEADINGS if index == 0 else checked(row[1], today))


if sys.argv[1] == "--make":
    write_rows(sys.argv[3], people(int(sys.argv[2])))
else:
    write_rows(sys.argv[2], with_checks(read_rows(sys.argv[1])))
