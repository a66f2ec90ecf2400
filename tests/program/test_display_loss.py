#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""A board whose display goes away: the X server (a private Xvfb) or the Wayland compositor
(a private headless weston) is killed under it while a timer runs.

The board must save as on SIGTERM: the timers file holds the time the timer had counted,
to the second; the options are written; the lock and the socket are gone; the program says
so in one line on stderr and ends with a non-zero exit code.

Needs Debian's xvfb, weston and qt6-wayland.
"""

import json
import os
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "support"))
import harness  # noqa: E402
from harness import StepFailed, check, wait_until  # noqa: E402

RUN_SECONDS = 2.5
WESTON_SOCKET = "tallywick-loss"


def hms_seconds(text):
    hours, minutes, seconds = (int(part) for part in text.split(":"))
    return hours * 3600 + minutes * 60 + seconds


class XServer:
    def __init__(self, root):
        self.log = open(root / "logs" / "xvfb.log", "w")
        self.process, self.display = harness.start_display(self.log)

    def environment(self, env):
        env.update(DISPLAY=self.display)
        return env

    def stop(self):
        harness.stop(self.process)


class Compositor:
    def __init__(self, root):
        self.runtime = root / "runtime"
        self.log = open(root / "logs" / "weston.log", "w")
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["XDG_RUNTIME_DIR"] = str(self.runtime)
        self.process = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", f"--socket={WESTON_SOCKET}",
             "--width=1280", "--height=800", "--idle-time=0"],
            env=env, stdout=subprocess.DEVNULL, stderr=self.log)
        wait_until("weston did not open its socket",
                   lambda: self.process.poll() is None and (self.runtime / WESTON_SOCKET).exists())

    def environment(self, env):
        env.update(WAYLAND_DISPLAY=WESTON_SOCKET, QT_QPA_PLATFORM="wayland")
        return env

    def stop(self):
        harness.stop(self.process)


class Case:
    def __init__(self, program, server_class, root):
        harness.make_case_dirs(root, "program", "home", "logs")
        self.root = root
        self.server = server_class(root)
        self.program = harness.copy_program(program, root / "program")
        self.env = self.server.environment(harness.program_environment(
            root / "home", runtime=root / "runtime", tmp=root / "tmp"))
        self.stderr_path = root / "logs" / "tallywick.err"
        self.board = subprocess.Popen([str(self.program)], cwd=root / "program", env=self.env,
                                      stdout=subprocess.DEVNULL,
                                      stderr=open(self.stderr_path, "w"))

    def command(self, *arguments):
        return harness.run([str(self.program), *arguments], env=self.env)

    def stop(self):
        harness.stop(self.board)
        self.server.stop()


def lost_display_saves(case):
    data = case.root / "program"
    wait_until("the board did not answer", lambda: case.command("--show").returncode == 0,
               timeout=15)
    started = case.command("--start", "Lost")
    check(started.returncode == 0, f"--start failed: {started.stderr}")
    time.sleep(RUN_SECONDS)
    listed = case.command("--list", "--format", "json")
    killed_at = time.monotonic()
    case.server.process.send_signal(signal.SIGKILL)
    check(listed.returncode == 0, f"--list failed: {listed.stderr}")
    counted = hms_seconds(json.loads(listed.stdout)[0]["time"])
    check(counted >= 2, f"the timer had counted only {counted} s")
    before = case.stderr_path.read_text(errors="replace")

    try:
        code = case.board.wait(timeout=10)
    except subprocess.TimeoutExpired:
        raise StepFailed("the board still runs 10 s after its display went away") from None
    ended_in = time.monotonic() - killed_at
    check(code != 0, "the board ended with exit code 0")
    said = case.stderr_path.read_text(errors="replace")[len(before):].splitlines()
    check(len(said) == 1 and "lost its display" in said[0],
          f"not one line of the program's own on stderr: {said}")

    lines = (data / "Tallywick.txt").read_bytes().decode().split("\r\n")
    fields = lines[0].split("||")
    check(fields[0] == "Lost", f"the timer is not in the timers file: {lines[0]!r}")
    saved = int(fields[1]) * 3600 + int(fields[2]) * 60 + int(fields[3])
    # What it counted when listed, plus the ticks between the list and the loss.
    check(counted <= saved <= counted + 1 + int(ended_in),
          f"saved {saved} s, had counted {counted} s when listed just before the loss")
    settings = case.root / "home" / ".config" / "Tallywick" / "Tallywick.conf"
    check(settings.is_file() and "AutoReset=" in settings.read_text(),
          "the options were not saved")
    for name in (".Tallywick.lock", ".Tallywick.socket"):
        check(not (data / name).exists(), f"{name} was left behind")


def main():
    parser = harness.argument_parser(__doc__)
    args = parser.parse_args()
    harness.exit_without_program(args.program)
    harness.exit_if_missing(harness.missing_tools(["Xvfb", "weston"]))
    cases = [("X server killed", XServer), ("Wayland compositor killed", Compositor)]
    root = Path(tempfile.mkdtemp(prefix="tallywick-display-loss-"))
    failed = harness.run_cases(
        [(name, lost_display_saves) for name, _ in cases],
        lambda name, folder: Case(args.program, dict(cases)[name], folder), root)
    harness.clean_up(root, failed, args.keep, "the runs' files")
    harness.exit_with_cases(failed, cases)


if __name__ == "__main__":
    main()
