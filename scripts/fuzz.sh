#!/usr/bin/env bash
# Runs the libFuzzer targets of fuzz/ from a clang build with AddressSanitizer and
# UndefinedBehaviorSanitizer (folder build-fuzz, or ZEL_FUZZ_BUILD_DIR).
#
#   scripts/fuzz.sh <target> <seconds> [libFuzzer options...]
#       fuzzes one target (pathrules, manifest, archive, state, journal, catalog, updates,
#       linemerge, codesymbols, translatereply, updatearchive, changelog, comments,
#       filelist) for that long; what it learns stays in build-fuzz/corpus.
#   scripts/fuzz.sh --smoke <runs>
#       runs every target for a fixed number of inputs from a fixed seed over its seed
#       corpus, as scripts/test.sh does; fails on the first crash, leak or time-out.
#
# A failing input is saved as build-fuzz/artifacts/<target>/crash-* (or leak-, timeout-);
# rerun it with build-fuzz/fuzz/fuzz_<target> <file>.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/packages.sh
zel_install_packages

build=${ZEL_FUZZ_BUILD_DIR:-build-fuzz}
targets=(pathrules manifest archive state journal catalog updates linemerge codesymbols translatereply
    updatearchive changelog comments filelist)
json_targets=" manifest state journal catalog updates translatereply changelog comments filelist "
# Seed corpora a target reads besides its own: a patch archive is first of all an archive.
declare -A more_seeds=([updatearchive]="fuzz/corpus/archive")

usage() {
    sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

# ZEL_WERROR=ON or OFF, when set, turns warnings into errors or back (scripts/test.sh sets ON);
# unset, the build folder keeps what it had.
configure_and_build() {
    CC=clang CXX=clang++ cmake -S . -B "$build" -DZEL_FUZZ=ON -DZEL_BUILD_TESTS=OFF \
        -DZEL_BUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ZEL_WERROR:+-DZEL_WERROR=$ZEL_WERROR} >/dev/null
    # clang warns of things gcc does not, and its warnings would scroll by among the progress
    # lines: they are said again once the build is done (or has failed on one).
    local log="$build/build.log"
    local status=0
    cmake --build "$build" -j"$(nproc)" --target "$@" 2>&1 | tee "$log" || status=$?
    local warnings
    warnings=$(grep -E '(warning|error): ' "$log" | sort -u || true)
    if [ -n "$warnings" ]; then
        echo "== clang build in $build: $(grep -c 'warning: ' <<<"$warnings") warnings, $(grep -c 'error: ' <<<"$warnings") errors:"
        echo "$warnings"
    else
        echo "== clang build in $build: no warnings"
    fi
    return $status
}

# run_target <target> <libFuzzer options...>: new inputs go to a corpus in the build folder,
# never into the seed corpus of the repository.
run_target() {
    local target=$1
    shift
    local work="$build/${work_folder:-corpus}/$target"
    local artifacts="$build/artifacts/$target/"
    mkdir -p "$work" "$artifacts"
    local options=(-timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "-artifact_prefix=$artifacts")
    local seeds=("fuzz/corpus/$target")
    [ -z "${more_seeds[$target]:-}" ] || seeds+=(${more_seeds[$target]})
    # Callers may run this where errexit does not apply: every failure returns by hand.
    if [[ $json_targets != *" $target "* ]]; then
        "$build/fuzz/fuzz_$target" "${options[@]}" "$@" "$work" "${seeds[@]}"
        return
    fi
    # Qt's JSON parser leaks on some documents (scripts/lsan.supp). Telling its leaks from
    # ours needs full stack unwinding, which makes every allocation ten times slower; so
    # these targets fuzz without leak checks, then run every input they kept once more with
    # them.
    ASAN_OPTIONS=detect_leaks=0 "$build/fuzz/fuzz_$target" "${options[@]}" -dict=fuzz/json.dict "$@" \
        "$work" "${seeds[@]}" || return
    echo "== fuzz_$target: leak check of $(ls "$work" | wc -l) kept and $(ls "fuzz/corpus/$target" | wc -l) seed inputs"
    ASAN_OPTIONS=fast_unwind_on_malloc=0 LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp" \
        "$build/fuzz/fuzz_$target" "${options[@]}" -runs=0 "$work" "${seeds[@]}"
}

[ $# -ge 2 ] || usage
# A target keeps its game folder for the whole run, and libFuzzer's exit never deletes it: the
# run gets a temporary folder of its own (in memory where it can), removed when the script ends.
scratch=$(mktemp -d "${TMPDIR:-/dev/shm}/zel-fuzz.XXXXXX" 2>/dev/null || mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export TMPDIR=$scratch
# smoke_target <target> <runs>: one brief run from a fresh working corpus, so that every
# run starts from the seeds alone; its output goes to a log that is shown on failure.
smoke_target() {
    local target=$1
    local log="$build/artifacts/$target.log"
    rm -rf "$build/smoke/$target"
    mkdir -p "$build/artifacts"
    if ! work_folder=smoke run_target "$target" -runs="$2" -seed=1 >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "fuzz_$target failed; the input is saved in $build/artifacts/$target/" >&2
        return 1
    fi
    echo "fuzz_$target: $(grep -m1 -E '^stat::number_of_executed_units' "$log" | tr -s ' ' | cut -d' ' -f2) runs"
}

if [ "$1" = "--smoke" ]; then
    configure_and_build zel_fuzzers
    # One target per core at a time.
    failed=0
    pids=()
    for target in "${targets[@]}"; do
        while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do
            wait -n || failed=1
        done
        smoke_target "$target" "$2" &
        pids+=($!)
    done
    # The shell keeps the status of every finished job, also of those wait -n collected.
    for pid in "${pids[@]}"; do
        wait "$pid" || failed=1
    done
    exit $failed
else
    target=$1
    seconds=$2
    shift 2
    [[ " ${targets[*]} " == *" $target "* ]] || usage
    configure_and_build "fuzz_$target"
    run_target "$target" -max_total_time="$seconds" "$@"
fi
