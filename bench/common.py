# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""What every measurement uses: progress output, private displays, the /proc readings, the
built programs."""

import os
import re
import subprocess
import sys
import threading
import time

import layout

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "support"))
import virtual_display  # noqa: E402  the one helper that starts a private Xvfb

SLOTS = 10
CLK_TCK = os.sysconf("SC_CLK_TCK")
PAGE_KB = os.sysconf("SC_PAGE_SIZE") // 1024


def log(message):
    print(f"[{time.strftime('%H:%M:%S')}] {message}", file=sys.stderr, flush=True)


class BenchError(Exception):
    pass


def run_main(main):
    """Runs a bench script's main, and says a BenchError in one line with exit 1."""
    try:
        main()
    except BenchError as error:
        print(f"bench: {error}", file=sys.stderr)
        sys.exit(1)


class Display:
    """A private Xvfb display, with trayer as the tray host unless tray is False."""

    def __init__(self, tray=True):
        try:
            self._display = virtual_display.VirtualDisplay(
                size=layout.SCREEN, tray=tray, panel=layout.TRAY_PANEL)
        except virtual_display.DisplayError as error:
            raise BenchError(str(error)) from None
        self.name = self._display.name
        self.xvfb = self._display.xvfb
        self.trayer = self._display.trayer

    def env(self, extra=None):
        env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "DBUS_"))}
        env["DISPLAY"] = self.name
        env["LANG"] = "C.UTF-8"
        env.pop("WAYLAND_DISPLAY", None)
        env.update(extra or {})
        return env

    def tree(self):
        result = subprocess.run(["xwininfo", "-root", "-tree"], env=self.env(),
                                capture_output=True, text=True)
        return result.stdout

    def click(self, x, y):
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], env=self.env(),
                       check=True)

    def map_state(self, window):
        result = subprocess.run(["xwininfo", "-id", str(window)], env=self.env(),
                                capture_output=True, text=True)
        match = re.search(r"Map State: (\w+)", result.stdout)
        return match.group(1) if match else "?"

    def close(self):
        self._display.stop()


def proc_status(pid):
    values = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "VmHWM", "RssAnon", "RssFile", "RssShmem"):
                values[key] = int(rest.split()[0])
    return values


def proc_cpu_seconds(pid):
    """User + system time of all threads, from /proc/PID/stat (clock ticks)."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rpartition(")")[2].split()
    return (int(fields[11]) + int(fields[12])) / CLK_TCK


def proc_sched_seconds(pid):
    """Time on the CPU of all threads, from /proc/PID/task/*/schedstat (nanoseconds)."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except OSError:
            pass
    return total / 1e9


def proc_voluntary_switches(pid, tasks=True):
    """Voluntary context switches of all threads: each wake-up from a wait is one. With
    tasks false, of the one task pid names ("thread-self": the caller)."""
    if not tasks:
        with open(f"/proc/{pid}/status") as f:
            return next(int(line.split()[1]) for line in f
                        if line.startswith("voluntary_ctxt_switches"))
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as f:
                total += next(int(line.split()[1]) for line in f
                              if line.startswith("voluntary_ctxt_switches"))
        except (OSError, StopIteration):
            pass
    return total


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise BenchError(f"timed out waiting for {what}")
        time.sleep(0.02)


def side_by_side(*calls):
    """Runs each call, (function, *arguments), in a thread of its own, all at once; raises the
    first error once every one has finished."""
    errors = []

    def body(function, arguments):
        try:
            function(*arguments)
        except Exception as error:  # raised after the others have finished
            errors.append(error)

    threads = [threading.Thread(target=body, args=(call[0], call[1:])) for call in calls]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if errors:
        raise errors[0]


def parse_pairs(text):
    values = {}
    for line in text.splitlines():
        parts = line.split()
        if parts:
            values[parts[0]] = parts[1:]
    return values


class Tools:
    """The programs bench/run.sh built. The main build also tells layout where the controls
    are; a second build measured beside it (an earlier commit) does not, and needs only its
    program and drivers."""

    def __init__(self, build_dir, main=True):
        self.build_dir = os.path.abspath(build_dir)
        bench = os.path.join(self.build_dir, "bench")
        self.tallywick = os.path.join(self.build_dir, "app", "tallywick")
        self.launch = os.path.join(bench, "bench_launch")
        self.floor = os.path.join(bench, "bench_floor")
        self.floor_linked = os.path.join(bench, "bench_floor_linked")
        self.floor_core = os.path.join(bench, "bench_floor_core")
        self.burn = os.path.join(bench, "bench_burn")
        self.storage = os.path.join(bench, "bench_storage")
        self.recovery = os.path.join(bench, "bench_recovery")
        self.tick_accuracy = os.path.join(bench, "bench_tick_accuracy")
        self.tick_cost = os.path.join(bench, "bench_tick_cost")
        self.print_layout = os.path.join(self.build_dir, "tests", "print_layout")
        # Of an earlier build only its program and its drivers are measured.
        needed = [self.tallywick, self.storage, self.tick_accuracy, self.tick_cost]
        if main:
            needed += [self.launch, self.floor, self.floor_linked, self.floor_core, self.burn,
                       self.recovery, self.print_layout]
        for path in needed:
            if not os.access(path, os.X_OK):
                raise BenchError(f"missing {path}: build with bench/run.sh")
        if main:
            layout.read(self.print_layout)
