#!/bin/sh
# Builds the game for the browser into build-web/ (the page, the script, the wasm, the four data
# files, the manifest with its icons and the service worker, each beside its .gz and .br: copied
# to any static host, that folder is the game), with Debian's emscripten (the web preset); the
# objects are kept in build-emcc/. Installs emscripten first when it is missing (as root).
# EMCC_BUILD and WEB_OUT name other folders (the tests keep both in their build folder),
# MOLDRAKE_WERROR=ON makes warnings errors, MOLDRAKE_WEB_BOARD_URL names the board the page sends
# tapes to (empty: none), and WEB_TARGETS (default moldrake-web-site, the
# program and the site made of it) may be "all" to build every layer as well
# (scripts/check-browser-compile.sh).
#
# Debian's emscripten (3.1.6) needs NODE_PATH=/usr/share/nodejs for every emcc/em++ call, or its
# optimiser fails with "Cannot find module 'acorn'". Its own ports (SDL2, zlib) cannot be fetched,
# so the web device is written on the browser's APIs directly. The page fetches its wasm and data
# files, so it is served over HTTP (make web-serve); opened from file:// it would need the whole
# game linked into one file (-sSINGLE_FILE).
set -eu
cd "$(dirname "$0")/.."
[ -n "${WEB_SKIP_PACKAGES:-}" ] || sh scripts/ensure-packages.sh web
export NODE_PATH=/usr/share/nodejs
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
emcc_build=${EMCC_BUILD:-$PWD/build-emcc}
web_out=${WEB_OUT:-$PWD/build-web}
cmake --preset web -B "$emcc_build" -DMOLDRAKE_WEB_OUT="$web_out" \
  -DMOLDRAKE_WERROR="${MOLDRAKE_WERROR:-OFF}" \
  ${MOLDRAKE_WEB_BOARD_URL+"-DMOLDRAKE_WEB_BOARD_URL=$MOLDRAKE_WEB_BOARD_URL"} >/dev/null
cmake --build "$emcc_build" -j "$JOBS" --target "${WEB_TARGETS:-moldrake-web-site}"
echo "web: $web_out ($(cd "$web_out" && ls | tr '\n' ' '))"
