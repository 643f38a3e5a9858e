#!/usr/bin/env bash
# Runs a test on a real X display: a private Xvfb of the given size, the xcb platform and a
# scale factor, as a player's screen would show the windows.
#
#     xvfb-test.sh 1366x768 1.25 TEST [ARGUMENTS...]
#
# Xvfb picks a free display itself (-displayfd), so tests run side by side.
set -euo pipefail
size=$1
scale=$2
shift 2

if ! command -v Xvfb >/dev/null; then
    echo "Xvfb is missing: scripts/packages.sh installs it (package xvfb)" >&2
    exit 1
fi

work=$(mktemp -d)
server=
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
for _ in $(seq 1 100); do
    [ -s "$work/display" ] && break
    if ! kill -0 "$server" 2>/dev/null; then
        cat "$work/xvfb.log" >&2
        exit 1
    fi
    sleep 0.05
done
if [ ! -s "$work/display" ]; then
    echo "Xvfb gave no display" >&2
    exit 1
fi

export DISPLAY=":$(head -n 1 "$work/display")"
export QT_QPA_PLATFORM=xcb
export QT_SCALE_FACTOR="$scale"
# Set by the caller's environment for the offscreen tests; the real display has its own.
unset QT_QPA_PLATFORMTHEME
"$@"
