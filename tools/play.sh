#!/usr/bin/env bash
# Sets up, builds the player, brings the bundled game in build/game up to
# date without undoing the user's changes, and runs the player there with
# this command's arguments.
set -euo pipefail
# The source tree, found without starting a process: each costs time on a
# busy machine.
case "$0" in
  */*) cd "${0%/*}/.." ;;
  *) cd .. ;;
esac
root=$PWD
build="$root/build/release"
bash "$root/tools/setup.sh"

# True when the build folder was configured for this command from this
# source tree. Configuring again takes seconds; once configured, the build
# itself configures again whenever a CMake file or a folder it lists changed.
configured() {
  local cache="$build/CMakeCache.txt" line found=0
  [ -f "$build/build.ninja" ] && [ -f "$cache" ] || return 1
  while IFS= read -r line; do
    case "$line" in
      "CMAKE_HOME_DIRECTORY:INTERNAL=$root" | "CMAKE_GENERATOR:INTERNAL=Ninja" | \
        "CMAKE_BUILD_TYPE:STRING=Release" | "ORV_TESTS:BOOL=OFF") found=$((found + 1)) ;;
    esac
  done < "$cache"
  [ "$found" = 4 ]
}
if ! configured; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_TESTS=OFF >/dev/null
fi
ninja -C "$build"
game="$root/build/game"
bash "$root/tools/update_game.sh" "$build/make_sample_game" "$game"
cd "$game"
exec "$build/player" "$@"
