#!/bin/sh
# The installed AppStream metadata validates offline and names the desktop entry beside it by
# the same id.
# Usage: check_metainfo.sh STAGE PREFIX INSTALL_TEST_DIR
set -eu
stage=$1 prefix=$2
id=io.github.moldrake.MolDrake
metainfo=$stage$prefix/share/metainfo/$id.metainfo.xml
appstreamcli validate --no-net "$metainfo"
grep -q "<id>$id</id>" "$metainfo" || { echo "FAIL: the component id is not $id"; exit 1; }
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  { echo "FAIL: the launchable is not $id.desktop"; exit 1; }
[ -f "$stage$prefix/share/applications/$id.desktop" ] ||
  { echo "FAIL: no installed $id.desktop for the launchable"; exit 1; }
