#!/usr/bin/python3
"""Answers the GNOME portal's screen-share dialog through the accessibility bus.

  answer_dialog.py BUTTON [SOURCE]

Run in the desktop as its user. Waits for xdg-desktop-portal-gnome's dialog, selects the source
named SOURCE in it when given (a window's title, a monitor's name), and presses the button labelled
BUTTON ("Share", "Cancel"). Exits 0 once pressed, 1 with the reason when the dialog, the source or
the button did not show within the deadline.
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


def answer(button_label, source):
    end = time.monotonic() + DEADLINE_S
    missing = "the portal's dialog"
    while time.monotonic() < end:
        try:
            window = dialog()
            if window:
                missing = "source %r in the dialog" % source
                item = source and find(window, lambda n: n.getRoleName() == "list item" and n.name == source)
                if not source or (item and item.parent.querySelection().selectChild(item.getIndexInParent())):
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
    failure = answer(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else None)
    if failure:
        sys.stderr.write(failure + "\n")
        sys.exit(1)


if __name__ == "__main__":
    main()
