#!/usr/bin/env bash
# The README's run command: builds the launcher and the demo services, then starts the
# launcher in a sample game folder against the demo services on 127.0.0.1, and stops the
# services when the launcher exits. Nothing reaches the internet.
#
#   scripts/run.sh [--new-game] [--game FOLDER] [--seconds N]
#
#   --new-game     make the sample game folder anew; a folder that is not a sample game
#                  is never removed
#   --game FOLDER  the sample game folder (default: <build folder>/demo-game); made when it
#                  is missing, reused as the last run left it otherwise
#   --seconds N    close the launcher after N seconds, for a run nobody watches
#
# Without a display (neither DISPLAY nor WAYLAND_DISPLAY set) the launcher runs under Xvfb.
# ZEL_BUILD_DIR chooses the build folder (default: build), ZEL_CMAKE_ARGS adds CMake options.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

usage() { sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; }

build=${ZEL_BUILD_DIR:-build}
game=""
new_game=0
seconds=""
while [ $# -gt 0 ]; do
    case "$1" in
        --new-game) new_game=1 ;;
        --game)
            [ $# -ge 2 ] || { echo "run.sh: --game needs a folder" >&2; exit 2; }
            game=$2
            shift
            ;;
        --seconds)
            [[ $# -ge 2 && $2 =~ ^[0-9]+$ ]] || { echo "run.sh: --seconds needs a number" >&2; exit 2; }
            seconds=$2
            shift
            ;;
        -h | --help) usage; exit 0 ;;
        *) echo "run.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
    esac
    shift
done
game=${game:-$build/demo-game}

headless=0
[ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || headless=1

source scripts/packages.sh
zel_install_packages

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ZEL_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j"$(nproc)" --target zel-launcher zel-demo-services
launcher=$(realpath "$build/app/zel-launcher")
services=$(realpath "$build/tools/zel-demo-services")

# The stand-in engine.exe of a sample game says so; a real game's engine does not.
is_sample_game() { grep -qs 'Stands in for the game in the demo' "$1/engine.exe"; }

if [ "$new_game" -eq 1 ] && [ -e "$game" ]; then
    if ! is_sample_game "$game"; then
        echo "run.sh: $game is not a sample game folder; it stays as it is" >&2
        exit 1
    fi
    rm -rf -- "$game"
fi
if [ -e "$game" ]; then
    is_sample_game "$game" || { echo "run.sh: $game is not a sample game folder" >&2; exit 1; }
    echo "Reusing the sample game in $game (--new-game makes it anew)"
else
    "$services" --make-game "$game"
fi
game=$(realpath "$game")

# The services' port and environment lines go to a folder of the run's own.
state=$(mktemp -d)
services_pid=""
cleanup() {
    if [ -n "$services_pid" ] && kill -0 "$services_pid" 2>/dev/null; then
        kill "$services_pid" 2>/dev/null || true
        wait "$services_pid" 2>/dev/null || true
    fi
    rm -rf -- "$state"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The services' log stays beside the game folder, outside it.
log="$game.services.log"
"$services" --port-file "$state/port" >"$state/environment" 2>"$log" &
services_pid=$!
for _ in $(seq 1 300); do
    [ -s "$state/port" ] && [ "$(grep -c '^ZEL_' "$state/environment")" -ge 2 ] && break
    kill -0 "$services_pid" 2>/dev/null || { echo "run.sh: the demo services did not start; see $log" >&2; exit 1; }
    sleep 0.1
done
[ -s "$state/port" ] || { echo "run.sh: the demo services did not report their port" >&2; exit 1; }
catalog_url=$(sed -n 's/^ZEL_MODS_CATALOG_URL=//p' "$state/environment")
updater_url=$(sed -n 's/^ZEL_TEST_UPDATER_URL=//p' "$state/environment")
echo "Demo services on 127.0.0.1:$(cat "$state/port") (requests logged in $log)"

command=("$launcher")
if [ -n "$seconds" ]; then
    command=(timeout --signal=TERM "$seconds" "${command[@]}")
fi
if [ "$headless" -eq 1 ]; then
    echo "No display: the launcher runs under Xvfb, where nobody sees it"
    command=(xvfb-run --auto-servernum --server-args="-screen 0 1280x800x24" "${command[@]}")
fi

echo "Starting the launcher in $game"
status=0
(
    cd "$game"
    ZEL_MODS_CATALOG_URL=$catalog_url ZEL_TEST_UPDATER_URL=$updater_url exec "${command[@]}"
) || status=$?
# A stop after --seconds is the run's planned end.
[ -n "$seconds" ] && [ "$status" -eq 124 ] && status=0
echo "The launcher exited ($status); stopping the demo services"
exit "$status"
