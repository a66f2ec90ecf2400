#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""scripts/run.sh keeps the user's timers outside the build tree: the program it starts is
given the per-user data directory (or TALLYWICK_DATA_DIR), which it prints, and the timers
an earlier run kept in build-release/app are copied there once, without the build's files.

run.sh runs in a copy of the scripts folder with stand-ins: install-deps.sh and cmake do
nothing, and the "built" tallywick records its arguments.
"""

import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "run.sh"


def tree(root):
    """A project tree with run.sh, stand-ins, and an earlier run's files in the build."""
    (root / "scripts").mkdir(parents=True)
    shutil.copy(SCRIPT, root / "scripts" / "run.sh")
    (root / "scripts" / "install-deps.sh").write_text("#!/bin/sh\nexit 0\n")
    tools = root / "tools"
    tools.mkdir()
    (tools / "cmake").write_text("#!/bin/sh\nexit 0\n")
    app = root / "build-release" / "app"
    app.mkdir(parents=True)
    (app / "tallywick").write_text('#!/bin/sh\necho "started with: $*"\n')
    for name, text in (("Tallywick.txt", "Report||1||2||3\r\n"), ("0.txt", "Book the train\r\n"),
                       ("Makefile", "all:\n"), (".Tallywick.lock", "")):
        (app / name).write_text(text)
    for path in (root / "scripts" / "install-deps.sh", tools / "cmake", app / "tallywick"):
        path.chmod(0o755)
    return tools


def run(root, tools, home, **settings):
    env = {"PATH": f"{tools}:/usr/bin:/bin", "HOME": str(home), "DISPLAY": ":0", **settings}
    return subprocess.run(["bash", str(root / "scripts" / "run.sh")], env=env, text=True,
                          capture_output=True, timeout=60)


def main():
    failures = []
    for name, chosen, where in (("the per-user data directory", False, ".local/share/Tallywick"),
                                ("TALLYWICK_DATA_DIR names another", True, "chosen")):
        with tempfile.TemporaryDirectory() as temp:
            root = Path(temp) / "project"
            home = Path(temp) / "home"
            home.mkdir()
            tools = tree(root)
            data = home / where
            settings = {"TALLYWICK_DATA_DIR": str(data)} if chosen else {}
            first = run(root, tools, home, **settings)
            second = run(root, tools, home, **settings)
            copied = sorted(p.name for p in data.iterdir()) if data.is_dir() else []
            problems = []
            if first.returncode != 0:
                problems.append(f"exit {first.returncode}: {first.stderr}")
            if f"started with: --data-dir {data}\n" not in first.stdout:
                problems.append(f"the program was not given {data}: {first.stdout!r}")
            if f"Tallywick's files: {data}" not in first.stdout:
                problems.append(f"run.sh did not say where the files are: {first.stdout!r}")
            if copied != ["0.txt", "Tallywick.txt"]:
                problems.append(f"copied {copied}, not the timers and the note alone")
            elif (data / "0.txt").read_bytes() != b"Book the train\r\n":
                problems.append("the note was not copied whole")
            if "Copied" not in first.stdout or "Copied" in second.stdout:
                problems.append(f"not copied once: {first.stdout!r} then {second.stdout!r}")
            if not (root / "build-release" / "app" / "Tallywick.txt").exists():
                problems.append("the earlier run's timers were moved, not copied")
            print(f"{'FAIL' if problems else 'PASS'}: {name}", *problems, sep="\n  ")
            failures += problems
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
