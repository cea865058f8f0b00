# For the tests that judge a player's report log; sourced, POSIX sh.

# report_failures LOG: prints, as they are (Shift-JIS bytes), the lines of
# LOG that say something failed, in either language; status 0 when there
# are some, 1 when there are none, 2 when LOG cannot be searched. A thread
# that did not stop when asked is no failure when a later line of LOG says
# it stopped: the player left it running on a busy machine, and it ended.
# Without that line it never stopped.
report_failures() {
  # Matched as bytes: a Shift-JIS character may end in a byte such as "[".
  rf_words=$(printf '%s\n' Err "err " 失敗 broken cannot "could not" "did not" "not found" missing エラー |
    iconv -f UTF-8 -t CP932) || return 2
  [ -f "$1" ] && [ -r "$1" ] || return 2
  rf_found=$(printf '%s\n' "$rf_words" | LC_ALL=C grep -anF -f - "$1")
  case $? in
    0) ;;
    1) return 1 ;;
    *) return 2 ;;
  esac
  # Each found line comes numbered; a thread's "did not stop" goes when a
  # later line of its says it stopped.
  printf '%s\n' "$rf_found" | LC_ALL=C awk -v file="$1" '
    BEGIN {
      while ((getline line < file) > 0) {
        n++
        if (line ~ /^thread [0-9]+ stopped [0-9.]+ s after it was asked$/) { split(line, w, " "); stopped[w[2]] = n }
      }
      close(file)
    }
    {
      colon = index($0, ":")
      at = substr($0, 1, colon - 1) + 0
      line = substr($0, colon + 1)
      if (line ~ /^thread [0-9]+ did not stop: left running$/) {
        split(line, w, " ")
        if (stopped[w[2]] > at) next
      }
      print line
      found = 1
    }
    END { exit found ? 0 : 1 }'
}
