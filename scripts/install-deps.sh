#!/usr/bin/env bash
# Installs the Debian packages Tallywick needs, only those that are missing.
#   install-deps.sh build    what building and running needs
#   install-deps.sh test     that, and what the test suites need
#   install-deps.sh bench    build, and what bench/run.sh needs (bench-peers: and the peers)
set -euo pipefail

build_packages=(cmake g++ make qt6-base-dev libgl-dev xvfb xauth x11-utils imagemagick fonts-dejavu-core fonts-liberation2)
test_packages=(trayer xdotool libsm-dev libice-dev poppler-utils cups printer-driver-cups-pdf clang libclang-rt-14-dev python3)
bench_packages=(trayer xdotool libxcb1-dev valgrind python3)
peer_packages=(ktimetracker dbus-daemon)

packages=("${build_packages[@]}")
case "${1:-build}" in
test) packages+=("${test_packages[@]}") ;;
bench) packages+=("${bench_packages[@]}") ;;
bench-peers) packages+=("${bench_packages[@]}" "${peer_packages[@]}") ;;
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
