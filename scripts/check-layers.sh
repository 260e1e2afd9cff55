#!/bin/sh
# Fails when a source file of src/ includes a folder above its own, naming the file and the line.
# The folders, bottom to top; each may include only itself and the ones before it:
#   platform            the device seam (platform/sdl and platform/headless: the seam and itself)
#   present             screen services, font, sprites, sound, text entry
#   core                Game, the guard, the game state, the score table, the screen ids
#   panel               the play screen and the boxes several screens draw
#   play scores menu    the screens, beside each other: none includes another
#   shell               start-up, fatal screens, exit, the top-level loop
#   app                 the game binary's entry point
# tools/ and tests/ may include anything. Above platform nothing reaches files itself (no
# <fstream>, <filesystem>, <cstdio>, POSIX file headers, fopen or open): the game's files go
# through the device. Usage: check-layers.sh [ROOT] (default: the checkout).
set -eu
root=${1:-"$(dirname "$0")/.."}
cd "$root"
[ -d src ] || { echo "check-layers: no src/ in $root" >&2; exit 2; }

find src -name '*.h' -o -name '*.cpp' | LC_ALL=C sort | xargs awk '
function folder(path,   parts, n) {
  n = split(path, parts, "/")
  if (n < 2) return ""
  if (parts[1] == "platform" && n >= 3 && (parts[2] == "sdl" || parts[2] == "headless"))
    return "platform/" parts[2]
  return parts[1]
}
BEGIN {
  # What each folder may include besides itself.
  below["platform"] = ""
  below["platform/headless"] = "platform"
  below["platform/sdl"] = "platform"
  below["present"] = "platform"
  below["core"] = "platform present"
  below["panel"] = "platform present core"
  below["play"] = "platform present core panel"
  below["scores"] = "platform present core panel"
  below["menu"] = "platform present core panel"
  below["shell"] = "platform present core panel play scores menu"
  below["app"] = "platform platform/sdl platform/headless present core panel play scores menu shell"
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
# Files belong to the device: above platform, no header, stream or call that opens one, and not
# the POSIX file code of the devices.
own !~ /^platform/ && !/^[ \t]*\/\// &&
    (/^[ \t]*#[ \t]*include[ \t]*<(fstream|filesystem|cstdio|stdio\.h|fcntl\.h|unistd\.h|dirent\.h|sys\/[a-z]+\.h)>/ ||
     /^[ \t]*#[ \t]*include[ \t]*"platform\/(data_file|posix_files)\.h"/ ||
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
