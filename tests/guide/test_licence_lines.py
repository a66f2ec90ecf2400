#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""Every source file of the tree says its licence in an SPDX line near its top, so that the
package's copyright file follows from the tree (the REUSE convention)."""

import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
SUFFIXES = {".cpp", ".h", ".py", ".sh"}
# The tree's own folders: a build tree beside them (debhelper's obj-*) holds generated files.
FOLDERS = ("app", "bench", "board", "day", "history", "idle", "scripts", "share", "storage",
           "tests", "windows")
LICENCE = "SPDX-License-Identifier: GPL-3.0-or-later"


def source_files():
    top = subprocess.run(["git", "rev-parse", "--show-toplevel"], cwd=ROOT,
                         capture_output=True, text=True)
    listed = subprocess.run(["git", "ls-files"], cwd=ROOT, capture_output=True, text=True)
    if top.returncode != 0 or pathlib.Path(top.stdout.strip()).resolve() != ROOT:
        # Not a checkout of its own (a source package, maybe inside another checkout's
        # build folder): every file of the tree's folders.
        paths = [p.relative_to(ROOT) for f in FOLDERS for p in (ROOT / f).rglob("*") if p.is_file()]
    else:
        paths = [pathlib.Path(line) for line in listed.stdout.splitlines()]
    for path in paths:
        if "corpus" in path.parts or (len(path.parts) > 1 and path.parts[0] not in FOLDERS):
            continue
        if path.suffix in SUFFIXES or path.name == "CMakeLists.txt":
            yield path


def main():
    files = list(source_files())
    if not files:
        print("no source files found")
        return 1
    unlicensed = [f for f in files if LICENCE not in (ROOT / f).read_text(encoding="utf-8")[:300]]
    for f in unlicensed:
        print(f"{f} has no '{LICENCE}' line at its top")
    return 1 if unlicensed else 0


if __name__ == "__main__":
    sys.exit(main())
