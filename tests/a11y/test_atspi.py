#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""The real Tallywick as a screen reader sees it, over AT-SPI.

Everything runs on a session bus and an X display of the test's own: the script starts
itself under dbus-run-session, starts Xvfb and the accessibility bus (at-spi-bus-launcher),
and per case a copy of the built executable in a fresh directory with a temporary home and
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1. The script is the screen reader: it reads the
program's accessible tree through pyatspi, as Orca does, and acts through the controls'
AT-SPI actions and editable text; the command line (--list, --quit) checks the board.

Cases:
  every window names its controls   the main window (two timers), the Notes window and
                                    the Save-As window have a window or dialog role named
                                    by their captions, and every control that takes focus
                                    has a name no other control of its window has; a row's
                                    status is readable as text; the commands announce their
                                    shortcuts
  the save-as choosers say what     the Save-As file list has one item per file, named by
  they hold                         the file with its details as the description, and none
                                    in an empty folder (without Qt's "Invalid index"); the
                                    drive box and the folder tree say what is chosen
  start a timer by its action       pressing a row's Start Timer through AT-SPI runs the
                                    timer (its seconds count, --list says counting); a title
                                    changed through AT-SPI renames the row's controls
  the report window reads as the    Report... opens a frame whose table has a cell per title
  report                            and day, each named with its row and column and with the
                                    same time as --report --format json (runs across
                                    midnight and from the week before, a correction, an
                                    untitled run), its row and column headers the title
                                    and the day

Needs Debian's at-spi2-core, python3-pyatspi, gir1.2-atspi-2.0, dbus and Xvfb; run it with
the system /usr/bin/python3, which sees pyatspi.
"""

import datetime
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from gi.repository import GLib

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "support"))
import harness  # noqa: E402  what the scripts around the program share
from harness import BUS_LAUNCHER, EMPTY_LINE, StepFailed, check, stop  # noqa: E402

PRIVATE_BUS_MARK = "TALLYWICK_A11Y_PRIVATE_BUS"
TOOLS = ["dbus-run-session", "Xvfb"]
TITLES = ["Report", "Email"]

pyatspi = None  # imported once the accessibility bus runs


def wait_until(what, probe, timeout=10.0):
    # An object that went away while it was read: try again.
    return harness.wait_until(what, probe, timeout, interval=0.05, retried=Exception)


# --- the accessible tree -----------------------------------------------------------


def fresh(accessible):
    """The object with nothing cached: no main loop runs here to apply change events."""
    accessible.clear_cache()
    return accessible


def children(accessible):
    fresh(accessible)
    return [c for c in (accessible.getChildAtIndex(i) for i in range(accessible.childCount)) if c]


def descendants(accessible):
    for child in children(accessible):
        yield child
        yield from descendants(child)


ITEM_ROLES = set()  # filled once pyatspi is imported


def states(accessible):
    return fresh(accessible).getState()


def is_reachable(accessible):
    """A control the user can reach: it takes focus and is on screen."""
    s = states(accessible)
    return s.contains(pyatspi.STATE_FOCUSABLE) and s.contains(pyatspi.STATE_SHOWING)


def text_of(accessible):
    text = fresh(accessible).queryText()
    return text.getText(0, text.characterCount)


def describe(accessible):
    return f"{accessible.getRoleName()} {accessible.name!r}"


class Program:
    """A copy of the program in a directory of its own, and its accessible application."""

    def __init__(self, executable, root, titles, data_dir=None):
        self.root = root
        self.dir = root / "program"
        self.logs = root / "logs"
        harness.make_case_dirs(root, "program", "home", "logs")
        self.executable = harness.copy_program(executable, self.dir)
        self.data_args = ["--data-dir", str(data_dir)] if data_dir else []
        harness.write_timers(self.dir / "Tallywick.txt", [t + EMPTY_LINE for t in titles])
        self.process = subprocess.Popen(
            [str(self.executable), *self.data_args], cwd=self.dir, env=self.environment(),
            stdout=open(self.logs / "tallywick.log", "w"), stderr=subprocess.STDOUT)
        self.app = wait_until("the program did not appear on the accessibility bus",
                              self.find_application)

    def environment(self):
        return harness.program_environment(
            self.root / "home", self.root / "runtime", self.root / "tmp",
            QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")

    def find_application(self):
        check(self.process.poll() is None, f"the program ended ({self.process.returncode})")
        desktop = pyatspi.Registry.getDesktop(0)
        for app in children(desktop):
            if app.name.lower() == "tallywick" and app.get_process_id() == self.process.pid:
                return app
        return None

    def command(self, *arguments):
        done = harness.run([str(self.executable), *self.data_args, *arguments], cwd=self.dir,
                           env=self.environment())
        check(done.returncode == 0,
              f"tallywick {' '.join(arguments)} failed ({done.returncode}): {done.stderr}")
        return done.stdout

    def window(self, role, name):
        """The application's top-level window of this role and name, once there."""
        def find():
            found = [w for w in children(self.app)
                     if w.getRole() == role and w.name == name
                     and states(w).contains(pyatspi.STATE_SHOWING)]
            return found[0] if len(found) == 1 else None
        return wait_until(f"no {pyatspi.Role(role)} named {name!r} is shown", find)

    def main_window(self):
        return self.window(pyatspi.ROLE_FRAME, "Tallywick")

    def stop(self):
        if self.process.poll() is None:
            try:
                self.command("--quit")
                self.process.wait(timeout=10)
            except (StepFailed, subprocess.TimeoutExpired):
                self.process.kill()
                self.process.wait()


def walk(read, what, timeout=10.0):
    """What read() finds in the tree, read again when an object went away under it: the
    Save-As window's views fill in while the file system is read."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            return read()
        except GLib.GError as error:
            if time.monotonic() > deadline:
                raise StepFailed(f"{what} kept changing while read: {error}") from None
            time.sleep(0.1)


def control(window, role, name):
    found = walk(lambda: [d for d in descendants(window) if d.getRole() == role and d.name == name],
                 f"the {pyatspi.Role(role)} {name!r}")
    check(len(found) == 1, f"{len(found)} controls are a {pyatspi.Role(role)} named {name!r}: "
          f"{[describe(d) for d in found]}")
    return found[0]


def press(window, name):
    button = control(window, pyatspi.ROLE_PUSH_BUTTON, name)
    action = button.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    check("Press" in names, f"the button {name!r} offers the actions {names}, not Press")
    check(action.doAction(names.index("Press")), f"pressing {name!r} through AT-SPI failed")


def controls(accessible):
    """The controls under accessible, not the entries of a list, a tree or a combo box: an
    entry is named by what it holds (a file, a directory, a drive)."""
    for child in children(accessible):
        if child.getRole() in ITEM_ROLES:
            continue
        yield child
        if child.getRole() != pyatspi.ROLE_COMBO_BOX:
            yield from controls(child)


def expect_clear_names(window, what, at_least):
    """Every reachable control of the window has a name of its own."""
    reachable = walk(lambda: [(d, d.name) for d in controls(window) if is_reachable(d)],
                     f"the controls of {what}")
    described = [f"{d.getRoleName()} {name!r}" for d, name in reachable]
    check(len(reachable) >= at_least,
          f"{what} has only {len(reachable)} controls that take focus, not {at_least} or more")
    names = [name for _, name in reachable]
    unnamed = [d for d, name in zip(described, names) if not name.strip()]
    check(not unnamed, f"{what} has controls without a name: {unnamed}")
    shared = sorted({n for n in names if names.count(n) > 1})
    check(not shared, f"in {what} several controls share the names {shared}: {described}")
    return names


# --- the cases ---------------------------------------------------------------------


def every_window_names_its_controls(program):
    # 1. The main window is a frame named by its caption, not a filler.
    main = program.main_window()
    names = expect_clear_names(main, "the main window", 2 + 10 * len(TITLES) + 7)
    for title in TITLES:
        for what in ("hours", "minutes", "seconds", "start time", "stop time"):
            check(f"{title}: {what}" in names, f"no control is named {title}: {what}")
        for button in ("Start Timer", "Reset", "Delete", "Note"):
            check(f"{button}: {title}" in names, f"no control is named {button}: {title}")

    # 2. A row's status reads as text, with its timer.
    status = control(main, pyatspi.ROLE_LABEL, "Report: Disenabled")
    check(not states(status).contains(pyatspi.STATE_FOCUSABLE), "the status label takes focus")

    # 3. The commands tell their shortcuts, which leave the captions alone.
    for caption, keys in (("Save Timers", "Ctrl+S"), ("Save Timers As...", "Ctrl+Shift+S"),
                          ("Report...", "Ctrl+R"), ("Print Me", "Ctrl+P"), ("Hide", "Ctrl+H"),
                          ("Close", "Ctrl+Q")):
        action = control(main, pyatspi.ROLE_PUSH_BUTTON, caption).queryAction()
        binding = action.getKeyBinding(0)
        check(keys.lower() in binding.lower().replace("<control>", "ctrl+")
              .replace("<shift>", "shift+"),
              f"the button {caption!r} announces the key binding {binding!r}, not {keys}")

    # 4. The Notes window, opened by a row's Note button, and the Save-As window.
    for button, caption, what, at_least in (("Note: Report", "Timer Notes: Report, row 1",
                                             "the Notes window", 2),
                                            ("Save Timers As...", "Save As", "the Save-As window", 6)):
        press(main, button)
        window = program.window(pyatspi.ROLE_DIALOG, caption)
        expect_clear_names(window, what, at_least)
        press(window, "Close")
        wait_until(f"{what}'s Close did not close it",
                   lambda: not any(w.name == caption for w in children(program.app)))


def mount_point(path):
    path = Path(path).resolve()
    while not os.path.ismount(path):
        path = path.parent
    return str(path)


def save_as_list(program):
    """The Save-As window, opened by its button, and its file list once it has filled in."""
    press(program.main_window(), "Save Timers As...")
    window = program.window(pyatspi.ROLE_DIALOG, "Save As")
    return window, control(window, pyatspi.ROLE_LIST, "Files")


def the_save_as_choosers_say_what_they_hold(program):
    # 1. One item per file of the program's directory (not its folders), in any order,
    # each named by its file and described by its details.
    (program.dir / "0.txt").write_text("N/A\r\n")
    (program.dir / "archive").mkdir()
    window, files = save_as_list(program)
    expected = sorted(p.name for p in program.dir.iterdir()
                      if p.is_file() and not p.name.startswith("."))
    wait_until(f"the file list does not name {expected}",
               lambda: sorted(c.name for c in children(files)) == expected)
    check(fresh(files).childCount == len(expected),
          f"the file list has {files.childCount} children for {len(expected)} files")
    for item in children(files):
        check(item.getRole() == pyatspi.ROLE_LIST_ITEM, f"{describe(item)} is no list item")
        check(re.match(r"\d", item.description or ""),
              f"{describe(item)} is described as {item.description!r}, not by its size")

    # 2. The drive box and the folder tree say what they are and what is chosen. Both are
    # children of the window; the tree's own entries are not walked (they fill in meanwhile).
    def named(name):
        return walk(lambda: [(c.getRole(), c.name) for c in children(window) if c.name == name],
                    f"the Save-As window's controls")
    drive = f"Drive: {mount_point(program.dir)}"
    check(named(drive) == [(pyatspi.ROLE_COMBO_BOX, drive)], f"no combo box is named {drive!r}: "
          f"{walk(lambda: [describe(c) for c in children(window)], 'the controls')}")
    folder = f"Folder: {program.dir}"
    check(len(named(folder)) == 1, f"no control is named {folder!r}: "
          f"{walk(lambda: [describe(c) for c in children(window)], 'the controls')}")

    # 3. An empty folder lists nothing, and Qt does not complain of an invalid index.
    empty = program.root / "empty"
    empty.mkdir()
    other = Program(program.executable, program.root / "empty-folder", [], data_dir=empty)
    try:
        _, files = save_as_list(other)
        time.sleep(1)  # the directory is read in the background; nothing is to arrive
        check(fresh(files).childCount == 0,
              f"the empty folder's list has {files.childCount} children")
    finally:
        other.stop()
    log = (other.logs / "tallywick.log").read_text(errors="replace")
    check("Invalid index" not in log, f"Qt complained about the file list:\n{log}")


def start_a_timer_by_its_action(program):
    main = program.main_window()
    press(main, "Start Timer: Report")

    # 1. The button and the status say so, and the seconds count.
    wait_until("the run button did not turn into Stop Timer",
               lambda: [d for d in descendants(main) if d.name == "Stop Timer: Report"])
    control(main, pyatspi.ROLE_LABEL, "Report: Enabled")
    seconds = control(main, pyatspi.ROLE_TEXT, "Report: seconds")
    wait_until("the timer's seconds did not count", lambda: int(text_of(seconds)) >= 2)
    listed = program.command("--list")
    check(re.search(r"^0\s+Report\s+\S+\s+counting", listed, re.M),
          f"--list does not show Report counting:\n{listed}")
    check(re.search(r"^1\s+Email\s+\S+\s+not counting", listed, re.M),
          f"--list does not show Email not counting:\n{listed}")

    # 2. A title typed through AT-SPI renames the controls of its row.
    title = control(main, pyatspi.ROLE_TEXT, "Row 1: Timer Title")
    check(fresh(title).queryEditableText().setTextContents("Weekly"),
          "the title box refused its new text")
    wait_until("the row's controls were not renamed after the title",
               lambda: {"Weekly: hours", "Stop Timer: Weekly", "Note: Weekly"}
               <= {d.name for d in descendants(main)})
    expect_clear_names(main, "the main window after the new title", 2 + 10 * len(TITLES) + 7)

    # 3. Close saves the new title.
    program.command("--quit")
    check(program.process.wait(timeout=10) == 0, "the program did not end well on --quit")
    saved = (program.dir / "Tallywick.txt").read_bytes()
    check(saved.startswith(b"Weekly||"), f"the timers file starts {saved[:40]!r}")


def history_line(day, kind, start, seconds, title, slot=0):
    """A line of the history as the program writes it, at UTC+01:00."""
    stop = start + datetime.timedelta(seconds=max(seconds, 0))
    stamp = "%Y-%m-%dT%H:%M:%S+01:00"
    return (f"{day.isoformat()},{kind},{start.strftime(stamp)},{stop.strftime(stamp)},"
            f"{seconds},{title},{slot}\n")


def spoken_seconds(text):
    """The seconds of "1 hour 5 minutes", "minus 10 minutes" or "no time"."""
    if text == "no time":
        return 0
    sign = -1 if text.startswith("minus ") else 1
    units = {"hour": 3600, "minute": 60, "second": 1}
    parts = re.findall(r"(\d+) (hour|minute|second)s?", text)
    check(parts, f"{text!r} is no time")
    return sign * sum(int(n) * units[u] for n, u in parts)


def the_report_window_reads_as_the_report(program):
    # 1. This week's history (the locale's weeks start on Monday), around its edges.
    today = datetime.date.today()
    monday = today - datetime.timedelta(days=today.weekday())
    at = lambda day, h, m: datetime.datetime.combine(day, datetime.time(h, m))  # noqa: E731
    tuesday = monday + datetime.timedelta(days=1)
    sunday_before = monday - datetime.timedelta(days=1)
    lines = [
        "date,kind,start,stop,seconds,title,slot\n",
        history_line(sunday_before, "run", at(sunday_before, 23, 50), 1200, "Report"),
        history_line(monday, "run", at(monday, 9, 0), 3900, "Report"),
        history_line(monday, "run", at(monday, 23, 30), 2700, "Email", 1),
        history_line(tuesday, "run", at(tuesday, 9, 0), 1800, "Report"),
        history_line(tuesday, "correction", at(tuesday, 10, 0), -600, "Report"),
        history_line(tuesday, "run", at(tuesday, 14, 0), 600, "", 2),
    ]
    (program.dir / "Tallywick.history.csv").write_text("".join(lines))
    expected = json.loads(program.command("--report", "--format", "json"))
    check(expected["from"] == monday.isoformat(), f"--report covers {expected['from']} on")

    # 2. The window and its table.
    press(program.main_window(), "Report...")
    window = program.window(pyatspi.ROLE_FRAME, "Report - Tallywick")
    table = control(window, pyatspi.ROLE_TABLE, "Report")
    grid = fresh(table).queryTable()
    rows, columns = grid.nRows, grid.nColumns
    check(columns == 8, f"the week's table has {columns} columns, not 7 days and a total")

    # 3. Each cell by its headers, against the report's rows.
    times = {(r["title"] or "(untitled)", r["day"]): r["seconds"] for r in expected["rows"]}
    seen = set()
    for row in range(rows - 1):
        title = grid.getRowHeader(row).name
        for column in range(columns - 1):
            day = monday + datetime.timedelta(days=column)
            cell = grid.getAccessibleAt(row, column)
            heading = grid.getColumnHeader(column).name
            check(heading.startswith(day.strftime("%A")),
                  f"column {column} is headed {heading!r}, not {day.strftime('%A')}")
            name = cell.name
            prefix = f"{title}, {heading}: "
            check(name.startswith(prefix), f"the cell is named {name!r}, not {prefix}...")
            seconds = spoken_seconds(name[len(prefix):])
            check(seconds == times.get((title, day.isoformat()), 0),
                  f"{name!r} says {seconds} s where --report says "
                  f"{times.get((title, day.isoformat()), 0)} s")
            if (title, day.isoformat()) in times:
                seen.add((title, day.isoformat()))
    check(seen == set(times), f"the table lacks {set(times) - seen}")
    total = grid.getAccessibleAt(rows - 1, columns - 1).name
    check(spoken_seconds(total.split(": ", 1)[1]) == expected["total"]["seconds"],
          f"the total cell says {total!r}, --report {expected['total']['seconds']} s")


CASES = [
    ("every window names its controls", every_window_names_its_controls),
    ("the save-as choosers say what they hold", the_save_as_choosers_say_what_they_hold),
    ("start a timer by its action", start_a_timer_by_its_action),
    ("the report window reads as the report", the_report_window_reads_as_the_report),
]


# --- the private bus and display ---------------------------------------------------


def start_accessibility_bus(log):
    launcher = harness.start_accessibility_bus(log)
    global pyatspi
    import pyatspi as imported  # noqa: E402  reads the bus the launcher announces
    pyatspi = imported
    ITEM_ROLES.update({pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_TREE_ITEM})
    wait_until("the accessibility registry did not answer",
               lambda: pyatspi.Registry.getDesktop(0) is not None)
    return launcher


def main():
    args = harness.argument_parser(__doc__).parse_args()

    harness.exit_if_missing(harness.missing_tools(TOOLS) +
                            ([BUS_LAUNCHER] if not os.access(BUS_LAUNCHER, os.X_OK) else []))
    harness.exit_without_program(args.program)
    harness.run_on_private_bus(PRIVATE_BUS_MARK)

    root = Path(tempfile.mkdtemp(prefix="tallywick-a11y-"))
    xvfb, os.environ["DISPLAY"] = harness.start_display(open(root / "xvfb.log", "w"))
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    launcher = None
    failed = []
    try:
        launcher = start_accessibility_bus(open(root / "at-spi.log", "w"))
        failed = harness.run_cases(CASES, lambda _, case_root: Program(args.program, case_root,
                                                                     TITLES), root)
    finally:
        if launcher:
            stop(launcher)
        stop(xvfb)
        harness.clean_up(root, failed, args.keep, "the programs' files and logs")
    harness.exit_with_cases(failed, CASES)


if __name__ == "__main__":
    main()
