# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""Every place on the screen the bench relies on: where the controls of the main window are,
how big a tray icon and a main window are, where the tray host sits.

The controls' places come from the program itself: print_layout prints the windows' layout
table as JSON, and main_window() reads it (Tools tells read() where print_layout is).
"""

import functools
import json
import subprocess
from dataclasses import dataclass

# The virtual display every measurement runs on.
SCREEN = (1280, 800)

# The tray host: trayer's panel at the top right of the screen.
TRAY_PANEL = {"edge": "top", "align": "right", "width": 200, "height": 32}

# A window of the program narrower than this is its tray icon, not a window.
TRAY_ICON_MAX_WIDTH = 100

# bench_launch waits for the first top-level window at least this big: the main window, not a
# tray icon or a tooltip.
MAIN_WINDOW_MIN_SIZE = (100, 100)


@dataclass(frozen=True)
class MainWindow:
    """Centres of the main window's buttons, in pixels inside its client area."""

    start_timer: tuple  # the Start Timer button of slot 0
    row_pitch: int  # the rows' distance: slot i's button is i rows lower
    save_timers: tuple
    hide: tuple
    note: tuple  # the Note button of slot 0

    def start_timer_of(self, slot):
        return (self.start_timer[0], self.start_timer[1] + self.row_pitch * slot)


_print_layout = None


def read(print_layout):
    """Where main_window() reads the layout from: the print_layout program of a build."""
    global _print_layout
    _print_layout = print_layout
    main_window.cache_clear()


@functools.lru_cache(maxsize=None)
def main_window():
    """The main window's controls, from the layout table print_layout prints."""
    if _print_layout is None:
        raise RuntimeError("layout.read() was not called")
    table = json.loads(subprocess.run([_print_layout], capture_output=True, text=True,
                                      check=True).stdout)
    centre = lambda control: tuple(control["centre"])
    row, main = table["row"], table["main"]["controls"]
    first = row["first"]["pixels"]
    in_first_row = lambda name: tuple(first[i] + row["controls"][name]["centre"][i]
                                      for i in range(2))
    return MainWindow(
        start_timer=in_first_row("startStopButton"),
        row_pitch=row["pitch"]["pixels"],
        save_timers=centre(main["saveButton"]),
        hide=centre(main["hideButton"]),
        note=in_first_row("noteButton"),
    )
