#!/bin/sh
# Makes the table fixtures from people.fods with LibreOffice, once; the files it makes are
# committed beside it, and the tests read those, so the suite never needs LibreOffice.
# The source: sheet 名单 (姓名, 身份证号码, 电话; numbers as text, an 18-digit and a
# 15-digit number stored as numbers, a formula) and sheet 备注 (a date).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out="$here/fixtures"
source="$out/people.fods"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A profile of its own, so a running office suite or the user's settings do not interfere.
export HOME="$work/home"

convert() {
  soffice --headless --convert-to "$1" --outdir "$work/$2" "$source" >/dev/null 2>&1
}

# CSV filter options: separator, quote, character set (76 UTF-8, 67 GBK, 65535 UTF-16 with
# a byte order mark), first line.
convert xlsx xlsx
convert xls xls
convert 'csv:Text - txt - csv (StarCalc):44,34,67,1' gbk
convert 'csv:Text - txt - csv (StarCalc):44,34,76,1' utf8
convert 'txt:Text - txt - csv (StarCalc):9,34,65535,1' utf16

cp "$work/xlsx/people.xlsx" "$out/people.xlsx"
cp "$work/xls/people.xls" "$out/people.xls"
cp "$work/gbk/people.csv" "$out/people-gbk.csv"
# LibreOffice writes UTF-8 without a byte order mark; the office suite on Windows writes one.
printf '\357\273\277' >"$out/people-utf8-bom.csv"
cat "$work/utf8/people.csv" >>"$out/people-utf8-bom.csv"
cp "$work/utf16/people.txt" "$out/people-utf16.txt"
