#!/usr/bin/env python3
"""Starts the real application with the accessibility bus on and reads its
tree over AT-SPI, the way a Linux screen reader does.

atspi_tree.py APP [SELECTS_FOLDER RAW_FOLDER_OR_FILE]

Checks that the application is named "Quillmere" and both drop areas are
focusable buttons named by their headings. With two folders it also presses
"Match selects" through AT-SPI and checks the matched window: the counts, the
rating group of five radio buttons with one checked, the apply button and the
two lists with their files. With a file as the RAW folder it checks that the
refusal is a notification in the RAW library area. Prints the tree it read.
"""
import os
import subprocess
import sys
import time

import pyatspi

TIMEOUT = 20


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def find_application(pid):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            try:
                if app is not None and app.get_process_id() == pid and app.childCount > 0:
                    return app
            except Exception:
                continue
        time.sleep(0.2)
    fail("the application did not appear on the accessibility bus")


def walk(node, depth=0):
    yield node, depth
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            yield from walk(child, depth + 1)


def states_of(node):
    states = node.getState()
    names = []
    for state, label in ((pyatspi.STATE_FOCUSABLE, "focusable"),
                         (pyatspi.STATE_CHECKED, "checked"),
                         (pyatspi.STATE_SENSITIVE, "sensitive"),
                         (pyatspi.STATE_SHOWING, "showing")):
        if states.contains(state):
            names.append(label)
    return names


def dump(app):
    for node, depth in walk(app):
        role = node.getRoleName()
        if role in ("filler", "panel") and not node.name:
            continue  # containers without a name say nothing to a listener
        description = node.description
        text = "  " * depth + role + (' "' + node.name + '"' if node.name else "")
        if description:
            text += " — " + description
        extra = [s for s in states_of(node) if s in ("focusable", "checked")]
        if extra:
            text += " [" + ", ".join(extra) + "]"
        print(text)


def nodes(app, role, name=None):
    return [node for node, _ in walk(app)
            if node.getRoleName() == role and (name is None or node.name == name)]


def one(app, role, name):
    found = nodes(app, role, name)
    if len(found) != 1:
        fail("expected one %s named %r, found %d" % (role, name, len(found)))
    return found[0]


def press(node):
    action = node.queryAction()
    for index in range(action.nActions):
        if action.getName(index) in ("press", "Press"):
            action.doAction(index)
            return
    fail("%r has no press action" % node.name)


def wait_for(condition, what):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.2)
    fail("timed out waiting for " + what)


def check_drop_areas(app):
    for title, prompt in (("Selects", "Drop your selects folder here"),
                          ("RAW library", "Drop your RAW folder here")):
        area = one(app, "push button", title)
        if "focusable" not in states_of(area):
            fail("%s is not focusable" % title)
        if area.childCount != 0 and not area.description.startswith("Please choose"):
            fail("%s lists %d children" % (title, area.childCount))
        if not area.description:
            fail("%s has no description" % title)


def check_application(app):
    if app.name != "Quillmere":
        fail("the application is named %r" % app.name)


REFUSAL = "Please choose a folder, rather than a file or app."


def check_refused(app):
    """The RAW library area refused a file: the refusal is the area's one
    child, a notification, which Linux screen readers read out as it shows."""
    area = one(app, "push button", "RAW library")
    children = [area.getChildAtIndex(i) for i in range(area.childCount)]
    found = [(child.getRoleName(), child.name) for child in children]
    if found != [("notification", REFUSAL)]:
        fail("the refused area holds %r" % found)
    if not area.description.startswith(REFUSAL):
        fail("the refused area is described as %r" % area.description)


def check_matched(app):
    one(app, "label", "2 matched")
    one(app, "label", "1 not found")
    group = one(app, "panel", "Rating")
    stars = [group.getChildAtIndex(i) for i in range(group.childCount)]
    names = [star.name for star in stars]
    if names != ["1 star", "2 stars", "3 stars", "4 stars", "5 stars"]:
        fail("rating group holds %r" % names)
    if any(star.getRoleName() != "radio button" for star in stars):
        fail("the stars are not radio buttons")
    checked = [star.name for star in stars if "checked" in states_of(star)]
    if checked != ["1 star"]:
        fail("checked stars: %r" % checked)
    one(app, "push button", "Apply 1 star to 2 RAWs")
    for title, items in (("Matched RAWs", ["A.CR2", "B.NEF"]), ("Not found", ["C.jpg"])):
        listed = one(app, "list", title)
        shown = [listed.getChildAtIndex(i).name for i in range(listed.childCount)]
        if shown != items:
            fail("the list %r holds %r" % (title, shown))


def main():
    app_path = sys.argv[1]
    folders = sys.argv[2:4]
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    process = subprocess.Popen([app_path] + folders, env=env)
    try:
        app = find_application(process.pid)
        wait_for(lambda: len(nodes(app, "push button", "Selects")) == 1, "the Selects area")
        check_application(app)
        check_drop_areas(app)
        if len(folders) == 2 and os.path.isfile(folders[1]):
            check_refused(app)
        elif folders:
            match = one(app, "push button", "Match selects")
            wait_for(lambda: pyatspi.STATE_SENSITIVE in match.getState().getStates(),
                     "an enabled match button")
            press(match)
            wait_for(lambda: len(nodes(app, "panel", "Rating")) == 1, "the matched window")
            check_matched(app)
        dump(app)
    finally:
        process.terminate()
        process.wait(timeout=TIMEOUT)
    print("AT-SPI tree checked")


if __name__ == "__main__":
    main()
