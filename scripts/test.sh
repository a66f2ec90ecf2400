#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

# Installs what is missing, then runs every stage of the checks, each even when an earlier one
# failed: the optimised build the package ships (debian/rules' compiler flags and hardening)
# and its tests, all but the package builds (each starts the displays, tray host and buses it
# needs of its own), the same suites built with AddressSanitizer and UBSan, the fuzz targets,
# the package build with its own tests, lintian and autopkgtest, and two package builds that
# must be byte-identical. Ends with a table of the stages, their result and wall time, and
# exits non-zero if any failed. Nothing is written into the checkout, and the last stage
# checks that.
set -uo pipefail
cd "$(dirname "$0")/.." || exit

jobs=$(nproc)
names=()
results=()
seconds=()

# stage NAME COMMAND...: runs the command, recording its result and wall time.
stage() {
    local name=$1 begun status=0
    shift
    echo "=== $name"
    begun=$(date +%s)
    "$@" || status=$?
    names+=("$name")
    results+=("$status")
    seconds+=($(($(date +%s) - begun)))
    [ "$status" -eq 0 ] || echo "=== $name FAILED (exit $status)"
}

# The flags debhelper gives CMake for debian/rules: dpkg-buildflags with the package's
# hardening, the preprocessor's flags added to the compiler's (CMake ignores CPPFLAGS), and
# no build type of CMake's own.
configure_release() {
    local options
    options=$(sed -n 's/^export DEB_BUILD_MAINT_OPTIONS *= *//p' debian/rules)
    (
        eval "$(DEB_BUILD_MAINT_OPTIONS="$options" dpkg-buildflags --export=sh)"
        export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"
        cmake -S . -B build-release -DCMAKE_BUILD_TYPE=None -DCMAKE_SKIP_INSTALL_RPATH=ON >/dev/null
    )
}

# The bench's drivers too: they are built only when the bench runs, so a change that breaks
# them shows here and not first in someone's bench run.
build_release() {
    configure_release && cmake --build build-release -j"$jobs" &&
        cmake --build build-release -j"$jobs" --target bench_programs
}

# The package builds have a stage of their own.
test_release() {
    ctest --test-dir build-release --output-on-failure -j"$jobs" -LE package
}

build_sanitized() {
    cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTALLYWICK_SANITIZE=ON >/dev/null &&
        cmake --build build-asan -j"$jobs"
}

# LeakSanitizer's statistics of the suppressions it used would go to the programs' stderr,
# which the tests read.
test_sanitized() {
    ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0" \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE 'system|install|package|scripts|isolation'
}

# What git sees of the checkout: no stage may add, change or remove a file there.
checkout_state() {
    git status --porcelain --untracked-files=all 2>/dev/null
}
checkout_unchanged() {
    local now
    now=$(checkout_state)
    [ "$now" = "$checkout_before" ] && return 0
    echo "The stages changed the checkout; git status --porcelain before:"
    printf '%s\n' "$checkout_before"
    echo "and after:"
    printf '%s\n' "$now"
    return 1
}

checkout_before=$(checkout_state)
started=$(date +%s)
stage "dependencies" scripts/install-deps.sh package
stage "optimised build" build_release
stage "optimised tests" test_release
stage "sanitizer build" build_sanitized
stage "sanitizer tests" test_sanitized
stage "fuzz" scripts/fuzz.sh 30
stage "package" scripts/package.sh
stage "reproducible" scripts/check-reproducible.sh
stage "checkout unchanged" checkout_unchanged

# Only the end of this script's output may be kept (a CI log's tail): each failed test's name
# and the end of its output go just above the table.
failed_tests() {
    local dir=$1/Testing/Temporary name
    [ -s "$dir/LastTestsFailed.log" ] || return 0
    echo
    echo "=== tests that failed in $1:"
    cut -d: -f2- "$dir/LastTestsFailed.log"
    while read -r name; do
        echo "--- the end of $name's output:"
        sed -n "/^[0-9]*\/[0-9]* Testing: $name\$/,/^\"$name\" end time:/p" "$dir/LastTest.log" |
            grep -v '^"' | tail -n 25
    done < <(cut -d: -f2- "$dir/LastTestsFailed.log" | head -n 3)
}
[ "${results[2]}" -eq 0 ] || failed_tests build-release
[ "${results[4]}" -eq 0 ] || failed_tests build-asan

echo
printf '%-20s %-6s %9s\n' stage result "wall time"
passed=0
failed=0
for i in "${!names[@]}"; do
    if [ "${results[$i]}" -eq 0 ]; then
        result=pass
        passed=$((passed + 1))
    else
        result=FAIL
        failed=$((failed + 1))
    fi
    printf '%-20s %-6s %6d:%02d\n' "${names[$i]}" "$result" $((seconds[i] / 60)) $((seconds[i] % 60))
done
total=$(($(date +%s) - started))
printf '%-20s %-6s %6d:%02d\n' total "" $((total / 60)) $((total % 60))
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
