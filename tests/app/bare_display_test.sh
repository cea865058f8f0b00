#!/bin/sh
# The player on a real X display (Xvfb), without a window manager, as an X
# session started for the game alone runs it, and with one (openbox):
# - full screen is a desktop-size window at the desktop's corner showing the
#   whole 640x480 picture scaled, black bars beside it: a screenshot's
#   pixels against the picture the player presented; the window manager's
#   full-screen state where one takes it, else the player's own placing;
# - DirectDraw chosen at the start-up question shows the game's window in
#   each of several starts. Without a window manager the X server ends once
#   its last client has gone: a server that resets then refuses whoever
#   connects meanwhile, and ending makes every such moment show.
# Skipped (status 77) where Xvfb, openbox, xdotool, xwininfo, xprop or
# ImageMagick is missing; tools/setup.sh test installs them.
# Usage: bare_display_test.sh player made_sample_game_folder
set -u
. "$(dirname "$0")/../support/xvfb.sh"
export LC_ALL=C  # the logs hold Shift-JIS bytes
player=$1
made=$2
for tool in Xvfb openbox xdotool xwininfo xprop import convert compare; do
  command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
dir=$(mktemp -d)
# Every process started, ended with the test however it ends (the starts
# that run side by side add theirs from their own shells): the X servers
# and window managers asked to, so that they take their sockets with them.
started() { echo "$1" >> "$dir/started"; }
serving() { echo "$1" >> "$dir/serving"; }
# A failed test keeps its folder and shows the ends of what the X servers,
# the window managers and the players said and of their report logs.
cleanup() {
  cleanup_status=$?
  for pid in $(cat "$dir/started" 2>/dev/null); do kill -KILL "$pid" 2>/dev/null; done
  for pid in $(cat "$dir/serving" 2>/dev/null); do kill -TERM "$pid" 2>/dev/null; done
  if [ "$cleanup_status" = 0 ] || [ "$cleanup_status" = 77 ]; then
    rm -rf "$dir"
    return
  fi
  show_tails "$dir"/*.xvfb "$dir"/*.openbox "$dir"/*.out "$dir"/*/Report_Game.txt
  echo "The test's folder is kept: $dir"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
# A wait of up to 60 s on a quiet machine, longer on a busy one.
tries=$((600 * ${ORV_TIME_SCALE:-1}))

# start_x NAME [ARG...]: an X server of 1600x960 on a free display, its id
# in $dir/NAME.xpid; ready_x NAME waits until it takes connections.
start_x() {
  name=$1
  shift
  xvfb_start "$dir/$name" -screen 0 1600x960x24 "$@"
  serving "$(cat "$dir/$name.xpid")"
}
ready_x() {
  said=$(xvfb_display "$dir/$1") || fail "$1: Xvfb did not start: $said"
}
display() { echo ":$(tr -dc '0-9' < "$dir/$1.display")"; }

# game NAME DIRECT3D WINDOWMODE: a copy of the game with those keys and no
# frame rate drawn over the picture.
game() {
  cp -r "$dir/made" "$dir/$1"
  sed -e "s/^Direct3D=.*/Direct3D=$2\r/" -e "s/^WindowMode=.*/WindowMode=$3\r/" -e "s/^ShowFps=.*/ShowFps=0\r/" \
    "$dir/made/System.ini" > "$dir/$1/System.ini"
}

# run NAME SERVER [VAR=VALUE...]: the player in game NAME on the display of
# SERVER, in the background; its id in $dir/NAME.pid. The graphics
# libraries of a real display leave blocks the leak check cannot name.
run() {
  name=$1
  d=$(display "$2")
  shift 2
  (cd "$dir/$name" && exec env -u ORV_HEADLESS -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$dir" \
     LSAN_OPTIONS=detect_leaks=0 ORV_INSTANCE_DIR="$dir/$name" DISPLAY="$d" "$@" "$player" > "$dir/$name.out" 2>&1) &
  echo $! > "$dir/$name.pid"
  started $!
}

# wait_for TEST: until the shell test TEST holds; false after $tries tries.
wait_for() {
  n=0
  until eval "$1"; do
    n=$((n + 1))
    [ $n -lt $tries ] || return 1
    sleep 0.1
  done
}

# window_of DISPLAY PID: the geometry ("WxH+X+Y") of each visible window
# of the player, as xwininfo says it.
window_of() {
  for w in $(DISPLAY=$1 xdotool search --onlyvisible --pid "$2" 2>/dev/null); do
    DISPLAY=$1 xwininfo -id "$w" 2>/dev/null | sed -n 's/^  -geometry //p'
  done
}

# ends NAME: ends the player with SIGTERM (at the title it ends at once)
# and wants status 0.
ends() {
  pid=$(cat "$dir/$1.pid")
  kill -TERM "$pid"
  wait "$pid" || fail "$1: the player did not end well: $(tail -n 5 "$dir/$1.out")"
}

# state_of DISPLAY PID: "in the full-screen state" when a visible window of
# the player is in the window manager's full-screen state, else "placed by
# the player".
state_of() {
  for w in $(DISPLAY=$1 xdotool search --onlyvisible --pid "$2" 2>/dev/null); do
    DISPLAY=$1 xprop -id "$w" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_FULLSCREEN &&
      { echo "in the full-screen state"; return; }
  done
  echo "placed by the player"
}

# full_screen NAME SERVER WM: Direct3D in full screen. The title is still
# from frame 150 on; the screenshot must be that picture scaled to 1280x960
# in the middle of the desktop, black at either side. With WM "yes" the
# window manager made the window full screen; with "no" the player placed
# it over the desktop itself.
full_screen() {
  name=$1
  d=$(display "$2")
  want="placed by the player"
  [ "$3" = yes ] && want="in the full-screen state"
  game "$name" 1 0
  echo "150 png $dir/$name.presented.png" > "$dir/$name.input"
  run "$name" "$2" ORV_INPUT_SCRIPT="$dir/$name.input"
  pid=$(cat "$dir/$name.pid")
  wait_for "[ -s '$dir/$name.presented.png' ] || ! kill -0 $pid 2>/dev/null" && [ -s "$dir/$name.presented.png" ] ||
    fail "$name: no picture presented: $(tail -n 5 "$dir/$name.out")"
  wait_for "[ -n \"\$(window_of $d $pid)\" ]" || fail "$name: no window shows"
  # Either path ends in the desktop's geometry; the window's state tells
  # them apart. Both may come a moment after the window shows.
  until_time=$(($(date +%s) + 10 * ${ORV_TIME_SCALE:-1}))
  until geometry=$(window_of "$d" "$pid") && state=$(state_of "$d" "$pid") &&
    [ "$geometry" = 1600x960+0+0 ] && [ "$state" = "$want" ]; do
    [ "$(date +%s)" -lt "$until_time" ] ||
      fail "$name: full screen is a window of $geometry, $state; wanted the desktop's 1600x960+0+0, $want"
    sleep 0.1
  done
  # The newest picture reaches the screen soon after it is presented.
  convert "$dir/$name.presented.png" -sample 200% -bordercolor black -border 160x0 "$dir/$name.expected.png" ||
    fail "$name: the picture cannot be scaled"
  differ="no screenshot"
  until_time=$(($(date +%s) + 20 * ${ORV_TIME_SCALE:-1}))
  until DISPLAY=$d import -window root "$dir/$name.screen.png" 2>/dev/null &&
    differ=$(compare -metric AE "$dir/$name.screen.png" "$dir/$name.expected.png" null: 2>&1) && [ "$differ" = 0 ]; do
    [ "$(date +%s)" -lt "$until_time" ] ||
      fail "$name: the screen does not show the whole picture scaled, black beside it (pixels that differ: $differ)"
    sleep 0.2
  done
  grep -q "^Mode : Fullscreen" "$dir/$name/Report_Game.txt" || fail "$name: not in full screen"
  ends "$name"
}

# asked NAME SERVER: the start-up question answered with Enter, DirectDraw
# chosen (user_data\Boot.dat holds it, so the question shows it ticked);
# the game's window must show. Nothing of the test is connected to the
# display until the player has opened it, and the key's sender leaves at
# once.
asked() {
  name=$1
  d=$(display "$2")
  xpid=$(cat "$dir/$2.xpid")
  game "$name" 2 1
  # Version 901, two fields: DirectDraw (0), ask again (0); no strings.
  mkdir -p "$dir/$name/user_data"
  printf '\205\003\0\0\002\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0' > "$dir/$name/user_data/Boot.dat"
  run "$name" "$2"
  pid=$(cat "$dir/$name.pid")
  log="$dir/$name/Report_Game.txt"
  gone="the X server ended: the player left it without a client"
  wait_for "grep -q '^System Font : ' '$log' 2>/dev/null || ! kill -0 $pid 2>/dev/null" ||
    fail "$name: the player did not start"
  # The question shows, then has the keyboard. xdotool waits in one
  # process (again when a window it looks at goes meanwhile, which ends
  # it); it fails at once when the server ends.
  question="$name: no start-up question on the display"
  n=0
  until DISPLAY=$d timeout $((tries / 10)) xdotool search --sync --onlyvisible --pid "$pid" > /dev/null 2>&1; do
    kill -0 "$xpid" 2>/dev/null || fail "$name: $gone before the question"
    n=$((n + 1))
    [ $n -lt 50 ] || fail "$question: $(tail -n 5 "$dir/$name.out")"
    sleep 0.1
  done
  wait_for "[ \"\$(DISPLAY=$d xdotool getwindowfocus getwindowpid 2>/dev/null)\" = $pid ] || ! kill -0 $xpid 2>/dev/null" ||
    fail "$question: $(tail -n 5 "$dir/$name.out")"
  kill -0 "$xpid" 2>/dev/null || fail "$name: $gone before the question"
  DISPLAY=$d xdotool key --delay 0 Return
  # The video report follows the window's opening.
  wait_for "grep -q '^VRAM Total : \\|^Device HAL-' '$log' || ! kill -0 $pid 2>/dev/null" ||
    fail "$name: the game did not go on from the question"
  kill -0 "$xpid" 2>/dev/null || fail "$name: $gone after the question: the game's window cannot show"
  grep -q "^VRAM Total : " "$log" && grep -q "^Mode : Window" "$log" || fail "$name: not on DirectDraw in a window"
  geometry=$(window_of "$d" "$pid")
  case "$geometry" in
    640x480+*) ;;
    *) fail "$name: the game's window does not show (windows seen: '$geometry'; $(tail -n 3 "$dir/$name.out"))" ;;
  esac
  # Its start goes on as any other does: not waited for.
  kill -KILL "$pid"
}

# Side by side, each on a server of its own: without a window manager, full
# screen and four starts at the question; with one that takes the
# full-screen request, full screen and two starts at the question.
start_x bare
for i in 1 2 3 4; do start_x "ending$i" -terminate; done
for name in managed managed1 managed2; do start_x $name; done
# The servers come up meanwhile. The default data is laid down as the
# player's first start does when asked, so that the starts ask only what is
# tested.
cp -r "$made" "$dir/made" && cp -r "$dir/made/default" "$dir/made/data" || fail "the bundled game could not be copied"
parts=
(ready_x bare && full_screen bare_full bare no) &
parts="$parts $!"
for i in 1 2 3 4; do
  (ready_x "ending$i" && asked "bare_asked$i" "ending$i") &
  parts="$parts $!"
done
# managed NAME: openbox on the server NAME, once it has taken the display.
managed() {
  ready_x "$1"
  DISPLAY=$(display "$1") openbox > "$dir/$1.openbox" 2>&1 &
  serving $!
  wait_for "DISPLAY=$(display "$1") xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'" ||
    fail "openbox did not start: $(cat "$dir/$1.openbox")"
}
(managed managed && full_screen managed_full managed yes) &
parts="$parts $!"
for i in 1 2; do
  (managed "managed$i" && asked "managed_asked$i" "managed$i") &
  parts="$parts $!"
done
failed=0
for pid in $parts; do wait "$pid" || failed=1; done
[ $failed = 0 ] || exit 1

echo "bare_display_test: full screen and the start-up question, with and without a window manager"
