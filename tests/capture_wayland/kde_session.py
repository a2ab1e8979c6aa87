#!/usr/bin/python3
"""A private headless KDE desktop for the capture tests.

  kde_session.py TOOL [LIBRARIES]

Starts a session bus, kwin (the virtual backend, one 640x480 output, no Xwayland), PipeWire,
WirePlumber, xdg-desktop-portal-kde, xdg-desktop-portal and a GTK dialog of a known colour whose text
changes all the time, each with a deadline. kwin loads the libraries of the folder LIBRARIES
(build_kwin.sh's) ahead of the system's.
Then seeds the permission store's screencast table with two restore tokens, one for the dialog's window
and one for the output, so that a client presenting one starts without the chooser dialog. Notes beside
desktop_session.py's: WINDOW_COLOUR, the dialog's colour (RRGGBB); WINDOW_TOKEN and MONITOR_TOKEN, the
seeded tokens. The protocol on stdout is desktop_session.py's.
"""
import glob
import os
import shutil
import struct
import sys

from desktop_session import NOBODY, DesktopSession, missing_program, serve, write

KWIN = "/usr/bin/kwin_wayland"
KDE_PORTAL = "/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde"
SOCKET = "wayland-kde"
WINDOW_COLOUR = "30a070"
WINDOW_APP_ID = "zenity"
# A new line of text for the dialog ten times a second (digits: its width stays).
TICKING = "while :; do echo \"# $(date +%N)\"; sleep 0.1; done"
# The portal names an output by its position, a window by kwin's uuid for it.
OUTPUT_ID = "0x0"
# Prints the uuid of each window kwin manages, with its app id, into kwin's log.
LIST_WINDOWS = "workspace.clientList().forEach(w => console.info('window', w.resourceClass, w.internalId));\n"

# QDataStream's encoding of the QVariant types of the portal's restore data.
QT_STRING, QT_VARIANT_LIST, QT_STRING_LIST = 10, 9, 11


def qt_string(text):
    data = text.encode("utf-16-be")
    return struct.pack(">I", len(data)) + data


def qt_variant(type_id, body):
    return struct.pack(">IB", type_id, 0) + body


def restore_payload(outputs, windows):
    """What xdg-desktop-portal-kde keeps for the sources it may share again: a QVariantMap of "outputs"
    (a list of output names) and "windows" (a list of uuids), written by QDataStream."""
    output_list = struct.pack(">I", len(outputs)) + b"".join(qt_variant(QT_STRING, qt_string(o)) for o in outputs)
    window_list = struct.pack(">I", len(windows)) + b"".join(qt_string(w) for w in windows)
    return (struct.pack(">I", 2) + qt_string("windows") + qt_variant(QT_STRING_LIST, window_list) +
            qt_string("outputs") + qt_variant(QT_VARIANT_LIST, output_list))


def restore_data(outputs, windows):
    payload = ", ".join("0x%02x" % b for b in restore_payload(outputs, windows))
    return "<('KDE', uint32 1, <[byte %s]>)>" % payload


class KdeSession(DesktopSession):
    def __init__(self, tool, libraries):
        super().__init__("KDE")
        self.tool_source, self.libraries = tool, libraries
        self.env.update({"QT_QPA_PLATFORM": "wayland", "KDE_FULL_SESSION": "true", "KDE_SESSION_VERSION": "5",
                         "QT_LOGGING_RULES": "js.info=true", "GDK_BACKEND": "wayland",
                         "NO_AT_BRIDGE": "1"})
        self.notes["WINDOW_COLOUR"] = WINDOW_COLOUR

    def begin(self):
        self.prepare(self.tool_source, glob.glob(os.path.join(self.libraries, "*.so*")) if self.libraries else [])
        self.start_bus()
        self.start_kwin()
        self.start_pipewire()
        self.start("xdg-desktop-portal-kde", [KDE_PORTAL], lambda: self.owns("org.freedesktop.impl.portal.desktop.kde"))
        self.start_portal()
        window = self.start_window()
        self.notes["WINDOW_TOKEN"] = self.seed_token(restore_data([], [window]))
        self.notes["MONITOR_TOKEN"] = self.seed_token(restore_data([OUTPUT_ID], []))

    def start_kwin(self):
        # A plain copy: the installed binary carries a file capability that an unprivileged sandbox
        # refuses to execute. kwin loads its own Qt platform only under the name kwin_wayland.
        kwin = os.path.join(self.bin, "kwin_wayland")
        shutil.copyfile(KWIN, kwin)
        os.chmod(kwin, 0o755)
        self.start("kwin", [kwin, "--virtual", "--width", "640", "--height", "480", "--no-lockscreen",
                            "--no-global-shortcuts", "--socket", SOCKET],
                   lambda: self.owns("org.kde.KWin") and os.path.exists(os.path.join(self.runtime, SOCKET)))
        self.env["WAYLAND_DISPLAY"] = SOCKET

    def start_window(self):
        """Its uuid. A GTK dialog in the colour of the desktop's style sheet, its text always changing
        so that kwin always has a new frame of it."""
        style = os.path.join(self.home, ".config", "gtk-3.0")
        os.makedirs(style)
        write(os.path.join(style, "gtk.css"), "* { background-color: #%s; background-image: none; }\n" % WINDOW_COLOUR)
        if self.as_root:
            for path in (os.path.dirname(style), style):
                os.chown(path, NOBODY, NOBODY)
        return self.start("zenity", ["sh", "-c", TICKING + " | zenity --progress --pulsate --no-cancel"],
                          self.window_uuid)

    def window_uuid(self):
        """kwin's uuid for the dialog's window, once kwin has mapped it."""
        script = os.path.join(self.home, "windows.js")
        write(script, LIST_WINDOWS)
        name = os.path.basename(script)
        if self.call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.loadScript", script, name).returncode == 0:
            self.call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.start")
            self.call("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.unloadScript", name)
        with open(os.path.join(self.logs, "kwin.log"), errors="replace") as log:
            for line in log:
                words = line.split()
                if "window" in words and WINDOW_APP_ID in words:
                    return words[-1]
        return None

    def call(self, destination, path, method, *args):
        return self.run(["gdbus", "call", "--session", "--dest", destination, "--object-path", path,
                         "--method", method] + list(args))

def main():
    libraries = sys.argv[2] if len(sys.argv) > 2 else None
    serve(lambda: KdeSession(sys.argv[1], libraries), missing_program([KWIN, "zenity", KDE_PORTAL]))


if __name__ == "__main__":
    main()
