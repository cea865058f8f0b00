#!/bin/sh
# Starts the player in fresh folders: on the bundled game it lays down its
# report log with the version line, the system report, the video report and
# the sound's line (with its sounds loaded, and without a sound device too),
# copies the default data after asking, runs its frames until the input
# script closes it, saves the window placement and ends with status 0, in
# every drawing mode; asks for the drawing mode when told to and keeps the
# answer; a second start asks whether to restart the first;
# when it cannot create the log, it says why on standard error and fails;
# without default data it reports and fails; a damaged palette is reported
# by its file name, and so is a test-play stage file that cannot be read;
# SIGTERM and SIGINT close it normally, at a box before its window end it
# at once, and at the quit question take it as Yes, and more of them while
# it ends change nothing; without a display it needs its headless switch.
# Usage: startup_test.sh player make_sample_game
set -u
export LC_ALL=C  # the logs hold Shift-JIS bytes
player=$1
make_game=$2
dir=$(mktemp -d)
# A copy of the player left running by a failure is ended with the test.
running=
trap '[ -n "$running" ] && kill "$running" 2>/dev/null; rm -rf "$dir"' EXIT
mkdir "$dir/ok" "$dir/bad" "$dir/bad/Report_Game.txt" "$dir/empty" "$dir/datafile"
fail() { echo "FAIL: $*"; exit 1; }

"$make_game" "$dir/ok" || fail "the bundled game could not be made"
export ORV_DIALOG_TRANSCRIPT="$dir/transcript"
export ORV_INSTANCE_DIR="$dir"
echo "90 close" > "$dir/close90"
(cd "$dir/ok" && ORV_INPUT_SCRIPT="$dir/close90" "$player") || fail "player failed in a writable folder"
cmp -s "$dir/ok/default/database/Bgm.dat" "$dir/ok/data/database/Bgm.dat" || fail "default data not copied"
for folder in user_data/rpl4 data/stg4/old_ver bmp/hbt wave bgm; do
  [ -d "$dir/ok/$folder" ] || fail "program folder $folder missing"
done
# One box, the question, answered yes (6).
[ "$(wc -l < "$dir/transcript")" -eq 1 ] && grep -q "^msgbox	.*	6$" "$dir/transcript" || fail "the default-data question was not asked once"
log="$dir/ok/Report_Game.txt"
[ "$(head -n 1 "$log")" = "App : ver 901" ] || fail "first line is not the version line"
# The system report, then the video report once the display is up, in order.
last=0
for prefix in "OS : " "CPU : " "Mem Total : " "Mem Free : " "Vir Total : " "Vir Free : " "HD Free : " "Display : " "System Font : " "Mode : Window" "Bpp : 32"; do
  at=$(grep -n "^$prefix" "$log" | head -n 1 | cut -d: -f1)
  [ -n "$at" ] || fail "no line starting '$prefix'"
  [ "$at" -gt "$last" ] || fail "'$prefix' out of order"
  last=$at
done
# Sound: what the program asks of the device and where the mix goes, once;
# every sound of the bundled game loads.
[ "$(grep -c "^Sound : " "$log")" -eq 1 ] &&
  grep -q "^Sound : headless; 22050 Hz 8 bit mono asked, mixed at 44100 Hz stereo unheard" "$log" ||
  fail "no single report line of the sound"
for failed in 'の読み込みに失敗' '生成失敗'; do
  grep -q "$(printf '%s' "$failed" | iconv -f UTF-8 -t CP932)" "$log" && fail "a sound of the bundled game did not load"
done
# The placement of the closed window: version 901, five fields, no strings.
[ "$(wc -c < "$dir/ok/user_data/Window.dat")" -eq 32 ] || fail "Window.dat is not 32 bytes"
[ "$(od -An -tu4 -N8 "$dir/ok/user_data/Window.dat" | tr -s ' ')" = " 901 5" ] || fail "Window.dat header"

# The same through a real window of SDL's off-screen video driver: its
# events are pumped and the first frames shown. The driver's graphics
# libraries keep blocks until exit and are unloaded before the leak check
# could name them, so only that check is off here.
(cd "$dir/ok" && env -u ORV_HEADLESS SDL_VIDEODRIVER=offscreen LSAN_OPTIONS=detect_leaks=0 \
   ORV_INPUT_SCRIPT="$dir/close90" "$player") ||
  fail "player failed with a window"
grep -q "^Sound : 22050 Hz 8 bit mono asked, mixed at 44100 Hz stereo on dummy" "$log" ||
  fail "the sound did not go to the device"
# Without a sound device it starts all the same and mixes for nobody.
(cd "$dir/ok" && env -u ORV_HEADLESS SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=no-such-driver \
   LSAN_OPTIONS=detect_leaks=0 ORV_INPUT_SCRIPT="$dir/close90" "$player") ||
  fail "player failed without a sound device"
grep -q "^Sound : no sound device (.*); 22050 Hz 8 bit mono asked, mixed at 44100 Hz stereo unheard" "$log" ||
  fail "the missing sound device is not reported"
# The sound library's own complaints stay off the terminal: the report log
# says it all.
(cd "$dir/ok" && env -u ORV_HEADLESS SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=alsa \
   LSAN_OPTIONS=detect_leaks=0 ORV_INPUT_SCRIPT="$dir/close90" "$player" 2>"$dir/err") ||
  fail "player failed on the ALSA driver"
grep -q "ALSA lib" "$dir/err" && fail "the sound library wrote to the terminal: $(head -n 3 "$dir/err")"

# Every drawing mode starts: both drawing layers in a window and full
# screen at 16 and 32 bits (drawing_modes_test.sh plays in each, 8 bits
# too). System.ini chooses; the report log tells which layer came up.
echo "5 close" > "$dir/close5"
cp "$dir/ok/System.ini" "$dir/System.ini.saved"
for mode in "1 1 0" "0 1 0" "1 2 0" "1 0 16" "1 0 32" "0 0 16" "0 0 32"; do
  set -- $mode
  name="Direct3D=$1 WindowMode=$2 Bpp=$3"
  sed -e "s/^Direct3D=.*/Direct3D=$1\r/" -e "s/^WindowMode=.*/WindowMode=$2\r/" -e "s/^Bpp=.*/Bpp=$3\r/" \
    "$dir/System.ini.saved" > "$dir/ok/System.ini"
  (cd "$dir/ok" && ORV_INPUT_SCRIPT="$dir/close5" "$player") || fail "$name did not start"
  if [ "$1" = 1 ]; then layer="Device HAL-"; else layer="VRAM Total : "; fi
  grep -q "^$layer" "$log" || fail "$name: no line starting '$layer'"
  if [ "$2" = 0 ]; then shown=Fullscreen; else shown=Window; fi
  grep -q "^Mode : $shown" "$log" || fail "$name: not shown as $shown"
done

# "Direct3D=2" asks for the drawing layer at start-up. The choice is kept
# in user_data/Boot.dat (version, two fields, the layer, "do not ask", no
# strings), so with "do not ask" the next start takes it without asking; a
# cancelled question ends the program before its window, with status 0.
sed -e "s/^Direct3D=.*/Direct3D=2\r/" "$dir/System.ini.saved" > "$dir/ok/System.ini"
asked() { grep -c "^startup	" "$dir/transcript"; }
: > "$dir/transcript"
echo "startup directdraw noask" > "$dir/answers"
(cd "$dir/ok" && ORV_DIALOG_SCRIPT="$dir/answers" ORV_INPUT_SCRIPT="$dir/close5" "$player") ||
  fail "the start-up question did not let the game start"
[ "$(od -An -td4 "$dir/ok/user_data/Boot.dat" | tr -s ' \n' ' ')" = " 901 2 0 1 0 " ] || fail "Boot.dat does not hold the choice"
grep -q "^VRAM Total : " "$log" || fail "the blit display chosen was not taken"
(cd "$dir/ok" && ORV_INPUT_SCRIPT="$dir/close5" "$player") || fail "the stored choice did not start"
[ "$(asked)" -eq 1 ] || fail "the question was asked again after 'do not ask'"
grep -q "^VRAM Total : " "$log" || fail "the stored choice was not taken"
rm "$dir/ok/user_data/Boot.dat"
echo "startup cancel" > "$dir/answers"
(cd "$dir/ok" && ORV_DIALOG_SCRIPT="$dir/answers" ORV_INPUT_SCRIPT="$dir/close5" "$player") ||
  fail "a cancelled start-up question did not end with status 0"
[ "$(asked)" -eq 2 ] || fail "the question was not asked without Boot.dat"
grep -q "^Mode : " "$log" && fail "the game went on after the start-up question was cancelled"
[ -e "$dir/ok/user_data/Boot.dat" ] && fail "a cancelled question stored a choice"
cp "$dir/System.ini.saved" "$dir/ok/System.ini"

# A second start while the first runs asks to restart. Unanswered (headless,
# no script) the question takes no: the second ends with a word on standard
# error and the first runs on; no leaves it running too; yes ends it and
# the new one holds the lock in its place, so a third start asks again. A
# copy of the player in another game folder is never ended.
echo "1000000 close" > "$dir/never"
lock_holder() { cat "$dir"/orvendel-*.lock 2>/dev/null; }
# As long as the program lives: on a busy machine its start may take long,
# and the test's own time limit ends a program that never takes the lock.
wait_for_lock() {
  while kill -0 "$1" 2>/dev/null; do [ "$(lock_holder)" = "$1" ] && return 0; sleep 0.05; done
  [ "$(lock_holder)" = "$1" ]
}
(cd "$dir/ok" && ORV_INPUT_SCRIPT="$dir/never" exec "$player") &
first=$!
wait_for_lock "$first" || fail "the first program did not take the instance lock"
[ "$(stat -c %a "$dir"/orvendel-*.lock)" = 600 ] || fail "the lock file is not the user's alone"
: > "$dir/transcript"
(cd "$dir/ok" && ORV_INPUT_SCRIPT="$dir/close90" "$player" 2>"$dir/err") || fail "an unanswered restart question is not a clean end"
grep -q "another copy is already running (process $first)" "$dir/err" || fail "no word of the running copy on standard error"
echo "msgbox no" > "$dir/answers"
(cd "$dir/ok" && ORV_DIALOG_SCRIPT="$dir/answers" ORV_INPUT_SCRIPT="$dir/close90" "$player" 2>/dev/null) ||
  fail "declining the restart is not a clean end"
kill -0 "$first" 2>/dev/null || fail "declining the restart ended the first program"
cp -r "$dir/ok" "$dir/other"
echo "msgbox yes" > "$dir/answers"
if (cd "$dir/other" && ORV_DIALOG_SCRIPT="$dir/answers" ORV_INPUT_SCRIPT="$dir/close90" "$player" 2>"$dir/err"); then
  fail "a restart from another game folder went on"
fi
grep -q "could not be replaced" "$dir/err" || fail "no word of the copy left alone"
kill -0 "$first" 2>/dev/null || fail "a restart from another game folder ended the first program"
(cd "$dir/ok" && ORV_DIALOG_SCRIPT="$dir/answers" ORV_INPUT_SCRIPT="$dir/never" exec "$player") &
second=$!
wait "$first" && fail "the first program was not ended"
wait_for_lock "$second" || fail "the restarted program does not hold the instance lock"
(cd "$dir/ok" && ORV_INPUT_SCRIPT="$dir/close90" "$player" 2>/dev/null) || fail "a third start is not a clean end"
kill -0 "$second" 2>/dev/null || fail "the third start ended the restarted program"
kill -TERM "$second"
wait "$second" || fail "the restarted program did not end well"
# Asked by the second, the copy in another folder, the restart and the third; the
# unanswered ones took no (7).
[ "$(grep -c "$(printf '二重起動' | iconv -f UTF-8 -t CP932)" "$dir/transcript")" -eq 6 ] || fail "the restart question was not asked each time"
[ "$(grep "$(printf '既に起動' | iconv -f UTF-8 -t CP932)" "$dir/transcript" | cut -f4 | tr '\n' ' ')" = "7 7 6 6 7 " ] ||
  fail "the answers taken were not no, no, yes, yes, no"

# Sends signal $2 to the player $1, then SIGTERM and SIGINT in turn without
# a pause until it has ended, so that some come at each step of its end,
# where they change nothing. Its status.
stop_amid_signals() {
  kill -"$2" "$1"
  (while { read -r stat < "/proc/$1/stat"; } 2>/dev/null; do
     case $stat in *") Z "*) break ;; esac
     kill -TERM "$1" 2>/dev/null
     kill -INT "$1" 2>/dev/null
   done) &
  flooder=$!
  wait "$1"
  status=$?
  kill "$flooder" 2>/dev/null
  wait "$flooder" 2>/dev/null
  return $status
}

# SIGTERM and SIGINT close it as its close button does: the placement is
# saved and the program ends well.
for sig in TERM INT; do
  rm -f "$dir/ok/user_data/Window.dat"
  (cd "$dir/ok" && ORV_INPUT_SCRIPT="$dir/never" exec "$player") &
  pid=$!
  wait_for_lock "$pid" || fail "the program did not take the instance lock before SIG$sig"
  stop_amid_signals "$pid" "$sig" || fail "SIG$sig and more while it ended did not end the program well: status $?"
  [ -f "$dir/ok/user_data/Window.dat" ] || fail "SIG$sig did not save the placement"
done

# A stop signal while a box before the game window waits for the person
# ends the player at once, as that box's No would, with status 0: at the
# restart question the running copy, its lock and its log stay as they
# were; at the default-data question of a folder without data nothing is
# made. ("msgbox wait" makes the box wait as one nobody answers.)
scale=${ORV_TIME_SCALE:-1}
echo "msgbox wait" > "$dir/wait"
# Starts the player in folder $1 at a box that waits, then sends signal $2
# once the box is up (it says so on standard error); fails unless the
# player ends within two seconds (times the scale) with status 0.
stop_at_box() {
  rm -f "$dir/box.err"
  (cd "$1" && ORV_DIALOG_SCRIPT="$dir/wait" ORV_INPUT_SCRIPT="$dir/close90" exec "$player" 2>"$dir/box.err") &
  waiting=$!
  n=0
  until grep -q "waits unanswered" "$dir/box.err" 2>/dev/null; do
    kill -0 "$waiting" 2>/dev/null || fail "the box in $1 did not wait: $(tail -n 3 "$dir/box.err")"
    n=$((n + 1))
    [ "$n" -le $((1200 * scale)) ] || fail "the box in $1 did not come"
    sleep 0.05
  done
  kill -"$2" "$waiting"
  n=0
  while kill -0 "$waiting" 2>/dev/null; do
    n=$((n + 1))
    [ "$n" -le $((40 * scale)) ] || fail "SIG$2 at the box in $1 did not end the player at once"
    sleep 0.05
  done
  wait "$waiting" ||
    fail "SIG$2 at the box in $1 did not end the player as No would: status $?; $(tail -n 3 "$dir/box.err")"
}
(cd "$dir/ok" && ORV_INPUT_SCRIPT="$dir/never" exec "$player") &
first=$!
running=$first
wait_for_lock "$first" || fail "the first program did not take the instance lock"
for sig in TERM INT; do
  stop_at_box "$dir/ok" "$sig"
  [ "$(lock_holder)" = "$first" ] && kill -0 "$first" 2>/dev/null || fail "SIG$sig at the restart question touched the running copy"
  grep -q "another copy is running" "$log" && fail "SIG$sig at the restart question wrote to the running copy's log"
done
kill -TERM "$first"
wait "$first" || fail "the first program did not end well"
running=
"$make_game" "$dir/nodata" || fail "the bundled game could not be made"
stop_at_box "$dir/nodata" TERM
{ [ -e "$dir/nodata/data" ] || [ -e "$dir/nodata/user_data" ]; } && fail "SIGTERM at the default-data question made the data"

# Once the window is open, a stop signal while the quit question waits is
# the second ask to end: the question is taken as Yes (6), the window's
# place is saved and the player ends with status 0, not at once as at a
# box before its window. Escape on the options screen asks the question;
# the box says on standard error when it waits.
printf '%s\n' "20 down 0x28" "22 up 0x28" "30 down 0x28" "32 up 0x28" "40 down 0x28" "42 up 0x28" \
  "50 down 0x28" "52 up 0x28" "60 down 0x28" "62 up 0x28" "70 down 0x5A" "72 up 0x5A" \
  "150 down 0x1B" "152 up 0x1B" > "$dir/escape_options"
quit_caption=$(printf '終了確認' | iconv -f UTF-8 -t CP932)
for sig in TERM INT; do
  rm -f "$dir/ok/user_data/Window.dat" "$dir/quit.boxes"
  (cd "$dir/ok" && ORV_DIALOG_SCRIPT="$dir/wait" ORV_DIALOG_TRANSCRIPT="$dir/quit.boxes" \
     ORV_INPUT_SCRIPT="$dir/escape_options" exec "$player" 2>"$dir/quit.err") &
  pid=$!
  running=$pid
  n=0
  until grep -q "waits unanswered" "$dir/quit.err"; do
    kill -0 "$pid" 2>/dev/null || fail "the player ended before the quit question"
    n=$((n + 1))
    [ "$n" -le $((1200 * scale)) ] || fail "the quit question did not come"
    sleep 0.05
  done
  stop_amid_signals "$pid" "$sig" ||
    fail "SIG$sig at the quit question, and more while the player ended, did not end it with status 0: status $?"
  running=
  [ "$(wc -c < "$dir/ok/user_data/Window.dat" 2>/dev/null)" = 32 ] || fail "SIG$sig at the quit question did not save the window's place"
  [ "$(cut -f 2,4 "$dir/quit.boxes")" = "$quit_caption	6" ] || fail "SIG$sig did not take the quit question as Yes: $(cat "$dir/quit.boxes")"
done

# Without a display it says so and stops, unless asked to run headless.
mkdir "$dir/nodisplay"
if (cd "$dir/nodisplay" && env -u ORV_HEADLESS -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$player" 2>"$dir/err"); then
  fail "player succeeded without a display"
fi
grep -q "no display" "$dir/err" || fail "no word of the missing display on standard error"
[ "$(ls "$dir/nodisplay")" = Report_Game.txt ] || fail "a program without a display left other files than its log"
grep -q "^there is no display.*--headless" "$dir/nodisplay/Report_Game.txt" ||
  fail "no word of the missing display in the report log"
(cd "$dir/ok" && env -u ORV_HEADLESS -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ORV_INPUT_SCRIPT="$dir/close90" \
   "$player" --headless) || fail "player failed headless by its switch"

if (cd "$dir/bad" && "$player" 2>"$dir/err"); then fail "player succeeded without its report log"; fi
grep -q "cannot create the report log" "$dir/err" || fail "no reason on standard error"

# No data and no default data: reported, nothing made, start-up fails.
if (cd "$dir/empty" && "$player"); then fail "player succeeded without any data"; fi
[ -d "$dir/empty/data" ] && fail "a data folder was made from nothing"
grep -q "$(printf '「data」フォルダの作成に失敗' | iconv -f UTF-8 -t CP932)" "$dir/empty/Report_Game.txt" || fail "no report of the missing data"

# A file named data is the user's: kept as it is.
echo keep > "$dir/datafile/data"
mkdir -p "$dir/datafile/default/database"
if (cd "$dir/datafile" && "$player"); then fail "player succeeded with a file in place of the data folder"; fi
[ "$(cat "$dir/datafile/data")" = keep ] || fail "the user's data file was changed"
# A damaged palette stops the start with a report that names the file.
cp -r "$dir/ok" "$dir/badpalette"
printf 'BM' > "$dir/badpalette/bmp/plt/Palette.bmp"
if (cd "$dir/badpalette" && ORV_INPUT_SCRIPT="$dir/close90" "$player"); then fail "player succeeded with a damaged palette"; fi
grep -qF "$(printf 'DDLoadPaletteFromFile失敗 (bmp\\plt\\Palette.bmp)' | iconv -f UTF-8 -t CP932)" "$dir/badpalette/Report_Game.txt" ||
  fail "the damaged palette file is not named"
# A test-play stage file that cannot be read, a folder, a link in a loop or
# a file whose first record counts thousands of blocks more than it has
# (each a bad index, each asking the window to close while the file is
# still read), stops the start with the same box naming it; a missing one
# is passed over with a report line.
for damage in folder loop missing counts; do
  cp -r "$dir/ok" "$dir/play_$damage"
  stage="$dir/play_$damage/data/stg4/Grassland.stg4_000"
  rm "$stage"
  case $damage in
    folder) mkdir "$stage" ;;
    loop) ln -s Grassland.stg4_000 "$stage" ;;
    counts)
      cp "$dir/ok/data/stg4/Grassland.stg4_000" "$stage"
      # 10000 blocks, after the version word.
      printf '\020\047\000\000' | dd of="$stage" bs=1 seek=4 conv=notrunc 2>/dev/null ;;
  esac
  (cd "$dir/play_$damage" && ORV_DIALOG_TRANSCRIPT="$dir/play_$damage.boxes" ORV_INPUT_SCRIPT="$dir/close90" \
     "$player" --test-play data/stg4/Grassland.stg4 >/dev/null 2>&1)
  echo $? > "$dir/play_$damage.status"
done
[ "$(cat "$dir/play_folder.status") $(cat "$dir/play_loop.status") $(cat "$dir/play_missing.status") $(cat "$dir/play_counts.status")" = "1 1 0 1" ] ||
  fail "a damaged test-play file does not stop the start, or a missing one does"
grep -qF "$(printf 'ステージファイル data/stg4/Grassland.stg4_000 の読み込みに失敗' | iconv -f UTF-8 -t CP932)" \
  "$dir/play_loop.boxes" || fail "the test-play link in a loop is not named in a box"
cmp -s "$dir/play_folder.boxes" "$dir/play_loop.boxes" || fail "the link in a loop has another box than the folder"
cmp -s "$dir/play_folder.boxes" "$dir/play_counts.boxes" || fail "the damaged counts have another box than the folder"
grep -q "^err V" "$dir/play_counts/Report_Game.txt" || fail "the damaged counts were not reported as bad indexes"
[ ! -s "$dir/play_missing.boxes" ] || fail "a missing test-play file showed a box"
[ "$(readlink "$dir/play_loop/data/stg4/Grassland.stg4_000")" = Grassland.stg4_000 ] || fail "the link was changed"

echo "player_startup: 1 passed, 0 failed"
