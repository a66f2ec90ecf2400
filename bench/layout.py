"""Every place on the screen the bench relies on: where the controls of the main window are,
how big a tray icon and a main window are, where the tray host sits.

The program is to report its controls' geometry itself (a small tool printing it as JSON).
main_window() is the one place to read that report: return the same MainWindow from it and
nothing else in the bench changes. Until then it returns the figures below, taken from the
main window's layout, which is given in twips (1 pixel = 15 twips).
"""

import functools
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
    note: tuple = (632 + 16, 88 + 12)  # the Note button of slot 0

    def start_timer_of(self, slot):
        return (self.start_timer[0], self.start_timer[1] + self.row_pitch * slot)


@functools.lru_cache(maxsize=None)
def main_window():
    """The main window's controls. Wire the program's own geometry report here."""
    return MainWindow(
        start_timer=(472 + 32, 88 + 12),  # left + half the width, top + half the height
        row_pitch=32,
        save_timers=(456 + 36, 416 + 12),
        hide=(536 + 28, 416 + 12),
    )
