#!/bin/sh
# Runs of the bundled game write no failure to the report log: its start
# without a stage, and a play of every bundled stage in which the hero walks
# right and jumps, each headless on the virtual clock. Every file its
# records name is there and every picture it reads is whole.
# Usage: report_log_test.sh player make_sample_game
set -u
export LC_ALL=C  # the log holds Shift-JIS bytes
player=$1
make_game=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
"$make_game" "$dir/game" > /dev/null || fail "the bundled game could not be made"
export ORV_INSTANCE_DIR="$dir" ORV_VIRTUAL_TIME=1
# What the program's failure lines say, in both languages.
failures="Err|err |失敗|broken|cannot|could not|did not|not found|missing|エラー"
failures=$(printf '%s' "$failures" | iconv -f UTF-8 -t CP932)

# Walks right from frame 30 and jumps every 40 frames.
script="$dir/walk"
echo "30 down 0x27" > "$script"
for f in $(seq 40 40 560); do echo "$f down 0x58"; echo "$((f + 12)) up 0x58"; done >> "$script"
echo "600 close" >> "$script"
echo "120 close" > "$dir/start"

check() {
  grep -Ea "$failures" "$dir/game/Report_Game.txt" > "$dir/found" &&
    fail "$1 wrote failures to the report log: $(head -n 5 "$dir/found" | iconv -f CP932 -t UTF-8)"
  return 0
}

(cd "$dir/game" && ORV_INPUT_SCRIPT="$dir/start" "$player" --headless > /dev/null) || fail "the start without a stage failed"
check "the start without a stage"
stages=0
for file in "$dir"/game/default/stg4/*.stg4_*; do
  name=$(basename "$file")
  stage="data/stg4/${name%_*}"
  (cd "$dir/game" && ORV_INPUT_SCRIPT="$script" "$player" --headless --test-play "$stage" > /dev/null) ||
    fail "the play of $stage failed"
  check "the play of $stage"
  stages=$((stages + 1))
done
[ "$stages" -ge 4 ] || fail "only $stages bundled stages found"
echo "report_log_test: $stages stages and the start, no failure"
