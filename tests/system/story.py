#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""Drives the real Tallywick as a user would and checks what a user can see or find.

The program is a copy of the built executable in a fresh directory, so its timers file
and notes land there; it runs with a temporary home (settings), the C locale and a CUPS
server of its own whose default queue writes PDF files. It is driven only through real X
input (xdotool) and judged only by its windows, screenshots and files.

It runs on an X display with a tray host of its own, never on the one it was started from
(started by hand, it starts itself again through tests/support/run_isolated.py). Printing
needs root
(cupsd runs the cups-pdf backend only as root) and is reported as not checked otherwise.

On failure it names the step and keeps screenshots and the program's files in the folder
it prints.
"""

import collections
import configparser
import datetime
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import traceback
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "support"))
import harness  # noqa: E402
from harness import (  # noqa: E402  what the scripts around the program share
    EMPTY_LINE, StepFailed, argument_parser, check, copy_program, exit_if_missing,
    exit_without_program, keep_files, missing_tools, program_environment, run, stop, wait_until)

TOOLS = ["xdotool", "xwininfo", "import", "pdfinfo", "pdftoppm"]
PRINT_TOOLS = ["/usr/sbin/cupsd", "lpadmin", "lpstat"]
CUPS_PDF_CONFIG_DIR = Path("/etc/cups")  # cups-pdf reads its per-queue files only here

# Client sizes and control places in pixels, set by use_layout() from the program's own
# layout table (print_layout prints it as JSON).
MAIN_SIZE = NOTES_SIZE = SAVE_AS_SIZE = None
TITLE_BOX = ADD_TIMER = None  # centres
CHECK_AUTO_RESET = CHECK_ASK_FIRST = None  # top-left of each check box
PRINT_ME = SAVE_TIMERS_AS = SAVE_TIMERS = HIDE = CLOSE = REPORT = None  # centres
ROW_TOP = ROW_PITCH = ROW_HEIGHT = None
START_STOP_X = RESET_X = NOTE_X = None  # button centres in a row
BUTTON_ROW_Y = None
START_STOP_BUTTON = None  # in a row
ROWS_AREA = None  # between the two lines around the rows
NOTE_TEXT = NOTE_CLOSE = SAVE_AS_SAVE = None  # centres


def use_layout(layout_program):
    """Reads the windows' layout from print_layout and sets the places above."""
    global MAIN_SIZE, NOTES_SIZE, SAVE_AS_SIZE, TITLE_BOX, ADD_TIMER, CHECK_AUTO_RESET
    global CHECK_ASK_FIRST, PRINT_ME, SAVE_TIMERS_AS, SAVE_TIMERS, HIDE, CLOSE, REPORT
    global ROW_TOP, ROW_PITCH, ROW_HEIGHT, START_STOP_X, RESET_X, NOTE_X, BUTTON_ROW_Y
    global START_STOP_BUTTON, ROWS_AREA, NOTE_TEXT, NOTE_CLOSE, SAVE_AS_SAVE
    printed = subprocess.run([layout_program], capture_output=True, text=True, timeout=20,
                             check=True)
    layout = json.loads(printed.stdout)
    main, row, notes, save_as = (layout[k] for k in ("main", "row", "notes", "saveAs"))

    def centre(window, name):
        return tuple(window["controls"][name]["centre"])

    def pixels(window, name):
        return tuple(window["controls"][name]["pixels"])

    MAIN_SIZE = tuple(main["size"])
    NOTES_SIZE = tuple(notes["size"])
    SAVE_AS_SIZE = tuple(save_as["size"])
    TITLE_BOX = centre(main, "titleBox")
    ADD_TIMER = centre(main, "addTimerButton")
    CHECK_AUTO_RESET = pixels(main, "autoResetBox")[:2]
    CHECK_ASK_FIRST = pixels(main, "askToResetNoteBox")[:2]
    PRINT_ME = centre(main, "printButton")
    REPORT = centre(main, "reportButton")
    SAVE_TIMERS_AS = centre(main, "saveAsButton")
    SAVE_TIMERS = centre(main, "saveButton")
    HIDE = centre(main, "hideButton")
    CLOSE = centre(main, "closeButton")
    first_row = row["first"]["pixels"]
    ROW_TOP, ROW_HEIGHT = first_row[1], first_row[3]
    ROW_PITCH = row["pitch"]["pixels"]
    START_STOP_X, BUTTON_ROW_Y = centre(row, "startStopButton")
    RESET_X = centre(row, "resetButton")[0]
    NOTE_X = centre(row, "noteButton")[0]
    START_STOP_BUTTON = pixels(row, "startStopButton")
    # Inside the lines above and below the rows, a pixel clear of each.
    top = pixels(main, "headingsBottomLine")[1] + 2
    bottom = pixels(main, "optionsLine")[1] - 2
    ROWS_AREA = (0, top, MAIN_SIZE[0], bottom - top)
    NOTE_TEXT = centre(notes, "noteBox")
    NOTE_CLOSE = centre(notes, "closeButton")
    SAVE_AS_SAVE = centre(save_as, "saveButton")


MONTHS = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()
WEEKDAYS = "Monday Tuesday Wednesday Thursday Friday Saturday Sunday".split()


def short_date(day):
    return f"{day.day} {MONTHS[day.month - 1]} {day.year}"


def time_of_day_between(text, earliest, latest, what):
    """Checks that text is a time of day (HH:MM:SS) taken between the two moments."""
    match = re.fullmatch(r"(\d\d):(\d\d):(\d\d)", text)
    check(match, f"{what} is {text!r}, not a time of day")
    h, m, s = map(int, match.groups())
    for day in {earliest.date(), latest.date()}:
        moment = datetime.datetime.combine(day, datetime.time(h, m, s))
        if earliest - datetime.timedelta(seconds=1.5) <= moment <= latest + datetime.timedelta(
            seconds=1.5
        ):
            return
    raise StepFailed(
        f"{what} is {text}, not between {earliest:%H:%M:%S} and {latest:%H:%M:%S}"
    )


def elapsed_seconds(fields):
    return int(fields[1]) * 3600 + int(fields[2]) * 60 + int(fields[3])


# --- screenshots -------------------------------------------------------------------


class Shot:
    """One screenshot of the whole screen."""

    def __init__(self, data):
        magic, size, maxval, pixels = data.split(b"\n", 3)
        check(magic == b"P6" and maxval == b"255", "import did not give an 8-bit PPM")
        self.width, self.height = map(int, size.split())
        self.pixels = pixels

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i : i + 3])

    def region(self, x, y, w, h):
        return [self.pixel(x + dx, y + dy) for dy in range(h) for dx in range(w)]

    def colours(self, x, y, w, h):
        return collections.Counter(self.region(x, y, w, h))

    def save_png(self, path):
        stride = self.width * 3
        raw = b"".join(
            b"\x00" + self.pixels[row * stride : (row + 1) * stride] for row in range(self.height)
        )

        def chunk(kind, body):
            return (
                struct.pack(">I", len(body))
                + kind
                + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
            )

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        Path(path).write_bytes(
            b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 1))
            + chunk(b"IEND", b"")
        )


def screenshot():
    result = subprocess.run(
        ["import", "-window", "root", "-depth", "8", "ppm:-"], capture_output=True, timeout=20
    )
    check(result.returncode == 0, f"import failed: {result.stderr.decode(errors='replace')}")
    return Shot(result.stdout)


def luminance(rgb):
    r, g, b = rgb
    return (299 * r + 587 * g + 114 * b) // 1000


def is_green(rgb):
    r, g, b = rgb
    return g >= 90 and g > r + 40 and g > b + 40


def is_red(rgb):
    r, g, b = rgb
    return r >= 120 and r > g + 50 and r > b + 50


# --- the X side ------------------------------------------------------------------


class Window:
    def __init__(self, wid):
        self.wid = wid
        info = run(["xwininfo", "-id", str(wid)]).stdout

        def number(label):
            match = re.search(label + r":\s+(-?\d+)", info)
            return int(match.group(1)) if match else 0

        self.x, self.y = number("Absolute upper-left X"), number("Absolute upper-left Y")
        self.width, self.height = number("Width"), number("Height")
        self.mapped = "IsViewable" in info

    def __repr__(self):
        return f"window {self.wid} {self.width}x{self.height}+{self.x}+{self.y}"


class Desktop:
    def __init__(self):
        root = run(["xwininfo", "-root"]).stdout
        self.width = int(re.search(r"Width:\s+(\d+)", root).group(1))
        self.height = int(re.search(r"Height:\s+(\d+)", root).group(1))
        self.park = (self.width - 2, self.height - 2)  # a corner no window of ours covers

    @staticmethod
    def top_level_ids():
        tree = run(["xwininfo", "-root", "-children"]).stdout
        return {int(m, 16) for m in re.findall(r"^\s+(0x[0-9a-f]+)", tree, re.MULTILINE)}

    @staticmethod
    def search(*criteria):
        result = run(["xdotool", "search", "--all", *criteria])
        return [int(line) for line in result.stdout.split()]

    def windows(self, pid, name):
        """The program's mapped top-level windows whose caption matches name."""
        tops = self.top_level_ids()
        found = [Window(w) for w in self.search("--onlyvisible", "--pid", str(pid), "--name", name)]
        return [w for w in found if w.wid in tops and w.mapped]

    def tray_icon(self, pid):
        """The program's window embedded by the tray host, if it is shown."""
        tops = self.top_level_ids()
        for wid in self.search("--pid", str(pid)):
            if wid in tops:
                continue
            window = Window(wid)
            if window.mapped and window.width > 4 and window.height > 4:
                return window
        return None

    def click(self, x, y, button=1):
        run(["xdotool", "mousemove", str(x), str(y), "click", str(button)])

    def park_pointer(self):
        run(["xdotool", "mousemove", str(self.park[0]), str(self.park[1])])

    @staticmethod
    def type_text(text):
        run(["xdotool", "type", "--delay", "15", text])

    @staticmethod
    def key(*keys):
        run(["xdotool", "key", "--delay", "15", *keys])


# --- CUPS with a PDF queue ----------------------------------------------------------


class PrintServer:
    """A cupsd of its own whose default queue PDF writes into out_dir."""

    def __init__(self, root, out_dir):
        self.root = root
        self.out_dir = out_dir
        self.socket = root / "cups.sock"
        self.process = None
        self.queue_config = CUPS_PDF_CONFIG_DIR / f"cups-pdf-tallywick-test-{os.getpid()}.conf"

    def env(self, home):
        return dict(os.environ, CUPS_SERVER=str(self.socket), HOME=str(home))

    def start(self, home):
        for sub in ("etc", "spool", "cache", "state", "log", "pdf-spool"):
            (self.root / sub).mkdir(parents=True)
        tmp = self.root / "tmp"
        tmp.mkdir()
        tmp.chmod(0o1777)  # the filters run as lp
        self.out_dir.mkdir()
        (self.root / "etc" / "cupsd.conf").write_text(
            f"Listen {self.socket}\n"
            "LogLevel info\nBrowsing No\nWebInterface No\nDefaultShared No\n"
            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
            "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n"
            "  </Limit>\n</Policy>\n"
        )
        (self.root / "etc" / "cups-files.conf").write_text(
            f"ServerRoot {self.root}/etc\nRequestRoot {self.root}/spool\n"
            f"TempDir {tmp}\nCacheDir {self.root}/cache\nStateDir {self.root}/state\n"
            f"AccessLog {self.root}/log/access_log\nErrorLog {self.root}/log/error_log\n"
            f"PageLog {self.root}/log/page_log\nSystemGroup root\n"
        )
        # The queue's own cups-pdf settings (picked by the device URI) keep its output,
        # spool and log in the test's directory.
        remove_stale_queue_configs()
        self.queue_config.write_text(
            f"Out {self.out_dir}\nAnonDirName {self.out_dir}\n"
            f"Spool {self.root}/pdf-spool\nLog {self.root}/log\nGrp root\n"
        )
        self.process = subprocess.Popen(
            [
                "/usr/sbin/cupsd",
                "-f",
                "-c",
                str(self.root / "etc" / "cupsd.conf"),
                "-s",
                str(self.root / "etc" / "cups-files.conf"),
            ],
            stdout=open(self.root / "log" / "cupsd.out", "w"),
            stderr=subprocess.STDOUT,
        )
        env = self.env(home)
        wait_until(
            "cupsd did not start",
            lambda: self.process.poll() is None
            and run(["lpstat", "-r"], env=env).stdout.startswith("scheduler is running"),
            timeout=15,
            interval=0.1,
        )
        uri = "cups-pdf:/" + self.queue_config.stem[len("cups-pdf-") :]
        for command in (
            ["lpadmin", "-p", "PDF", "-E", "-v", uri, "-m", "lsb/usr/cups-pdf/CUPS-PDF_opt.ppd"],
            ["lpadmin", "-d", "PDF"],
        ):
            result = run(command, env=env)
            check(result.returncode == 0, f"{' '.join(command)} failed: {result.stderr}")
        default = run(["lpstat", "-d"], env=env).stdout
        check("PDF" in default, f"the PDF queue is not the default: {default!r}")

    def stop(self):
        if self.process:
            stop(self.process, grace=10)
        self.queue_config.unlink(missing_ok=True)


def remove_stale_queue_configs():
    """Removes queue settings left by killed runs of this test."""
    for config in CUPS_PDF_CONFIG_DIR.glob("cups-pdf-tallywick-test-*.conf"):
        pid = config.stem.rsplit("-", 1)[-1]
        if pid.isdigit() and not Path(f"/proc/{pid}").exists():
            config.unlink(missing_ok=True)


def read_ppm(path):
    magic, size, maxval, pixels = Path(path).read_bytes().split(b"\n", 3)
    check(magic == b"P6" and maxval == b"255", f"{path} is not an 8-bit PPM")
    width, height = map(int, size.split())
    return width, height, pixels


# --- the story ---------------------------------------------------------------------


class Story:
    def __init__(self, program, root, keep):
        self.program = Path(program)
        self.root = root
        self.keep = Path(keep) if keep else None
        self.program_dir = root / "program"
        self.home = root / "home"
        self.shots = root / "screenshots"
        self.logs = root / "logs"
        self.pdf_dir = root / "pdf"
        self.settings_file = self.home / ".config" / "Tallywick" / "Tallywick.conf"
        self.timers_file = self.program_dir / "Tallywick.txt"
        self.desktop = Desktop()
        self.printer = PrintServer(root / "cups", self.pdf_dir) if os.geteuid() == 0 else None
        self.process = None
        self.runs = 0
        self.main = None
        self.step = "setting up"
        self.notes = []

    # -- environment --

    def prepare(self):
        for d in (self.program_dir, self.home, self.shots, self.logs, self.root / "tmp"):
            d.mkdir(parents=True)
        runtime = self.root / "runtime"
        runtime.mkdir(mode=0o700)
        copy_program(self.program, self.program_dir)
        self.env = program_environment(self.home, runtime, self.root / "tmp",
                                       also_drop=("CUPS_",), QT_QPA_PLATFORM="xcb")
        if self.printer:
            self.printer.start(self.home)
            self.env["CUPS_SERVER"] = str(self.printer.socket)
        else:
            # No server at all: the program must not reach any printer of the machine.
            self.env["CUPS_SERVER"] = str(self.root / "no-cups.sock")
            self.notes.append("printing not checked: a cupsd with cups-pdf needs root")

    def start_program(self):
        self.runs += 1
        log = open(self.logs / f"tallywick-run{self.runs}.log", "w")
        self.process = subprocess.Popen(
            [str(self.program_dir / "tallywick")],
            cwd=self.program_dir,
            env=self.env,
            stdout=log,
            stderr=subprocess.STDOUT,
        )
        windows = wait_until(
            "the main window did not appear",
            lambda: self.process.poll() is None
            and self.desktop.windows(self.process.pid, "^Tallywick$"),
            timeout=10,
        )
        check(len(windows) == 1, f"more than one main window: {windows}")
        self.main = windows[0]
        # Painted: the window no longer shows the black screen behind it.
        wait_until(
            "the main window was not painted",
            lambda: self.client_colours(self.main, 0, 0, *MAIN_SIZE).most_common(1)[0][0]
            != (0, 0, 0),
        )

    def stop_program(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def wait_for_exit(self, what):
        harness.wait_for_exit(self.process, what)

    # -- looking --

    def save_shot(self, name, shot=None):
        shot = shot or screenshot()
        shot.save_png(self.shots / f"{len(list(self.shots.iterdir())):02d}-{name}.png")
        return shot

    def client_colours(self, window, x, y, w, h, shot=None):
        return (shot or screenshot()).colours(window.x + x, window.y + y, w, h)

    def row_shown(self, shot, row):
        colours = shot.colours(
            self.main.x, self.main.y + ROW_TOP + ROW_PITCH * row, MAIN_SIZE[0], ROW_HEIGHT
        )
        return len(colours) > 1

    def rows_shown(self, shot):
        return [row for row in range(10) if self.row_shown(shot, row)]

    def check_box_look(self, shot, box):
        """(checked, enabled) as drawn: a dark mark inside the indicator; an enabled
        indicator is filled with the text-box colour, a disabled one with the window's."""
        x, y = self.main.x + box[0], self.main.y + box[1]
        inside = shot.region(x + 3, y + 4, 8, 8)
        checked = sum(1 for p in inside if luminance(p) < 110) >= 5
        fill = collections.Counter(p for p in inside if luminance(p) >= 110).most_common(1)
        background = shot.colours(x - 4, y, 3, 17).most_common(1)[0][0]
        enabled = bool(fill) and fill[0][0] != background
        return checked, enabled

    def expect_check_boxes(self, auto_reset, ask_first, when):
        shot = screenshot()
        for name, box, expected in (
            ("Auto Reset", CHECK_AUTO_RESET, auto_reset),
            ("Ask To Reset Note", CHECK_ASK_FIRST, ask_first),
        ):
            checked, enabled = self.check_box_look(shot, box)
            look = ("checked" if checked else "unchecked") + " and "
            look += "enabled" if enabled else "disabled"
            check(look == expected, f"{when}, {name} looks {look}, not {expected}")
        return shot

    def find_main_window(self):
        windows = [w for w in self.desktop.windows(self.process.pid, "^Tallywick$")
                   if w.wid == self.main.wid]
        return windows[0] if windows else None

    def other_boxes(self):
        """Message boxes: the program's other top-level windows titled Tallywick."""
        return [
            w
            for w in self.desktop.windows(self.process.pid, "^Tallywick$")
            if w.wid != self.main.wid
        ]

    def expect_no_message_box(self, after):
        boxes = self.other_boxes()
        if boxes:
            self.save_shot("unexpected-message-box")
            raise StepFailed(f"a message box appeared after {after}: {boxes}")

    # -- acting --

    def click_main(self, point):
        self.desktop.click(self.main.x + point[0], self.main.y + point[1])

    def click_row(self, row, x):
        self.click_main((x, ROW_TOP + ROW_PITCH * row + BUTTON_ROW_Y))

    def click_check_box(self, box):
        self.click_main((box[0] + 7, box[1] + 8))
        self.desktop.park_pointer()

    def save_timers(self):
        """Clicks Save Timers and waits for the timers file to be replaced."""
        before = self.timers_file.stat().st_ino if self.timers_file.exists() else None
        clicked = datetime.datetime.now()
        self.click_main(SAVE_TIMERS)
        wait_until(
            "Save Timers did not write the timers file",
            lambda: self.timers_file.exists() and self.timers_file.stat().st_ino != before,
        )
        saved = datetime.datetime.now()
        self.desktop.park_pointer()
        self.expect_no_message_box("Save Timers")
        return self.read_timers(), clicked, saved

    # -- files --

    def read_timers(self, path=None):
        path = path or self.timers_file
        data = path.read_bytes()
        try:
            text = data.decode("utf-8")
        except UnicodeDecodeError as error:
            raise StepFailed(f"{path.name} is not UTF-8: {error}") from None
        check(text.endswith("\r\n"), f"{path.name} does not end with CR LF: {text!r}")
        lines = text[:-2].split("\r\n")
        check(
            len(lines) == 10 and not any("\n" in l or "\r" in l for l in lines),
            f"{path.name} does not hold ten CR LF lines: {text!r}",
        )
        return [line.split("||") for line in lines]

    def read_settings(self):
        check(self.settings_file.exists(), f"no settings file {self.settings_file}")
        parser = configparser.ConfigParser()
        parser.optionxform = str
        parser.read(self.settings_file)
        check(parser.has_section("Settings"), f"no [Settings] in {self.settings_file.name}")
        return dict(parser["Settings"])

    def expect_settings(self, auto_reset, ask_first, when):
        settings = self.read_settings()
        expected = {"AutoReset": auto_reset, "AskFirst": ask_first}
        got = {key: settings.get(key) for key in expected}
        check(got == expected, f"{when}, the settings hold {got}, not {expected}")

    def expect_note(self, slot, content, what):
        path = self.program_dir / f"{slot}.txt"
        try:
            wait_until(what, lambda: path.exists() and path.read_bytes() == content)
        except StepFailed:
            found = path.read_bytes() if path.exists() else "no file"
            raise StepFailed(f"{what}: {path.name} holds {found!r}, not {content!r}") from None

    # -- steps --

    def step1_first_run(self):
        self.start_program()
        d = self.desktop
        expected = ((d.width - MAIN_SIZE[0]) // 2, (d.height - MAIN_SIZE[1]) // 2)
        check(
            (self.main.width, self.main.height) == MAIN_SIZE,
            f"the window is {self.main.width}x{self.main.height}, not 668x444",
        )
        check(
            abs(self.main.x - expected[0]) <= 1 and abs(self.main.y - expected[1]) <= 1,
            f"the window is at {self.main.x},{self.main.y}, not centred at {expected}",
        )
        self.desktop.park_pointer()
        shot = self.expect_check_boxes("unchecked and enabled", "unchecked and enabled",
                                       "at the first start")
        rows = shot.colours(self.main.x + ROWS_AREA[0], self.main.y + ROWS_AREA[1],
                            *ROWS_AREA[2:])
        check(len(rows) == 1, f"the board is not empty: {len(rows)} colours in the row area")
        icon = wait_until("no tray icon: is a tray host running?",
                          lambda: self.desktop.tray_icon(self.process.pid))
        colours = screenshot().region(icon.x, icon.y, icon.width, icon.height)
        check(sum(map(is_green, colours)) < len(colours) // 10,
              "the tray shows the green running icon before any Hide")
        check(not self.timers_file.exists(), "the first start wrote a timers file")
        self.save_shot("first-run", shot)

    def step2_add_start_save(self):
        day_before = datetime.date.today()
        self.click_main(TITLE_BOX)
        self.desktop.type_text("Report")
        self.desktop.key("Return")
        self.desktop.park_pointer()
        wait_until("Enter in the title box did not add a row",
                   lambda: self.rows_shown(screenshot()) == [0])

        self.click_main(TITLE_BOX)
        self.desktop.type_text("Review")
        self.click_main(ADD_TIMER)
        self.desktop.park_pointer()
        wait_until("Add Timer did not add a second row",
                   lambda: self.rows_shown(screenshot()) == [0, 1])

        button = (self.main.x + START_STOP_BUTTON[0], self.main.y + ROW_TOP,
                  *START_STOP_BUTTON[2:])
        before = screenshot().colours(*button)
        pressed = datetime.datetime.now()
        self.click_row(0, START_STOP_X)
        self.desktop.park_pointer()
        wait_until("the first row's Start Timer button did not change its caption",
                   lambda: screenshot().colours(*button) != before)
        started = datetime.datetime.now()
        time.sleep(3)  # the story: let it run for three seconds

        lines, clicked, saved = self.save_timers()
        days = {short_date(day_before), short_date(datetime.date.today())}
        first, second = lines[0], lines[1]
        check(len(first) == 8 and first[0] == "Report",
              f"the first line is {'||'.join(first)!r}, not the Report timer")
        check(first[1] == "0" and first[2] == "00" and first[4] == "0",
              f"the Report timer reads {'||'.join(first)!r}")
        check(first[3].isdigit() and 2 <= int(first[3]) <= 59,
              f"the Report timer counted {first[3]!r} seconds in about 3 s")
        check(first[5] in days, f"the Report timer's date is {first[5]!r}, not {days}")
        time_of_day_between(first[6], pressed, started, "the Report timer's start time")
        time_of_day_between(first[7], clicked, saved, "the running timer's saved stop time")
        expected_second = ["Review", "0", "0", "0", "0", first[5], "0", "0"]
        check(second == expected_second,
              f"the second line is {'||'.join(second)!r}, not {'||'.join(expected_second)!r}")
        check(all("||".join(l) == EMPTY_LINE for l in lines[2:]),
              f"the free slots are not empty lines: {lines[2:]}")
        self.expect_settings("0", "0", "after the first Save Timers")
        self.saved_elapsed = elapsed_seconds(first)
        self.save_shot("two-timers")

    def step3_note(self):
        self.click_row(0, NOTE_X)
        notes = wait_until("Note did not open the Timer Notes window",
                           lambda: self.desktop.windows(self.process.pid, "^Timer Notes$"))[0]
        check((notes.width, notes.height) == NOTES_SIZE,
              f"the Timer Notes window is {notes.width}x{notes.height}, not 224x100")
        centre = (self.main.x + (MAIN_SIZE[0] - NOTES_SIZE[0]) // 2,
                  self.main.y + (MAIN_SIZE[1] - NOTES_SIZE[1]) // 2)
        check(abs(notes.x - centre[0]) <= 1 and abs(notes.y - centre[1]) <= 1,
              f"the Timer Notes window is at {notes.x},{notes.y}, not centred on the main "
              f"window at {centre}")
        self.desktop.click(notes.x + NOTE_TEXT[0], notes.y + NOTE_TEXT[1])
        self.desktop.key("ctrl+a")
        self.desktop.type_text("Call the client")
        self.desktop.key("Return")
        self.desktop.type_text("Write the summary")
        self.save_shot("note-typed")
        self.desktop.click(notes.x + NOTE_CLOSE[0], notes.y + NOTE_CLOSE[1])
        self.desktop.park_pointer()
        wait_until("Close did not close the Timer Notes window",
                   lambda: not self.desktop.windows(self.process.pid, "^Timer Notes$"))
        self.expect_note(0, b"Call the client\r\nWrite the summary\r\n",
                         "the note was not saved with CR LF line ends")

    def step4_hide_and_restore(self):
        before = self.timers_file.stat().st_ino
        clicked = datetime.datetime.now()
        self.click_main(HIDE)
        self.desktop.park_pointer()
        wait_until("Hide did not take the main window off the screen",
                   lambda: not Window(self.main.wid).mapped)
        wait_until("Hide did not write the timers file",
                   lambda: self.timers_file.stat().st_ino != before)
        saved = datetime.datetime.now()
        lines = self.read_timers()
        check(lines[0][0] == "Report", f"after Hide the first line is {'||'.join(lines[0])!r}")
        time_of_day_between(lines[0][7], clicked, saved,
                            "after Hide the running timer's stop time")
        hidden_elapsed = elapsed_seconds(lines[0])
        check(hidden_elapsed >= self.saved_elapsed,
              f"the Report timer went back from {self.saved_elapsed} to {hidden_elapsed} s")

        def green_icon():
            icon = self.desktop.tray_icon(self.process.pid)
            if not icon:
                return None
            colours = screenshot().region(icon.x, icon.y, icon.width, icon.height)
            greens, reds = sum(map(is_green, colours)), sum(map(is_red, colours))
            return icon if greens >= len(colours) // 10 and greens > reds else None

        icon = wait_until("the tray does not show the green running icon after Hide", green_icon)
        self.save_shot("hidden")
        # Hidden for three seconds, shown again for one and a half: every second of both
        # must be counted.
        time.sleep(max(0.0, 3 - (datetime.datetime.now() - saved).total_seconds()))
        self.desktop.click(icon.x + icon.width // 2, icon.y + icon.height // 2)
        self.desktop.park_pointer()
        restored = wait_until("a click on the tray icon did not bring the window back",
                              self.find_main_window)
        check((restored.x, restored.y) == (self.main.x, self.main.y),
              f"the window came back at {restored.x},{restored.y}, not where it was")
        time.sleep(1.5)
        lines, later_clicked, _ = self.save_timers()
        later = elapsed_seconds(lines[0])
        between = (later_clicked - saved).total_seconds()
        check(later - hidden_elapsed >= between - 1.2,
              f"the Report timer read {hidden_elapsed} s at Hide and {later} s at a save at "
              f"least {between:.1f} s later: it did not go on ticking")

    def step5_save_as(self):
        before_files = set(os.listdir(self.program_dir))
        weekdays = {WEEKDAYS[datetime.date.today().weekday()]}
        self.click_main(SAVE_TIMERS_AS)
        self.desktop.park_pointer()
        window = wait_until("Save Timers As... did not open the Save As window",
                            lambda: self.desktop.windows(self.process.pid, "^Save As$"))[0]
        d = self.desktop
        centre = ((d.width - SAVE_AS_SIZE[0]) // 2, (d.height - SAVE_AS_SIZE[1]) // 2)
        check((window.width, window.height) == SAVE_AS_SIZE,
              f"the Save As window is {window.width}x{window.height}, not 250x173")
        check(abs(window.x - centre[0]) <= 1 and abs(window.y - centre[1]) <= 1,
              f"the Save As window is at {window.x},{window.y}, not centred at {centre}")
        self.save_shot("save-as")
        self.desktop.click(window.x + SAVE_AS_SAVE[0], window.y + SAVE_AS_SAVE[1])
        self.desktop.park_pointer()
        weekdays.add(WEEKDAYS[datetime.date.today().weekday()])
        box = wait_until("Save showed no message box", self.other_boxes)[0]
        self.save_shot("file-saved")
        self.desktop.click(box.x + 4, box.y + 4)  # focus the box, away from its button
        self.desktop.key("Return")
        self.desktop.park_pointer()
        wait_until("Enter did not close the message box", lambda: not self.other_boxes())
        try:
            wait_until("", lambda: not self.desktop.windows(self.process.pid, "^Save As$"),
                       timeout=3)
        except StepFailed:
            raise StepFailed("the Save As window stayed open after the message: the copy "
                             "was reported as failed") from None
        new = set(os.listdir(self.program_dir)) - before_files
        names = {f"{day}_Tallywick.txt" for day in weekdays}
        copies = new & names
        check(copies, f"no copy named {' or '.join(sorted(names))}; new files: {sorted(new)}")
        copy = self.program_dir / copies.pop()
        check(copy.read_bytes() == self.timers_file.read_bytes(),
              f"{copy.name} differs from Tallywick.txt")

    def step6_print(self):
        if not self.printer:
            return
        clicked = time.time()
        self.click_main(PRINT_ME)
        self.desktop.park_pointer()

        def printed():
            for pdf in self.pdf_dir.glob("*.pdf"):
                info = run(["pdfinfo", str(pdf)])
                if info.returncode == 0:
                    return pdf, info.stdout
            if self.other_boxes():
                self.save_shot("print-message")
                raise StepFailed("Print Me showed a message box instead of printing")
            return None

        pdf, info = wait_until("no PDF arrived from Print Me", printed, timeout=30, interval=0.1)
        self.expect_no_message_box("Print Me")
        self.print_seconds = time.time() - clicked
        pages = re.search(r"^Pages:\s+(\d+)", info, re.MULTILINE)
        check(pages and pages.group(1) == "1", f"the printout has {pages and pages.group(1)} pages")
        prefix = self.root / "printout"
        result = run(["pdftoppm", "-r", "36", "-singlefile", str(pdf), str(prefix)])
        check(result.returncode == 0, f"pdftoppm failed: {result.stderr}")
        width, height, pixels = read_ppm(str(prefix) + ".ppm")
        inked = [
            (i // 3 % width, i // 3 // width)
            for i in range(0, len(pixels), 3)
            if min(pixels[i : i + 3]) < 245
        ]
        check(inked, "the printed page is blank")
        xs, ys = [p[0] for p in inked], [p[1] for p in inked]
        box_w, box_h = max(xs) - min(xs) + 1, max(ys) - min(ys) + 1
        ratio, expected = box_w / box_h, MAIN_SIZE[0] / MAIN_SIZE[1]
        check(abs(ratio - expected) / expected < 0.05 and box_w > width // 2,
              f"the printed image is {box_w}x{box_h} on a {width}x{height} page, "
              "not the window's shape across the page")
        check(len(inked) > box_w * box_h // 2,
              "the printed image is mostly white: the window's background is not in it")

    def step6b_print_the_report(self):
        if not self.printer:
            return
        before = set(self.pdf_dir.glob("*.pdf"))
        self.click_main(REPORT)
        report = wait_until(
            "Report... did not open the Report window",
            lambda: (self.desktop.windows(self.process.pid, "^Report - Tallywick$") or [None])[0],
            timeout=10)
        # The keys go where the pointer is: the Report window's Ctrl+P is its Print.
        self.desktop.click(report.x + report.width // 2, report.y + 20)
        self.desktop.key("ctrl+p")

        def printed():
            for pdf in set(self.pdf_dir.glob("*.pdf")) - before:
                info = run(["pdfinfo", str(pdf)])
                if info.returncode == 0:
                    return pdf, info.stdout
            return None

        pdf, info = wait_until("no PDF arrived from the Report window's Print", printed,
                               timeout=30, interval=0.1)
        pages = re.search(r"^Pages:\s+(\d+)", info, re.MULTILINE)
        check(pages and pages.group(1) == "1",
              f"the report's printout has {pages and pages.group(1)} pages")
        prefix = self.root / "report-printout"
        result = run(["pdftoppm", "-r", "36", "-singlefile", str(pdf), str(prefix)])
        check(result.returncode == 0, f"pdftoppm failed: {result.stderr}")
        width, height, pixels = read_ppm(str(prefix) + ".ppm")
        # The chart in the page's upper half, the table in the lower: ink in both.
        halves = [0, 0]
        for i in range(0, len(pixels), 3):
            if min(pixels[i : i + 3]) < 200:
                halves[0 if i // 3 // width < height // 2 else 1] += 1
        check(min(halves) > 50, f"the report's page has {halves} inked pixels above and below")
        self.desktop.key("Escape")
        wait_until("Escape did not close the Report window",
                   lambda: not self.desktop.windows(self.process.pid, "^Report - Tallywick$"))
        self.desktop.park_pointer()

    def step7_auto_reset(self):
        self.click_check_box(CHECK_AUTO_RESET)
        wait_until("a click did not check Auto Reset",
                   lambda: self.check_box_look(screenshot(), CHECK_AUTO_RESET) == (True, True))
        self.expect_check_boxes("checked and enabled", "unchecked and disabled",
                                "with Auto Reset checked")
        self.click_row(0, RESET_X)
        self.desktop.park_pointer()
        self.expect_note(0, b"N/A\r\n", "Reset with Auto Reset did not set the note to N/A")
        self.expect_no_message_box("Reset with Auto Reset")
        self.click_check_box(CHECK_ASK_FIRST)
        self.expect_check_boxes("checked and enabled", "unchecked and disabled",
                                "after a click on the disabled Ask To Reset Note")
        lines, _, _ = self.save_timers()
        self.expect_settings("1", "0", "after Save Timers with Auto Reset checked")
        check(lines[0][:4] == ["Report", "0", "0", "0"] and lines[0][6] == "0",
              f"after Reset the first line is {'||'.join(lines[0])!r}")
        self.save_shot("auto-reset")

    def step8_close_and_reopen(self):
        # The second timer gets a time of its own before Close, while it runs.
        self.click_row(1, START_STOP_X)
        self.desktop.park_pointer()
        time.sleep(2)
        clicked = datetime.datetime.now()
        self.click_main(CLOSE)
        self.wait_for_exit("Close")
        closed = datetime.datetime.now()
        lines = self.read_timers()
        second = lines[1]
        check(second[0] == "Review" and elapsed_seconds(second) >= 1,
              f"at Close the second line is {'||'.join(second)!r}, not Review with its time")
        time_of_day_between(second[7], clicked, closed, "at Close the running timer's stop time")
        self.expect_settings("1", "0", "after Close")
        at_close = self.timers_file.read_bytes()

        self.start_program()
        self.desktop.park_pointer()
        shot = self.expect_check_boxes("checked and enabled", "unchecked and disabled",
                                       "after the restart")
        check(self.rows_shown(shot) == [0, 1],
              f"after the restart the rows shown are {self.rows_shown(shot)}, not the two timers")
        self.save_shot("reopened", shot)
        time.sleep(1.5)  # a timer that were running would tick and take a new stop time
        self.save_timers()
        check(self.timers_file.read_bytes() == at_close,
              "after the restart Save Timers wrote other timers than Close had saved:\n"
              f"{at_close!r}\n{self.timers_file.read_bytes()!r}")
        self.click_main(CLOSE)
        self.wait_for_exit("Close after the restart")

    def step9_corrupted_file(self):
        lines = ["||".join(l) for l in self.read_timers()]
        kept = "Kept||0||05||07||0||1 Mar 2026||09:00:00||09:05:07"
        corrupted = [lines[0], lines[1], "Broken||1||2", kept] + [EMPTY_LINE] * 6
        content = "".join(l + "\r\n" for l in corrupted).encode("utf-8")
        self.timers_file.write_bytes(content)
        self.expect_settings("1", "0", "before the start with a corrupted file")

        self.start_program()
        self.desktop.park_pointer()
        shot = self.expect_check_boxes("unchecked and enabled", "unchecked and enabled",
                                       "after a start with a corrupted third line")
        check(self.rows_shown(shot) == [0, 1],
              f"with a corrupted third line the rows shown are {self.rows_shown(shot)}, "
              "not the two before it")
        self.save_shot("corrupted-start", shot)
        self.click_main(CLOSE)
        self.wait_for_exit("Close after the corrupted start")

        backup = self.program_dir / "Tallywick.backup.txt"
        check(backup.exists(), "no Tallywick.backup.txt kept beside the partly read file")
        check(backup.read_bytes() == content,
              "Tallywick.backup.txt is not the file as it was before the save")
        saved = ["||".join(l) for l in self.read_timers()]
        check(saved == lines[:2] + [EMPTY_LINE] * 8,
              f"after Close the timers file holds {saved}, not the two loaded timers")
        self.expect_settings("0", "0", "after Close from the corrupted start")

    STEPS = [
        ("1 first run", step1_first_run),
        ("2 add, start and save", step2_add_start_save),
        ("3 note", step3_note),
        ("4 hide and restore", step4_hide_and_restore),
        ("5 save as", step5_save_as),
        ("6 print", step6_print),
        ("6b print the report", step6b_print_the_report),
        ("7 auto reset", step7_auto_reset),
        ("8 close and start again", step8_close_and_reopen),
        ("9 corrupted timers file", step9_corrupted_file),
    ]

    def run(self):
        started = time.monotonic()
        self.prepare()
        for name, step in self.STEPS:
            self.step = name
            begun = time.monotonic()
            step(self)
            print(f"step {name}: passed in {time.monotonic() - begun:.1f} s", flush=True)
        if self.printer:
            print(f"the printout arrived {self.print_seconds:.1f} s after Print Me")
        for note in self.notes:
            print(note)
        print(f"PASS: the story ran in {time.monotonic() - started:.1f} s")

    def keep_evidence(self):
        try:
            self.save_shot("at-failure")
        except Exception as error:  # the display itself may be what failed
            print(f"(no screenshot at failure: {error})")
        return keep_files(self.root, self.keep or self.root.with_name(self.root.name + "-failed"))

    def clean_up(self):
        self.stop_program()
        if self.printer:
            self.printer.stop()


def main():
    args = argument_parser(__doc__, layout="which prints where the controls are",
                           keep="where to keep screenshots and files on failure").parse_args()

    harness.run_on_own_display()
    exit_if_missing(missing_tools(TOOLS + (PRINT_TOOLS if os.geteuid() == 0 else [])))
    exit_without_program(args.program)
    use_layout(args.layout)

    if args.keep and Path(args.keep).exists():
        shutil.rmtree(args.keep)  # evidence of an earlier failure would mislead
    root = Path(tempfile.mkdtemp(prefix="tallywick-system-"))
    root.chmod(0o755)  # cupsd's filters run as lp and must reach their directories
    story = Story(args.program, root, args.keep)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    failed = True
    try:
        story.run()
        failed = False
    except StepFailed as error:
        print(f"FAILED at step {story.step}: {error}", flush=True)
    except BaseException:
        print(f"FAILED at step {story.step} with an error in the test:", flush=True)
        traceback.print_exc()
    finally:
        if failed:
            print(f"screenshots and the program's files are kept in {story.keep_evidence()}")
        story.clean_up()
        shutil.rmtree(root, ignore_errors=True)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
