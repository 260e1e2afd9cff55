#!/bin/sh
# The board program on SQLite under a bounded load on 127.0.0.1: wrk on GET /api/board, then
# tape submissions past its workers and queue. Prints the figures; asserts only what the answers
# and the database hold (never a time): overload is answered 503 or 429, every tape answered
# 201 is stored with its run, and no tape or run is stored half.
# Usage: board_load_test.sh BOARD SIM SOURCE. Exits 77 (skipped) without wrk or sqlite3.
set -eu
BOARD=$1 SIM=$2 SOURCE=$3
skip() { echo "board_load_test: skipped: $*"; exit 77; }
command -v wrk >/dev/null 2>&1 || skip "no wrk"
command -v sqlite3 >/dev/null 2>&1 || skip "no sqlite3"
command -v curl >/dev/null 2>&1 || skip "no curl"
WORK=$(mktemp -d)
. "$(dirname "$0")/board_test_lib.sh"
trap 'stop_board load KILL; rm -rf "$WORK"' EXIT
fail() { echo "board_load_test: FAILED: $*"; exit 1; }

workers=4 queue=4 tapes=200
record_tapes 1 $tapes "$WORK/tapes"
ls "$WORK"/tapes/t*.mdr >"$WORK/tapes.list"
[ "$(wc -l <"$WORK/tapes.list")" -eq $tapes ] || fail "the runner recorded too few tapes"
db="$WORK/board.db"
start_board load --db "sqlite:$db" --workers $workers --queue $queue --rate 1000000 \
  --burst 1000000

# A board of a hundred runs to read.
for t in $(head -n 100 "$WORK/tapes.list"); do post "$load_PORT" "$t"; done >"$WORK/seed.status"
[ "$(grep -c '^201$' "$WORK/seed.status")" -eq 100 ] || fail "seeding: $(sort "$WORK/seed.status" | uniq -c)"

# GET /api/board: one connection (about the rate a board is asked for), then saturation.
figure() { awk -v what="$1" "$2" "$3"; }
for c in 1 64; do
  wrk -t "$([ $c -eq 1 ] && echo 1 || echo 4)" -c $c -d "$([ $c -eq 1 ] && echo 10 || echo 5)s" \
    --latency "http://127.0.0.1:$load_PORT/api/board?board=all&limit=10" >"$WORK/get.$c"
  grep -q 'Non-2xx' "$WORK/get.$c" && fail "GET /api/board answered other than 200: $(cat "$WORK/get.$c")"
  rps=$(awk '/^Requests\/sec/ { print $2 }' "$WORK/get.$c")
  p50=$(awk '$1 == "50%" { print $2 }' "$WORK/get.$c")
  p99=$(awk '$1 == "99%" { print $2 }' "$WORK/get.$c")
  echo "board_load_test: GET /api/board, $c connection(s): $rps requests/s, p50 $p50, p99 $p99"
done

# Tape submissions for 30 s, from more clients than the workers and the queue hold.
clients=32
start=$(date +%s.%N)
TAPES="$WORK/tapes.list" DIGESTS="$WORK/created" wrk -t 4 -c $clients -d 30s --timeout 30s \
  -s "$(dirname "$0")/board_load.lua" "http://127.0.0.1:$load_PORT/" >"$WORK/post.out"
cat "$WORK/post.out" | sed 's/^/board_load_test: | /'
count() { awk -v s="$1" '$1 == "status" && $2 == s { n = $3 } END { print n + 0 }' "$WORK/post.out"; }
created=$(count 201) again=$(count 200) busy=$(count 503) limited=$(count 429)
answered=$(awk '$1 == "status" { n += $3 } END { print n + 0 }' "$WORK/post.out")
other=$((answered - created - again - busy - limited))
grep -q 'Socket errors' "$WORK/post.out" && fail "submissions had socket errors or timeouts"
[ $other -eq 0 ] || fail "$other answers were neither 201, 200, 503 nor 429"
[ $busy -gt 0 ] || fail "$clients clients never overloaded $workers workers and a queue of $queue"
verified=$((created + again))
[ $verified -gt 0 ] || fail "no tape was verified"

# The figures: verified tapes a second a worker, and the game time they held.
gameSeconds=$(for t in $(cat "$WORK/tapes.list"); do "$SIM" --data "$SOURCE/data" --verify "$t"; done |
  awk -F'|' '{ s += $5 } END { printf "%.3f", s / NR }')
awk -v v=$verified -v w=$workers -v g="$gameSeconds" -v a=$answered -v b=$busy '
  BEGIN {
    printf "board_load_test: submissions: %.0f answers/s, %d of them 503; %.1f verified tapes/s per worker (%d workers on %s cores), %.1f minutes of play (game time, %.1f s a tape) verified/s per worker\n",
      a / 30, b, v / 30 / w, w, "'"$(nproc)"'", v / 30 / w * g / 60, g
  }'

# Nothing lost and nothing half stored: the tapes stored are exactly those answered 201 (and
# the hundred before), each with its one run, and no run without its tape.
stop_board load TERM
q() { sqlite3 "$db" "$1"; }
sort -u "$WORK"/created.* >"$WORK/created.all"
[ "$(wc -l <"$WORK/created.all")" -eq "$created" ] || fail "a digest was answered 201 twice"
stored=$(q "select count(*) from tapes")
[ "$stored" -eq $((100 + created)) ] || fail "$stored tapes stored, $((100 + created)) answered 201"
for d in $(cat "$WORK/created.all"); do
  [ "$(q "select count(*) from runs where tape_digest = '$d'")" -eq 1 ] || fail "tape $d has not its one run"
done
[ "$(q "select count(*) from tapes t where not exists (select 1 from runs r where r.tape_digest = t.digest)")" -eq 0 ] ||
  fail "a tape is stored without its runs"
[ "$(q "select count(*) from runs r where not exists (select 1 from tapes t where t.digest = r.tape_digest)")" -eq 0 ] ||
  fail "a run is stored without its tape"
echo "board_load_test: $stored tapes stored, each with its run; $created answered 201 under load"
