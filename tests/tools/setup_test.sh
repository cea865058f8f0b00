#!/usr/bin/env bash
# The set-up script with a package missing, while another install holds the
# package lock: it says once that it waits, tries again until the lock is
# free and installs; it gives up at its limit with a word; any other
# failure of apt-get ends it at once.
# Usage: setup_test.sh setup.sh
set -u
export LC_ALL=C
setup=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Stand-ins: root, every package missing but libgtest-dev (none with ALL
# set), no real sleep, and an apt-get that finds the lock held for its first
# $LOCKED calls (or fails otherwise when FAIL is set), writing each call to
# calls.
mkdir "$dir/bin"
cat > "$dir/bin/id" <<'STUB'
#!/bin/sh
echo 0
STUB
cat > "$dir/bin/dpkg-query" <<'STUB'
#!/bin/sh
for p; do
  case "$p" in
    -*) ;;
    libgtest-dev|${ALL:+*}) printf '%s\tinstall ok installed\n' "$p" ;;
    *) printf '%s\tunknown ok not-installed\n' "$p" ;;
  esac
done
STUB
cat > "$dir/bin/sleep" <<'STUB'
#!/bin/sh
echo "sleep $1" >> "$CALLS"
STUB
cat > "$dir/bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $1" >> "$CALLS"
n=$(cat "$COUNT" 2>/dev/null || echo 0)
echo $((n + 1)) > "$COUNT"
if [ -n "${FAIL:-}" ]; then echo "E: Unable to locate package $FAIL" >&2; exit 100; fi
if [ "$n" -lt "${LOCKED:-0}" ]; then
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
  echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2
  exit 100
fi
STUB
chmod +x "$dir"/bin/*
export CALLS="$dir/calls" COUNT="$dir/count"
run() { rm -f "$CALLS" "$COUNT"; PATH="$dir/bin:$PATH" bash "$setup" test > "$dir/out" 2> "$dir/err"; }

# Nothing missing: no apt-get at all.
ALL=1 run || fail "set-up failed with every package there: $(cat "$dir/err")"
[ -e "$CALLS" ] && fail "apt-get ran with every package there: $(cat "$CALLS")"

# Held for three tries: it waits, says so once, then updates and installs.
LOCKED=3 run || fail "set-up failed after the lock came free: $(cat "$dir/err")"
[ "$(grep -c "waiting for it (at most 600 s)" "$dir/err")" -eq 1 ] || fail "the wait is not told once: $(cat "$dir/err")"
[ "$(grep -c '^sleep' "$CALLS")" -eq 3 ] || fail "not three waits: $(cat "$CALLS")"
[ "$(grep '^apt-get' "$CALLS" | tr '\n' ' ')" = "apt-get update apt-get update apt-get update apt-get update apt-get install " ] ||
  fail "apt-get calls: $(cat "$CALLS")"
grep -q "Could not get lock" "$dir/err" && fail "the lock's own errors are shown while waiting"

# Held for ever: it gives up at its limit, with apt-get's own words and its own.
if LOCKED=1000 ORV_SETUP_LOCK_WAIT=20 run; then fail "set-up succeeded though the lock was never free"; fi
[ "$(grep -c '^sleep' "$CALLS")" -eq 4 ] || fail "not four waits of 5 s within 20 s: $(cat "$CALLS")"
grep -q "still holds the package lock after 20 s; giving up" "$dir/err" || fail "no word of giving up: $(cat "$dir/err")"
grep -q "Could not get lock" "$dir/err" || fail "apt-get's reason is not shown"

# Any other failure ends it at once.
if FAIL=nothing run; then fail "set-up succeeded though apt-get failed"; fi
grep -q "^sleep" "$CALLS" && fail "it waited on a failure that is not the lock"
grep -q "Unable to locate package" "$dir/err" || fail "apt-get's reason is not shown"
grep -q "waiting" "$dir/err" && fail "it spoke of waiting"
echo "setup_test: passed"
