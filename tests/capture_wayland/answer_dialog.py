#!/usr/bin/python3
"""Answers the GNOME portal's screen-share dialog through the accessibility bus.

  answer_dialog.py BUTTON [PAGE SOURCE]

Run in the desktop as its user. Waits for xdg-desktop-portal-gnome's dialog; when given, turns to its
page PAGE ("Single Window", "Entire Screen": a page lists its sources only once shown) and selects the
source named SOURCE there (a window's title, a monitor's vendor); then presses the button labelled
BUTTON ("Share", "Cancel"). Exits 0 once pressed, 1 with the reason when the dialog, the page, the
source or the button did not show within the deadline.
"""
import sys
import time

import pyatspi
from gi.repository import Atspi, GLib

DEADLINE_S = 30
PORTAL = "xdg-desktop-portal-gnome"


def find(node, wanted):
    """The first accessible under node (node included) for which wanted() holds, depth first."""
    if wanted(node):
        return node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        found = child and find(child, wanted)
        if found:
            return found
    return None


def labelled(node, role, label):
    # A button's own name carries its mnemonic ("_Cancel Cancel"); its label child says it plainly.
    return node.getRoleName() == role and any(
        node.getChildAtIndex(i) and node.getChildAtIndex(i).name == label for i in range(node.childCount))


def dialog():
    desktop = pyatspi.Registry.getDesktop(0)
    # A dialog opened since the last look is seen only with the cache cleared.
    Atspi.Accessible.clear_cache(desktop)
    portal = find(desktop, lambda n: n.getRoleName() == "application" and n.name == PORTAL)
    return portal and find(portal, lambda n: n.getRoleName() == "frame")


def selected(window, role, name):
    """True once the child named `name` of role `role` in window is selected in its parent."""
    node = find(window, lambda n: n.getRoleName() == role and n.name == name)
    return bool(node) and node.parent.querySelection().selectChild(node.getIndexInParent())


def answer(button_label, page, source):
    end = time.monotonic() + DEADLINE_S
    missing = "the portal's dialog"
    while time.monotonic() < end:
        try:
            window = dialog()
            if window:
                missing = "page %r with source %r in the dialog" % (page, source)
                if not page or (selected(window, "page tab", page) and selected(window, "list item", source)):
                    missing = "button %r in the dialog" % button_label
                    button = find(window, lambda n: labelled(n, "push button", button_label))
                    if button and button.getState().contains(pyatspi.STATE_SENSITIVE):
                        button.queryAction().doAction(0)
                        return None
        except (GLib.Error, RuntimeError, AttributeError, NotImplementedError):
            pass  # the dialog changed while it was read
        time.sleep(0.2)
    return "no %s within %d s" % (missing, DEADLINE_S)


def main():
    failure = answer(sys.argv[1], *(sys.argv[2:4] if len(sys.argv) > 3 else (None, None)))
    if failure:
        sys.stderr.write(failure + "\n")
        sys.exit(1)


if __name__ == "__main__":
    main()
