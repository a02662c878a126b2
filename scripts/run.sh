#!/usr/bin/env bash
# Set up, build and start the main program, Vantelo Studio, on a new, untitled project (or
# on the project given as argument).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DVTL_BUILD_TESTS=OFF
cmake --build "$BUILD_DIR" --parallel "${JOBS:-$(nproc)}" --target VanteloStudio VanteloRuntime
exec "$BUILD_DIR/bin/VanteloStudio" "$@"
