#!/bin/sh
# Installs the Debian packages a command needs, when any is missing. As root it runs apt-get;
# otherwise it prints the one command to run and fails.
#
#   scripts/ensure-packages.sh game   what the game needs: compiler, CMake, SDL2, libpng (make play)
#   scripts/ensure-packages.sh install  those, and what the runner's verifier needs (make install)
#   scripts/ensure-packages.sh board  the game's, and the board server's (make board)
#   scripts/ensure-packages.sh test   those, the board server's, and GoogleTest, Google Benchmark, clang with its
#                                     fuzzing runtime and clang-format (make test)
#   scripts/ensure-packages.sh windows  the mingw-w64 cross compilers, the zlib they link, Wine, and
#                                     what fetches and cross-builds SDL2 and libpng from Debian's
#                                     sources (make windows; make test's Windows stage)
#   scripts/ensure-packages.sh web    emscripten and Node.js (make web)
#   scripts/ensure-packages.sh webtest  those, npm and the browsers: Chromium, Firefox ESR, WebKitGTK's
#                                     driver with a virtual X server, and PulseAudio for their sound
#                                     (the browser tests)
set -eu
game="cmake make g++ libsdl2-dev libpng-dev"
# The verifier (moldrake-sim --verify: JSON, SHA-256), then the board server, its databases and
# the load generator of its tests.
verifier="nlohmann-json3-dev libssl-dev"
board="$verifier libcpp-httplib-dev libsqlite3-dev libpqxx-dev libpq-dev postgresql wrk"
tests="libgtest-dev libgmock-dev libbenchmark-dev clang clang-format libclang-rt-14-dev"
# The install and package tests: validators, the package tools, and a virtual X server with a
# window manager and the tools that drive it and read its windows.
tests="$tests lintian desktop-file-utils appstream debhelper dpkg-dev man-db xvfb xdotool"
tests="$tests openbox wmctrl x11-apps x11-utils curl sqlite3"
# The board behind the reverse proxy its package sets up, and the certificate the test makes.
tests="$tests nginx openssl"
# PipeWire's library with no server, as another package brings it: the quiet start's case with it
# (its case without it hides the library).
tests="$tests libpipewire-0.3-0"
# The Windows build: the -posix cross compilers (mingw-w64's win32 thread model has no
# std::mutex), windres, zlib for libpng, dpkg-dev for `apt-get source`, the JSON headers and
# GoogleTest's sources copied into it, Wine 64-bit to run the programs and tests.
# The window's test under Wine takes Xvfb, xdotool and ImageMagick's import from the test set.
windows="cmake make g++-mingw-w64-x86-64 gcc-mingw-w64-x86-64 mingw-w64-tools libz-mingw-w64-dev"
windows="$windows dpkg-dev nlohmann-json3-dev googletest wine64 wine"
# Node.js and npm count as there when their commands are (they may come from elsewhere than
# Debian's packages, which would then conflict).
node_packages() {
  command -v node >/dev/null 2>&1 || echo nodejs
  [ "${1:-}" = npm ] && { command -v npm >/dev/null 2>&1 || echo npm; }
  return 0
}
case ${1:-} in
  game) packages=$game ;;
  install) packages="$game $verifier" ;;
  board) packages="$game $board" ;;
  test) packages="$game $board $tests" ;;
  windows) packages=$windows ;;
  web) packages="cmake make emscripten $(node_packages)" ;;
  webtest) packages="cmake make emscripten chromium firefox-esr webkit2gtk-driver xvfb pulseaudio $(node_packages npm)" ;;
  *) echo "usage: scripts/ensure-packages.sh game|install|board|test|windows|web|webtest" >&2; exit 2 ;;
esac
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $missing
else
  echo "Missing packages. Run:"
  echo "  sudo apt-get install -y$missing"
  exit 1
fi
