#!/usr/bin/env bash
# Builds the Debian package into build-package/ with Debian's own tooling (dpkg-buildpackage
# running debhelper through debian/rules), then checks it: lintian fails this script on any
# error, and the package's files go through the same validators as an install's.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh package

out=build-package
version=$(dpkg-parsechangelog -S Version)
rm -rf "$out"
# dpkg-buildpackage builds inside the source tree and writes the packages beside it, so it
# works on a copy of the checkout: the checkout stays clean and the results stay in $out.
src="$out/source/tallywick-$version"
mkdir -p "$src"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$src"
else
    tar --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$src"
fi

(cd "$src" && dpkg-buildpackage --build=binary --no-sign -j"$(nproc)")
mv "$out"/source/*.deb "$out"/
mv "$out"/source/*.changes "$out"/source/*.buildinfo "$out"/ 2>/dev/null || true
rm -rf "$out/source"

package=$(ls "$out"/tallywick_"$version"_*.deb)
echo "Built $package"
lintian --fail-on error --display-info "$out"/*.changes
python3 tests/install/installed.py tree --package "$package" --version "$version"
