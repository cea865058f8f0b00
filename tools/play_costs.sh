#!/usr/bin/env bash
# What the player costs on the bundled game, in a release build, headless:
#   - start-up to the first frame: the player started on the title with a
#     script that closes it after its first frame, start to exit (the
#     median of five runs; the exit is included);
#   - CPU share of real-time play: Grassland played at the game's own 60
#     frames a second for 600 frames with no key held, the CPU time of all
#     the player's threads against the time it ran;
#   - peak resident memory while playing: the title for 600 frames, then
#     Grassland and the heavy stage (Swarm) for 3000 frames each, on the
#     virtual clock;
#   - frames a second on the heavy stage: tools/stage_rate.sh.
# Usage: tools/play_costs.sh [core]   (the core for the timed runs, default 0)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
core=${1:-0}
"$root/tools/setup.sh" bench
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_TESTS=OFF >/dev/null
cmake --build "$root/build/release" --target player make_sample_game >/dev/null
player="$root/build/release/player"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$root/build/release/make_sample_game" "$dir/game" >/dev/null

# One headless run in the game folder: frames, then the player's arguments.
# Prints GNU time's "wall user system peak-kB" for it.
measure() {
  local frames=$1
  shift
  echo "$frames close" > "$dir/script"
  (cd "$dir/game" && ORV_INSTANCE_DIR="$dir" ORV_INPUT_SCRIPT="$dir/script" \
     /usr/bin/time -f '%e %U %S %M' -o "$dir/time" taskset -c "$core" "$player" --headless "$@" >/dev/null)
  cat "$dir/time"
}

# The first start makes data\ from default\ and asks nothing after that.
measure 1 >/dev/null

starts=()
for _ in 1 2 3 4 5; do starts+=("$(measure 1 | cut -d' ' -f1)"); done
median=$(printf '%s\n' "${starts[@]}" | sort -n | sed -n 3p)
echo "start-up to the first frame and exit: $median s (median of ${starts[*]})"

read -r wall user sys _ < <(measure 600 --test-play data/stg4/Grassland.stg4)
awk -v w="$wall" -v u="$user" -v s="$sys" 'BEGIN {
  printf "Grassland in real time: %.2f s CPU over %.2f s for 600 frames, %.1f %% of one core\n", u + s, w, 100 * (u + s) / w }'

export ORV_VIRTUAL_TIME=1
for run in "title 600" "Grassland 3000 --test-play data/stg4/Grassland.stg4" "Swarm 3000 --test-play data/stg4/Swarm.stg4"; do
  set -- $run
  name=$1 frames=$2
  shift 2
  read -r _ _ _ peak < <(measure "$frames" "$@")
  echo "peak resident memory, $name ($frames frames): $((peak / 1024)) MB"
done
unset ORV_VIRTUAL_TIME

"$root/tools/stage_rate.sh" 3000 "$core"
