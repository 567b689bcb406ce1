#!/usr/bin/env bash
# The whole test command, as CI runs it. Stages, each run whatever happened before it:
#   setup          scripts/setup.sh (packages, unpacked servers, the test account)
#   layers         scripts/check_layers.py: no file includes from a layer above its own
#   asan build     Debug with AddressSanitizer and UndefinedBehaviorSanitizer, the benchmark
#                  programs included (built, not run), so that they keep building
#   asan tests     every test of that build
#   tsan build     the threaded test areas (folders holding a TSAN file, the windowed areas that
#                  start workers among them) with ThreadSanitizer
#   tsan tests     every test of that build
#   release build  the programs and the benchmark programs in Release with warnings as errors,
#                  so that it stays clean
#   fuzz           the one fuzzer, of the listing receiver (LIST and MLSD bytes), built with
#                  clang and run for a bounded time (MIRSAND_FUZZ_SECONDS, 60 by default)
#   fresh machine  scripts/fresh_machine.sh: the demonstration, the set-up, a default configure,
#                  then the tests built without sanitizers and run (every test, the real servers
#                  among them), on a minimal Debian 12 made with debootstrap whose host name
#                  resolves nowhere, from a clean export of HEAD (so it needs a git checkout)
# Prints what each stage ran, passed, failed and skipped, then closes with one line
# "N passed, N failed" (", N skipped" when any) over the distinct test runs: each CTest test of
# each build is one run (a test run under ASan and under TSan counts twice), the layer check and
# the fuzz run are one run each, and a stage that fails before any test can run (setup, a
# build) counts as one failed run. A stage that could not run is a note when run by hand; with
# CI=true it is a failed run, named in the summary, so that a green run under CI means every
# stage ran. Exits 1 when anything failed, 0 otherwise.
# MIRSAND_JOBS sets the parallel jobs of builds and tests (default: the processors available).
set -uo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo" || exit 1

jobs=${MIRSAND_JOBS:-$(nproc)}
werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The windowed program's tests: leaks and races only inside Qt, fontconfig and GLib are
# suppressed.
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$repo/tests/tsan-suppressions.txt
export LSAN_OPTIONS=suppressions=$repo/tests/lsan-suppressions.txt

work=$(mktemp -d -t mirsand-test.XXXXXX)
trap 'rm -rf "$work"' EXIT

passed=0
failed=0
skipped=0
report=() # one line per stage, printed again at the end

# Records the outcome of a stage: its name and what happened.
record() {
    report+=("$(printf '%-14s %s' "$1" "$2")")
    printf '\n=== %s: %s\n' "$1" "$2"
}

begin() {
    printf '\n=== %s\n' "$1"
    stage_start=$SECONDS
}

took() { echo "($((SECONDS - stage_start)) s)"; }

# A stage that is one check: the command's exit status is its outcome, one run.
check_stage() { # name, command...
    local name=$1
    shift
    begin "$name"
    if "$@"; then
        passed=$((passed + 1))
        record "$name" "passed $(took)"
    else
        failed=$((failed + 1))
        record "$name" "FAILED $(took)"
    fi
}

# A stage that must succeed before others can run: a failure counts as one failed run.
# Returns the command's status.
step_stage() { # name, command...
    local name=$1
    shift
    begin "$name"
    if "$@"; then
        record "$name" "done $(took)"
        return 0
    fi
    failed=$((failed + 1))
    record "$name" "FAILED $(took)"
    return 1
}

configure_and_build() { # build folder, cmake options...
    local folder=$1
    shift
    cmake -S . -B "$folder" "$@" >/dev/null && cmake --build "$folder" -j "$jobs"
}

# Counts a JUnit file written by CTest: prints "passed failed skipped", then the name of each
# failed test. A test CTest could not start (no executable) is failed, as CTest counts it;
# skipped means skipped by the test itself or disabled.
count_junit() { # file
    python3 - "$1" <<'EOF'
import sys
import xml.etree.ElementTree as ET

passed, failed, skipped, names = 0, 0, 0, []
for case in ET.parse(sys.argv[1]).getroot().iter("testcase"):
    status = case.get("status")
    skip = case.find("skipped")
    if status == "run":
        passed += 1
    elif status == "disabled" or (status == "notrun" and skip is not None
                                  and skip.get("message", "").startswith("SKIP_")):
        skipped += 1
    else:
        failed += 1
        names.append(case.get("name"))
print(passed, failed, skipped)
for name in names:
    print(name)
EOF
}

test_stage() { # name, build folder
    local name=$1 folder=$2 junit="$work/$1.xml" counts
    begin "$name"
    ctest --test-dir "$folder" --output-on-failure -j "$jobs" --output-junit "$junit"
    if [ ! -s "$junit" ] || ! counts=$(count_junit "$junit"); then
        failed=$((failed + 1))
        record "$name" "FAILED: CTest wrote no results $(took)"
        return
    fi
    local p f s
    read -r p f s <<<"$(head -n 1 <<<"$counts")"
    if [ $((p + f + s)) -eq 0 ]; then
        failed=$((failed + 1))
        record "$name" "FAILED: no tests found $(took)"
        return
    fi
    passed=$((passed + p))
    failed=$((failed + f))
    skipped=$((skipped + s))
    local line="ran $((p + f + s)): $p passed, $f failed, $s skipped $(took)"
    if [ "$f" -gt 0 ]; then
        line+="; failed: $(tail -n +2 <<<"$counts" | paste -sd ' ')"
    fi
    record "$name" "$line"
}

not_run() { # name, why
    if [ "${CI:-}" = "true" ]; then
        failed=$((failed + 1))
        record "$1" "FAILED: not run: $2"
    else
        record "$1" "not run: $2"
    fi
}

step_stage setup bash scripts/setup.sh

check_stage layers python3 scripts/check_layers.py

if step_stage "asan build" configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug \
    -DMIRSAND_SANITIZE=address -DMIRSAND_WERROR=$werror -DMIRSAND_BUILD_BENCH=ON; then
    test_stage "asan tests" build-asan
else
    not_run "asan tests" "the build failed"
fi

if [ -n "$(find tests -name TSAN -print -quit)" ]; then
    if step_stage "tsan build" configure_and_build build-tsan -DCMAKE_BUILD_TYPE=Debug \
        -DMIRSAND_SANITIZE=thread -DMIRSAND_WERROR=$werror -DMIRSAND_BUILD_BENCH=OFF; then
        test_stage "tsan tests" build-tsan
    else
        not_run "tsan tests" "the build failed"
    fi
else
    not_run "tsan build" "no test area holds a TSAN file"
fi

# The programs and the benchmarks (those that need the test fixtures are built in the ASan
# build only): the tests are built with warnings as errors in the other builds, and g++ 12
# reports false -Wrestrict overlaps in their Release builds.
step_stage "release build" configure_and_build build-release -DCMAKE_BUILD_TYPE=Release \
    -DMIRSAND_SANITIZE= -DMIRSAND_WERROR=ON -DMIRSAND_BUILD_TESTS=OFF -DMIRSAND_BUILD_BENCH=ON

# The fuzzer builds with clang in a folder of its own; the ASan build only writes the script.
if [ -x build-asan/tests/fuzz/run-fuzzers ]; then
    check_stage fuzz build-asan/tests/fuzz/run-fuzzers
else
    not_run fuzz "the ASan build folder holds no run-fuzzers script"
fi

# The counts of the fresh machine's tests from its output: the line its tests step prints
# after ctest's closing, "fresh machine: tests: N passed, N failed" (", N skipped" when any),
# gives "N passed, N failed[, N skipped]". The step's own closing line ("fresh machine: tests:
# passed (132 s)") is not it. Prints nothing when the tests did not run that far.
fresh_test_counts() { # output file
    sed -n -E 's/^fresh machine: tests: ([0-9]+ passed, [0-9]+ failed(, [0-9]+ skipped)?)$/\1/p' \
        "$1" | tail -n 1
}

# The README's two commands and the tests on a minimal Debian 12; exit 2 means the check cannot
# be made on this machine, 3 not from this checkout.
# It counts as one run; its own tests' counts are said in its line.
begin "fresh machine"
bash scripts/fresh_machine.sh | tee "$work/fresh-machine.out"
fresh_status=${PIPESTATUS[0]}
fresh_tests=$(fresh_test_counts "$work/fresh-machine.out")
case $fresh_status in
0)
    passed=$((passed + 1))
    record "fresh machine" "passed${fresh_tests:+ (its tests: $fresh_tests)} $(took)"
    ;;
2) not_run "fresh machine" "this machine cannot make it (above)" ;;
3) not_run "fresh machine" "this checkout cannot make it: it needs a git checkout (above)" ;;
*)
    failed=$((failed + 1))
    record "fresh machine" "FAILED${fresh_tests:+ (its tests: $fresh_tests)} $(took)"
    ;;
esac

printf '\n=== summary\n'
printf '%s\n' "${report[@]}"
closing="$passed passed, $failed failed"
if [ "$skipped" -gt 0 ]; then closing+=", $skipped skipped"; fi
echo "$closing"
if [ "$failed" -gt 0 ]; then exit 1; fi
exit 0
