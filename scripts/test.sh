#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (each starts the displays, tray host
# and buses it needs of its own), then the same suites under AddressSanitizer and UBSan, then
# the fuzz targets.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh test
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTALLYWICK_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"
# LeakSanitizer's statistics of the suppressions it used would go to the programs' stderr,
# which the tests read.
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE 'system|install|package|scripts|isolation'

scripts/fuzz.sh 30
