#!/usr/bin/env python3
"""The game as the leaderboard server's client, headless: asked once, a finished game goes with
the player's name and is ranked; with no server answering it waits in the profile and goes at the
next start; a no is kept and nothing is sent.

usage: client_test.py SERVER GAME"""

import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import request  # noqa: E402

SERVER, GAME = sys.argv[1], sys.argv[2]

# A short game of seed 5, ended by the developer key; the prefs stand for what a player set.
PLAY = """until-scene Scene1
{prefs}
start normal
until-built
wait 1
camera 20 180
drag-slot 1 26
wait 0.5
camera 20 90
drag-slot 3 10
wait 0.5
key G
wait 1
{after}
until-answered 10
wait 0.5
dump
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Client(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zentrel-client-")
        self.data = os.path.join(self.dir, "data")
        self.servers = []

    def tearDown(self):
        for s in self.servers:
            s.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def server(self):
        s = harness.Server(SERVER, "sqlite:" + os.path.join(self.dir, "s.db"))
        self.servers.append(s)
        return s

    def run_game(self, script):
        env = dict(os.environ, SDL_AUDIODRIVER="dummy")
        env.setdefault("XDG_RUNTIME_DIR", tempfile.mkdtemp())
        r = subprocess.run([GAME, "--headless", "--dev", "--seed", "5", "--data-dir", self.data,
                            "--script", "-"], input=script, capture_output=True, text=True,
                           env=env, timeout=120)
        self.assertEqual(r.returncode, 0, r.stderr)
        return [json.loads(l) for l in r.stdout.splitlines() if l.startswith("{")][-1]

    def prefs(self, address, consent=None, name="Tester"):
        lines = [f"pref leaderboardServer string {address}", f"pref playerName string {name}"]
        if consent is not None:
            lines.append(f"pref leaderboardConsent int {consent}")
        return "\n".join(lines)

    def board(self, s):
        return request(s.url + "/v1/leaderboard?mode=normal")[1]["entries"]

    def test_asked_once_then_sent_and_ranked(self):
        s = self.server()
        address = f"127.0.0.1:{s.port}"
        dump = self.run_game(PLAY.format(prefs=self.prefs(address), after="click btnOnlineYes"))
        self.assertEqual(dump["prefs"]["leaderboardConsent"], 1)
        self.assertEqual(dump["prefs"]["leaderboardOutbox"], "")
        self.assertTrue(any(l.startswith("leaderboard: game ") and l.endswith(" ranked 1")
                            for l in dump["log"]), dump["log"])
        self.assertEqual([(e["name"], e["rank"]) for e in self.board(s)], [("Tester", 1)])
        # The next game goes without a question, under the same id.
        dump = self.run_game(PLAY.format(prefs="", after=""))
        self.assertTrue(any(l.endswith(" ranked 2") for l in dump["log"]), dump["log"])
        self.assertEqual(len(self.board(s)), 2)

    def test_a_game_with_no_answer_waits_and_goes_at_the_next_start(self):
        address = f"127.0.0.1:{free_port()}"  # nobody listens there
        dump = self.run_game(PLAY.format(prefs=self.prefs(address, consent=1), after=""))
        waiting = dump["prefs"]["leaderboardOutbox"]
        self.assertEqual(json.loads(waiting)["name"], "Tester")
        s = self.server()
        # The server has come up at another address; what waited goes to it at the next start.
        self.run_game(f"until-scene Scene1\npref leaderboardServer string 127.0.0.1:{s.port}\n"
                      "dump\n")
        dump = self.run_game("until-scene Scene1\nuntil-answered 10\ndump\n")
        self.assertEqual(dump["prefs"].get("leaderboardOutbox", ""), "")
        self.assertEqual([e["name"] for e in self.board(s)], ["Tester"])

    def test_no_is_kept_and_nothing_goes(self):
        s = self.server()
        dump = self.run_game(PLAY.format(prefs=self.prefs(f"127.0.0.1:{s.port}"),
                                         after="click btnOnlineNo"))
        self.assertEqual(dump["prefs"]["leaderboardConsent"], 2)
        dump = self.run_game(PLAY.format(prefs="", after=""))
        self.assertEqual(dump["prefs"].get("leaderboardOutbox", ""), "")
        self.assertEqual(self.board(s), [])

    def test_without_a_server_nothing_is_asked_or_kept(self):
        dump = self.run_game(PLAY.format(prefs="", after=""))
        for key in ("leaderboardConsent", "leaderboardOutbox", "playerId"):
            self.assertNotIn(key, dump["prefs"])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
