#!/usr/bin/python3
"""A private headless sway desktop for the capture tests.

  sway_session.py PORTAL_CACHE TOOL WINDOW_LIST_PROBE

Builds the patched xdg-desktop-portal-wlr into PORTAL_CACHE once (build_wlr_portal.sh), then starts a
session bus, sway (headless, pixman: no display, GPU or systemd), PipeWire, WirePlumber, that portal,
xdg-desktop-portal and a foot terminal that prints all the time (frames come only when the screen
changes) except while a file "still" is in HOME (it then keeps a file "stilled" there and prints
nothing), each with a deadline. Notes beside desktop_session.py's: BACKGROUND, the terminal's colour
(RRGGBB); WINDOW_LIST, the session's copy of the window list probe; SWAYSOCK, for swaymsg. The protocol on stdout is desktop_session.py's.
"""
import glob
import os
import subprocess
import sys

from desktop_session import DesktopSession, missing_program, serve, write

HERE = os.path.dirname(os.path.abspath(__file__))
# Fetching and building the portal, once; a slow mirror makes the test skip, never fail.
BUILD_DEADLINE_S = 200
# foot's background, 0xRRGGBB: the colour a frame of the screen shows.
TERMINAL_BACKGROUND = "2060a0"
# Prints all the time, except while "still" is in HOME; "stilled" says the last line is a round old.
PRINTING = "while :; do if [ -e still ]; then touch stilled; else rm -f stilled; date +%N; fi; sleep 0.1; done"


class SwaySession(DesktopSession):
    def __init__(self, wlr_portal, tool, window_list):
        super().__init__("sway")
        self.env.update({"WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"})
        self.wlr_portal, self.tool_source, self.window_list = wlr_portal, tool, window_list
        self.notes["BACKGROUND"] = TERMINAL_BACKGROUND

    def begin(self):
        self.wlr_portal, self.notes["WINDOW_LIST"] = self.prepare(self.tool_source, [self.wlr_portal, self.window_list])
        self.start_bus()
        self.start_sway()
        self.start_pipewire()
        self.start_portals()
        self.start_terminal()

    def start_sway(self):
        config = os.path.join(self.home, "sway.config")
        write(config, "output HEADLESS-1 resolution 640x480\ndefault_border none\n")
        def sockets():
            ipc, wayland = glob.glob(self.runtime + "/sway-ipc.*.sock"), glob.glob(self.runtime + "/wayland-*[0-9]")
            return ipc and wayland and (ipc[0], wayland[0])

        ipc, wayland = self.start("sway", ["sway", "--config", config], sockets)
        self.env["SWAYSOCK"], self.env["WAYLAND_DISPLAY"] = ipc, os.path.basename(wayland)
        self.notes["SWAYSOCK"] = ipc

    def start_portals(self):
        # The wlr portal first, with the session's environment: asked for its name, xdg-desktop-portal
        # would otherwise start a copy of its own without WAYLAND_DISPLAY.
        config = os.path.join(self.home, "xdpw.config")
        write(config, "[screencast]\nchooser_type=none\noutput_name=HEADLESS-1\n")
        self.start("xdg-desktop-portal-wlr", [self.wlr_portal, "--loglevel=INFO", "--config", config],
                   lambda: self.owns("org.freedesktop.impl.portal.desktop.wlr"))
        self.start_portal()

    def start_terminal(self):
        config = os.path.join(self.home, "foot.ini")
        write(config, "[main]\nworkers=1\n[colors]\nbackground=%s\nforeground=ffffff\n" % TERMINAL_BACKGROUND)
        self.start("foot", ["foot", "--config", config, "sh", "-c", PRINTING], self.terminal_shown)

    def terminal_shown(self):
        return '"app_id": "foot"' in self.run(["swaymsg", "-t", "get_tree"]).stdout


def build_wlr_portal(cache):
    """The patched portal's path, or None and the reason."""
    try:
        r = subprocess.run([os.path.join(HERE, "build_wlr_portal.sh"), cache], stdin=subprocess.DEVNULL,
                           capture_output=True, text=True, timeout=BUILD_DEADLINE_S)
    except subprocess.TimeoutExpired:
        return None, "fetching and building xdg-desktop-portal-wlr took over %d s" % BUILD_DEADLINE_S
    if r.returncode != 0:
        lines = r.stderr.strip().splitlines() or ["exit %d" % r.returncode]
        return None, "no patched xdg-desktop-portal-wlr: " + lines[-1]
    return os.path.join(cache, "xdg-desktop-portal-wlr"), None


def main():
    reason = missing_program(["sway", "swaymsg", "foot"])
    wlr_portal = None
    if not reason:
        wlr_portal, reason = build_wlr_portal(sys.argv[1])
    serve(lambda: SwaySession(wlr_portal, sys.argv[2], sys.argv[3]), reason)


if __name__ == "__main__":
    main()
