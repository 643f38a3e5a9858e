#!/usr/bin/env bash
# The CTest test benchmarks/smoke: every benchmark once on a tiny input. It checks that each one
# works and that its two sides agree (each benchmark compares its result with its reference
# tool's and fails when they differ); the figures it prints mean nothing at this size.
#
#   benchmarks/smoke.sh <folder of the built benchmarks>
set -uo pipefail
folder=$1
status=0
declare -A arguments=(
    [bench_hash]="1"
    [bench_catalog]="50"
    [bench_linemerge]="20"
    [bench_staging]="1 20"
    [bench_install]="12 1"
    [bench_localpack]="40 100 1"
    [bench_download]="1"
    [bench_patch]="1 20"
    [bench_launcherupdate]="4 20"
    [bench_scale]="3,12 4"
    [bench_catalogtable]="40"
)
for benchmark in "$folder"/bench_*; do
    [ -f "$benchmark" ] && [ -x "$benchmark" ] || continue
    name=$(basename "$benchmark")
    if [ -z "${arguments[$name]+set}" ]; then
        echo "$name has no tiny input in benchmarks/smoke.sh"
        status=1
        continue
    fi
    echo "== $name ${arguments[$name]}"
    # shellcheck disable=SC2086 # the arguments are words
    "$benchmark" ${arguments[$name]} || { echo "== $name failed"; status=1; }
done
exit $status
