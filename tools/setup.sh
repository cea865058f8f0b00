#!/usr/bin/env bash
# Installs what the build needs on Debian 12 when it is missing.
# Usage: tools/setup.sh [test|bench|fuzz]...
set -euo pipefail

pkgs=(cmake ninja-build g++ pkg-config
      libsdl2-dev libfreetype-dev libfontconfig-dev fonts-ipafont-gothic
      libvorbis-dev libvorbisenc2 libfluidsynth-dev timgm6mb-soundfont
      libpng-dev libjpeg62-turbo-dev zlib1g-dev libboost-dev)
for extra in "$@"; do
  case "$extra" in
    # The tests on a real X display: its server, a window manager, the
    # tools that answer the player's questions and look at its windows, and
    # the fonts the desktop's own boxes are drawn in.
    test) pkgs+=(libgtest-dev libgmock-dev xvfb openbox xdotool x11-utils imagemagick xfonts-base) ;;
    bench) pkgs+=(libbenchmark-dev time) ;;
    fuzz) pkgs+=(clang libclang-rt-14-dev) ;;
    *) echo "setup: unknown extra '$extra'" >&2; exit 2 ;;
  esac
done

# One query for them all: a start with nothing missing stays quick.
declare -A installed=()
while IFS=$'\t' read -r name status; do
  if [ "$status" = "install ok installed" ]; then installed["${name%%:*}"]=1; fi
done < <(dpkg-query -W -f='${Package}\t${Status}\n' "${pkgs[@]}" 2>/dev/null || true)
missing=()
for p in "${pkgs[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  echo "setup: these packages are missing and there is no way to install them: ${missing[*]}" >&2
  exit 1
fi

# apt-get with its arguments. While another package install holds a package
# lock, it says so and tries again every few seconds, for at most
# ORV_SETUP_LOCK_WAIT seconds (default 600).
lock_wait=${ORV_SETUP_LOCK_WAIT:-600}
apt() {
  local err waited=0
  err=$(mktemp)
  while ! "${as_root[@]}" env LC_ALL=C DEBIAN_FRONTEND=noninteractive apt-get "$@" 2>"$err"; do
    if ! grep -qE "Could not get lock|Unable to acquire the dpkg frontend lock|Unable to lock" "$err"; then
      cat "$err" >&2; rm -f "$err"; return 1
    fi
    if [ "$waited" -ge "$lock_wait" ]; then
      cat "$err" >&2; rm -f "$err"
      echo "setup: another package install still holds the package lock after $lock_wait s; giving up" >&2
      return 1
    fi
    [ "$waited" -eq 0 ] &&
      echo "setup: another package install holds the package lock; waiting for it (at most $lock_wait s)" >&2
    sleep 5
    waited=$((waited + 5))
  done
  cat "$err" >&2
  rm -f "$err"
}

echo "setup: installing ${missing[*]}"
apt update -qq
apt install -y -qq --no-install-recommends "${missing[@]}"
