#!/usr/bin/env bash
# A long play of every bundled stage with random keys, in a release build
# on the virtual clock, watching the player's resident memory: each stage
# runs for the given number of frames in one process, its memory sampled
# four times a second of real time (with the frame reached). At the end each
# stage gets a line: memory after warm-up (the first tenth of the frames),
# at the end and at most, and whether it stayed flat (grew by less than
# 5 % and 4 MB past warm-up).
# Keys: the arrows and the eight buttons (Z X C V A S D F), pressed and let
# go at random; never space or Escape, which end a test play.
# Usage: tools/soak.sh [frames per stage (200000)] [seed (1)]
#   ORV_SOAK_STAGES="Grassland Cave" limits the stages; ORV_SOAK_OUT names
#   a folder that keeps each stage's samples (frame, resident kB).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
frames=${1:-200000}
seed=${2:-1}
"$root/tools/setup.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_TESTS=OFF >/dev/null
cmake --build "$root/build/release" --target player make_sample_game >/dev/null
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
out=${ORV_SOAK_OUT:-$dir/samples}
mkdir -p "$out"
"$root/build/release/make_sample_game" "$dir/game" >/dev/null
if [ -n "${ORV_SOAK_STAGES:-}" ]; then
  stages=$ORV_SOAK_STAGES
else
  stages=$(for f in "$dir"/game/default/stg4/*.stg4_*; do b=$(basename "$f"); echo "${b%.stg4_*}"; done)
fi

# The input script: random presses and releases, and a picture hash every
# 1000 frames, so the hash file tells how far the run has come.
make_script() {
  awk -v frames="$frames" -v seed="$1" 'BEGIN {
    srand(seed)
    split("0x25 0x26 0x27 0x28 0x5A 0x58 0x43 0x56 0x41 0x53 0x44 0x46", keys, " ")
    for (f = 1; f < frames; f += 1 + int(rand() * 12)) {
      k = keys[1 + int(rand() * 12)]
      print f, (rand() < 0.5 ? "down" : "up"), k
    }
    for (f = 1000; f < frames; f += 1000) print f, "hash"
    print frames, "close"
  }' | sort -n -k1,1 -s > "$2"
}

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null || true; }

summary=""
n=0
for stage in $stages; do
  n=$((n + 1))
  make_script "$((seed * 100 + n))" "$dir/script"
  : > "$dir/hashes"
  samples="$out/$stage.samples"
  : > "$samples"
  (cd "$dir/game" && exec env ORV_VIRTUAL_TIME=1 ORV_INSTANCE_DIR="$dir" ORV_INPUT_SCRIPT="$dir/script" \
     ORV_FRAME_HASHES="$dir/hashes" "$root/build/release/player" --headless --test-play "data/stg4/$stage.stg4" \
     > "$dir/stdout" 2> "$dir/stderr") &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    kb=$(rss_kb "$pid")
    reached=$(($(wc -l < "$dir/hashes") * 1000))
    [ -n "$kb" ] && echo "$reached $kb" >> "$samples"
    sleep 0.25
  done
  wait "$pid" || { echo "soak: $stage: the player failed"; cat "$dir/stderr"; exit 1; }
  line=$(awk -v frames="$frames" -v stage="$stage" '
    { f[NR] = $1; k[NR] = $2 }
    END {
      warm = 0; peak = 0
      for (i = 1; i <= NR; ++i) {
        if (f[i] >= frames / 10 && warm == 0) warm = k[i]
        if (warm > 0 && k[i] > peak) peak = k[i]
      }
      if (warm == 0) { printf "%-10s too short to sample after warm-up\n", stage; exit }
      end = k[NR]; grow = peak - warm
      flat = (grow < warm * 0.05 && grow < 4096) ? "flat" : "GROWS"
      printf "%-10s %6d samples  warm %7.1f MB  end %7.1f MB  max %7.1f MB  growth %+6.1f MB  %s\n",
        stage, NR, warm / 1024, end / 1024, peak / 1024, grow / 1024, flat
    }' "$samples")
  echo "$line  ($(grep -o 'frames=[0-9]* .*' "$dir/stdout"))"
  summary+="$line"$'\n'
done
printf '\n%s' "$summary"
case "$summary" in *GROWS*) exit 1 ;; esac
