# Sourced by the window tests: a folder of their own with the data files, a virtual X server on
# a display of its own (DISPLAY exported), and the cleanup of both and of the game ($player) and
# a window manager ($wm) when they were started. Needs $src (the checkout) and $awaiter
# (moldrake-test-await); $screen, when set, is the server's screen (by default 1024x768x24). Skips
# (77) where the X server does not start. With MOLDRAKE_WINE_DISPLAY set (the Windows stage of make
# test), the games use that display instead, the one server the stage's Wine desktop stays on: a
# Wine desktop left on a server that has gone takes the next Windows program's window with it.
dir=$(mktemp -d)
xvfb="" wm="" player=""
cleanup() {
  [ -n "$player" ] && kill "$player" 2>/dev/null
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; [ -f "$dir/game.err" ] && cat "$dir/game.err"; exit 1; }
cp "$src"/data/BLOCKS.PIC "$src"/data/SCREEN.PIC "$src"/data/FONT.DAT "$src"/data/INSTRUCT.PIC "$dir"/

if [ -n "${MOLDRAKE_WINE_DISPLAY:-}" ]; then
  DISPLAY=$MOLDRAKE_WINE_DISPLAY
else
  Xvfb -displayfd 1 -screen 0 "${screen:-1024x768x24}" -nolisten tcp >"$dir/display" 2>"$dir/xvfb.log" &
  xvfb=$!
  "$awaiter" 20 "$dir/display" test -s "$dir/display" || { echo "skipped: Xvfb did not start"; exit 77; }
  DISPLAY=:$(cat "$dir/display")
fi
export DISPLAY
