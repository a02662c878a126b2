#!/usr/bin/env bash
# Builds the libFuzzer programs of fuzz/ with clang (ASan + UBSan) in their own folder and
# runs each once over its seed corpus: a regression run of seconds, not a fuzzing campaign.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
# A run over the seeds needs no optimiser, and the sanitizers' instrumentation compiles in
# less than half the time without it; FUZZ_OPT=-O2 builds programs for a long fuzzing run.
FUZZ_OPT=${FUZZ_OPT:--O0}
# Precompiled Qt headers take a third off a build from nothing; clang's hold the folder's
# absolute paths, so FUZZ_PCH=OFF lets a second checkout take the build from the cache.
FUZZ_PCH=${FUZZ_PCH:-ON}
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DVTL_FUZZ=ON -DVTL_BUILD_TESTS=OFF "-DVTL_PCH=$FUZZ_PCH" \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$FUZZ_OPT -g -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$FUZZ_OPT -g -DNDEBUG"
cmake --build "$BUILD_DIR" --parallel "${JOBS:-$(nproc)}"

export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
passed=0
failed=0
for program in "$BUILD_DIR"/fuzz/fuzz_*; do
    [[ -f "$program" && -x "$program" ]] || continue
    name=$(basename "$program")
    log="$BUILD_DIR/fuzz/$name.log"
    # -runs=0: every corpus input is run once, no mutations follow.
    if "$program" -runs=0 -timeout=60 -rss_limit_mb=4096 "$BUILD_DIR/fuzz/corpus/$name" >"$log" 2>&1; then
        passed=$((passed + 1))
        echo "$name: $(grep -o 'INITED.*' "$log" | head -n 1)"
    else
        failed=$((failed + 1))
        echo "$name FAILED:"
        tail -n 40 "$log"
    fi
done
echo "Fuzz corpus runs: $passed programs clean, $failed failing"
((passed > 0 && failed == 0))
