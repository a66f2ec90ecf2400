#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

# Builds the Debian package into build-package/ with Debian's own tooling (dpkg-buildpackage
# running debhelper through debian/rules), which also runs every test that needs no root and
# no install of its own, each on a display of its own. Then checks it: lintian fails this
# script on any error or warning, the package's files go through the same validators as an
# install's, and autopkgtest runs debian/tests on the package installed on this machine
# (its null runner; the package is removed again afterwards unless it was installed before).
# Nothing here uses the caller's display.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh package

out=build-package
version=$(dpkg-parsechangelog -S Version)
rm -rf "$out"
# dpkg-buildpackage builds inside the source tree and writes the packages beside it, so it
# works on a copy of the checkout: the checkout stays clean and the results stay in $out.
src="$out/source/tallywick-$version"
scripts/copy-source.sh "$src"

log="$out/build.log"
(cd "$src" && dpkg-buildpackage --build=binary --no-sign -j"$(nproc)") 2>&1 | tee "$log"
mv "$out"/source/*.deb "$out"/
mv "$out"/source/*.changes "$out"/source/*.buildinfo "$out"/ 2>/dev/null || true

package=$(ls "$out"/tallywick_"$version"_*.deb)
echo "Built $package"
tests_run=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2 tests, \1 failed/p' "$log" | tail -n 1)
echo "The package build ran ${tests_run:-no tests (nocheck)}."
lintian --fail-on error,warning --display-info "$out"/*.changes
python3 tests/install/installed.py tree --package "$package" --version "$version"

installed_before=0
dpkg-query -W -f='${Status}' tallywick 2>/dev/null | grep -q 'install ok installed' && installed_before=1
status=0
autopkgtest --no-built-binaries "$package" "$src" -- null || status=$?
if [ "$installed_before" = 0 ]; then
    sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" dpkg --purge tallywick >/dev/null || true
fi
rm -rf "$out/source"
if [ "$status" -ne 0 ]; then
    echo "autopkgtest failed (exit $status)" >&2
    exit 1
fi
echo "Package checks passed: lintian, the package's files, autopkgtest."
