#!/usr/bin/env bash
# Set up, build and start the main program: the Studio once it exists; until then the
# Runtime on the example that needs no device (or on the project given as argument).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DVTL_BUILD_TESTS=OFF
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
if [[ -x "$BUILD_DIR/studio/VanteloStudio" ]]; then
    exec "$BUILD_DIR/studio/VanteloStudio" "$@"
fi
if [[ -x "$BUILD_DIR/runtime_app/VanteloRuntime" ]]; then
    if [[ $# -eq 0 ]]; then
        set -- examples/local_demo.orvp
    fi
    exec "$BUILD_DIR/runtime_app/VanteloRuntime" "$@"
fi
echo "No program is built yet: the libraries are built, the programs come later." >&2
exit 1
