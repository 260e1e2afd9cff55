#!/bin/sh
# Compiles every game source that the browser build will use (all but the SDL device and the
# tools) with Debian's emscripten, whose C++ library is older, to catch what it lacks.
# Needs: apt-get install emscripten. Not part of make test.
set -eu
cd "$(dirname "$0")/.."
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
status=0
for f in src/platform/*.cpp src/platform/headless/*.cpp src/platform/tape/*.cpp src/present/*.cpp src/present/sound/*.cpp \
         src/core/*.cpp src/panel/*.cpp src/play/*.cpp src/scores/*.cpp src/menu/*.cpp src/shell/*.cpp; do
  em++ -std=c++20 -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Werror -Isrc \
    -c "$f" -o "$out/$(echo "$f" | tr / _).o" || status=1
done
[ $status -eq 0 ] && echo "browser compile: every game source compiles with $(em++ --version | head -n 1 | sed 's/.*) //')"
exit $status
