#!/bin/sh
# Every 18-character card number in the documents a user reads ends in its check character
# (ISO 7064 MOD 11-2), so an example typed from them draws no warning.
cd "$(dirname "$0")/.." || exit 1
grep -ohE '(^|[^0-9A-Za-z])[0-9]{17}[0-9X]([^0-9A-Za-z]|$)' README.md packaging/README \
  packaging/*.1 scripts/demo |
  grep -oE '[0-9]{17}[0-9X]' | sort -u |
  awk '
    BEGIN { split("7 9 10 5 8 4 2 1 6 3 7 9 10 5 8 4 2", weight, " "); checks = "10X98765432" }
    {
      sum = 0
      for (i = 1; i <= 17; i++) sum += substr($0, i, 1) * weight[i]
      expected = substr(checks, sum % 11 + 1, 1)
      if (substr($0, 18, 1) != expected) {
        printf "%s should end in %s\n", $0, expected
        bad = 1
      }
      count++
    }
    END {
      if (count == 0) { print "no card numbers found"; exit 1 }
      exit bad
    }'
