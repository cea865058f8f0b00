#!/usr/bin/env bash
# Writes the bundled game into a game folder without undoing the user's own
# changes. The generator writes into a fresh staging folder; a file of it is
# copied into the game folder only where the game folder lacks it, or where
# the game folder still holds the generator's previous output and the new
# one differs. Files of default\ that change the same way are carried into
# data\ (the player's working copy of default\), new ones added there; a
# file the user changed (System.ini, a stage in data\, ...) is kept and
# named. Nothing is deleted. The checksums of the last output are kept in
# .generated.sha256 in the game folder, and the checksum of the generator
# that wrote it in .generated.from: while the generator stays the same its
# output does too, so it is not run again unless a file it wrote is missing.
# Usage: update_game.sh generator game_folder
set -euo pipefail
generator=$1
game=$2
manifest="$game/.generated.sha256"
from="$game/.generated.from"

[ -d "$game" ] || mkdir -p "$game"
[ -f "$generator" ] || { echo "update_game: no generator $generator" >&2; exit 1; }

# The previous output: path -> checksum. A folder without the list was
# written by a command that rewrote every generated file on each run, so
# what it holds is taken as generated, except System.ini, which a user may
# have changed since.
declare -A before=()
paths=()
if [ -f "$manifest" ]; then
  while IFS= read -r line; do
    before["${line:66}"]=${line:0:64}
    paths+=("${line:66}")
  done < "$manifest"
  known=1
else
  known=0
fi

# The checksums of the game folder's regular files among the given paths
# (relative to it), and of the generator, in one pass: path -> checksum in
# `have`, the generator's in generator_sum.
declare -A have=()
generator_sum=
sum_present() {
  local p line
  local present=()
  for p in "$@"; do
    if [ -f "$game/$p" ] && [ ! -L "$game/$p" ]; then present+=("$game/$p"); fi
  done
  while IFS= read -r -d '' line; do
    p=${line:66}
    if [ "$p" = "$generator" ]; then
      generator_sum=${line:0:64}
    else
      have["${p#"$game"/}"]=${line:0:64}
    fi
  done < <(sha256sum -z -- "$generator" "${present[@]}")
  [ -n "$generator_sum" ]
}

# The places the generated files go, into `all`: each itself and, once the
# player has made data\ (it copies default\ there at its first start), its
# copy there.
targets() {
  local p
  all=()
  for p in "$@"; do
    all+=("$p")
    if [[ "$p" == default/* ]] && [ -d "$game/data" ]; then all+=("data/${p#default/}"); fi
  done
}

# Copies the staged file to dest (relative to the game folder) when dest is
# missing, or when it still holds the previous output (checksum old) and the
# new one differs; any other dest is the user's and kept. With skip_deleted
# (data\, where the user may have removed a file on purpose) a missing dest
# is written only when the previous output did not have it. Without a
# staged file (from empty), a dest that would be written is counted in
# `wanted` instead.
written=0
wanted=0
kept=()
place() {
  local from=$1 rel=$2 new=$3 old=$4 skip_deleted=$5
  local dest="$game/$rel"
  if [ ! -e "$dest" ] && [ ! -L "$dest" ]; then
    if [ "$skip_deleted" = 1 ] && [ -n "$old" ]; then return; fi
  elif [ ! -f "$dest" ] || [ -L "$dest" ]; then
    kept+=("$rel")
    return
  else
    local now=${have[$rel]:-}
    [ "$now" = "$new" ] && return
    if [ "$now" != "$old" ]; then
      kept+=("$rel")
      return
    fi
  fi
  if [ -z "$from" ]; then
    wanted=$((wanted + 1))
    return
  fi
  mkdir -p "$(dirname "$dest")"
  cp "$from" "$dest.new-$$"
  mv "$dest.new-$$" "$dest"
  written=$((written + 1))
}

report() {
  echo "bundled game in $game: $written file(s) written"
  for path in "${kept[@]}"; do
    echo "kept $path: changed here; the bundled game's own differs"
  done
}

# The same generator as last time: its output is the list, so only the
# game folder is looked at. A file it wrote that is gone sends the update
# the long way, which writes it again.
last_generator=
if [ "$known" = 1 ] && [ -f "$from" ]; then
  read -r last_generator < "$from" || true
  targets "${paths[@]}"
  sum_present "${all[@]}" || { echo "update_game: cannot read $generator" >&2; exit 1; }
fi
if [ -n "$last_generator" ] && [ "$last_generator" = "$generator_sum" ]; then
  for path in "${paths[@]}"; do
    sum=${before[$path]}
    place "" "$path" "$sum" "$sum" 0
    if [[ "$path" == default/* ]] && [ -d "$game/data" ]; then
      place "" "data/${path#default/}" "$sum" "$sum" 1
    fi
  done
  if [ "$wanted" = 0 ]; then
    report
    exit 0
  fi
  have=()
  kept=()
fi

stage=$(mktemp -d "${game%/}.staging.XXXXXX")
list="$stage.list"
trap 'rm -rf "$stage" "$list"' EXIT
"$generator" "$stage" >/dev/null

(cd "$stage" && find . -type f -printf '%P\0' | sort -z | xargs -0 -r sha256sum) > "$list"
staged=()
while IFS= read -r line; do staged+=("${line:66}"); done < "$list"
targets "${staged[@]}"
sum_present "${all[@]}" || { echo "update_game: cannot read $generator" >&2; exit 1; }
while IFS= read -r line; do
  new=${line:0:64}
  path=${line:66}
  old=${before[$path]:-}
  if [ "$known" = 0 ] && [ "$path" != System.ini ]; then
    old=${have[$path]:-}
  fi
  place "$stage/$path" "$path" "$new" "$old" 0
  if [[ "$path" == default/* ]] && [ -d "$game/data" ]; then
    place "$stage/$path" "data/${path#default/}" "$new" "$old" 1
  fi
done < "$list"
cp "$list" "$manifest.new-$$"
mv "$manifest.new-$$" "$manifest"
# Written after the list it vouches for, so an update cut short runs the
# generator again.
echo "$generator_sum" > "$from.new-$$"
mv "$from.new-$$" "$from"
report
