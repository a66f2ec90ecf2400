#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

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
# The package build runs the tests (so it needs their packages); lintian, autopkgtest and the
# reproducibility check (reprotest, diffoscope) check what it built.
package_packages=(dpkg-dev debhelper lintian autopkgtest reprotest diffoscope-minimal faketime locales)
bench_packages=(trayer xdotool libxcb1-dev valgrind python3 timewarrior)
peer_packages=(ktimetracker dbus-daemon)

packages=("${build_packages[@]}")
case "${1:-build}" in
test) packages+=("${test_packages[@]}") ;;
bench) packages+=("${bench_packages[@]}") ;;
bench-peers) packages+=("${bench_packages[@]}" "${peer_packages[@]}") ;;
package) packages+=("${test_packages[@]}" "${package_packages[@]}") ;;
esac

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
# reprotest builds the second package in Estonian (whose order of the ASCII letters differs):
# that locale must exist, or the build runs in C, with perl's warnings.
varied_locale=et_EE
missing_locale=0
if [ "${1:-build}" = package ] && ! locale -a | grep -qx "$varied_locale.utf8"; then
    missing_locale=1
fi
[ ${#missing[@]} -eq 0 ] && [ "$missing_locale" = 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)

# Another apt or dpkg (unattended-upgrades on a freshly booted machine) may hold the package
# system's locks: wait for it, up to apt_wait seconds, saying so once. A test names locks of
# its own in TALLYWICK_APT_LOCKS, so that it never holds the machine's.
apt_wait=${TALLYWICK_APT_WAIT:-300}
apt_locks=" ${TALLYWICK_APT_LOCKS:-/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock} "
said_waiting=0
apt_lock_holder() {
    local path command pid
    while read -r path command pid; do
        case $apt_locks in *" $path "*)
            echo "$command (process $pid)"
            return
            ;;
        esac
    done < <("${sudo[@]}" lslocks --noheadings --raw --output PATH,COMMAND,PID 2>/dev/null)
}
wait_for_apt() {
    local holder waited=0
    while holder=$(apt_lock_holder) && [ -n "$holder" ]; do
        if [ "$said_waiting" = 0 ]; then
            echo "Waiting for $holder to finish with the package system (at most $apt_wait s)..."
            said_waiting=1
        fi
        if [ "$waited" -ge "$apt_wait" ]; then
            echo "Gave up after $apt_wait s: $holder still holds the package system's lock." >&2
            exit 1
        fi
        sleep 1
        waited=$((waited + 1))
    done
}
# Another apt may also take the lock between the wait and the command: then wait again.
apt_get() {
    local attempt
    for attempt in 1 2 3; do
        wait_for_apt
        if "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
            apt-get -o DPkg::Lock::Timeout="$apt_wait" "$@"; then
            return 0
        fi
        [ -n "$(apt_lock_holder)" ] || return 1
    done
    return 1
}

if [ ${#missing[@]} -ne 0 ]; then
    echo "Installing: ${missing[*]}"
    apt_get update -qq
    apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi
if [ "$missing_locale" = 1 ]; then
    echo "Making the locale $varied_locale.UTF-8"
    "${sudo[@]}" localedef -i "$varied_locale" -f UTF-8 "$varied_locale.UTF-8"
fi
