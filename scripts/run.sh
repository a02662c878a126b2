#!/usr/bin/env bash
# Set up, build and start the main program: for now the Runtime on the example that needs
# no device (or on the project given as argument); the Studio takes over once it is whole.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DVTL_BUILD_TESTS=OFF
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
if [[ -x "$BUILD_DIR/bin/VanteloRuntime" ]]; then
    if [[ $# -eq 0 ]]; then
        set -- examples/local_demo.orvp
    fi
    exec "$BUILD_DIR/bin/VanteloRuntime" "$@"
fi
echo "No program is built yet: the libraries are built, the programs come later." >&2
exit 1
