#!/usr/bin/env python3
"""Recorded games: a run's input is written under the data folder and --replay plays it again
to the same end, also a game resumed from the store; the last 20 are kept."""
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ZENTREL = os.environ.get("ZENTREL_BINARY", "zentrel")

# Input only, as a player makes it: the menu by key, drops by key, mouse and finger.
PLAY = """until-scene Scene1
key Return
until-built
wait 1
key 1
key Right
key Return
wait 0.5
drag-slot 2 0
wait 0.5
key D
key D
frames 30
key 3
key Down
key Return
wait 0.5
touch-down 0 300 900
touch-move 0 330 800
touch-move 0 360 500
touch-up 0
wait 1
dump
"""


def run(args, script=None, record=True):
    env = dict(os.environ)
    env.setdefault("SDL_AUDIODRIVER", "dummy")
    if record:
        env["ZENTREL_TEST_RECORD"] = "1"
    else:
        env.pop("ZENTREL_TEST_RECORD", None)
    r = subprocess.run([ZENTREL, *args], input=script, capture_output=True, text=True, env=env,
                       timeout=120)
    dumps = [json.loads(l) for l in r.stdout.splitlines() if l.startswith("{")]
    return r, dumps


class Replay(unittest.TestCase):
    def setUp(self):
        self.data = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.data, ignore_errors=True)

    def replays(self):
        return sorted(glob.glob(os.path.join(self.data, "replays", "game-*.script")))

    def play_and_replay(self, seed):
        before = set(self.replays())
        r, dumps = run(["--headless", "--seed", str(seed), "--data-dir", self.data,
                        "--script", "-"], PLAY)
        self.assertEqual(r.returncode, 0, r.stderr)
        new = sorted(set(self.replays()) - before)
        self.assertEqual(len(new), 1)
        r2, again = run(["--replay", new[0]], record=False)
        self.assertEqual(r2.returncode, 0, r2.stderr)
        self.assertTrue(again, r2.stderr)
        return dumps[-1], again[-1]

    def test_a_replay_ends_as_the_game_did(self):
        played, replayed = self.play_and_replay(9)
        self.assertGreater(sum(played["cells"]), 0, "the game placed nothing")
        self.assertEqual(replayed, played)

    def test_a_resumed_game_replays_from_the_store_it_found(self):
        self.play_and_replay(9)  # leaves a saved game in the store
        played, replayed = self.play_and_replay(4)
        self.assertTrue(played["boardBuilt"])
        self.assertEqual(replayed, played)
        self.assertEqual(replayed["prefs"], played["prefs"])

    def test_the_last_twenty_are_kept_and_idle_runs_leave_none(self):
        quick = "until-scene Scene1\nkey Return\nuntil-built\n"
        for seed in range(22):
            run(["--headless", "--seed", str(seed), "--data-dir", self.data, "--script", "-"], quick)
        files = self.replays()
        self.assertEqual(len(files), 20)
        newest = files[-1]
        run(["--headless", "--data-dir", self.data, "--script", "-"], "until-scene Scene1\nframes 5\n")
        self.assertEqual(self.replays()[-1], newest, "a run without a game was kept")

    def test_a_replay_plays_in_a_new_private_folder_never_one_laid_for_it(self):
        run(["--headless", "--seed", "9", "--data-dir", self.data, "--script", "-"], PLAY)
        tmp = tempfile.mkdtemp()
        victim = tempfile.mkdtemp()
        try:
            # The folder a replay once took, zentrel-replay-<pid>, laid beforehand as a link.
            def lay_link():
                os.symlink(victim, os.path.join(tmp, f"zentrel-replay-{os.getpid()}"))
            env = dict(os.environ, TMPDIR=tmp, SDL_AUDIODRIVER="dummy")
            env.pop("ZENTREL_TEST_RECORD", None)
            r = subprocess.run([ZENTREL, "--replay", self.replays()[0]], capture_output=True, text=True,
                               env=env, preexec_fn=lay_link, timeout=120)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertIn('"boardBuilt":true', r.stdout)
            self.assertEqual(os.listdir(victim), [], "nothing written through the link")
            left = os.listdir(tmp)
            self.assertEqual(len(left), 1, "the replay's own folder is gone")
            self.assertTrue(os.path.islink(os.path.join(tmp, left[0])))
        finally:
            shutil.rmtree(tmp, ignore_errors=True)
            shutil.rmtree(victim, ignore_errors=True)

    def test_waits_end_in_a_recording_whose_frames_take_no_time(self):
        bad = os.path.join(self.data, "frozen.script")
        for dt in ("0", "1e-300"):
            with self.subTest(dt=dt):
                with open(bad, "w") as f:
                    f.write(f"# zentrel replay\n# seed 1\n# clock 1767268800\ndt {dt}\nwait 1\n"
                            "until-scene Nowhere 2\n")
                r, _ = run(["--replay", bad], record=False)
                self.assertEqual(r.returncode, 2)
                self.assertIn('script line 6: scene "Nowhere" not loaded within 2 s', r.stderr)

    def test_a_file_that_is_no_recording_is_refused(self):
        bad = os.path.join(self.data, "x.script")
        with open(bad, "w") as f:
            f.write("start normal\n")
        r, _ = run(["--replay", bad], record=False)
        self.assertEqual(r.returncode, 2)
        self.assertIn("not a recorded game", r.stderr)


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        ZENTREL = sys.argv.pop(1)
    unittest.main()
