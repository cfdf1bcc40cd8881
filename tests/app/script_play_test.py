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
               "click btnFullScreen", "click btnVsync", "click btnSettings_Sound", "click btnAnalytics",
               "click btnSettingsBack", "click btnTheme", "click btnThemeSelect7", "frames 2")
        code, _, err = g.close("kill")  # each change is on disk at once, without a clean quit
        self.assertEqual(code, 0, err)
        g = Game(self.dir)
        g.send("until-scene Scene1")
        prefs = g.dump()["prefs"]
        g.close()
        self.assertAlmostEqual(prefs["soundVolume"], 0.8, places=5)
        self.assertAlmostEqual(prefs["effectsVolume"], 0.9, places=5)
        self.assertEqual((prefs["fullScreen"], prefs["vsync"], prefs["soundMute"]), (1, 0, 1))
        self.assertEqual((prefs["analyticsOptOut"], prefs["selectedTheme"]), (1, 7))

    # Every menu button the player can reach, from the screen it is on: the event it raises,
    # the screen it opens and what else it leaves behind.
    MENU_BUTTONS = [
        # (how to get there, button, event, screen shown after, check)
        ("menu", "btnPlay", "button_play_clicked", "GAMEPLAY", None),
        ("menu", "btnPlayColor", None, "GAMEPLAY", lambda s: s["mode"] == "colour"),
        ("menu", "btnDifficulty", None, "MAINMENU", lambda s: s["mode"] == "colour"),
        ("menu", "btnSettings", "button_settings_clicked", "SETTINGS", None),
        ("menu", "btnTheme", "button_theme_clicked", "THEMEMENU", None),
        ("menu", "btnDaily", "button_daily_clicked", "NOTICE", None),
        ("settings", "btnSettings_Sound", None, "SETTINGS", lambda s: s["prefs"]["soundMute"] == 1),
        ("settings", "btnLight", None, "SETTINGS", None),
        ("settings", "btnAnalytics", None, "SETTINGS", lambda s: s["prefs"]["analyticsOptOut"] == 1),
        ("settings", "btnSettings_Contact", None, "SETTINGS",
         lambda s: s["urls"][-1].startswith("mailto:") and "?subject=Hello&body=INFO%0D%0ADevice%20%3A%20" in s["urls"][-1]),
        ("settings", "btnSettings_RateUs", None, "SETTINGS", lambda s: s["urls"][-1].startswith("https://")),
        ("settings", "btnSettings_Halvane", None, "SETTINGS", lambda s: s["urls"][-1].startswith("https://")),
        ("settings", "btnSettings_FBLikeUS", None, "SETTINGS", lambda s: s["urls"][-1].startswith("https://")),
        ("settings", "btnSettings_TwitterFollow", None, "SETTINGS", lambda s: s["urls"][-1].startswith("https://")),
        ("settings", "btnLeaderboard", "button_leaderboard_clicked", "LEADERBOARD", None),
        ("settings", "btnSettingsBack", None, "MAINMENU", lambda s: not s["screens"]["SETTINGS"]),
        ("game", "btnPause", "button_pause_clicked", "PAUSEMENU", None),
        ("game", "btnGift", "gift_clicked", "NOTICE", None),
        ("pause", "btnPlayP", "pause_continue_clicked", "GAMEPLAY", lambda s: not s["screens"]["PAUSEMENU"]),
        ("pause", "btnPauseSettings", "button_settings_clicked", "SETTINGS", None),
        ("pause", "btnMainMenu", None, "LOADING", lambda s: s["prefs"]["savedSize"] == 0),
        ("over", "btnGAMEOVER", "button_gameover_clicked", "GAMEPLAY", None),
        ("over", "btnHome", None, "MAINMENU", None),
        ("over", "btnShareTwit", None, "GAMEOVER",
         lambda s: s["urls"][-1].startswith("https://twitter.com/intent/tweet?text=Here%20is%20my%20score%20on%20Zentrel%20%3A%200&url=https%3A%2F%2F")
         and s["urls"][-1].endswith("&related=&lang=en")),
        ("over", "btnShareFB", None, "GAMEOVER", lambda s: s["urls"][-1].startswith("https://")),
        ("quit", "btnCancelMain", None, "MAINMENU", lambda s: not s["screens"]["QUITMENU"]),
        ("themes", "btnThemeSelect5", None, "MAINMENU", lambda s: s["prefs"]["selectedTheme"] == 5),
        ("themes", "btnThemeBack", None, "MAINMENU", lambda s: not s["screens"]["THEMEMENU"]),
    ]
    ROUTES = {
        "menu": [],
        "settings": ["click btnSettings"],
        "themes": ["click btnTheme"],
        "quit": ["key back"],
        "game": ["start normal", "until-built"],
        "pause": ["start normal", "until-built", "drag-slot 1 0", "wait 0.5", "click btnPause"],
        "over": ["start normal", "until-built", "key G", "wait 1"],
    }

    def test_every_menu_button_reaches_its_screen_and_raises_its_event(self):
        for route, button, event, screen, check in self.MENU_BUTTONS:
            with self.subTest(button=button), tempfile.TemporaryDirectory() as data:
                g = Game(data, extra=["--dev"])
                g.send("until-scene Scene1", *self.ROUTES[route])
                g.dump()  # the events of getting there
                g.send("click " + button, "frames 3")
                s = g.dump()
                code, _, err = g.close()
                self.assertEqual(code, 0, err)
                # The first game on a device also starts the tutorial.
                events = [e for e in s["events"] if e != "tutorial_start"]
                self.assertEqual(events, [event] if event else [])
                self.assertTrue(s["screens"].get(screen), s["screens"])
                if check:
                    self.assertTrue(check(s), {k: s[k] for k in ("urls", "mode", "screens")})

    def test_leaving_a_game_by_the_pause_menu_starts_the_next_one_afresh(self):
        # Paused, or killed, while the loading overlay shows: the abandoned game stays gone.
        for last in (["pause", "kill"], ["kill"], ["frames 90", "quit"]):
            with self.subTest(last=last), tempfile.TemporaryDirectory() as data:
                g = Game(data)
                g.send("until-scene Scene1", "start normal", "until-built", "drag-slot 1 0", "wait 0.5")
                self.assertEqual(g.dump()["prefs"]["savedSize"], 3)
                g.send("click btnPause", "click btnMainMenu", "frames 5")
                g.send(*last[:-1])
                code, _, err = g.close(last[-1])
                self.assertEqual(code, 0, err)
                g = Game(data)
                g.send("until-scene Scene1", "click btnPlay", "until-built")
                s = g.dump()
                g.close()
                self.assertEqual(sum(s["cells"]), 0, "a new game")
                self.assertEqual(s["score"], 0)

    def test_a_link_that_does_not_open_leaves_the_rating_and_says_so(self):
        for failing in (False, True):
            with self.subTest(failing=failing), tempfile.TemporaryDirectory() as data:
                env = dict(os.environ)
                if failing:
                    env["ZENTREL_TEST_LINKS_FAIL"] = "1"
                g = Game(data, extra=["--dev"], env=env)
                g.send("pref rateus int 4", "until-scene Scene1", "start normal", "until-built", "key G", "wait 1")
                self.assertTrue(g.dump()["screens"]["RATEMENU"])
                g.send("click btnRate", "frames 3")
                s = g.dump()
                g.close()
                self.assertEqual(s["prefs"]["rateus"], 5 if failing else 7)
                self.assertEqual(s["screens"]["RATEMENU"], failing, "the prompt stays to choose again")
                self.assertEqual(s["screens"]["NOTICE"], failing)
                self.assertEqual("LINK NOT OPENED" in s["log"], failing)
                self.assertEqual(len(s["urls"]), 1)

    def test_the_event_log_holds_every_event_raised_and_the_quit(self):
        g = Game(self.dir, extra=["--dev"])
        g.send("until-scene Scene1", "click btnSettings", "click btnSettingsBack", "start normal", "until-built",
               "click btnPause", "click btnPlayP", "key G", "wait 1")
        raised = g.dump()["events"]
        code, _, err = g.close()
        self.assertEqual(code, 0, err)
        with open(os.path.join(self.dir, "analytics", "events.jsonl")) as f:
            lines = [json.loads(l) for l in f]
        self.assertEqual([l["event"] for l in lines], ["AppOpened", *raised, "application_quit"])
        self.assertEqual([l["seq"] for l in lines], list(range(1, len(lines) + 1)))
        self.assertEqual({l["session"] for l in lines}.__len__(), 1)

    def test_a_theme_number_outside_the_table_starts_with_theme_one(self):
        for stored in (99, -1, 15):
            with self.subTest(stored=stored), tempfile.TemporaryDirectory() as data:
                g = Game(data)
                g.send(f"pref selectedTheme int {stored}", "until-scene Scene1", "start normal", "until-built",
                       "drag-slot 1 0", "wait 1.5")
                s = g.dump()
                code, _, err = g.close()
                self.assertEqual(code, 0, err)
                self.assertIn("APPLY THEME 0", s["log"])
                self.assertTrue(s["boardBuilt"])

    def test_the_dump_shows_the_power_up_counts_the_game_plays_with(self):
        with tempfile.TemporaryDirectory() as data:
            g = Game(data)
            g.send("pref hammerUse int 5000", "pref changeUse int -7", "pref doubleUse int 3",
                   "until-scene Scene1")
            s = g.dump()
            code, _, err = g.close()
            self.assertEqual(code, 0, err)
            p = s["powerups"]
            self.assertEqual((p["hammerUse"], p["changeUse"], p["doubleUse"]), (999, 0, 3))
            self.assertEqual(s["prefs"]["hammerUse"], 5000, "the store is shown as it is")

    def test_a_relative_data_dir_is_under_the_starting_folder(self):
        with tempfile.TemporaryDirectory() as cwd:
            os.mkdir(os.path.join(cwd, "saves"))
            r = subprocess.run([ZENTREL, "--headless", "--data-dir", "saves/here", "--script", "-"],
                               input="until-scene Scene1\nquit\n", text=True, capture_output=True,
                               cwd=cwd, timeout=60)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertTrue(os.path.isfile(os.path.join(cwd, "saves", "here", "zentrel.db")))

    def test_only_our_own_data_folder_is_made(self):
        # A mistyped --data-dir or $HOME plays on in memory and leaves no folders behind.
        with tempfile.TemporaryDirectory() as cwd:
            missing = os.path.join(cwd, "no", "such")
            runs = [
                (["--data-dir", os.path.join(missing, "data")], dict(os.environ)),
                ([], dict(os.environ, HOME=missing, XDG_DATA_HOME="")),
                ([], dict(os.environ, XDG_DATA_HOME=missing)),
            ]
            for args, env in runs:
                with self.subTest(args=args, home=env.get("HOME"), xdg=env.get("XDG_DATA_HOME")):
                    r = subprocess.run([ZENTREL, "--headless", *args, "--script", "-"],
                                       input="until-scene Scene1\ndump\nquit\n", text=True,
                                       capture_output=True, cwd=cwd, env=env, timeout=60)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertIn("cannot be saved", json.loads(r.stdout.splitlines()[-1])["notice"])
                    self.assertFalse(os.path.exists(os.path.join(cwd, "no")))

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
            ("pref k int", "script line 2: pref needs KEY"),
            ("pref k bool 1", "script line 2: pref type must be"),
            ("pref k float nan", "script line 2: pref float"),
            ("pref k int 2147483648", "script line 2: pref int"),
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

    def test_a_hammer_blow_outlives_a_kill(self):
        with tempfile.TemporaryDirectory() as data:
            g = Game(data, seed=3)
            g.send("until-scene Scene1", "pref hammerUse int 1", "start normal", "until-built",
                   "drag-slot 1 0", "wait 0.5")
            before = g.dump()
            self.assertEqual(before["cells"][0], 1)
            g.send("click btnHammerPlay", "frames 2", "tap-cell 0", "frames 2")
            s = g.dump()
            self.assertEqual(s["cells"][0], 0)
            self.assertEqual(s["powerups"]["hammerUse"], 0)
            self.assertIn("powerup_hammer_used", s["events"])
            g.send("pause")
            code, _, err = g.close("kill")
            g = Game(data, seed=3)
            g.send("until-scene Scene1", "start normal", "until-built")
            s = g.dump()
            g.close()
            self.assertEqual(s["cells"][0], 0, "the cube stays destroyed")
            self.assertEqual(s["powerups"]["hammerUse"], 0)

    def test_only_a_finished_video_grants_and_only_once(self):
        # (ad line, granted); the offer is opened by a spent hammer each time.
        cases = [("ad skipped", 0), ("ad failed", 0), ("ad none", 0), ("ad finished", 1),
                 ("ad finished twice", 1)]
        for ad, granted in cases:
            with self.subTest(ad=ad), tempfile.TemporaryDirectory() as data:
                g = Game(data)
                g.send("until-scene Scene1", "start normal", "until-built", "click btnHammerPlay",
                       "frames 2", ad, "click btnWatchAndWin", "frames 3")
                s = g.dump()
                g.send("pause")
                g.close("kill")
                self.assertEqual(s["powerups"]["hammerUse"], granted)
                self.assertEqual(s["screens"]["MENU_RECEIVED"], granted == 1)
                self.assertFalse(s["video"]["open"])
                g = Game(data)
                g.send("until-scene Scene1")
                self.assertEqual(g.dump()["powerups"]["hammerUse"], granted, "flushed before a kill")
                g.close()

    def test_pref_stores_each_shape_of_key_type_and_value(self):
        # (line after "pref ", key, stored value). The value of a string is the rest of the line
        # after the type word, whatever the key holds.
        cases = [
            ("name string Ada", "name", "Ada"),
            ("mystring string V", "mystring", "V"),
            ("stringy string string", "stringy", "string"),
            ("string string x", "string", "x"),
            ("k_string_k string  two  words  ", "k_string_k", "two  words  "),
            ("tabbed\tstring\tx\ty", "tabbed", "x\ty"),
            ("empty string", "empty", ""),
            ("intstring int 7", "intstring", 7),
            ("stringint int -2147483648", "stringint", -2147483648),
            ("floatstring float 0.5", "floatstring", 0.5),
            ("int string 12", "int", "12"),
            ("float string 1.5", "float", "1.5"),
        ]
        r = subprocess.run([ZENTREL, "--headless", "--data-dir", self.dir, "--script", "-"],
                           input="until-scene Scene1\n" + "".join(f"pref {c[0]}\n" for c in cases) + "dump\n",
                           text=True, capture_output=True, timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)
        prefs = json.loads(r.stdout)["prefs"]
        for line, key, value in cases:
            with self.subTest(line=line):
                self.assertEqual(prefs.get(key), value)

if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        ZENTREL = sys.argv.pop(1)
    unittest.main()
