#!/usr/bin/env bash
# Installs the Debian packages Tallywick needs, only those that are missing.
#   install-deps.sh build    what building and running needs
#   install-deps.sh test     that, and what the test suites need
#   install-deps.sh bench    build, and what bench/run.sh needs (bench-peers: and the peers)
#   install-deps.sh package  build, and what scripts/package.sh needs
set -euo pipefail

# libxcb-sync-dev and libxcb-screensaver0-dev let the program hear from the X server when input
# stops and comes back (the question after a time away);
# qt6-tools-dev and its tools build the translations (lupdate, lrelease);
# qt6-translations-l10n has Qt's own texts (dialog buttons) in the users' languages.
build_packages=(cmake g++ make pkg-config qt6-base-dev libxcb1-dev libxcb-sync-dev libxcb-screensaver0-dev qt6-svg-dev libgl-dev xvfb xauth x11-utils imagemagick fonts-dejavu-core fonts-liberation2
    qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n)
# The install tests validate what cmake --install puts in place; the Wayland test runs the
# program under a headless weston and presses its buttons through the accessibility bus; the
# a11y test reads the program over AT-SPI; the orca test has Orca read it, its speech sent to
# a null ALSA device.
test_packages=(trayer xdotool libsm-dev libice-dev poppler-utils cups printer-driver-cups-pdf clang libclang-rt-14-dev python3 util-linux
    desktop-file-utils appstream man-db groff-base librsvg2-bin
    dbus-daemon python3-gi gir1.2-glib-2.0
    weston qt6-wayland at-spi2-core python3-pyatspi gir1.2-atspi-2.0 dbus
    orca speech-dispatcher speech-dispatcher-audio-plugins espeak-ng)
package_packages=(dpkg-dev debhelper lintian python3 desktop-file-utils appstream man-db groff-base librsvg2-bin)
bench_packages=(trayer xdotool libxcb1-dev valgrind python3 timewarrior)
peer_packages=(ktimetracker dbus-daemon)

packages=("${build_packages[@]}")
case "${1:-build}" in
test) packages+=("${test_packages[@]}") ;;
bench) packages+=("${bench_packages[@]}") ;;
bench-peers) packages+=("${bench_packages[@]}" "${peer_packages[@]}") ;;
package) packages+=("${package_packages[@]}") ;;
esac

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
