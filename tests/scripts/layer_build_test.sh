#!/bin/sh
# The build itself refuses an upward include: a probe file that includes a header of a layer
# compiles with the include path of a layer above it and fails with that of a layer below, a
# lone include as much as a call. Usage: layer_build_test.sh CXX LAYER_INCLUDES (the build's
# layer_includes.txt).
set -eu
cxx=$1
table=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# LAYER HEADER EXPECT: a source of LAYER that includes HEADER builds (pass) or does not (fail).
while read -r layer header expect; do
  dirs=$(sed -n "s/^$layer: //p" "$table")
  [ -n "$dirs" ] || { echo "FAIL: no layer $layer in $table"; failures=1; continue; }
  flags=$(printf '%s\n' "$dirs" | tr ';' '\n' | sed 's/^/-I/' | tr '\n' ' ')
  printf '#include "%s"\n' "$header" > "$work/probe.cpp"
  # shellcheck disable=SC2086
  if "$cxx" -std=c++20 -fsyntax-only $flags "$work/probe.cpp" > "$work/out" 2>&1; then
    got=pass
  else
    got=fail
  fi
  if [ "$got" != "$expect" ]; then
    echo "FAIL: $layer including $header: expected $expect, got $got"
    cat "$work/out"
    failures=1
  fi
done <<'CASES'
scores panel/play_screen.h pass
scores play/pass.h fail
scores menu/main_menu.h fail
present machine/device.h pass
present core/game.h fail
present files/posix_files.h fail
machine tapes/tape_format.h fail
files machine/file_answer.h pass
files headless/headless_device.h fail
tapes files/data_file.h pass
files tapes/tape_format.h fail
tapes headless/headless_device.h fail
headless files/posix_files.h pass
web sdl/pc_keys.h fail
shell scores/scoreboard.h pass
shell cli/command_line.h fail
app shell/program.h pass
app cli/command_line.h pass
app runner/script_runner.h fail
cli machine/device.h fail
machine cli/command_line.h fail
png machine/frame.h pass
png headless/headless_device.h fail
headless png/png_writer.h fail
runner png/png_writer.h pass
runner verify/tape_verdict.h pass
runner cli/data_folder_option.h pass
runner board/board_store.h fail
verify runner/tape_runs.h fail
board cli/command_line.h pass
board verify/tape_verdict.h pass
board runner/script_runner.h fail
board png/png_writer.h fail
CASES

[ $failures -eq 0 ] && echo "layers: an include of a higher or sideways layer's header fails to build"
exit $failures
