#!/usr/bin/env python3
"""The web build's game run headless under node, through the same script interface as the
desktop's: a game played, saved and quit resumes in the next run, and recorded games that
restart mid-way give the desktop's dumps exactly, and its sound is the desktop's.

    node_test.py [BUILD_DIR]      (default build-web/)
"""
import array
import glob
import json
import math
import os
import subprocess
import sys
import tempfile
import unittest
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
WRAPPER = os.path.join(HERE, "zentrel-node")
if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
    os.environ["ZENTREL_WEB_BUILD"] = os.path.abspath(sys.argv.pop(1))
os.environ["ZENTREL_BINARY"] = WRAPPER
sys.path.insert(0, os.path.join(ROOT, "tests", "app"))
from script_play_test import Game, best_move  # noqa: E402


class NodeGame(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="zentrel-node-")
        self.dir = os.path.join(self.tmp.name, "data")
        os.makedirs(self.dir)

    def tearDown(self):
        self.tmp.cleanup()

    def test_a_game_saved_and_quit_resumes_in_the_next_run(self):
        g = Game(self.dir, seed=3)
        g.send("until-scene Scene1", "start normal", "until-built")
        s = g.dump()
        for _ in range(3):
            _, slot, (pitch, yaw), cell, cover = best_move(s)
            g.send(f"camera {pitch} {yaw}", f"drag-slot {slot} {cell}", "wait 0.5")
            s = g.dump()
            self.assertTrue(all(s["cells"][c] for c in cover) or s["score"] > 0, s["cells"])
        g.send("pause")
        s = g.dump()
        self.assertIn("SAVING PAUSE", s["log"])
        code, _, err = g.close("quit")
        self.assertEqual(code, 0, err)
        # Written through to the host's folder, where the next run finds it.
        self.assertTrue(os.path.getsize(os.path.join(self.dir, "zentrel.db")) > 0)

        g = Game(self.dir, seed=4)
        g.send("until-scene Scene1", "start normal", "until-built")
        resumed = g.dump()
        g.close()
        self.assertTrue(any(resumed["cells"]))
        self.assertEqual(resumed["cells"], s["cells"])
        self.assertEqual(resumed["score"], s["score"])
        self.assertEqual(resumed["slots"], s["slots"])

    def test_recorded_games_that_restart_give_the_desktops_dumps(self):
        # Each is played by several processes on one data folder, the earlier ones killed.
        r = subprocess.run([sys.executable, os.path.join(ROOT, "tests", "golden", "replay.py"), WRAPPER,
                            "--only", "resume"], capture_output=True, text=True, timeout=600)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn(" 0 failed", r.stdout)

    def test_a_daily_game_gives_the_desktops_record_and_score(self):
        desktop = os.environ.get("ZENTREL_DESKTOP", os.path.join(ROOT, "build", "zentrel"))
        if not os.access(desktop, os.X_OK):
            self.skipTest("no desktop build at " + desktop)
        # Played on the desktop, move by move from its dumps; the web build then plays the same
        # lines on a folder of its own.
        lines = ["until-scene Scene1", "daily 2027-01-04", "until-built", "wait 1"]
        sent = list(lines)
        p = subprocess.Popen([desktop, "--headless", "--dev", "--seed", "8", "--data-dir",
                              os.path.join(self.tmp.name, "desktop"), "--script", "-"],
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             text=True, bufsize=1)

        def send(*ls):
            sent.extend(ls)
            p.stdin.write("".join(l + "\n" for l in ls))
            p.stdin.flush()

        def dump():
            send("dump")
            return json.loads(p.stdout.readline())

        send(*lines)
        s = dump()
        for _ in range(300):
            move = best_move(s)
            if s["gameover"] or move is None:
                break
            _, slot, (pitch, yaw), cell, _ = move
            send(f"camera {pitch} {yaw}", f"drag-slot {slot} {cell}", "wait 0.5", "until-built 60")
            s = dump()
        send("key G", "wait 0.5")
        desktop_end = dump()
        send("quit")
        p.communicate(timeout=60)
        self.assertTrue(desktop_end["gameover"])

        script = os.path.join(self.tmp.name, "daily.script")
        with open(script, "w") as f:
            f.write("\n".join(sent) + "\n")
        r = subprocess.run([WRAPPER, "--headless", "--dev", "--seed", "8", "--data-dir", self.dir,
                            "--script", script], capture_output=True, text=True, timeout=600)
        self.assertEqual(r.returncode, 0, r.stderr)
        web_end = json.loads([l for l in r.stdout.splitlines() if l.startswith("{")][-1])
        self.assertEqual(web_end["score"], desktop_end["score"])
        self.assertEqual(web_end["dailyPuzzle"]["line"], desktop_end["dailyPuzzle"]["line"])

        def record(folder):
            (f,) = glob.glob(os.path.join(folder, "replays", "game-*.json"))
            with open(f) as fh:
                return json.load(fh)

        desktop_record, web_record = record(os.path.join(self.tmp.name, "desktop")), record(self.dir)
        self.assertEqual(web_record, desktop_record)
        self.assertEqual(desktop_record["day"], "2027-01-04")
        self.assertEqual(desktop_record["score"], int(desktop_end["score"]))
        self.assertGreater(len(desktop_record["moves"]), 5)

    def test_its_sound_is_the_desktops(self):
        """The same seeded run recorded by both: music, a click, a drop, as loud at every moment."""
        desktop = os.environ.get("ZENTREL_DESKTOP", os.path.join(ROOT, "build", "zentrel"))
        if not os.access(desktop, os.X_OK):
            self.skipTest("no desktop build at " + desktop)
        script = os.path.join(self.tmp.name, "sound.script")
        with open(script, "w") as f:
            f.write("until-scene Scene1\nwait 2\nclick btnSettings\nwait 0.5\n"
                    "click btnSettingsBack\nstart normal\nuntil-built\nwait 1\n")
        loudness = []
        for binary, where in ((WRAPPER, self.dir), (desktop, os.path.join(self.tmp.name, "d"))):
            wav = os.path.join(self.tmp.name, os.path.basename(where) + ".wav")
            r = subprocess.run([binary, "--headless", "--seed", "5", "--data-dir", where, "--script",
                                script, "--audio-out", wav], capture_output=True, text=True,
                               timeout=120)
            self.assertEqual(r.returncode, 0, r.stderr)
            with wave.open(wav) as w:
                a = array.array("h", w.readframes(w.getnframes()))
            # The left channel's loudness in tenths of a second.
            tenth = 4410
            loudness.append([math.sqrt(sum(a[2 * k] ** 2 for k in range(i, i + tenth)) / tenth)
                             for i in range(0, len(a) // 2 - tenth, tenth)])
        web, desktop = loudness
        self.assertEqual(len(web), len(desktop))
        self.assertGreater(max(desktop), 1000, "the desktop's run has sound")
        for i, (w, d) in enumerate(zip(web, desktop)):
            self.assertAlmostEqual(w, d, delta=2 + 0.01 * d, msg=f"at {i / 10:.1f} s")

    def test_a_bad_script_line_exits_2_with_its_number(self):
        script = os.path.join(self.tmp.name, "bad.script")
        with open(script, "w") as f:
            f.write("until-scene Scene1\nbogus 1\n")
        r = subprocess.run([WRAPPER, "--headless", "--data-dir", self.dir, "--script", script],
                           capture_output=True, text=True, timeout=120)
        self.assertEqual(r.returncode, 2)
        self.assertIn('script line 2: unknown command "bogus"', r.stderr)


if __name__ == "__main__":
    unittest.main()
