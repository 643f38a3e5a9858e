#!/usr/bin/env bash
# Builds and runs every benchmark; each prints its figures beside a reference tool's. A failing
# benchmark does not stop the others; the script fails at the end if any did.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/packages.sh
zel_install_packages

build=${ZEL_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"
status=0
for benchmark in "$build"/benchmarks/bench_*; do
    # The build folder also holds bench_*_autogen folders, which are "executable" too.
    [ -f "$benchmark" ] && [ -x "$benchmark" ] || continue
    echo "== $(basename "$benchmark")"
    "$benchmark" || { echo "== $(basename "$benchmark") failed"; status=1; }
done
exit $status
