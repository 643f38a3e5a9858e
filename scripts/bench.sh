#!/usr/bin/env bash
# Builds and runs every benchmark; each prints its figures beside a reference tool's.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/packages.sh
zel_install_packages unzip zip time python3 jq curl

build=${ZEL_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"
for benchmark in "$build"/benchmarks/bench_*; do
    [ -x "$benchmark" ] || continue
    echo "== $(basename "$benchmark")"
    "$benchmark"
done
