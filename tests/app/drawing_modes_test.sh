#!/bin/sh
# The bundled game starts and plays in every drawing mode that System.ini
# and the start-up question offer: each drawing layer, full screen and
# window, at each depth the layer takes there (a window takes the
# desktop's, 32 bits here; full screen 16 and 32, DirectDraw 8 too, and the
# game's own full-screen depth with Bpp=0, which is 8 under DirectDraw).
# Each run, headless on the virtual clock, reaches the title, takes STAGE
# FILE into the first stage and plays it, writing no failure to the report
# log, which names the layer, the mode and the depth it came up in; the
# 256-colour title and stage look as they do at 32 bits. A game without the
# 256-colour display's blend tables ends at such a start with the box that
# names the table, and its report log line names the choice that led
# there, user_data\Boot.dat when that skipped the question.
# Usage: drawing_modes_test.sh player make_sample_game
set -u
export LC_ALL=C  # the logs hold Shift-JIS bytes
. "$(dirname "$0")/../support/report_log.sh"
player=$1
make_game=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
sjis() { printf '%s' "$1" | iconv -f UTF-8 -t CP932; }

"$make_game" "$dir/made" > /dev/null || fail "the bundled game could not be made"
export ORV_VIRTUAL_TIME=1 ORV_INSTANCE_DIR="$dir"
# The title (frame 30); down to STAGE FILE and Z (70), whose dialog opens
# the first stage; the stage in play (260).
cat > "$dir/input" <<'EOF'
30 hash
40 down 0x28
42 up 0x28
50 down 0x28
52 up 0x28
60 down 0x28
62 up 0x28
70 down 0x5A
72 up 0x5A
260 hash
270 close
EOF
echo "open_stage Grassland.stg4_000" > "$dir/open"

# start NAME DIRECT3D WINDOWMODE BPP [ANSWER...]: a fresh copy of the game
# with those System.ini keys, started with the dialog answers given.
start() {
  name=$1
  game="$dir/$name"
  cp -r "$dir/made" "$game"
  sed -e "s/^Direct3D=.*/Direct3D=$2\r/" -e "s/^WindowMode=.*/WindowMode=$3\r/" -e "s/^Bpp=.*/Bpp=$4\r/" \
    "$dir/made/System.ini" > "$game/System.ini"
  shift 4
  cp "$dir/open" "$game.answers"
  for answer in "$@"; do [ -n "$answer" ] && echo "$answer" >> "$game.answers"; done
  (cd "$game" && ORV_INPUT_SCRIPT="$dir/input" ORV_FRAME_HASHES="$game.hashes" ORV_DIALOG_SCRIPT="$game.answers" \
     ORV_DIALOG_TRANSCRIPT="$game.transcript" "$player" --headless > "$game.out" 2>&1)
}

# NAME DIRECT3D WINDOWMODE BPP LAYER MODE DEPTH [ANSWER]: the System.ini
# keys, the layer, mode and depth that come up, the start-up answer.
while read -r name d3d window bpp layer mode depth answer; do
  start "$name" "$d3d" "$window" "$bpp" "$answer" || fail "$name did not start and play: $(tail -n 5 "$dir/$name.out")"
  log="$dir/$name/Report_Game.txt"
  if [ "$layer" = Direct3D ]; then seen="Device HAL-"; else seen="VRAM Total : "; fi
  grep -q "^$seen" "$log" || fail "$name: not on $layer"
  grep -q "^Mode : $mode" "$log" || fail "$name: not shown in $mode"
  grep -q "^Bpp : $depth\$" "$log" || fail "$name: not at $depth bits: $(grep '^Bpp' "$log")"
  report_failures "$log" > "$dir/found"
  case $? in
    0) fail "$name wrote failures: $(head -n 3 "$dir/found" | iconv -f CP932 -t UTF-8)" ;;
    1) ;;
    *) fail "the report log of $name could not be searched" ;;
  esac
  grep -q "^open_stage	" "$dir/$name.transcript" || fail "$name: STAGE FILE was not reached from the title"
  title=$(awk '$1 == 30 { print $2 }' "$dir/$name.hashes")
  stage=$(awk '$1 == 260 { print $2 }' "$dir/$name.hashes")
  [ -n "$title" ] && [ -n "$stage" ] && [ "$title" != "$stage" ] || fail "$name: no stage after the title"
  echo "$name $title $stage" >> "$dir/pictures"
done <<'EOF'
d3d_full 1 0 0 Direct3D Fullscreen 32
d3d_full16 1 0 16 Direct3D Fullscreen 16
d3d_full32 1 0 32 Direct3D Fullscreen 32
d3d_window 1 1 0 Direct3D Window 32
d3d_window32 1 1 32 Direct3D Window 32
d3d_sizable 1 2 0 Direct3D Window 32
dd_full 0 0 0 DirectDraw Fullscreen 8
dd_full8 0 0 8 DirectDraw Fullscreen 8
dd_full16 0 0 16 DirectDraw Fullscreen 16
dd_full32 0 0 32 DirectDraw Fullscreen 32
dd_window 0 1 0 DirectDraw Window 32
dd_window32 0 1 32 DirectDraw Window 32
dd_sizable 0 2 0 DirectDraw Window 32
asked_dd 2 0 0 DirectDraw Fullscreen 8 startup directdraw noask
asked_d3d 2 1 0 Direct3D Window 32 startup direct3d
EOF
# The 256-colour pictures are the 32-bit ones of the same layer.
picture() { awk -v n="$1" '$1 == n { print $2, $3 }' "$dir/pictures"; }
[ "$(picture dd_full)" = "$(picture dd_full32)" ] || fail "the 256-colour pictures differ from the 32-bit ones"

# With "do not ask" the next start takes DirectDraw from Boot.dat, asking
# nothing, and plays as well.
game="$dir/asked_dd"
(cd "$game" && ORV_INPUT_SCRIPT="$dir/input" ORV_FRAME_HASHES="$game.again" ORV_DIALOG_SCRIPT="$dir/open" \
   ORV_DIALOG_TRANSCRIPT="$game.again.transcript" "$player" --headless > "$game.out" 2>&1) ||
  fail "the stored choice did not start: $(tail -n 5 "$game.out")"
grep -q "^startup	" "$game.again.transcript" && fail "the stored choice asked again"
cmp -s "$game.hashes" "$game.again" || fail "the stored choice did not play as the answered one"

# Someone else's game without the tables: the start ends after the box that
# names the first table, with status 1; the log line names the layer, depth
# and mode, and Boot.dat where it chose without asking.
box=$(sjis 'bmp\hbt\hbt00.dat の読み込みに失敗！')
for name in dd_full asked_dd; do
  game="$dir/$name"
  rm -r "$game/bmp/hbt"
  (cd "$game" && ORV_INPUT_SCRIPT="$dir/input" ORV_DIALOG_TRANSCRIPT="$game.lacking" "$player" --headless > "$game.out" 2>&1)
  [ $? = 1 ] || fail "$name without its blend tables did not end with status 1"
  [ "$(BOX="$box" awk -F '\t' '$1 == "msgbox" && $3 == ENVIRON["BOX"] { n++ } END { print n + 0 }' "$game.lacking")" = 1 ] ||
    fail "$name: no box named the table: $(iconv -f CP932 -t UTF-8 < "$game.lacking")"
  grep -F "$box (DirectDraw at 8 bits in full screen; the drawing layer " "$game/Report_Game.txt" > "$dir/line" ||
    fail "$name: the report log does not name the choice"
done
grep -qF "kept in user_data\\Boot.dat without asking: delete that file to be asked at the next start)" "$dir/line" ||
  fail "the report log does not name Boot.dat: $(iconv -f CP932 -t UTF-8 < "$dir/line")"
grep -qF "$box (DirectDraw at 8 bits in full screen; the drawing layer set by Direct3D in System.ini)" \
  "$dir/dd_full/Report_Game.txt" || fail "the report log does not name System.ini"

# A mode the display cannot take ends the start after the kit's box, with
# status 1 and before any window, and one report log line names the layer,
# depth and mode, why they do not go together and where each was set: the
# layer by System.ini, the start-up question or user_data\Boot.dat.
head=$(sjis '画面モードが不正です！')
# refused NAME STATUS BOX LINE: the run of game NAME ended so.
refused() {
  game="$dir/$1"
  [ "$2" = 1 ] || fail "$1 ended with status $2"
  case $3 in
    window) box=$(sjis '画面モードが不正です！\nウインドウモードではSystem.iniの設定と画面の色の設定を合わせて下さい！') ;;
    *) box=$(sjis '画面モードが不正です！\nSystem.iniと画面の設定を見直して下さい！') ;;
  esac
  # (A fresh copy first asks to make its data.)
  [ "$(HEAD="$head" awk -F '\t' '$1 == "msgbox" && index($3, ENVIRON["HEAD"]) == 1 { print $3 }' "$game.transcript")" = "$box" ] ||
    fail "$1: not the one box of the refused mode: $(iconv -f CP932 -t UTF-8 < "$game.transcript")"
  [ "$(grep -cF "$head" "$game/Report_Game.txt")" = 1 ] && grep -qxF "$head ($4)" "$game/Report_Game.txt" ||
    fail "$1: the report log does not name the refused choice: $(grep -aF "$head" "$game/Report_Game.txt" | iconv -f CP932 -t UTF-8)"
  grep -q "^Mode : " "$game/Report_Game.txt" && fail "$1 went on to open its window"
}
ini='in System.ini, the drawing layer set by Direct3D in System.ini'
while IFS='|' read -r name d3d window bpp box answer line; do
  start "$name" "$d3d" "$window" "$bpp" "$answer"
  refused "$name" $? "$box" "$line"
done <<TABLE
refused_d3d_full8|1|0|8|other||Direct3D at 8 bits in full screen: Direct3D draws at 16 or 32 bits only; 8 bits from Bpp=8 and full screen from WindowMode=0 $ini
refused_dd_full24|0|0|24|other||DirectDraw at 24 bits in full screen: DirectDraw draws at 8, 16 or 32 bits only; 24 bits from Bpp=24 and full screen from WindowMode=0 $ini
refused_dd_window16|0|1|16|window||DirectDraw at 16 bits in a window: a window draws at the desktop's depth, 32 bits; 16 bits from Bpp=16 and a window from WindowMode=1 $ini
refused_d3d_window8|1|2|8|other||Direct3D at 8 bits in a window: a window draws at 16 or 32 bits only; 8 bits from Bpp=8 and a window from WindowMode=2 $ini
refused_asked|2|0|8|other|startup direct3d noask|Direct3D at 8 bits in full screen: Direct3D draws at 16 or 32 bits only; 8 bits from Bpp=8 and full screen from WindowMode=0 in System.ini, the drawing layer chosen at the start-up question
TABLE
# Asked no more, the choice kept in Boot.dat is refused the same way.
game="$dir/refused_asked"
rm "$game.transcript"
(cd "$game" && ORV_INPUT_SCRIPT="$dir/input" ORV_DIALOG_SCRIPT="$dir/open" ORV_DIALOG_TRANSCRIPT="$game.transcript" \
   "$player" --headless > "$game.out" 2>&1)
refused refused_asked $? other "Direct3D at 8 bits in full screen: Direct3D draws at 16 or 32 bits only; 8 bits from Bpp=8 and full screen from WindowMode=0 in System.ini, the drawing layer kept in user_data\\Boot.dat without asking: delete that file to be asked at the next start"
grep -q "^startup	" "$game.transcript" && fail "the kept choice asked again"

echo "drawing_modes_test: 15 modes started and played, 6 refused"
