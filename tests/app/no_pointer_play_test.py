#!/usr/bin/env python3
"""Whole games played through the script interface with no pointer at all: one by keys alone,
one by gamepad buttons alone. Each starts from the main menu, plays to a level-up and on to the
end of the game, and leaves the game-over screen by its buttons. The player knows only what a
player sees: the dump's preview of the piece in hand, the face in view and the camera."""
import os
import random
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import script_play_test  # noqa: E402

KEYS = {"slot1": "key 1", "slot2": "key 2", "slot3": "key 3", "left": "key Left",
        "right": "key Right", "up": "key Up", "down": "key Down", "drop": "key Return",
        "back": "key Escape", "turn_left": "key A", "turn_right": "key D", "turn_up": "key W",
        "turn_down": "key S", "confirm": "key Return"}
PAD = {"slot1": "pad l1", "slot2": "pad y", "slot3": "pad r1", "left": "pad left",
       "right": "pad right", "up": "pad up", "down": "pad down", "drop": "pad a", "back": "pad b",
       "turn_left": "pad left", "turn_right": "pad right", "turn_up": "pad up",
       "turn_down": "pad down", "confirm": "pad a"}


class Player(script_play_test.Game):
    """A game played by one device's controls, remembering which script commands it used."""

    def __init__(self, data_dir, seed, controls):
        self.used = set()
        super().__init__(data_dir, seed)
        self.c = controls
        self.rng = random.Random(seed)

    def send(self, *lines):
        self.used.update(line.split()[0] for line in lines)
        super().send(*lines)

    def act(self, what, times=1):
        self.send(*[self.c[what]] * times)

    def settle(self):
        self.send("frames 40")

    def turn(self, how, until):
        """Turns the cube a key press at a time until `until(dump)` holds, within 80 presses."""
        for _ in range(80):
            self.act(how)
            self.settle()
            d = self.dump()
            if until(d):
                return d
        return None

    def candidates(self, d):
        """Every slot and cell walk on the face in view, with the preview each one shows."""
        n = d["size"]
        found = []
        for s, slot in enumerate(d["slots"]):
            if slot["used"]:
                continue
            self.act("slot%d" % (s + 1))
            self.act("left", n)
            self.act("up", n)
            path = []
            for row in range(n):
                for col in range(n):
                    if col:
                        step = "right" if row % 2 == 0 else "left"
                        self.act(step)
                        path.append(step)
                    p = self.dump().get("preview")
                    if p and p["valid"]:
                        found.append((s, list(path), p))
                if row < n - 1:
                    self.act("down")
                    path.append("down")
            self.act("back")
        return found

    def go_to(self, face):
        """Turns the cube until `face` is in view, by the turning keys alone."""
        d = self.dump()
        if d["face"] == face:
            return d
        if face == 5:
            return self.turn("turn_up", lambda x: x["face"] == 5)
        if face == 6:
            return self.turn("turn_down", lambda x: x["face"] == 6)
        if d["face"] == 5:
            d = self.turn("turn_down", lambda x: x["face"] != 5)
        elif d["face"] == 6:
            d = self.turn("turn_up", lambda x: x["face"] != 6)
        if d and d["face"] != face:
            d = self.turn("turn_right", lambda x: x["face"] == face)
            if d:
                self.act("turn_right", 8)  # on into the face's band, away from its edge
                self.settle()
                d = self.dump()
        return d

    def move(self, poor):
        """Finds a drop on some face and makes it; False when none shows anywhere."""
        first = self.dump()["face"]
        for face in [first] + [f for f in (1, 4, 2, 3, 5, 6) if f != first]:
            d = self.go_to(face)
            if not d or d["face"] != face:
                continue
            found = self.candidates(d)
            # The top and bottom turn a piece by the heading too: try each heading band.
            for _ in range(3 if face in (5, 6) and not found else 0):
                self.act("turn_right", 30)
                self.settle()
                d = self.dump()
                if d["face"] != face:
                    break
                found = self.candidates(d)
                if found:
                    break
            if not found:
                continue
            key = (lambda f: (len(f[2]["lines"]), -len(f[2]["cells"]))) if poor else \
                  (lambda f: (-len(f[2]["lines"]), self.rng.random()))
            s, path, p = min(found, key=key)
            self.act("slot%d" % (s + 1))
            n = d["size"]
            self.act("left", n)
            self.act("up", n)
            for step in path:
                self.act(step)
            shown = self.dump()["preview"]
            assert shown == p, (shown, p)
            self.act("drop")
            self.send("wait 0.5", "until-built 60", "wait 0.5")
            return True
        return False


class NoPointerPlay(unittest.TestCase):
    def play(self, controls, seed):
        data = tempfile.mkdtemp()
        try:
            g = Player(data, seed, controls)
            g.send("until-scene Scene1")
            g.act("confirm")  # Play, the main menu's first button
            g.send("until-built 30", "wait 1")
            d = g.dump()
            self.assertTrue(d["boardBuilt"], "the menu's Play did not start a game")
            level_up = False
            for _ in range(300):
                d = g.dump()
                if d["gameover"]:
                    break
                if d["size"] > 3:
                    level_up = True
                if not g.move(poor=level_up):
                    break  # nothing shows anywhere: the end check must say so too
            d = g.dump()
            self.assertTrue(level_up, "no level-up")
            self.assertTrue(d["gameover"], "the game did not end")
            self.assertTrue(all(not m for m in d["fitMap"]), d["fitMap"])
            # The game-over screen's first button plays again.
            g.send("wait 3")
            g.act("confirm")
            g.send("until-built 30", "wait 1")
            d = g.dump()
            self.assertFalse(d["gameover"])
            self.assertTrue(d["boardBuilt"])
            self.assertEqual(sum(d["cells"]), 0)
            # Nothing but the device in question touched the game.
            self.assertFalse(g.used & {"click", "press", "pointer-down", "pointer-move",
                                       "pointer-up", "touch-down", "drag-slot", "hold-slot",
                                       "start", "camera"})
            _, _, err = g.close()
            self.assertNotIn("script line", err)
        finally:
            shutil.rmtree(data, ignore_errors=True)

    # Seeds whose games the player can finish: it never turns the cube over the pole, so a game
    # whose last fit is only in an upside-down view would be left unfinished.
    def test_keys_alone(self):
        self.play(KEYS, 6)

    def test_gamepad_alone(self):
        self.play(PAD, 7)


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        script_play_test.ZENTREL = sys.argv.pop(1)
    unittest.main()
