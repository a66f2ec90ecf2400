# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""The program as the bench runs it: a directory of its own with the files it reads, started
on a display and driven by clicks."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

import layout
from common import SLOTS, BenchError, wait_for

# The ten timers start this far apart, by clicks or from the command line, and the floor's ten
# empty timers too (bench_floor "timers"). Where in the second each wakes matters: ten wake-ups
# spread over the second cost more CPU time than ten close together (each comes from a longer
# sleep, on colder caches), with the same instructions. An xdotool click takes about 0.1 s.
START_SPACING = 0.15

TEN_TITLES = ["Report", "Client call", "Code review", "Planning", "Email", "Support",
              "Design", "Testing", "Meeting", "Travel"]


def timers_file_text(date="14 Mar 2011"):
    # Ten timers at zero, stopped, never started: title, hours, minutes, seconds, 0, date,
    # start time, stop time.
    return "".join(f"{title}||0||0||0||0||{date}||0||0\r\n" for title in TEN_TITLES)


def note_text(slot):
    return "".join(f"Slot {slot}, line {line}: called back, agreed the next steps.\r\n"
                   for line in range(12))


class ProgramDir:
    """A directory holding a copy of an executable and the files it reads at start-up.

    kind "empty": no files (an empty board); "ten": ten timers and ten notes, with the two
    options stored; "floor" and "peer": nothing of ours. Settings and runtime files go below
    the directory, never to the user's own.
    """

    def __init__(self, root, kind, executable=None):
        self.kind = kind
        self.path = tempfile.mkdtemp(prefix=f"{kind}-", dir=root)
        self.executable = None
        # The front end starts the window program or the command program beside it; the
        # window program loads the chart module beside it with its first Report window.
        self.companions = [name for name in ["tallywick-board", "tallywick-command",
                                             "tallywick-chart.so"]
                           if executable and os.path.exists(
                               os.path.join(os.path.dirname(executable), name))]
        if executable:
            self.executable = os.path.join(self.path, os.path.basename(executable))
            shutil.copy2(executable, self.executable)
            for name in self.companions:
                shutil.copy2(os.path.join(os.path.dirname(executable), name),
                             os.path.join(self.path, name))
        self.runtime = os.path.join(self.path, "runtime")
        self.config = os.path.join(self.path, "config")
        self.reset()

    def reset(self):
        keep = {os.path.basename(self.executable or ""), "runtime", *self.companions}
        for name in os.listdir(self.path):
            if name in keep:
                continue
            full = os.path.join(self.path, name)
            shutil.rmtree(full) if os.path.isdir(full) else os.remove(full)
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)
        os.makedirs(self.config, exist_ok=True)
        if self.kind == "ten":
            with open(os.path.join(self.path, "Tallywick.txt"), "w", newline="") as f:
                f.write(timers_file_text())
            for slot in range(SLOTS):
                with open(os.path.join(self.path, f"{slot}.txt"), "w", newline="") as f:
                    f.write(note_text(slot))
            os.makedirs(os.path.join(self.config, "Tallywick"), exist_ok=True)
            with open(os.path.join(self.config, "Tallywick", "Tallywick.conf"), "w") as f:
                f.write("[Settings]\nAutoReset=0\nAskFirst=0\n")

    def env(self):
        # Nobody answers a question in a run: once the program knows the switch, it takes the
        # safe answer at once instead of waiting.
        return {"TALLYWICK_NO_QUESTIONS": "1",
                "XDG_CONFIG_HOME": self.config, "XDG_RUNTIME_DIR": self.runtime,
                "XDG_DATA_HOME": os.path.join(self.path, "data"),
                "XDG_CACHE_HOME": os.path.join(self.path, "cache")}

    def timers_lines(self):
        try:
            with open(os.path.join(self.path, "Tallywick.txt"), newline="") as f:
                return f.read().split("\r\n")[:SLOTS]
        except OSError:
            return []


class Launched:
    """A program started by bench_launch, which reports when its first window was mapped."""

    def __init__(self, tools, display, argv, cwd, env, min_size=layout.MAIN_WINDOW_MIN_SIZE,
                 timeout_ms=30000):
        self.display = display
        self.process = subprocess.Popen(
            [tools.launch, "--min-size", str(min_size[0]), str(min_size[1]),
             "--timeout", str(timeout_ms), "--", *argv],
            cwd=cwd, env=display.env(env), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            text=True)
        first = self.process.stdout.readline().split()
        if len(first) != 2 or first[0] != "pid":
            self.process.wait()
            raise BenchError(f"bench_launch could not start {argv[0]}")
        self.pid = int(first[1])
        second = self.process.stdout.readline().split()
        self.mapped_at = time.monotonic()
        if not second or second[0] != "mapped":
            self.stop()
            raise BenchError(f"{argv[0]} showed no window: {' '.join(second) or 'no answer'}")
        self.startup_ms = float(second[1])
        self.window = int(second[2])
        self.x, self.y = int(second[3]), int(second[4])
        self.size = (int(second[5]), int(second[6]))

    def click_client(self, x, y):
        self.display.click(self.x + x, self.y + y)

    def alive(self):
        return self.process.poll() is None

    def stop(self):
        if self.process.poll() is None:
            try:
                os.kill(self.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                os.kill(self.pid, signal.SIGKILL)
                self.process.wait()


def start_ten_timers(program, directory, hide=False, patience=5):
    """Clicks the ten Start Timer buttons START_SPACING apart, then Save Timers (or Hide,
    which saves too), and checks in the saved timers file that every slot was started,
    waiting `patience` seconds at most for each."""
    window = layout.main_window()
    began = time.monotonic()
    for slot in range(SLOTS):
        time.sleep(max(0.0, began + START_SPACING * slot - time.monotonic()))
        program.click_client(*window.start_timer_of(slot))
    before = directory.timers_lines()
    program.click_client(*(window.hide if hide else window.save_timers))

    def all_started():
        lines = directory.timers_lines()
        if lines == before or len(lines) < SLOTS:
            return False
        return all(line.split("||")[6] != "0" for line in lines)

    wait_for(all_started, patience, "the ten timers to be started and saved")
    if hide:
        wait_for(lambda: program.display.map_state(program.window) != "IsViewable", patience,
                 "the window to hide in the tray")


def start_from_command_line(program, config, patience=5):
    """What a user does from a terminal: --start for each of the ten timers, then --hide,
    START_SPACING apart as the clicks are; each command is a copy of the program that tells
    the running board over its socket."""
    env = program.display.env(config.env())
    began = time.monotonic()
    for slot, command in enumerate([["--start", title] for title in TEN_TITLES] + [["--hide"]]):
        time.sleep(max(0.0, began + START_SPACING * slot - time.monotonic()))
        subprocess.run([config.dir.executable, *command], cwd=config.dir.path, env=env,
                       check=True, capture_output=True, timeout=patience + 30)
    wait_for(lambda: program.display.map_state(program.window) != "IsViewable", patience,
             "the window to hide in the tray")


def set_up(program, config, how, patience=5):
    """Ten running timers as `how` says: "shown" (started by clicks, saved by Save Timers),
    "clicks" (started by clicks, hidden by Hide), "command line" (started and hidden from the
    command line); nothing for a floor, which hides its own window when told to."""
    if config.kind != "ten":
        return
    if how == "command line":
        start_from_command_line(program, config, patience)
    else:
        start_ten_timers(program, config.dir, hide=how == "clicks", patience=patience)


def elapsed_seconds(line):
    fields = line.split("||")
    return int(fields[1]) * 3600 + int(fields[2]) * 60 + int(fields[3])


def check_still_ticking(program, directory, at_least):
    """After a run: brings the window back from the tray if it is hidden (a click on the
    program's icon), clicks Save Timers and checks that every slot counted at least
    `at_least` seconds, so the figures were taken with ten timers running throughout."""
    display = program.display
    if display.map_state(program.window) != "IsViewable":
        windows = re.findall(r'"Tallywick": \("tallywick" "Tallywick"\)\s+(\d+)x(\d+)'
                             r'\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)', display.tree())
        icons = [[int(v) for v in w] for w in windows if int(w[0]) < layout.TRAY_ICON_MAX_WIDTH]
        if not icons:
            raise BenchError("found no tray icon to bring the window back")
        width, height, x, y = icons[0]
        display.click(x + width // 2, y + height // 2)
        wait_for(lambda: display.map_state(program.window) == "IsViewable", 5,
                 "the window to come back from the tray")
        time.sleep(0.2)
    before = directory.timers_lines()
    program.click_client(*layout.main_window().save_timers)
    wait_for(lambda: directory.timers_lines() != before, 5, "the timers to be saved")
    counted = [elapsed_seconds(line) for line in directory.timers_lines()]
    if len(counted) < SLOTS or min(counted) < at_least:
        raise BenchError(f"not every timer ran through the run: counted {counted} seconds, "
                         f"expected at least {at_least}")


class Config:
    """One thing to start and time: the floor (kind "floor", or a diagnostic variant of it,
    "diagnostic"), our program on a board ("empty", "ten"), or a peer ("peer")."""

    def __init__(self, key, label, tools, root, kind, memory_label=None, floor_args=(),
                 floor=None, before=None):
        self.key = key
        # The name of the earlier build this one is of, measured beside the current one.
        self.before = before
        self.label = label
        self.memory_label = memory_label or label
        self.kind = kind
        self.args = list(floor_args)
        if kind in ("floor", "diagnostic"):
            self.dir = ProgramDir(root, "floor", floor or tools.floor)
        elif kind == "peer":
            self.dir = ProgramDir(root, "peer")
        else:
            self.dir = ProgramDir(root, kind, tools.tallywick)
        self.bus = None

    def argv(self):
        if self.kind == "peer":
            return ["ktimetracker"]
        return [self.dir.executable, *self.args]

    def env(self):
        env = self.dir.env()
        if self.bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus
        return env

    def launch(self, tools, display):
        self.dir.reset()
        if self.kind == "peer":
            os.makedirs(os.path.join(self.dir.path, "home"), exist_ok=True)
        env = self.env()
        if self.kind == "peer":
            env["HOME"] = os.path.join(self.dir.path, "home")
        return Launched(tools, display, self.argv(), self.dir.path, env)


class SessionBus:
    """A private D-Bus session bus for the peer, which leaves at once without one."""

    def __init__(self):
        result = subprocess.run(
            ["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
            capture_output=True, text=True, check=True)
        lines = result.stdout.split()
        self.address, self.pid = lines[0], int(lines[1])

    def close(self):
        try:
            os.kill(self.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
