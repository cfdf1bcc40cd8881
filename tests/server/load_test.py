#!/usr/bin/env python3
"""Load on zentrel-server started with its defaults, loopback only, bounded in count: CLIENTS
clients at once send GAMES real records as fast as they are answered. Every game must be
acknowledged with 201 and be found again with its score (0 lost), and every rank must be the one
its commit order gives (0 wrong). Prints the throughput, the latency's p50 and p99, and the
replay's cost per game from the server's log.

usage: load_test.py SERVER BOT [--clients 64] [--games 2000] [--distinct 200]
                               [--backend sqlite|postgres|both]"""

import argparse
import bisect
import concurrent.futures
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import pg_cluster  # noqa: E402
from harness import request, submission  # noqa: E402


def pct(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))]


def run(server_bin, db, records, clients, games):
    server = harness.Server(server_bin, db)
    try:
        bodies = [submission(records[i % len(records)], f"load-{i}", f"Load {i % 997}")
                  for i in range(games)]

        def one(body):
            t = time.perf_counter()
            try:
                status, reply, _ = request(server.url + "/v1/games", "POST", body, timeout=60)
            except OSError as e:
                status, reply = None, {"error": str(e)}
            return body, status, reply, time.perf_counter() - t

        start = time.perf_counter()
        with concurrent.futures.ThreadPoolExecutor(clients) as pool:
            results = list(pool.map(one, bodies))
        elapsed = time.perf_counter() - start

        failures = [(st, r) for _, st, r, _ in results if st != 201]
        accepted = [(r["id"], b["score"], r["rank"]) for b, st, r, _ in results if st == 201]
        # Found again, each with its score.
        lost = 0
        for gid, score, _ in accepted:
            status, game, _ = request(f"{server.url}/v1/games/{gid}")
            lost += status != 200 or game["score"] != score
        # Ranks: a game is ranked among the games committed before it, which are those of lower id.
        wrong = 0
        seen = []  # scores so far, ascending
        for gid, score, rank in sorted(accepted):
            ahead = len(seen) - bisect.bisect_left(seen, score)
            wrong += rank != ahead + 1
            bisect.insort(seen, score)
        latencies = [t * 1000 for _, st, _, t in results if st == 201]
        replay = [l["replay_ms"] for l in server.lines() if "replay_ms" in l]
        figures = {
            "games": games, "clients": clients, "accepted": len(accepted),
            "refused": len(failures), "lost": lost + len(failures), "wrong_ranks": wrong,
            "seconds": round(elapsed, 2), "games_per_s": round(games / elapsed, 1),
            "p50_ms": round(pct(latencies, 50), 1) if latencies else None,
            "p99_ms": round(pct(latencies, 99), 1) if latencies else None,
            "replay_ms_median": round(statistics.median(replay), 3) if replay else None,
            "replay_ms_p99": round(pct(replay, 99), 3) if replay else None,
        }
        return figures, failures[:5]
    finally:
        server.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("server")
    ap.add_argument("bot")
    ap.add_argument("--clients", type=int, default=64)
    ap.add_argument("--games", type=int, default=2000)
    ap.add_argument("--distinct", type=int, default=200, help="records played, sent round")
    ap.add_argument("--backend", default="both", choices=["sqlite", "postgres", "both"])
    a = ap.parse_args()
    records = harness.bot_records(a.bot, a.distinct, seed=1000)
    ok = True
    work = tempfile.mkdtemp(prefix="zentrel-load-")
    backends = ["sqlite", "postgres"] if a.backend == "both" else [a.backend]
    for backend in backends:
        if backend == "sqlite":
            figures, failures = run(a.server, "sqlite:" + os.path.join(work, "load.db"), records,
                                    a.clients, a.games)
        else:
            with pg_cluster.cluster() as pg:
                if pg is None:
                    print("PostgreSQL is not installed (Debian's postgresql): its load is skipped")
                    continue
                figures, failures = run(a.server, pg, records, a.clients, a.games)
        print(backend, " ".join(f"{k}={v}" for k, v in figures.items()), flush=True)
        for f in failures:
            print("  refused:", f)
        ok = ok and figures["lost"] == 0 and figures["wrong_ranks"] == 0
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
