# For the tests that start X servers of their own; sourced, POSIX sh.

# xvfb_start PREFIX [ARG...]: Xvfb on a free display with the arguments
# ARG, in the background: its id in PREFIX.xpid, its display's number in
# PREFIX.display once it takes connections, what it says in PREFIX.xvfb.
xvfb_start() {
  xvfb_prefix=$1
  shift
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
