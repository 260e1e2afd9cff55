#!/bin/sh
# Builds the game for the browser into build-web/ (the page, the script, the wasm and the four
# data files: copied to any static host, that folder is the game), with Debian's emscripten; the
# objects are kept in build-emcc/. Installs emscripten first when it is missing (as root).
#
# Debian's emscripten (3.1.6) needs NODE_PATH=/usr/share/nodejs for every emcc/em++ call, or its
# optimiser fails with "Cannot find module 'acorn'". Its own ports (SDL2, zlib) cannot be fetched,
# so the web device is written on the browser's APIs directly. The page fetches its wasm and data
# files, so it is served over HTTP (make web-serve); opened from file:// it would need the whole
# game linked into one file (-sSINGLE_FILE).
set -eu
cd "$(dirname "$0")/.."
sh scripts/ensure-packages.sh web
export NODE_PATH=/usr/share/nodejs
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
emcmake cmake -S . -B build-emcc -DCMAKE_BUILD_TYPE=Release -DMOLDRAKE_TESTS=OFF -DMOLDRAKE_SDL=OFF \
  -DMOLDRAKE_WEB_OUT="$PWD/build-web" >/dev/null
cmake --build build-emcc -j "$JOBS" --target moldrake_web
echo "web: build-web/ ($(cd build-web && ls | tr '\n' ' '))"
