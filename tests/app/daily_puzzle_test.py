#!/usr/bin/env python3
"""The daily puzzle through the script interface: the day's seed, one scored try a day, no
power-ups, the day's best and the streak in the profile, the record and the line to share.

    daily_puzzle_test.py BINARY
"""
import glob
import hashlib
import json
import os
import sys
import tempfile
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import script_play_test  # noqa: E402
from script_play_test import Game, best_move  # noqa: E402


def day_seed(day):
    # Worked out here apart from the game, as its documentation states it.
    h = hashlib.sha256(("zentrel-daily-" + day).encode()).digest()
    return int.from_bytes(h[:8], "big") >> 11


def play_out(g, s, limit=300):
    """Plays greedy side-face moves until nothing fits a side face or the game ends."""
    for _ in range(limit):
        if s["gameover"]:
            break
        move = best_move(s)
        if move is None:
            break
        _, slot, (pitch, yaw), cell, _ = move
        g.send(f"camera {pitch} {yaw}", f"drag-slot {slot} {cell}", "wait 0.5", "until-built 60")
        s = g.dump()
    if not s["gameover"]:
        g.send("key G", "wait 0.5")  # the developer's end: what is left fits only top or bottom
        s = g.dump()
    return s


def records(data):
    out = []
    for f in sorted(glob.glob(os.path.join(data, "replays", "game-*.json"))):
        with open(f) as fh:
            out.append(json.load(fh))
    return out


class DailyPuzzle(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="zentrel-daily-")
        self.data = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def daily_game(self, day, **kw):
        g = Game(self.data, seed=kw.get("seed", 5), extra=("--dev",))
        g.send("until-scene Scene1", f"daily {day}", "until-built", "wait 1")
        s = g.dump()
        self.assertTrue(s["dailyPuzzle"]["playing"])
        self.assertEqual(s["dailyPuzzle"]["day"], day)
        return g, s

    def test_the_first_try_is_scored_and_its_line_names_score_and_lines(self):
        g, s = self.daily_game("2027-01-04")
        self.assertTrue(s["dailyPuzzle"]["scored"])
        s = play_out(g, s)
        self.assertTrue(s["gameover"])
        score = int(s["score"])
        d = s["dailyPuzzle"]
        (rec,) = records(self.data)
        self.assertEqual(rec["day"], "2027-01-04")
        self.assertEqual(rec["seed"], day_seed("2027-01-04"))
        self.assertEqual(rec["mode"], "normal")
        self.assertEqual(rec["score"], score)
        self.assertEqual(rec["owned"], {"hammer": 0, "change": 0, "double": 0})
        self.assertEqual(d["line"], f"Zentrel daily 2027-01-04: {score} points, {rec['lines']} lines")
        p = s["prefs"]
        self.assertEqual((p["dailyPuzzleDay"], p["dailyPuzzleScore"], p["dailyPuzzleBest"]),
                         ("2027-01-04", score, score))
        self.assertEqual(p["dailyPuzzleStreak"], 1)
        self.assertRegex(p["playerId"], r"^[0-9a-f]{32}$")
        # The share button shares the day's line.
        g.send("wait 3", "click btnShareTwit", "frames 2")
        s = g.dump()
        self.assertTrue(any(urllib.parse.quote(d["line"]) in u or
                            urllib.parse.quote_plus(d["line"]) in u for u in s["urls"]), s["urls"])
        code, _, err = g.close()
        self.assertEqual(code, 0, err)

        # A second try the same day is practice: the scored try's score stays, the best may move.
        g, s = self.daily_game("2027-01-04", seed=9)
        self.assertFalse(s["dailyPuzzle"]["scored"])
        s = play_out(g, s)
        p = s["prefs"]
        self.assertEqual(p["dailyPuzzleScore"], score)
        self.assertEqual(p["dailyPuzzleBest"], max(score, int(s["score"])))
        self.assertTrue(s["dailyPuzzle"]["line"].startswith("Zentrel daily 2027-01-04: "))
        self.assertEqual(p["dailyPuzzleStreak"], 1, "practice is no new day")
        g.close()
        first, second = records(self.data)
        self.assertEqual(first["seed"], second["seed"], "every try of a day deals the day's shapes")

    def test_without_a_server_the_board_is_the_players_own_scored_days(self):
        # A damaged history in the store is no days at all, and no crash.
        g = Game(self.data)
        g.send("pref dailyPuzzleHistory string 2027-01-01:garbage", "until-scene Scene1")
        g.close()
        played = {}
        for day, seed in (("2027-01-04", 5), ("2027-01-05", 7), ("2027-01-05", 11)):
            g, s = self.daily_game(day, seed=seed)
            scored = s["dailyPuzzle"]["scored"]
            s = play_out(g, s)
            self.assertTrue(s["gameover"])
            if scored:
                played[day] = (int(s["score"]), records(self.data)[-1]["lines"])
            g.send("wait 3")
            self.assertTrue(g.dump()["screens"]["GAMEOVER"])
            code, _, err = g.close()
            self.assertEqual(code, 0, err)
        newest = sorted(({"day": d, "score": sc, "lines": ln} for d, (sc, ln) in played.items()),
                        key=lambda r: r["day"], reverse=True)
        want = sorted(newest, key=lambda r: -r["score"])  # best first, the newer of a tie
        g = Game(self.data)
        g.send("until-scene Scene1")
        s = g.dump()
        g.close()
        self.assertEqual(s["dailyPuzzle"]["days"], want, "the practice try is none of them")
        self.assertEqual(s["prefs"]["dailyPuzzleHistory"],
                         ";".join(f"{d} {sc} {ln}" for d, (sc, ln) in sorted(played.items())))

    def test_the_streak_counts_days_in_a_row_and_starts_again_after_a_gap(self):
        for day, streak in (("2027-01-04", 1), ("2027-01-05", 2), ("2027-01-06", 3),
                            ("2027-01-08", 1), ("2027-01-09", 2)):
            g, s = self.daily_game(day)
            code, _, err = g.close()
            self.assertEqual(code, 0, err)
            with self.subTest(day=day):
                g = Game(self.data)
                g.send("until-scene Scene1")
                self.assertEqual(g.dump()["prefs"]["dailyPuzzleStreak"], streak)
                g.close()

    def test_no_power_up_works_in_a_daily_game_and_the_saved_game_stays(self):
        # A normal game saved first, which the daily game must leave as it was.
        g = Game(self.data, seed=3)
        g.send("pref hammerUse int 3", "pref changeUse int 3", "pref doubleUse int 3",
               "until-scene Scene1", "start normal", "until-built")
        s = g.dump()
        _, slot, (pitch, yaw), cell, _ = best_move(s)
        g.send(f"camera {pitch} {yaw}", f"drag-slot {slot} {cell}", "wait 0.5", "pause")
        saved = g.dump()
        g.close("kill")

        g, s = self.daily_game("2027-01-04")
        while not any(s["cells"]):  # a drop that clears its line leaves nothing to strike
            _, slot, (pitch, yaw), cell, _ = best_move(s)
            g.send(f"camera {pitch} {yaw}", f"drag-slot {slot} {cell}", "wait 0.5")
            s = g.dump()
        struck = next(k for k, v in enumerate(s["cells"]) if v)
        g.send("key H", "frames 2", f"tap-cell {struck}", "frames 2", "key C", "frames 2",
               "key B", "frames 2")
        after = g.dump()
        self.assertEqual(after["cells"], s["cells"], "the hammer struck")
        self.assertEqual(after["slots"], s["slots"], "the change dealt")
        self.assertEqual(after["powerups"]["scoreDoubler"], 1)
        self.assertEqual({k: after["prefs"][k] for k in ("hammerUse", "changeUse", "doubleUse")},
                         {"hammerUse": 3, "changeUse": 3, "doubleUse": 3})
        self.assertEqual(after["prefs"]["savedSize"], saved["prefs"]["savedSize"])
        g.close("kill")
        # Its buttons are not there to press.
        g = Game(self.data, extra=("--dev",))
        g.send("until-scene Scene1", "daily 2027-01-04", "until-built", "click btnHammerPlay")
        code, _, err = g.close()
        self.assertEqual(code, 2)
        self.assertIn("btnHammerPlay", err)
        # The normal game comes back as it was saved.
        g = Game(self.data, seed=3)
        g.send("until-scene Scene1", "start normal", "until-built")
        back = g.dump()
        g.close()
        self.assertEqual(back["cells"], saved["cells"])
        self.assertEqual(back["slots"], saved["slots"])

    def test_the_menu_button_plays_the_day_of_the_games_calendar(self):
        g = Game(self.data)
        # 2027-01-04 23:59:30 UTC, and a minute later the next day.
        g.send("clock set 1799107170", "until-scene Scene1", "click btnDailyPuzzle", "until-built")
        s = g.dump()
        self.assertEqual(s["dailyPuzzle"]["day"], "2027-01-04")
        self.assertEqual(s["dailyPuzzle"]["seed"], day_seed("2027-01-04"))
        g.send("clock advance 60")
        self.assertEqual(g.dump()["dailyPuzzle"]["today"], "2027-01-05")
        code, _, err = g.close()
        self.assertEqual(code, 0, err)

    def test_a_record_that_cannot_be_written_is_a_log_line(self):
        with open(os.path.join(self.data, "replays"), "w") as f:
            f.write("in the way")
        g, s = self.daily_game("2027-01-04")
        g.send("key G", "wait 0.5")
        s = g.dump()
        self.assertTrue(s["gameover"])
        self.assertTrue(any(l.startswith("GAME RECORD NOT WRITTEN") for l in s["log"]), s["log"])
        code, _, err = g.close()
        self.assertEqual(code, 0, err)

    def test_a_bad_day_is_a_usage_error(self):
        for bad in ("2027-02-30", "today", "2027-1-4"):
            g = Game(self.data)
            g.send("until-scene Scene1", f"daily {bad}")
            code, _, err = g.close()
            self.assertEqual(code, 2, bad)
            self.assertIn("daily takes at most a day YYYY-MM-DD", err)


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        script_play_test.ZENTREL = sys.argv.pop(1)
    unittest.main()
