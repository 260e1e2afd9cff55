#!/bin/sh
# make test's Windows stage: the Windows build (the windows preset) with its tests, run under
# Wine. Skipped, with a message, where the cross compilers or Wine cannot be installed.
#
# The Wine server is started once for the stage and ended after it: the first Wine program of a
# session starts helper processes that inherit its standard output, so without a server already
# running every piped run waits some 2.5 s for them. Its first client is a bare `cmd /c exit`
# with its output on /dev/null, which takes those helpers. A virtual X server is started for the
# stage too, before the Wine server, and the window tests show their games there
# (MOLDRAKE_WINE_DISPLAY): Wine's desktop process stays on the display it first met, and one that
# has gone with its test would take the next test's window with it.
#
#   JOBS=N sh scripts/windows-stage.sh
set -eu
jobs=${JOBS:-4}
if ! sh scripts/ensure-packages.sh windows; then
  echo "The Windows stage is skipped: mingw-w64 or Wine cannot be installed here."
  exit 0
fi
sh scripts/build-windows-deps.sh build-windows/deps "$jobs"
cmake --preset windows >/dev/null
build=build-windows
prefix=$(pwd)/$build/wine-prefix
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
xvfb=""
talk=$(mktemp -d)
stop_server() {
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$talk"
}
trap stop_server EXIT
if command -v Xvfb >/dev/null 2>&1; then
  # Room for two game windows side by side (and a third between). The server names its display once it listens; the
  # read waits for that line (or for the server's end, when it cannot start).
  mkfifo "$talk/display"
  Xvfb -displayfd 3 -screen 0 3072x800x24 -nolisten tcp 3>"$talk/display" >/dev/null 2>&1 &
  xvfb=$!
  number=""
  read -r number <"$talk/display" || :
  # Every Windows program of the stage has it, so whichever first starts Wine's desktop process
  # starts it there.
  [ -n "$number" ] && export MOLDRAKE_WINE_DISPLAY=":$number" DISPLAY=":$number"
fi
# The server starts in the prefix; its first client fills a new one (some 4 s, once).
mkdir -p "$prefix"
/usr/lib/wine/wineserver -p
/usr/lib/wine/wine64 cmd /c exit </dev/null >/dev/null 2>&1
cmake --build --preset windows-test -j "$jobs"
cd $build && ctest --output-on-failure -j "$jobs"
