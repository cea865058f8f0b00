#!/bin/sh
# Runs of the bundled game write no failure to the report log: its start
# without a stage, and a play of every bundled stage in which the hero walks
# right and jumps, each headless on the virtual clock, four at a time. Every
# file its records name is there and every picture it reads is whole.
# Usage: report_log_test.sh player make_sample_game
set -u
export LC_ALL=C  # the log holds Shift-JIS bytes
. "$(dirname "$0")/../support/report_log.sh"
player=$1
make_game=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The judgement itself: a thread that did not stop when asked is a failure
# only where no later line says it stopped.
printf '%s\n' 'thread 3 did not stop: left running' 'thread 4 did not stop: left running' \
  'thread 41 stopped 2.0 s after it was asked' 'thread 3 stopped 2.4 s after it was asked' \
  'thread 5 stopped 1.0 s after it was asked' 'thread 5 did not stop: left running' 'LoadImage Err bmp\x.bmp' \
  'thread 4 still ran at the end: the program ends without it' > "$dir/judged"
[ "$(report_failures "$dir/judged")" = "$(printf '%s\n' 'thread 4 did not stop: left running' \
  'thread 5 did not stop: left running' 'LoadImage Err bmp\x.bmp')" ] ||
  fail "a log's failures were misjudged: $(report_failures "$dir/judged")"
report_failures "$dir/none"
[ $? = 2 ] || fail "a missing log was not told from one without failures"

"$make_game" "$dir/game" > /dev/null || fail "the bundled game could not be made"
export ORV_INSTANCE_DIR="$dir" ORV_VIRTUAL_TIME=1

# Walks right from frame 30 and jumps every 40 frames.
script="$dir/walk"
echo "30 down 0x27" > "$script"
for f in $(seq 40 40 560); do echo "$f down 0x58"; echo "$((f + 12)) up 0x58"; done >> "$script"
echo "600 close" >> "$script"
echo "120 close" > "$dir/start"

check() {
  report_failures "$2/Report_Game.txt" > "$2.found"
  case $? in
    0) fail "$1 wrote failures to the report log: $(head -n 5 "$2.found" | iconv -f CP932 -t UTF-8)" ;;
    1) ;;
    *) fail "the report log of $1 could not be searched" ;;
  esac
}

(cd "$dir/game" && ORV_INPUT_SCRIPT="$dir/start" "$player" --headless > /dev/null) || fail "the start without a stage failed"
check "the start without a stage" "$dir/game"
# The stages play side by side in $lanes lanes, each in a copy of the game
# folder and with an instance lock of its own; a lane writes its failure to
# its file and stops.
lanes=4
stages=0
for file in "$dir"/game/default/stg4/*.stg4_*; do
  [ -e "$file" ] && stages=$((stages + 1))
done
[ "$stages" -ge 4 ] || fail "only $stages bundled stages found"
lane=0
while [ "$lane" -lt "$lanes" ]; do
  mkdir "$dir/lane$lane"
  cp -r "$dir/game" "$dir/lane$lane/game"
  (
    n=0
    for file in "$dir"/game/default/stg4/*.stg4_*; do
      n=$((n + 1))
      [ $((n % lanes)) -eq "$lane" ] || continue
      name=$(basename "$file")
      stage="data/stg4/${name%_*}"
      (cd "$dir/lane$lane/game" && ORV_INSTANCE_DIR="$dir/lane$lane" ORV_INPUT_SCRIPT="$script" \
         "$player" --headless --test-play "$stage" > /dev/null) || fail "the play of $stage failed"
      check "the play of $stage" "$dir/lane$lane/game"
    done
  ) > "$dir/lane$lane.out" &
  lane=$((lane + 1))
done
wait
cat "$dir"/lane*.out
grep -q "^FAIL" "$dir"/lane*.out && exit 1
echo "report_log_test: $stages stages and the start, no failure"
