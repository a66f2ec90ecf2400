#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""A small StatusNotifierWatcher for the tray tests: the desktop part that tray items
register with and tray hosts ask for them.

It owns org.kde.StatusNotifierWatcher on the session bus and serves /StatusNotifierWatcher:
items and hosts register by their bus name, and each is dropped, with the signal a host
listens for, as soon as its name leaves the bus. IsStatusNotifierHostRegistered is true
only while some host is registered, as on a real desktop; Qt asks it at start-up to choose
between this tray and the X11 one.

GDBus serves the introspection data, properties included: Qt reads the property through
an interface built from that data, so a watcher that does not describe its properties
looks to Qt as if it had no host.

Runs until SIGTERM or SIGINT. Prints "ready" on standard output once it owns its name.
Needs Debian's python3-gi (run it with the system /usr/bin/python3).
"""

import signal
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

WATCHER_NAME = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM_PATH = "/StatusNotifierItem"  # where an item lives when it registers by name alone

INTERFACE_XML = f"""
<node>
  <interface name="{WATCHER_NAME}">
    <method name="RegisterStatusNotifierItem">
      <arg name="service" type="s" direction="in"/>
    </method>
    <method name="RegisterStatusNotifierHost">
      <arg name="service" type="s" direction="in"/>
    </method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg name="item" type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg name="item" type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
    <signal name="StatusNotifierHostUnregistered"/>
  </interface>
</node>
"""


class Watcher:
    def __init__(self, loop):
        self.loop = loop
        self.connection = None
        self.items = []  # "bus-name/object/path", in the order they came
        self.hosts = []  # bus names
        self.name_watches = {}  # bus name -> subscription id

    # -- the bus --

    def on_bus_acquired(self, connection, _name):
        self.connection = connection
        info = Gio.DBusNodeInfo.new_for_xml(INTERFACE_XML).interfaces[0]
        connection.register_object(WATCHER_PATH, info, self.on_call, self.on_get_property, None)

    def on_name_acquired(self, _connection, _name):
        print("ready", flush=True)

    def on_name_lost(self, _connection, name):
        print(f"sni_watcher: could not own {name}: another watcher runs on this bus",
              file=sys.stderr, flush=True)
        self.loop.quit()

    def emit(self, signal_name, parameters=None):
        self.connection.emit_signal(None, WATCHER_PATH, WATCHER_NAME, signal_name, parameters)

    def has_owner(self, name):
        reply = self.connection.call_sync(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "NameHasOwner", GLib.Variant("(s)", (name,)), GLib.VariantType("(b)"),
            Gio.DBusCallFlags.NONE, -1, None)
        return reply.unpack()[0]

    def watch_owner(self, name):
        if name in self.name_watches:
            return
        self.name_watches[name] = self.connection.signal_subscribe(
            "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
            "/org/freedesktop/DBus", name, Gio.DBusSignalFlags.NONE, self.on_owner_changed)

    def on_owner_changed(self, _connection, _sender, _path, _interface, _signal, parameters):
        name, _old, new = parameters.unpack()
        if new:
            return
        self.connection.signal_unsubscribe(self.name_watches.pop(name))
        for item in [i for i in self.items if i.split("/", 1)[0] == name]:
            self.items.remove(item)
            self.emit("StatusNotifierItemUnregistered", GLib.Variant("(s)", (item,)))
        if name in self.hosts:
            self.hosts.remove(name)
            if not self.hosts:
                self.emit("StatusNotifierHostUnregistered")

    # -- the interface --

    def on_call(self, _connection, sender, _path, _interface, method, parameters, invocation):
        (service,) = parameters.unpack()
        if method == "RegisterStatusNotifierItem":
            # An item names either its bus name (then it lives at the usual path) or
            # just its object path on the caller's connection.
            if service.startswith("/"):
                name, path = sender, service
            else:
                name, path = service, ITEM_PATH
        else:
            name, path = service or sender, ""
        if not name or not self.has_owner(name):
            invocation.return_dbus_error("org.freedesktop.DBus.Error.InvalidArgs",
                                         f"{name!r} is not on the bus")
            return
        self.watch_owner(name)
        invocation.return_value(None)
        if method == "RegisterStatusNotifierItem":
            item = name + path
            if item not in self.items:
                self.items.append(item)
                self.emit("StatusNotifierItemRegistered", GLib.Variant("(s)", (item,)))
        elif name not in self.hosts:
            self.hosts.append(name)
            self.emit("StatusNotifierHostRegistered")

    def on_get_property(self, _connection, _sender, _path, _interface, prop):
        if prop == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", self.items)
        if prop == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", bool(self.hosts))
        if prop == "ProtocolVersion":
            return GLib.Variant("i", 0)
        return None


def main():
    loop = GLib.MainLoop()
    watcher = Watcher(loop)
    for signum in (signal.SIGTERM, signal.SIGINT):
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signum, loop.quit)
    owner = Gio.bus_own_name(Gio.BusType.SESSION, WATCHER_NAME, Gio.BusNameOwnerFlags.NONE,
                             watcher.on_bus_acquired, watcher.on_name_acquired,
                             watcher.on_name_lost)
    loop.run()
    Gio.bus_unown_name(owner)


if __name__ == "__main__":
    main()
