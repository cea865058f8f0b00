#!/bin/sh
# A display that is named but does not answer (an X display nobody serves,
# a Wayland socket that is gone), or none named: the player says so on
# standard error and in its report log, with the display and SDL's words,
# ends with status 1 and holds no lock; only an unseen driver asked for by
# name runs there. A second start on such a display, or with none named,
# says so in one line after the running copy's, asks nothing and ends with
# status 1. A second start never empties the running copy's report log:
# answered no, or yes where the running copy cannot be replaced, it adds
# the one line that says so after the running copy's; yes begins a log of
# its own once the old copy is gone.
# Usage: display_log_test.sh player make_sample_game
set -u
export LC_ALL=C  # the logs hold Shift-JIS bytes
player=$1
make_game=$2
dir=$(mktemp -d)
first=
cleanup() {
  [ -n "$first" ] && kill -KILL "$first" 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$make_game" "$dir/game" || fail "the bundled game could not be made"
export ORV_INSTANCE_DIR="$dir"
# No compositor's socket can be found here, and SDL's display libraries
# have a runtime folder to look in.
export XDG_RUNTIME_DIR="$dir"
echo "5 close" > "$dir/close5"
echo "1000000 close" > "$dir/never"
log="$dir/game/Report_Game.txt"
# Lays down the default data, so that later starts ask only what is tested.
(cd "$dir/game" && ORV_INPUT_SCRIPT="$dir/close5" "$player") || fail "the first start failed"
lock=$(ls "$dir"/orvendel-*.lock) || fail "no lock file"

# An X display number nobody serves.
n=77
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
# Without any display named the same is said, and not only on standard
# error: the log the last run left named another display.
for kind in x11 wayland none; do
  case $kind in
    x11)
      named="DISPLAY=:$n"
      set -- -u WAYLAND_DISPLAY "$named"
      words="the display cannot be opened ($named: [^)]" ;;
    wayland)
      named="WAYLAND_DISPLAY=wayland-gone"
      set -- -u DISPLAY "$named"
      words="the display cannot be opened ($named: [^)]" ;;
    none)
      set -- -u DISPLAY -u WAYLAND_DISPLAY
      words="there is no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)" ;;
  esac
  (cd "$dir/game" && env -u ORV_HEADLESS -u SDL_VIDEODRIVER "$@" \
     ORV_INPUT_SCRIPT="$dir/close5" "$player" 2>"$dir/err")
  status=$?
  [ "$status" -eq 1 ] || fail "$kind: a display that does not answer ended with status $status"
  grep -q "^player: $words" "$dir/err" || fail "$kind: no word of the display on standard error: $(cat "$dir/err")"
  grep -q -- "--headless" "$dir/err" || fail "$kind: standard error does not name --headless"
  [ "$(head -n 1 "$log")" = "App : ver 901" ] || fail "$kind: the report log was not begun"
  grep -q "^$words.*--headless" "$log" || fail "$kind: no word of the display in the report log"
  grep -q "^Mode : " "$log" && fail "$kind: the player went on to open its window"
  flock -n "$lock" true || fail "$kind: the lock is still held"
done
# Asked for by name, the off-screen driver runs unseen whatever display is
# named. The graphics libraries it loads and unloads leave blocks the leak
# check cannot name.
(cd "$dir/game" && env -u ORV_HEADLESS -u WAYLAND_DISPLAY DISPLAY=":$n" SDL_VIDEODRIVER=offscreen \
   LSAN_OPTIONS=detect_leaks=0 ORV_INPUT_SCRIPT="$dir/close5" "$player") ||
  fail "the off-screen driver asked for by name did not run"
grep -q "^Mode : Window" "$log" || fail "the off-screen driver did not open the window"

# The running copy writes lines once a run: its sound, and a damaged
# options file. Another build of the player (a copy of the program) stands
# for a copy that a restart may not end.
printf 'damaged' > "$dir/game/user_data/Option.dat"
cp "$player" "$dir/other_player"
rm -f "$log"
lock_holder() { cat "$lock" 2>/dev/null; }
# Until its start is done: on a busy machine that may take long, and the
# test's own time limit ends a program that never gets there.
wait_for_start() {
  while kill -0 "$1" 2>/dev/null; do
    [ "$(lock_holder)" = "$1" ] && grep -q "^Sound : " "$log" && return 0
    sleep 0.05
  done
  return 1
}
(cd "$dir/game" && ORV_INPUT_SCRIPT="$dir/never" exec "$dir/other_player") &
first=$!
wait_for_start "$first" || fail "the running copy did not start"
grep -q "Option.dat" "$log" || fail "the running copy did not name its damaged options"
# A second start adds to the running copy's log one line, WORDS at its
# start (grep's expression), and nothing else; what was there stays.
# Taken after the log as it was (the copy in running.log).
adds_one_line() {
  what=$1 words=$2
  size=$(wc -c < "$dir/running.log")
  head -c "$size" "$log" | cmp -s - "$dir/running.log" || fail "$what: the running copy's log was emptied or changed"
  tail -c +"$((size + 1))" "$log" > "$dir/added"
  # awk counts a last line without its line break too.
  [ "$(awk 'END { print NR }' "$dir/added")" -eq 1 ] && grep -q "^$words" "$dir/added" ||
    fail "$what: the running copy's log did not gain just the one line '$words': $(cat "$dir/added")"
}
# A second start on a display that does not answer, or with no display
# named at all, says so on standard error and in one line after the running
# copy's, asks nothing (the restart question least of all) and ends with
# status 1.
for kind in x11 none; do
  case $kind in
    x11)
      set -- -u WAYLAND_DISPLAY DISPLAY=":$n"
      words="the display cannot be opened (DISPLAY=:$n: " ;;
    none)
      set -- -u DISPLAY -u WAYLAND_DISPLAY
      words="there is no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)" ;;
  esac
  cp "$log" "$dir/running.log"
  : > "$dir/boxes"
  (cd "$dir/game" && env -u ORV_HEADLESS -u SDL_VIDEODRIVER "$@" ORV_DIALOG_TRANSCRIPT="$dir/boxes" \
     ORV_INPUT_SCRIPT="$dir/close5" "$player" 2>"$dir/err")
  status=$?
  [ "$status" -eq 1 ] || fail "$kind: a second start without a display ended with status $status"
  grep -q "^player: $words" "$dir/err" || fail "$kind: the second start said nothing of its display: $(cat "$dir/err")"
  [ -s "$dir/boxes" ] && fail "$kind: a second start without a display asked: $(iconv -f CP932 -t UTF-8 < "$dir/boxes")"
  adds_one_line "$kind: a second start without a display" "$words"
  kill -0 "$first" 2>/dev/null || fail "$kind: a second start without a display ended the running copy"
done
# Answered no, or yes where the running copy cannot be replaced: the one
# line that says so, and no report of this copy's own.
for answer in no yes; do
  case $answer in
    no) words="another copy is running (process $first): left running" ;;
    yes) words="the running copy (process $first) could not be replaced" ;;
  esac
  cp "$log" "$dir/running.log"
  echo "msgbox $answer" > "$dir/answers"
  (cd "$dir/game" && ORV_DIALOG_SCRIPT="$dir/answers" ORV_INPUT_SCRIPT="$dir/close5" "$player" 2>/dev/null)
  echo "$answer $?" >> "$dir/statuses"
  adds_one_line "answered $answer, the second start" "$words"
done
[ "$(tr '\n' ' ' < "$dir/statuses")" = "no 0 yes 1 " ] || fail "the second starts ended $(cat "$dir/statuses")"
kill -0 "$first" 2>/dev/null || fail "the running copy was ended"
kill -TERM "$first"
wait "$first" || fail "the running copy did not end well"

# Yes to this player's own running copy: it is ended, and the new copy's
# log begins once it has let go.
rm -f "$log"
(cd "$dir/game" && ORV_INPUT_SCRIPT="$dir/never" exec "$player") &
first=$!
wait_for_start "$first" || fail "the running copy did not start"
echo "msgbox yes" > "$dir/answers"
(cd "$dir/game" && ORV_DIALOG_SCRIPT="$dir/answers" ORV_INPUT_SCRIPT="$dir/close5" "$player" 2>/dev/null) ||
  fail "the restart did not run"
wait "$first" && fail "the running copy was not ended"
first=
[ "$(head -n 1 "$log")" = "App : ver 901" ] && [ "$(grep -c "^App : ver" "$log")" -eq 1 ] ||
  fail "the restarted copy's log is not its own"
for line in "^Sound : " "^Mode : Window"; do
  [ "$(grep -c "$line" "$log")" -eq 1 ] || fail "the restarted copy's log does not hold '$line' once"
done

echo "player_display_log: 1 passed, 0 failed"
