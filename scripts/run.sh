#!/usr/bin/env bash
# Set up, build and start the Studio (the main program) once it exists.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DVTL_BUILD_TESTS=OFF
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
for prog in studio/VanteloStudio runtime_app/VanteloRuntime; do
    if [[ -x "$BUILD_DIR/$prog" ]]; then
        exec "$BUILD_DIR/$prog" "$@"
    fi
done
echo "No program is built yet: the libraries are built, the programs come later." >&2
