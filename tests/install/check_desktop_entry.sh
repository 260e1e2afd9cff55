#!/bin/sh
# The installed desktop entry passes desktop-file-validate, its command is an installed binary
# its icon name is installed at every size of the hicolor theme, and the window class a dock
# matches it by is the application id, which the game gives its window.
# Usage: check_desktop_entry.sh STAGE PREFIX INSTALL_TEST_DIR
set -eu
stage=$1 prefix=$2
id=io.github.moldrake.MolDrake
entry=$stage$prefix/share/applications/$id.desktop
desktop-file-validate "$entry"
command=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
[ -x "$stage$prefix/games/$command" ] || { echo "FAIL: Exec=$command is not in games/"; exit 1; }
icon=$(sed -n 's/^Icon=//p' "$entry")
[ "$icon" = "$id" ] || { echo "FAIL: Icon=$icon, not the application id $id"; exit 1; }
wmclass=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ "$wmclass" = "$id" ] || { echo "FAIL: StartupWMClass=$wmclass, not the application id $id"; exit 1; }
for size in 16 32 48 64 128 256; do
  [ -f "$stage$prefix/share/icons/hicolor/${size}x$size/apps/$icon.png" ] ||
    { echo "FAIL: no ${size}x$size icon $icon.png"; exit 1; }
done
echo "desktop entry valid: Exec=$command, Icon=$icon at six sizes, StartupWMClass=$wmclass"
