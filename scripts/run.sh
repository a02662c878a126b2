#!/usr/bin/env bash
# Set up, build and start the main program, Vantelo Studio, on a new, untitled project (or
# on the project given as argument). JOBS=<n> limits the parallel build jobs (default: all
# cores).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
# Paths relative to the checkout, so clones in other folders share the compiler cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# The programs' own optimisation, also where a test build (scripts/test.sh) left its own in
# this folder's cache.
cmake -S . -B "$BUILD_DIR" -G Ninja -DVTL_BUILD_TESTS=OFF \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g -DNDEBUG"
cmake --build "$BUILD_DIR" --parallel "${JOBS:-$(nproc)}" --target VanteloStudio VanteloRuntime
exec "$BUILD_DIR/bin/VanteloStudio" "$@"
