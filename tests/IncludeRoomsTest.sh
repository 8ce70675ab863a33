#!/bin/sh
# The include check against small trees of its own: a tree that keeps the directions passes,
# and each planted wrong-way include fails it with a line naming the file and the line.
set -u
check="$(cd "$(dirname "$0")" && pwd)/IncludeRooms.sh"
work=$(mktemp -d /tmp/idq-include-rooms-XXXXXX) || {
  echo "no temporary folder can be made in /tmp" >&2
  exit 1
}
trap 'rm -rf "$work"' EXIT
failures=0

# A tree that keeps the directions; app/table and app/batch do not exist in it.
base() {
  mkdir -p text/automation web/detail json app/query app/settings app/fetch app/lookup \
    app/desktop standin tests/kit bench
  printf '#pragma once\n#include <string>\n' >text/Text.h
  printf '#include "text/Text.h"\n' >text/automation/Call.cpp
  printf '#include "text/Text.h"\n#include "detail/Curl.h"\n' >web/WebRequest.h
  printf '#pragma once\n#include <curl/curl.h>\n' >web/detail/Curl.h
  printf '#include "text/Text.h"\n#include <duktape.h>\n' >json/JsonDocument.h
  printf '#include "web/WebRequest.h"\n#include "json/JsonDocument.h"\n' >app/query/CardQuery.h
  printf '#include "CardQuery.h"\n' >app/query/CardQuery.cpp
  printf '#include "app/query/CardQuery.h"\n' >app/settings/Settings.h
  printf '#include "app/query/CardQuery.h"\n#include "web/WebRequest.h"\n' >app/fetch/Fetch.h
  # Through settings and query, down to text.
  printf '#include "app/settings/Settings.h"\n#include "text/Text.h"\n' >app/lookup/main.cpp
  printf '#include <QWidget>\n#include <QtCore/QString>\n#include "app/lookup/x.h"\n' \
    >app/desktop/Window.cpp
  printf '#include "web/WebRequest.h"\n#include "json/JsonDocument.h"\n' >standin/Server.cpp
  printf '#include "app/desktop/Window.h"\n#include <QWidget>\n#include "standin/S.h"\n' \
    >tests/kit/Any.cpp
  printf '#include "app/desktop/Window.h"\n' >bench/Bench.cpp
}

# Builds the base tree with one more file in it and runs the check; `expected` is "pass", or
# what the fault line must hold.
row() {
  name=$1
  file=$2
  content=$3
  expected=$4
  tree="$work/$(printf '%s' "$name" | tr -c 'A-Za-z0-9' '-')"
  mkdir -p "$tree"
  (
    cd "$tree" && base && mkdir -p "$(dirname "$file")" && printf '%s\n' "$content" >"$file" &&
      git init -q . && git add -A
  ) || {
    echo "FAIL: $name: the tree cannot be made"
    failures=$((failures + 1))
    return
  }
  said=$(sh "$check" "$tree" 2>&1)
  status=$?
  if [ "$expected" = pass ]; then
    if [ "$status" -ne 0 ]; then
      echo "FAIL: $name: expected to pass, status $status: $said"
      failures=$((failures + 1))
    fi
  elif [ "$status" -ne 1 ]; then
    echo "FAIL: $name: expected status 1, got $status: $said"
    failures=$((failures + 1))
  else
    case "$said" in
      *"$expected"*) ;;
      *)
        echo "FAIL: $name: expected \"$expected\" in: $said"
        failures=$((failures + 1))
        ;;
    esac
  fi
}

row "the directions kept" text/Ascii.h '#include "Text.h"' pass
row "a relative include up and over" app/query/sub/Deep.cpp '#include "../../../web/WebRequest.h"' pass
row "text uses nothing of ours" text/Bad.h '#include "web/WebRequest.h"' \
  'text/Bad.h:1: text may not include web/WebRequest.h (web); it may include: none of ours'
row "automation is text" text/automation/Bad.cpp '#include "app/query/CardQuery.h"' \
  'text/automation/Bad.cpp:1: text may not include app/query/CardQuery.h'
row "web does not use json" web/Bad.cpp '#include "json/JsonDocument.h"' \
  'web/Bad.cpp:1: web may not include json/JsonDocument.h (json)'
row "query does not use settings" app/query/Bad.cpp '#include "app/settings/Settings.h"' \
  'app/query/Bad.cpp:1: app/query may not include app/settings/Settings.h (app/settings)'
row "settings does not use fetch" app/settings/Bad.cpp '#include "app/fetch/Fetch.h"' \
  'app/settings/Bad.cpp:1: app/settings may not include app/fetch/Fetch.h'
row "table uses text only" app/table/Csv.cpp '#include "app/query/CardQuery.h"' \
  'app/table/Csv.cpp:1: app/table may not include app/query/CardQuery.h'
row "batch does not use fetch" app/batch/Plan.cpp '#include "app/fetch/Fetch.h"' \
  'app/batch/Plan.cpp:1: app/batch may not include app/fetch/Fetch.h'
row "lookup does not use desktop" app/lookup/Bad.cpp \
  "$(printf '#include <string>\n#include "app/desktop/Window.h"')" \
  'app/lookup/Bad.cpp:2: app/lookup may not include app/desktop/Window.h'
row "an angle-bracket include of ours" app/query/Bad.cpp '#include <app/settings/Settings.h>' \
  'app/query/Bad.cpp:1: app/query may not include app/settings/Settings.h'
row "Qt outside desktop" app/query/Bad.cpp '#include <QString>' \
  'app/query/Bad.cpp:1: app/query includes Qt (QString); only app/desktop may'
row "Qt by module path" text/Bad.cpp '  #  include <QtCore/QByteArray>' \
  'text/Bad.cpp:1: text includes Qt (QtCore/QByteArray)'
row "standin uses text, web and json only" standin/Bad.cpp '#include "app/query/CardQuery.h"' \
  'standin/Bad.cpp:1: standin may not include app/query/CardQuery.h'
row "the program uses no test helper" app/lookup/Bad.cpp '#include "tests/kit/Any.h"' \
  "app/lookup/Bad.cpp:1: app/lookup includes tests/kit/Any.h, which is not the program's code"
row "no source at the root of app" app/Loose.cpp '#include <string>' \
  'app/Loose.cpp: app/ holds rooms only'
row "a room the check does not know" app/reports/Report.cpp '#include <string>' \
  'app/reports is not a room the include check knows'

if [ "$failures" -gt 0 ]; then
  echo "$failures of the include check's cases failed"
  exit 1
fi
