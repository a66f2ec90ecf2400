#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

# Builds the Debian package twice from the same sources with reprotest, the second build
# varied as another machine would differ: the clock (faketime), the build path, the
# environment, the locale (Estonian, which install-deps.sh makes), time zone, umask, home,
# kernel name, ASLR and the CPU count: the first build runs on one CPU, the second on more
# (reprotest picks from two up to all) and each runs as many jobs as it has CPUs. Fails unless
# every .deb of the two builds is byte-identical; diffoscope then says what differs, and its
# report is kept in build-reproducible/. The tests are left out (nocheck): scripts/package.sh
# builds and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh package

out=build-reproducible
version=$(dpkg-parsechangelog -S Version)
rm -rf "$out"
src="$out/source/tallywick-$version"
scripts/copy-source.sh "$src"

# The number of jobs is read inside the build, after reprotest has chosen its CPUs.
cat >"$out/build-package" <<'BUILD'
#!/bin/sh
DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" exec dpkg-buildpackage --build=binary --no-sign
BUILD
chmod +x "$out/build-package"
begun=$(date +%s)
# Not varied: the user (needs a second account set up), the host and domain names (needs
# a new UTS namespace) and the order of directory entries (needs disorderfs and FUSE).
status=0
reprotest -v --min-cpus=1 --vary=-user_group,-domain_host,-fileordering \
    --store-dir "$out/differences" --build-command "$PWD/$out/build-package" \
    "$src" '../*.deb' -- null || status=$?
echo "Two builds took $(($(date +%s) - begun)) s."
if [ "$status" -ne 0 ]; then
    echo "The two builds differ (or one failed): see above and $out/differences." >&2
    exit 1
fi
rm -rf "$out/source"
echo "Reproducible: both builds gave byte-identical packages."
