#!/usr/bin/env bash
# Installs what is missing, builds Tallywick and starts it. Without a display it starts
# it on a virtual one and writes a screenshot of the window; Ctrl+C ends it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh build
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-release -j"$(nproc)" --target tallywick
app=build-release/app/tallywick

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$app"
fi

. scripts/virtual-display.sh
app_pid=
# A runtime directory of its own, as a desktop session would give (root has none, and Qt
# warns without one); it goes with the virtual display.
runtime=$(mktemp -d "${TMPDIR:-/tmp}/tallywick-runtime.XXXXXX")
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER
trap 'kill $app_pid 2>/dev/null || true; virtual_display_stop; rm -rf "$runtime"' EXIT
virtual_display_start
echo "No display found: starting Tallywick on a virtual display (Xvfb $DISPLAY)."

"$app" &
app_pid=$!
for _ in $(seq 1 200); do
    case $(xwininfo -root -tree 2>/dev/null) in *'"Tallywick"'*) break ;; esac
    kill -0 "$app_pid" 2>/dev/null || { echo "Tallywick ended before its window appeared." >&2; exit 1; }
    sleep 0.05
done
sleep 0.5
shot="$PWD/build-release/tallywick-screen.png"
import -window root "$shot"
echo "Screenshot of the window: $shot"
echo "Tallywick is running on the virtual display; press Ctrl+C to end it."
wait "$app_pid"
