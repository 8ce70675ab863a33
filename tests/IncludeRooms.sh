#!/bin/sh
# Fails when an #include in the program's own code runs against the directions between rooms:
# a room includes only itself and the rooms below it, Qt only in app/desktop. tests/, bench/
# and fuzz/ may include anything. Reads the files git tracks in the tree (default: the
# repository this script is in); one line a fault, exit status 1 when there is any.
#   IncludeRooms.sh [tree]          check the tree
#   IncludeRooms.sh --table         print the rooms and what each may include, then end
set -eu

# What each room uses directly; what a room may include is these and, in turn, theirs. A room
# that does not exist yet costs nothing.
rooms='
text:
web: text
json: text
standin: text web json
app/query: text web json
app/settings: app/query
app/fetch: app/query web
app/table: text
app/batch: app/query app/settings app/table
app/lookup: app/batch app/fetch app/settings app/table app/query web json text
app/desktop: app/lookup app/batch app/fetch app/settings app/table app/query web json text
'

table_only=0
if [ "${1:-}" = "--table" ]; then
  table_only=1
  tree=.
else
  tree=${1:-$(cd "$(dirname "$0")/.." && pwd)}
fi

if [ "$table_only" = 0 ] && ! git -C "$tree" rev-parse --git-dir >/dev/null 2>&1; then
  echo "IncludeRooms.sh: $tree is not a git work tree" >&2
  exit 2
fi

list_files() {
  if [ "$table_only" = 1 ]; then return 0; fi
  git -C "$tree" ls-files -- '*.c' '*.cc' '*.cpp' '*.cxx' '*.h' '*.hh' '*.hpp' '*.inc' '*.ipp'
}

list_files | TREE="$tree" ROOMS="$rooms" TABLE_ONLY="$table_only" awk '
function roomOf(path,    parts, count) {
  count = split(path, parts, "/")
  if (parts[1] == "app") {
    if (count < 3) return "app"
    return "app/" parts[2]
  }
  return parts[1]
}
function isProduction(room) {
  return room == "text" || room == "web" || room == "json" || room == "standin" || room ~ /^app(\/|$)/
}
function isOurs(first) {
  return first == "text" || first == "web" || first == "json" || first == "standin" ||
         first == "app" || first == "tests" || first == "bench" || first == "fuzz"
}
# The path with its "." and ".." parts resolved, as far as they stay inside the tree.
function normal(path,    parts, count, kept, i, result) {
  count = split(path, parts, "/")
  kept = 0
  for (i = 1; i <= count; i++) {
    if (parts[i] == "." || parts[i] == "") continue
    if (parts[i] == ".." && kept > 0 && stack[kept] != "..") {
      kept--
    } else {
      stack[++kept] = parts[i]
    }
  }
  result = ""
  for (i = 1; i <= kept; i++) result = result (i > 1 ? "/" : "") stack[i]
  return result
}
function folderOf(path) {
  if (path !~ /\//) return ""
  sub(/\/[^\/]*$/, "", path)
  return path
}
# Adds to may[room] what its direct uses may include, until nothing more comes.
function close_rooms(    changed, room, used, n, i, more, m, j) {
  do {
    changed = 0
    for (room in direct) {
      n = split(direct[room], used, " ")
      for (i = 1; i <= n; i++) {
        m = split(may[used[i]], more, " ")
        for (j = 1; j <= m; j++) {
          if (!((room SUBSEP more[j]) in allowed)) {
            allowed[room, more[j]] = 1
            may[room] = may[room] " " more[j]
            changed = 1
          }
        }
      }
    }
  } while (changed)
}
function fault(text) {
  print text
  faults++
}
BEGIN {
  count = split(ENVIRON["ROOMS"], lines, "\n")
  for (i = 1; i <= count; i++) {
    if (lines[i] !~ /:/) continue
    room = lines[i]
    sub(/:.*/, "", room)
    uses = lines[i]
    sub(/^[^:]*:[ ]*/, "", uses)
    order[++rooms] = room
    direct[room] = uses
    may[room] = uses
    n = split(uses, used, " ")
    for (j = 1; j <= n; j++) allowed[room, used[j]] = 1
  }
  close_rooms()
  if (ENVIRON["TABLE_ONLY"] == 1) {
    for (i = 1; i <= rooms; i++) {
      n = split(may[order[i]], used, " ")
      line = ""
      # In the order of the table: lowest first.
      for (k = 1; k <= rooms; k++) {
        for (j = 1; j <= n; j++) if (used[j] == order[k]) line = line " " order[k]
      }
      printf "%-13s may include:%s\n", order[i], (line == "" ? " none of ours" : line)
    }
    printf "Qt headers (<Q...>, <Qt.../...>): app/desktop only; tests/ bench/ fuzz/: anything\n"
    exit 0
  }
  tree = ENVIRON["TREE"]
  faults = 0
}
{ tracked[$0] = 1; files[++fileCount] = $0 }
END {
  if (ENVIRON["TABLE_ONLY"] == 1) exit 0
  for (f = 1; f <= fileCount; f++) {
    file = files[f]
    room = roomOf(file)
    if (!isProduction(room)) continue
    if (room == "app") {
      fault(file ": app/ holds rooms only; this file is in none")
      continue
    }
    if (!(room in direct)) {
      fault(file ": " room " is not a room the include check knows; add it to tests/IncludeRooms.sh")
      continue
    }
    number = 0
    path = tree "/" file
    while ((getline line < path) > 0) {
      number++
      if (line !~ /^[ \t]*#[ \t]*include[ \t]*["<]/) continue
      quoted = line ~ /^[ \t]*#[ \t]*include[ \t]*"/
      name = line
      sub(/^[ \t]*#[ \t]*include[ \t]*["<]/, "", name)
      sub(/[">].*$/, "", name)
      split(name, parts, "/")
      target = ""
      if (name in tracked || (quoted && isOurs(parts[1]))) {
        target = roomOf(name)
      } else if (quoted && normal(folderOf(file) "/" name) in tracked) {
        target = roomOf(normal(folderOf(file) "/" name))
      } else if (name ~ /^Q[A-Za-z]/ || name ~ /^Qt[A-Za-z0-9]*\//) {
        if (room != "app/desktop") {
          fault(file ":" number ": " room " includes Qt (" name "); only app/desktop may")
        }
        continue
      } else {
        continue
      }
      if (target == room) continue
      if (!isProduction(target)) {
        fault(file ":" number ": " room " includes " name ", which is not the program'"'"'s code")
      } else if (!((room SUBSEP target) in allowed)) {
        fault(file ":" number ": " room " may not include " name " (" target "); it may include: " \
              (may[room] == "" ? "none of ours" : may[room]))
      }
    }
    close(path)
  }
  if (faults > 0) {
    printf "%d include%s against the rooms'"'"' directions\n", faults, (faults == 1 ? "" : "s")
    exit 1
  }
}
'
