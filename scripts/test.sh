#!/usr/bin/env bash
# Sets up what is missing, then builds and runs every test:
#   1. the whole system with warnings as errors, all tests (widget tests offscreen);
#   2. the Qt-free core with AddressSanitizer and UndefinedBehaviorSanitizer, its tests;
#   3. the Qt-free core with ThreadSanitizer, its tests;
#   4. the fuzz targets with clang's libFuzzer, each for a bounded time.
# VMR_FUZZ_SECONDS sets the time per fuzz target (default 70: about 7 minutes for six targets).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

step() { printf '\n=== %s ===\n' "$*"; }

step "build and test (warnings as errors)"
./scripts/build.sh build/ci -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVMR_WERROR=ON
ctest --test-dir build/ci -j "$jobs" --output-on-failure --timeout 300

step "Qt-free core with AddressSanitizer and UndefinedBehaviorSanitizer"
./scripts/build.sh build/asan -DCMAKE_BUILD_TYPE=Debug -DVMR_CORE_ONLY=ON -DVMR_WERROR=ON \
    -DVMR_BENCH=OFF -DVMR_SANITIZE=address,undefined
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build/asan -j "$jobs" --output-on-failure --timeout 300

step "Qt-free core with ThreadSanitizer"
./scripts/build.sh build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVMR_CORE_ONLY=ON -DVMR_WERROR=ON \
    -DVMR_BENCH=OFF -DVMR_SANITIZE=thread
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir build/tsan -j "$jobs" --output-on-failure --timeout 600

step "fuzz targets (libFuzzer)"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVMR_CORE_ONLY=ON -DVMR_BENCH=OFF -DVMR_FUZZ=ON -DVMR_SANITIZE=address,undefined >/dev/null
targets=$(cd tests/fuzz && ls fuzz_*.cpp 2>/dev/null | sed 's/\.cpp$//' || true)
for t in $targets; do
    cmake --build build/fuzz -j "$jobs" --target "$t"
    corpus=tests/fuzz/corpus/${t#fuzz_}
    work=$(mktemp -d)
    mkdir -p "$corpus"
    echo "fuzzing $t for ${VMR_FUZZ_SECONDS:-70} s"
    ./build/fuzz/tests/"$t" -max_total_time="${VMR_FUZZ_SECONDS:-70}" -rss_limit_mb=2048 \
        -timeout=10 -print_final_stats=1 "$work" "$corpus"
    rm -rf "$work"
done

step "all tests passed"
