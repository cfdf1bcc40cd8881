#!/usr/bin/env python3
"""Plays the real executable through its script interface, the way an outside tool would."""
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import unittest

ZENTREL = os.environ.get("ZENTREL_BINARY", "zentrel")


class Game:
    """A zentrel process driven line by line over --script -."""

    def __init__(self, data_dir, seed=1, extra=(), env=None):
        self.p = subprocess.Popen(
            [ZENTREL, "--headless", "--seed", str(seed), "--data-dir", data_dir, "--script", "-", *extra],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, bufsize=1,
            env=env)

    def send(self, *lines):
        for line in lines:
            self.p.stdin.write(line + "\n")
        self.p.stdin.flush()

    def dump(self):
        self.send("dump")
        line = self.p.stdout.readline()
        if not line:
            raise AssertionError("zentrel ended: " + self.p.stderr.read())
        return json.loads(line)

    def close(self, last="quit"):
        try:
            if last:
                self.send(last)
            self.p.stdin.close()
        except BrokenPipeError:
            pass  # it has ended already
        out = self.p.stdout.read()
        err = self.p.stderr.read()
        code = self.p.wait(timeout=60)
        self.p.stdout.close()
        self.p.stderr.close()
        return code, out, err


def lines_of(n):
    out = []
    for s in range(0, n ** 3, n):
        out.append([s + i for i in range(n)])
    for s in range(n * n):
        out.append([s + i * n * n for i in range(n)])
    for s in range(n ** 3):
        if (s // n) % n == 0:
            out.append([s + i * n for i in range(n)])
    return out


# Side views: (pitch, yaw) and how a pattern cell (r, c) lands relative to the root cell.
VIEWS = [
    ((20, 10), 1, lambda r, c: (c, -r, 0)),
    ((20, 90), 4, lambda r, c: (0, -r, -c)),
    ((20, 180), 2, lambda r, c: (-c, -r, 0)),
    ((20, 270), 3, lambda r, c: (0, -r, c)),
]


def on_face(x, y, z, face, n):
    return {1: z == 0, 2: z == n - 1, 3: x == n - 1, 4: x == 0}[face]


def best_move(state):
    """The legal side-face move that completes the most lines."""
    n = state["size"]
    cells = state["cells"]
    best = None
    for slot, info in enumerate(state["slots"], start=1):
        if info["used"] or not info["pattern"]:
            continue
        rows = info["pattern"].split("-")
        parts = [(r, c) for r, row in enumerate(rows) for c, ch in enumerate(row) if ch == "1"]
        for view, face, place in VIEWS:
            for k in range(n ** 3):
                x, y, z = (k // n) % n, -(k // (n * n)), k % n
                if not on_face(x, y, z, face, n):
                    continue
                cover = []
                for r, c in parts:
                    dx, dy, dz = place(r, c)
                    qx, qy, qz = x + dx, y + dy, z + dz
                    if not (0 <= qx < n and 0 <= qz < n and -n < qy <= 0):
                        break
                    q = -qy * n * n + qx * n + qz
                    if cells[q]:
                        break
                    cover.append(q)
                else:
                    after = set(i for i, v in enumerate(cells) if v) | set(cover)
                    full = sum(1 for line in lines_of(n) if all(i in after for i in line))
                    if best is None or full > best[0]:
                        best = (full, slot, view, k, cover)
    return best


class ScriptedPlay(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zentrel-test-")

    def test_a_normal_game_places_clears_scores_and_levels_up(self):
        g = Game(self.dir, seed=7)
        g.send("until-scene Scene1", "start normal", "until-built")
        s = g.dump()
        self.assertEqual(s["scene"], "Scene1")
        self.assertTrue(s["boardBuilt"])
        self.assertEqual(s["size"], 3)
        self.assertEqual(len(s["cells"]), 27)
        self.assertTrue(s["screens"]["GAMEPLAY"])
        self.assertIn("tutorial_start", s["events"])

        lines_seen = 0
        for drop in range(200):
            move = best_move(s)
            if move is None:
                break
            full, slot, (pitch, yaw), cell, cover = move
            before = s["score"]
            g.send(f"camera {pitch} {yaw}", f"drag-slot {slot} {cell}", "wait 0.5")
            s = g.dump()
            self.assertFalse(any("OUTSIDE" in l for l in s["log"]), s["log"])
            if full:
                lines_seen += full
                self.assertGreater(s["score"], before, f"drop {drop} completed {full} lines")
            else:
                self.assertTrue(all(s["cells"][i] for i in cover), f"drop {drop} did not place")
            if s["size"] == 4:
                break
        self.assertEqual(s["size"], 4, "eight cleared lines grow the board")
        g.send("until-built", "wait 3")
        s = g.dump()
        self.assertEqual(len(s["cells"]), 64)
        self.assertEqual(s["lblScore"].replace(",", ""), str(int(s["score"])))
        code, _, err = g.close()
        self.assertEqual(code, 0, err)

    def test_pause_saves_and_a_killed_run_resumes(self):
        g = Game(self.dir, seed=3)
        g.send("until-scene Scene1", "start normal", "until-built")
        s = g.dump()
        full, slot, (pitch, yaw), cell, cover = best_move(s)
        g.send(f"camera {pitch} {yaw}", f"drag-slot {slot} {cell}", "frames 2", "pause")
        s = g.dump()
        self.assertIn("SAVING PAUSE", s["log"])
        self.assertEqual(s["prefs"]["savedSize"], 3)
        board = s["cells"]
        score = s["score"]
        code, _, _ = g.close("kill")
        self.assertEqual(code, 0)

        g = Game(self.dir, seed=4)
        g.send("until-scene Scene1", "start normal", "until-built")
        s = g.dump()
        self.assertEqual(s["cells"], board)
        self.assertEqual(s["score"], score)
        # Killed again before any drop: the resumed game must still be there next time.
        g.close("kill")
        g = Game(self.dir, seed=5)
        g.send("until-scene Scene1", "start normal", "until-built")
        self.assertEqual(g.dump()["cells"], board)
        g.close()

    def play_until_killed(self, seed, drops, env=None):
        """Drops pieces, a dump after each; returns the dumps printed before the process ended."""
        g = Game(self.dir, seed=seed, env=env)
        g.send("until-scene Scene1", "start normal", "until-built")
        line = g.p.stdout.readline() if g.send("dump") is None else ""
        dumps = [json.loads(line)] if line else []
        for _ in range(drops if dumps else 0):
            move = best_move(dumps[-1])
            if move is None:
                break
            _, slot, (pitch, yaw), cell, _ = move
            try:
                g.send(f"camera {pitch} {yaw}", f"drag-slot {slot} {cell}", "wait 0.5", "dump")
            except BrokenPipeError:
                break
            line = g.p.stdout.readline()
            if not line:
                break
            dumps.append(json.loads(line))
        g.close("kill")
        return dumps

    def resumed(self, seed):
        g = Game(self.dir, seed=seed)
        g.send("until-scene Scene1", "start normal", "until-built")
        s = g.dump()
        g.close()
        return s

    def test_a_kill_at_a_random_drop_or_inside_a_save_resumes_the_last_committed_drop(self):
        rng = random.Random(os.environ.get("ZENTREL_TEST_SEED"))
        cases = [("after drop", rng.randint(1, 6), None) for _ in range(2)]
        cases += [("inside save", None, rng.randint(4, 12)) for _ in range(3)]
        for i, (what, drops, save) in enumerate(cases):
            with self.subTest(what=what, drops=drops, save=save):
                shutil.rmtree(self.dir)
                os.makedirs(self.dir)
                env = dict(os.environ, ZENTREL_TEST_KILL_IN_SAVE=str(save)) if save else None
                dumps = self.play_until_killed(20 + i, drops or 40, env)
                if not dumps:
                    continue  # died in a save before the game began: nothing to resume
                last = dumps[-1]
                if save:
                    self.assertLess(len(dumps), 41, "the fault never struck")
                if last["gameover"] or not any(last["cells"]):
                    continue
                s = self.resumed(30 + i)
                self.assertEqual(s["cells"], last["cells"])
                self.assertEqual(s["score"], last["score"])
                self.assertNotIn("notice", s)

    def test_the_g_key_ends_the_game_and_discards_the_save_only_with_dev(self):
        for dev in (True, False):
            with self.subTest(dev=dev), tempfile.TemporaryDirectory() as data:
                g = Game(data, seed=2, extra=["--dev"] if dev else [])
                g.send("until-scene Scene1", "start normal", "until-built", "pause", "resume", "key G",
                       "frames 2")
                s = g.dump()
                self.assertEqual(s["gameover"], dev)
                self.assertEqual(s["prefs"]["savedSize"], 0 if dev else 3)
                self.assertNotIn("level_gameover", s["events"])
                # R restarts the scene only for a developer; a player's board stays.
                g.send("key R", "frames 2")
                self.assertEqual(g.dump()["screens"]["MAINMENU"], dev)
                code, _, err = g.close()
                self.assertEqual(code, 0, err)

    def test_settings_survive_a_restart(self):
        g = Game(self.dir)
        g.send("until-scene Scene1", "click btnSettings", "frames 2",
               "click btnVolumeDown", "click btnVolumeDown", "click btnEffectsDown",
               "click btnFullScreen", "click btnVsync", "click btnSettings_Sound", "click btnSettingsBack")
        code, _, err = g.close("kill")  # each change is on disk at once, without a clean quit
        self.assertEqual(code, 0, err)
        g = Game(self.dir)
        g.send("until-scene Scene1")
        prefs = g.dump()["prefs"]
        g.close()
        self.assertAlmostEqual(prefs["soundVolume"], 0.8, places=5)
        self.assertAlmostEqual(prefs["effectsVolume"], 0.9, places=5)
        self.assertEqual((prefs["fullScreen"], prefs["vsync"], prefs["soundMute"]), (1, 0, 1))

    def test_a_relative_data_dir_is_under_the_starting_folder(self):
        with tempfile.TemporaryDirectory() as cwd:
            r = subprocess.run([ZENTREL, "--headless", "--data-dir", "saves/here", "--script", "-"],
                               input="until-scene Scene1\nquit\n", text=True, capture_output=True,
                               cwd=cwd, timeout=60)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertTrue(os.path.isfile(os.path.join(cwd, "saves", "here", "zentrel.db")))

    def test_no_window_exits_1_with_a_message_and_no_crash(self):
        env = dict(os.environ, SDL_VIDEODRIVER="no-such-driver")
        r = subprocess.run([ZENTREL, "--data-dir", self.dir], capture_output=True, text=True, env=env, timeout=60)
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn("no window could be opened", r.stderr)

    def test_malformed_input_exits_2_with_the_line_number(self):
        cases = [
            ("frames x", "script line 2: frames"),
            ("bogus", 'script line 2: unknown command "bogus"'),
            ("click nothingHere", 'script line 2: no shown object named "nothingHere"'),
            ("until-scene Nowhere 0.5", 'script line 2: scene "Nowhere" not loaded'),
            ("key NotAKey", 'script line 2: unknown key "NotAKey"'),
            ("pref k int 1.5", "script line 2: pref int"),
            ("drag-slot 4 0", "script line 2: drag-slot needs a slot"),
            ("start sideways", "script line 2: start needs"),
            ("until-scene Scene1 1e308", 'script line 2: until-scene: bad number of seconds "1e308"'),
            ("until-built 86401", 'script line 2: until-built: bad number of seconds "86401"'),
            ("wait 1e308", "script line 2: wait needs seconds"),
        ]
        for line, message in cases:
            with self.subTest(line=line):
                r = subprocess.run([ZENTREL, "--headless", "--data-dir", self.dir, "--script", "-"],
                                   input="# a comment\n" + line + "\n", text=True, capture_output=True, timeout=60)
                self.assertEqual(r.returncode, 2)
                self.assertIn(message, r.stderr)

    def test_a_click_on_a_button_under_a_dialog_fails_and_names_the_dialog(self):
        # The fifth game over brings the rate prompt over the game-over screen, whose replay
        # button lies under the prompt's buttons. The developer key G ends the game.
        r = subprocess.run([ZENTREL, "--headless", "--dev", "--data-dir", self.dir, "--script", "-"],
                           input="\n".join(["until-scene Scene1", "pref rateus int 4", "start normal",
                                            "until-built", "key G", "wait 2", "dump",
                                            "click btnGAMEOVER", "dump"]) + "\n",
                           text=True, capture_output=True, timeout=60)
        self.assertEqual(r.returncode, 2, r.stderr)
        self.assertIn("script line 8: covered by RATEMENU", r.stderr)
        shown = json.loads(r.stdout.splitlines()[0])["screens"]
        self.assertTrue(shown["GAMEOVER"] and shown["RATEMENU"])
        self.assertEqual(len(r.stdout.splitlines()), 1, "nothing runs after the failed click")

    def test_the_dump_is_valid_utf8_whatever_the_store_holds(self):
        # Every byte but the line breaks, then 20 MB more: a damaged or hostile stored string.
        junk = bytes(b for b in range(1, 256) if b not in (10, 13))
        big = (junk * (20_000_000 // len(junk) + 1))[:20_000_000]
        script = b"until-scene Scene1\npref junk string " + junk + b"\npref big string " + big + b"\ndump\n"
        r = subprocess.run([ZENTREL, "--headless", "--data-dir", self.dir, "--script", "-"],
                           input=script, capture_output=True, timeout=120)
        self.assertEqual(r.returncode, 0, r.stderr[-2000:])
        line = r.stdout.decode("utf-8")  # strict: any invalid byte fails here
        self.assertLess(len(line), 1_000_000, "stored values are cut in the dump")
        prefs = json.loads(line)["prefs"]
        # Printable ASCII passes as it is; each byte of 0x80 and above is one \u0080..\u00ff.
        self.assertEqual(prefs["junk"], "".join(chr(b) for b in junk.lstrip(b" \t")))
        self.assertTrue(prefs["big"].endswith("... (20000000 bytes)"), prefs["big"][-60:])

    def test_without_a_sound_card_one_line_of_ours_and_none_of_the_sound_library(self):
        # ALSA on a machine with no card writes eight lines of its own; where a card exists
        # the device opens and nothing is said at all.
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="alsa")
        env.setdefault("XDG_RUNTIME_DIR", tempfile.mkdtemp())
        env.pop("ZENTREL_LOG", None)
        p = subprocess.run([ZENTREL, "--size", "270x480", "--data-dir", self.dir, "--script", "-"],
                           input="frames 3\n", text=True, capture_output=True, env=env, timeout=60)
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertNotIn("ALSA", p.stderr)
        self.assertLessEqual(p.stderr.count("plays without sound"), 1, p.stderr)

    def test_in_a_window_a_game_ends_and_restarts_with_the_replay_button(self):
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="no-such-driver")
        env.setdefault("XDG_RUNTIME_DIR", tempfile.mkdtemp())
        p = subprocess.run(
            [ZENTREL, "--dev", "--seed", "5", "--size", "270x480", "--data-dir", self.dir, "--script", "-"],
            input="\n".join([
                "until-scene Scene1", "start normal", "until-built", "wait 1",
                "key G", "wait 1.5", "dump",
                "click btnGAMEOVER", "until-scene Scene1", "until-built", "frames 2", "dump",
            ]) + "\n", text=True, capture_output=True, env=env, timeout=240)
        self.assertEqual(p.returncode, 0, p.stderr)
        over, again = [json.loads(l) for l in p.stdout.splitlines()]
        self.assertTrue(over["gameover"])
        self.assertTrue(over["screens"]["GAMEOVER"])
        self.assertIn("AUDIO: no sound device, the game plays without sound", over["log"])
        self.assertIn("button_gameover_clicked", again["events"])
        self.assertFalse(again["gameover"])
        self.assertTrue(again["boardBuilt"])
        self.assertTrue(again["screens"]["GAMEPLAY"])
        self.assertEqual(sum(again["cells"]), 0)

    def test_command_line(self):
        r = subprocess.run([ZENTREL, "--version"], text=True, capture_output=True)
        self.assertEqual(r.returncode, 0)
        self.assertTrue(r.stdout.startswith("zentrel "))
        r = subprocess.run([ZENTREL, "--help"], text=True, capture_output=True)
        self.assertIn("--script", r.stdout)
        for bad in (["--seed"], ["--dt", "0"], ["--size", "10x"], ["--nope"]):
            with self.subTest(args=bad):
                r = subprocess.run([ZENTREL, *bad], text=True, capture_output=True)
                self.assertEqual(r.returncode, 2)
                self.assertTrue(r.stderr.startswith("zentrel: "))


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        ZENTREL = sys.argv.pop(1)
    unittest.main()
