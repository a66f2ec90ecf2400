#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""What a blind user hears: Orca, the real screen reader, reading the real Tallywick.

Everything runs on a session bus, an accessibility bus and an X display of the test's own:
the script starts itself under dbus-run-session, starts Xvfb and at-spi-bus-launcher, then
the built program (--data-dir of a temporary directory) and Orca with speech-dispatcher,
whose sound goes to a null ALSA device. The keys are pressed with xdotool on the private
display; what Orca says is read from its debug output, one "SPEECH OUTPUT: '...'" line per
utterance.

Orca starts through orca_alone.py, not Debian's launcher (whose --replace kills every Orca of
the user on the machine), and is ended by its own process group alone: the test's Orca must
not be one that another's --replace would find, and a second Orca, which the test runs in a
session of its own beside it, must live through the test.

Steps, in one run of the program:
  the names on Tab          each Tab stop of the top of the window is spoken by its name
  start a timer             space on "Start Timer: Report" is heard as "Report started"
  a running seconds box     with focus in it, no second is read out
  save                      Ctrl+S is heard as "Timers saved"
  the Notes window          Note of the Report row is heard with its timer and row
  the Save-As list          Down and Up in the file list speak the file names
  the Report window         Ctrl+R is heard by the window's name; a cell of its table is
                            read with its row and column; a time typed into today's cell
                            is heard as what the day now holds
  the other Orca            it still runs; the test's own is not named orca
and, each in a run of its own: an existing note read as its window opens, a stop with its
time, a reset, no repeat of Hide's message from the tray; the Save-As drive box and folder
tree; the time boxes and the away option's minutes read once, whole, with no word of a
selection; the away question after a minute away, said once with its key, reached by that key and
its answer confirmed; the keys of the common tasks (start timer 5, save, open the note of
timer 3), printed. --case runs only the cases named.

Skipped (exit code 77) with the reason when Orca cannot start here; with CI=true it must run.
Needs Debian's orca, speech-dispatcher, espeak-ng, at-spi2-core, xdotool, Xvfb, dbus and
util-linux's script; run it with the system /usr/bin/python3.
"""

import datetime
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "support"))
import harness  # noqa: E402  what the scripts around the program share
from harness import BUS_LAUNCHER, EMPTY_LINE, StepFailed, check, stop  # noqa: E402

PRIVATE_BUS_MARK = "TALLYWICK_ORCA_PRIVATE_BUS"
ORCA_ALONE = Path(__file__).resolve().parent / "orca_alone.py"
TOOLS = ["dbus-run-session", "Xvfb", "xdotool", "script", "orca", "speech-dispatcher"]
SKIPPED = 77
# Longer than the minute the away question waits for, as the option is set here.
AWAY_SECONDS = 70
# Orca 43 writes "SPEECH OUTPUT: 'text' {'established': False}" (the voice after the text).
SPEECH = re.compile(r"SPEECH OUTPUT: '(.*)'\s*\{'established'")


def skip_or_fail(reason):
    """Where Orca cannot run the test is skipped, but not in CI, which must run it."""
    if os.environ.get("CI") == "true":
        sys.exit(f"Orca cannot run here, and CI must run this test: {reason}")
    print(f"SKIPPED: {reason}", flush=True)
    sys.exit(SKIPPED)


class Speech:
    """What Orca said, read as its debug output grows."""

    def __init__(self, path):
        self.path = path
        self.said = []
        self.offset = 0
        self.rest = b""

    def read(self):
        if not self.path.exists():
            return self.said
        with open(self.path, "rb") as output:
            output.seek(self.offset)
            chunk = output.read()
        self.offset += len(chunk)
        lines = (self.rest + chunk).split(b"\n")
        self.rest = lines.pop()
        for line in lines:
            match = SPEECH.search(line.decode(errors="replace").replace("\r", ""))
            if match:
                self.said.append(match.group(1))
        return self.said

    def mark(self):
        return len(self.read())

    def since(self, mark):
        return self.read()[mark:]

    def wait_for(self, what, since, timeout=10.0):
        """The first utterance after since that holds what (a string or a pattern)."""
        found = harness.wait_until(
            f"Orca did not say {what!r}; it said {self.since(since)}",
            lambda: [u for u in self.since(since) if re.search(what, u)],
            timeout=timeout, interval=0.1)
        return found[0]


def start_orca(output, env, errors):
    """Orca on the display and buses of env, through orca_alone.py (not Debian's launcher,
    which kills the user's other Orcas), its debug output in output; in a process group of
    its own, which stop_group ends."""
    command = f"{shlex.quote(sys.executable)} {shlex.quote(str(ORCA_ALONE))} /dev/tty"
    return subprocess.Popen(["script", "-q", "-f", "-c", command, str(output)],
                            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=open(errors, "w"), start_new_session=True)


def stop_group(process):
    """Ends a process started in a session of its own and what runs in its process group,
    and nothing else: no Orca the test did not start."""
    if process.poll() is None:
        os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


class Session:
    """The program and Orca on the private display and buses, with another Orca running
    beside them in a session of its own."""

    def __init__(self, program, root, display, neighbour, idle_minutes=None, timers=None):
        self.root = root
        self.display = display
        self.neighbour = neighbour
        harness.make_case_dirs(root, "data", "home", "logs")
        self.data = root / "data"
        self.logs = root / "logs"
        home = root / "home"
        self.write_speech_settings(home)
        if idle_minutes:
            (home / ".config" / "Tallywick").mkdir(parents=True)
            (home / ".config" / "Tallywick" / "Tallywick.conf").write_text(
                f"[Settings]\nAutoReset=0\nAskFirst=0\nIdleMinutes={idle_minutes}\n")
        harness.write_timers(self.data / "Tallywick.txt",
                             timers or ["Report" + EMPTY_LINE, "Email" + EMPTY_LINE])
        self.env = harness.program_environment(
            home, root / "runtime", root / "tmp", DISPLAY=display, QT_QPA_PLATFORM="xcb",
            QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.program = subprocess.Popen(
            [program, "--data-dir", str(self.data)], env=self.env,
            stdout=open(self.logs / "tallywick.log", "w"), stderr=subprocess.STDOUT)
        self.window = harness.wait_until(
            "the main window did not appear", lambda: self.find_window("^Tallywick$"),
            timeout=10)
        self.xdotool("windowfocus", "--sync", self.window)
        self.speech = Speech(root / "orca.out")
        self.orca = start_orca(self.speech.path, self.env, self.logs / "orca.err")

    @staticmethod
    def write_speech_settings(home):
        # speech-dispatcher hangs Orca on its first utterance when it tries PulseAudio.
        speechd = home / ".config" / "speech-dispatcher"
        speechd.mkdir(parents=True)
        (speechd / "speechd.conf").write_text('AudioOutputMethod "alsa"\n')
        (home / ".asoundrc").write_text("pcm.!default { type null }\n")

    def xdotool(self, *arguments):
        done = harness.run(["xdotool", *arguments], env=self.env)
        check(done.returncode == 0, f"xdotool {' '.join(arguments)}: {done.stderr}")
        return done.stdout.strip()

    def find_window(self, name):
        done = harness.run(["xdotool", "search", "--onlyvisible", "--name", name], env=self.env)
        return done.stdout.split()[0] if done.returncode == 0 and done.stdout.split() else None

    def windows_named(self, name):
        done = harness.run(["xdotool", "search", "--onlyvisible", "--name", name], env=self.env)
        return done.stdout.split() if done.returncode == 0 else []

    def key(self, *keys):
        self.xdotool("key", "--delay", "150", *keys)

    def press_until_said(self, key, name, most=60):
        """Presses key until Orca speaks name; what it said."""
        for _ in range(most):
            mark = self.speech.mark()
            self.key(key)
            try:
                return self.speech.wait_for(re.escape(name), mark, timeout=3)
            except StepFailed:
                continue
        raise StepFailed(f"{most} presses of {key} never reached {name!r}")

    def stop(self):
        stop_group(self.orca)
        stop(self.program)


def hears_the_board(s):
    # 1. Orca reads the window it starts on, as a process that another Orca's --replace
    # does not take for an Orca.
    s.speech.wait_for("Timer Title", 0, timeout=30)
    found = [pid for pid in orcas_named_orca() if descends_from(pid, s.orca.pid)]
    check(not found, f"Orca runs as process {found} named orca, which --replace would kill")

    # 2. The names on Tab.
    for name in ("Add Timer", "Ask after 15 minutes away", "Row 1: Timer Title", "Report: hours", "Report: minutes",
                 "Report: seconds"):
        mark = s.speech.mark()
        s.key("Tab")
        s.speech.wait_for(re.escape(name), mark, timeout=5)

    # 3. Space on Start Timer says what happened.
    s.press_until_said("Tab", "Start Timer: Report")
    mark = s.speech.mark()
    s.key("space")
    s.speech.wait_for(r"\bReport started\b", mark, timeout=5)

    # 4. Back in the running seconds box, the seconds count without being read out.
    for name in ("Report: stop time", "Report: start time", "Report: seconds"):
        mark = s.speech.mark()
        s.key("shift+Tab")
        s.speech.wait_for(re.escape(name), mark, timeout=5)
    mark = s.speech.mark()
    time.sleep(4.5)
    heard = [u for u in s.speech.since(mark) if re.fullmatch(r"\s*\d+\s*", u) or "unselected" in u]
    check(not heard, f"Orca read the running seconds: {s.speech.since(mark)}")

    # 5. Ctrl+S is heard.
    mark = s.speech.mark()
    s.key("ctrl+s")
    s.speech.wait_for(r"\bTimers saved\b", mark, timeout=5)

    # 6. The Notes window says whose note it is; Escape closes it with its save.
    s.press_until_said("Tab", "Note: Report")
    mark = s.speech.mark()
    s.key("space")
    s.speech.wait_for(re.escape("Timer Notes: Report, row 1"), mark, timeout=5)
    s.key("Escape")
    harness.wait_until("the Notes window did not save its note",
                       lambda: (s.data / "0.txt").exists(), timeout=5)
    # With no window manager nobody gives the focus back to the board.
    s.xdotool("windowfocus", "--sync", s.window)

    # 7. The Save-As list speaks the files' names.
    mark = s.speech.mark()
    s.key("ctrl+shift+s")
    s.speech.wait_for("Save As", mark, timeout=5)
    s.xdotool("windowfocus", "--sync", s.find_window("^Save As$"))
    s.press_until_said("Tab", "Files", most=8)
    mark = s.speech.mark()
    s.key("Down")
    s.speech.wait_for(re.escape("Tallywick.txt"), mark, timeout=5)
    mark = s.speech.mark()
    s.key("Up")
    s.speech.wait_for(re.escape("0.txt"), mark, timeout=5)
    s.key("Escape")

    # 8. The Report window: its name, a cell by its row and column, a correction heard.
    today = datetime.date.today()
    (s.data / "Tallywick.history.csv").write_text(
        "date,kind,start,stop,seconds,title,slot\n"
        f"{today.isoformat()},run,{today.isoformat()}T00:00:00+00:00,"
        f"{today.isoformat()}T01:05:00+00:00,3900,Report,0\n")
    s.xdotool("windowfocus", "--sync", s.window)
    mark = s.speech.mark()
    s.key("ctrl+r")
    s.speech.wait_for(re.escape("Report - Tallywick"), mark, timeout=5)
    s.xdotool("windowfocus", "--sync", s.find_window("^Report - Tallywick$"))
    s.press_until_said("Tab", "Report, ", most=10)
    day = today.strftime("%A")
    said = s.press_until_said("Right", f"Report, {day}", most=8)
    check(re.search(rf"Report, {day} \d+ \w+: 1 hour 5 minutes", said),
          f"today's cell was read as {said!r}")
    mark = s.speech.mark()
    s.key("1", "colon", "3", "0", "Return")
    s.speech.wait_for(r"Report on .* is now 1 hour 30 minutes", mark, timeout=5)
    check(s.orca.poll() is None, "Orca ended during the test")
    s.neighbour.check_alive()


def wait_for_quiet(speech, quiet=2.0, timeout=20.0):
    """Waits until Orca has said nothing new for quiet seconds."""
    said, since = speech.mark(), time.monotonic()
    deadline = since + timeout
    while time.monotonic() < deadline:
        time.sleep(0.1)
        if speech.mark() != said:
            said, since = speech.mark(), time.monotonic()
        elif time.monotonic() - since >= quiet:
            return
    raise StepFailed(f"Orca did not fall quiet in {timeout} s")


def command(s, *arguments):
    """Runs the command line against the running board; what it printed."""
    done = harness.run([s.program.args[0], "--data-dir", str(s.data), *arguments], env=s.env)
    check(done.returncode == 0, f"{' '.join(arguments)} failed: {done.stderr}")
    return done.stdout


def hears_notes_and_outcomes(s):
    (s.data / "0.txt").write_bytes(b"Book the train\r\n")
    s.speech.wait_for("Timer Title", 0, timeout=30)

    # 1. An existing note is read as its window opens, not an empty line after it.
    s.press_until_said("Tab", "Note: Report")
    mark = s.speech.mark()
    s.key("space")
    s.speech.wait_for(re.escape("Book the train"), mark, timeout=5)
    s.key("Escape")
    harness.wait_until("the Notes window did not close",
                       lambda: not s.find_window("^Timer Notes$"), timeout=5)
    s.xdotool("windowfocus", "--sync", s.window)

    # 2. Stop is heard with the time counted, Reset as a reset.
    s.press_until_said("shift+Tab", "Start Timer: Report")
    mark = s.speech.mark()
    s.key("space")
    s.speech.wait_for(r"\bReport started\b", mark, timeout=5)
    mark = s.speech.mark()
    s.key("space")
    s.speech.wait_for(r"\bReport stopped at \d+ seconds?\b", mark, timeout=5)
    s.press_until_said("Tab", "Reset: Report", most=4)
    mark = s.speech.mark()
    s.key("space")
    s.speech.wait_for(r"\bReport reset\b", mark, timeout=5)

    # 3. Hidden to a tray and shown again, the window does not repeat what Hide said.
    check(shutil.which("trayer") and shutil.which("xwininfo"),
          "the tray step needs trayer and xwininfo (scripts/install-deps.sh test)")
    tray = subprocess.Popen(["trayer", "--edge", "top", "--align", "right"], env=s.env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        harness.wait_until("trayer did not start", lambda: '"panel"' in harness.run(
            ["xwininfo", "-root", "-tree"], env=s.env).stdout, timeout=10)
        mark = s.speech.mark()
        s.key("ctrl+h")
        s.speech.wait_for(r"hidden to the tray", mark, timeout=5)
        harness.wait_until("the window did not go to the tray",
                           lambda: not s.find_window("^Tallywick$"), timeout=5)
        mark = s.speech.mark()
        command(s, "--show")
        s.speech.wait_for(r"Tallywick", mark, timeout=10)
        # A repeat would come with what the window says as it comes back.
        wait_for_quiet(s.speech)
        repeated = [u for u in s.speech.since(mark) if "hidden to the tray" in u]
        check(not repeated, f"Orca said Hide's message again: {s.speech.since(mark)}")
    finally:
        stop(tray)


def hears_the_save_as_choosers(s):
    (s.data / "archive").mkdir()
    s.speech.wait_for("Timer Title", 0, timeout=30)
    mark = s.speech.mark()
    s.key("ctrl+shift+s")
    s.speech.wait_for("Save As", mark, timeout=5)
    s.xdotool("windowfocus", "--sync", s.find_window("^Save As$"))
    folder = str(s.data)

    # 1. The window opens in the drive box: Down and Up come back to the folder, and what is
    # heard is the box, not the tree's header.
    s.speech.wait_for("Drive: ", mark, timeout=5)
    wait_for_quiet(s.speech)
    mark = s.speech.mark()
    s.key("Down", "Up")
    wait_for_quiet(s.speech)
    heard = s.speech.since(mark)
    check(not [u for u in heard if "column header" in u],
          f"Orca left the drive box for the tree's header: {heard}")
    # 2. The tree says the folder chosen, which the drive box kept.
    s.press_until_said("Tab", f"Folder: {folder}", most=2)
    # The file list says its current file, where the arrows go from.
    mark = s.speech.mark()
    s.key("Tab")
    s.speech.wait_for(r"^Files\.", mark, timeout=5)
    s.speech.wait_for(r"^Tallywick\.txt\b", mark, timeout=5)
    s.key("shift+Tab")
    s.speech.wait_for(re.escape(f"Folder: {folder}"), mark, timeout=5)
    # 3. Down in the tree goes to the folder inside it, shown below it.
    mark = s.speech.mark()
    s.key("Right")
    wait_for_quiet(s.speech)
    mark = s.speech.mark()
    s.key("Down")
    s.speech.wait_for(r"\barchive\b", mark, timeout=5)


def hears_the_away_question(s):
    """Away a minute with a timer running: the question is said once with its key, the key
    brings it to the keyboard, and the answer is confirmed."""
    s.speech.wait_for("Timer Title", 0, timeout=30)
    mark = s.speech.mark()
    command(s, "--start", "Report")
    s.speech.wait_for(r"\bReport started\b", mark, timeout=5)
    # The last input, then nothing for longer than the minute of the option.
    s.xdotool("mousemove", "10", "10")
    time.sleep(AWAY_SECONDS)
    mark = s.speech.mark()
    s.xdotool("mousemove", "400", "300")
    harness.wait_until("the away question did not appear",
                       lambda: len(s.windows_named("^Tallywick$")) == 2, timeout=10)
    s.speech.wait_for("You were away", mark, timeout=10)
    wait_for_quiet(s.speech)
    heard = [u for u in s.speech.since(mark) if "You were away" in u]
    check(len(heard) == 1, f"the question was said {len(heard)} times: {s.speech.since(mark)}")
    check([u for u in s.speech.since(mark) if "Press Ctrl+I to answer" in u],
          f"the question did not say its key: {s.speech.since(mark)}")

    # The keyboard stayed in the board; the key takes it to the question's default answer.
    mark = s.speech.mark()
    s.key("ctrl+i")
    s.speech.wait_for(r"\bRemove It push button\b", mark, timeout=5)
    mark = s.speech.mark()
    s.key("Return")
    s.speech.wait_for(r"\b1 minute taken off Report\b", mark, timeout=5)
    harness.wait_until("the away question did not go",
                       lambda: len(s.windows_named("^Tallywick$")) == 1, timeout=5)


def hears_text_boxes_whole(s):
    """Each box is read once, its name and then its whole value, and nothing is said of a
    selection as the focus comes and goes; the minutes box of the away option by its name
    once."""
    s.speech.wait_for("Timer Title", 0, timeout=30)
    wait_for_quiet(s.speech)
    steps = [
        ("Tab", ["Add Timer push button."]),
        ("Tab", ["Ask after 15 minutes away check box not checked."]),
        ("space", ["checked"]),
        ("Tab", ["Minutes away before asking 15 spin button."]),
        ("Tab", ["Row 1: Timer Title text.", "Report."]),
        ("Tab", ["Report: hours text.", "01."]),
        ("Tab", ["Report: minutes text.", "05."]),
        ("Tab", ["Report: seconds text.", "36."]),
        ("ctrl+Down", ["Email: seconds text.", "7."]),
        ("shift+Tab", ["Email: minutes text.", "0."]),
        ("Tab", ["Email: seconds text.", "7."]),
    ]
    for key, expected in steps:
        mark = s.speech.mark()
        s.key(key)
        wait_for_quiet(s.speech, quiet=1.5)
        # Without the echo of the keys ("tab ", "left shift "), which ends in a space.
        heard = [u for u in s.speech.since(mark) if not u.endswith(" ")]
        check(heard == expected, f"{key} was heard as {heard}, not {expected}")


def back_to_title_box(s, most=70):
    """Shift+Tab until Orca names the Timer Title box itself (not a row's "Row 3: Timer
    Title")."""
    for _ in range(most):
        mark = s.speech.mark()
        s.key("shift+Tab")
        # The name of the control reached, after the echo of the keys.
        # Every press names a control: a long cap only outlasts Orca's stalls under load.
        s.speech.wait_for(r"^(?!left shift |tab )", mark, timeout=15)
        if any(re.match(r"Timer Title text", u) for u in s.speech.since(mark)):
            return
    raise StepFailed(f"{most} presses of Shift+Tab never reached the Timer Title box")


def counts_the_keys_of_common_tasks(s):
    """The keys a blind user presses for the common tasks, each from the Timer Title box
    where the window opens, and each checked by what Orca says at its end."""
    s.speech.wait_for("Timer Title", 0, timeout=30)
    # The rows the tasks need, waited for on the board: Orca 43 now and then lets an addition's
    # announcement go unsaid (its events queued, never spoken), and the keys are what this counts.
    for title in ("Three", "Four", "Five"):
        s.xdotool("type", "--delay", "100", title)
        s.key("Return")
        harness.wait_until(f"{title} was not added",
                           lambda: f",{title}," in command(s, "--list", "--format", "csv"),
                           timeout=10)
    wait_for_quiet(s.speech)
    tasks = [
        ("start timer 5", ["ctrl+Down"] * 5 + ["space"], r"\bFive started\b"),
        ("save", ["ctrl+s"], r"\bTimers saved\b"),
        ("open the note of timer 3", ["ctrl+Down"] * 3 + ["Tab"] * 3 + ["space"],
         re.escape("Timer Notes: Three, row 3")),
    ]
    for name, keys, heard in tasks:
        s.xdotool("windowfocus", "--sync", s.window)
        back_to_title_box(s)
        mark = s.speech.mark()
        s.key(*keys)
        s.speech.wait_for(heard, mark, timeout=15)
        print(f"keys: {name}: {len(keys)} ({' '.join(keys)})", flush=True)


CASES = [("hears the board", hears_the_board),
         ("hears notes and outcomes", hears_notes_and_outcomes),
         ("hears the Save-As choosers", hears_the_save_as_choosers),
         ("hears the away question", hears_the_away_question),
         ("hears text boxes whole", hears_text_boxes_whole),
         ("counts the keys of common tasks", counts_the_keys_of_common_tasks)]
# What a case needs from the start besides the board of Report and Email.
SETUPS = {"hears the away question": {"idle_minutes": 1},
          "hears text boxes whole": {"timers": ["Report||01||05||36||0||0||0||0",
                                                "Email||0||0||7||0||0||0||0"]}}


def orca_can_start():
    """Why Orca cannot run here, or nothing."""
    missing = harness.missing_tools(TOOLS)
    if not os.access(BUS_LAUNCHER, os.X_OK):
        missing.append(BUS_LAUNCHER)
    if missing:
        return f"missing {' '.join(missing)} (scripts/install-deps.sh test installs them)"
    done = harness.run(["orca", "--version"])
    if done.returncode != 0:
        return f"orca --version failed: {done.stderr.strip()}"
    return None


def orcas_named_orca():
    """The user's processes that Debian's launcher takes for Orcas, and --replace kills."""
    done = harness.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"])
    return [int(pid) for pid in done.stdout.split()]


def descends_from(pid, ancestor):
    """Whether process pid was started by ancestor or one of its children's children."""
    while pid > 1:
        if pid == ancestor:
            return True
        try:
            stat = Path(f"/proc/{pid}/stat").read_text()
        except OSError:
            return False
        pid = int(stat.rpartition(")")[2].split()[1])
    return False


def run_neighbour(root):
    """Another Orca of the same user, in a session of its own: on a bus, accessibility bus and
    display of its own; it runs until SIGTERM, and ends with an error if its Orca ends first."""
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    xvfb, display = harness.start_display(open(root / "xvfb.log", "w"))
    env = harness.program_environment(root / "home", root / "runtime", root / "tmp",
                                      DISPLAY=display)
    launcher = subprocess.Popen([BUS_LAUNCHER, "--launch-immediately"], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
    orca = start_orca(root / "orca.out", env, root / "orca.err")
    try:
        code = orca.wait()
        sys.exit(f"the neighbouring Orca ended (exit {code})")
    finally:
        stop_group(orca)
        stop(launcher)
        stop(xvfb)


class Neighbour:
    """An Orca beside the test's, in a session of its own, which the test must not end."""

    def __init__(self, root):
        self.root = root
        harness.make_case_dirs(root, "home")
        Session.write_speech_settings(root / "home")
        env = harness.program_environment(root / "home", also_drop=("AT_SPI_", "DBUS_"))
        env.pop("DISPLAY", None)
        self.process = subprocess.Popen(
            ["dbus-run-session", "--", sys.executable, __file__, "--neighbour", str(root)],
            env=env, stdout=open(root / "neighbour.log", "w"), stderr=subprocess.STDOUT,
            start_new_session=True)
        output = root / "orca.out"
        harness.wait_until(
            "the neighbouring Orca wrote nothing", lambda: self.process.poll() is not None or
            (output.exists() and output.stat().st_size > 0))
        self.check_alive("did not start")

    def log(self):
        return "\n".join(path.read_text(errors="replace")
                         for path in (self.root / "neighbour.log", self.root / "orca.err")
                         if path.exists())

    def check_alive(self, what="was ended during the test"):
        check(self.process.poll() is None, f"the neighbouring Orca {what}: {self.log()}")

    def stop(self):
        stop_group(self.process)


def main():
    if sys.argv[1:2] == ["--neighbour"]:
        run_neighbour(Path(sys.argv[2]))
    parser = harness.argument_parser(__doc__)
    parser.add_argument("--case", action="append", help="run only this case (repeatable)")
    args = parser.parse_args()
    cases = [case for case in CASES if not args.case or case[0] in args.case]
    harness.exit_without_program(args.program)
    reason = orca_can_start()
    if reason:
        skip_or_fail(reason)
    harness.run_on_private_bus(PRIVATE_BUS_MARK)

    root = Path(tempfile.mkdtemp(prefix="tallywick-orca-"))
    xvfb, display = harness.start_display(open(root / "xvfb.log", "w"))
    os.environ["DISPLAY"] = display
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    launcher = None
    neighbour = None
    failed = []
    try:
        neighbour = Neighbour(root / "neighbour")
        launcher = harness.start_accessibility_bus(open(root / "at-spi.log", "w"))
        time.sleep(1)
        failed = harness.run_cases(
            cases, lambda name, case_root: Session(
                args.program, case_root, display, neighbour, **SETUPS.get(name, {})), root)
    finally:
        if neighbour:
            neighbour.stop()
        if launcher:
            stop(launcher)
        stop(xvfb)
        harness.clean_up(root, failed, args.keep, "the program's and Orca's files and logs")
    harness.exit_with_cases(failed, cases)


if __name__ == "__main__":
    main()
