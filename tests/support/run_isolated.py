# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""Runs one test command away from the desktop it was started from, and ends with its exit
code. ctest starts every test through it.

    run_isolated.py [--x11 [--tray]] [--bus] -- COMMAND [ARGUMENT...]

The command never sees the display, Wayland socket, session bus, session manager or runtime
directory of the caller: on a developer's desktop those are the live session, and a test
that clicks there clicks in it. Instead it gets a runtime directory of its own and, as
asked, a private Xvfb (--x11, with trayer as the tray host with --tray) and a private
session bus (--bus). Without --bus the session bus address points at nothing, so no library
falls back to the desktop's. When a server cannot be started the test fails, saying why.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import virtual_display  # noqa: E402

# What leads a client to the caller's session.
INHERITED = ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XAUTHORITY", "SESSION_MANAGER",
             "DBUS_SESSION_BUS_ADDRESS", "DBUS_STARTER_ADDRESS", "DBUS_STARTER_BUS_TYPE",
             "AT_SPI_BUS_ADDRESS", "XDG_RUNTIME_DIR", "XDG_SESSION_TYPE", "XDG_SESSION_ID",
             "XDG_SEAT", "XDG_VTNR", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
             "GNOME_KEYRING_CONTROL", "SSH_AUTH_SOCK", "QT_QPA_PLATFORMTHEME")


class SetupFailed(Exception):
    pass


def start_bus(runtime, log):
    """A session bus of its own, listening in the private runtime directory."""
    if not shutil.which("dbus-daemon"):
        raise SetupFailed("dbus-daemon is not installed (Debian package dbus-daemon)")
    read_end, write_end = os.pipe()
    daemon = subprocess.Popen(
        ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--nosyslog",
         f"--address=unix:path={runtime}/bus", f"--print-address={write_end}"],
        pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=log, stderr=log,
        preexec_fn=virtual_display.end_with_parent)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        address = pipe.readline().strip()
    if not address:
        daemon.wait()
        raise SetupFailed("the private session bus (dbus-daemon) did not start")
    return daemon, address


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--x11", action="store_true", help="a private Xvfb display")
    parser.add_argument("--tray", action="store_true", help="with trayer as its tray host")
    parser.add_argument("--bus", action="store_true", help="a private session bus")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command")

    env = {k: v for k, v in os.environ.items() if k not in INHERITED}
    runtime = tempfile.mkdtemp(prefix="tallywick-test-runtime.")
    os.chmod(runtime, 0o700)
    env["XDG_RUNTIME_DIR"] = runtime
    env["DBUS_SESSION_BUS_ADDRESS"] = f"unix:path={runtime}/no-bus"
    display = bus = None
    log = tempfile.TemporaryFile()
    test = None
    # ctest ends a test that ran too long with SIGTERM or SIGKILL: the servers end with
    # this process either way (they get SIGTERM when it goes).
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    try:
        if args.x11 or args.tray:
            display = virtual_display.VirtualDisplay(tray=args.tray)
            env = display.env(env, QT_QPA_PLATFORM="xcb", TALLYWICK_ISOLATED_DISPLAY=display.name)
        if args.bus:
            bus, env["DBUS_SESSION_BUS_ADDRESS"] = start_bus(runtime, log)
        test = subprocess.Popen(command, env=env)
        code = test.wait()
    except (virtual_display.DisplayError, SetupFailed) as error:
        print(f"The test cannot run: {error}.", file=sys.stderr, flush=True)
        code = 1
    finally:
        if test and test.poll() is None:
            test.terminate()
            test.wait()
        if bus:
            virtual_display.end_process(bus)
        if display:
            display.stop()
        shutil.rmtree(runtime, ignore_errors=True)
    sys.exit(code if code >= 0 else 128 - code)


if __name__ == "__main__":
    main()
