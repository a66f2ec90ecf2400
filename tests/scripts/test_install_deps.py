#!/usr/bin/env python3
"""scripts/install-deps.sh while another program holds the package system's lock: it waits,
saying so once, and runs apt only once the lock is free; it gives up after its limit.

The test holds the real /var/lib/dpkg/lock-frontend (so it needs root) for a moment, as
unattended-upgrades does on a freshly booted machine; apt-get and dpkg-query are stand-ins
that make every package look missing and record when apt-get ran.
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
LOCK = "/var/lib/dpkg/lock-frontend"

# name, seconds the lock is held (None: not at all), the script's limit, whether it succeeds
CASES = [
    ("no other apt: apt runs at once", None, 30, True),
    ("another apt for 2 s: waits, then runs apt", 2, 30, True),
    ("another apt past the limit: gives up without running apt", 4, 2, False),
]


def stand_ins(folder):
    (folder / "dpkg-query").write_text("#!/bin/sh\nexit 1\n")
    (folder / "apt-get").write_text(
        '#!/bin/sh\necho "$(date +%s.%N) $*" >>"$APT_LOG"\n')
    for tool in ("dpkg-query", "apt-get"):
        (folder / tool).chmod(0o755)


def run_case(root, held, limit):
    """Runs the script with the lock held for held seconds; its result, the time the lock
    was released and the apt-get calls (time, arguments)."""
    log = root / "apt.log"
    env = dict(os.environ, PATH=f"{root}:{os.environ['PATH']}", APT_LOG=str(log),
               TALLYWICK_APT_WAIT=str(limit))
    released = [0.0]
    lock = None
    if held:
        lock = open(LOCK, "w")
        fcntl.lockf(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)

        def release():
            released[0] = time.time()
            fcntl.lockf(lock, fcntl.LOCK_UN)
            lock.close()

        timer = threading.Timer(held, release)
        timer.start()
    result = subprocess.run(["bash", str(SCRIPT), "build"], env=env, capture_output=True,
                            text=True, timeout=120)
    if held:
        timer.join()
    calls = []
    if log.exists():
        for line in log.read_text().splitlines():
            stamp, _, arguments = line.partition(" ")
            calls.append((float(stamp), arguments))
        log.unlink()
    return result, released[0], calls


def main():
    if os.geteuid() != 0:
        sys.exit("needs root, to hold the package system's lock")
    failed = []
    with tempfile.TemporaryDirectory() as folder:
        root = Path(folder)
        stand_ins(root)
        for name, held, limit, succeeds in CASES:
            result, released, calls = run_case(root, held, limit)
            output = result.stdout + result.stderr
            waiting = output.count("Waiting for ")
            problems = []
            if (result.returncode == 0) != succeeds:
                problems.append(f"exit code {result.returncode}")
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
