#!/usr/bin/env bash
# Builds a Release configuration in build-bench/ and runs the benchmarks on private virtual
# displays, printing one table of figures beside their references and targets.
#   bench/run.sh [--peers] [--tick-seconds N] [--cpu-seconds N] [--startup-runs N]
# bench/bench.py --help lists every option.
set -euo pipefail
cd "$(dirname "$0")/.."

group=bench
for arg in "$@"; do
    [ "$arg" = --peers ] && group=bench-peers
done
scripts/install-deps.sh "$group"

log=build-bench/build.log
mkdir -p build-bench
if ! { cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release &&
    cmake --build build-bench -j"$(nproc)" --target bench_programs; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "bench/run.sh: the build failed (log: $log)" >&2
    exit 1
fi
exec python3 bench/bench.py --build-dir build-bench "$@"
