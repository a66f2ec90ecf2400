#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

# Runs a command on a private virtual display with a tray host, then stops both. The tests
# need it no longer (each starts what it needs of its own); it is for other commands.
set -euo pipefail

. "$(dirname "$0")/virtual-display.sh"
trap virtual_display_stop EXIT
virtual_display_start --tray
"$@"
