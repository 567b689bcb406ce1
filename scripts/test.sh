#!/usr/bin/env bash
# Sets everything up, builds with AddressSanitizer and UndefinedBehaviorSanitizer, runs every
# test; then builds the threaded areas with ThreadSanitizer and runs them too.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
bash scripts/setup.sh

jobs=$(nproc)
werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi

build() { # build folder, sanitizer
    cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=Debug -DMIRSAND_SANITIZE="$2" -DMIRSAND_WERROR=$werror \
        -DMIRSAND_BUILD_BENCH=OFF >/dev/null
    cmake --build "$1" -j "$jobs"
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
# The windowed program's tests: leaks only inside Qt, fontconfig and GLib are suppressed.
export LSAN_OPTIONS=suppressions=$repo/tests/lsan-suppressions.txt

summary=$(mktemp)
trap 'rm -f "$summary"' EXIT
run_tests() { # build folder
    ctest --test-dir "$1" --output-on-failure -j "$jobs" | tee -a "$summary"
}

build build-asan address
run_tests build-asan

if ls tests/*/TSAN >/dev/null 2>&1; then
    build build-tsan thread
    run_tests build-tsan
fi

if [ -x build-asan/tests/fuzz/run-fuzzers ]; then
    build-asan/tests/fuzz/run-fuzzers
fi

# One closing line over both runs: "N passed, N failed".
awk '/tests passed, [0-9]+ tests failed out of/ { failed += $4; total += $NF }
     END { printf "%d passed, %d failed\n", total - failed, failed }' "$summary"
