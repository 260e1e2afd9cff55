#!/bin/sh
# Compiles every game source that the browser build will use (all but the SDL device and the
# tools) with Debian's emscripten, whose C++ library is older, to catch what it lacks, with the
# warnings of the native build as errors. make test runs it where em++ is installed.
# Needs: apt-get install emscripten.
set -eu
cd "$(dirname "$0")/.."
if ! command -v em++ >/dev/null 2>&1; then
  echo "browser compile: skipped, em++ is not installed"
  exit 0
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}" out
ls src/platform/*.cpp src/platform/headless/*.cpp src/platform/tape/*.cpp src/present/*.cpp \
   src/present/sound/*.cpp src/core/*.cpp src/panel/*.cpp src/play/*.cpp src/scores/*.cpp \
   src/menu/*.cpp src/shell/*.cpp |
  xargs -P "${JOBS:-$(nproc)}" -I{} sh -c \
    'em++ -std=c++20 -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Werror \
       -Isrc -c "$1" -o "$out/$(echo "$1" | tr / _).o"' sh {}
echo "browser compile: every game source compiles with $(em++ --version | head -n 1 | sed 's/.*) //')"
