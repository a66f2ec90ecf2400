#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""The desktop's idle services for the idle watcher tests, on the session bus it is given.

--mutter serves org.gnome.Mutter.IdleMonitor at /org/gnome/Mutter/IdleMonitor/Core as GNOME
does: AddIdleWatch(interval) fires WatchFired(id) each time input has stopped for interval
ms, AddUserActiveWatch fires once at the next input, RemoveWatch, GetIdletime.
--screensaver serves org.freedesktop.ScreenSaver at /org/freedesktop/ScreenSaver with its
ActiveChanged signal.

The test makes the input: org.tallywick.FakeDesktop at /FakeDesktop has Input() (the user
touches a key) and SetScreenSaverActive(b). Idle time runs from the start or the last
Input(). Prints "ready" once its names are owned; runs until SIGTERM.
Needs Debian's python3-gi (run it with the system /usr/bin/python3).
"""

import argparse
import signal
import sys
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

MUTTER_XML = """
<node>
  <interface name="org.gnome.Mutter.IdleMonitor">
    <method name="GetIdletime"><arg name="idletime" type="t" direction="out"/></method>
    <method name="AddIdleWatch">
      <arg name="interval" type="t" direction="in"/><arg name="id" type="u" direction="out"/>
    </method>
    <method name="AddUserActiveWatch"><arg name="id" type="u" direction="out"/></method>
    <method name="RemoveWatch"><arg name="id" type="u" direction="in"/></method>
    <signal name="WatchFired"><arg name="id" type="u"/></signal>
  </interface>
</node>
"""

SAVER_XML = """
<node>
  <interface name="org.freedesktop.ScreenSaver">
    <method name="GetActive"><arg type="b" direction="out"/></method>
    <signal name="ActiveChanged"><arg type="b"/></signal>
  </interface>
</node>
"""

CONTROL_XML = """
<node>
  <interface name="org.tallywick.FakeDesktop">
    <method name="Input"/>
    <method name="SetScreenSaverActive"><arg name="active" type="b" direction="in"/></method>
  </interface>
</node>
"""

MUTTER_PATH = "/org/gnome/Mutter/IdleMonitor/Core"
SAVER_PATH = "/org/freedesktop/ScreenSaver"


class Desktop:
    def __init__(self, connection):
        self.connection = connection
        self.last_input = time.monotonic()
        self.next_id = 1
        self.idle_watches = {}  # id -> (interval ms, sender, timeout source)
        self.active_watches = {}  # id -> sender
        self.saver_active = False

    def idle_ms(self):
        return int((time.monotonic() - self.last_input) * 1000)

    def fire(self, watch_id, sender):
        self.connection.emit_signal(sender, MUTTER_PATH, "org.gnome.Mutter.IdleMonitor",
                                    "WatchFired", GLib.Variant("(u)", (watch_id,)))

    def schedule(self, watch_id):
        interval, sender, source = self.idle_watches[watch_id]
        if source:
            GLib.source_remove(source)
        wait = max(0, interval - self.idle_ms())

        def fired():
            self.idle_watches[watch_id] = (interval, sender, None)
            self.fire(watch_id, sender)
            return False
        self.idle_watches[watch_id] = (interval, sender, GLib.timeout_add(wait, fired))

    def on_mutter(self, _conn, sender, _path, _iface, method, params, invocation):
        if method == "GetIdletime":
            invocation.return_value(GLib.Variant("(t)", (self.idle_ms(),)))
        elif method == "AddIdleWatch":
            watch_id = self.new_id()
            self.idle_watches[watch_id] = (params.unpack()[0], sender, None)
            self.schedule(watch_id)
            invocation.return_value(GLib.Variant("(u)", (watch_id,)))
        elif method == "AddUserActiveWatch":
            watch_id = self.new_id()
            self.active_watches[watch_id] = sender
            invocation.return_value(GLib.Variant("(u)", (watch_id,)))
        elif method == "RemoveWatch":
            watch_id = params.unpack()[0]
            entry = self.idle_watches.pop(watch_id, None)
            if entry and entry[2]:
                GLib.source_remove(entry[2])
            self.active_watches.pop(watch_id, None)
            invocation.return_value(None)

    def on_saver(self, _conn, _sender, _path, _iface, method, _params, invocation):
        if method == "GetActive":
            invocation.return_value(GLib.Variant("(b)", (self.saver_active,)))

    def on_control(self, _conn, _sender, _path, _iface, method, params, invocation):
        if method == "Input":
            self.last_input = time.monotonic()
            for watch_id, sender in list(self.active_watches.items()):
                del self.active_watches[watch_id]
                self.fire(watch_id, sender)
            for watch_id in list(self.idle_watches):
                self.schedule(watch_id)
        elif method == "SetScreenSaverActive":
            self.saver_active = params.unpack()[0]
            self.connection.emit_signal(None, SAVER_PATH, "org.freedesktop.ScreenSaver",
                                        "ActiveChanged", GLib.Variant("(b)", (self.saver_active,)))
        invocation.return_value(None)

    def new_id(self):
        self.next_id += 1
        return self.next_id - 1


def main():
    parser = argparse.ArgumentParser(description="fake idle services of a desktop")
    parser.add_argument("--mutter", action="store_true")
    parser.add_argument("--screensaver", action="store_true")
    args = parser.parse_args()

    loop = GLib.MainLoop()
    connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    desktop = Desktop(connection)
    served = [("org.tallywick.FakeDesktop", "/FakeDesktop", CONTROL_XML, desktop.on_control)]
    if args.mutter:
        served.append(("org.gnome.Mutter.IdleMonitor", MUTTER_PATH, MUTTER_XML, desktop.on_mutter))
    if args.screensaver:
        served.append(("org.freedesktop.ScreenSaver", SAVER_PATH, SAVER_XML, desktop.on_saver))
    for name, path, xml, handler in served:
        info = Gio.DBusNodeInfo.new_for_xml(xml).interfaces[0]
        connection.register_object(path, info, handler, None, None)
        reply = connection.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus", "RequestName",
                                     GLib.Variant("(su)", (name, 4)), None,
                                     Gio.DBusCallFlags.NONE, -1, None)
        if reply.unpack()[0] != 1:
            sys.exit(f"could not own {name}")
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGINT, loop.quit)
    print("ready", flush=True)
    loop.run()


if __name__ == "__main__":
    main()
