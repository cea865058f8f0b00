# For the tests that start the player on X displays of their own; sourced
# after xvfb.sh, POSIX sh. Sourcing it makes $dir, a folder of the test's
# own, and ends what the test started once it exits: the player ($game,
# with the box it may have forked), the window manager ($wm) and the X
# server ($xvfb), each while set; then the folder goes. A test that fails
# keeps it, and shows the ends of what the X servers, the window manager
# and the player said and of the player's report log ($dir/game). A test
# names what it is at in $case and sends the player's output to $dir/out
# (or its errors to $dir/err).

dir=$(mktemp -d)
xvfb=
wm=
game=
case=
# Ends the player and the box it may have forked.
stop_game() {
  [ -n "$game" ] || return 0
  for child in $(pgrep -P "$game"); do kill -KILL "$child" 2>/dev/null; done
  kill -KILL "$game" 2>/dev/null
  wait "$game" 2>/dev/null
  game=
}
player_x_cleanup() {
  cleanup_status=$?
  stop_game
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  # Passed or skipped.
  if [ "$cleanup_status" = 0 ] || [ "$cleanup_status" = 77 ]; then
    rm -rf "$dir"
    return
  fi
  show_tails "$dir"/*.xvfb "$dir/wm" "$dir/out" "$dir/err" "$dir/game/Report_Game.txt"
  echo "The test's folder is kept: $dir"
}
trap player_x_cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
running() { kill -0 "$game" 2>/dev/null || fail "$case: the player ended: $(tail -n 3 "$dir/out" 2>/dev/null)"; }

# pause TENTHS: a sleep of that many tenths of a second, times
# ORV_TIME_SCALE: time for the player to take in what the test did, where
# nothing shows when it has.
pause() {
  pause_scale=${ORV_TIME_SCALE:-1}
  sleep "$(($1 * pause_scale / 10)).$(($1 * pause_scale % 10))"
}
# holds SECONDS TEST: waits until the shell test TEST holds, at most
# SECONDS times ORV_TIME_SCALE; false after that.
holds() {
  until_time=$(($(date +%s) + $1 * ${ORV_TIME_SCALE:-1}))
  until eval "$2"; do
    [ "$(date +%s)" -lt "$until_time" ] || return 1
    sleep 0.1
  done
}
# wm_up: openbox on $DISPLAY as $wm, once it has taken the display (its
# output in $dir/wm). An X server whose last client has just gone resets
# and may turn a connection away meanwhile: openbox ended so is started
# again.
wm_up() {
  until_time=$(($(date +%s) + 60 * ${ORV_TIME_SCALE:-1}))
  openbox >"$dir/wm" 2>&1 &
  wm=$!
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    [ "$(date +%s)" -lt "$until_time" ] || fail "the window manager did not start: $(cat "$dir/wm")"
    if ! kill -0 "$wm" 2>/dev/null; then
      wait "$wm" 2>/dev/null
      openbox >"$dir/wm" 2>&1 &
      wm=$!
    fi
    sleep 0.1
  done
}

# made_game PLAYER MAKE_GAME: the bundled game in $dir/made with its
# default data laid down, so that the runs meet no other box; the player's
# instance lock and runtime files in $dir.
made_game() {
  "$2" "$dir/game" >/dev/null || fail "the bundled game could not be made"
  export ORV_INSTANCE_DIR="$dir"
  export XDG_RUNTIME_DIR="$dir"
  echo "5 close" > "$dir/close5"
  (cd "$dir/game" && ORV_HEADLESS=1 SDL_VIDEODRIVER=dummy ORV_INPUT_SCRIPT="$dir/close5" \
     timeout $((60 * ${ORV_TIME_SCALE:-1})) "$1" >/dev/null 2>&1) ||
    fail "the first start failed or did not end"
  rm -rf "$dir/made" && cp -R "$dir/game" "$dir/made"
}

# latin_fonts FOLDER: a font folder for an X server whose only face of the
# desktop's box's size is its built-in Latin one, under a name of normal
# width.
latin_fonts() {
  mkdir -p "$1"
  echo 0 > "$1/fonts.dir"
  echo "-orv-fixed-medium-r-normal--13-120-75-75-c-60-iso8859-1 -misc-fixed-medium-r-semicondensed--13-120-75-75-c-60-iso8859-1" \
    > "$1/fonts.alias"
}

# wait_end SECONDS: waits up to that long (times ORV_TIME_SCALE) for the
# player to end; its exit status in $status.
wait_end() {
  until_time=$(($(date +%s) + $1 * ${ORV_TIME_SCALE:-1}))
  while kill -0 "$game" 2>/dev/null; do
    [ "$(date +%s)" -lt "$until_time" ] || fail "$case: the player did not end"
    sleep 0.1
  done
  wait "$game"
  status=$?
  game=
}

# The desktop's quit box (its title matched in UTF-8, so under a UTF-8
# LC_ALL), as the desktop draws it with the fonts of xfonts-base.

# Its place: its outer left, top, width and height on the screen, or
# nothing while there is none.
box_place() {
  xwininfo -root -tree 2>/dev/null |
    sed -n 's/.*"終了確認".* \([0-9]*\)x\([0-9]*\)+-*[0-9]*+-*[0-9]* *+\([0-9-]*\)+\([0-9-]*\)$/\3 \4 \1 \2/p' | head -n 1
}
# wait_box SECONDS: waits up to that long (times ORV_TIME_SCALE) for the
# box; true when it came.
wait_box() {
  until_time=$(($(date +%s) + $1 * ${ORV_TIME_SCALE:-1}))
  while [ -z "$(box_place)" ]; do
    [ "$(date +%s)" -lt "$until_time" ] || return 1
    running
    sleep 0.1
  done
}
# click_box PIXELS: clicks the box's button that many pixels left of its
# right edge (56 No, 147 Yes), then waits until the box has gone.
click_box() {
  set -- "$1" $(box_place)
  [ $# -eq 5 ] || fail "$case: no box to answer"
  xdotool mousemove $(($2 + $4 - $1)) $(($3 + $5 - 26)) click 1
  until_time=$(($(date +%s) + 5 * ${ORV_TIME_SCALE:-1}))
  while [ -n "$(box_place)" ]; do
    [ "$(date +%s)" -lt "$until_time" ] || fail "$case: the box did not take the answer"
    sleep 0.1
  done
}
# question_comes WHAT: the box comes within ten seconds after WHAT; the
# test skips where the player draws it itself, for want of the desktop's
# box or of a face for its text.
question_comes() {
  wait_box 10 && return
  said=$(LC_ALL=C grep -a "^Message boxes: the player draws" "$dir/game/Report_Game.txt" 2>/dev/null)
  [ -n "$said" ] && { echo "SKIP: the desktop's box is not used: $said"; exit 77; }
  fail "$case: $1 did not ask"
}
