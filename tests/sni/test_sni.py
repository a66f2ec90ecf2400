#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""The real Tallywick's tray icon as a StatusNotifierItem, seen by a tray host.

Everything runs on a session bus and an X display of the test's own: the script starts
itself under dbus-run-session, starts Xvfb, and per case a watcher (sni_watcher.py) and a
copy of the built executable in a fresh directory with a temporary home. The script is the
tray host: it registers with the watcher, follows the item's signals, reads its
properties and calls its methods as a panel would, and drives the window only through real
X input (xdotool). No X11 tray host runs, so the D-Bus tray is the only one the program
can use.

Cases:
  item follows the window   the item registers with the icon and tooltip of a stopped
                            board; Hide changes them in place, Activate and ContextMenu
                            bring the window back, SecondaryActivate does not; Close
                            takes the item off the bus and ends the program
  item follows the command line
                            hidden or shown, a timer started or stopped from the command
                            line changes the icon and tooltip at once
  item goes with the window closing the main window removes the item even while the
                            Save-As window keeps the program running
  watcher without a host    Qt keeps to its X11 tray, which finds no host: nothing
                            registers, and Hide saves but leaves the window on screen

Needs Debian's python3-gi, dbus-daemon, Xvfb, xdotool, x11-utils and imagemagick; run it
with the system /usr/bin/python3, which sees python3-gi.
"""

import os
import select
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "support"))
sys.path.insert(0, str(HERE.parent / "system"))
import harness  # noqa: E402  what the scripts around the program share
import story  # noqa: E402  the end-to-end story's view of the screen
from harness import StepFailed, check  # noqa: E402
from story import Desktop, screenshot  # noqa: E402

WATCHER = HERE / "sni_watcher.py"
PRIVATE_BUS_MARK = "TALLYWICK_SNI_PRIVATE_BUS"
TOOLS = ["dbus-run-session", "Xvfb", "xdotool", "xwininfo", "import"]

WATCHER_NAME = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM_INTERFACE = "org.kde.StatusNotifierItem"
HOST_NAME = f"org.kde.StatusNotifierHost-{os.getpid()}"

SAVE_AS_CLOSE = (220, 156)
# Where a panel at the top right of the screen would say the item was clicked.
PANEL_POINT = (1270, 10)
ICON_SIZES = [16, 22, 24, 32, 48]
TOOLTIP_STOPPED = "Tallywick - Stopped"
TOOLTIP_ONE_RUNNING = "Tallywick - 1 Running"
# How long a call that must not show the window is given to show it anyway. The program
# handles a call before it replies, so a window it shows is mapped long before this.
NOT_SHOWN_GRACE = 1.0


def take_bus_signals():
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def wait_until(what, probe, timeout=5.0):
    """Polls probe, letting bus signals in between, until it returns something true."""
    return harness.wait_until(what, probe, timeout, before_probe=take_bus_signals)


def settle(seconds):
    """Lets bus signals in for a while, for checks that something did not happen."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        take_bus_signals()
        time.sleep(0.02)


# --- the bus -----------------------------------------------------------------------


class Host:
    """The test as a tray host: one connection to the private bus that records what the
    watcher and the items announce, and asks them what they hold."""

    def __init__(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.events = []  # (what, sender, arguments), in arrival order
        self.bus.signal_subscribe(
            None, WATCHER_NAME, None, WATCHER_PATH, None, Gio.DBusSignalFlags.NONE,
            self.on_signal)
        self.bus.signal_subscribe(
            None, ITEM_INTERFACE, None, None, None, Gio.DBusSignalFlags.NONE, self.on_signal)
        self.bus.signal_subscribe(
            "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
            "/org/freedesktop/DBus", None, Gio.DBusSignalFlags.NONE, self.on_signal)

    def claim_host_name(self):
        # 4: do not queue for the name; 1: now its primary owner.
        reply = self.call_daemon("RequestName", GLib.Variant("(su)", (HOST_NAME, 4)))
        check(reply == 1, f"could not own {HOST_NAME} (RequestName said {reply})")

    def on_signal(self, _bus, sender, _path, _interface, name, parameters):
        self.events.append((name, sender, parameters.unpack()))

    def mark(self):
        return len(self.events)

    def events_since(self, mark, name, sender=None):
        return [args for what, who, args in self.events[mark:]
                if what == name and (sender is None or who == sender)]

    def call(self, service, path, interface, method, parameters=None, reply="()"):
        result = self.bus.call_sync(service, path, interface, method, parameters,
                                    GLib.VariantType(reply), Gio.DBusCallFlags.NONE, 5000, None)
        return result.unpack()

    def call_daemon(self, method, parameters, reply="(u)"):
        return self.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", method, parameters, reply)[0]

    def names(self):
        return self.call_daemon("ListNames", None, "(as)")

    def pid_of(self, name):
        return self.call_daemon("GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)))

    def watcher_property(self, name):
        return self.call(WATCHER_NAME, WATCHER_PATH, "org.freedesktop.DBus.Properties", "Get",
                         GLib.Variant("(ss)", (WATCHER_NAME, name)), "(v)")[0]

    def register_as_host(self):
        self.call(WATCHER_NAME, WATCHER_PATH, WATCHER_NAME, "RegisterStatusNotifierHost",
                  GLib.Variant("(s)", (HOST_NAME,)))


class Item:
    """A registered StatusNotifierItem, as "bus-name/object/path"."""

    def __init__(self, host, registered):
        self.host = host
        self.registered = registered
        self.service, path = registered.split("/", 1)
        self.path = "/" + path

    def properties(self):
        return self.host.call(self.service, self.path, "org.freedesktop.DBus.Properties",
                              "GetAll", GLib.Variant("(s)", (ITEM_INTERFACE,)), "(a{sv})")[0]

    def click(self, method, point=PANEL_POINT):
        self.host.call(self.service, self.path, ITEM_INTERFACE, method,
                       GLib.Variant("(ii)", point))


# --- icons -------------------------------------------------------------------------


def colour_name(argb):
    a, r, g, b = argb
    if a != 255:
        return "other"
    if r > 235 and g > 235 and b > 235:
        return "white"
    if r > 170 and g < 90 and b < 90:
        return "red"
    if g > 130 and r < 110 and b < 110:
        return "green"
    return "other"


def icon_look(pixmaps):
    """Which of the program's icons the item's pixmaps show, judged at every size by the
    colours of the frame's corner and the dial's face: "application" (red frame, white
    dial), "stopped" (white frame, red dial) or "running" (white frame, green dial)."""
    looks = {("red", "white"): "application", ("white", "red"): "stopped",
             ("white", "green"): "running"}
    sizes = sorted(width for width, _, _ in pixmaps)
    check(sizes == ICON_SIZES, f"the item's icon comes in sizes {sizes}, not {ICON_SIZES}")
    seen = set()
    for width, height, data in pixmaps:
        check(height == width and len(data) == width * height * 4,
              f"a {width}x{height} pixmap of the item holds {len(data)} bytes")

        def pixel(x, y):  # ARGB in network byte order
            i = (y * width + x) * 4
            return tuple(data[i:i + 4])

        frame = colour_name(pixel(width * 3 // 20, width * 3 // 20))
        dial = colour_name(pixel(width * 3 // 8, width * 5 // 8))
        seen.add(looks.get((frame, dial), f"unknown (frame {frame}, dial {dial})"))
    check(len(seen) == 1, f"the item's icon sizes show different icons: {sorted(seen)}")
    return seen.pop()


def pixmap_bytes(pixmaps):
    return {width: bytes(data) for width, _, data in pixmaps}


# --- one case ----------------------------------------------------------------------


class Case:
    """A watcher and a copy of the program in a directory of the case's own."""

    def __init__(self, name, program, host, desktop, root):
        self.name = name
        self.host = host
        self.desktop = desktop
        self.root = root
        self.program_dir = root / "program"
        self.timers_file = self.program_dir / "Tallywick.txt"
        self.logs = root / "logs"
        harness.make_case_dirs(root, "program", "home", "logs")
        harness.copy_program(program, self.program_dir)
        self.watcher = None
        self.process = None
        self.main = None

    def environment(self):
        return harness.program_environment(self.root / "home", self.root / "runtime",
                                           self.root / "tmp", QT_QPA_PLATFORM="xcb")

    def start_watcher(self, with_host):
        self.watcher = subprocess.Popen(
            [sys.executable, str(WATCHER)], stdout=subprocess.PIPE,
            stderr=open(self.logs / "watcher.log", "w"), text=True)
        ready, _, _ = select.select([self.watcher.stdout], [], [], 10)
        check(ready and self.watcher.stdout.readline().strip() == "ready",
              "the watcher did not start: see watcher.log")
        check(self.host.pid_of(WATCHER_NAME) == self.watcher.pid,
              "another process owns the watcher's name")
        if with_host:
            self.host.register_as_host()
        check(self.host.watcher_property("IsStatusNotifierHostRegistered") == with_host,
              f"the watcher does not report a host {'registered' if with_host else 'absent'}")

    def command(self, *arguments):
        """Runs a command of the program's command line against the running board."""
        done = subprocess.run([str(self.program_dir / "tallywick"), *arguments],
                              cwd=self.program_dir, env=self.environment(),
                              capture_output=True, text=True, timeout=15)
        check(done.returncode == 0, f"tallywick {' '.join(arguments)} exited "
              f"{done.returncode}: {done.stderr.strip()}")

    def start_program(self, timers=None):
        if timers:
            harness.write_timers(self.timers_file, timers)
        self.process = subprocess.Popen(
            [str(self.program_dir / "tallywick")], cwd=self.program_dir, env=self.environment(),
            stdout=open(self.logs / "tallywick.log", "w"), stderr=subprocess.STDOUT)

    def wait_for_main_window(self, what):
        windows = wait_until(what, lambda: self.alive() and self.main_windows(), timeout=10)
        check(len(windows) == 1, f"more than one main window: {windows}")
        self.main = windows[0]
        # Painted: no longer the black of the empty screen.
        wait_until("the main window was not painted",
                   lambda: screenshot().colours(self.main.x, self.main.y, *story.MAIN_SIZE)
                   .most_common(1)[0][0] != (0, 0, 0))

    def running(self):
        return self.process.poll() is None

    def alive(self):
        """True while the program runs; a failure, with its exit code, once it has ended."""
        code = self.process.poll()
        check(code is None, f"the program ended with exit code {code}")
        return True

    def main_windows(self):
        return [w for w in self.desktop.windows(self.process.pid, "^Tallywick$")
                if (w.width, w.height) == story.MAIN_SIZE]

    def main_shown(self):
        return bool(self.main_windows())

    def click_main_until(self, point, done, what):
        self.click_until(self.main.x + point[0], self.main.y + point[1], done, what)

    def click_until(self, x, y, done, what, per_click=1.0, total=10.0):
        """Clicks the screen point until done() holds: a click that lands while a window
        is still settling can be lost."""
        deadline = time.monotonic() + total
        while time.monotonic() < deadline:
            self.desktop.click(x, y)
            self.desktop.park_pointer()
            try:
                return wait_until(what, done, timeout=per_click)
            except StepFailed:
                pass
        raise StepFailed(f"{what} (clicked for {total:g} s)")

    def press_hide(self):
        self.click_main_until(story.HIDE, lambda: not self.main_shown(),
                              "Hide did not take the main window off the screen")

    def start_first_timer(self):
        button = (self.main.x + story.START_STOP_BUTTON[0], self.main.y + story.ROW_TOP,
                  *story.START_STOP_BUTTON[2:])
        before = screenshot().colours(*button)
        self.click_main_until((story.START_STOP_X, story.ROW_TOP + story.BUTTON_ROW_Y),
                              lambda: screenshot().colours(*button) != before,
                              "the first row's Start button did not change its caption")

    def wait_for_exit(self, what):
        harness.wait_for_exit(self.process, what)

    def wait_for_item(self, mark):
        registered = wait_until(
            "no item registered with the watcher",
            lambda: self.alive() and self.host.events_since(mark, "StatusNotifierItemRegistered"),
            timeout=10)
        check(len(registered) == 1, f"more than one item registered: {registered}")
        item = Item(self.host, registered[0][0])
        check(item.path == "/StatusNotifierItem",
              f"the item registered at {item.path}, not /StatusNotifierItem")
        check(self.host.pid_of(item.service) == self.process.pid,
              f"the registered item {item.registered} is not the program's")
        check(self.host.watcher_property("RegisteredStatusNotifierItems") == [item.registered],
              "the watcher does not list the program's item")
        return item

    def expect_item_gone(self, item, mark, when):
        wait_until(f"{when}, the item's bus name is still on the bus",
                   lambda: any(args[0] == item.service and not args[2]
                               for args in self.host.events_since(mark, "NameOwnerChanged")))
        wait_until(f"{when}, the watcher did not announce the item as unregistered",
                   lambda: self.host.events_since(mark, "StatusNotifierItemUnregistered"))
        unregistered = self.host.events_since(mark, "StatusNotifierItemUnregistered")
        check(unregistered == [(item.registered,)],
              f"{when}, the watcher unregistered other items: {unregistered}")
        check(self.host.watcher_property("RegisteredStatusNotifierItems") == [],
              f"{when}, the watcher still lists items")

    def stop(self):
        for process in (self.process, self.watcher):
            if process and process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


def expect_item_shows(item, mark, tooltip, look, when, within=5.0):
    """The item announced a new icon and tooltip since mark, and now shows these."""
    for signal_name in ("NewIcon", "NewToolTip"):
        wait_until(f"{when}, the item sent no {signal_name} within {within:g} s",
                   lambda: item.host.events_since(mark, signal_name, item.service),
                   timeout=within)
    properties = item.properties()
    icon_name, _, title, subtitle = properties["ToolTip"]
    check((title, subtitle, icon_name) == (tooltip, "", ""),
          f"{when}, the item's tooltip is {(title, subtitle, icon_name)}, not {tooltip!r}")
    check(properties["IconName"] == "",
          f"{when}, the item names a theme icon {properties['IconName']!r} instead of its own")
    shown = icon_look(properties["IconPixmap"])
    check(shown == look, f"{when}, the item shows the {shown} icon, not the {look} icon")
    check(properties["Status"] == "Active", f"{when}, the item's status is {properties['Status']}")
    return properties


# --- the cases ---------------------------------------------------------------------


def item_follows_the_window(case):
    case.start_watcher(with_host=True)
    mark = case.host.mark()
    case.start_program(timers=["Report||0||0||0||0||0||0||0"])
    item = case.wait_for_item(mark)
    case.wait_for_main_window("the main window did not appear")
    check(case.desktop.tray_icon(case.process.pid) is None,
          "the program also made an X11 tray icon window")

    # 1. Registered with what a panel shows first: the application icon, a stopped board.
    properties = item.properties()
    expected = {"Id": "Tallywick", "Title": "Tallywick", "Status": "Active",
                "Category": "ApplicationStatus", "ItemIsMenu": False}
    got = {key: properties.get(key) for key in expected}
    check(got == expected, f"at start-up the item's properties are {got}, not {expected}")
    check(properties["ToolTip"][2] == TOOLTIP_STOPPED,
          f"at start-up the item's tooltip is {properties['ToolTip'][2]!r}")
    check(icon_look(properties["IconPixmap"]) == "application",
          f"at start-up the item shows the {icon_look(properties['IconPixmap'])} icon")
    application = pixmap_bytes(properties["IconPixmap"])

    # 2. Hide with no timer running: the stopped icon, in place.
    mark = case.host.mark()
    case.press_hide()
    check(case.timers_file.exists(), "Hide did not save the timers")
    properties = expect_item_shows(item, mark, TOOLTIP_STOPPED, "stopped",
                                   "after Hide with no timer running")
    stopped = pixmap_bytes(properties["IconPixmap"])
    check(stopped != application, "after Hide the icon's pixmaps are the application icon's")
    check(not case.host.events_since(mark, "StatusNotifierItemUnregistered") and
          case.host.watcher_property("RegisteredStatusNotifierItems") == [item.registered],
          "Hide took the item off the watcher's list")

    # 3. Activate, as a left click on the item in a panel, shows the window where it was.
    at = (case.main.x, case.main.y)
    item.click("Activate")
    wait_until("Activate did not show the hidden window", case.main_shown)
    shown = case.main_windows()[0]
    check((shown.x, shown.y) == at, f"Activate showed the window at {shown.x},{shown.y}, "
          f"not where it was at {at}")

    # 4. Hide with one timer running: the running icon and the count.
    case.start_first_timer()
    mark = case.host.mark()
    case.press_hide()
    properties = expect_item_shows(item, mark, TOOLTIP_ONE_RUNNING, "running",
                                   "after Hide with one timer running")
    check(pixmap_bytes(properties["IconPixmap"]) not in (stopped, application),
          "after Hide with a timer running the icon's pixmaps are an earlier icon's")

    # 5. A middle click (SecondaryActivate) leaves the window hidden; the menu click
    # (ContextMenu) brings it back, as a right click on the X11 tray does.
    item.click("SecondaryActivate")
    settle(NOT_SHOWN_GRACE)
    check(not case.main_shown(), "SecondaryActivate showed the hidden window")
    check(case.running(), "SecondaryActivate ended the program")
    item.click("ContextMenu")
    wait_until("ContextMenu did not show the hidden window", case.main_shown)

    # 6. Close: the item leaves the bus and the program ends.
    mark = case.host.mark()
    case.click_main_until(story.CLOSE, lambda: not case.main_shown() or not case.running(),
                          "Close did not close the main window")
    case.expect_item_gone(item, mark, "after Close")
    case.wait_for_exit("Close")


def item_follows_the_command_line(case):
    case.start_watcher(with_host=True)
    mark = case.host.mark()
    case.start_program(timers=["Report||0||0||0||0||0||0||0"])
    item = case.wait_for_item(mark)
    case.wait_for_main_window("the main window did not appear")

    # Hidden in the tray, a timer started and stopped from the command line shows at once.
    case.command("--hide")
    wait_until("--hide did not hide the window", lambda: not case.main_shown())
    for arguments, tooltip, look in ((("--start", "Report"), TOOLTIP_ONE_RUNNING, "running"),
                                     (("--stop", "Report"), TOOLTIP_STOPPED, "stopped")):
        mark = case.host.mark()
        case.command(*arguments)
        expect_item_shows(item, mark, tooltip, look,
                          f"hidden, after {' '.join(arguments)}", within=1.0)

    # Shown, the icon follows the running count too.
    case.command("--show")
    wait_until("--show did not show the window", case.main_shown)
    mark = case.host.mark()
    case.command("--start", "Report")
    expect_item_shows(item, mark, TOOLTIP_ONE_RUNNING, "running", "shown, after --start Report",
                      within=1.0)

    mark = case.host.mark()
    case.command("--quit")
    case.expect_item_gone(item, mark, "after --quit")
    case.wait_for_exit("--quit")


def item_goes_with_the_window(case):
    case.start_watcher(with_host=True)
    mark = case.host.mark()
    case.start_program()
    item = case.wait_for_item(mark)
    case.wait_for_main_window("the main window did not appear")

    def save_as_windows():
        return [w for w in case.desktop.windows(case.process.pid, "^Save As$")
                if (w.width, w.height) == story.SAVE_AS_SIZE]

    case.click_main_until(story.SAVE_TIMERS_AS, save_as_windows, "Save Timers As... did not open "
                          "the Save-As window")
    save_as = save_as_windows()[0]

    mark = case.host.mark()
    case.click_main_until(story.CLOSE, lambda: not case.main_shown(),
                          "Close did not close the main window")
    case.expect_item_gone(item, mark, "after Close with the Save-As window open")
    check(case.running(), "the program ended although the Save-As window is open")
    check(save_as_windows(), "the Save-As window closed with the main window")

    case.click_until(save_as.x + SAVE_AS_CLOSE[0], save_as.y + SAVE_AS_CLOSE[1],
                     lambda: not case.running(), "closing the Save-As window did not end the "
                     "program")
    case.wait_for_exit("closing the Save-As window after the main window")


def watcher_without_a_host(case):
    # Qt chooses its tray once, at the first tray icon: with no host behind the watcher it
    # keeps to the X11 tray, which on this display has no host either. Hide then asks for
    # the window to be minimised, which without a window manager leaves it on screen.
    case.start_watcher(with_host=False)
    mark = case.host.mark()
    case.start_program()
    case.wait_for_main_window("the main window did not appear")
    check(case.desktop.tray_icon(case.process.pid) is None,
          "the program embedded a tray icon in a tray that does not exist")

    case.click_main_until(story.HIDE, case.timers_file.exists, "Hide did not save the timers")
    settle(NOT_SHOWN_GRACE)
    check(case.main_shown(), "with no tray at all, Hide took the window off the screen")
    check(case.running(), "Hide ended the program")
    check(not case.host.events_since(mark, "StatusNotifierItemRegistered") and
          case.host.watcher_property("RegisteredStatusNotifierItems") == [],
          "an item registered with a watcher that has no host")

    case.click_main_until(story.CLOSE, lambda: not case.main_shown() or not case.running(),
                          "Close did not close the main window")
    case.wait_for_exit("Close")


CASES = [
    ("item follows the window", item_follows_the_window),
    ("item follows the command line", item_follows_the_command_line),
    ("item goes with the window", item_goes_with_the_window),
    ("watcher without a host", watcher_without_a_host),
]


# --- the private bus and display ---------------------------------------------------


def main():
    args = harness.argument_parser(
        __doc__, layout="which prints where the controls are").parse_args()
    story.use_layout(args.layout)

    harness.exit_if_missing(harness.missing_tools(TOOLS))
    harness.exit_without_program(args.program)
    harness.run_on_private_bus(PRIVATE_BUS_MARK)

    host = Host()
    others = [n for n in host.names() if not n.startswith(":") and n != "org.freedesktop.DBus"]
    if others:
        sys.exit(f"the session bus is not a private one (it has {others}): "
                 "run without " + PRIVATE_BUS_MARK)
    host.claim_host_name()

    root = Path(tempfile.mkdtemp(prefix="tallywick-sni-"))
    xvfb, os.environ["DISPLAY"] = harness.start_display(open(root / "xvfb.log", "w"))
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    failed = []
    try:
        desktop = Desktop()
        failed = harness.run_cases(
            CASES, lambda name, case_root: Case(name, args.program, host, desktop, case_root),
            root)
    finally:
        harness.stop(xvfb)
        harness.clean_up(root, failed, args.keep, "the programs' files and logs")
    harness.exit_with_cases(failed, CASES)


if __name__ == "__main__":
    main()
