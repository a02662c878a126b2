#!/usr/bin/env bash
# Set up, configure, build and run every test. JOBS=<n> limits the parallel build jobs
# (default: all cores); twice as many tests run at once, TEST_JOBS=<n> to set it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
# Paths relative to the checkout, so clones in other folders share the compiler cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# The libraries of a test build are optimised less than the programs': at -O1 they compile in
# two thirds of the time, and every test holds there. TEST_OPT=-O2 builds them as the programs.
TEST_OPT=${TEST_OPT:--O1}
cmake -S . -B "$BUILD_DIR" -G Ninja -DVTL_BUILD_TESTS=ON \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$TEST_OPT -g -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$TEST_OPT -g -DNDEBUG"
cmake --build "$BUILD_DIR" --parallel "${JOBS:-$(nproc)}"
export QT_QPA_PLATFORM=offscreen
cd "$BUILD_DIR"
# Most tests spend much of their time waiting on a peer, a child or a timer: two of them a
# core keep the cores busy (on two cores, 11 minutes of tests become 7).
JOBS=${JOBS:-$(nproc)}
ctest --output-on-failure --parallel "${TEST_JOBS:-$((2 * JOBS))}" --timeout 300
