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

display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
    display=$((display + 1))
done
echo "No display found: starting Tallywick on a virtual display (Xvfb :$display)."
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
app_pid=
trap 'kill $app_pid $xvfb 2>/dev/null || true' EXIT
export DISPLAY=":$display"
for _ in $(seq 1 200); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.05
done

"$app" &
app_pid=$!
for _ in $(seq 1 200); do
    xwininfo -root -tree 2>/dev/null | grep -q '"Tallywick"' && break
    kill -0 "$app_pid" 2>/dev/null || { echo "Tallywick ended before its window appeared." >&2; exit 1; }
    sleep 0.05
done
sleep 0.5
shot="$PWD/build-release/tallywick-screen.png"
import -window root "$shot"
echo "Screenshot of the window: $shot"
echo "Tallywick is running on the virtual display; press Ctrl+C to end it."
wait "$app_pid"
