#!/usr/bin/env python3
"""zentrel-server over HTTP, on SQLite and, where it is installed, on a throwaway PostgreSQL
cluster: the same tests on both. Real records come from headless games.

usage: api_test.py SERVER GAME BOT"""

import concurrent.futures
import datetime
import json
import os
import signal
import subprocess
import sys
import tempfile
import threading
import unittest
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import pg_cluster  # noqa: E402
from harness import request, submission  # noqa: E402

SERVER, GAME, BOT = sys.argv[1], sys.argv[2], sys.argv[3]
WORK = tempfile.mkdtemp(prefix="zentrel-api-")
RECORDS = []  # filled once, for every backend


def fresh_db(base):
    """An empty database of the backend: a new file, or a new database in the cluster."""
    if base is None:
        return "sqlite:" + os.path.join(WORK, f"{uuid.uuid4().hex}.db")
    name = "t" + uuid.uuid4().hex[:12]
    subprocess.run(["psql", "-q", base, "-c", f"CREATE DATABASE {name}"], check=True,
                   stdout=subprocess.DEVNULL)
    return base.rsplit("/", 1)[0] + "/" + name


def send_all(url, bodies, jobs):
    """Posts every body from `jobs` clients at once: [(body, status, reply)]."""
    def one(body):
        try:
            status, reply, _ = request(url + "/v1/games", "POST", body)
        except OSError as e:
            return body, None, str(e)
        return body, status, reply
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        return list(pool.map(one, bodies))


class ApiBase:
    PG = None  # the cluster's base URL, or None for SQLite

    def setUp(self):
        self.servers = []
        self.server = self.start()

    def tearDown(self):
        for s in self.servers:
            s.close()

    def start(self, *args, db=None):
        s = harness.Server(SERVER, db or fresh_db(self.PG), *args)
        self.servers.append(s)
        return s

    def post(self, body, server=None):
        status, reply, _ = request((server or self.server).url + "/v1/games", "POST", body)
        return status, reply

    def get(self, path, server=None):
        status, reply, _ = request((server or self.server).url + path)
        return status, reply

    def test_health_daily_and_cors(self):
        self.assertEqual(self.get("/v1/health"), (200, {"ok": True}))
        status, daily = self.get("/v1/daily")
        today = datetime.datetime.now(datetime.timezone.utc).date().isoformat()
        self.assertEqual(status, 200)
        self.assertIn(daily["day"], (today, (datetime.date.fromisoformat(today) +
                                             datetime.timedelta(days=1)).isoformat()))
        self.assertEqual(daily["seed"], harness.daily_seed(daily["day"]))
        self.assertEqual(daily["mode"], "normal")
        status, _, headers = request(self.server.url + "/v1/games", "OPTIONS",
                                     headers={"Origin": "http://example.org",
                                              "Access-Control-Request-Method": "POST"})
        self.assertEqual(status, 204)
        self.assertEqual(headers["Access-Control-Allow-Origin"], "*")
        self.assertIn("POST", headers["Access-Control-Allow-Methods"])
        self.assertIn("Content-Type", headers["Access-Control-Allow-Headers"])
        self.assertEqual(self.get("/v1/nothing")[0], 404)
        # A second server on a port in use does not start beside the first.
        second = subprocess.run([SERVER, "--listen", f"127.0.0.1:{self.server.port}", "--db",
                                 fresh_db(self.PG)], capture_output=True, text=True, timeout=30)
        self.assertEqual(second.returncode, 1)
        self.assertIn("listen_failed", second.stderr)

    def test_real_records_are_accepted_with_their_score_and_rank(self):
        self.assertGreater(len(RECORDS), 10)
        results = [(b, *self.post(b)) for b in
                   (submission(r, f"p{i}", f"Player {i}") for i, r in enumerate(RECORDS))]
        for body, status, reply in results:
            self.assertEqual(status, 201, reply)
            self.assertEqual(reply["score"], body["score"])
        for mode in ("normal", "colour"):
            mine = sorted(((b["score"], r["id"], b["name"], r["rank"]) for b, s, r in results
                           if b["mode"] == mode), key=lambda t: (-t[0], t[1]))
            # Sent one after another: each rank counts the earlier games scoring as much or more.
            for score, gid, _, rank in mine:
                ahead = sum(1 for s2, g2, _, _ in mine if g2 < gid and s2 >= score)
                self.assertEqual(rank, ahead + 1)
            _, board = self.get(f"/v1/leaderboard?mode={mode}&limit=100")
            self.assertEqual([(e["rank"], e["name"], e["score"]) for e in board["entries"]],
                             [(i + 1, n, s) for i, (s, _, n, _) in enumerate(mine[:100])])
        # The same record from another player is a game of its own.
        body, _, first = results[0]
        status, again = self.post(dict(body, player="someone-else"))
        self.assertEqual(status, 201)
        self.assertNotEqual(again["id"], first["id"])

    def test_forged_records_are_refused_with_their_reason(self):
        real = next(r for r in RECORDS if r["mode"] == "normal" and r["end"] == "over"
                    and len(r["moves"]) > 6)
        drops = real["moves"]

        def forged(change, body_change=None):
            rec = json.loads(json.dumps(real))
            change(rec)
            body = submission(rec, "forger")
            if body_change:
                body_change(body)
            return body

        def set_(key, value):
            return lambda r: r.__setitem__(key, value)

        def moves(f):
            return lambda r: r.__setitem__("moves", f(r["moves"]))

        taken = drops[0]["cells"][0]
        cases = [
            ("a move onto a full cell",
             moves(lambda m: m[:1] + [dict(m[1], cells=[taken] + m[1]["cells"][1:])] + m[2:]),
             "taken"),
            ("a shape never dealt",
             moves(lambda m: [dict(m[0], cells=m[0]["cells"] + [c for c in range(27)
                                                              if c not in m[0]["cells"]][:1])]
                   + m[1:]), "no drop of the shape"),
            ("a hammer", moves(lambda m: m[:2] + [{"move": "hammer", "cell": taken}] + m[2:]),
             "power-ups are not ranked"),
            ("a change", moves(lambda m: [{"move": "change"}] + m), "power-ups are not ranked"),
            ("a double", moves(lambda m: [{"move": "double"}] + m), "power-ups are not ranked"),
            ("a score raised in the record and the claim",
             lambda r: r.__setitem__("score", r["score"] + 10), "score"),
            ("more lines claimed", lambda r: r.__setitem__("lines", r["lines"] + 1), "lines"),
            ("moves after the end", moves(lambda m: m + [m[-1]]), "after the end"),
            ("a game cut short that claims its end", moves(lambda m: m[:-1]), ""),
            ("a move taken out", moves(lambda m: m[:2] + m[3:]), ""),
            ("a slot used twice", moves(lambda m: m[:1] + [dict(m[1], slot=m[0]["slot"])] + m[2:]),
             "nothing is offered"),
            ("a cell twice", moves(lambda m: [dict(m[0], cells=m[0]["cells"] * 2)] + m[1:]),
             "twice"),
            ("a cell off the board", moves(lambda m: [dict(m[0], cells=[100])] + m[1:]), "100"),
            ("a cell no board has", moves(lambda m: [dict(m[0], cells=[999])] + m[1:]), "cells"),
            ("no slot 3", moves(lambda m: [dict(m[0], slot=3)] + m[1:]), "slot"),
            ("another seed's deal", set_("seed", real["seed"] + 1), ""),
            ("the format of another version", set_("format", 99), "format"),
            ("moves that are no list", set_("moves", {"0": drops[0]}), "moves"),
            ("a colour game of a normal one's moves", set_("mode", "colour"), ""),
            ("a daily game on the wrong seed", set_("day", "2027-01-04"), ""),
        ]
        for what, change, reason in cases:
            with self.subTest(what):
                status, reply = self.post(forged(change))
                self.assertEqual(status, 422, reply)
                self.assertIn(reason, reply["error"])
        # The body's claims must be the record's own.
        for what, body_change, reason in [
                ("a score the body raises", lambda b: b.__setitem__("score", b["score"] + 1),
                 "score"),
                ("a seed the body changes", lambda b: b.__setitem__("seed", b["seed"] + 1),
                 "seed")]:
            with self.subTest(what):
                status, reply = self.post(forged(lambda r: None, body_change))
                self.assertEqual(status, 422, reply)
                self.assertIn(reason, reply["error"])
        self.assertEqual(self.get("/v1/leaderboard?mode=normal")[1]["entries"], [])

    def test_the_daily_rule(self):
        today = self.get("/v1/daily")[1]["day"]
        day = datetime.date.fromisoformat(today)
        yesterday = (day - datetime.timedelta(days=1)).isoformat()
        tomorrow = (day + datetime.timedelta(days=1)).isoformat()
        older = (day - datetime.timedelta(days=2)).isoformat()
        ours = harness.bot_records(BOT, 3, seed=7, day=today)
        self.assertEqual(ours[0]["seed"], harness.daily_seed(today))
        status, first = self.post(submission(ours[0], "d1", "Day One"))
        self.assertEqual(status, 201, first)
        # The player's second try, even a better one, is not ranked; another player's is.
        status, reply = self.post(submission(ours[1], "d1"))
        self.assertEqual(status, 422)
        self.assertIn("first try", reply["error"])
        self.assertEqual(self.post(submission(ours[0], "d2"))[0], 201)
        # Yesterday's game is still taken; older ones and tomorrow's are not.
        for d, expected, reason in [(yesterday, 201, ""), (older, 422, "closed"),
                                    (tomorrow, 422, "not begun")]:
            with self.subTest(d):
                rec = harness.bot_records(BOT, 1, seed=8, day=d)[0]
                status, reply = self.post(submission(rec, "d3-" + d))
                self.assertEqual(status, expected, reply)
                self.assertIn(reason, reply.get("error", ""))
        # A normal game of the day's seed that says no day is a practice game: it is not the
        # day's, and the body cannot make it one.
        practice = dict(ours[2], day=None)
        status, _ = self.post(dict(submission(practice, "d4"), day=today))
        self.assertEqual(status, 422)
        _, board = self.get(f"/v1/leaderboard?day={today}&mode=normal")
        self.assertEqual([e["name"] for e in board["entries"]][:2].count("Day One"), 1)
        self.assertEqual(len(board["entries"]), 2)
        self.assertEqual(board["entries"][0]["rank"], 1)

    def test_bad_bodies_are_refused_and_nothing_is_stored(self):
        good = submission(RECORDS[0], "p1")
        cases = [
            ("over 256 KiB", json.dumps(dict(good, pad="x" * (256 * 1024))).encode(), 413),
            ("not JSON", b"{\"player\": ", 400),
            ("not an object", b"[1, 2]", 400),
            ("no name", dict(good, name=None), 400),
            ("a name of 21", dict(good, name="n" * 21), 400),
            ("a name with a tab", dict(good, name="a\tb"), 400),
            ("a mode of its own", dict(good, mode="hard"), 400),
            ("no record", dict(good, record=None), 400),
            ("a seed as text", dict(good, seed=str(good["seed"])), 400),
        ]
        for what, body, expected in cases:
            with self.subTest(what):
                status, reply = self.post(body)
                self.assertEqual(status, expected, reply)
                self.assertIn("error", reply)
        _, board = self.get("/v1/leaderboard?mode=normal")
        self.assertEqual(board["entries"], [])
        _, board = self.get("/v1/leaderboard?mode=colour")
        self.assertEqual(board["entries"], [])
        for query in ("limit=0", "limit=x", "mode=hard", "day=2027-02-30"):
            with self.subTest(query):
                self.assertEqual(self.get("/v1/leaderboard?" + query)[0], 400)

    def test_a_name_holding_sql_is_stored_and_shown_as_given(self):
        names = ["';DROP TABLE games--", "\" OR \"1\"=\"1", "Robert'); --", "Zoë 🧊 $1 ?"]
        normal = [r for r in RECORDS if r["mode"] == "normal"]
        for i, name in enumerate(names):
            status, reply = self.post(submission(normal[i], f"sql{i}", name))
            self.assertEqual(status, 201, reply)
            self.assertEqual(self.get(f"/v1/games/{reply['id']}")[1]["name"], name)
        _, board = self.get("/v1/leaderboard?mode=normal&limit=100")
        self.assertEqual(sorted(e["name"] for e in board["entries"]), sorted(names))

    def test_limits_answer_429_at_low_settings(self):
        s = self.start("--player-limit", "2", "--address-limit", "8")
        normal = [r for r in RECORDS if r["mode"] == "normal"]
        self.assertEqual([self.post(submission(normal[i], "p1"), s)[0] for i in range(3)],
                         [201, 201, 429])
        self.assertEqual(self.post(submission(normal[3], "p2"), s)[0], 201)
        statuses = [self.get("/v1/health", s)[0] for _ in range(5)]
        self.assertEqual(statuses, [200, 200, 200, 200, 429])
        _, _, headers = request(s.url + "/v1/health")
        self.assertGreaterEqual(int(headers["Retry-After"]), 1)
        # Behind a balancer each client is the address it forwards, and only when told to trust it.
        behind = self.start("--address-limit", "2", "--trust-proxy")
        fwd = lambda a: request(behind.url + "/v1/health", headers={"X-Forwarded-For": a})[0]
        self.assertEqual([fwd("10.0.0.1, 127.0.0.1") for _ in range(3)], [200, 200, 429])
        self.assertEqual(fwd("10.0.0.2"), 200)
        direct = self.start("--address-limit", "2")
        statuses = [request(direct.url + "/v1/health", headers={"X-Forwarded-For": f"10.1.0.{i}"})[0]
                    for i in range(3)]
        self.assertEqual(statuses, [200, 200, 429])

    def test_a_kill_9_mid_load_loses_no_acknowledged_game(self):
        db = fresh_db(self.PG)
        s = self.start(db=db)
        bodies = [submission(RECORDS[i % len(RECORDS)], f"k{i}") for i in range(600)]
        acked = []
        killer = threading.Timer(0.3, lambda: s.proc.send_signal(signal.SIGKILL))
        killer.start()
        for body, status, reply in send_all(s.url, bodies, 16):
            if status == 201:
                acked.append((reply["id"], body["score"], body["player"]))
        killer.join()
        s.proc.wait(10)
        self.assertGreater(len(acked), 0, "the kill came before any game")
        self.assertLess(len(acked), len(bodies), "the kill came after the load")
        s.log.close()
        s.log = None
        again = self.start(db=db)
        for gid, score, _ in acked:
            status, game = self.get(f"/v1/games/{gid}", again)
            self.assertEqual((status, game["score"]), (200, score), gid)

    def test_sigterm_answers_what_is_in_flight_and_loses_nothing(self):
        db = fresh_db(self.PG)
        s = self.start(db=db)
        bodies = [submission(RECORDS[i % len(RECORDS)], f"t{i}") for i in range(600)]
        stopper = threading.Timer(0.3, lambda: s.proc.send_signal(signal.SIGTERM))
        stopper.start()
        results = send_all(s.url, bodies, 16)
        stopper.join()
        self.assertEqual(s.proc.wait(30), 0)
        events = [l.get("event") for l in s.lines()]
        self.assertIn("stopping", events)
        self.assertEqual(events[-1], "stopped")
        acked = [(r["id"], b["score"]) for b, st, r in results if st == 201]
        self.assertGreater(len(acked), 0)
        # What was answered was answered in full: a 201 or a refused connection, no 500.
        self.assertEqual({st for _, st, _ in results} - {201, None}, set())
        s.log.close()
        s.log = None
        again = self.start(db=db)
        for gid, score in acked:
            self.assertEqual(self.get(f"/v1/games/{gid}", again)[1]["score"], score)


class Sqlite(ApiBase, unittest.TestCase):
    PG = None


def main():
    RECORDS.extend(harness.headless_records(GAME, WORK))
    print(f"{len(RECORDS)} records from headless games", flush=True)
    # Games played on the rules alone, beside them: longer ones, and both modes for certain.
    RECORDS.extend(harness.bot_records(BOT, 30, seed=100))
    RECORDS.extend(harness.bot_records(BOT, 10, seed=200, mode="colour"))
    suite = unittest.TestSuite()
    suite.addTests(unittest.defaultTestLoader.loadTestsFromTestCase(Sqlite))
    with pg_cluster.cluster() as pg:
        if pg is None:
            print("PostgreSQL is not installed (Debian's postgresql): its API tests are skipped")
        else:
            postgres = type("Postgres", (ApiBase, unittest.TestCase), {"PG": pg})
            suite.addTests(unittest.defaultTestLoader.loadTestsFromTestCase(postgres))
        ok = unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful()
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
