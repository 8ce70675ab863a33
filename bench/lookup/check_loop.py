#!/usr/bin/python3
# The baseline of idq_check_bench: a plain checksum loop over standard input, one number a line,
# counting those whose last character is their ISO 7064 MOD 11-2 check character.
import sys

WEIGHTS = (7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2)
CHARACTERS = "10X98765432"

valid = 0
for line in sys.stdin:
    number = line.strip()
    if len(number) == 18 and number[:17].isdigit():
        total = sum(int(digit) * weight for digit, weight in zip(number, WEIGHTS))
        if CHARACTERS[total % 11] == number[17].upper():
            valid += 1
print(valid)
