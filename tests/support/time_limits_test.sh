#!/bin/sh
# The time limits ctest gives, read from ctest's own listing: every unit
# suite's (or, in the suites run a test at a time, every test's) is its
# limit in tests/CMakeLists.txt, or 120 s, times the build's scale (the
# ORV_TIME_SCALE the build was configured with, four times that under
# ThreadSanitizer); a program that cannot list its suites has 1800 s times
# the scale, and every other test one of 120, 300, 600, 1200 and 1800 s
# times the scale. Then the same listing of the unit suites with a scale of
# 7 in place of the build's, so that a suite left unscaled shows whatever
# scale the build has. Last, the same check of a made-up build with one
# wrong limit in each listing must fail and name just those two, so that a
# check that cannot fail does not pass.
# Usage: time_limits_test.sh CTEST BUILD_DIR SCALE TSAN [SUITE=SECONDS]...
#   SCALE: "scale=" and the ORV_TIME_SCALE the build was configured with;
#   TSAN: ON when the build is ThreadSanitizer's.
set -u
ctest=$1 build=$2 scale=${3#scale=} tsan=$4
shift 4
limits="$*"
[ -n "$scale" ] || scale=1
case "$tsan" in ON | on | 1 | TRUE | true | YES | yes) scale=$((scale * 4)) ;; esac
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail=0

# One line per test of a ctest folder: name, limit ("-" for none), the
# program's name and its gtest filter ("-" for none). The listing is
# ctest's JSON, one member a line; the folder of a CTestTestfile.cmake of
# its own, so that the listing's own log is written there, not into the
# build's.
list_tests() {
  mkdir -p "$dir/$1"
  printf '%s\n' "$2" > "$dir/$1/CTestTestfile.cmake"
  "$ctest" --test-dir "$dir/$1" --show-only=json-v1 > "$dir/$1.json" || return 1
  awk '
    /^  "tests" :/ { on = 1 }
    !on { next }
    /^    \{/ { name = ""; limit = "-"; program = "-"; filter = "-"; incommand = 0 }
    /^      "command" :/ { incommand = 1 }
    incommand && /^        "/ {
      arg = $0; sub(/^ *"/, "", arg); sub(/",?$/, "", arg)
      if (program == "-") { program = arg; sub(/.*\//, "", program) }
      if (arg ~ /^--gtest_filter=/) { filter = arg; sub(/^--gtest_filter=/, "", filter) }
    }
    /^      \]/ { incommand = 0 }
    /^      "name" :/ { name = $0; sub(/^ *"name" : "/, "", name); sub(/",?$/, "", name) }
    /"name" : "TIMEOUT"/ { timeout = 1; next }
    timeout && /"value" :/ { limit = $NF; sub(/\.0*$/, "", limit); timeout = 0 }
    /^    \},?$/ { if (name != "") print name, limit, program, filter }
  ' "$dir/$1.json"
}

# Checks the listing $1 at scale $2; with $3 "units", only the unit suites.
check() {
  awk -v listing="$1" -v scale="$2" -v only="$3" -v limits="$limits" '
    BEGIN { n = split(limits, pairs, " "); for (i = 1; i <= n; i++) { split(pairs[i], kv, "="); base[kv[1]] = kv[2] } }
    {
      name = $1; limit = $2; program = $3; filter = $4
      if (filter != "-") {
        # A suite (Suite.*) or one test of it (Suite.Test): its own limit,
        # else its suite'"'"'s, else 120 s.
        suite = filter; sub(/\..*/, "", suite)
        seconds = (filter in base) ? base[filter] : (suite in base) ? base[suite] : 120
        want = seconds * scale; units++
      } else if (program ~ /_tests$/) {
        want = 1800 * scale
      } else if (only == "units") {
        next
      } else {
        want = "one of 120, 300, 600, 1200 and 1800 s times " scale
        split("120 300 600 1200 1800", steps, " ")
        for (b = 1; b <= 5; b++) if (limit == steps[b] * scale "") want = limit
      }
      if (limit != want "") { print listing ": " name " has a limit of " limit " s, not " want " (scale " scale ")"; bad = 1 }
    }
    END {
      if (!units) { print listing ": ctest lists no unit suite"; bad = 1 }
      exit bad
    }
  ' "$dir/$1.tests" || fail=1
}

# The build as ctest runs it.
if ! list_tests build "subdirs(\"$build\")" > "$dir/build.tests"; then
  echo "ctest cannot list the build's tests"; exit 1
fi
check build "$scale" all

# The unit suites at a scale of their own.
include="$build/tests/suite_tests_include.cmake"
if ! grep -q '^set(orv_time_scale \[==\[[0-9]*\]==\])$' "$include"; then
  echo "$include gives the unit suites no scale"; fail=1
fi
sed 's/^set(orv_time_scale .*/set(orv_time_scale [==[7]==])/' "$include" > "$dir/scaled.cmake"
if ! list_tests scaled "include(\"$dir/scaled.cmake\")" > "$dir/scaled.tests"; then
  echo "ctest cannot list the unit suites"; exit 1
fi
check scaled 7 units

# A made-up build at a scale of 1 whose suites Right and Wrong have a limit
# of 300 s, where Wrong's should be 120 s; among its unit suites listed at
# the scale of 7, Wrong's 120 s is left unscaled.
# ctest lists a test's command only where its program is there: the
# shell stands in for the suites' program.
if [ -z "${ORV_LIMITS_MADE_UP:-}" ]; then
  made="$dir/made_up"
  mkdir -p "$made/tests"
  cat > "$made/CTestTestfile.cmake" << 'EOF'
add_test([=[made_right]=] "/bin/sh" "--gtest_filter=Right.*")
set_tests_properties([=[made_right]=] PROPERTIES TIMEOUT "300")
add_test([=[made_wrong]=] "/bin/sh" "--gtest_filter=Wrong.*")
set_tests_properties([=[made_wrong]=] PROPERTIES TIMEOUT "300")
EOF
  cat > "$made/tests/suite_tests_include.cmake" << 'EOF'
set(orv_time_scale [==[1]==])
math(EXPR limit "300 * ${orv_time_scale}")
add_test(scaled_right /bin/sh --gtest_filter=Right.*)
set_tests_properties(scaled_right PROPERTIES TIMEOUT ${limit})
add_test(scaled_wrong /bin/sh --gtest_filter=Wrong.*)
set_tests_properties(scaled_wrong PROPERTIES TIMEOUT 120)
EOF
  said=$(ORV_LIMITS_MADE_UP=1 sh "$0" "$ctest" "$made" scale=1 OFF Right=300)
  status=$?
  wanted="build: made_wrong has a limit of 300 s, not 120 (scale 1)
scaled: scaled_wrong has a limit of 120 s, not 840 (scale 7)"
  if [ "$status" -eq 0 ] || [ "$said" != "$wanted" ]; then
    echo "the check of a made-up build with two wrong limits ended with status $status and said: $said"
    fail=1
  fi
fi

[ "$fail" -eq 0 ] && echo "every limit as its scale gives it"
exit "$fail"
