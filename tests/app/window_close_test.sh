#!/bin/sh
# A close request sent to the player's window (WM_DELETE_WINDOW, as a
# window manager's close button sends it), on an X display of the test's
# own, without and then with a window manager (openbox, asked to close the
# window as a pager asks it), with the quit question in the desktop's box
# (answered with the mouse), and once more without a window manager on a
# server whose fonts have the player draw that box itself (answered with
# the keys):
# - on the title, with the stage file dialog open, two closes there before
#   the dialog took the first close that dialog alone: the title stays,
#   where one more close would end the player;
# - on the options, with the name dialog open, it closes that dialog alone:
#   no quit question follows;
# - on the options it asks 「終了しますか？」 once for two presses at once,
#   and once for a press and a second one while the question shows (under
#   openbox the window then raised, its box staying above it, and never
#   taken for hung): answered No, the player goes on with no further
#   question; a close after the answer asks again, and answered Yes the
#   player ends with status 0.
# Skips (status 77) where Xvfb, xdotool, xwininfo, xprop, openbox or ImageMagick
# is missing, where the close sender could not be built (it needs libX11),
# or where the desktop cannot show its box.
# Usage: window_close_test.sh player make_sample_game close_window
set -u
. "$(dirname "$0")/../support/xvfb.sh"
# The box's title is matched as the X server gives it, in UTF-8.
export LC_ALL=C.UTF-8
player=$1
make_game=$2
close_window=${3:-}
scale=${ORV_TIME_SCALE:-1}
for tool in Xvfb xdotool xwininfo xprop openbox import convert; do
  command -v "$tool" >/dev/null 2>&1 ||
    { echo "SKIP: $tool is not installed (tools/setup.sh test installs it)"; exit 77; }
done
[ -n "$close_window" ] && [ -x "$close_window" ] ||
  { echo "SKIP: no close sender (it is built where libX11's headers are)"; exit 77; }
. "$(dirname "$0")/../support/player_x.sh"
made_game "$player" "$make_game"

# The desktop's box draws with xfonts-base alone (its fonts are also the
# place of its buttons); a server whose only face of the box's size is a
# Latin one has the player draw the box itself, in its window.
fonts=/usr/share/fonts/X11/misc
[ -f "$fonts/fonts.dir" ] || { echo "SKIP: no X fonts in $fonts (tools/setup.sh test installs xfonts-base)"; exit 77; }
latin_fonts "$dir/latin"

# The pixels of the player's dialog face colour in its window: a dialog or
# box drawn over the game's picture shows many.
dialog_pixels() {
  timeout $((10 * scale)) import -window "$window" "$dir/shot.png" 2>/dev/null || { echo 0; return; }
  convert "$dir/shot.png" -fill black +opaque '#D4D0C8' -fill white -opaque '#D4D0C8' \
    -format '%[fx:round(mean*w*h)]' info: 2>/dev/null || echo 0
}
# Waits up to $2 seconds (times the scale) for a dialog of the player's to
# show ($1 = 1) or to be gone ($1 = 0); true when it did.
wait_dialog() {
  until_time=$(($(date +%s) + $2 * scale))
  while :; do
    running
    pixels=$(dialog_pixels)
    [ "$1" = 1 ] && [ "$pixels" -gt 2000 ] && return 0
    [ "$1" = 0 ] && [ "$pixels" -lt 200 ] && return 0
    [ "$(date +%s)" -lt "$until_time" ] || return 1
    sleep 0.2
  done
}
# asked_within SECONDS: the quit question came within that long (times
# the scale).
asked_within() {
  if [ "$box" = own ]; then wait_dialog 1 "$1"; else wait_box "$1"; fi
}
# The close asked the quit question.
asks() {
  if [ "$box" = own ]; then asked_within 10 || fail "$case: the close did not ask"; else question_comes "the close"; fi
}
# answer no|yes: the desktop's box is clicked; the player's own takes Tab
# to No, or Enter on Yes, its default.
answer() {
  if [ "$box" = desktop ]; then
    if [ "$1" = no ]; then click_box 56; else click_box 147; fi
    return
  fi
  xdotool windowfocus "$window" 2>/dev/null
  if [ "$1" = no ]; then xdotool key Tab Return; else xdotool key Return; fi
  wait_dialog 0 5 || fail "$case: the box did not take the answer"
}
# The window's close button, as the window manager's (when one runs) or
# as sent by another client; close --twice: pressed twice at once.
close() {
  if [ -n "$wm" ]; then "$close_window" --manager "$@" "$window"; else "$close_window" "$@" "$window"; fi ||
    fail "$case: the close could not be sent"
}
# The frame $1 of the input script has been shown, within $2 seconds
# (times the scale).
wait_frame() {
  until_time=$(($(date +%s) + $2 * scale))
  until [ -s "$dir/frame$1.png" ]; do
    [ "$(date +%s)" -lt "$until_time" ] || fail "$case: frame $1 did not come"
    running
    sleep 0.1
  done
}

# On the title: down three times to STAGE FILE and Z (its dialog opens,
# holding the frames); then down twice to OPTIONS and Z; there down four
# times to the name and Z (its dialog); frame 300 marks the options shown
# again.
{
  printf '%s\n' "10 png $dir/frame10.png"
  for f in 20 30 40; do printf '%s\n' "$f down 40" "$((f + 2)) up 40"; done
  printf '%s\n' "50 down 90" "52 up 90"
  for f in 80 90; do printf '%s\n' "$f down 40" "$((f + 2)) up 40"; done
  printf '%s\n' "100 down 90" "102 up 90"
  for f in 180 190 200 210; do printf '%s\n' "$f down 40" "$((f + 2)) up 40"; done
  printf '%s\n' "220 down 90" "222 up 90" "300 png $dir/frame300.png"
} > "$dir/script"

for pass in none:desktop openbox:desktop none:own; do
  manager=${pass%:*}
  box=${pass#*:}
  # A server of the pass's fonts, the window manager on it.
  [ -n "$xvfb" ] && { kill "$xvfb"; wait "$xvfb" 2>/dev/null; }
  fp="built-ins,$fonts"
  [ "$box" = own ] && fp="$dir/latin"
  xvfb_start "$dir/x" -screen 0 1280x1024x24 -fp "$fp"
  xvfb=$(cat "$dir/x.xpid")
  DISPLAY=$(xvfb_display "$dir/x") || fail "Xvfb did not start: $DISPLAY"
  export DISPLAY
  if [ "$manager" = openbox ]; then
    wm_up
  fi
  rm -rf "$dir/game" "$dir"/frame*.png && cp -R "$dir/made" "$dir/game"
  # The leak check is off, as with any real window.
  (cd "$dir/game" && exec env -u ORV_HEADLESS -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
     LSAN_OPTIONS=detect_leaks=0 ORV_INPUT_SCRIPT="$dir/script" "$player" >"$dir/out" 2>&1) &
  game=$!
  case="$pass, start"
  wait_frame 10 60
  window=$(xdotool search --pid "$game" 2>/dev/null | head -n 1)
  [ -n "$window" ] || fail "$case: no window of the player"
  xdotool mousemove --window "$window" 320 400

  # On the title a close ends the player at once: one more after the
  # dialog's would end it.
  case="$pass, the stage file dialog"
  wait_dialog 1 20 || fail "$case: the dialog did not show"
  # Sent straight to the window, so that both are there before the dialog
  # has taken the first: a window manager may pass the second on later.
  "$close_window" --twice "$window" || fail "$case: the close could not be sent"
  wait_dialog 0 5 || fail "$case: the close left the dialog open"
  pause 20
  running

  case="$pass, the name dialog"
  wait_dialog 1 20 || fail "$case: the dialog did not show"
  close
  wait_dialog 0 5 || fail "$case: the close left the dialog open"
  wait_frame 300 20
  asked_within 2 && fail "$case: the close asked to quit"

  # Two presses at once; then one, and one more while the question shows.
  for round in twice again; do
    case="$pass, No after pressing $round"
    if [ "$round" = twice ]; then close --twice; else close; fi
    asks
    if [ "$round" = again ]; then
      close
      pause 10
      if [ -n "$wm" ]; then
        # Raised, as a click on it raises it, the window keeps its box above
        # it; its events unread while the box waits, it still answers the
        # window manager's pings, which go out with each close (openbox
        # takes a window for hung after two unanswered 3-second periods).
        xdotool windowactivate "$window" 2>/dev/null
        pause 80
        xprop -id "$window" _NET_WM_VISIBLE_NAME 2>/dev/null | grep -q "Not Responding" &&
          fail "$case: the window manager took the window for hung"
      fi
    fi
    answer no
    asked_within 3 && fail "$case: asked again"
    running
  done

  case="$pass, Yes"
  close
  asks
  answer yes
  wait_end 30
  [ "$status" -eq 0 ] || fail "$case: the player ended with status $status: $(tail -n 3 "$dir/out")"
  if [ "$box" = own ]; then
    LC_ALL=C grep -aq "^Message boxes: the player draws a box itself" "$dir/game/Report_Game.txt" ||
      fail "$case: the desktop's box asked, not the player's own"
  fi
  [ -n "$wm" ] && { kill "$wm"; wait "$wm" 2>/dev/null; wm=; }
done
echo "ok"
