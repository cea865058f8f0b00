#!/bin/sh
# Escape held for a second and a half on the world map, on an X display of
# the test's own, without and with a window manager: the quit question
# comes once, whether the person lets go before answering No or answers
# No with the key still held; a tap of Escape afterwards asks again. The
# question is the desktop's own box, answered with the mouse.
# Skips (status 77) where Xvfb, xdotool, xwininfo, xprop or openbox is
# missing, or where the desktop cannot show its box.
# Usage: held_escape_test.sh player make_sample_game
set -u
. "$(dirname "$0")/../support/xvfb.sh"
# The box's title is matched as the X server gives it, in UTF-8; the box
# shows its text as under a person's own locale.
export LC_ALL=C.UTF-8
player=$1
make_game=$2
scale=${ORV_TIME_SCALE:-1}
# pause TENTHS: a sleep of that many tenths of a second, times the scale:
# time for the player to take in what the test did, where nothing shows
# when it has.
pause() { sleep "$(($1 * scale / 10)).$(($1 * scale % 10))"; }
# holds SECONDS TEST: waits until the shell test TEST holds, at most
# SECONDS times the scale; false after that.
holds() {
  until_time=$(($(date +%s) + $1 * scale))
  until eval "$2"; do
    [ "$(date +%s)" -lt "$until_time" ] || return 1
    sleep 0.1
  done
}
for tool in Xvfb xdotool xwininfo xprop openbox; do
  command -v "$tool" >/dev/null 2>&1 ||
    { echo "SKIP: $tool is not installed (tools/setup.sh test installs it)"; exit 77; }
done
dir=$(mktemp -d)
xvfb=
wm=
game=
# Ends the player and the box it may have forked.
stop_game() {
  [ -n "$game" ] || return 0
  for child in $(pgrep -P "$game"); do kill -KILL "$child" 2>/dev/null; done
  kill -KILL "$game" 2>/dev/null
  wait "$game" 2>/dev/null
  game=
}
cleanup() {
  stop_game
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$make_game" "$dir/game" >/dev/null || fail "the bundled game could not be made"
export ORV_INSTANCE_DIR="$dir"
export XDG_RUNTIME_DIR="$dir"
# Lays down the default data, so that the runs below meet no other box.
echo "5 close" > "$dir/close5"
(cd "$dir/game" && ORV_HEADLESS=1 SDL_VIDEODRIVER=dummy ORV_INPUT_SCRIPT="$dir/close5" "$player" >/dev/null 2>&1) ||
  fail "the first start failed"
rm -rf "$dir/made" && cp -R "$dir/game" "$dir/made"

# The box's fonts, and with them the place of its buttons, are those of
# xfonts-base alone.
fonts=/usr/share/fonts/X11/misc
[ -f "$fonts/fonts.dir" ] || { echo "SKIP: no X fonts in $fonts (tools/setup.sh test installs xfonts-base)"; exit 77; }
fonts="built-ins,$fonts"
xvfb_start "$dir/x" -screen 0 1280x1024x24 -fp "$fonts"
xvfb=$(cat "$dir/x.xpid")
DISPLAY=$(xvfb_display "$dir/x") || fail "Xvfb did not start: $DISPLAY"
export DISPLAY

# The quit box's place: its outer left, top, width and height on the
# screen, or nothing while there is none.
box_place() {
  xwininfo -root -tree 2>/dev/null |
    sed -n 's/.*"終了確認".* \([0-9]*\)x\([0-9]*\)+-*[0-9]*+-*[0-9]* *+\([0-9-]*\)+\([0-9-]*\)$/\3 \4 \1 \2/p' | head -n 1
}
# Waits up to $1 seconds (times the scale) for the box; true when it came.
wait_box() {
  until_time=$(($(date +%s) + $1 * scale))
  while [ -z "$(box_place)" ]; do
    [ "$(date +%s)" -lt "$until_time" ] || return 1
    kill -0 "$game" 2>/dev/null || fail "$case: the player ended"
    sleep 0.1
  done
}
# Clicks the box's No, at its place beside the right and bottom edges.
answer_no() {
  set -- $(box_place)
  [ $# -eq 4 ] || fail "$case: no box to answer"
  xdotool mousemove $(($1 + $3 - 56)) $(($2 + $4 - 26)) click 1
  until_time=$(($(date +%s) + 5 * scale))
  while [ -n "$(box_place)" ]; do
    [ "$(date +%s)" -lt "$until_time" ] || fail "$case: the box did not take No"
    sleep 0.1
  done
}
# The question came (the test skips where the player draws it itself).
question_comes() {
  wait_box 10 || {
    # Either because the desktop cannot show a box or because its fonts
    # cannot draw this one.
    said=$(LC_ALL=C grep -a "^Message boxes: the player draws" "$dir/game/Report_Game.txt" 2>/dev/null)
    [ -n "$said" ] && { echo "SKIP: the desktop's box is not used: $said"; exit 77; }
    fail "$case: Escape did not ask"
  }
}

for manager in none openbox; do
  if [ "$manager" = openbox ]; then
    openbox >"$dir/openbox" 2>&1 &
    wm=$!
    holds 60 "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'" ||
      fail "openbox did not start: $(cat "$dir/openbox")"
  fi
  rm -rf "$dir/game" && cp -R "$dir/made" "$dir/game"
  # NEW GAME, slot 1: the world map; frame 120 marks the map shown.
  printf '20 down 90\n22 up 90\n50 down 90\n52 up 90\n120 png %s\n' "$dir/map.png" > "$dir/to_map"
  rm -f "$dir/map.png"
  (cd "$dir/game" && exec env -u ORV_HEADLESS -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
     ORV_INPUT_SCRIPT="$dir/to_map" "$player" >"$dir/out" 2>&1) &
  game=$!
  until_time=$(($(date +%s) + 60 * scale))
  until [ -s "$dir/map.png" ]; do
    [ "$(date +%s)" -lt "$until_time" ] && kill -0 "$game" 2>/dev/null ||
      fail "$manager: the world map did not come: $(cat "$dir/out")"
    sleep 0.1
  done
  window=$(xdotool search --pid "$game" 2>/dev/null | head -n 1)
  [ -n "$window" ] || fail "$manager: no window of the player"
  xdotool mousemove --window "$window" 320 400
  xdotool windowfocus "$window" 2>/dev/null
  holds 10 "[ \"\$(xdotool getwindowfocus 2>/dev/null)\" = $window ]" ||
    fail "$manager: the player's window did not take the keyboard"

  # Held long enough for the key to repeat, on a busy machine too.
  case="$manager, let go before No"
  xdotool keydown Escape
  question_comes
  pause 15
  xdotool keyup Escape
  pause 3
  answer_no
  wait_box 3 && fail "$case: asked again"

  case="$manager, No with Escape held"
  xdotool keydown Escape
  question_comes
  pause 15
  answer_no
  pause 5
  xdotool keyup Escape
  wait_box 3 && fail "$case: asked again"

  case="$manager, a tap afterwards"
  xdotool key Escape
  question_comes
  answer_no
  wait_box 2 && fail "$case: asked again"
  stop_game
  [ -n "$wm" ] && { kill "$wm"; wait "$wm" 2>/dev/null; wm=; }
done
echo "ok"
