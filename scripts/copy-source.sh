#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

# Copies the sources of the checkout (what git tracks, and new files it does not ignore;
# outside git, everything but the build folders) into DIR, for a package build to work on.
#   copy-source.sh DIR
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p "$1"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$1"
else
    tar --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$1"
fi
