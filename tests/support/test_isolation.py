#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""Runs GUI tests from inside a pretend desktop and checks that none of them reached it.

The pretend desktop is what a developer's session gives a terminal: an X server on DISPLAY
(an Xvfb that logs every client that connects, with its process id), a session bus, a
Wayland socket, a session manager and an accessibility bus, the last four as sockets that
count who connects. The tests run through ctest with that environment; afterwards not one
client may have connected to any of them. Each detector is first checked to see a client
that does connect, so a silent detector cannot pass the test.
"""

import argparse
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import virtual_display  # noqa: E402

CONNECTED = re.compile(r"client \d+ connected from .*pid=(\d+)")


class CountingSocket:
    """A listening Unix socket that counts the connections made to it."""

    def __init__(self, path):
        self.path = path
        self.connections = 0
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(str(path))
        self.server.listen(64)
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                client, _ = self.server.accept()
            except OSError:
                return
            self.connections += 1
            client.close()

    def probe(self):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as client:
            client.connect(str(self.path))


class PretendDesktop:
    def __init__(self, root):
        self.root = root
        self.runtime = root / "runtime"
        self.runtime.mkdir(mode=0o700)
        self.x_log = open(root / "desktop-xvfb.log", "w+b")
        self.display = virtual_display.VirtualDisplay(log=self.x_log, server_args=["-audit", "4"])
        self.sockets = {
            "session bus": CountingSocket(self.runtime / "bus"),
            "Wayland socket": CountingSocket(self.runtime / "wayland-0"),
            "session manager": CountingSocket(root / "ice"),
            "accessibility bus": CountingSocket(root / "at-spi"),
        }

    def env(self):
        return self.display.env(
            XDG_RUNTIME_DIR=str(self.runtime),
            DBUS_SESSION_BUS_ADDRESS=f"unix:path={self.runtime}/bus",
            WAYLAND_DISPLAY="wayland-0",
            SESSION_MANAGER=f"local/desktop:{self.root}/ice",
            AT_SPI_BUS_ADDRESS=f"unix:path={self.root}/at-spi",
            XDG_SESSION_TYPE="x11")

    def x_clients(self):
        """The process ids of the clients that connected to the X server so far."""
        self.x_log.flush()
        text = (self.root / "desktop-xvfb.log").read_text(errors="replace")
        return [int(pid) for pid in CONNECTED.findall(text)]

    def reached(self, clients_before):
        """What of the desktop was reached since clients_before X clients: one line each."""
        found = [f"the X server {self.display.name}, by process {pid}"
                 for pid in self.x_clients()[clients_before:]]
        found += [f"the {name}, {s.connections} time(s)" for name, s in self.sockets.items()
                  if s.connections]
        return found

    def stop(self):
        self.display.stop()


def wait_for(condition, seconds=5):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True


def testing_logs(build_dir):
    """What the ctest runs of a build tree have logged: each file under Testing/ and its bytes."""
    return {path.relative_to(build_dir): path.read_bytes()
            for path in (build_dir / "Testing").rglob("*") if path.is_file()}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ctest", required=True)
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("tests", nargs="+", help="the names of the tests to run")
    args = parser.parse_args()

    root = Path(tempfile.mkdtemp(prefix="tallywick-desktop-"))
    desktop = PretendDesktop(root)
    try:
        # 1. The detectors see a client that does connect.
        probe = subprocess.Popen(["xdpyinfo"], env=desktop.env(), stdout=subprocess.DEVNULL)
        probe.wait(20)
        if not wait_for(lambda: probe.pid in desktop.x_clients()):
            sys.exit("the pretend desktop's X server does not log its clients: "
                     "this check would see nothing")
        for name, counting in desktop.sockets.items():
            counting.probe()
            if not wait_for(lambda: counting.connections == 1):
                sys.exit(f"the pretend {name} does not count connections")
            counting.connections = 0
        seen_before = len(desktop.x_clients())

        # 2. The tests, started from the desktop. Their ctest runs in a folder of its own
        # that includes the build tree's tests, so that its logs (Testing/) never replace
        # those of the run that started this test.
        pattern = "^(" + "|".join(re.escape(t) for t in args.tests) + ")$"
        tests_dir = root / "ctest"
        tests_dir.mkdir()
        build_dir = Path(args.build_dir).resolve()
        (tests_dir / "CTestTestfile.cmake").write_text(f'subdirs("{build_dir}")\n')
        logs_before = testing_logs(build_dir)
        run = subprocess.run(
            [args.ctest, "--test-dir", str(tests_dir), "-R", pattern, "-j", str(len(args.tests)),
             "--output-on-failure"],
            env=desktop.env(), capture_output=True, text=True)
        print(run.stdout, run.stderr, sep="", end="")
        time.sleep(0.2)

        # 3. Nothing of them reached the desktop, and they all ran and passed.
        problems = []
        reached = desktop.reached(seen_before)
        logs_after = testing_logs(build_dir)
        changed = sorted(str(path) for path in set(logs_before) | set(logs_after)
                         if logs_before.get(path) != logs_after.get(path))
        if changed:
            problems.append("the tests' ctest changed the logs of the run that started it: " +
                            ", ".join(changed))
        if reached:
            problems.append("the tests reached the desktop they were started from:\n  " +
                            "\n  ".join(reached))
        if run.returncode != 0:
            problems.append(f"the tests failed when started from a desktop (exit {run.returncode})")
        ran = re.search(r"tests passed, 0 tests failed out of (\d+)", run.stdout)
        if not ran or int(ran.group(1)) != len(args.tests):
            problems.append(f"ctest did not run the {len(args.tests)} tests {' '.join(args.tests)}")
        if problems:
            sys.exit("\n".join(problems))
        print(f"PASS: {len(args.tests)} tests ran from a desktop on {desktop.display.name} "
              "and none of them reached it")
    finally:
        desktop.stop()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
