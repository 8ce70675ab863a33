#!/usr/bin/python3
# The benchmark's baseline: the work of idcard-lookup --check -i IN -o OUT in Python, openpyxl
# in its read-only and write-only modes for .xlsx and the csv module for CSV (openpyxl is
# imported only for a workbook, as a CSV-only script would not import it): the number column
# found as the check finds it (the one column where most filled cells have the form of a card
# number, its first row a header when that cell has not), each number cleaned as the check
# cleans it (blanks around it, full-width digits, a lower-case x), checked (form, a character
# GBK holds, check character, birth date, digit groups) and the columns valid, check character
# right, birthday, age, sex, 18-digit form and note added; the distinct numbers counted and
# the summary said on standard error, as the check says them. A CSV is read as the check reads
# it: its encoding told from its bytes and its separator from its first lines; the output is
# written to a temporary file and put in place.
#   table_copy.py IN OUT        reads IN, writes OUT with the check's columns
#   table_copy.py --make N OUT  writes a list of N people (name, card number, phone)
import csv
import datetime
import io
import os
import sys
import tempfile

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


BLANKS = " \t\u3000\u00a0"
WIDE = str.maketrans("０１２３４５６７８９Ｘｘ", "0123456789Xx")
DIGITS = frozenset("0123456789")


def cleaned(cell):
    return str(cell).strip(BLANKS).translate(WIDE)


def card_form(text):
    if len(text) == 15:
        return DIGITS.issuperset(text)
    return len(text) == 18 and DIGITS.issuperset(text[:17]) and (text[17] in DIGITS or text[17] in "xX")


def groups_pass(number):
    return (11 <= int(number[:2]) <= 88 and 1 <= int(number[2:4]) <= 70
            and 1 <= int(number[4:6]) <= 99 and int(number[6:14]) > 18880101)


def number_column(rows):
    filled, numbers = [], []
    for row in rows:
        if len(row) > len(filled):
            filled += [0] * (len(row) - len(filled))
            numbers += [0] * (len(row) - len(numbers))
        for column, cell in enumerate(row):
            if cell != "":
                filled[column] += 1
                numbers[column] += card_form(cleaned(cell))
    qualifying = [c for c in range(len(filled)) if numbers[c] > 0 and numbers[c] * 2 >= filled[c]]
    if len(qualifying) != 1:
        sys.exit("no single column of card numbers")
    column = qualifying[0]
    header = bool(rows) and not card_form(cleaned(rows[0][column] if column < len(rows[0]) else ""))
    return column, header


def checked(number, today):
    number = cleaned(number)
    if not card_form(number):
        return ["no", "", "", "", "", "", "not the form of a card number"]
    try:
        number.encode("gbk")
    except UnicodeEncodeError:
        return ["no", "", "", "", "", "", "a character GBK cannot hold"]
    if len(number) == 15:
        first17 = number[:6] + "19" + number[6:]
        eighteen, right, sex_digit = first17 + check_character(first17), "", number[14]
    else:
        right = "yes" if check_character(number[:17]) == number[17].upper() else "no"
        eighteen, sex_digit = (number.upper() if right == "yes" else ""), number[16]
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
    valid = "yes" if born is not None and right != "no" and groups_pass(number) else "no"
    sex = "男" if int(sex_digit) % 2 == 1 else "女"
    return [valid, right, born.isoformat() if born else "", age, sex, eighteen, ""]


def text_of(data):
    if data.startswith(b"\xef\xbb\xbf"):
        return data[3:].decode("utf-8")
    if data.startswith((b"\xff\xfe", b"\xfe\xff")):
        return data.decode("utf-16")
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return data.decode("gbk")


def separator_of(text):
    lines = text[:4096].splitlines()[:5]
    counts = {s: min(line.count(s) for line in lines) if lines else 0 for s in ",\t;"}
    best = max(counts, key=counts.get)
    return best if counts[best] > 0 else ","


def read_rows(path):
    if path.endswith(".xlsx"):
        import openpyxl

        book = openpyxl.load_workbook(path, read_only=True)
        for row in book.worksheets[0].iter_rows(values_only=True):
            yield ["" if value is None else value for value in row]
        book.close()
    else:
        with open(path, "rb") as file:
            text = text_of(file.read())
        yield from csv.reader(io.StringIO(text, newline=""), delimiter=separator_of(text))


# Written whole to a temporary file in the same folder, then put in place, so that a failed run
# leaves the previous output as it was.
def write_rows(path, rows):
    folder = os.path.dirname(os.path.abspath(path))
    handle, temporary = tempfile.mkstemp(dir=folder, prefix=".", suffix=".part")
    os.close(handle)
    if path.endswith(".xlsx"):
        import openpyxl

        book = openpyxl.Workbook(write_only=True)
        sheet = book.create_sheet()
        for row in rows:
            sheet.append(row)
        book.save(temporary)
    else:
        with open(temporary, "w", newline="", encoding="utf-8-sig") as file:
            csv.writer(file).writerows(rows)
    os.replace(temporary, path)


def with_checks(rows):
    rows = list(rows)
    column, header = number_column(rows)
    print("reading the numbers from column %d" % (column + 1), file=sys.stderr)
    today = datetime.date.today()
    distinct, valid, payable, count = set(), 0, 0, 0
    for index, row in enumerate(rows):
        if index == 0 and header:
            yield list(row) + HEADINGS
            continue
        number = row[column] if column < len(row) else ""
        cells = checked(number, today)
        count += 1
        key = cleaned(number)
        if cells[0] == "yes":
            valid += 1
            if key not in distinct:
                payable += 1
        distinct.add(key)
        yield list(row) + cells
    print("%d numbers: %d valid, %d not valid; %d distinct, %d of them would be looked up"
          " (and paid for)" % (count, valid, count - valid, len(distinct), payable), file=sys.stderr)


if sys.argv[1] == "--make":
    write_rows(sys.argv[3], people(int(sys.argv[2])))
else:
    write_rows(sys.argv[2], with_checks(read_rows(sys.argv[1])))
