#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

# Builds the fuzz targets of tests/fuzz with clang and runs them all at once, each for the
# given number of seconds (default 30), starting from a copy of its committed corpus.
# Exits non-zero on any crash, leak, undefined behaviour, hang or running out of memory.
# Everything a run writes stays in build-fuzz/: the corpus it grows (a copy of the committed
# one) and the input that failed, kept in build-fuzz/artifacts/ across runs. The checkout is
# never written: copy such an input into tests/fuzz/corpus/ to keep it as a regression case.
#   fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
targets=(timersfile notestore settingsstore historyfile recoveryfile historyindex pendinghistory reply)
build=build-fuzz

if ! command -v clang++ >/dev/null; then
    echo "clang++ is missing: run scripts/install-deps.sh test" >&2
    exit 1
fi
mkdir -p "$build"
if ! { cmake -S tests/fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ &&
    cmake --build "$build" -j"$(nproc)"; } >"$build/build.log" 2>&1; then
    cat "$build/build.log" >&2
    echo "Building the fuzz targets failed." >&2
    exit 1
fi

# The targets write every input to a file: keep those in memory when possible.
shm=/dev/shm
[ -d "$shm" ] && [ -w "$shm" ] || shm=${TMPDIR:-/tmp}
scratch=$(mktemp -d "$shm/tallywick-fuzz.XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$scratch"
}
trap cleanup EXIT

run=$build/run
artifacts=$build/artifacts
rm -rf "$run"
for t in "${targets[@]}"; do
    mkdir -p "$run/$t/corpus" "$artifacts/$t" "$scratch/$t"
    cp -R "tests/fuzz/corpus/$t/." "$run/$t/corpus/"
    # -timeout: one input running 10 s is a hang; -rss_limit_mb: beyond 2 GB is out of memory.
    TMPDIR="$scratch/$t" \
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$build/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$artifacts/$t/" "$run/$t/corpus" \
        >"$run/$t/log" 2>&1 &
    pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
    t=${targets[$i]}
    status=0
    wait "${pids[$i]}" || status=$?
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$run/$t/log" | tail -n 1)
    if [ "$status" -eq 0 ]; then
        echo "fuzz_$t: ${executions:-?} executions in ${seconds} s, no failure"
        continue
    fi
    failed=1
    echo "fuzz_$t FAILED (exit $status) after ${executions:-?} executions; from its log:"
    # The report from its first line on, without libFuzzer's own frames and statistics.
    sed -n '/==fuzz==\|ERROR\|runtime error\|SUMMARY/,$p' "$run/$t/log" |
        grep -v 'in fuzzer::\|libc\.so\|libc_start\|in _start\|print_stack_trace\|pthread_kill\|raise signal\|abort stdlib\|^NOTE:\|^ *Combine libFuzzer\|^0x\|^stat::\|^MS: \|^\s*$' |
        head -n 40 | sed 's/^/    /'
    echo "    (all of it in $run/$t/log)"
    # libFuzzer names the file it wrote the input to.
    sed -n 's/.*Test unit written to //p' "$run/$t/log" | while read -r artifact; do
        known=
        for seed in "tests/fuzz/corpus/$t"/*; do
            cmp -s "$artifact" "$seed" && known=$seed && break
        done
        if [ -n "$known" ]; then
            echo "    the input is the regression case $known"
        else
            echo "    the input is in $artifact; to keep it as a regression case:"
            echo "    cp $artifact tests/fuzz/corpus/$t/"
        fi
    done
done
pids=()
exit "$failed"
