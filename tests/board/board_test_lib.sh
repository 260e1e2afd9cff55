# Shell helpers the board's scripted tests share (sourced): a board program started on port 0
# whose port is read from the line it prints, and tapes recorded by the runner.
# Needs: BOARD (the program), SIM (the runner), SOURCE (the checkout), WORK (a scratch folder).

# start_board NAME ARGS...: starts the board as a child; sets NAME_PID and NAME_PORT, or fails.
start_board() {
  name=$1
  shift
  fifo="$WORK/$name.out"
  rm -f "$fifo"
  mkfifo "$fifo"
  "$BOARD" --listen 127.0.0.1:0 --data "$SOURCE/data" "$@" >"$fifo" 2>>"$WORK/$name.err" &
  eval "${name}_PID=$!"
  echo $! >>"$WORK/board.pids"
  # The read waits on the pipe for the line the board prints once it listens (or its end).
  line=
  { read -r line || true; } <"$fifo"
  case $line in
  *"listening on http://"*) eval "${name}_PORT=${line##*:}" ;;
  *)
    echo "the board $name never listened: $(cat "$WORK/$name.err")"
    return 1
    ;;
  esac
}

# stop_board NAME [SIGNAL]: ends the board started as NAME and waits for it.
stop_board() {
  eval "pid=\${$1_PID:-}"
  [ -n "$pid" ] || return 0
  kill "-${2:-TERM}" "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  eval "$1_PID="
}

# end_started_boards: kills every board start_board started under this WORK, in this shell or in
# one it ran (whose variables are gone), so a script's exit trap leaves none running after a
# failure part way.
end_started_boards() {
  [ -f "$WORK/board.pids" ] || return 0
  while read -r pid; do
    kill -KILL "$pid" 2>/dev/null || true
  done <"$WORK/board.pids"
}

# record_tapes FIRST LAST FOLDER: one tape a seed, each a short game at level 4 ending in a name
# entry (its score enters a table of low scores, kept beside the data files), recorded by the
# runner into FOLDER/tN.mdr, four at once.
record_tapes() {
  mkdir -p "$3"
  script="$3/play.sim"
  sed '/^type night/,$d' "$SOURCE/tests/demos/tapes/midnight.sim" >"$script"
  printf 'type load\nkey Enter\nwait 1\nkey Space\nwait 1\n' >>"$script"
  # The seed comes last, as $3 (xargs -I would replace its mark inside the folders' names too).
  seq "$1" "$2" | xargs -P 4 -n 1 sh -c '
    mkdir -p "$0/d$3" && cp "$1"/data/*.PIC "$1"/data/*.DAT "$0/d$3/" &&
    cp "$1/tests/demos/tapes/low-scores.dat" "$0/d$3/scores.dat" &&
    cd "$0/d$3" && "$2" --seed "$3" --record "$0/t$3.mdr" "$0/play.sim" >/dev/null &&
    cd "$0" && rm -r "$0/d$3"' "$3" "$SOURCE" "$SIM"
}

# post PORT FILE: sends a tape and prints the answer's status (000 when none came).
post() {
  curl -s -o /dev/null -w '%{http_code}\n' --max-time 120 --data-binary "@$2" \
    -H 'Content-Type: application/octet-stream' "http://127.0.0.1:$1/api/tapes" || true
}
