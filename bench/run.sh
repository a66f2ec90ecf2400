#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

# Builds a Release configuration in build-bench/ and runs the benchmarks on private virtual
# displays, printing one table of figures beside their references and targets.
#   bench/run.sh [--peers] [--against REV] [--tick-seconds N] [--cpu-seconds N] ...
# --against REV also builds commit REV (in build-bench-against/) and measures its program beside
# this one's in the same run: a before/after table. bench/bench.py --help lists every option.
# BENCH_JOBS sets the build's parallel jobs (all cores).
set -euo pipefail
cd "$(dirname "$0")/.."

group=bench
against=
args=()
while [ $# -gt 0 ]; do
    case "$1" in
    --against)
        [ $# -ge 2 ] || { echo "bench/run.sh: --against needs a commit" >&2; exit 2; }
        against=$2
        shift 2
        continue
        ;;
    --peers) group=bench-peers ;;
    esac
    args+=("$1")
    shift
done
scripts/install-deps.sh "$group"

jobs=${BENCH_JOBS:-$(nproc)}
build() { # source dir, build dir
    local log=$2/build.log
    mkdir -p "$2"
    if ! { cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release &&
        cmake --build "$2" -j"$jobs" --target bench_programs; } >"$log" 2>&1; then
        cat "$log" >&2
        echo "bench/run.sh: the build in $2 failed (log: $log)" >&2
        exit 1
    fi
}

build . build-bench
if [ -n "$against" ]; then
    name=$(git rev-parse --short "$against^{commit}")
    source=build-bench-against-src
    rm -rf "$source"
    mkdir -p "$source"
    git archive "$name" | tar -x -C "$source"
    build "$source" build-bench-against
    args+=(--against build-bench-against --against-name "$name")
fi
exec python3 bench/bench.py --build-dir build-bench "${args[@]+"${args[@]}"}"
