#!/usr/bin/python3
"""A private screen-sharing session for the Wayland capture tests.

Starts a session bus, PipeWire, WirePlumber, a video producer (GStreamer's videotestsrc into
pipewiresink, a real PipeWire node) and the test portal, each with a deadline, then prints the
environment a client needs ("export NAME=VALUE" lines) and "READY". Commands on stdin, one per line:
  producer stop | producer start COLOUR [own]   (0xAARRGGBB; answers "NODE <id>")
  producer say LINE                             (a command for our own producer)
  pipewire stop
"own" starts our own producer ($VUMO_TEST_SCREEN_PRODUCER) instead of GStreamer's: it can send short
buffers and cursor metadata on command.
Everything it started goes when stdin closes; nothing else is touched. Prints "SKIP <reason>" and
exits 0 when a part is missing.
"""
import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEADLINE_S = 10
PRODUCER_NAME = "vumo-test-screen"


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def wait_for(what, check, deadline_s=DEADLINE_S):
    end = time.monotonic() + deadline_s
    while time.monotonic() < end:
        value = check()
        if value:
            return value
        time.sleep(0.02)
    raise RuntimeError("timed out waiting for " + what)


class TestSession:
    def __init__(self, width, height, rate):
        self.runtime = tempfile.mkdtemp(prefix="vumo-wayland-")
        os.chmod(self.runtime, 0o700)
        self.width, self.height, self.rate = width, height, rate
        self.env = dict(os.environ)
        self.env.update({"XDG_RUNTIME_DIR": self.runtime, "PIPEWIRE_RUNTIME_DIR": self.runtime,
                         "VUMO_TEST_PORTAL_MODE": os.path.join(self.runtime, "portal-mode.json"),
                         "VUMO_TEST_PORTAL_LOG": os.path.join(self.runtime, "portal-calls.log"),
                         "PIPEWIRE_LOG_SYSTEMD": "false", "DISABLE_RTKIT": "1"})
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.processes = {}
        self.node = 0

    def spawn(self, name, argv, stdin=subprocess.DEVNULL):
        log = open(os.path.join(self.runtime, name + ".log"), "w")
        self.processes[name] = subprocess.Popen(argv, env=self.env, stdin=stdin, stdout=log,
                                                stderr=subprocess.STDOUT, text=True)

    def stop(self, name):
        p = self.processes.pop(name, None)
        if p and p.poll() is None:
            p.terminate()
            try:
                p.wait(timeout=3)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()

    def start_bus(self):
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1", "--nopidfile"],
                               env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
        self.processes["dbus"] = bus
        ready, _, _ = select.select([bus.stdout], [], [], DEADLINE_S)
        if not ready:
            raise RuntimeError("the session bus did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()

    def start_pipewire(self):
        self.spawn("pipewire", ["pipewire"])
        wait_for("PipeWire", lambda: os.path.exists(os.path.join(self.runtime, "pipewire-0")))
        self.spawn("wireplumber", ["wireplumber"])

    def find_node(self):
        out = subprocess.run(["pw-dump"], env=self.env, capture_output=True, text=True, timeout=5).stdout
        try:
            objects = json.loads(out or "[]")
        except ValueError:
            return 0
        for o in objects:
            props = (o.get("info") or {}).get("props") or {}
            if o.get("type") == "PipeWire:Interface:Node" and props.get("node.name") == PRODUCER_NAME:
                return o["id"]
        return 0

    def stop_producer(self):
        self.stop("producer")
        wait_for("the node to go", lambda: self.find_node() == 0)

    def start_producer(self, colour, own=False):
        if own:
            self.spawn("producer", [os.environ["VUMO_TEST_SCREEN_PRODUCER"], str(self.width), str(self.height),
                                    str(self.rate), colour, PRODUCER_NAME], stdin=subprocess.PIPE)
        else:
            caps = "video/x-raw,format=BGRx,width=%d,height=%d,framerate=%d/1" % (self.width, self.height, self.rate)
            self.spawn("producer", ["gst-launch-1.0", "-q", "videotestsrc", "is-live=true", "pattern=solid-color",
                                    "foreground-color=%s" % colour, "!", caps, "!", "pipewiresink", "mode=provide",
                                    "stream-properties=props,media.class=Video/Source,node.name=" + PRODUCER_NAME])
        self.node = wait_for("the producer's node", self.find_node)
        self.write_mode({"node": self.node, "width": self.width, "height": self.height})
        return self.node

    def tell_producer(self, line):
        p = self.processes.get("producer")
        if not p or not p.stdin or p.poll() is not None:
            return False
        p.stdin.write(line + "\n")
        p.stdin.flush()
        return True

    def write_mode(self, values):
        path = self.env["VUMO_TEST_PORTAL_MODE"]
        try:
            with open(path) as f:
                current = json.load(f)
        except (OSError, ValueError):
            current = {}
        current.update(values)
        with open(path + ".part", "w") as f:
            json.dump(current, f)
        os.replace(path + ".part", path)

    def portal_on_bus(self):
        r = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                            "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                            "string:org.freedesktop.portal.Desktop"], env=self.env, capture_output=True,
                           text=True, timeout=5)
        return "boolean true" in r.stdout

    def start_portal(self):
        self.spawn("portal", [sys.executable, os.path.join(HERE, "test_portal.py")])
        wait_for("the test portal", self.portal_on_bus)

    def close(self):
        for name in ["producer", "portal", "wireplumber", "pipewire", "dbus"]:
            self.stop(name)
        shutil.rmtree(self.runtime, ignore_errors=True)


def missing_part():
    for tool in ["dbus-daemon", "dbus-send", "pipewire", "wireplumber", "pw-dump", "gst-launch-1.0"]:
        if not shutil.which(tool):
            return tool + " is not installed"
    if subprocess.run(["gst-inspect-1.0", "pipewiresink"], capture_output=True).returncode != 0:
        return "GStreamer's pipewiresink is not installed"
    try:
        import dbus  # noqa: F401
        from gi.repository import GLib  # noqa: F401
    except ImportError:
        return "python3-dbus or python3-gi is not installed"
    return None


def main():
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    reason = missing_part()
    if reason:
        say("SKIP " + reason)
        return
    width, height, rate = (int(v) for v in (sys.argv[1:4] if len(sys.argv) >= 4 else (320, 240, 30)))
    session = TestSession(width, height, rate)
    try:
        session.start_bus()
        session.start_pipewire()
        session.start_producer("0xff2060a0")
        session.start_portal()
        for name in ["DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "PIPEWIRE_RUNTIME_DIR", "VUMO_TEST_PORTAL_MODE",
                     "VUMO_TEST_PORTAL_LOG"]:
            say("export %s=%s" % (name, session.env[name]))
        say("NODE %d" % session.node)
        say("READY")
        for line in sys.stdin:
            words = line.split()
            if words[:2] == ["producer", "stop"]:
                session.stop_producer()
                say("OK")
            elif words[:2] == ["producer", "start"]:
                say("NODE %d" % session.start_producer(words[2], words[3:4] == ["own"]))
            elif words[:2] == ["producer", "say"]:
                say("OK" if session.tell_producer(line.split(None, 2)[2].strip()) else "ERROR no producer of ours")
            elif words[:2] == ["pipewire", "stop"]:
                session.stop("wireplumber")
                session.stop("pipewire")
                say("OK")
            elif words[:1] == ["mode"]:
                session.write_mode(json.loads(line[len("mode"):]))
                say("OK")
            else:
                say("ERROR unknown command")
    except RuntimeError as e:
        say("FAIL %s" % e)
    finally:
        session.close()


if __name__ == "__main__":
    main()
