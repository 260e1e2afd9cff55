# shellcheck shell=sh disable=SC2154
# Sourced by the window tests: waits until the game recorded so far has reached a point, as a
# replay of its tape as it stands shows it. The tape is written out before each wait for a key,
# and every second of play. Needs $dir (the game's folder, with its data files), $sim and
# $awaiter (moldrake-test-await); failing, it calls fail.

# The tape the game records in $dir: watch_tape NAME.
watch_tape() {
  mkdir "$dir/peek" && cp "$dir"/*.PIC "$dir"/FONT.DAT "$dir/peek/"
  cat >"$dir/peek/reached" <<EOF
cp "$dir/$1" "$dir/peek/so-far.mdr" 2>/dev/null || exit 1
report=\$(cd "$dir/peek" && "$sim" --replay so-far.mdr 2>/dev/null)
for pattern in "\$@"; do echo "\$report" | grep -Eq "\$pattern" || exit 1; done
EOF
  watched_tape=$dir/$1
}

# reached PATTERN...: every extended regular expression matches a line of the replay's report
# (the state, the table, the text screen), within a minute.
reached() {
  "$awaiter" 60 "$watched_tape" sh "$dir/peek/reached" "$@" || fail "the game did not reach $*"
}
