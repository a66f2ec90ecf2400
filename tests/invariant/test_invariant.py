#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""The record of time holds together whatever a user does: a seeded random walk through the
real program, checked after every step against a model of what the step must do.

The program is a copy of the built executable in a fresh directory (its data directory),
with a home of its own ("Ask after 1 minutes away" on), on the X display with a tray host
that tests/support/run_isolated.py started for this test. Steps go through the command line
where it has them and through the window (xdotool) where only the window does: typed times,
Reset, Delete, Save Timers, Close, the close box and the questions' answers. A time away is
real: a minute with no input, then one pointer move.

After every step the board (--list) and the history (Tallywick.history.csv, and --report for
the runs in progress) must agree as board_model.check_rule says, and the board must be what
the model expects of the step. The first failure ends the run and names the step, the slot,
what the board showed and what the history adds up to; the seed and the steps so far are
printed to replay it.

    TALLYWICK_INVARIANT_SEED   the seed (a random one by default, printed)
    TALLYWICK_INVARIANT_STEPS  the number of steps (500)
    TALLYWICK_INVARIANT_AWAY   how many times away from the desk (1; each takes a minute)
"""

import collections
import ctypes
import datetime
import json
import os
import random
import re
import signal
import subprocess
import sys
import tempfile
import time
import traceback
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "support"))
import harness  # noqa: E402
from harness import StepFailed, check, run, wait_until  # noqa: E402

import board_model  # noqa: E402
from board_model import BoardModel, overlap  # noqa: E402

TOOLS = ["xdotool", "xwininfo"]
# "Ask after 1 minutes away", and a margin for a loaded machine.
AWAY_SECONDS = 66
# A change reaches the recovery file within about a second, and a save is followed by a
# first change at the next tick: a kill that is not to cut either short waits this long.
RECOVERY_DELAY = 2.2
# A running timer differs from the timers file from its first tick after a save on.
FIRST_TICK = 1.1
# The ticks are counted by the program, the moments here by the script: a second either way
# for each end of a time away.
AWAY_TOLERANCE = 2
EXIT_WAIT = 15
# Below the main window, which is centred on the screen of tests/support/virtual_display.py.
QUESTION_TOP = 630
# A run is known by its slot and its start, to the second: two runs of one slot never start
# within one second here, so the history can tell a run written twice from two runs.
START_SPACING = 1.1


def environment_number(name, default):
    value = os.environ.get(name, "")
    return int(value) if value.strip() else default


# --- the windows' layout ------------------------------------------------------------------


class Layout:
    """Where the controls are, from the program's own layout table (print_layout)."""

    def __init__(self, program):
        layout = json.loads(run([program], check=True).stdout)
        main, row = layout["main"], layout["row"]
        self.main_size = tuple(main["size"])
        self.main = {name: tuple(c["centre"]) for name, c in main["controls"].items()}
        self.row = {name: tuple(c["centre"]) for name, c in row["controls"].items()}
        self.row_top = row["first"]["pixels"][1]
        self.row_pitch = row["pitch"]["pixels"]

    def in_row(self, slot, control):
        x, y = self.row[control]
        return x, self.row_top + self.row_pitch * slot + y


# --- the X display --------------------------------------------------------------------


class XEvent(ctypes.Structure):
    """An XClientMessageEvent, padded to the size of an XEvent."""
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                ("pad", ctypes.c_long * 12)]


# A top-level window as `xwininfo -root -children` lists it: its id, name and geometry.
TOP_LEVEL = re.compile(r"^\s+(0x[0-9a-f]+) \"Tallywick\".*?\s(\d+)x(\d+)\+(-?\d+)\+(-?\d+)",
                       re.MULTILINE)


class Screen:
    """The test's X display: its top-level windows, the pointer and keyboard, and the
    window manager's close box (there is no window manager: its message is sent here)."""

    def __init__(self):
        self.last_input = time.monotonic()
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XInternAtom.restype = ctypes.c_ulong
        self.x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                      ctypes.c_long, ctypes.POINTER(XEvent)]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.display = self.x.XOpenDisplay(os.environ["DISPLAY"].encode())
        check(self.display, f"cannot open the display {os.environ['DISPLAY']}")

    def windows(self):
        """The mapped top-level windows titled Tallywick: (id, x, y, width, height)."""
        shown = set(run(["xdotool", "search", "--onlyvisible", "--name", "^Tallywick$"])
                    .stdout.split())
        tops = run(["xwininfo", "-root", "-children"]).stdout
        found = []
        for match in TOP_LEVEL.finditer(tops):
            wid = int(match.group(1), 16)
            if str(wid) in shown:
                w, h, x, y = (int(g) for g in match.groups()[1:])
                found.append((wid, x, y, w, h))
        return found

    def xdotool(self, *arguments):
        result = run(["xdotool", *arguments])
        check(result.returncode == 0, f"xdotool {' '.join(arguments)}: {result.stderr}")
        self.last_input = time.monotonic()

    def click(self, x, y):
        self.xdotool("mousemove", str(x), str(y), "click", "1")

    def key(self, *keys):
        self.xdotool("key", "--delay", "15", *keys)

    def type_text(self, text):
        self.xdotool("type", "--delay", "15", text)

    def focus(self, wid):
        self.xdotool("windowfocus", "--sync", str(wid))

    def close_box(self, wid):
        """What a window manager sends when the close box (x) is clicked."""
        event = XEvent()
        event.type = 33  # ClientMessage
        event.window = wid
        event.message_type = self.x.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
        event.format = 32
        event.data[0] = self.x.XInternAtom(self.display, b"WM_DELETE_WINDOW", 0)
        event.data[1] = 0  # CurrentTime
        check(self.x.XSendEvent(self.display, wid, 0, 0, ctypes.byref(event)),
              "the close box's message could not be sent")
        self.x.XFlush(self.display)
        self.last_input = time.monotonic()


# --- the program ------------------------------------------------------------------------


class Program:
    """A copy of the program whose directory is its data directory."""

    def __init__(self, executable, root):
        self.root = root
        harness.make_case_dirs(root, "data", "home", "logs")
        self.data = root / "data"
        self.executable = harness.copy_program(executable, self.data)
        # The options are read after a complete timers file only.
        harness.write_timers(self.data / "Tallywick.txt", [])
        config = root / "home" / ".config" / "Tallywick"
        config.mkdir(parents=True)
        (config / "Tallywick.conf").write_text(
            "[Settings]\nAutoReset=0\nAskFirst=0\nIdleMinutes=1\n")
        self.env = harness.program_environment(root / "home", root / "runtime", root / "tmp",
                                               QT_QPA_PLATFORM="xcb")
        self.process = None
        self.starts = 0

    @property
    def history(self):
        return self.data / "Tallywick.history.csv"

    @property
    def timers_file(self):
        return self.data / "Tallywick.txt"

    def start(self):
        self.starts += 1
        log = open(self.root / "logs" / f"board-{self.starts:03d}.log", "w")
        self.process = subprocess.Popen([str(self.executable)], cwd=self.data, env=self.env,
                                        stdout=log, stderr=subprocess.STDOUT)

    def running(self):
        return self.process is not None and self.process.poll() is None

    def command(self, *arguments, timeout=20):
        return run([str(self.executable), *arguments], cwd=self.data, env=self.env,
                   timeout=timeout)

    def ok(self, *arguments):
        done = self.command(*arguments)
        check(done.returncode == 0, f"tallywick {' '.join(arguments)} exited "
              f"{done.returncode}: {done.stderr.strip() or done.stdout.strip()}")
        return done.stdout

    def signal(self, number):
        self.process.send_signal(number)

    def wait_for_end(self, what):
        try:
            return self.process.wait(timeout=EXIT_WAIT)
        except subprocess.TimeoutExpired:
            raise StepFailed(f"the program is still running {EXIT_WAIT} s after {what}") from None

    def kill(self):
        if self.running():
            self.process.kill()
            self.process.wait()

    def read_timers(self):
        """Per slot in use, the title and the seconds the board holds for the time the
        timers file keeps (typed digits stay in the file as typed until a tick)."""
        lines = self.timers_file.read_bytes().decode("utf-8", errors="replace").split("\r\n")
        saved = {}
        for slot, line in enumerate(lines[:10]):
            fields = line.split("||")
            if len(fields) >= 4 and fields[0]:
                saved[slot] = (fields[0], board_model.held_seconds(*fields[1:4]))
        return saved


# --- the walk ---------------------------------------------------------------------------


class Walk:
    """The steps, the model they keep, and the check after each."""

    def __init__(self, program, layout, screen, rng, steps, away_budget):
        self.program = program
        self.layout = layout
        self.screen = screen
        self.rng = rng
        self.steps = steps
        self.away_budget = away_budget
        self.model = BoardModel()
        self.done = []  # the steps so far, as they are printed on failure
        self.kinds = collections.Counter()
        self.step_number = 0
        self.asking_restore = False  # the start-up's question is on screen
        self.crash = None  # what the board held when it was killed, until answered
        self.main = None  # the main window's id
        self.away = None  # a time away: its start, its return, the question's window
        self.away_until = None  # while away: when to come back
        self.last_change = time.monotonic()
        self.saved_at = time.monotonic()
        self.expect = {}  # slot -> the (low, high) ranges the next check accepts
        self.started_at = {}  # slot -> when it last started a run
        self.first_day = datetime.date.today() - datetime.timedelta(days=1)

    # -- observing --

    def history(self):
        return board_model.read_history(self.program.history)

    def listing(self):
        listed = json.loads(self.program.ok("--list", "--format", "json"))
        return {entry["slot"]: entry for entry in listed}

    def in_progress(self, lines):
        """The ticks of each title's run in progress: what the report adds to the history."""
        last_day = datetime.date.today() + datetime.timedelta(days=1)
        report = json.loads(self.program.ok(
            "--report", "--by", "title", "--from", self.first_day.isoformat(),
            "--to", last_day.isoformat(), "--format", "json"))
        written = {}
        for line in lines:
            written[line.title] = written.get(line.title, 0) + line.seconds
        reported = {row["title"]: row["seconds"] for row in report["rows"]}
        # A title whose time adds up to nothing may have no row.
        return {title: reported.get(title, 0) - written.get(title, 0)
                for title in reported.keys() | written.keys()}

    def observe(self):
        """The board, the history and the runs in progress at one moment: lists before and
        after the report that agree, so no tick fell between them."""
        for _ in range(5):
            before = self.listing()
            lines = self.history()
            progress = self.in_progress(lines)
            after = self.listing()
            if before == after:
                return after, lines, progress, time.monotonic()
        raise StepFailed("the board changed between every two lists of five")

    def verify(self):
        """The board is what the model expects, and the rule holds."""
        listed, lines, progress, at = self.observe()
        model = self.model
        shown = {slot: e["title"] for slot, e in listed.items()}
        expected = {slot: s.generation.title for slot, s in model.slots.items()}
        check(shown == expected, f"the board holds {shown}, the model expects {expected}")
        for slot, s in model.slots.items():
            entry = listed[slot]
            check(entry["counting"] == s.ticking,
                  f"slot {slot} {s.generation.title!r} is "
                  f"{'counting' if entry['counting'] else 'not counting'}; the model expects "
                  f"{'counting' if s.ticking else 'not counting'}")
            ranges = self.expect.get(slot) or [s.bounds(at)]
            check(any(low <= entry["seconds"] <= high for low, high in ranges),
                  f"slot {slot} {s.generation.title!r} shows {entry['seconds']} s "
                  f"({entry['time']}); the model expects {ranges_text(ranges)}")
        failures = board_model.check_rule(model, lines, listed, progress)
        check(not failures, "the history disagrees with the board:\n  " + "\n  ".join(failures))
        for slot, s in model.slots.items():
            s.seen, s.seen_at = listed[slot]["seconds"], at
            s.fields = listed[slot]["time"].split(":")
            s.held = None
        self.expect = {}

    # -- the main window --

    def main_window(self):
        for window in self.screen.windows():
            if window[0] == self.main:
                return window
        return None

    def boxes(self):
        """The program's other windows: message boxes, without the away question."""
        away = self.away["window"] if self.away else None
        return [w for w in self.screen.windows() if w[0] not in (self.main, away)]

    def click_main(self, point):
        window = wait_until("the main window is not shown", self.main_window)
        self.screen.click(window[1] + point[0], window[2] + point[1])

    def answer_box(self, key, what):
        box = wait_until(f"no question came for {what}", lambda: self.boxes(), timeout=10)[0]
        self.screen.focus(box[0])
        self.screen.key(key)
        wait_until(f"the question stayed after {what}",
                   lambda: box[0] not in [w[0] for w in self.screen.windows()], timeout=10)

    def wait_for_start(self):
        """The program just started: the start-up's question after a kill that left
        something unsaved, else its main window and nothing else."""
        def shown():
            check(self.program.running(),
                  f"the program ended at start ({self.program.process.returncode})")
            return self.screen.windows() or None
        self.main = None
        if self.crash is not None:
            windows = wait_until("the start after a kill showed no window", shown, timeout=20)
            check(not [w for w in windows if (w[3], w[4]) == self.layout.main_size],
                  "a start after a kill showed the board instead of asking whether to "
                  "restore it")
            self.asking_restore = True
            return
        self.wait_for_main()
        check(not self.boxes(), f"the start showed a question: {self.boxes()}")

    def wait_for_main(self):
        def main():
            mains = [w for w in self.screen.windows() if (w[3], w[4]) == self.layout.main_size]
            return mains[0] if mains else None
        self.main = wait_until("the main window did not show", main, timeout=20)[0]
        self.model.shown = True

    # -- what the steps share --

    def changed(self):
        self.model.unsaved = True
        self.last_change = time.monotonic()

    def snapshot(self):
        """The timers file was just written: what it holds is what a drop goes back to."""
        saved = self.program.read_timers()
        for slot, s in self.model.slots.items():
            check(slot in saved and saved[slot][0] == s.generation.title,
                  f"the save wrote {saved.get(slot)} for slot {slot}, not "
                  f"{s.generation.title!r}")
            low, high = s.bounds(time.monotonic())
            check(low <= saved[slot][1] <= high,
                  f"the save wrote {saved[slot][1]} s for slot {slot}; the board was at "
                  f"{ranges_text([(low, high)])}")
        self.model.saved_now({slot: seconds for slot, (_, seconds) in saved.items()})
        self.last_change = self.saved_at = time.monotonic()

    def end_of_process(self, at):
        self.model.end_process(at)
        self.away = None
        self.away_until = None
        self.main = None

    def saved_end(self, what):
        """Close, --quit, a signal, the close box's Yes: every run ended and written, the
        timers saved. The next start shows that board, and the timers file holds it."""
        code = self.program.wait_for_end(what)
        ended = time.monotonic()
        check(code == 0, f"{what}: the program exited {code}")
        for slot, s in self.model.slots.items():
            self.expect[slot] = [s.bounds(ended)]
        self.end_of_process(ended)
        self.crash = None
        self.program.start()
        self.wait_for_start()
        self.verify()
        self.model.saved_now({slot: seconds
                              for slot, (_, seconds) in self.program.read_timers().items()})

    def dropped_end(self, ended, pre_bounds):
        """The board went back to the timers file as last saved (the close box's No, the
        restore question's No). The history still holds every run: the runs of the board
        that was dropped must add up to what it showed."""
        lines = self.history()
        failures = []
        for slot, s in self.model.slots.items():
            runs, corrections = board_model.generation_sum(lines, slot, s.generation)
            history = runs + corrections - s.generation.dropped
            low, high = pre_bounds[slot]
            slack = s.generation.abrupt_ends
            if not low - slack <= history <= high + slack:
                failures.append(
                    f"slot {slot} {s.generation.title!r} showed {ranges_text([(low, high)])} "
                    f"when its board was dropped; the history since its last Reset or "
                    f"addition adds up to {history} s (runs {runs}, corrections "
                    f"{corrections}, dropped before {s.generation.dropped})")
        check(not failures, "the history lost what the dropped board had counted:\n  "
              + "\n  ".join(failures))
        # The board is the timers file again: what the history holds beyond it was dropped.
        self.model.slots = {}
        for slot, saved in self.model.saved.items():
            generation = board_model.Generation(saved.generation.title, saved.generation.marker)
            runs, corrections = board_model.generation_sum(lines, slot, generation)
            generation.dropped = runs + corrections - saved.seconds
            self.model.slots[slot] = board_model.Slot(generation, seen=saved.seconds,
                                                      seen_at=ended)
        self.model.unsaved = False

    # -- steps while the board runs --

    def about(self, what):
        """Names the step before it acts, for a failure in the middle of it."""
        self.done[-1] = f"{self.step_number:4d} {what}"

    def space_start(self, slots):
        """Waits until none of the slots started a run within START_SPACING."""
        latest = max((self.started_at.get(slot, -START_SPACING) for slot in slots),
                     default=-START_SPACING)
        time.sleep(max(0.0, latest + START_SPACING - time.monotonic()))

    def started(self, slot):
        at = time.monotonic()
        self.started_at[slot] = at
        self.model.slots[slot].start(at)

    def step_add_from_command_line(self):
        title = self.model.new_title()
        marker = len(self.history())
        self.space_start(self.model.free_slots())
        out = self.program.ok("--start", title)
        match = re.search(r"in slot (\d+)", out)
        check(match, f"--start {title} answered {out!r}")
        slot = int(match.group(1))
        check(slot in self.model.free_slots(), f"--start {title} used slot {slot}, which holds "
              f"{self.model.slots.get(slot) and self.model.slots[slot].generation.title!r}")
        self.model.add(slot, title, marker, time.monotonic())
        self.started(slot)
        self.changed()
        return f"--start {title} (added in slot {slot})"

    def step_add_in_window(self):
        title = self.model.new_title()
        marker = len(self.history())
        self.click_main(self.layout.main["titleBox"])
        self.screen.key("ctrl+a")
        self.screen.type_text(title)
        self.screen.key("Return")
        listed = wait_until(f"Return in the title box did not add {title}",
                            lambda: [s for s, e in self.listing().items() if e["title"] == title])
        check(len(listed) == 1 and listed[0] in self.model.free_slots(),
              f"{title} was added in slot(s) {listed}, not in one free slot")
        self.model.add(listed[0], title, marker, time.monotonic())
        self.changed()
        return f"add {title} in the window (slot {listed[0]})"

    def step_start(self):
        slot = self.rng.choice(self.model.stopped())
        self.space_start([slot])
        self.program.ok("--start", "--slot", str(slot))
        self.started(slot)
        self.changed()
        return f"--start --slot {slot}"

    def step_stop(self):
        slot = self.rng.choice(self.model.counting())
        self.program.ok("--stop", "--slot", str(slot))
        self.model.slots[slot].stop(time.monotonic())
        self.changed()
        return f"--stop --slot {slot}"

    def step_stop_not_counting(self):
        slot = self.rng.choice(self.model.stopped())
        done = self.program.command("--stop", "--slot", str(slot))
        check(done.returncode == 1, f"--stop --slot {slot} of a timer that is not counting "
              f"exited {done.returncode} ({(done.stdout + done.stderr).strip()!r}), not 1: "
              "nothing was done")
        return f"--stop --slot {slot} (not counting)"

    def step_type_time(self):
        slot = self.rng.choice(sorted(self.model.slots))
        s = self.model.slots[slot]
        field = self.rng.choice(["hours", "minutes", "seconds", "minutes", "seconds"])
        value = str(self.rng.choice([self.rng.randint(0, 3)] if field == "hours"
                                    else [self.rng.randint(0, 59), self.rng.randint(60, 150)]))
        self.about(f"type {value} into the {field} of slot {slot} "
                   f"({'counting' if s.ticking else 'stopped'}, was {':'.join(s.fields)})")
        # A counting timer may tick, and carry, between the last look and the typing.
        ticks = int(time.monotonic() - s.seen_at) + 3 if s.ticking else 1
        readings = set()
        for k in range(ticks):
            fields = board_model.after_ticks(*s.fields, k)
            fields[["hours", "minutes", "seconds"].index(field)] = value
            readings |= board_model.time_readings(*fields)
        readings = sorted(readings)
        begun = time.monotonic()
        base_low, base_high = s.bounds(begun)
        written = len(self.history())

        def ranges():
            extra = int(time.monotonic() - begun) + 2 if s.ticking else 0
            return [(r, r + extra) for r in readings]

        self.click_main(self.layout.in_row(slot, field + "Box"))
        self.screen.key("ctrl+a")
        self.screen.type_text(value)
        self.screen.key("Tab")
        wait_until(f"typing {value} into the {field} of slot {slot} did not reach the board",
                   lambda: any(low <= self.listing()[slot]["seconds"] <= high
                               for low, high in ranges()), timeout=5)
        # Leaving the box writes the correction: wait for it where the time surely changed.
        if all(r > base_high + 5 or r < base_low for r in readings):
            try:
                wait_until("", lambda: any(l.slot == slot and l.kind == "correction"
                                           for l in self.history()[written:]), timeout=5)
            except StepFailed:
                raise StepFailed(
                    f"slot {slot} {s.generation.title!r} shows "
                    f"{self.listing()[slot]['seconds']} s after the edit, from "
                    f"{ranges_text([(base_low, base_high)])} before it, and leaving the box "
                    "wrote no correction to the history") from None
        else:
            time.sleep(0.5)  # the edit may change nothing: let the box be left first
        self.expect[slot] = ranges()
        # Typing the text the box already shows changes nothing, and leaves nothing unsaved.
        if s.ticking or value != s.fields[["hours", "minutes", "seconds"].index(field)]:
            self.changed()
        return self.done[-1].split(None, 1)[1]

    def step_reset(self):
        slot = self.rng.choice(sorted(self.model.slots))
        was = "counting" if self.model.slots[slot].ticking else "stopped"
        self.click_main(self.layout.in_row(slot, "resetButton"))
        wait_until(f"Reset of slot {slot} did not reach the board",
                   lambda: (lambda e: e["seconds"] == 0 and not e["counting"])(
                       self.listing()[slot]), timeout=5)
        self.model.reset(slot, len(self.history()), time.monotonic())
        if self.away:
            self.away["slots"].discard(slot)
        self.changed()
        return f"Reset slot {slot} ({was})"

    def step_delete(self):
        slot = self.rng.choice(sorted(self.model.slots))
        was = "counting" if self.model.slots[slot].ticking else "stopped"
        self.click_main(self.layout.in_row(slot, "deleteButton"))
        wait_until(f"Delete of slot {slot} did not reach the board",
                   lambda: slot not in self.listing(), timeout=5)
        self.model.delete(slot, time.monotonic())
        if self.away:
            self.away["slots"].discard(slot)
        self.changed()
        return f"Delete slot {slot} ({was})"

    def step_save_from_command_line(self):
        self.program.ok("--save")
        self.snapshot()
        return "--save"

    def step_save_button(self):
        before = self.program.timers_file.stat().st_ino
        self.click_main(self.layout.main["saveButton"])
        wait_until("Save Timers did not write the timers file",
                   lambda: self.program.timers_file.stat().st_ino != before, timeout=5)
        self.snapshot()
        return "Save Timers"

    def step_hide(self):
        self.program.ok("--hide")
        self.snapshot()
        wait_until("--hide left the main window on screen", lambda: not self.main_window())
        self.model.shown = False
        return "--hide"

    def step_show(self):
        self.program.ok("--show")
        wait_until("--show did not bring the main window back", self.main_window)
        self.model.shown = True
        return "--show"

    def step_idle_without_question(self):
        answer = self.rng.choice(["keep", "remove", "remove-stop"])
        done = self.program.command("--idle", answer)
        check(done.returncode == 1, f"--idle {answer} with no question exited "
              f"{done.returncode}: {(done.stdout + done.stderr).strip()!r}")
        return f"--idle {answer} (no question)"

    def step_leave(self):
        """The user leaves the desk while a timer counts."""
        note = ""
        if not self.model.counting():
            note = "; " + (self.step_start() if self.model.stopped()
                           else self.step_add_from_command_line())
        self.away_budget -= 1
        self.away_until = self.screen.last_input + AWAY_SECONDS
        return f"leave the desk for {AWAY_SECONDS} s{note}"

    def step_come_back(self):
        begun = self.screen.last_input
        before = {w[0] for w in self.screen.windows()}
        self.screen.xdotool("mousemove", str(self.rng.randint(20, 600)),
                            str(self.rng.randint(20, 600)))
        back = self.screen.last_input
        self.away_until = None
        counted = {slot for slot, s in self.model.slots.items()
                   if overlap(s.runs, begun, back) >= 1}
        check(counted, "the model left no timer counting while away")
        window = wait_until(
            "no question came after the time away",
            lambda: [w for w in self.screen.windows() if w[0] not in before], timeout=10)[0]
        # Out of the way of the main window (centred on the screen, as the question is), as
        # a user would move it: the window's controls stay within reach meanwhile.
        self.screen.xdotool("windowmove", str(window[0]), "0", str(QUESTION_TOP))
        self.away = {"from": begun, "back": back, "window": window[0], "slots": counted}
        return f"come back after {back - begun:.0f} s away (counted: slots {sorted(counted)})"

    def step_answer_away(self):
        answer = self.rng.choice(["keep", "remove", "remove-stop"])
        away = self.away
        asked = time.monotonic()
        self.program.ok("--idle", answer)
        wait_until(f"--idle {answer} left the question on screen",
                   lambda: away["window"] not in [w[0] for w in self.screen.windows()])
        answered = time.monotonic()
        self.away = None
        for slot in away["slots"]:
            s = self.model.slots[slot]
            low, high = s.bounds(answered)
            if answer == "keep":
                continue
            end = away["back"] if answer == "remove" else asked
            taken = overlap(s.runs, away["from"], end)
            self.expect[slot] = [(int(low - taken) - AWAY_TOLERANCE,
                                  int(high - taken) + AWAY_TOLERANCE + 1)]
            if answer == "remove-stop":
                s.stop(answered)
        if answer != "keep":
            self.changed()
        return f"--idle {answer} (slots {sorted(away['slots'])})"

    def step_let_time_pass(self):
        seconds = round(self.rng.uniform(0.5, 4.0), 1)
        time.sleep(seconds)
        return f"let {seconds} s pass"

    def step_kill(self):
        """kill -9, then a start: it asks whether to restore when something was unsaved."""
        time.sleep(max(0.0, self.last_change + RECOVERY_DELAY - time.monotonic()))
        killed = time.monotonic()
        unsaved = self.model.is_unsaved()
        self.program.kill()
        self.crash = {slot: s.bounds(killed) for slot, s in self.model.slots.items()}
        for slot, s in self.model.slots.items():
            low, high = self.crash[slot]
            # The recovery file keeps the board as of its last tick.
            self.crash[slot] = (low - 1 if s.ticking else low, high)
            if s.ticking:
                s.generation.abrupt_ends += 1
        self.crash_at = killed
        self.end_of_process(killed)
        if not unsaved:
            self.crash = None
        self.program.start()
        self.wait_for_start()
        if self.crash is None:
            self.model.unsaved = False
            for slot, s in self.model.slots.items():
                self.expect[slot] = [(s.seen, s.seen)]
        return "kill -9 and start again" + (", which asks" if self.asking_restore else "")

    def step_sigterm(self):
        self.program.signal(signal.SIGTERM)
        self.saved_end("SIGTERM")
        return "SIGTERM and start again"

    def step_quit(self):
        self.program.ok("--quit")
        self.saved_end("--quit")
        return "--quit and start again"

    def step_close_button(self):
        self.click_main(self.layout.main["closeButton"])
        self.saved_end("Close")
        return "Close and start again"

    def step_close_box(self):
        if self.model.counting() and not self.model.unsaved:
            time.sleep(max(0.0, self.saved_at + FIRST_TICK - time.monotonic()))
        unsaved = self.model.is_unsaved()
        self.screen.close_box(self.main)
        if not unsaved:
            self.saved_end("the close box with nothing unsaved")
            return "the close box (nothing unsaved, closes at once) and start again"
        answer = self.rng.choice(["Yes", "No", "Cancel"])
        key = {"Yes": "Return", "No": "n", "Cancel": "Escape"}[answer]
        if answer == "No":
            ended = time.monotonic()
            pre = {slot: s.bounds(ended) for slot, s in self.model.slots.items()}
        self.answer_box(key, f"the close box's {answer}")
        if answer == "Yes":
            self.saved_end("the close box's Yes")
        elif answer == "No":
            code = self.program.wait_for_end("the close box's No")
            check(code == 0, f"the close box's No: the program exited {code}")
            ended = time.monotonic()
            pre = {slot: (pre[slot][0], s.bounds(ended)[1])
                   for slot, s in self.model.slots.items()}
            self.end_of_process(ended)
            self.dropped_end(ended, pre)
            self.program.start()
            self.wait_for_start()
            for slot, s in self.model.slots.items():
                self.expect[slot] = [(s.seen, s.seen)]
        else:
            check(self.program.running(), "the close box's Cancel ended the program")
        return f"the close box, answered {answer}" + ("" if answer == "Cancel"
                                                      else ", and start again")

    # -- steps while the start-up asks whether to restore --

    def step_restore_yes(self):
        self.answer_box("Return", "the restore question's Yes")
        self.asking_restore = False
        self.wait_for_main()
        for slot, s in self.model.slots.items():
            self.expect[slot] = [self.crash[slot]]
        self.crash = None
        # The restored board is saved at once.
        self.verify()
        self.snapshot()
        return "answer Yes to the restore question"

    def step_restore_no(self, how="No"):
        if how == "No":
            self.answer_box("Escape", "the restore question's No")
            self.wait_for_main()
        else:
            self.program.signal(signal.SIGTERM)
            code = self.program.wait_for_end("SIGTERM during the restore question")
            check(code == 0, f"SIGTERM during the restore question: the program exited {code}")
        self.asking_restore = False
        self.dropped_end(self.crash_at, self.crash)
        self.crash = None
        if how != "No":
            self.program.start()
            self.wait_for_start()
        for slot, s in self.model.slots.items():
            self.expect[slot] = [(s.seen, s.seen)]
        return ("answer No to the restore question" if how == "No"
                else "SIGTERM during the restore question, and start again")

    def step_restore_sigterm(self):
        return self.step_restore_no(how="SIGTERM")

    def step_kill_while_asking(self):
        self.program.kill()
        self.program.start()
        self.wait_for_start()
        return "kill -9 during the restore question, and start again"

    def step_list_while_asking(self):
        done = self.program.command("--list", "--format", "json")
        check(done.returncode == 1 and not done.stdout.strip(),
              f"--list while the restore question is open exited {done.returncode} and "
              f"printed {done.stdout.strip()!r}: a board that is not loaded was shown")
        return "--list during the restore question"

    def step_show_while_asking(self):
        self.program.command("--show")
        # The board answers once it has acted; the X server then has what it showed.
        shown = [w for w in self.screen.windows() if (w[3], w[4]) == self.layout.main_size]
        check(not shown, "--show while the restore question is open showed the board, which "
              "is not loaded yet")
        check(self.boxes(), "--show while the restore question is open took the question away")
        return "--show during the restore question"

    # -- choosing --

    def choices(self):
        m = self.model
        if self.asking_restore:
            return [(self.step_restore_yes, 4), (self.step_restore_no, 4),
                    (self.step_restore_sigterm, 1), (self.step_kill_while_asking, 1),
                    (self.step_list_while_asking, 1), (self.step_show_while_asking, 1)]
        if self.away_until is not None:
            if time.monotonic() >= self.away_until:
                return [(self.step_come_back, 1)]
            # Away from the desk: the command line only, nothing that restarts the board.
            return [(self.step_add_from_command_line, 1 if m.free_slots() else 0),
                    (self.step_start, 2 if m.stopped() else 0),
                    (self.step_stop, 1 if len(m.counting()) > 1 else 0),
                    (self.step_save_from_command_line, 1),
                    (self.step_idle_without_question, 1)]
        window = m.shown
        return [
            (self.step_add_from_command_line, 5 if m.free_slots() else 0),
            (self.step_add_in_window, 4 if m.free_slots() and window else 0),
            (self.step_start, 10 if m.stopped() else 0),
            (self.step_stop, 8 if m.counting() else 0),
            (self.step_stop_not_counting, 1 if m.stopped() else 0),
            (self.step_type_time, 8 if m.slots and window else 0),
            (self.step_reset, 4 if m.slots and window else 0),
            (self.step_delete, 3 if m.slots and window else 0),
            (self.step_save_from_command_line, 3),
            (self.step_save_button, 2 if window else 0),
            (self.step_hide, 2 if window else 0),
            (self.step_show, 4 if not window else 0),
            (self.step_idle_without_question, 1 if not self.away else 0),
            (self.step_answer_away, 6 if self.away else 0),
            (self.step_leave, 3 if self.away_budget > 0 and not self.away
             and self.step_number > 20 else 0),
            (self.step_let_time_pass, 6),
            (self.step_kill, 3),
            (self.step_sigterm, 2),
            (self.step_quit, 1),
            (self.step_close_button, 1 if window else 0),
            (self.step_close_box, 3 if window else 0),
        ]

    def run(self):
        self.program.start()
        self.wait_for_start()
        self.verify()
        while self.step_number < self.steps or self.asking_restore or self.away_until:
            self.step_number += 1
            steps, weights = zip(*[(s, w) for s, w in self.choices() if w > 0])
            step = self.rng.choices(steps, weights)[0]
            self.kinds[step.__name__[5:].replace("_", " ")] += 1
            self.done.append(f"{self.step_number:4d} {step.__name__[5:].replace('_', ' ')}")
            what = step()
            self.done[-1] = f"{self.step_number:4d} {what}"
            if not self.asking_restore:
                self.verify()
            if self.away_until is not None:
                # Away, the steps come at a walk: the minute passes in a few of them.
                time.sleep(min(3.0, max(0.0, self.away_until - time.monotonic())))


def ranges_text(ranges):
    return " or ".join(f"{low} s" if low == high else f"{low} to {high} s"
                       for low, high in ranges)


def main():
    args = harness.argument_parser(__doc__, layout="which prints where the controls are",
                                   keep="where to keep the program's files on failure")
    args.add_argument("--seed", type=int, help=f"as {'TALLYWICK_INVARIANT_SEED'}")
    args.add_argument("--steps", type=int, help="as TALLYWICK_INVARIANT_STEPS")
    args = args.parse_args()
    check_display = os.environ.get("DISPLAY")
    if not check_display or os.environ.get(harness.ISOLATED_MARK) != check_display:
        sys.exit("not on a display of the test's own: run it through ctest, which starts one "
                 "(tests/support/run_isolated.py --x11 --tray --bus)")
    harness.exit_if_missing(harness.missing_tools(TOOLS))
    harness.exit_without_program(args.program)

    seed = args.seed if args.seed is not None else environment_number(
        "TALLYWICK_INVARIANT_SEED", random.SystemRandom().randrange(1 << 32))
    steps = args.steps if args.steps is not None else environment_number(
        "TALLYWICK_INVARIANT_STEPS", 500)
    away = environment_number("TALLYWICK_INVARIANT_AWAY", 1)
    print(f"seed {seed}, {steps} steps, {away} times away", flush=True)

    root = Path(tempfile.mkdtemp(prefix="tallywick-invariant-"))
    program = Program(args.program, root)
    walk = Walk(program, Layout(args.layout), Screen(), random.Random(seed), steps, away)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    began = time.monotonic()
    failed = True
    try:
        walk.run()
        failed = False
    except StepFailed as error:
        what = walk.done[-1].split(None, 1)[-1] if walk.done else "the start"
        print(f"FAILED at step {walk.step_number} ({what}): {error}", flush=True)
    except BaseException:
        print(f"FAILED at step {walk.step_number} with an error in the test:", flush=True)
        traceback.print_exc()
    finally:
        if failed:
            # What the screen showed at the failure, beside the program's files.
            run(["import", "-window", "root", str(root / "logs" / "screen-at-failure.png")])
        program.kill()
    if failed:
        print("the steps so far:\n" + "\n".join(walk.done[-60:]))
        print(f"replay: TALLYWICK_INVARIANT_SEED={seed} TALLYWICK_INVARIANT_STEPS={steps} "
              f"TALLYWICK_INVARIANT_AWAY={away} (the walk follows the board's answers, so a "
              "fixed program replays it)")
        if args.keep:
            harness.keep_files(root, Path(args.keep))
            print(f"the program's files and logs are kept in {args.keep}")
    else:
        print("the steps taken: " + ", ".join(f"{kind} {n}" for kind, n in
                                               sorted(walk.kinds.items())))
        print(f"PASS: {walk.step_number} steps in {time.monotonic() - began:.0f} s, seed {seed}")
    harness.shutil.rmtree(root, ignore_errors=True)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
