#!/usr/bin/env python3
"""Two games on one data folder: the one that came first owns it. The second says so, shows the
player's store as it found it, and writes nothing there while it plays, saves, pauses and quits;
the first one's save stays whole. A killed owner never keeps the next game from saving."""
import os
import shutil
import signal
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from script_play_test import Game, best_move  # noqa: E402

NOTICE = "Zentrel is already open: this copy plays without saving."
ALREADY_OPEN = "already open with the data folder"


def snapshot(folder):
    """Every entry under `folder` with its size and modification time (a folder's time changes
    when an entry is made, renamed or removed in it)."""
    out = {}
    for root, dirs, files in os.walk(folder):
        for name in [*dirs, *files, "."]:
            path = os.path.normpath(os.path.join(root, name))
            st = os.lstat(path)
            out[os.path.relpath(path, folder)] = (st.st_size, st.st_mtime_ns)
    return out


def drop(g, s):
    """Places the best piece of dump `s`; returns the dump after it."""
    _, slot, (pitch, yaw), cell, _ = best_move(s)
    g.send(f"camera {pitch} {yaw}", f"drag-slot {slot} {cell}", "wait 0.5")
    return g.dump()


class DataFolderLock(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zentrel-lock-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def game(self, seed, env=None):
        g = Game(self.dir, seed=seed, env=env)
        self.addCleanup(lambda: g.p.poll() is None and g.close("kill"))
        g.send("until-scene Scene1")
        return g

    def start(self, g):
        g.send("start normal", "until-built")
        return g.dump()

    def test_a_second_game_says_so_writes_nothing_and_the_first_save_stays_whole(self):
        first = self.game(3)
        s = self.start(first)
        for _ in range(3):
            s = drop(first, s)
        first.send("pause")
        s = first.dump()
        self.assertEqual(s["prefs"]["savedSize"], 3)
        self.assertNotIn("notice", s)
        # The first waits on its script now: nothing it does can move the folder's times.
        before = snapshot(self.dir)

        # Told to record its game too, as a player's windowed run would.
        second = self.game(9, env={**os.environ, "ZENTREL_TEST_RECORD": "1"})
        menu = second.dump()
        self.assertEqual(menu.get("notice"), NOTICE, "said on the main menu already")
        self.assertEqual(menu["prefs"].get("savedSize"), 3, "the player's store is shown")
        t = self.start(second)
        self.assertEqual(t.get("notice"), NOTICE)
        self.assertEqual(t["cells"], s["cells"], "it resumes the first's saved game as it was")
        t = drop(second, t)
        self.assertNotEqual(t["cells"], s["cells"])
        second.send("pause", "wait 5")
        second.dump()
        code, _, err = second.close("quit")
        self.assertEqual(code, 0, err)
        self.assertIn(ALREADY_OPEN, err)
        self.assertEqual(snapshot(self.dir), before, "the second game wrote into the folder")

        s = drop(first, s)
        first.send("pause")
        s = first.dump()
        first.close("kill")

        third = self.game(5)
        self.assertNotIn("notice", third.dump(), "the first game's lock went with it")
        r = self.start(third)
        self.assertEqual(r["cells"], s["cells"], "the first game's last save, whole")
        self.assertEqual(r["score"], s["score"])
        code, _, err = third.close()
        self.assertEqual(code, 0, err)
        self.assertNotIn(ALREADY_OPEN, err)

    def test_a_killed_owner_does_not_keep_the_next_game_from_saving(self):
        owner = self.game(3)
        self.start(owner)
        os.kill(owner.p.pid, signal.SIGKILL)
        owner.p.wait(timeout=60)
        owner.close(None)

        g = self.game(4)
        self.assertNotIn("notice", g.dump())
        s = drop(g, self.start(g))
        g.send("pause")
        s = g.dump()
        code, _, err = g.close("kill")
        self.assertEqual(code, 0)
        self.assertNotIn(ALREADY_OPEN, err)

        again = self.game(5)
        self.assertEqual(self.start(again)["cells"], s["cells"], "the game after the kill saved")
        again.close()


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        import script_play_test
        script_play_test.ZENTREL = sys.argv.pop(1)
    unittest.main()
