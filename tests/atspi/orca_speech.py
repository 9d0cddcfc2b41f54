#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""What Orca says while a keyboard-only user goes through every tool.

Starts, on the X display it is given, a private D-Bus session bus, the AT-SPI
bus and openbox (as screen_reader.py does), then speech-dispatcher with its
dummy output module on ALSA's null device and the real Orca, each with a
private home, configuration and runtime folder: nothing of the machine's own
settings counts, and Orca may run as root with no home of its own. Orca's
debug log has one "SPEECH OUTPUT: '...'" line per utterance; each step of a
journey presses keys with xdotool in the focused window, as a user does, and
waits for the utterances it expects, in order, among what Orca speaks after
those keys. Every process it starts it stops by its process id. A piece
that cannot start fails the test with a message saying which.

Usage: orca_speech.py PROGRAM   (DISPLAY must name an X server)
"""

import json
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

import screen_reader
from screen_reader import stop, wait_until

PROGRAM = None
ORCA = None

# No utterance is longer than this: a field that holds a huge number is told,
# not read out whole.
LONGEST_UTTERANCE = 400


class Orca:
    """speech-dispatcher and Orca, on the session that screen_reader starts."""

    def __init__(self):
        self.session = screen_reader.Session()
        self.dir = self.session.dir.name
        self.speech = self.orca = None
        self.log = os.path.join(self.dir, "orca.log")
        self.position = 0

    def private_environment(self):
        home = os.path.join(self.dir, "home")
        runtime = os.path.join(self.dir, "runtime")
        for folder in (home, runtime):
            os.makedirs(folder, mode=0o700)
        os.environ.update(
            HOME=home, XDG_RUNTIME_DIR=runtime,
            XDG_CONFIG_HOME=os.path.join(home, ".config"),
            XDG_DATA_HOME=os.path.join(home, ".local", "share"),
            XDG_CACHE_HOME=os.path.join(home, ".cache"),
            GSETTINGS_BACKEND="memory",
            # No sound card is needed: the dummy module plays into nothing.
            ALSA_CONFIG_PATH=os.path.join(self.dir, "alsa.conf"))
        with open(os.environ["ALSA_CONFIG_PATH"], "w") as f:
            f.write("pcm.!default { type null }\nctl.!default { type hw card 0 }\n")

    def start_speech(self):
        config = os.path.join(self.dir, "speech-dispatcher")
        os.makedirs(config)
        with open(os.path.join(config, "speechd.conf"), "w") as f:
            f.write('AddModule "dummy" "sd_dummy" "dummy.conf"\n'
                    'DefaultModule dummy\n'
                    'AudioOutputMethod "alsa"\n')
        socket = os.path.join(os.environ["XDG_RUNTIME_DIR"], "speechd.sock")
        self.speech_log = os.path.join(self.dir, "speech-dispatcher.log")
        self.speech = subprocess.Popen(
            ["speech-dispatcher", "--run-single", "--timeout", "0", "--config-dir", config,
             "--log-dir", self.dir, "--communication-method", "unix_socket",
             "--socket-path", socket],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def listening():
            if self.speech.poll() is not None:
                raise AssertionError("speech-dispatcher exited at once:\n" + self.tail(
                    self.speech_log))
            return os.path.exists(socket)
        wait_until(listening, 20, "speech-dispatcher to listen")
        os.environ["SPEECHD_ADDRESS"] = "unix_socket:" + socket

    def start_orca(self):
        settings = os.path.join(os.environ["XDG_DATA_HOME"], "orca")
        os.makedirs(settings)
        # Speech on, through speech-dispatcher; no echo of the keys pressed,
        # so that what each step hears is the program's answer.
        with open(os.path.join(settings, "user-settings.conf"), "w") as f:
            json.dump({"general": {"enableSpeech": True,
                                   "speechServerFactory": "orca.speechdispatcherfactory",
                                   "enableKeyEcho": False,
                                   "enableEchoByCharacter": False,
                                   "enableEchoByWord": False,
                                   "enableTutorialMessages": False,
                                   "activeProfile": ["Default", "default"],
                                   "startingProfile": ["Default", "default"]},
                       "keybindings": {}, "pronunciations": {},
                       "profiles": {"default": {"profile": ["Default", "default"]}}}, f)
        # Orca writes its debug log through a buffered file; line by line,
        # each utterance can be read as soon as it is said.
        with open(os.path.join(settings, "orca-customizations.py"), "w") as f:
            f.write("from orca import debug\n"
                    "if debug.debugFile:\n"
                    "    debug.debugFile.reconfigure(line_buffering=True)\n")
        self.orca_output = os.path.join(self.dir, "orca.out")
        # Orca runs once per user, whatever the session: another test run's
        # Orca must end first (waited for, not replaced).
        deadline = time.monotonic() + 300
        while True:
            wait_until(lambda: not self.other_orcas(), max(1, deadline - time.monotonic()),
                       "another Orca of this user to end (Orca runs once per user)")
            with open(self.orca_output, "w") as output:
                self.orca = subprocess.Popen(["orca", "--debug-file=" + self.log],
                                             stdout=output, stderr=subprocess.STDOUT)

            def speaks():
                return self.orca.poll() is not None or "Screen reader on." in self.utterances(0)
            wait_until(speaks, 60, "Orca to say \"Screen reader on.\"")
            if self.orca.poll() is None:
                break
            said = self.tail(self.orca_output)
            if "Another screen reader" not in said or time.monotonic() > deadline:
                raise AssertionError(f"Orca exited with {self.orca.returncode}:\n" + said)
        self.position = len(self.utterances(0))

    @staticmethod
    def other_orcas():
        found = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"],
                               capture_output=True, text=True)
        return found.stdout.split()

    def start(self):
        self.private_environment()
        self.session.start()
        self.start_speech()
        self.start_orca()

    def stop(self):
        stop(self.orca)
        stop(self.speech)
        self.session.stop()

    @staticmethod
    def tail(path, lines=30):
        try:
            with open(path, errors="replace") as f:
                return "".join(f.readlines()[-lines:])
        except OSError:
            return f"(no {path})"

    # Orca writes an utterance as 'TEXT'{...}, 'TEXT' {...} (a single
    # character) or 'TEXT'[{...}] (flat review, say all).
    UTTERANCE = re.compile(
        r"^\S+ - SPEECH OUTPUT: '(.*?)'\s*(?:voice=\w+\s*)?(?:\{.*\}|\[\{.*\}\])?\s*$")

    def utterances(self, start):
        """Everything Orca has said, from utterance number `start` on."""
        try:
            with open(self.log, errors="replace") as f:
                said = [m.group(1) for m in map(self.UTTERANCE.match, f) if m]
        except OSError:
            return []
        return said[start:]

    def mark(self):
        """Forgets what was said so far: later reads start here."""
        self.position = len(self.utterances(0))

    def heard(self):
        return self.utterances(self.position)


def keys(*names):
    """Presses keys in the window that has the focus, as a user does;
    "type:TEXT" types a text, "quick:TEXT" a long one quickly, "pause:S"
    waits S seconds."""
    for name in names:
        if name.startswith("pause:"):
            time.sleep(float(name[6:]))
            continue
        if name.startswith("type:"):
            command = ["xdotool", "type", "--delay", "40", name[5:]]
        elif name.startswith("quick:"):
            command = ["xdotool", "type", "--delay", "4", name[6:]]
        else:
            command = ["xdotool", "key", "--delay", "80", name]
        subprocess.run(command, check=True)


class Journeys(unittest.TestCase):
    """Each journey is a list of steps: (keys, patterns). The keys are pressed
    one after the other; then each pattern (a regular expression) must match a
    whole utterance, in this order, among what Orca says after the keys."""

    transcript = []

    def setUp(self):
        ORCA.mark()
        self.program = screen_reader.Launched()
        self.addCleanup(self.program.close)
        self.step(f"start the program ({self.id().rsplit('.', 1)[-1]})", [],
                  [r"Kestrune 2 Apps by Zolvane frame\.", r"Fill a form push button\."])

    # What is never heard: the role word before an announcement.
    NOISE = [r"notif.*"]
    # How long what follows a step's last expected utterance is listened to.
    SETTLE = 1.0

    def step(self, what, pressed, patterns, seconds=20, once=False, never=()):
        """Presses the keys and waits for the patterns, in order. With `once`,
        each pattern matches exactly one utterance of the step; no utterance
        matches a pattern of `never` (nor NOISE)."""
        ORCA.mark()
        keys(*pressed)
        compiled = [re.compile(p) for p in patterns]
        said = []

        def matched():
            said[:] = ORCA.heard()
            if self.program.process.poll() is not None:
                raise AssertionError(f"the program exited with {self.program.process.returncode}")
            found = 0
            for utterance in said:
                if found < len(compiled) and compiled[found].fullmatch(utterance):
                    found += 1
            return found == len(compiled)
        try:
            wait_until(matched, seconds, f"Orca to say {patterns}")
        except AssertionError as failure:
            raise AssertionError(f"step \"{what}\" ({' '.join(pressed)}): {failure}; "
                                 f"Orca said {said}") from None
        finally:
            Journeys.transcript.append((self.id().rsplit(".", 1)[-1], what, list(said)))
        time.sleep(self.SETTLE)
        said[:] = ORCA.heard()
        Journeys.transcript[-1] = (self.id().rsplit(".", 1)[-1], what, list(said))
        long = [u for u in said if len(u) > LONGEST_UTTERANCE]
        self.assertFalse(long, f"step \"{what}\": an utterance of {len(long[0]) if long else 0} "
                               f"characters: {long[0][:200] if long else ''}...")
        for pattern in list(never) + self.NOISE:
            noise = [u for u in said if re.fullmatch(pattern, u)]
            self.assertFalse(noise, f"step \"{what}\": {noise} heard; Orca said {said}")
        if once:
            for pattern in compiled:
                count = sum(1 for u in said if pattern.fullmatch(u))
                self.assertEqual(count, 1, f"step \"{what}\": {pattern.pattern} heard {count} "
                                           f"times; Orca said {said}")
        # Whatever came on the way to the last match, and what followed it.
        return said

    def journey(self, steps, once=False):
        for what, pressed, patterns, *rest in steps:
            self.step(what, pressed, patterns, once=once, never=rest[0] if rest else (),
                      seconds=rest[1] if len(rest) > 1 else 20)

    def test_launcher(self):
        self.journey([
            ("Tab", ["Tab"], [r"Calculator push button\."]),
            ("Tab", ["Tab"], [r"Lottery Number Picker push button\."]),
            ("Tab", ["Tab"], [r"Bar Graph Plotter push button\."]),
            ("Tab", ["Tab"], [r"Paint App push button\."]),
            ("Tab", ["Tab"], [r"Exit push button\."]),
            ("Tab round", ["Tab"], [r"Fill a form push button\."]),
        ])

    def test_calculator(self):
        huge = r"a number of 30103 digits, beginning 99900209301438450794"
        self.journey([
            ("open the calculator", ["Tab", "space"],
             [r"Zolvane Calculator frame\.", r"Expression text\.",
              r"Type an expression or build it with the keys; .*"]),
            ("type 7+5, go to equals", ["type:7+5", "shift+Tab"], [r"equals push button\."]),
            ("press equals", ["space"], [r"Result: 12\."]),
            ("back to the display", ["Tab"], [r"Expression text\.", r"12 selected\."]),
            ("key 7", ["Tab"], [r"7 push button\."]),
            ("press 7", ["space"], [r"127\."]),
            ("back to equals", ["shift+Tab", "shift+Tab"], [r"equals push button\."]),
            ("press equals", ["space"], [r"Result: 127\."]),
            ("a huge power", ["Tab", "type:2**100000", "shift+Tab", "space"],
             [rf"Result: {huge}\."]),
            ("the display with the huge number", ["Tab"],
             [r"Expression text\.", r"selected\.", rf"{huge}; Type .*"]),
            # Read on from the start, by character and by word (40 digits).
            ("to the start", ["Home"], [r"Text unselected\.", r"9"]),
            ("the next character", ["Right", "Right", "Right"], [r"0"]),
            ("to the next word", ["ctrl+Right"], [r"25155304734389883109376"]),
            ("press 7 after it", ["Tab", "space"],
             [r"7 push button\.", r"7 added: a number of 30104 digits, beginning "
              r"99900209301438450794\."]),
            ("clear the display", ["Tab"] * 13 + ["space"],
             [r"clear the display push button\.", r"empty\."]),
            ("close the calculator", ["alt+F4"],
             [r"Kestrune 2 Apps by Zolvane frame\.", r"Calculator push button\."]),
        ])

    def test_form(self):
        self.journey([
            ("open the form", ["space"], [r"Registration form frame\.", r"Full Name text\."]),
            ("name, then Email", ["type:Ann", "Tab"], [r"Email text\."]),
            ("a bad address, then Mobile", ["type:not-an-address", "Tab"],
             [r"Mobile Number text\."]),
            ("Comment", ["Tab"], [r"Comment text\."]),
            ("Gender", ["Tab"], [r"Gender panel\.", r"Male\.", r"not selected radio button"]),
            ("Country", ["Tab"], [r"Country combo box\.", r"Lebanon\."]),
            ("next country", ["Down"], [r".*New Zealand\."]),
            ("English", ["Tab"], [r"Language panel\.", r"English check box not checked\."]),
            ("German", ["Tab"], [r"German check box not checked\."]),
            ("Submit", ["Tab"], [r"Submit push button\."]),
            ("submit the bad address: back on Email", ["space"],
             [r"Email text\.", r"not-an-address selected\.",
              r"Invalid email address\. Please enter a valid email\..*"]),
            ("a good address, submit", ["type:ann@example.org"] + ["Tab"] * 7 + ["space"],
             [r"Submit push button\.", r"The record was sent\."]),
        ])
        self.assertIn("Email:  ann@example.org\n", self.program.written())
        self.assertIn("Country:  New Zealand\n", self.program.written())

    def test_lottery(self):
        self.journey([
            ("open the lottery", ["Tab", "Tab", "space"],
             [r"Zolvane Lottery Number Picker frame\.", r"1 push button\."]),
            ("to Generate", ["shift+Tab", "shift+Tab"], [r"Generate push button\."]),
        ])
        said = self.step("draw", ["space"], [r"Drawn: (\d+, ){5}\d+\."])
        spoken = [u for u in said if u.startswith("Drawn: ")][0]
        picks = wait_until(
            lambda: re.search(r"^Picks = \[(.*)\]$", self.program.written(), re.M), 10,
            "the Picks line on standard output")
        self.assertEqual(spoken, f"Drawn: {picks.group(1)}.")
        # The marks that only a colour shows are heard on the keys.
        first = min(int(n) for n in picks.group(1).split(", "))
        self.journey([
            ("the first drawn key", ["Tab"] * (first + 1), [rf"{first} push button\.", r"drawn\."]),
            ("Clear", ["shift+Tab"] * first, [r"Clear the board push button\."]),
            ("clear the board", ["space"], [r"The board is empty\."]),
            ("the key, no longer drawn", ["Tab"] * first, [rf"{first} push button\."]),
        ])
        self.assertNotIn("drawn.", ORCA.heard())

    def test_plotter(self):
        folder = tempfile.mkdtemp(prefix="kestrune-plot-")
        path = os.path.join(folder, "chart.png")
        self.journey([
            ("open the plotter", ["Tab", "Tab", "Tab", "space"],
             [r"Zolvane Data Plotter frame\.", r"Data Values \(comma-separated\): text\."]),
            ("a bad list, then Plot Graph", ["type:1,x", "Tab"], [r"Plot Graph push button\."]),
            ("plot it", ["space"],
             [r"alert Error\.", r"Invalid data values\. Please enter numerical values .*",
              r"OK push button\."]),
            ("close the message", ["Return"], [r"Plot Graph push button\."]),
            ("numbers", ["shift+Tab", "type:3 , 4.5,-2", "Tab"], [r"Plot Graph push button\."]),
            ("plot", ["space"],
             [r"Bar graph: 3 bars, at categories 1 to 3, heights from -2\.0 to 4\.5\."]),
            ("Save Graph", ["Tab"], [r"Save Graph push button\."]),
            ("the save dialog", ["space"], [r".*[Ss]ave.*"]),
            ("save", ["type:" + path, "Return"],
             [r".*Save Successful.*", r"Graph saved successfully!", r"OK push button\."]),
            ("close the message", ["Return"], [r"Save Graph push button\."]),
            ("Reset", ["Tab"], [r"Reset push button\."]),
            ("the chart", ["Tab"],
             [r"Bar graph chart\.",
              r"Bar Graph; Categories across, Values up; 3 bars, at categories 1 to 3, heights "
              r"from -2\.0 to 4\.5; heights 3\.0, 4\.5, -2\.0; Left and Right move from bar to "
              r"bar\."]),
            ("reset", ["shift+Tab", "space"],
             [r"Reset push button\.", r"Bar graph: Empty axes, no bars\."]),
        ])
        self.assertTrue(os.path.getsize(path) > 0)
        os.unlink(path)
        os.rmdir(folder)

    def test_paint(self):
        folder = tempfile.mkdtemp(prefix="kestrune-paint-")
        path = os.path.join(folder, "drawing.png")
        self.journey([
            ("open the paint tool", ["Tab", "Tab", "Tab", "Tab", "space"],
             [r"Paint Application frame\.", r"Drawing area canvas\.",
              r"Empty; 450 by 300 pixels; hold the left mouse button down .*"]),
            ("Pen Width", ["Tab"], [r"Pen Width editable combo box\.", r"2\."]),
            ("the list of widths", ["Down"], [r"List with 5 items\."]),
            ("the next width", ["Down"], [r"4.*"]),
            ("choose it", ["Return"], [r".*4.*"]),
            ("Pick Color", ["Tab"], [r"Pick Color push button\.", r"The pen colour is black\."]),
            ("Erase", ["Tab"], [r"Erase push button\."]),
            ("erase", ["space"], [r"The pen colour is white\."]),
            ("back to Pick Color", ["shift+Tab"],
             [r"Pick Color push button\.", r"The pen colour is white\."]),
            ("Clear", ["Tab", "Tab"], [r"Clear push button\."]),
            ("clear the drawing", ["space"], [r"The drawing area is clear\."]),
            ("Save As", ["Tab"], [r"Save As push button\."]),
            ("the save dialog", ["space"], [r".*[Ss]ave.*"]),
            ("save", ["type:" + path, "Return"],
             [rf"Drawing saved to: {re.escape(path)}\."]),
        ])
        self.assertTrue(os.path.getsize(path) > 0)
        os.unlink(path)
        os.rmdir(folder)


HUGE = r"a number of 30103 digits, beginning 99900209301438450794"
HUGER = r"a number of 301030 digits, beginning 99006562292958982506"
LONG_LIST = ",".join(str(n) for n in range(1, 76))  # 215 characters

OPEN_CALCULATOR = ("open the calculator", ["Tab", "space"],
                   [r"Zolvane Calculator frame\.", r"Expression text\.", r"Type .*"])
OPEN_FORM = ("open the form", ["space"], [r"Registration form frame\.", r"Full Name text\."])
OPEN_PLOTTER = ("open the plotter", ["Tab", "Tab", "Tab", "space"],
                [r"Zolvane Data Plotter frame\.", r"Data Values \(comma-separated\): text\."])
OPEN_PAINT = ("open the paint tool", ["Tab", "Tab", "Tab", "Tab", "space"],
              [r"Paint Application frame\.", r"Drawing area canvas\.", r"Empty; .*"])


def huge_result(power, told):
    """The calculator opened, a huge power evaluated and the display focused."""
    return [
        OPEN_CALCULATOR,
        ("a huge power", [f"type:{power}", "shift+Tab", "space"], [rf"Result: {told}\."]),
        ("the display", ["Tab"], [r"Expression text\.", r"selected\.", rf"{told}; Type .*"],
         [r".*\d selected\.", r"\d+"]),
    ]


# Each case: a name and its steps (what, keys, expected utterances in order,
# and optionally utterances never heard), run on a fresh program. Every
# expected utterance is heard exactly once in its step, none is longer than
# LONGEST_UTTERANCE, and no role word comes before an announcement.
CASES = {
    "long_number_read_by_word_and_selection": huge_result("2**100000", HUGE) + [
        ("to the start", ["Home"], [r"Text unselected\.", r"9"]),
        ("a word move", ["ctrl+Right"], [r"\d{1,40}"]),
        ("a second word move, back", ["ctrl+Left"], [HUGE]),
        ("select to the end", ["shift+End"], [HUGE, r"selected"]),
        ("unselect to the start", ["shift+Home"], [HUGE, r"unselected"]),
        ("select a word", ["shift+ctrl+Right"], [HUGE, r"selected"]),
    ],
    "long_list_selected_in_the_plotter": [
        OPEN_PLOTTER,
        # Orca hears every typed character first, which takes it a while.
        ("a long list, to its start", ["pause:3", f"quick:{LONG_LIST}", "pause:5", "Home"],
         [r"1"], (), 90),
        ("select it", ["shift+End"],
         [r"a text of 215 characters, beginning 1,2,3,4,5,6,7,8,9,10", r"selected"]),
        ("Plot Graph, and back to the list", ["Tab", "shift+Tab"],
         [r"Data Values \(comma-separated\): text\.", r"selected\.",
          r"a text of 215 characters, beginning 1,2,3,4,5,6,7,8,9,10\."],
         [r".*\d selected\.", r"[\d,]+"]),
    ],
    "orca_keys_never_reach_a_huge_display": huge_result("2**1000000", HUGER) + [
        ("Home, select all, Orca's say all", ["Home", "shift+End", "KP_Add"],
         [r"Text unselected\.", r"9", HUGER, r"selected"]),
        ("away and back: the number is whole", ["Tab", "shift+Tab"],
         [r"Expression text\.", r"selected\.", rf"{HUGER}; Type .*"]),
    ],
    "tab_into_a_field_and_out_once": [
        OPEN_CALCULATOR,
        ("an expression, then equals", ["type:12+3", "shift+Tab"], [r"equals push button\."]),
        ("back to the display", ["Tab"],
         [r"Expression text\.", r"12\+3 selected\.", r"Type .*"], [r"12\+3", r"selected"]),
        ("leave it", ["Tab"], [r"7 push button\."], [r"Text unselected\."]),
    ],
    "tab_into_a_form_field_once": [
        OPEN_FORM,
        ("Email", ["type:Ann", "Tab"], [r"Email text\."], [r"Text unselected\."]),
        ("an address, then Mobile", ["type:x@y", "Tab"], [r"Mobile Number text\."],
         [r"Text unselected\."]),
        ("back to Email", ["shift+Tab"], [r"Email text\.", r"x@y selected\."],
         [r"x@y", r"selected"]),
    ],
    "country_from_the_opened_list_once": [
        OPEN_FORM,
        ("to Country", ["Tab"] * 5, [r"Country combo box\.", r"Lebanon\."]),
        ("the list", ["alt+Down"], [r"List with \d+ items\."]),
        ("the next country", ["Down"], [r"New Zealand\."]),
        ("choose it", ["Return"], [r"Country combo box\.", r"New Zealand\."]),
    ],
    "picked_colour_once": [
        OPEN_PAINT,
        ("Pick Color", ["Tab", "Tab"], [r"Pick Color push button\.", r"The pen colour is black\."]),
        ("the colour dialog", ["space"], [r"Select Color dialog\."]),
        ("take its colour", ["Return"],
         [r"Pick Color push button\.", r"The pen colour is #000000: red 0, green 0, blue 0 of "
          r"255\."]),
    ],
    "pen_width_from_its_list_once": [
        OPEN_PAINT,
        ("Pen Width", ["Tab"], [r"Pen Width editable combo box\.", r"2\."], [r"2", r"selected"]),
        ("the list", ["Down"], [r"List with 5 items\."], [r"Text unselected\."]),
        ("the next width", ["Down"], [r"4\."]),
        ("choose it", ["Return"], [r"Pen Width editable combo box\.", r"4\."], [r"4"]),
    ],
    "quick_keys_without_a_role_word": [
        OPEN_CALCULATOR,
        ("to key 7", ["Tab"], [r"7 push button\."]),
        ("five quick presses", ["space"] * 5, [r"77777\."]),
    ],
    "chart_read_bar_by_bar": [
        OPEN_PLOTTER,
        ("plot three values", ["type:3,4,5", "Tab", "space"],
         [r"Bar graph: 3 bars, at categories 1 to 3, heights from 3\.0 to 5\.0\."]),
        ("the chart", ["Tab", "Tab", "Tab"],
         [r"Bar graph chart\.",
          r"Bar Graph; Categories across, Values up; 3 bars, at categories 1 to 3, heights from "
          r"3\.0 to 5\.0; heights 3\.0, 4\.0, 5\.0; Left and Right move from bar to bar\."]),
        ("the first bar", ["Right"], [r"bar 1 of 3: 3\.0\.?"]),
        ("the second bar", ["Right"], [r"bar 2 of 3: 4\.0\.?"]),
        ("the last bar", ["End"], [r"bar 3 of 3: 5\.0\.?"]),
        ("the first again", ["Home"], [r"bar 1 of 3: 3\.0\.?"]),
    ],
    "refused_address_back_on_its_field": [
        OPEN_FORM,
        ("a bad address", ["Tab", "type:not-an-address"] + ["Tab"] * 7,
         [r"Submit push button\."]),
        ("submit it", ["space"],
         [r"Email text\.", r"not-an-address selected\.",
          r"Invalid email address\. Please enter a valid email\..*"]),
    ],
    "a_key_on_a_long_display": [
        OPEN_CALCULATOR,
        ("a long result", ["type:9**99", "shift+Tab", "space"],
         [r"Result: a number of 95 digits, beginning 29512665430652752148\."]),
        ("key 7", ["Tab", "Tab", "space"],
         [r"7 push button\.", r"7 added: a number of 96 digits, beginning "
          r"29512665430652752148\."]),
    ],
    "delete_last_on_error": [
        OPEN_CALCULATOR,
        ("divide by zero", ["type:1/0", "shift+Tab", "space"], [r"Result: error\."]),
        ("to delete last character", ["shift+Tab"] * 7,
         [r"delete last character push button\."]),
        ("press it", ["space"], [r"space removed: error\."]),
    ],
}


class Cases(Journeys):
    """The cases, one test each."""

    # The journeys run once, in Journeys.
    test_launcher = test_calculator = test_form = test_lottery = test_plotter = None
    test_paint = None

    def run_case(self, name):
        steps = CASES[name]
        if not name.startswith("orca_keys"):
            self.journey(steps, once=True)
            return
        # Once the huge number is shown, no key waits for Orca past the
        # toolkit's patience (which would hand an Orca key to the display).
        self.journey(steps[:-2], once=True)
        before = self.program.complained().count("keyEventError")
        self.journey(steps[-2:], once=True)
        self.assertEqual(self.program.complained().count("keyEventError"), before,
                         self.program.complained())


for _name in CASES:
    setattr(Cases, f"test_{_name}", lambda self, name=_name: self.run_case(name))


class LogPattern(unittest.TestCase):
    """The pattern reads every form of utterance in Orca's log."""

    def test_forms(self):
        for line, text in [
                ("06:09:43.948701 - SPEECH OUTPUT: 'Expression text.'{'established': False}",
                 "Expression text."),
                ("06:09:47.032356 - SPEECH OUTPUT: '9' {'established': False}", "9"),
                ("06:10:01.000000 - SPEECH OUTPUT: 'it's 4'[{'established': False}]", "it's 4"),
                ("06:10:02.000000 - SPEECH OUTPUT: 'plain'", "plain")]:
            match = Orca.UTTERANCE.match(line)
            self.assertTrue(match, line)
            self.assertEqual(match.group(1), text)


def main():
    global PROGRAM, ORCA
    if len(sys.argv) < 2 or not os.access(sys.argv[1], os.X_OK):
        sys.exit("usage: orca_speech.py PROGRAM")
    PROGRAM = screen_reader.PROGRAM = os.path.abspath(sys.argv.pop(1))
    ORCA = Orca()
    result = None
    try:
        try:
            ORCA.start()
        except AssertionError as failure:
            print(f"FAIL: Orca and its environment did not start: {failure}", file=sys.stderr)
            sys.exit(1)
        result = unittest.main(exit=False, verbosity=2).result
    finally:
        ORCA.stop()
        print("\n--- what Orca said, step by step ---")
        for test, what, said in Journeys.transcript:
            print(f"[{test}] {what}:")
            for utterance in said:
                if len(utterance) > LONGEST_UTTERANCE:
                    utterance = f"{utterance[:100]}... ({len(utterance)} characters)"
                print(f"    SPEECH OUTPUT: '{utterance}'")
    sys.exit(0 if result and result.wasSuccessful() and result.testsRun > 0 else 1)


if __name__ == "__main__":
    main()
