#!/bin/sh
# check-layers.sh on copies of src/: the tree as it is passes; each include that goes up or
# sideways, and each line above the device that opens files itself, put into one file, fails
# with that file and line named.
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
src/machine/device.h shell/program.h
src/machine/device.h sdl/sdl_device.h
src/machine/tone_queue.cpp files/posix_files.h
src/files/posix_files.cpp tapes/tape_reader.h
src/tapes/tape_reader.cpp headless/headless_device.h
src/headless/headless_device.cpp sdl/sdl_device.h
src/web/web_keys.cpp sdl/pc_keys.h
src/present/screen_services.cpp files/file_places.h
src/shell/program.cpp app/command_line.h
src/core/game.h panel/play_screen.h
src/panel/play_screen.cpp play/pass.h
src/menu/main_menu.cpp play/pass.h
src/play/pass.cpp scores/scoreboard.h
src/scores/scoreboard.cpp shell/program.h
src/shell/program.cpp sdl/sdl_device.h
src/sdl/sdl_device.h app/anything.h
CASES

# FILE LINE: outside the layers that open files, a line that reaches files without the device
# fails, named; in those layers it passes.
while read -r file line; do
  fresh_copy
  sed -i "1a $line" "$work/tree/$file"
  case $file in
    src/files/* | src/tapes/* | src/headless/* | src/sdl/* | src/web/*) expect=pass ;;
    *) expect=fail ;;
  esac
  if sh "$root/scripts/check-layers.sh" "$work/tree" > "$work/out" 2>&1; then
    [ $expect = pass ] || { echo "FAIL: $file with $line passed"; failures=1; }
  elif [ $expect = pass ]; then
    echo "FAIL: $file with $line failed:"
    cat "$work/out"
    failures=1
  elif ! grep -q "^$file:2: opens files itself" "$work/out"; then
    echo "FAIL: $file with $line: the file and line are not named:"
    cat "$work/out"
    failures=1
  fi
done <<'CASES'
src/scores/score_file.cpp #include <fstream>
src/shell/startup.cpp #include <filesystem>
src/present/vector_font.cpp #include <cstdio>
src/menu/instructions.cpp #include <sys/stat.h>
src/present/screen_services.cpp #include "files/data_file.h"
src/core/numeric_value.cpp #include "files/posix_files.h"
src/scores/score_file.cpp int fd = ::open("scores.dat", 0);
src/shell/startup.cpp FILE* f = fopen("FONT.DAT", "rb");
src/play/pass.cpp std::ifstream in("BLOCKS.PIC");
src/panel/play_screen.cpp namespace fs = std::filesystem;
src/app/main.cpp #include <fstream>
src/machine/tone_queue.cpp #include <cstdio>
src/files/posix_files.cpp #include <fstream>
src/headless/headless_device.cpp #include <cstdio>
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

[ $failures -eq 0 ] && echo "check-layers: every upward or sideways include, and every file opened above the device, is caught"
exit $failures
