#!/bin/sh
# The browser tests' set-up: emscripten, Chromium, Node.js and npm (installed as root when
# missing), the browser build in WEB_BUILD/page (its objects in WEB_BUILD/emcc), and
# playwright-core from the committed lock file into MODULES (both inside the build folder; no
# browser is downloaded: the tests drive Debian's Chromium). Usage: setup.sh MODULES WEB_BUILD
# [WERROR], WERROR as the native build's (the same tree as check-browser-compile.sh's). Exits 77, and the tests skip, only where emscripten or Chromium cannot be installed.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
modules=$1
web_build=$2
werror=${3:-OFF}
if ! sh "$src/scripts/ensure-packages.sh" webtest; then
  echo "skipped: emscripten, Chromium, Node.js or npm could not be installed"
  exit 77
fi
for tool in emcc chromium node npm; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: no $tool"; exit 77; }
done
EMCC_BUILD="$web_build/emcc" WEB_OUT="$web_build/page" MOLDRAKE_WERROR="$werror" \
  sh "$src/scripts/build-web.sh"
mkdir -p "$modules"
cp "$here/package.json" "$here/package-lock.json" "$modules/"
cd "$modules"
npm ci --no-audit --no-fund --loglevel=error
echo "web tests: $web_build/page built, playwright-core $(node -p 'require("playwright-core/package.json").version') in $modules"
