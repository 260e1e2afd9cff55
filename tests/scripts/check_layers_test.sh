#!/bin/sh
# check-layers.sh on copies of src/: the tree as it is passes; each include that goes up or
# sideways, put into one file, fails with that file and line named.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fresh_copy() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree"
  cp -R "$root/src" "$work/tree/src"
}

fresh_copy
if ! sh "$root/scripts/check-layers.sh" "$work/tree" > "$work/out" 2>&1; then
  echo "FAIL: the tree as it is does not pass:"
  cat "$work/out"
  failures=1
fi

# FILE INCLUDE: the file gets the include as its second line.
while read -r file include; do
  fresh_copy
  if [ -e "$work/tree/$file" ]; then
    sed -i "1a #include \"$include\"" "$work/tree/$file"
  else
    mkdir -p "$(dirname "$work/tree/$file")"
    printf '#pragma once\n#include "%s"\n' "$include" > "$work/tree/$file"
  fi
  if sh "$root/scripts/check-layers.sh" "$work/tree" > "$work/out" 2>&1; then
    echo "FAIL: $file including $include passed"
    failures=1
  elif ! grep -q "^$file:2: includes \"$include\"" "$work/out"; then
    echo "FAIL: $file including $include: the file and line are not named:"
    cat "$work/out"
    failures=1
  fi
done <<'CASES'
src/present/image.h core/game.h
src/platform/device.h shell/program.h
src/platform/device.h platform/sdl/sdl_device.h
src/platform/headless/headless_device.cpp platform/sdl/sdl_device.h
src/core/game.h panel/play_screen.h
src/panel/play_screen.cpp play/pass.h
src/menu/main_menu.cpp play/pass.h
src/play/pass.cpp scores/scoreboard.h
src/scores/scoreboard.cpp shell/program.h
src/shell/program.cpp platform/sdl/sdl_device.h
src/platform/sdl/sdl_device.h app/anything.h
CASES

# A folder that is in no layer fails too.
fresh_copy
mkdir -p "$work/tree/src/extra"
printf '#pragma once\n' > "$work/tree/src/extra/thing.h"
if sh "$root/scripts/check-layers.sh" "$work/tree" > "$work/out" 2>&1 ||
   ! grep -q "src/extra/thing.h: the folder extra is in no layer" "$work/out"; then
  echo "FAIL: a folder in no layer passed or went unnamed"
  cat "$work/out"
  failures=1
fi

[ $failures -eq 0 ] && echo "check-layers: every upward or sideways include is caught"
exit $failures
