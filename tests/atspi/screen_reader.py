#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The program as a screen reader meets it, through the real AT-SPI stack.

Starts a private D-Bus session bus, the AT-SPI bus (at-spi-bus-launcher) and
a window manager (openbox) on the X display it is given, then the real
program with Qt's AT-SPI bridge forced on. Each test opens a tool through the
launcher's accessible "Press" action, reads the window's accessible tree as a
screen reader reads it (role, name, description, labelled-by relation),
performs an action and listens for what a screen reader would speak. Every
process it starts it stops by its process id. A piece that cannot start
fails the test with a message saying which.

Usage: screen_reader.py PROGRAM   (DISPLAY must name an X server)
"""

import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import warnings

PROGRAM = None
SESSION = None

LAUNCHER = "Kestrune 2 Apps by Zolvane"


def descendants(pid):
    """Process ids of every descendant of pid, children first."""
    found = []
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            children = [int(c) for c in f.read().split()]
    except OSError:
        return found
    for child in children:
        found.append(child)
        found.extend(descendants(child))
    return found


def stop(process, *, also_children=False):
    """Stops a process we started (and, if asked, what it started), by pid."""
    if process is None or process.poll() is not None:
        return
    pids = descendants(process.pid) if also_children else []
    process.terminate()
    try:
        process.wait(5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    for pid in pids:
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass


def wait_until(condition, seconds, what):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError(f"timed out after {seconds} s waiting for {what}")


class Session:
    """The private session bus, the AT-SPI bus and the window manager."""

    def __init__(self):
        self.dir = tempfile.TemporaryDirectory(prefix="kestrune-atspi-")
        self.bus = self.launcher = self.window_manager = None

    def start(self):
        if not os.environ.get("DISPLAY"):
            raise AssertionError("no DISPLAY: run this under tests/with-display")
        self.bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        address = self.bus.stdout.readline().strip()
        if not address:
            raise AssertionError("the private D-Bus session bus did not start")
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = address

        self.launcher = subprocess.Popen(
            ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
            stderr=subprocess.DEVNULL)

        def bus_answers():
            if self.launcher.poll() is not None:
                raise AssertionError("at-spi-bus-launcher exited at once")
            reply = subprocess.run(
                ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                 "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                capture_output=True, text=True)
            return reply.returncode == 0 and "unix:" in reply.stdout
        wait_until(bus_answers, 20, "the AT-SPI bus (org.a11y.Bus) to answer")

        self.window_manager = subprocess.Popen(
            ["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def manager_runs():
            if self.window_manager.poll() is not None:
                raise AssertionError("the window manager (openbox) exited at once")
            return subprocess.run(["xdotool", "get_num_desktops"],
                                  capture_output=True).returncode == 0
        wait_until(manager_runs, 20, "the window manager (openbox) to manage the screen")

    def stop(self):
        stop(self.window_manager)
        stop(self.launcher, also_children=True)
        stop(self.bus)
        self.dir.cleanup()


def import_atspi():
    # Only now: the library connects to the session bus named in the
    # environment when it is first loaded.
    global pyatspi, GLib
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import GLib as glib
    import pyatspi as atspi
    pyatspi, GLib = atspi, glib


def pump(seconds):
    """Delivers AT-SPI events to the listeners for a while."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.iteration(False):
            pass
        if time.monotonic() >= end:
            return
        time.sleep(0.01)


def pump_until(condition, seconds, what):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        pump(0.05)
        value = condition()
        if value:
            return value
    raise AssertionError(f"timed out after {seconds} s waiting for {what}")


def labels_of(accessible):
    names = []
    for relation in accessible.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return names


def walk(accessible, into_combo_boxes=True):
    yield accessible
    if not into_combo_boxes and accessible.getRoleName() == "combo box":
        return
    for child in accessible:
        if child is not None:
            yield from walk(child, into_combo_boxes)


def tree_text(accessible, depth=0):
    """The tree as a screen reader presents it: role, name, description and
    the label that names the object."""
    line = "  " * depth + f"{accessible.getRoleName()} \"{accessible.name}\""
    if accessible.description:
        line += f" ({accessible.description})"
    labels = labels_of(accessible)
    if labels:
        line += " labelled by " + ", ".join(f"\"{l}\"" for l in labels)
    lines = [line]
    for child in accessible:
        if child is not None:
            lines.append(tree_text(child, depth + 1))
    return "\n".join(lines)


class Launched:
    """The real program with Qt's AT-SPI bridge forced on, and what it
    writes on standard output and standard error."""

    def __init__(self):
        self.output = tempfile.NamedTemporaryFile(prefix="kestrune-out-", delete=False)
        self.error = tempfile.NamedTemporaryFile(prefix="kestrune-err-", delete=False)
        environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                           QT_QPA_PLATFORM="xcb")
        self.process = subprocess.Popen([PROGRAM], env=environment, stdout=self.output,
                                        stderr=self.error)

    def written(self):
        with open(self.output.name, encoding="utf-8") as f:
            return f.read()

    def complained(self):
        with open(self.error.name, encoding="utf-8", errors="replace") as f:
            return f.read()

    def close(self):
        stop(self.process)
        for file in (self.output, self.error):
            file.close()
            os.unlink(file.name)


class Program(Launched):
    """The program, found on the AT-SPI bus with its launcher's frame."""

    def __init__(self):
        super().__init__()
        self.app = pump_until(self.find_app, 30, "the program on the AT-SPI bus")
        self.launcher = pump_until(lambda: self.frame(LAUNCHER), 30,
                                   "the launcher's frame on the AT-SPI bus")

    def find_app(self):
        if self.process.poll() is not None:
            raise AssertionError(f"the program exited with {self.process.returncode}")
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.get_process_id() == self.process.pid:
                return app
        return None

    def frames(self):
        return [window for window in self.app if window is not None]

    def frame(self, title):
        for window in self.frames():
            if window.name == title:
                return window
        return None


def find(root, name, role):
    for accessible in walk(root):
        if accessible.name == name and accessible.getRoleName() == role:
            return accessible
    raise AssertionError(f"no {role} named \"{name}\" in \"{root.name}\"")


def press(accessible):
    """The accessible "Press" action, as a screen reader's user invokes it."""
    action = accessible.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Press" not in names:
        raise AssertionError(f"\"{accessible.name}\" has no Press action, only {names}")
    action.doAction(names.index("Press"))


def focus(accessible):
    accessible.queryComponent().grabFocus()
    pump_until(lambda: accessible.getState().contains(pyatspi.STATE_FOCUSED), 10,
               f"\"{accessible.name}\" to take the focus")


class Listener:
    """What a screen reader speaks of what the program announces: Orca says
    an object of role notification as it becomes showing, with its name."""

    kind = "object:state-changed:showing"

    def __init__(self):
        self.heard = []
        pyatspi.Registry.registerEventListener(self.event, self.kind)

    def event(self, event):
        if not event.detail1:
            return
        try:
            if event.source.getRoleName() != "notification":
                return
            text = event.source.name
        except Exception:  # the object went away meanwhile
            return
        if text:
            self.heard.append(text)

    def forget(self):
        self.heard.clear()

    def wait_for(self, pattern, seconds=10):
        def match():
            for text in self.heard:
                found = re.fullmatch(pattern, text)
                if found:
                    return found
            return None
        try:
            return pump_until(match, seconds, f"an announcement matching {pattern!r}")
        except AssertionError:
            raise AssertionError(f"no announcement matching {pattern!r}; heard {self.heard}")

    def close(self):
        pyatspi.Registry.deregisterEventListener(self.event, self.kind)


class ScreenReader(unittest.TestCase):
    def setUp(self):
        # pyatspi's own calls of deprecated Atspi functions
        warnings.filterwarnings("ignore", category=DeprecationWarning, module=r"pyatspi\.")
        self.program = Program()
        self.listener = Listener()

    def tearDown(self):
        self.listener.close()
        self.program.close()

    def open_tool(self, button, title):
        press(find(self.program.launcher, button, "push button"))
        return pump_until(lambda: self.program.frame(title), 20,
                          f"the window \"{title}\" after pressing \"{button}\"")

    def press_and_hear(self, accessible, pattern):
        """Presses a control and waits for the announcement matching
        `pattern`; only what is spoken after the press counts."""
        self.listener.forget()
        press(accessible)
        return self.listener.wait_for(pattern)

    def check_tree(self, window):
        tree = tree_text(window)
        print(f"\n--- accessible tree of \"{window.name}\" ---\n{tree}", flush=True)
        self.assertEqual(window.getRoleName(), "frame", tree)
        # A combo box's list and field are its own parts: the combo box is
        # what the user meets.
        for accessible in walk(window, into_combo_boxes=False):
            role = accessible.getRoleName()
            # What the user can reach with the keyboard, and the chart.
            control = (accessible.getState().contains(pyatspi.STATE_FOCUSABLE)
                       or role == "chart")
            if accessible is window or not control:
                continue
            if role == "combo box":
                # Its name is its value; only the label tells its purpose.
                self.assertTrue(labels_of(accessible), f"combo box without a label:\n{tree}")
            else:
                self.assertTrue(accessible.name.strip(), f"nameless {role}:\n{tree}")
        return tree

    def test_launcher(self):
        tree = self.check_tree(self.program.launcher)
        names = [a.name for a in walk(self.program.launcher)
                 if a.getRoleName() == "push button"]
        self.assertEqual(names, ["Fill a form", "Calculator", "Lottery Number Picker",
                                 "Bar Graph Plotter", "Paint App", "Exit"], tree)

    def test_calculator_speaks_keys_and_result(self):
        window = self.open_tool("Calculator", "Zolvane Calculator")
        tree = self.check_tree(window)
        keys = [a.name for a in walk(window) if a.getRoleName() == "push button"]
        self.assertEqual(keys, ["7", "8", "9", "divide", "4", "5", "6", "multiply", "1", "2",
                                "3", "minus", "0", "clear the display", "delete last character",
                                "plus", "decimal point", "power", "floor divide", "square root",
                                "close parenthesis", "equals"], tree)
        for key in ("7", "plus", "5"):
            press(find(window, key, "push button"))
        equals = find(window, "equals", "push button")
        focus(equals)
        self.press_and_hear(equals, r"Result: 12")
        display = find(window, "Expression", "text").queryText()
        self.assertEqual(display.getText(0, -1), "12")

    def test_lottery_speaks_the_draw(self):
        window = self.open_tool("Lottery Number Picker", "Zolvane Lottery Number Picker")
        self.check_tree(window)
        generate = find(window, "Generate", "push button")
        focus(generate)
        spoken = self.press_and_hear(generate,
                                     r"Drawn: (\d+), (\d+), (\d+), (\d+), (\d+), (\d+)")
        picks = pump_until(lambda: re.search(r"^Picks = \[(.*)\]$", self.program.written(), re.M),
                           10, "the Picks line on standard output")
        self.assertEqual(list(spoken.groups()), picks.group(1).split(", "))
        drawn = sorted(int(a.name) for a in walk(window)
                       if a.getRoleName() == "push button" and a.description == "drawn")
        self.assertEqual(drawn, sorted(int(n) for n in spoken.groups()))

        clear = find(window, "Clear the board", "push button")
        focus(clear)
        self.press_and_hear(clear, r"The board is empty")
        self.assertFalse([a.name for a in walk(window) if a.description == "drawn"])

    def test_form_speaks_the_message_line(self):
        window = self.open_tool("Fill a form", "Registration form")
        tree = self.check_tree(window)
        for field, label in (("Full Name", "Full Name"), ("Email", "Email"),
                             ("Mobile Number", "Mobile Number"), ("Comment", "Comment")):
            self.assertIn(label, labels_of(find(window, field, "text")), tree)
        for group, members in (("Gender", ["Male", "Female"]),
                               ("Language", ["English", "German"])):
            found = [a for a in walk(window) if a.name == group and a.getRoleName() == "panel"]
            self.assertTrue(found, f"no group \"{group}\":\n{tree}")
            self.assertEqual([child.name for child in found[0]], members, tree)

        # A screen reader reads a choice box's value from its text.
        country = [a for a in walk(window) if a.getRoleName() == "combo box"]
        self.assertEqual([labels_of(c) for c in country], [["Country"]], tree)
        self.assertEqual(country[0].queryText().getText(0, -1), "Lebanon", tree)

        email = find(window, "Email", "text")
        email.queryEditableText().setTextContents("not an address")
        submit = find(window, "Submit", "push button")
        # Pressed where the keyboard is, Submit hands the focus to the refused
        # field, which tells what is wrong as it takes it.
        focus(submit)
        press(submit)
        pump_until(lambda: email.getState().contains(pyatspi.STATE_FOCUSED), 10,
                   "the focus in the refused e-mail field")
        self.assertIn("Invalid email address. Please enter a valid email.", email.description)

        email.queryEditableText().setTextContents("ann@example.org")
        self.press_and_hear(submit, r"The record was sent")
        self.assertIn("Email:  ann@example.org\n", self.program.written())

    def test_plotter_speaks_the_chart(self):
        window = self.open_tool("Bar Graph Plotter", "Zolvane Data Plotter")
        tree = self.check_tree(window)
        chart = find(window, "Bar graph", "chart")
        self.assertEqual(chart.description, "Empty axes, no bars", tree)
        self.assertTrue(chart.getState().contains(pyatspi.STATE_FOCUSABLE), tree)
        entry = find(window, "Data Values (comma-separated):", "text")
        entry.queryEditableText().setTextContents("3 , 4.5,-2")
        plot = find(window, "Plot Graph", "push button")
        focus(plot)
        self.press_and_hear(
            plot, r"Bar graph: 3 bars, at categories 1 to 3, heights from -2\.0 to 4\.5")
        # Focusing the chart says its title and axes, its summary and every
        # height, in the order of the bars.
        self.assertEqual(chart.description,
                         "Bar Graph; Categories across, Values up; 3 bars, at categories 1 to 3, "
                         "heights from -2.0 to 4.5; heights 3.0, 4.5, -2.0; "
                         "Left and Right move from bar to bar")

    def test_paint_tree(self):
        window = self.open_tool("Paint App", "Paint Application")
        tree = self.check_tree(window)
        self.assertIn("draw", find(window, "Drawing area", "canvas").description, tree)
        self.assertEqual(find(window, "Pen colour", "filler").description,
                         "The pen colour is black", tree)
        # The pen colour where the keyboard reaches it.
        self.assertEqual(find(window, "Pick Color", "push button").description,
                         "The pen colour is black", tree)
        combo = [a for a in walk(window) if a.getRoleName() == "combo box"]
        self.assertEqual([labels_of(c) for c in combo], [["Pen Width"]], tree)
        # Its field is what takes the focus when the user types a width.
        self.assertEqual([a.name for a in walk(combo[0]) if a.getRoleName() == "text"],
                         ["Pen Width"], tree)

    def test_modal_lock_holds_against_the_press_action(self):
        self.open_tool("Lottery Number Picker", "Zolvane Lottery Number Picker")
        for button in ("Fill a form", "Calculator", "Lottery Number Picker",
                       "Bar Graph Plotter", "Paint App", "Exit"):
            press(find(self.program.launcher, button, "push button"))
        pump(2)
        self.assertIsNone(self.program.process.poll(), "\"Exit\" ended the program")
        self.assertEqual(sorted(w.name for w in self.program.frames()),
                         sorted([LAUNCHER, "Zolvane Lottery Number Picker"]))


def main():
    global PROGRAM, SESSION
    if len(sys.argv) < 2 or not os.access(sys.argv[1], os.X_OK):
        sys.exit("usage: screen_reader.py PROGRAM")
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    SESSION = Session()
    try:
        try:
            SESSION.start()
        except AssertionError as failure:
            print(f"FAIL: the accessibility environment did not start: {failure}",
                  file=sys.stderr)
            sys.exit(1)
        import_atspi()
        result = unittest.main(exit=False, verbosity=2).result
    finally:
        SESSION.stop()
    sys.exit(0 if result.wasSuccessful() and result.testsRun > 0 else 1)


if __name__ == "__main__":
    main()
