#!/usr/bin/python3
"""A private headless GNOME desktop for the capture tests.

  gnome_session.py TOOL

Starts a session bus, mutter (headless, one 640x480 virtual monitor, Wayland only), PipeWire,
WirePlumber, xdg-desktop-portal-gnome, xdg-desktop-portal and a foot terminal that prints all the
time, each with a deadline. Then seeds the permission store's screencast table with a restore token
that stands for the virtual monitor, so that a client presenting it starts without the chooser
dialog; a client without it gets the dialog (answer_dialog.py answers it). Notes beside
desktop_session.py's: BACKGROUND, the terminal's colour (RRGGBB); TOKEN, the seeded token. The
protocol on stdout is desktop_session.py's.
"""
import glob
import importlib.util
import os
import sys
import uuid

from desktop_session import DesktopSession, missing_program, serve, write

GNOME_PORTAL = "/usr/libexec/xdg-desktop-portal-gnome"
TERMINAL_BACKGROUND = "a03070"
PRINTING = "touch printing; while :; do date +%N; sleep 0.1; done"
# What xdg-desktop-portal-gnome keeps for a monitor it may share again: mutter names a virtual
# monitor by vendor, product and serial.
RESTORE_DATA = "<('GNOME', uint32 1, <(int64 0, int64 0, [(uint32 0, uint32 1, <'MetaVendor:MetaVirtualMonitor:0x00'>)])>)>"
PERMISSION_STORE = ["--dest", "org.freedesktop.impl.portal.PermissionStore", "--object-path",
                    "/org/freedesktop/impl/portal/PermissionStore"]


class GnomeSession(DesktopSession):
    def __init__(self, tool):
        super().__init__("GNOME")
        self.tool_source = tool
        self.notes["BACKGROUND"] = TERMINAL_BACKGROUND

    def begin(self):
        self.prepare(self.tool_source)
        self.start_bus()
        self.start_mutter()
        self.start_pipewire()
        # The GNOME backend first, with the desktop's environment, as for sway's.
        self.start("xdg-desktop-portal-gnome", [GNOME_PORTAL],
                   lambda: self.owns("org.freedesktop.impl.portal.desktop.gnome"))
        self.start_portal()
        self.start_terminal()
        self.notes["TOKEN"] = self.seed_token()

    def start_mutter(self):
        sockets = lambda: glob.glob(self.runtime + "/wayland-*[0-9]")
        wayland = self.start("mutter", ["mutter", "--headless", "--virtual-monitor", "640x480", "--wayland",
                                        "--no-x11"], sockets)
        self.env["WAYLAND_DISPLAY"] = os.path.basename(wayland[0])

    def start_terminal(self):
        config = os.path.join(self.home, "foot.ini")
        write(config, "[main]\nworkers=1\n[colors]\nbackground=%s\nforeground=ffffff\n" % TERMINAL_BACKGROUND)
        self.start("foot", ["foot", "--config", config, "sh", "-c", PRINTING],
                   lambda: os.path.exists(os.path.join(self.home, "printing")))

    def seed_token(self):
        token = str(uuid.uuid4())
        # A host program has the empty app id.
        for method, args in (("SetPermission", ["screencast", "true", token, "", "['yes']"]),
                             ("SetValue", ["screencast", "true", token, RESTORE_DATA])):
            r = self.run(["gdbus", "call", "--session"] + PERMISSION_STORE +
                         ["--method", "org.freedesktop.impl.portal.PermissionStore." + method] + args)
            if r.returncode != 0:
                raise RuntimeError("the permission store refused %s: %s" % (method, r.stderr.strip()))
        return token


def main():
    reason = missing_program(["mutter", "foot", GNOME_PORTAL])
    # answer_dialog.py's way to the portal's dialog.
    if not reason and not importlib.util.find_spec("pyatspi"):
        reason = "python3-pyatspi is not installed"
    serve(lambda: GnomeSession(sys.argv[1]), reason)


if __name__ == "__main__":
    main()
