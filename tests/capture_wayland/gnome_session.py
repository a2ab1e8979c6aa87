#!/usr/bin/python3
"""A private headless GNOME desktop for the capture tests.

  gnome_session.py [--shell] TOOL

Starts a session bus, mutter (headless, one 640x480 virtual monitor, Wayland only), PipeWire,
WirePlumber, xdg-desktop-portal-gnome, xdg-desktop-portal and a foot terminal that prints all the
time, each with a deadline. Then seeds the permission store's screencast table with a restore token
that stands for the virtual monitor, so that a client presenting it starts without the chooser
dialog; a client without it gets the dialog (answer_dialog.py answers it). With --shell, gnome-shell
runs in place of mutter (its portal backend offers windows only there), on a second private bus as
its system bus, the terminal is a small window and the token stands for it. Notes beside
desktop_session.py's: BACKGROUND, the terminal's colour (RRGGBB); TITLE, its window's title; TOKEN,
the seeded token. The protocol on stdout is desktop_session.py's.
"""
import glob
import importlib.util
import os
import sys

from desktop_session import DesktopSession, missing_program, serve, write

GNOME_PORTAL = "/usr/libexec/xdg-desktop-portal-gnome"
TERMINAL_BACKGROUND = "a03070"
PRINTING = "touch printing; while :; do date +%N; sleep 0.1; done"
TERMINAL_TITLE = "vumo-terminal"
# What xdg-desktop-portal-gnome keeps for a source it may share again: mutter names a virtual monitor by
# vendor, product and serial (type 1); gnome-shell knows a window by its application and title (type 2).
RESTORE_DATA = "<('GNOME', uint32 1, <(int64 0, int64 0, [(uint32 0, uint32 %s)])>)>"
MONITOR = "1, <'MetaVendor:MetaVirtualMonitor:0x00'>"
TERMINAL_WINDOW = "2, <('foot.desktop', '%s')>" % TERMINAL_TITLE


class GnomeSession(DesktopSession):
    def __init__(self, tool, shell):
        super().__init__("GNOME")
        self.tool_source, self.shell = tool, shell
        self.notes["BACKGROUND"] = TERMINAL_BACKGROUND
        self.notes["TITLE"] = TERMINAL_TITLE

    def begin(self):
        self.prepare(self.tool_source)
        self.start_bus()
        if self.shell:
            self.start_shell()
        else:
            self.start_mutter()
        self.start_pipewire()
        # The GNOME backend first, with the desktop's environment, as for sway's.
        self.start("xdg-desktop-portal-gnome", [GNOME_PORTAL],
                   lambda: self.owns("org.freedesktop.impl.portal.desktop.gnome"))
        self.start_portal()
        self.start_terminal()
        self.notes["TOKEN"] = self.seed_token(RESTORE_DATA % (TERMINAL_WINDOW if self.shell else MONITOR))

    def start_mutter(self, program="mutter"):
        sockets = lambda: glob.glob(self.runtime + "/wayland-*[0-9]")
        wayland = self.start(program, [program, "--headless", "--virtual-monitor", "640x480", "--wayland",
                                       "--no-x11"], sockets)
        self.env["WAYLAND_DISPLAY"] = os.path.basename(wayland[0])

    def start_shell(self):
        # gnome-shell will not start without a system bus; one of our own keeps it off the machine's.
        socket = os.path.join(self.runtime, "system-bus")
        self.start("system-bus", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                  "--address=unix:path=" + socket], lambda: os.path.exists(socket))
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = "unix:path=" + socket
        self.start_mutter("gnome-shell")

    def start_terminal(self):
        config = os.path.join(self.home, "foot.ini")
        write(config, "[main]\nworkers=1\n[colors]\nbackground=%s\nforeground=ffffff\n" % TERMINAL_BACKGROUND)
        # A window smaller than the monitor, so that a window's frames differ from the monitor's.
        size = ["--window-size-pixels=320x240"] if self.shell else []
        self.start("foot", ["foot", "--config", config, "--title", TERMINAL_TITLE] + size + ["sh", "-c", PRINTING],
                   lambda: os.path.exists(os.path.join(self.home, "printing")))


def main():
    shell = sys.argv[1] == "--shell"
    reason = missing_program(["gnome-shell" if shell else "mutter", "foot", GNOME_PORTAL])
    # answer_dialog.py's way to the portal's dialog.
    if not reason and not importlib.util.find_spec("pyatspi"):
        reason = "python3-pyatspi is not installed"
    serve(lambda: GnomeSession(sys.argv[-1], shell), reason)


if __name__ == "__main__":
    main()
