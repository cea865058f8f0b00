# For the tests that start X servers of their own; sourced, POSIX sh.

# xvfb_start PREFIX [ARG...]: Xvfb on a free display with the arguments
# ARG, in the background: its id in PREFIX.xpid, its display's number in
# PREFIX.display once it takes connections, what it says in PREFIX.xvfb.
xvfb_start() {
  xvfb_prefix=$1
  shift
  # Emptied here, before the server starts: the redirections below are made
  # by the background shell, which may come to them only after
  # xvfb_display has read what a server started earlier under the same
  # prefix left there (its display, maybe gone by now).
  : > "$xvfb_prefix.display"
  : > "$xvfb_prefix.xvfb"
  Xvfb -displayfd 3 -nolisten tcp "$@" 3> "$xvfb_prefix.display" 2> "$xvfb_prefix.xvfb" &
  echo $! > "$xvfb_prefix.xpid"
}

# xvfb_display PREFIX: prints the display (":N") once the server started
# by xvfb_start takes connections; false, printing what it said, when it
# ended or took longer than a minute times ORV_TIME_SCALE.
xvfb_display() {
  xvfb_tries=0
  until grep -q '[0-9]' "$1.display" 2> /dev/null; do
    xvfb_tries=$((xvfb_tries + 1))
    if ! kill -0 "$(cat "$1.xpid")" 2> /dev/null || [ $xvfb_tries -gt $((600 * ${ORV_TIME_SCALE:-1})) ]; then
      tail -n 3 "$1.xvfb"
      return 1
    fi
    sleep 0.1
  done
  echo ":$(tr -dc '0-9' < "$1.display")"
}

# show_tails FILE...: the last lines of each file there is, under its name,
# for a failed test to be understood; a report log (Report_Game.txt) in
# UTF-8.
show_tails() {
  for show_file in "$@"; do
    [ -f "$show_file" ] || continue
    echo "--- $show_file (its last lines):"
    case $show_file in
      *Report_Game.txt) tail -n 30 "$show_file" | iconv -c -f CP932 -t UTF-8 ;;
      *) tail -n 30 "$show_file" ;;
    esac
  done
}
