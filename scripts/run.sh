#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

# Installs what is missing, builds Tallywick and starts it. Without a display it starts
# it on a virtual one and writes a screenshot of the window; Ctrl+C ends it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh build
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-release -j"$(nproc)" --target tallywick
app=build-release/app/tallywick

# The timers live outside the build tree, which "rm -rf build-release" deletes: in the
# per-user data directory an installed copy uses, or the one TALLYWICK_DATA_DIR names.
data=${TALLYWICK_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/Tallywick}
old=build-release/app
if [ ! -e "$data" ] && [ -f "$old/Tallywick.txt" ]; then
    # Copied, not moved: the earlier run's files stay where they were too.
    mkdir -p "$data"
    # Its files (timers, notes, backups, history, recovery), not the build's beside them.
    find "$old" -maxdepth 1 -type f \( -name '*.txt' -o -name '*.csv' -o -name '.Tallywick.recovery' \) \
        -exec cp -p -n {} "$data/" \;
    echo "Copied the timers of earlier runs from $old to $data."
fi
echo "Tallywick's files: $data (set TALLYWICK_DATA_DIR to use another folder)."

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec "$app" --data-dir "$data"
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

"$app" --data-dir "$data" &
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
