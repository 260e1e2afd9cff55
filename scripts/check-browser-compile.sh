#!/bin/sh
# Builds every layer that the browser build uses (all but the SDL device; cmake/layers.cmake) and
# the browser's program with Debian's emscripten, whose C++ library is older, to catch what it
# lacks, with the warnings of the native build as errors. The tree is BUILD/web/emcc (BUILD
# default build), the one the browser tests then use, so each source is compiled once. make test
# runs it where em++ is installed. Needs: apt-get install emscripten.
set -eu
cd "$(dirname "$0")/.."
if ! command -v em++ >/dev/null 2>&1; then
  echo "browser compile: skipped, em++ is not installed"
  exit 0
fi
build=${BUILD:-build}
case $build in /*) ;; *) build=$PWD/$build ;; esac
EMCC_BUILD=$build/web/emcc WEB_OUT=$build/web/page MOLDRAKE_WERROR=ON WEB_TARGETS=all \
  WEB_SKIP_PACKAGES=1 sh scripts/build-web.sh >/dev/null
echo "browser compile: every game source compiles with $(em++ --version | head -n 1 | sed 's/.*) //')"
