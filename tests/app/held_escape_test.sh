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
for tool in Xvfb xdotool xwininfo xprop openbox; do
  command -v "$tool" >/dev/null 2>&1 ||
    { echo "SKIP: $tool is not installed (tools/setup.sh test installs it)"; exit 77; }
done
. "$(dirname "$0")/../support/player_x.sh"
made_game "$player" "$make_game"

# The box's fonts, and with them the place of its buttons, are those of
# xfonts-base alone.
fonts=/usr/share/fonts/X11/misc
[ -f "$fonts/fonts.dir" ] || { echo "SKIP: no X fonts in $fonts (tools/setup.sh test installs xfonts-base)"; exit 77; }
fonts="built-ins,$fonts"
xvfb_start "$dir/x" -screen 0 1280x1024x24 -fp "$fonts"
xvfb=$(cat "$dir/x.xpid")
DISPLAY=$(xvfb_display "$dir/x") || fail "Xvfb did not start: $DISPLAY"
export DISPLAY
answer_no() { click_box 56; }

for manager in none openbox; do
  if [ "$manager" = openbox ]; then
    wm_up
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
  question_comes Escape
  pause 15
  xdotool keyup Escape
  pause 3
  answer_no
  wait_box 3 && fail "$case: asked again"

  case="$manager, No with Escape held"
  xdotool keydown Escape
  question_comes Escape
  pause 15
  answer_no
  pause 5
  xdotool keyup Escape
  wait_box 3 && fail "$case: asked again"

  case="$manager, a tap afterwards"
  xdotool key Escape
  question_comes Escape
  answer_no
  wait_box 2 && fail "$case: asked again"
  stop_game
  [ -n "$wm" ] && { kill "$wm"; wait "$wm" 2>/dev/null; wm=; }
done
echo "ok"
