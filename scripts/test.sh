#!/usr/bin/env bash
# Builds everything and runs every test: the README's test command, and what CI runs.
# Before the test suite, every fuzz target runs briefly from a separate clang build
# (scripts/fuzz.sh --smoke); ZEL_FUZZ_RUNS sets how many inputs each one tries. Both builds
# treat warnings as errors (ZEL_WERROR), so that none slips in unread.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/packages.sh
zel_install_packages

build=${ZEL_BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEL_WERROR=ON ${ZEL_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j"$(nproc)"

# The fuzz step comes first so that the test summary closes the output.
ZEL_WERROR=ON scripts/fuzz.sh --smoke "${ZEL_FUZZ_RUNS:-2000}"

cd "$build"
ctest --output-on-failure -j"$(nproc)"
