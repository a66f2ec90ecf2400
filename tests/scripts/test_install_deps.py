#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""scripts/install-deps.sh while another program holds the package system's lock: it waits,
saying so once, and runs apt only once the lock is free; it gives up after its limit.

The test holds a lock file of its own, which it names to the script as the package system's
lock (TALLYWICK_APT_LOCKS), so the machine's own apt neither disturbs it nor is disturbed;
apt-get, dpkg-query and sudo are stand-ins that make every package look missing and record
when apt-get ran.
"""

import fcntl
import os
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

SCRIPT = Path(__file__).resolve().parents[2] / "scripts" / "install-deps.sh"
# What a slow machine may take for the script to run at all.
CAP = 120

# name, how long the lock is held (None: not at all; "until waiting": until the script says
# it waits; "throughout": until the script ends), the script's limit, whether it succeeds
CASES = [
    ("no other apt: apt runs at once", None, CAP, True),
    ("another apt until the script waits: waits, then runs apt", "until waiting", CAP, True),
    ("another apt past the limit: gives up without running apt", "throughout", 2, False),
]


def stand_ins(folder):
    (folder / "dpkg-query").write_text("#!/bin/sh\nexit 1\n")
    (folder / "apt-get").write_text(
        '#!/bin/sh\necho "$(date +%s.%N) $*" >>"$APT_LOG"\n')
    (folder / "sudo").write_text('#!/bin/sh\nexec "$@"\n')
    for tool in ("dpkg-query", "apt-get", "sudo"):
        (folder / tool).chmod(0o755)


def run_case(root, held, limit):
    """Runs the script with the lock held as held says; its exit code and output, the time
    the lock was released and the apt-get calls (time, arguments)."""
    log = root / "apt.log"
    lock_path = root / "lock-frontend"
    env = dict(os.environ, PATH=f"{root}:{os.environ['PATH']}", APT_LOG=str(log),
               TALLYWICK_APT_WAIT=str(limit), TALLYWICK_APT_LOCKS=str(lock_path))
    lock = open(lock_path, "w")
    if held:
        fcntl.lockf(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
    released = [0.0]

    def release():
        released[0] = time.time()
        fcntl.lockf(lock, fcntl.LOCK_UN)

    script = subprocess.Popen(["bash", str(SCRIPT), "build"], env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True)
    killer = threading.Timer(CAP, script.kill)
    killer.start()
    output = []
    for line in script.stdout:
        output.append(line)
        if held == "until waiting" and line.startswith("Waiting for ") and not released[0]:
            release()
    script.wait()
    killer.cancel()
    lock.close()
    calls = []
    if log.exists():
        for line in log.read_text().splitlines():
            stamp, _, arguments = line.partition(" ")
            calls.append((float(stamp), arguments))
        log.unlink()
    return script.returncode, "".join(output), released[0], calls


def main():
    failed = []
    with tempfile.TemporaryDirectory() as folder:
        root = Path(folder)
        stand_ins(root)
        for name, held, limit, succeeds in CASES:
            returncode, output, released, calls = run_case(root, held, limit)
            waiting = output.count("Waiting for ")
            problems = []
            if (returncode == 0) != succeeds:
                problems.append(f"exit code {returncode}")
            if waiting != (1 if held else 0):
                problems.append(f"said {waiting} times that it waits")
            if held and f"(process {os.getpid()})" not in output:
                problems.append("did not name the process holding the lock")
            if succeeds:
                ran = [next((w for w in arguments.split() if w in ("update", "install")), arguments)
                       for _, arguments in calls]
                if ran != ["update", "install"]:
                    problems.append(f"apt-get ran {ran}, not update then install")
                if held and calls and calls[0][0] < released:
                    problems.append("apt-get ran while the lock was held")
            else:
                if calls:
                    problems.append(f"apt-get ran although the script gave up: {calls}")
                if f"Gave up after {limit} s" not in output:
                    problems.append("did not say that it gave up")
            if problems:
                failed.append(name)
                print(f"FAILED: {name}: {'; '.join(problems)}\n{output}")
            else:
                print(f"case {name}: passed")
    if failed:
        sys.exit(f"{len(failed)} of {len(CASES)} cases failed")
    print(f"PASS: {len(CASES)} cases")


if __name__ == "__main__":
    main()
