#!/usr/bin/python3
"""A private headless GNOME desktop for the capture tests.

  gnome_session.py TOOL

Starts a session bus, mutter (headless, one 640x480 virtual monitor, Wayland only), PipeWire,
WirePlumber, xdg-desktop-portal-gnome, xdg-desktop-portal and a foot terminal that prints all the
time, each with a deadline. Then seeds the permission store's screencast table with a restore token
that stands for the virtual monitor, so that a client presenting it starts without the chooser
dialog. Notes beside desktop_session.py's: BACKGROUND, the terminal's colour (RRGGBB); TOKEN, the
seeded token. The protocol on stdout is desktop_session.py's.
"""
import glob
import os
import sys

from desktop_session import DesktopSession, missing_program, serve, write

GNOME_PORTAL = "/usr/libexec/xdg-desktop-portal-gnome"
TERMINAL_BACKGROUND = "a03070"
PRINTING = "touch printing; while :; do date +%N; sleep 0.1; done"
# What xdg-desktop-portal-gnome keeps for a monitor it may share again: mutter names a virtual
# monitor by vendor, product and serial.
RESTORE_DATA = "<('GNOME', uint32 1, <(int64 0, int64 0, [(uint32 0, uint32 1, <'MetaVendor:MetaVirtualMonitor:0x00'>)])>)>"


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
        self.notes["TOKEN"] = self.seed_token(RESTORE_DATA)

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


def main():
    serve(lambda: GnomeSession(sys.argv[1]), missing_program(["mutter", "foot", GNOME_PORTAL]))


if __name__ == "__main__":
    main()
