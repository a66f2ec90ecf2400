#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""The real Tallywick under a Wayland compositor, driven by its command line.

The script starts itself under dbus-run-session (a private session bus, with no tray on it),
then a headless weston with a runtime directory of its own, and the accessibility bus. A
copy of the built executable runs in a fresh directory with QT_QPA_PLATFORM=wayland and no
X display, and writes the Wayland requests it makes to a log (WAYLAND_DEBUG=client). What
the compositor was asked is read from that log; what it shows, from weston's screenshots.
The control commands (--start, --list, --save, --hide, --show, --quit) drive the board; the
Note and Save Timers As... buttons, which no command reaches, are pressed through the
accessibility interface, as a screen reader would press them: a headless weston has no
input devices, and xdotool does nothing on Wayland.

Steps of the one case, each on the state the one before left:
  1. the window is mapped with the main window's fixed size (minimum = maximum)
  2. --start adds and starts a timer that --list --format json shows counting
  3. --save writes it to the timers file; a screenshot of the board is kept
  4. with no tray, --hide saves and the window stays on screen; --show answers
  5. the Notes and Save-As windows are opened as transient children of the main window
  6. --quit closes the board with its save, the Save-As window stays and the program runs
     until that window is closed

Needs Debian's weston, qt6-wayland, dbus-daemon, at-spi2-core, python3-pyatspi and
imagemagick; run it with the system /usr/bin/python3, which sees pyatspi.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import traceback
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "support"))
sys.path.insert(0, str(HERE.parent / "system"))
import harness  # noqa: E402  what the scripts around the program share
import story  # noqa: E402  the layout table and the screenshot reader
from harness import BUS_LAUNCHER, StepFailed, check, stop  # noqa: E402
from story import Shot  # noqa: E402

PRIVATE_BUS_MARK = "TALLYWICK_WAYLAND_PRIVATE_BUS"
TOOLS = ["dbus-run-session", "weston", "weston-screenshooter", "convert"]
SOCKET_NAME = "wayland-tallywick"
SCREEN = (1280, 800)
# The colour of the window's background, which fills most of the board.
WINDOW_COLOUR = (239, 239, 239)
# Qt draws the frame itself on weston: a title bar and a thin border around the content.
FRAME_AT_MOST = (16, 48)
# How long a step that must not change the window is given to change it anyway. The
# program carries out a command before it replies, so a change would come long before.
NOT_CHANGED_GRACE = 1.0
TITLE = "Report"


def wait_until(what, probe):
    # An accessible object can go away while it is read (a window closing): that read found
    # nothing, and the next one looks again.
    from gi.repository import GLib
    return harness.wait_until(what, probe, timeout=10.0, interval=0.05,
                              retried=(GLib.GError,))


# --- what the program asked the compositor -------------------------------------------


class Toplevel:
    """One xdg_toplevel, known by its place in the order the client made them: the same
    toplevel is equal in every later reading of the log."""

    def __init__(self, index):
        self.index = index
        self.title = None
        self.parent = None
        self.min_size = self.max_size = None
        self.minimised = False
        self.destroyed = False

    def __eq__(self, other):
        return isinstance(other, Toplevel) and other.index == self.index

    def __repr__(self):
        parent = self.parent.title if self.parent else None
        return (f"<toplevel {self.title!r} parent={parent!r} min={self.min_size} "
                f"max={self.max_size} minimised={self.minimised} destroyed={self.destroyed}>")


REQUEST = re.compile(r"-> (\w+)@(\d+)\.(\w+)\((.*)\)\s*$")


def toplevels(log_text):
    """Every xdg_toplevel the client made, in order, with what it asked for each. Object
    ids are reused once destroyed, so each id names the latest toplevel made with it."""
    made, current = [], {}
    for line in log_text.splitlines():
        match = REQUEST.search(line)
        if not match:
            continue
        interface, object_id, request, arguments = match.groups()
        if interface == "xdg_surface" and request == "get_toplevel":
            new_id = re.search(r"xdg_toplevel@(\d+)", arguments).group(1)
            current[new_id] = Toplevel(len(made))
            made.append(current[new_id])
            continue
        if interface != "xdg_toplevel" or object_id not in current:
            continue
        toplevel = current[object_id]
        if request == "set_title":
            toplevel.title = json.loads(arguments)
        elif request == "set_parent":
            parent = re.search(r"xdg_toplevel@(\d+)", arguments)
            toplevel.parent = current.get(parent.group(1)) if parent else None
        elif request in ("set_min_size", "set_max_size"):
            setattr(toplevel, request[4:], tuple(int(n) for n in arguments.split(",")))
        elif request == "set_minimized":
            toplevel.minimised = True
        elif request == "destroy":
            toplevel.destroyed = True
            del current[object_id]
    return made


# --- pressing buttons through the accessibility interface ----------------------------


def press(window_title, button_name):
    """Presses the first showing push button named button_name in the program's window
    titled window_title, as a screen reader's user would."""
    import pyatspi

    def showing(accessible):
        return accessible.getState().contains(pyatspi.STATE_SHOWING)

    def find(accessible):
        for child in accessible:
            if child is None:
                continue
            if (child.getRoleName() == "push button" and child.name == button_name
                    and showing(child)):
                return child
            found = find(child)
            if found:
                return found
        return None

    for application in pyatspi.Registry.getDesktop(0):
        if application is None or application.name != "Tallywick":
            continue
        for window in application:
            if window is not None and window.name == window_title and showing(window):
                button = find(window)
                if button:
                    button.queryAction().doAction(0)
                    return True
    return False


# --- the compositor and the program --------------------------------------------------


class Compositor:
    def __init__(self, root):
        self.runtime = root / "runtime"
        self.runtime.mkdir(mode=0o700)
        self.log = root / "weston.log"
        # --debug lets any client take screenshots; the pixman renderer draws what the
        # screenshots read.
        self.process = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", f"--socket={SOCKET_NAME}",
             f"--width={SCREEN[0]}", f"--height={SCREEN[1]}", "--use-pixman", "--debug",
             "--idle-time=0"],
            env=self.environment(dict(os.environ)), stdout=subprocess.DEVNULL,
            stderr=open(self.log, "w"))
        def ready():
            check(self.process.poll() is None, f"weston ended: {self.log.read_text()}")
            return (self.runtime / SOCKET_NAME).exists()

        wait_until("weston did not open its socket", ready)

    def environment(self, env):
        env = {k: v for k, v in env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(XDG_RUNTIME_DIR=str(self.runtime), WAYLAND_DISPLAY=SOCKET_NAME)
        return env

    def screenshot(self, directory):
        """The whole output, through weston's screenshooter; the PNG file and its pixels."""
        directory.mkdir(parents=True)
        result = subprocess.run(["weston-screenshooter"], cwd=directory, capture_output=True,
                                text=True, timeout=20, env=self.environment(dict(os.environ)))
        shots = sorted(directory.glob("*.png"))
        check(result.returncode == 0 and len(shots) == 1,
              f"weston-screenshooter failed ({result.returncode}): {result.stderr}")
        ppm = subprocess.run(["convert", str(shots[0]), "-depth", "8", "ppm:-"],
                             capture_output=True, timeout=20)
        check(ppm.returncode == 0, f"convert could not read {shots[0]}")
        return shots[0], Shot(ppm.stdout)

    def stop(self):
        stop(self.process)


class Board:
    """A copy of the program in a directory of its own, on the compositor."""

    def __init__(self, program, compositor, root):
        self.compositor = compositor
        self.program_dir = root / "program"
        self.logs = root / "logs"
        self.home = root / "home"
        for d in (self.program_dir, self.logs, self.home):
            d.mkdir(parents=True)
        harness.copy_program(program, self.program_dir)
        self.timers_file = self.program_dir / "Tallywick.txt"
        self.protocol_log = self.logs / "tallywick.log"
        self.process = None

    def environment(self):
        env = harness.program_environment(self.home, QT_QPA_PLATFORM="wayland",
                                          QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        if "ASAN_OPTIONS" in env:
            # Under the sanitizers: full stacks of allocations made in libraries built
            # without frame pointers (Mesa's), which the leak suppressions name.
            env["ASAN_OPTIONS"] += ":fast_unwind_on_malloc=0"
        return self.compositor.environment(env)

    def start(self):
        env = dict(self.environment(), WAYLAND_DEBUG="client")
        self.process = subprocess.Popen(
            [str(self.program_dir / "tallywick")], cwd=self.program_dir, env=env,
            stdout=subprocess.DEVNULL, stderr=open(self.protocol_log, "w"))

    def command(self, *arguments):
        """Runs one control command; its exit code and standard output."""
        result = harness.run([str(self.program_dir / "tallywick"), *arguments],
                             cwd=self.program_dir, env=self.environment())
        return result.returncode, result.stdout, result.stderr

    def expect_done(self, *arguments):
        code, out, err = self.command(*arguments)
        check(code == 0, f"{' '.join(arguments)} ended with {code}: {err.strip()}")
        return out

    def alive(self):
        code = self.process.poll()
        check(code is None, f"the program ended with exit code {code}")
        return True

    def toplevels(self):
        return toplevels(self.protocol_log.read_text(errors="replace"))

    def live(self, title):
        """The program's toplevels with that title that still exist."""
        return [t for t in self.toplevels() if t.title == title and not t.destroyed]

    def now(self, toplevel):
        """The toplevel as the log tells of it now."""
        return self.toplevels()[toplevel.index]

    def main_window(self):
        return wait_until("no main window was mapped",
                          lambda: self.alive() and self.live("Tallywick"))[-1]

    def timer(self):
        entries = json.loads(self.expect_done("--list", "--format", "json"))
        check(len(entries) == 1 and entries[0]["title"] == TITLE,
              f"--list shows {entries}, not the one timer {TITLE!r}")
        return entries[0]

    def stop(self):
        if self.process:
            stop(self.process)


def seconds(time_text):
    hours, minutes, secs = (int(n) for n in time_text.split(":"))
    return hours * 3600 + minutes * 60 + secs


def board_on_screen(shot):
    """The rectangle the board takes on a screenshot: the bounding box of the window's
    background colour, which nothing else on weston's desktop has."""
    xs, ys = [], []
    for y in range(shot.height):
        row = shot.pixels[y * shot.width * 3:(y + 1) * shot.width * 3]
        for x in range(shot.width):
            if tuple(row[x * 3:x * 3 + 3]) == WINDOW_COLOUR:
                xs.append(x)
                ys.append(y)
    if not xs:
        return None
    return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


def check_board_shown(shot, when):
    check((shot.width, shot.height) == SCREEN,
          f"{when}, the screenshot is {shot.width}x{shot.height}, not {SCREEN}")
    found = board_on_screen(shot)
    check(found, f"{when}, the board is not on the screen")
    x, y, width, height = found
    check(all(0 <= found[i + 2] - story.MAIN_SIZE[i] <= FRAME_AT_MOST[i] for i in (0, 1)),
          f"{when}, the window on the screen is {width}x{height}, not the board's "
          f"{story.MAIN_SIZE} in its frame")
    shown = shot.colours(x, y, width, height)
    check(shown[WINDOW_COLOUR] > width * height // 2 and len(shown) > 16,
          f"{when}, the board's rectangle does not look like the board: {shown.most_common(4)}")
    return found


# --- the case ------------------------------------------------------------------------


def board_under_the_compositor(board, shots, keep_shot):
    board.start()

    # 1. Mapped, at the fixed size: the compositor is told it may not resize the board.
    main = board.main_window()
    wait_until("the control socket did not open", lambda: board.alive() and
               (board.program_dir / ".Tallywick.socket").exists())
    check(main.min_size == main.max_size == story.MAIN_SIZE,
          f"the main window asked for sizes {main.min_size} to {main.max_size}, "
          f"not the fixed {story.MAIN_SIZE}")
    check(main.parent is None, "the main window has a parent")

    # 2. A timer started from the command line counts.
    check(json.loads(board.expect_done("--list", "--format", "json")) == [],
          "a new board lists timers")
    board.expect_done("--start", TITLE)
    first = board.timer()
    check(first["counting"] is True, f"--start left the timer stopped: {first}")
    later = wait_until("the timer did not count two seconds",
                       lambda: seconds(board.timer()["time"]) >= seconds(first["time"]) + 2
                       and board.timer())
    check(later["counting"] is True, f"the timer stopped by itself: {later}")

    # 3. Saved, and seen.
    check(not board.timers_file.exists(), "the timers file exists before any save")
    board.expect_done("--save")
    check(board.timers_file.exists(), "--save wrote no timers file")
    saved = board.timers_file.read_bytes().decode("utf-8").split("\r\n")[0]
    check(saved.startswith(TITLE + "||"), f"the saved first line is {saved!r}")
    png, shot = board.compositor.screenshot(shots / "board")
    check_board_shown(shot, "with a timer running")
    if keep_shot:
        shutil.copy2(png, keep_shot)
        print(f"screenshot of the board: {keep_shot}", flush=True)

    # 4. No tray here: Hide saves and keeps the window on screen, and Show answers.
    board.timers_file.unlink()
    board.expect_done("--hide")
    check(board.timers_file.exists(), "--hide did not save the timers")
    time.sleep(NOT_CHANGED_GRACE)
    kept = board.now(main)
    check(not kept.destroyed and not kept.minimised and board.live("Tallywick") == [main],
          f"with no tray, --hide took the window away: {board.toplevels()}")
    _, shot = board.compositor.screenshot(shots / "after-hide")
    check_board_shown(shot, "after --hide with no tray")
    board.expect_done("--show")
    time.sleep(NOT_CHANGED_GRACE)
    check(board.live("Tallywick") == [main], f"--show remapped the window: {board.toplevels()}")

    # 5. The side windows, as transient children of the main window.
    for button, title in ((f"Note: {TITLE}", "Timer Notes"), ("Save Timers As...", "Save As")):
        wait_until(f"no showing {button!r} button to press", lambda: press("Tallywick", button))
        side = wait_until(f"{button} did not open the {title} window",
                          lambda: board.alive() and board.live(title))[-1]
        check(side.parent == main,
              f"the {title} window's parent is {side.parent}, not the main window {main}")

    # 6. Quit: Close with its save; the Save-As window outlives the main window.
    board.timers_file.unlink()
    board.expect_done("--quit")
    check(board.timers_file.exists(), "--quit did not save the timers")
    wait_until("--quit did not close the main window", lambda: board.now(main).destroyed)
    time.sleep(NOT_CHANGED_GRACE)
    check(board.process.poll() is None, "the program ended although the Save-As window is open")
    check(board.live("Save As"), "the Save-As window closed with the main window")
    wait_until("no Close button in the Save-As window", lambda: press("Save As", "Close"))
    try:
        code = board.process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        raise StepFailed("closing the Save-As window did not end the program") from None
    check(code == 0, f"the program ended with exit code {code}")
    check(not board.live("Save As"), "the Save-As window is still mapped")
    code, _, err = board.command("--show")
    check(code == 1 and err.strip(), f"--show with no board running ended with {code}: {err}")


def main():
    parser = harness.argument_parser(__doc__, layout="which prints the windows' sizes",
                                     keep="where to keep the program's logs on failure")
    parser.add_argument("--screenshot", help="where to keep the screenshot of the board")
    args = parser.parse_args()

    harness.exit_if_missing(harness.missing_tools(TOOLS) +
                            ([BUS_LAUNCHER] if not os.access(BUS_LAUNCHER, os.X_OK) else []))
    harness.exit_without_program(args.program)
    harness.run_on_private_bus(PRIVATE_BUS_MARK)
    story.use_layout(args.layout)

    root = Path(tempfile.mkdtemp(prefix="tallywick-wayland-"))
    launcher = harness.start_accessibility_bus(open(root / "a11y.log", "w"))
    compositor = board = None
    failed = False
    try:
        compositor = Compositor(root)
        board = Board(args.program, compositor, root / "board")
        begun = time.monotonic()
        board_under_the_compositor(board, root / "shots", args.screenshot)
        print(f"board under the compositor: passed in {time.monotonic() - begun:.1f} s")
    except StepFailed as error:
        failed = True
        print(f"FAILED: {error}", flush=True)
    except Exception:
        failed = True
        print("FAILED with an error in the test:", flush=True)
        traceback.print_exc()
    finally:
        if board:
            board.stop()
        if compositor:
            compositor.stop()
        stop(launcher)
        harness.clean_up(root, failed, args.keep, "the program's files, logs and screenshots")
    if failed:
        sys.exit(1)
    print("PASS")


if __name__ == "__main__":
    main()
