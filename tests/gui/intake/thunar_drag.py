#!/usr/bin/env python3
"""Drags folders by mouse from a real Thunar into the real Quillmere window
over XDND, as a person does, and reads what each drop area then says through
the accessibility tree, as a screen reader does.

thunar_drag.py APP WORK

Runs inside a virtual X server with a session bus (thunar_drag_test.sh sets
both up). WORK holds the folders to drag. Each drag holds a modifier, which
makes Thunar (GTK) offer one action alone: Shift only Move, Ctrl+Shift only
Link. Prints one line per drag and fails on the first unexpected outcome.
"""
import os
import subprocess
import sys
import time

import pyatspi

TIMEOUT = 15
NOT_A_FOLDER = "Please choose a folder, rather than a file or app."

# The entry's name on disk, the name Thunar shows, the keys held (pressed
# before leaving Thunar, or only once over the area), the area, and what the
# area must show afterwards. One name is not UTF-8: only its bytes, arriving
# unchanged, name a folder that exists.
DRAGS = [
    (b"Selects", "Selects", [], "early", "Selects", "Selects"),
    (b"RAW", "RAW", ["shift"], "early", "RAW library", "RAW"),
    (b"Raw-\xff-latin1", "Raw-\ufffd-latin1 (invalid encoding)", ["ctrl", "shift"], "early",
     "Selects", "Raw-\ufffd-latin1"),
    (b"RAW", "RAW", ["shift"], "late", "Selects", "RAW"),
    (b"IMG_0001.jpg", "IMG_0001.jpg", ["shift"], "early", "RAW library", NOT_A_FOLDER),
]


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def wait_for(condition, what):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        found = condition()
        if found:
            return found
        time.sleep(0.2)
    fail("timed out waiting for " + what)


def walk(node):
    yield node
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            yield from walk(child)


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        try:
            if app is not None and app.get_process_id() == pid and app.childCount > 0:
                return app
        except Exception:
            continue
    return None


def find(app, role, name):
    """The centre of the one visible node with this role and name, and the node."""
    for node in walk(app):
        if node.getRoleName() != role or node.name != name:
            continue
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        if box.width > 0 and box.height > 0:
            return (box.x + box.width // 2, box.y + box.height // 2), node
    return None


def xdotool(*arguments):
    subprocess.run(["xdotool", *arguments], check=True)


def window_of(pid):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                           capture_output=True, text=True)
    ids = found.stdout.split()
    return ids[-1] if ids else None


def drag(start, end, keys, when):
    """Presses on start, moves past GTK's drag threshold in small steps,
    crosses to end, lingers so the source hears the target's answer, and lets
    go; the keys are held from the press on, or pressed only over the area."""
    xdotool("mousemove", str(start[0]), str(start[1]))
    time.sleep(0.3)
    xdotool("mousedown", "1")
    time.sleep(0.2)
    if when == "early":
        for key in keys:
            xdotool("keydown", key)
    x, y = start
    for _ in range(8):
        x += 8
        xdotool("mousemove", str(x), str(y))
        time.sleep(0.04)
    for dx in (0, 4, 8):
        xdotool("mousemove", str(end[0] + dx), str(end[1]))
        time.sleep(0.3)
    if when == "late":
        for key in keys:
            xdotool("keydown", key)
        # GTK offers anew on the next motion.
        for dx in (6, 2):
            xdotool("mousemove", str(end[0] + dx), str(end[1]))
            time.sleep(0.3)
    xdotool("mouseup", "1")
    time.sleep(0.2)
    for key in reversed(keys):
        xdotool("keyup", key)


def main():
    app_path, work = sys.argv[1], sys.argv[2]
    started = []
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
               NO_AT_BRIDGE="0")
    quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
    try:
        started.append(subprocess.Popen(["openbox"], env=env, **quiet))
        time.sleep(0.5)
        thunar = subprocess.Popen(["thunar", os.path.join(work, "source")], env=env, **quiet)
        started.append(thunar)
        quillmere = subprocess.Popen([app_path], env=env)
        started.append(quillmere)

        # Side by side, so that no drag crosses the other window on its way.
        for pid, x in ((thunar.pid, 0), (quillmere.pid, 660)):
            window = wait_for(lambda pid=pid: window_of(pid), "the window of %d" % pid)
            xdotool("windowmove", "--sync", window, str(x), "0")
        files = wait_for(lambda: application(thunar.pid), "Thunar on the accessibility bus")
        window = wait_for(lambda: application(quillmere.pid), "Quillmere on the accessibility bus")

        for _, name, keys, when, area_name, expected in DRAGS:
            source = wait_for(lambda: find(files, "table cell", name), "%r in Thunar" % name)[0]
            target, area = wait_for(lambda: find(window, "push button", area_name),
                                    "the %s area" % area_name)
            before = area.description
            drag(source, target, keys, when)
            shown = wait_for(lambda: area.description != before and area.description,
                             "the %s area to change after dragging %r" % (area_name, name))
            held = ("+".join(keys) + (" pressed over the area" if when == "late" else "")
                    or "no key")
            print("%s, %s, onto %s: %s" % (name, held, area_name, shown))
            if expected == NOT_A_FOLDER:
                if not shown.startswith(NOT_A_FOLDER):
                    fail("expected the refusal, the area says %r" % shown)
            elif not shown.startswith(expected + ", "):
                fail("expected %r taken, the area says %r" % (expected, shown))

        # Whatever action was answered, Thunar moved and removed nothing.
        for on_disk, _, _, _, _, _ in DRAGS:
            if not os.path.lexists(os.path.join(os.fsencode(work), b"source", on_disk)):
                fail("%r is gone from the source folder" % on_disk)
    finally:
        for process in reversed(started):
            process.terminate()
        for process in reversed(started):
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
    print("Thunar drags checked")


if __name__ == "__main__":
    main()
