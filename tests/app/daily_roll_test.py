#!/usr/bin/env python3
"""The daily roll played through the executable's script interface: a whole roll grants exactly
the prizes it shows, the clock cannot be turned back for another, a roll left by a kill or the
back key stays open and is finished later without a new roll or a prize twice, a seed repeats
its prizes; the script's clock keeps to believable years, and the gift waits on the roll's clock."""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from script_play_test import Game  # noqa: E402

COUNTS = ("hammerUse", "changeUse", "doubleUse")
# What each prize adds to the three counts.
ADDS = {"hammer": (1, 0, 0), "shape": (0, 1, 0), "doubleCoin": (0, 0, 1),
        "allPowerups": (1, 1, 1), "theme": (0, 0, 0), "empty": (0, 0, 0)}
TAP = ("pointer-down 540 600", "pointer-up")


def counts(d):
    return tuple(d["powerups"][k] for k in COUNTS)


def granted(before, *prizes):
    """The counts of dump `before` with the prizes added."""
    return tuple(c + sum(ADDS[p][i] for p in prizes) for i, c in enumerate(counts(before)))


class DailyRoll(unittest.TestCase):
    def setUp(self):
        self.data = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.data, ignore_errors=True)

    def game(self, seed=1):
        g = Game(self.data, seed)
        self.addCleanup(lambda: g.p.poll() is None and g.close(None))
        return g

    def open_roll(self, g, button="btnDailyOverride"):
        g.send("until-scene Scene1", "click " + button, "until-scene RollScene")

    def die(self, g, first):
        """Drops the die in play and returns the dump with its prize showing."""
        g.send(*(TAP + TAP if first else TAP), "until-roll awarded")
        d = g.dump()
        self.assertEqual(d["roll"]["state"], "showing")
        return d

    def test_a_whole_roll_grants_what_it_shows_and_closes_the_roll(self):
        g = self.game()
        g.send("until-scene Scene1")
        before = g.dump()
        self.open_roll(g)
        d1 = self.die(g, True)
        g.send("click btnGotIt", "frames 2")
        d2 = self.die(g, False)
        prizes = [d["prize"] for d in d2["roll"]["dice"]]
        self.assertEqual(prizes[0], d1["roll"]["dice"][0]["prize"])
        for die in d2["roll"]["dice"]:
            self.assertIn(die["prize"], ADDS)
            self.assertTrue(die["settled"])
            self.assertLessEqual(die["tilt"], 10)
        g.send("click btnGotIt", "until-scene Scene1", "frames 2")
        after = g.dump()
        self.assertEqual(counts(after), granted(before, *prizes), prizes)
        self.assertFalse(after["daily"]["available"])
        self.assertNotIn("roll", after)
        # The daily button now only says the roll is not ready.
        g.send("click btnDaily", "frames 2")
        self.assertEqual(g.dump()["scene"], "Scene1")
        g.close()

    def test_the_clock_turned_back_gives_nothing_and_a_day_gives_one_roll(self):
        g = self.game()
        self.open_roll(g)
        self.die(g, True)
        g.send("click btnGotIt", "frames 2")
        self.die(g, False)
        g.send("click btnGotIt", "until-scene Scene1", "clock advance -3600", "frames 2")
        d = g.dump()
        self.assertFalse(d["daily"]["available"])
        self.assertGreater(d["daily"]["secondsLeft"], 86000)
        g.send("clock advance 86400", "frames 2")
        self.assertTrue(g.dump()["daily"]["available"])
        self.open_roll(g, "btnDaily")
        claim = g.dump()["prefs"]["dailyClaimedAt"]
        self.assertFalse(g.dump()["daily"]["available"])
        g.send("kill")
        g.close(None)
        # Relaunched with the calendar a year back, and then ahead only by minutes: no new
        # roll, only the one killed, still open.
        g = self.game()
        g.send("until-scene Scene1", "clock advance -31536000", "frames 2")
        d = g.dump()
        self.assertFalse(d["daily"]["available"])
        self.assertTrue(d["daily"]["open"])
        g.send("quit")
        g.close(None)
        g = self.game()
        g.send("until-scene Scene1", "frames 2")
        self.assertFalse(g.dump()["daily"]["available"])
        self.open_roll(g, "btnDaily")
        d = g.dump()
        self.assertEqual(d["prefs"]["dailyClaimedAt"], claim)
        self.assertEqual([x["prize"] for x in d["roll"]["dice"]], ["", ""])
        g.close()

    def test_a_kill_after_die_one_is_finished_later_each_prize_once(self):
        g = self.game()
        # A day after the first launch, the daily roll itself (not the free first one).
        g.send("until-scene Scene1", "clock advance 86400", "frames 2")
        before = g.dump()
        self.assertTrue(before["daily"]["available"])
        self.open_roll(g, "btnDaily")
        claim = g.dump()["prefs"]["dailyClaimedAt"]
        first = self.die(g, True)["roll"]["dice"][0]["prize"]
        g.send("kill")
        g.close(None)
        # Started again a minute later (the calendar moves before the menu first reads it): die
        # 1's prize is there once, the roll waits to finish.
        g = self.game()
        g.send("clock advance 86460", "until-scene Scene1", "frames 2")
        d = g.dump()
        self.assertEqual(counts(d), granted(before, first), first)
        self.assertFalse(d["daily"]["available"])
        self.assertTrue(d["daily"]["open"])
        self.open_roll(g, "btnDaily")
        d = g.dump()
        self.assertEqual(d["roll"]["state"], "spinning")
        self.assertEqual(d["roll"]["current"], 2)
        self.assertEqual(d["roll"]["dice"][0]["prize"], first)
        self.assertEqual(counts(d), granted(before, first), "opening the roll again grants nothing")
        second = self.die(g, False)["roll"]["dice"][1]["prize"]
        g.send("click btnGotIt", "until-scene Scene1", "frames 2")
        d = g.dump()
        self.assertEqual(counts(d), granted(before, first, second), (first, second))
        self.assertFalse(d["daily"]["available"])
        self.assertNotIn("open", d["daily"])
        self.assertEqual(d["prefs"]["dailyClaimedAt"], claim, "no new claim")
        # A day after the claim: one roll, a new one.
        g.send("clock advance 86400", "frames 2")
        self.assertTrue(g.dump()["daily"]["available"])
        self.open_roll(g, "btnDaily")
        d = g.dump()
        self.assertEqual([x["prize"] for x in d["roll"]["dice"]], ["", ""])
        self.assertFalse(d["daily"]["available"])
        g.close()

    def test_the_back_key_leaves_the_roll_open_and_the_menu_finishes_it(self):
        g = self.game()
        g.send("until-scene Scene1")
        before = g.dump()
        self.open_roll(g)
        g.send("key Escape", "until-scene Scene1", "frames 2")
        d = g.dump()
        self.assertTrue(d["daily"]["open"])
        self.assertFalse(d["daily"]["available"])
        # The free roll's button finishes it now; the pad's B and the phone's back key leave too.
        self.open_roll(g)
        first = self.die(g, True)["roll"]["dice"][0]["prize"]
        g.send("pad b", "until-scene Scene1", "frames 2")
        self.assertTrue(g.dump()["daily"]["open"])
        self.open_roll(g, "btnDaily")
        self.assertEqual(g.dump()["roll"]["dice"][0]["prize"], first)
        second = self.die(g, False)["roll"]["dice"][1]["prize"]
        # Back while the last prize shows: the roll is over.
        g.send("key Back", "until-scene Scene1", "frames 2")
        d = g.dump()
        self.assertEqual(counts(d), granted(before, first, second), (first, second))
        self.assertNotIn("open", d["daily"])
        self.assertFalse(d["daily"]["available"])
        g.send("click btnDaily", "frames 2")
        self.assertEqual(g.dump()["scene"], "Scene1")
        g.close()

    def test_the_script_clock_takes_only_the_years_2000_to_2200(self):
        # (line, exit code): the calendar starts at 1767268800 in every scripted run.
        cases = [
            ("clock set 9223372036854775807", 2),
            ("clock set -9223372036854775808", 2),
            ("clock set 99999999999999999999", 2),
            ("clock set 946684799", 2),
            ("clock set 946684800", 0),
            ("clock set 7258118400", 0),
            ("clock set 7258118401", 2),
            ("clock set 0", 2),
            ("clock advance 9223372036854775807", 2),
            ("clock advance -315360000", 0),
            ("clock advance -820584001", 2),  # just before 2000
        ]
        for line, want in cases:
            with self.subTest(line):
                g = self.game()
                g.send(line, "dump")
                code, out, err = g.close()
                self.assertEqual(code, want, err)
                if want:
                    self.assertIn("script line 1: clock", err)
                    self.assertEqual(out, "", "nothing runs after a bad line")
                else:
                    self.assertTrue(out)
        # Many steps up to the end hold there: the next one is a bad line too.
        g = self.game()
        g.send("clock set 7258000000", "clock advance 100000", "clock advance 100000", "dump")
        code, out, err = g.close()
        self.assertEqual(code, 2)
        self.assertIn("script line 3: clock", err)

    def test_the_gift_waits_on_the_rolls_clock_and_the_dump_says_so(self):
        start = 1767268800
        g = self.game()
        # A gift taken when the calendar was 3000 s ahead, kept on the calendar as older games
        # did.
        g.send("until-scene Scene1", "pref nextGiftAt string %d" % (start + 3300), "quit")
        g.close(None)
        g = self.game()
        g.send("until-scene Scene1", "frames 2")
        d = g.dump()["gift"]
        self.assertFalse(d["shown"])
        self.assertEqual(d["secondsToNext"], 300)
        g.send("wait 299")
        d = g.dump()["gift"]
        self.assertFalse(d["shown"])
        self.assertLessEqual(d["secondsToNext"], 2)
        g.send("wait 2")
        d = g.dump()["gift"]
        self.assertTrue(d["shown"], "one wait, not 3300 s")
        self.assertEqual(d["secondsToNext"], 0)
        g.close()

    def test_a_seed_repeats_its_prizes(self):
        def roll(seed):
            shutil.rmtree(self.data, ignore_errors=True)
            os.makedirs(self.data)
            g = self.game(seed)
            self.open_roll(g)
            self.die(g, True)
            g.send("frames 45", "click btnGotIt", "frames 2")
            d = self.die(g, False)
            g.close()
            return [(x["prize"], x["face"]) for x in d["roll"]["dice"]], d["time"]

        first = roll(21)
        self.assertEqual(roll(21), first)


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        import script_play_test
        script_play_test.ZENTREL = sys.argv.pop(1)
    unittest.main()
