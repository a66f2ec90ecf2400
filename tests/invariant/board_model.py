# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""What the invariant test expects of the board and the history, kept apart from how the
test drives the program: a slot's generation (its time since its last Reset or addition),
what each kind of end leaves, and the one rule checked after every step.

The rule, for every timer on the board:

    runs and corrections in the history since the slot's last Reset or addition
  + the ticks of its run in progress
  - what an answer that drops the board's changes dropped
  = the seconds the board shows, within 1 s per abrupt end the timer went through

and no run (a slot and a start) is written twice.
"""

import csv
import dataclasses
import io
import re


# --- the history file --------------------------------------------------------------


@dataclasses.dataclass(frozen=True)
class HistoryLine:
    index: int
    date: str
    kind: str
    start: str
    stop: str
    seconds: int
    title: str
    slot: int


def read_history(path):
    """The whole lines of Tallywick.history.csv, in file order; a line cut short (no slot
    after its title) is passed over as the program passes it over."""
    if not path.exists():
        return []
    text = path.read_bytes().decode("utf-8", errors="replace").lstrip("\ufeff")
    lines = []
    rows = csv.reader(io.StringIO(text))
    for number, row in enumerate(rows):
        if number == 0 and row[:2] == ["date", "kind"]:
            continue
        if len(row) != 7 or not row[6].strip().isdigit() or row[1] not in ("run", "correction"):
            continue
        try:
            seconds = int(row[4])
        except ValueError:
            continue
        lines.append(HistoryLine(len(lines), row[0], row[1], row[2], row[3], seconds, row[5],
                                 int(row[6])))
    return lines


def repeated_runs(lines):
    """The runs written more than once: the same slot and start."""
    seen = {}
    repeated = []
    for line in lines:
        if line.kind != "run":
            continue
        key = (line.slot, line.start)
        if key in seen:
            repeated.append((seen[key], line))
        else:
            seen[key] = line
    return repeated


def leading_number(text):
    """The leading ASCII digits of a time field, as the tick reads them; 0 without."""
    match = re.match(r"\s*(\d+)", text)
    return int(match.group(1)) if match else 0


def held_seconds(hours, minutes, seconds):
    """The seconds the board holds for three typed fields: what the tick's carry rule leaves
    of them (the seconds past a minute carry whole minutes and the rest is dropped, and so
    are minutes past an hour) less the second of the tick that carries them, so that the
    history's correction and that tick's second add up to what the tick shows."""
    h, m, s = (leading_number(f) for f in (hours, minutes, seconds))
    s += 1
    if s >= 60:
        m, s = m + s // 60, 0
    if m > 59:
        h, m = h + m // 60, 0
    return h * 3600 + m * 60 + s - 1


def time_readings(hours, minutes, seconds):
    """What a slot holding these three typed fields may show, less the ticks since: their
    plain sum, or the seconds the board holds for them. The history must agree with
    whichever the board shows."""
    h, m, s = (leading_number(f) for f in (hours, minutes, seconds))
    return {h * 3600 + m * 60 + s, held_seconds(hours, minutes, seconds)}


def after_ticks(hours, minutes, seconds, ticks):
    """The three fields as numbers after that many ticks, by the tick's carry rule."""
    h, m, s = (leading_number(f) for f in (hours, minutes, seconds))
    for _ in range(ticks):
        s += 1
        if s >= 60:
            m, s = m + s // 60, 0
        if m > 59:
            h, m = h + m // 60, 0
    return [str(h), str(m), str(s)]


def overlap(intervals, begin, end):
    """Seconds of the intervals (start, stop or None for still running) within [begin, end]."""
    total = 0.0
    for start, stop in intervals:
        stop = end if stop is None else stop
        total += max(0.0, min(stop, end) - max(start, begin))
    return total


# --- the board ---------------------------------------------------------------------


@dataclasses.dataclass
class Generation:
    """A timer from its last Reset or addition: where its history begins, what drop answers
    took off its board since, and how many abrupt ends it went through while counting."""
    title: str
    marker: int  # the index of the first history line that belongs to it
    dropped: int = 0
    abrupt_ends: int = 0


@dataclasses.dataclass
class Slot:
    generation: Generation
    ticking: bool = False
    seen: int = 0  # seconds the board showed at the last check
    seen_at: float = 0.0  # when (monotonic)
    fields: list = dataclasses.field(default_factory=lambda: ["0", "00", "00"])  # as listed
    held: tuple = None  # stopped since the last check: what it may have reached by then
    runs: list = dataclasses.field(default_factory=list)  # this process's (start, stop)

    def bounds(self, now):
        """The seconds the board may show at now: those seen, plus what it ticked since. A
        counting timer whose typed fields the tick has not carried yet may also show what
        the carry leaves."""
        if not self.ticking:
            return self.held or (self.seen, self.seen)
        readings = time_readings(*self.fields) | {self.seen}
        return min(readings), max(readings) + int(now - self.seen_at) + 1

    def start(self, at):
        self.ticking = True
        self.runs.append((at, None))

    def stop(self, at):
        if self.ticking:
            self.held = self.bounds(at)
        self.ticking = False
        if self.runs and self.runs[-1][1] is None:
            self.runs[-1] = (self.runs[-1][0], at)


@dataclasses.dataclass
class SavedSlot:
    """A timer as the timers file holds it, with the generation it belongs to."""
    generation: Generation
    seconds: int


class BoardModel:
    """The ten slots as the test expects them, and the timers file as last saved."""

    def __init__(self):
        self.slots = {}  # slot number -> Slot, for the slots in use
        self.saved = {}  # slot number -> SavedSlot, the timers file as last saved
        self.unsaved = False  # something differs from the timers file (a tick does)
        self.shown = True
        self.titles_made = 0

    def new_title(self):
        self.titles_made += 1
        return f"Task {self.titles_made}"

    def free_slots(self):
        return [i for i in range(10) if i not in self.slots]

    def counting(self):
        return [i for i, s in self.slots.items() if s.ticking]

    def stopped(self):
        return [i for i, s in self.slots.items() if not s.ticking]

    def is_unsaved(self):
        return self.unsaved or bool(self.counting())

    def add(self, slot, title, marker, at):
        self.slots[slot] = Slot(Generation(title, marker), seen=0, seen_at=at)
        self.unsaved = True

    def reset(self, slot, marker, at):
        s = self.slots[slot]
        s.stop(at)
        s.generation = Generation(s.generation.title, marker)
        s.seen, s.seen_at, s.held, s.fields = 0, at, None, ["0", "0", "0"]
        self.unsaved = True

    def delete(self, slot, at):
        self.slots[slot].stop(at)
        del self.slots[slot]
        self.unsaved = True

    def saved_now(self, file_seconds):
        """The timers file was just written; file_seconds is what it holds per slot."""
        self.saved = {i: SavedSlot(dataclasses.replace(self.slots[i].generation), seconds)
                      for i, seconds in file_seconds.items() if i in self.slots}
        self.unsaved = False

    def end_process(self, at):
        """The program ended: every run in progress ended with it."""
        for s in self.slots.values():
            s.stop(at)
            s.runs = []


# --- the rule --------------------------------------------------------------------------


def generation_sum(lines, slot, generation):
    """Runs and corrections of slot since the generation began, and how they split."""
    runs = sum(l.seconds for l in lines[generation.marker:] if l.slot == slot and l.kind == "run")
    corrections = sum(l.seconds for l in lines[generation.marker:]
                      if l.slot == slot and l.kind == "correction")
    return runs, corrections


def check_rule(model, lines, listed, in_progress):
    """The failures of the rule, one text each: listed is --list's entries by slot,
    in_progress the ticks of each title's run in progress as the report gives them."""
    failures = []
    for slot, s in sorted(model.slots.items()):
        entry = listed.get(slot)
        if entry is None:
            continue  # said by the board's comparison with the model
        runs, corrections = generation_sum(lines, slot, s.generation)
        progress = in_progress.get(s.generation.title, 0) if entry["counting"] else 0
        history = runs + corrections + progress - s.generation.dropped
        tolerance = s.generation.abrupt_ends
        if abs(history - entry["seconds"]) > tolerance:
            failures.append(
                f"slot {slot} {s.generation.title!r}: the board shows {entry['seconds']} s "
                f"({entry['time']}, {'counting' if entry['counting'] else 'not counting'}); "
                f"the history since its last Reset or addition adds up to {history} s "
                f"(runs {runs}, corrections {corrections}, in progress {progress}, "
                f"dropped by an answer {s.generation.dropped}), allowed {tolerance} s for "
                f"{s.generation.abrupt_ends} abrupt ends")
    for first, again in repeated_runs(lines):
        failures.append(
            f"the run of slot {again.slot} started {again.start} is in the history twice: "
            f"line {first.index + 1} ({first.seconds} s, {first.title!r}) and line "
            f"{again.index + 1} ({again.seconds} s, {again.title!r})")
    return failures
