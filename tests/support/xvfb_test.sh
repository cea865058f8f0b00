#!/bin/sh
# A server started again under the same prefix (as a test does for each of
# its passes) is waited for afresh: from xvfb_start's return on, the file
# xvfb_display reads holds nothing of the server before, whose display may
# be gone, however late the background shell comes to the new server's
# redirections. Then xvfb_display gives the new server's display. Runs a
# stand-in server, so needs no X server of its own; thirty starts, since a
# late shell is a matter of the machine's scheduling.
# Usage: xvfb_test.sh
set -u
. "$(dirname "$0")/xvfb.sh"
dir=$(mktemp -d)
trap 'kill $(cat "$dir/x.xpid" 2>/dev/null) 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The stand-in: once $dir/go is there it says display 42 on the descriptor
# it is given, as Xvfb does once it takes connections, and serves on.
mkdir "$dir/bin"
cat > "$dir/bin/Xvfb" <<EOF
#!/bin/sh
while [ \$# -gt 0 ]; do [ "\$1" = -displayfd ] && fd=\$2; shift; done
until [ -e "$dir/go" ]; do sleep 0.01; done
eval "echo 42 >&\$fd"
exec sleep 600
EOF
chmod +x "$dir/bin/Xvfb"
PATH="$dir/bin:$PATH"

for start in $(seq 30); do
  rm -f "$dir/go"
  # What the server before said, now gone.
  echo 1 > "$dir/x.display"
  echo "the server before" > "$dir/x.xvfb"
  xvfb_start "$dir/x"
  # Read at once, with no command started that would give the background
  # shell time.
  [ -s "$dir/x.display" ] && fail "start $start: the display of the server before is still there to be read"
  [ -s "$dir/x.xvfb" ] && fail "start $start: what the server before said is still there"
  touch "$dir/go"
  said=$(xvfb_display "$dir/x") || fail "start $start: the stand-in server was not waited for: $said"
  [ "$said" = :42 ] || fail "start $start: xvfb_display gave $said, not :42"
  kill "$(cat "$dir/x.xpid")"
  wait
done
echo "xvfb_test: 30 starts, each waited for afresh"
