#!/usr/bin/python3
"""Reads the running terminal as a screen reader does, through AT-SPI.

Waits (bounded) for the application, checks what the tree says of the
window and the command line, types a command with xdotool and waits for
the answer to appear in the text of the object whose role is terminal.
Exits 0 when every check holds; prints what it found otherwise.
"""
import subprocess
import sys
import time

import pyatspi

APP = "Ostrelk"
COMMAND = "print 6*7"
ANSWER = "42"


def wait_for(what, find, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = find()
        if found:
            return found
        time.sleep(0.2)
    sys.exit(f"not found within {seconds} s: {what}")


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == APP:
            return app
    return None


def descendant(root, test, depth=8):
    """The first object under root, breadth first, for which test holds."""
    level = [root]
    for _ in range(depth):
        below = []
        for node in level:
            try:
                children = [node.getChildAtIndex(i) for i in range(node.childCount)]
            except Exception:  # the tree changes while it is walked
                continue
            for child in children:
                if child is None:
                    continue
                try:
                    if test(child):
                        return child
                except Exception:
                    continue
                below.append(child)
        level = below
    return None


def main():
    app = wait_for("the application " + APP, application)
    frame = wait_for("the window as a frame", lambda: descendant(app, lambda a: a.getRole() == pyatspi.ROLE_FRAME,
                                                                   depth=1))
    screen = wait_for("the terminal", lambda: descendant(app, lambda a: a.getRole() == pyatspi.ROLE_TERMINAL))
    line = wait_for("the command line", lambda: descendant(
        app, lambda a: a.name == "Командная строка" and a.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY)))
    print(f"frame '{frame.name}', terminal '{screen.name}', command line role {line.getRoleName()}")
    if not frame.name:
        sys.exit("the frame has no name")

    subprocess.run(["xdotool", "search", "--sync", "--name", frame.name, "windowfocus", "--sync"], check=True,
                   timeout=30)
    subprocess.run(["xdotool", "type", "--delay", "20", COMMAND], check=True, timeout=30)
    subprocess.run(["xdotool", "key", "Return"], check=True, timeout=30)

    def answered():
        text = screen.queryText()
        shown = text.getText(0, text.characterCount)
        return shown if ANSWER in shown.split("\n") else None

    shown = wait_for(f"the answer {ANSWER} on the screen", answered)
    print("the screen reads:", shown.replace("\n", " | "))
    return 0


if __name__ == "__main__":
    sys.exit(main())
