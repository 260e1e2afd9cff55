#!/bin/sh
# The browser tests' set-up: emscripten, the browsers, Node.js and npm (installed as root when
# missing: scripts/ensure-packages.sh webtest), the browser build in WEB_BUILD/page (its objects in
# WEB_BUILD/emcc), and the drivers' clients (playwright-core, puppeteer-core, selenium-webdriver)
# from the committed lock file into MODULES (both inside the build folder; no browser is
# downloaded: the tests drive Debian's Chromium, Firefox ESR and WebKitGTK). Usage: setup.sh
# MODULES WEB_BUILD [WERROR], WERROR as the native build's (the same tree as
# check-browser-compile.sh's). Exits 77, and the tests skip, only where emscripten or Chromium
# cannot be installed; a case of another engine skips where that engine is missing.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
modules=$1
web_build=$2
werror=${3:-OFF}
if ! sh "$src/scripts/ensure-packages.sh" webtest; then
  echo "skipped: emscripten, the browsers, Node.js or npm could not be installed"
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
# puppeteer-core downloads nothing itself; the variable keeps it so should a dependency ask.
PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
versions=$(node -p '["playwright-core", "puppeteer-core", "selenium-webdriver"].map((m) => `${m} ${require(`${m}/package.json`).version}`).join(", ")')
echo "web tests: $web_build/page built; $versions in $modules"
