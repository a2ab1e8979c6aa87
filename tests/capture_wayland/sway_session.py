#!/usr/bin/python3
"""A private headless Wayland desktop for the capture tests.

  sway_session.py PORTAL_CACHE TOOL

Builds the patched xdg-desktop-portal-wlr into PORTAL_CACHE once (build_wlr_portal.sh), then starts a
session bus, sway (headless, pixman: no display, GPU or systemd), PipeWire, WirePlumber, that portal,
xdg-desktop-portal and a foot terminal that prints all the time (frames come only when the screen
changes) except while a file "still" is in HOME (it then keeps a file "stilled" there and prints
nothing), each with a deadline. sway refuses to run as root: run as root, the whole session runs as
nobody, in a folder of nobody's, with TOOL (and the libraries it has from outside the system's folders)
copied there. Then prints "export NAME=VALUE" lines (the environment of a client of the session),
"note NAME=VALUE" lines (TOOL: the copy of TOOL, LOGS: the folder of the parts' logs, BACKGROUND: the
terminal's colour, RRGGBB), "RUN WORD..." (the prefix that runs a program as the session's user) and
"READY", and keeps the session until SIGTERM. Prints "SKIP <reason>" when a part is missing or the
portal cannot be built, "FAIL <reason>" when a part does not start.
"""
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEADLINE_S = 20
# Fetching and building the portal, once; a slow mirror makes the test skip, never fail.
BUILD_DEADLINE_S = 200
NOBODY = 65534
# foot's background, 0xRRGGBB: the colour a frame of the screen shows.
TERMINAL_BACKGROUND = "2060a0"
PORTAL = "/usr/libexec/xdg-desktop-portal"
SYSTEM_LIBRARIES = ("/lib/", "/lib64/", "/usr/lib/", "/usr/lib64/")


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


class SwaySession:
    def __init__(self):
        self.as_root = os.geteuid() == 0
        self.run_as = (["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups"]
                       if self.as_root else [])
        self.folder = tempfile.mkdtemp(prefix="vumo-sway-")
        self.runtime = os.path.join(self.folder, "runtime")
        self.home = os.path.join(self.folder, "home")
        self.bin = os.path.join(self.folder, "bin")
        self.logs = os.path.join(self.folder, "logs")
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home,
                    "XDG_RUNTIME_DIR": self.runtime, "XDG_CURRENT_DESKTOP": "sway", "XDG_SESSION_TYPE": "wayland", "LD_LIBRARY_PATH": self.bin,
                    "WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman",
                    "PIPEWIRE_LOG_SYSTEMD": "false", "DISABLE_RTKIT": "1", "LANG": "C.UTF-8"}
        self.processes = {}
        self.wlr_portal = self.tool = None

    def prepare(self, wlr_portal, tool):
        """The session's folders, with copies of the programs the session's user may not reach."""
        for path in (self.runtime, self.home, self.bin, self.logs):
            os.mkdir(path, 0o700)
        self.wlr_portal = self.reachable(wlr_portal)
        self.tool = self.reachable(tool)
        self.bring_libraries(tool)
        if self.as_root:
            for path in [self.folder] + glob.glob(self.folder + "/*") + glob.glob(self.bin + "/*"):
                os.chown(path, NOBODY, NOBODY)

    def reachable(self, path):
        copy = os.path.join(self.bin, os.path.basename(path))
        shutil.copy2(path, copy)
        return copy

    def bring_libraries(self, program):
        out = subprocess.run(["ldd", program], capture_output=True, text=True, timeout=10).stdout
        for line in out.splitlines():
            parts = line.split("=>")
            if len(parts) == 2 and parts[1].split() and not parts[1].split()[0].startswith(SYSTEM_LIBRARIES):
                shutil.copy2(parts[1].split()[0], os.path.join(self.bin, parts[0].strip()))

    def start(self, name, argv, ready):
        """Starts part `name`; returns what ready() gives once it gives something."""
        with open(os.path.join(self.logs, name + ".log"), "w") as log:
            part = subprocess.Popen(self.run_as + argv, env=self.env, stdin=subprocess.DEVNULL, stdout=log,
                                    stderr=subprocess.STDOUT, cwd=self.home)
        self.processes[name] = part
        end = time.monotonic() + DEADLINE_S
        while True:
            value = ready()
            if value:
                return value
            if part.poll() is not None:
                raise RuntimeError("%s ended (exit %d): %s" % (name, part.returncode, self.last_logged(name)))
            if time.monotonic() > end:
                raise RuntimeError("%s was not ready within %d s: %s" % (name, DEADLINE_S, self.last_logged(name)))
            time.sleep(0.05)

    def last_logged(self, name):
        with open(os.path.join(self.logs, name + ".log"), errors="replace") as f:
            lines = f.read().strip().splitlines()
        return lines[-1] if lines else "nothing logged"

    def owns(self, bus_name):
        ask = ["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
               "--method", "org.freedesktop.DBus.NameHasOwner", bus_name]
        r = subprocess.run(self.run_as + ask, env=self.env, capture_output=True, text=True, timeout=5)
        return r.stdout.strip() == "(true,)"

    def start_bus(self):
        socket = os.path.join(self.runtime, "bus")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + socket
        self.start("dbus", ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + socket],
                   lambda: os.path.exists(socket))

    def start_sway(self):
        config = os.path.join(self.home, "sway.config")
        write(config, "output HEADLESS-1 resolution 640x480\ndefault_border none\n")
        def sockets():
            ipc, wayland = glob.glob(self.runtime + "/sway-ipc.*.sock"), glob.glob(self.runtime + "/wayland-*[0-9]")
            return ipc and wayland and (ipc[0], wayland[0])

        ipc, wayland = self.start("sway", ["sway", "--config", config], sockets)
        self.env["SWAYSOCK"], self.env["WAYLAND_DISPLAY"] = ipc, os.path.basename(wayland)

    def start_pipewire(self):
        self.start("pipewire", ["pipewire"], lambda: os.path.exists(os.path.join(self.runtime, "pipewire-0")))
        self.start("wireplumber", ["wireplumber"], lambda: True)

    def start_portals(self):
        # The wlr portal first, with the session's environment: asked for its name, xdg-desktop-portal
        # would otherwise start a copy of its own without WAYLAND_DISPLAY.
        config = os.path.join(self.home, "xdpw.config")
        write(config, "[screencast]\nchooser_type=none\noutput_name=HEADLESS-1\n")
        self.start("xdg-desktop-portal-wlr", [self.wlr_portal, "--loglevel=INFO", "--config", config],
                   lambda: self.owns("org.freedesktop.impl.portal.desktop.wlr"))
        self.start("xdg-desktop-portal", [PORTAL], lambda: self.owns("org.freedesktop.portal.Desktop"))

    def start_terminal(self):
        config = os.path.join(self.home, "foot.ini")
        write(config, "[main]\nworkers=1\n[colors]\nbackground=%s\nforeground=ffffff\n" % TERMINAL_BACKGROUND)
        # Run in HOME; "stilled" says the last line printed is at least one round old.
        printing = "while :; do if [ -e still ]; then touch stilled; else rm -f stilled; date +%N; fi; sleep 0.1; done"
        self.start("foot", ["foot", "--config", config, "sh", "-c", printing], self.terminal_shown)

    def terminal_shown(self):
        r = subprocess.run(self.run_as + ["swaymsg", "-t", "get_tree"], env=self.env, capture_output=True,
                           text=True, timeout=5)
        return '"app_id": "foot"' in r.stdout

    def close(self):
        # Latest first, so the bus goes last; one deadline for all.
        parts = [part for part in reversed(self.processes.values()) if part.poll() is None]
        for part in parts:
            part.terminate()
        end = time.monotonic() + 5
        for part in parts:
            try:
                part.wait(timeout=max(0.1, end - time.monotonic()))
            except subprocess.TimeoutExpired:
                part.kill()
                part.wait()
        shutil.rmtree(self.folder, ignore_errors=True)


def missing_part():
    tools = ["dbus-daemon", "gdbus", "sway", "swaymsg", "foot", "pipewire", "wireplumber", "ldd"]
    if os.geteuid() == 0:
        tools.append("setpriv")
    for tool in tools:
        if not shutil.which(tool):
            return tool + " is not installed"
    if not os.access(PORTAL, os.X_OK):
        return PORTAL + " is not installed"
    return None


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
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    reason = missing_part()
    wlr_portal = None
    if not reason:
        wlr_portal, reason = build_wlr_portal(sys.argv[1])
    if reason:
        say("SKIP " + reason)
        return
    session = SwaySession()
    try:
        session.prepare(wlr_portal, sys.argv[2])
        session.start_bus()
        session.start_sway()
        session.start_pipewire()
        session.start_portals()
        session.start_terminal()
        for name in ["DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "XDG_SESSION_TYPE",
                     "XDG_CURRENT_DESKTOP", "HOME", "LD_LIBRARY_PATH"]:
            say("export %s=%s" % (name, session.env[name]))
        say("note TOOL=" + session.tool)
        say("note LOGS=" + session.logs)
        say("note BACKGROUND=" + TERMINAL_BACKGROUND)
        say(" ".join(["RUN"] + session.run_as))
        say("READY")
        while True:
            signal.pause()
    except (RuntimeError, OSError, subprocess.SubprocessError) as e:
        say("FAIL %s" % e)
    finally:
        session.close()


if __name__ == "__main__":
    main()
