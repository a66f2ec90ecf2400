#!/usr/bin/env bash
# Runs a command on a private virtual display with a tray host, then stops both.
# Uses the current DISPLAY instead when TALLYWICK_USE_DISPLAY=1.
set -euo pipefail

if [ "${TALLYWICK_USE_DISPLAY:-0}" = 1 ] && [ -n "${DISPLAY:-}" ]; then
    exec "$@"
fi

. "$(dirname "$0")/virtual-display.sh"
trap virtual_display_stop EXIT
virtual_display_start --tray
"$@"
