#!/bin/sh
# Fails when a source file of src/ includes a folder above its own, naming the file and the line.
# The layers, bottom to top, and what each stands on, are the moldrake_layer lines of
# cmake/layers.cmake (the build's own list): a folder may include itself and the layers it stands
# on, directly or below them. tools/ and tests/ may include anything. Only the layers marked
# OPENS_FILES reach files themselves (<fstream>, <filesystem>, <cstdio>, POSIX file headers,
# fopen or open); the game's files go through the device. Usage: check-layers.sh [ROOT]
# (default: the checkout); the list is always the checkout's.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
root=${1:-"$here"}
layers="$here/cmake/layers.cmake"
cd "$root"
[ -d src ] || { echo "check-layers: no src/ in $root" >&2; exit 2; }

# One line a layer: NAME OPENS(0|1) LOWER..., the lower layers closed over what they stand on.
table=$(awk '
/^[ \t]*moldrake_layer\(/ {
  line = $0
  sub(/^[ \t]*moldrake_layer\(/, "", line)
  sub(/\).*$/, "", line)
  n = split(line, word, /[ \t]+/)
  name = word[1]
  order[++count] = name
  opens[name] = 0
  mode = ""
  for (i = 2; i <= n; ++i) {
    if (word[i] == "BELOW" || word[i] == "MAINS_ON" || word[i] == "NATIVE_SKIP" || word[i] == "POSIX_ONLY" || word[i] == "WINDOWS_ONLY" || word[i] == "ONLY_IF") mode = word[i]
    else if (word[i] == "OPENS_FILES") opens[name] = 1
    else if (mode == "BELOW" || mode == "MAINS_ON") {
      if (!(word[i] in known)) { printf "check-layers: %s stands on %s, which is not below it\n", name, word[i] > "/dev/stderr"; exit 2 }
      direct[name] = direct[name] " " word[i]
    }
  }
  known[name] = 1
}
END {
  for (k = 1; k <= count; ++k) {
    name = order[k]
    all = ""
    n = split(direct[name], d, " ")
    for (i = 1; i <= n; ++i) {
      all = all " " d[i] " " closed[d[i]]
    }
    # Each lower layer once.
    m = split(all, w, " ")
    delete seen
    out = ""
    for (i = 1; i <= m; ++i) if (!(w[i] in seen)) { seen[w[i]] = 1; out = out " " w[i] }
    closed[name] = out
    printf "%s %d%s\n", name, opens[name], out
  }
}' "$layers")
[ -n "$table" ] || { echo "check-layers: no layers in $layers" >&2; exit 2; }

find src -name '*.h' -o -name '*.cpp' | LC_ALL=C sort | xargs awk -v table="$table" '
function folder(path,   parts, n) {
  n = split(path, parts, "/")
  if (n < 2) return ""
  return parts[1]
}
BEGIN {
  n = split(table, rows, "\n")
  for (r = 1; r <= n; ++r) {
    m = split(rows[r], w, " ")
    below[w[1]] = ""
    opens[w[1]] = w[2]
    for (i = 3; i <= m; ++i) below[w[1]] = below[w[1]] (i > 3 ? " " : "") w[i]
  }
  bad = 0
}
FNR == 1 {
  file = FILENAME
  own = folder(substr(file, 5))
  if (!(own in below)) {
    printf "%s: the folder %s is in no layer\n", file, own
    bad = 1
  }
}
/^[ \t]*#[ \t]*include[ \t]*"/ {
  line = $0
  sub(/^[^"]*"/, "", line)
  sub(/".*$/, "", line)
  target = folder(line)
  if (target == "" || target == own || !(own in below)) next
  n = split(below[own], allowed, " ")
  ok = 0
  for (i = 1; i <= n; ++i) if (allowed[i] == target) ok = 1
  if (!ok) {
    printf "%s:%d: includes \"%s\": %s may include only itself and %s\n", file, FNR, line, own, \
           (below[own] == "" ? "nothing else" : below[own])
    bad = 1
  }
}
# Files belong to the device: outside the layers that open files, no header, stream or call that
# opens one, and not the POSIX file code of the devices.
opens[own] != 1 && !/^[ \t]*\/\// &&
    (/^[ \t]*#[ \t]*include[ \t]*<(fstream|filesystem|cstdio|stdio\.h|fcntl\.h|unistd\.h|dirent\.h|sys\/[a-z]+\.h)>/ ||
     /^[ \t]*#[ \t]*include[ \t]*"files\/(data_file|posix_files)\.h"/ ||
     /std::filesystem|(^|[^A-Za-z_])[io]?fstream([^A-Za-z_]|$)/ ||
     /(^|[^A-Za-z_])(fopen|freopen|open|openat|creat|opendir)[ \t]*\(/) {
  what = $0
  sub(/^[ \t]+/, "", what)
  printf "%s:%d: opens files itself (%s): only the device does\n", file, FNR, what
  bad = 1
}
END { exit bad }
' || { echo "layers: an include goes up or sideways, or a file above the device opens files (see above)" >&2; exit 1; }
echo "layers: every include of src/ goes down, and only the device opens files"
