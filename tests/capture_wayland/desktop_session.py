"""What the headless desktops of the capture tests share (sway_session.py, gnome_session.py).

A desktop runs in a folder of its own with its own runtime folder, HOME, session bus, PipeWire and
WirePlumber. Run as root, every part runs as nobody (sway and the portals refuse root or misbehave
under it), with the tool and the libraries it has from outside the system's folders copied where
nobody reaches them. serve() prints what a client of the desktop needs:
  "export NAME=VALUE"   its environment
  "note NAME=VALUE"     facts about it (TOOL: the tool's copy, LOGS: the parts' logs, ...)
  "RUN WORD..."         the prefix that runs a program as the desktop's user
  "READY"
and keeps the desktop until SIGTERM; "SKIP <reason>" when a part is missing, "FAIL <reason>" when a
part does not start.
"""
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import uuid

DEADLINE_S = 20
NOBODY = 65534
PORTAL = "/usr/libexec/xdg-desktop-portal"
SYSTEM_LIBRARIES = ("/lib/", "/lib64/", "/usr/lib/", "/usr/lib64/")
PERMISSION_STORE = ["--dest", "org.freedesktop.impl.portal.PermissionStore", "--object-path",
                    "/org/freedesktop/impl/portal/PermissionStore"]
EXPORTED = ["DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "XDG_SESSION_TYPE",
            "XDG_CURRENT_DESKTOP", "HOME", "LD_LIBRARY_PATH"]


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def missing_program(programs):
    """The first of `programs` (names on PATH, or absolute paths) that cannot run here, with why."""
    if os.geteuid() == 0:
        programs = list(programs) + ["setpriv"]
    for program in list(programs) + ["dbus-daemon", "gdbus", "pipewire", "wireplumber", "ldd", PORTAL]:
        if not (os.access(program, os.X_OK) if program.startswith("/") else shutil.which(program)):
            return program + " is not installed"
    return None


class DesktopSession:
    def __init__(self, desktop):
        self.as_root = os.geteuid() == 0
        self.run_as = (["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups"]
                       if self.as_root else [])
        self.folder = tempfile.mkdtemp(prefix="vumo-%s-" % desktop.lower())
        self.runtime = os.path.join(self.folder, "runtime")
        self.home = os.path.join(self.folder, "home")
        self.bin = os.path.join(self.folder, "bin")
        self.logs = os.path.join(self.folder, "logs")
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home,
                    "XDG_RUNTIME_DIR": self.runtime, "XDG_CURRENT_DESKTOP": desktop, "XDG_SESSION_TYPE": "wayland",
                    "LD_LIBRARY_PATH": self.bin, "PIPEWIRE_LOG_SYSTEMD": "false", "DISABLE_RTKIT": "1",
                    "LANG": "C.UTF-8"}
        self.processes = {}
        self.notes = {}
        self.tool = None

    def prepare(self, tool, programs=()):
        """The desktop's folders, with copies of the programs its user may not reach."""
        for path in (self.runtime, self.home, self.bin, self.logs):
            os.mkdir(path, 0o700)
        copies = [self.reachable(program) for program in programs]
        self.tool = self.reachable(tool)
        self.bring_libraries(tool)
        if self.as_root:
            for path in [self.folder] + glob.glob(self.folder + "/*") + glob.glob(self.bin + "/*"):
                os.chown(path, NOBODY, NOBODY)
        self.notes["TOOL"] = self.tool
        self.notes["LOGS"] = self.logs
        return copies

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

    def run(self, argv, timeout=5):
        """A short command as the desktop's user, in its environment."""
        return subprocess.run(self.run_as + argv, env=self.env, capture_output=True, text=True, timeout=timeout)

    def owns(self, bus_name):
        r = self.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                      "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", bus_name])
        return r.stdout.strip() == "(true,)"

    def start_bus(self):
        socket = os.path.join(self.runtime, "bus")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + socket
        self.start("dbus", ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + socket],
                   lambda: os.path.exists(socket))

    def start_pipewire(self):
        self.start("pipewire", ["pipewire"], lambda: os.path.exists(os.path.join(self.runtime, "pipewire-0")))
        self.start("wireplumber", ["wireplumber"], lambda: True)

    def start_portal(self):
        self.start("xdg-desktop-portal", [PORTAL], lambda: self.owns("org.freedesktop.portal.Desktop"))

    def seed_token(self, data):
        """A new restore token for what `data` (the portal backend's restore data, in GVariant text) stands
        for, in the permission store's screencast table."""
        token = str(uuid.uuid4())
        # A host program has the empty app id.
        for method, args in (("SetPermission", ["screencast", "true", token, "", "['yes']"]),
                             ("SetValue", ["screencast", "true", token, data])):
            r = self.run(["gdbus", "call", "--session"] + PERMISSION_STORE +
                         ["--method", "org.freedesktop.impl.portal.PermissionStore." + method] + args)
            if r.returncode != 0:
                raise RuntimeError("the permission store refused %s: %s" % (method, r.stderr.strip()))
        return token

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


def serve(make_session, reason=None):
    """Builds the desktop make_session() gives, starts it (its begin()), tells a client about it and keeps
    it until SIGTERM."""
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    if reason:
        say("SKIP " + reason)
        return
    session = make_session()
    try:
        session.begin()
        for name in EXPORTED:
            say("export %s=%s" % (name, session.env[name]))
        for name, value in session.notes.items():
            say("note %s=%s" % (name, value))
        say(" ".join(["RUN"] + session.run_as))
        say("READY")
        while True:
            signal.pause()
    except (RuntimeError, OSError, subprocess.SubprocessError) as e:
        say("FAIL %s" % e)
    finally:
        session.close()
