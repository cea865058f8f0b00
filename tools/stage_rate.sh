#!/usr/bin/env bash
# Frames a second of live stage play on the bundled game's heavy stage
# (Swarm: the hero shut in a stone cell, every other chara walking or
# standing in view, some 700 shots flying), in a release build on one
# core: the play with its drawing, then the play alone. Each is a
# repeatable run in virtual time, which goes as fast as the machine
# allows. Only frames of live play count (the hero alive, the stage going
# on); the figures are the real frames a second over them, the CPU time a
# frame (steadier on a busy machine), and the charas acting and shots
# flying a frame on average. A run in which the hero died or the stage
# ended, or with fewer than 500 shots flying on average, gives no figure.
# SwarmScreen is the same stage with a projector among the crowd that runs
# every kind of full-screen screen effect in turn, a second each.
# Usage: tools/stage_rate.sh [frames] [core] [stage]
#   (default 3000 frames, core 0, stage Swarm; SwarmScreen for the effects)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
frames=${1:-3000}
core=${2:-0}
stage=${3:-Swarm}
"$root/tools/setup.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_TESTS=OFF >/dev/null
cmake --build "$root/build/release" --target player make_sample_game >/dev/null
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$root/build/release/make_sample_game" "$dir/game" >/dev/null
echo "$frames close" > "$dir/script"
status=0
rate() {
  local what=$1 line
  shift
  line=$(cd "$dir/game" && env "$@" ORV_VIRTUAL_TIME=1 ORV_INSTANCE_DIR="$dir" ORV_INPUT_SCRIPT="$dir/script" \
     taskset -c "$core" "$root/build/release/player" --headless --test-play data/stg4/$stage.stg4 | grep '^play: ' || true)
  if [ -z "$line" ]; then
    echo "$what: no live play at all"; status=1; return
  fi
  if ! echo "$line" | grep -q ' ended=0$'; then
    echo "$what: no figure, the hero died or the stage ended ($line)"; status=1; return
  fi
  if ! echo "$line" | awk '{ for (i = 1; i <= NF; ++i) if ($i ~ /^shots=/) exit !(substr($i, 7) + 0 >= 500); exit 1 }'; then
    echo "$what: no figure, fewer than 500 shots flew on average ($line)"; status=1; return
  fi
  echo "$line" | sed -n "s/^play: frames=\([0-9]*\) real_s=[0-9.]* fps=\([0-9.]*\) cpu_ms=\([0-9.]*\) charas=\([0-9.]*\) shots=\([0-9.]*\) ended=0$/$what: \2 frames a second, \3 ms CPU a frame, over \1 live frames with \4 charas acting and \5 shots flying a frame/p"
}
rate "with drawing"
rate "play alone  " ORV_SKIP_STAGE_DRAWING=1
exit $status
