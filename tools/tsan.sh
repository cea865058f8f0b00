#!/usr/bin/env bash
# Builds the player, the bundled game's maker and the test programs with
# ThreadSanitizer (build/tsan) and runs the unit tests, the stage replays and
# the repeatable runs of the bundled game under it; then lists each distinct
# race (or other thread report) once, with the two places that raced and
# how many test processes met it. Ends with status 1 when a test failed or
# anything was reported.
# A ctest regex narrows the tests run, e.g. tools/tsan.sh 'replays|run_'.
# Build jobs follow CMAKE_BUILD_PARALLEL_LEVEL, test jobs ORV_TSAN_JOBS
# (both default to the number of cores).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/tsan"
"$root/tools/setup.sh" test
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORV_TSAN=ON -DORV_WERROR=ON >/dev/null
cmake --build "$build"

reports="$build/reports"
rm -rf "$reports"
mkdir -p "$reports"
# Every process writes its reports to a file of its own (report.PID) and
# goes on after one; a report still fails its test (exit code 66).
export TSAN_OPTIONS="log_path=$reports/report halt_on_error=0 second_deadlock_stack=1 suppressions=$root/tests/support/tsan.supp ${TSAN_OPTIONS:-}"

# Kernels that randomize mmap with more bits than ThreadSanitizer knows
# (vm.mmap_rnd_bits above 28) make it stop at start with "unexpected memory
# mapping"; without address randomization it runs.
run=()
probe=$(TSAN_OPTIONS=log_path=stderr "$build/tests/core_tests" --gtest_list_tests 2>&1 >/dev/null || true)
if grep -q "unexpected memory mapping\|FATAL: ThreadSanitizer" <<<"$probe"; then
  run=(setarch "$(uname -m)" -R)
  probe=$(TSAN_OPTIONS=log_path=stderr "${run[@]}" "$build/tests/core_tests" --gtest_list_tests 2>&1 >/dev/null || true)
  if grep -q "FATAL: ThreadSanitizer" <<<"$probe"; then
    echo "ThreadSanitizer cannot run on this kernel, even without address randomization;" >&2
    echo "try: sudo sysctl vm.mmap_rnd_bits=28" >&2
    exit 1
  fi
fi

# The include check and the set-up script's test start no threads of ours;
# the fuzz targets' replays do, as the player's threads read and use files.
status=0
"${run[@]}" ctest --test-dir "$build" -j "${ORV_TSAN_JOBS:-$(nproc)}" --output-on-failure \
  -E '^(include_floors|setup_script)$' ${1:+-R "$1"} || status=1

# One line a distinct report and process (a log file is one process): for
# a race the first frame of our own code in each of the two accesses, in a
# fixed order; for other reports their summary line. Counting the lines
# then counts the processes that met each.
shopt -s nullglob
logs=("$reports"/report.*)
summary=
[ ${#logs[@]} -eq 0 ] || summary=$(awk -v root="$root/" '
  function flush() {
    if (kind == "") return
    if (kind == "data race" && n >= 2 && (a[1] != "?" || a[2] != "?")) key = (a[1] < a[2]) ? a[1] " <> " a[2] : a[2] " <> " a[1]
    else key = kind ": " sum
    if (!((file, key) in seen)) print key
    seen[file, key] = 1
    kind = ""
  }
  FNR == 1 { flush() }
  /^WARNING: ThreadSanitizer: / {
    flush()
    file = FILENAME
    kind = $0; sub(/^WARNING: ThreadSanitizer: /, "", kind); sub(/ \(pid=.*$/, "", kind)
    n = 0; want = 0; sum = ""; delete a
    next
  }
  kind == "" { next }
  /^  [A-Z].* (of size|by thread|by main thread)/ { if (n < 2) { n++; want = 1; a[n] = "?" } next }
  want && /^    #[0-9]+ / {
    # "#N function location (module+offset)": ours when the location lies
    # in the source tree (absolute, or relative to the build folder).
    loc = $(NF - 1)
    if (index(loc, root) == 1) loc = substr(loc, length(root) + 1)
    else if (loc ~ /^(\.\.\/)+/) sub(/^(\.\.\/)+/, "", loc)
    else next
    if (loc !~ /^(platform|core|project|gfx|objects|flow|stage|frontend|audio|app|tests|tools)\//) next
    if (loc ~ /:[0-9]+:[0-9]+$/) sub(/:[0-9]+$/, "", loc)
    func = $2
    for (i = 3; i < NF - 1; i++) func = func " " $i
    if ((paren = index(substr(func, 2), "("))) func = substr(func, 1, paren)
    a[n] = func " " loc; want = 0
    next
  }
  /^$/ { want = 0; next }
  /^SUMMARY: ThreadSanitizer: / { sum = $0; sub(/^SUMMARY: ThreadSanitizer: /, "", sum); gsub(root, "", sum); flush() }
  END { flush() }
' "${logs[@]}" | sort | uniq -c | sort -rn)

if [ -n "$summary" ]; then
  echo
  echo "ThreadSanitizer: $(wc -l <<<"$summary") distinct reports (how many test processes met each, then where; all in $reports):"
  echo "$summary"
  status=1
else
  echo
  echo "ThreadSanitizer: no reports."
fi
exit $status
