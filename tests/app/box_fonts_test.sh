#!/bin/sh
# On an X server whose core fonts have a Latin face for the desktop's box
# but no Japanese one, that box would show the first question of a fresh
# game folder as other letters. The player asks it in a small window of its
# own instead, drawn with its own Japanese font, answered with Enter; the
# report log says once why. Skipped (status 77) without Xvfb and xdotool.
# Usage: box_fonts_test.sh player make_sample_game
set -u
. "$(dirname "$0")/../support/xvfb.sh"
player=$1
make_game=$2
command -v Xvfb >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1 || {
  echo "SKIP: Xvfb or xdotool is not installed"
  exit 77
}
. "$(dirname "$0")/../support/player_x.sh"
# A limit in seconds that leaves room for a busy machine.
scale=${ORV_TIME_SCALE:-1}
deadline() { echo $(($(date +%s) + $1 * scale)); }

"$make_game" "$dir/game" || fail "the bundled game could not be made"
[ -d "$dir/game/data" ] && fail "the fresh game folder already has its data"

# The server's only face of the box's size: its built-in Latin one.
latin_fonts "$dir/fonts"
xvfb_start "$dir/x" -fp "$dir/fonts" -screen 0 800x600x24
xvfb=$(cat "$dir/x.xpid")
display=$(xvfb_display "$dir/x") || fail "Xvfb did not start: $display"

echo "5 close" > "$dir/close5"
# The locale a desktop has; the leak check is off as with any real window.
(cd "$dir/game" && exec env -u ORV_HEADLESS -u WAYLAND_DISPLAY DISPLAY="$display" SDL_VIDEODRIVER=x11 \
   LC_ALL=C.UTF-8 ORV_INSTANCE_DIR="$dir" XDG_RUNTIME_DIR="$dir" LSAN_OPTIONS=detect_leaks=0 \
   ORV_INPUT_SCRIPT="$dir/close5" "$player" 2>"$dir/err") &
game=$!

# The question's window, found by its caption (its UTF-8 name; the Latin-1
# one holds other letters).
caption=$(printf '\343\203\207\343\203\225\343\202\251\343\203\253\343\203\210\343\203\207\343\203\274\343\202\277\344\275\234\346\210\220\343\201\256\347\242\272\350\252\215')
window=
until=$(deadline 60)
while [ -z "$window" ]; do
  kill -0 "$game" 2>/dev/null || fail "the player ended without asking: $(tail -n 3 "$dir/err")"
  [ "$(date +%s)" -le "$until" ] ||
    fail "no window of the player's own asked the question; the report log: $(LC_ALL=C grep -a "^Message box" "$dir/game/Report_Game.txt")"
  sleep 0.2
  for id in $(DISPLAY=$display xdotool search --name . 2>/dev/null); do
    [ "$(DISPLAY=$display xdotool getwindowname "$id" 2>/dev/null)" = "$caption" ] && window=$id
  done
done
# Drawn by the player: its own box, light grey with a dark blue caption
# bar, not the desktop's dark grey one. Pictured until it shows so: a busy
# machine may draw it long after its window has come.
own_box() {
  DISPLAY=$display import -window "$window" "$dir/box.png" 2>/dev/null &&
    colours=$(convert "$dir/box.png" -format %c histogram:info:- | sort -rn | head -n 2 | awk '{ printf "%s ", $3 }') &&
    case "$colours" in "#D4D0C8 #0A246A "*) true ;; *) false ;; esac
}
if command -v import >/dev/null 2>&1 && command -v convert >/dev/null 2>&1; then
  colours="none: it could not be pictured"
  until=$(deadline 60)
  until own_box; do
    kill -0 "$game" 2>/dev/null || fail "the player ended before its box was drawn: $(tail -n 3 "$dir/err")"
    [ "$(date +%s)" -le "$until" ] || fail "the box is not the player's own (its commonest colours: $colours)"
    sleep 0.2
  done
fi
DISPLAY=$display xdotool windowfocus "$window" key Return 2>/dev/null || fail "the box could not be answered"

case="after the answer"
wait_end 120
[ "$status" = 0 ] || fail "the player ended with status $status: $(tail -n 3 "$dir/err")"
[ -d "$dir/game/data" ] || fail "Yes did not make the data"

log="$dir/game/Report_Game.txt"
said=$(LC_ALL=C grep -a "^Message boxes: " "$log")
[ "$(printf '%s\n' "$said" | wc -l)" = 1 ] || fail "not one line on message boxes: $said"
why="the X server at $display has no face at 12 points of JISX0208.1983-0 (for .*) in the locale C.UTF-8"
why="$why (on Debian the xfonts-base package has such faces, where the server may scale its bitmap faces)"
printf '%s\n' "$said" |
  LC_ALL=C grep -q "^Message boxes: the player draws a box itself, .*, where the desktop's box cannot draw its text: $why\$" ||
  fail "the report log does not say why: $said"
exit 0
