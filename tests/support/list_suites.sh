#!/bin/sh
# Lists the test suites of test programs, all at once: for each pair of a
# program and a list file, writes a line for each suite to the list file
# (the suite's name, how many tests it holds, then their names), or removes
# the list file when the program cannot list its tests. Two ctest runs
# listing at once each write a file of their own and move it in place.
# Usage: list_suites.sh PROGRAM LIST [PROGRAM LIST]...
set -u
while [ $# -ge 2 ]; do
  (
    if "$1" --gtest_list_tests > "$2.$$.raw" 2> /dev/null; then
      # Suites start in the first column ("Name." or "Prefix/Name.", perhaps
      # followed by a comment), their tests are indented.
      awk '/^[^ ]/ { suite = $1; sub(/\.$/, "", suite); order[++n] = suite; count[suite] = 0; names[suite] = ""; next }
           /^  / { count[suite]++; names[suite] = names[suite] " " $1 }
           END { for (i = 1; i <= n; i++) print order[i], count[order[i]] names[order[i]] }' "$2.$$.raw" > "$2.$$.tmp" &&
        mv "$2.$$.tmp" "$2"
    else
      rm -f "$2"
    fi
    rm -f "$2.$$.raw" "$2.$$.tmp"
  ) &
  shift 2
done
wait
