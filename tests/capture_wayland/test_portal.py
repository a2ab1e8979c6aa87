#!/usr/bin/python3
"""A ScreenCast portal for tests, on the session bus of the test session.

It hands out a real PipeWire node (the fixture's producer) and a real connection to PipeWire. What it
does is read at each call from the JSON file named by VUMO_TEST_PORTAL_MODE:
  node            the PipeWire node id to hand out
  version         the ScreenCast version (4)
  source_types    AvailableSourceTypes (1 monitor | 2 window)
  stream_source_type  the source_type Start tells of the stream (1)
  cursor_modes    AvailableCursorModes (1 hidden | 2 embedded | 4 metadata)
  start_response  the Response code of Start (0 granted, 1 refused, 2 ended)
  hold_start      never answer Start
  no_screencast   answer every ScreenCast call with an error
Every call is appended to VUMO_TEST_PORTAL_LOG as one JSON line.
"""
import json
import os
import socket

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

BUS_NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
IFACE = "org.freedesktop.portal.ScreenCast"


def mode():
    try:
        with open(os.environ["VUMO_TEST_PORTAL_MODE"]) as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


def plain(value):
    if isinstance(value, dict):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, (dbus.Boolean, bool)):
        return bool(value)
    if isinstance(value, (int, dbus.UInt32, dbus.Int32)):
        return int(value)
    return str(value)


def record(method, options):
    with open(os.environ["VUMO_TEST_PORTAL_LOG"], "a") as f:
        f.write(json.dumps({"method": method, "options": plain(options)}) + "\n")


class Request(dbus.service.Object):
    @dbus.service.signal("org.freedesktop.portal.Request", signature="ua{sv}")
    def Response(self, code, results):
        pass

    @dbus.service.method("org.freedesktop.portal.Request")
    def Close(self):
        self.remove_from_connection()


class Session(dbus.service.Object):
    @dbus.service.signal("org.freedesktop.portal.Session", signature="a{sv}")
    def Closed(self, details):
        pass

    @dbus.service.method("org.freedesktop.portal.Session")
    def Close(self):
        record("Session.Close", {})
        self.remove_from_connection()


class Portal(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.bus = bus
        self.tokens = 0

    def check(self):
        if mode().get("no_screencast"):
            raise dbus.exceptions.DBusException("no ScreenCast here", name="org.freedesktop.DBus.Error.UnknownInterface")

    def respond(self, sender, options, code, results, hold=False):
        token = str(options.get("handle_token", "t"))
        path = "%s/request/%s/%s" % (PATH, sender[1:].replace(".", "_"), token)
        request = Request(self.bus, path)
        if not hold:
            def answer():
                request.Response(dbus.UInt32(code), dbus.Dictionary(results, signature="sv"))
                request.remove_from_connection()
                return False
            GLib.timeout_add(20, answer)
        return dbus.ObjectPath(path)

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        self.check()
        m = mode()
        values = {"version": m.get("version", 4), "AvailableSourceTypes": m.get("source_types", 3),
                  "AvailableCursorModes": m.get("cursor_modes", 7)}
        if interface != IFACE or name not in values:
            raise dbus.exceptions.DBusException("no such property", name="org.freedesktop.DBus.Error.InvalidArgs")
        return dbus.UInt32(values[name])

    @dbus.service.method(IFACE, in_signature="a{sv}", out_signature="o", sender_keyword="sender")
    def CreateSession(self, options, sender):
        self.check()
        record("CreateSession", options)
        handle = "%s/session/%s/%s" % (PATH, sender[1:].replace(".", "_"), options.get("session_handle_token", "s"))
        Session(self.bus, handle)
        return self.respond(sender, options, 0, {"session_handle": dbus.String(handle)})

    @dbus.service.method(IFACE, in_signature="oa{sv}", out_signature="o", sender_keyword="sender")
    def SelectSources(self, session, options, sender):
        self.check()
        record("SelectSources", options)
        self.persist = "persist_mode" in options
        return self.respond(sender, options, 0, {})

    @dbus.service.method(IFACE, in_signature="osa{sv}", out_signature="o", sender_keyword="sender")
    def Start(self, session, parent, options, sender):
        self.check()
        m = mode()
        record("Start", options)
        props = dbus.Dictionary({"position": dbus.Struct((0, 0), signature="ii"),
                                 "size": dbus.Struct((m.get("width", 0), m.get("height", 0)), signature="ii"),
                                 "source_type": dbus.UInt32(m.get("stream_source_type", 1))}, signature="sv")
        results = {"streams": dbus.Array([dbus.Struct((dbus.UInt32(m.get("node", 0)), props), signature=None)],
                                         signature="(ua{sv})")}
        if getattr(self, "persist", False):
            self.tokens += 1
            results["restore_token"] = dbus.String("test-token-%d" % self.tokens)
        return self.respond(sender, options, m.get("start_response", 0), results, hold=m.get("hold_start", False))

    @dbus.service.method(IFACE, in_signature="oa{sv}", out_signature="h")
    def OpenPipeWireRemote(self, session, options):
        self.check()
        record("OpenPipeWireRemote", options)
        runtime = os.environ.get("PIPEWIRE_RUNTIME_DIR") or os.environ["XDG_RUNTIME_DIR"]
        sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        sock.connect(os.path.join(runtime, "pipewire-0"))
        fd = dbus.types.UnixFd(sock.fileno())
        sock.close()
        return fd


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    portal = Portal(bus)
    name = dbus.service.BusName(BUS_NAME, bus)
    GLib.MainLoop().run()
    del portal, name


if __name__ == "__main__":
    main()
