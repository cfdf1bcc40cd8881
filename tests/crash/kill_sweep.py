#!/usr/bin/env python3
"""Kills the games in tests/crash/games/ at each write, sync, trim and unlink of the store's files
in turn (through the preloaded kill_shim) and holds every relaunch to what was committed.

    kill_sweep.py BINARY SHIM [--count] [--sample N] [--jobs J] [--time-limit S] [--only NAME]
                  [--verbose]

First each game runs twice under the shim without a kill: the calls it makes must be the same both
times (the kill points are then the same points), and the first run copies the store after every
sync: the states committed one after another. Between two of them a power-up count may fall only
in the commit that holds what it bought (the change: new offered shapes; the hammer: a freed cell;
the double: more doubled lines), and rise only with what paid for it.

Then, at each point (before the call; for a write also after its first half only; after it): the
game is killed there, its folder must hold nothing set aside, the store (read from a copy with
Python's sqlite3) must hold the last state committed before the kill or the one in flight, and a
relaunch without the shim must show no notice, set nothing aside, resume exactly what a relaunch
of that committed state resumes and keep every key it keeps.

--sample N takes N points spread over the kinds of point and the games instead of all of them.
The exit status is 1 when anything was found.
"""
import argparse
import glob
import hashlib
import json
import os
import random
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
STORE = "zentrel.db"
STORE_FILES = {STORE, STORE + "-wal", STORE + "-shm", STORE + "-journal"}
KEPT = STORE_FILES | {"analytics", "zentrel.lock", "replays"}  # anything else in the folder was set aside
COUNTS = ("hammerUse", "changeUse", "doubleUse")
# The counts a die's prize raises.
PRIZES = {"hammer": {"hammerUse"}, "shape": {"changeUse"}, "doubleCoin": {"doubleUse"},
          "allPowerups": set(COUNTS)}
# What the dumps of a relaunch are compared on (the rest is frames, clocks and event history).
RESUMED = ("scene", "screens", "mode", "size", "boardBuilt", "gameover", "score", "scoreRubic",
           "lblScore", "cells", "locked", "colors", "slots", "fitMap", "powerups", "gift", "daily",
           "prefs")


class Game:
    def __init__(self, path):
        self.path = path
        self.name = os.path.basename(path)[:-len(".script")]
        with open(path) as f:
            head = [f.readline().split() for _ in range(2)]
        self.seed = int(head[0][2])
        self.mode = head[1][2]


def base_env():
    env = dict(os.environ)
    env.setdefault("SDL_AUDIODRIVER", "dummy")
    env.setdefault("LP_NUM_THREADS", "2")
    # The shim goes first; a sanitized build's runtime then only warns that it is not first.
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
    for k in [k for k in env if k.startswith("ZENTREL_SHIM_")]:
        del env[k]
    return env


def run_game(args, game, data, shim_env=None, script=None, timeout=300):
    env = base_env()
    if shim_env is not None:
        env["LD_PRELOAD"] = args.shim
        env.update(shim_env)
    cmd = [args.binary, "--headless", "--dev", "--seed", str(game.seed), "--data-dir", data,
           "--script", script or game.path]
    return subprocess.run(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          timeout=timeout)


def read_store(db, wal=None, journal=None):
    """The store's keys as (type, value), read from a copy of the file and the WAL or rollback
    journal beside it; None when SQLite cannot read it."""
    with tempfile.TemporaryDirectory(prefix="zentrel-read-") as tmp:
        copy = os.path.join(tmp, STORE)
        if not os.path.exists(db):
            return {}
        shutil.copyfile(db, copy)
        for side, suffix in ((wal, "-wal"), (journal, "-journal")):
            if side and os.path.exists(side):
                shutil.copyfile(side, copy + suffix)
        try:
            con = sqlite3.connect(copy)
            try:
                if con.execute("PRAGMA quick_check").fetchone()[0] != "ok":
                    return None
                if not con.execute("SELECT 1 FROM sqlite_master WHERE name = 'kv'").fetchone():
                    return {}
                return {k: (t, v) for k, t, v in con.execute("SELECT key, type, value FROM kv")}
            finally:
                con.close()
        except sqlite3.DatabaseError:
            return None


def fingerprint(kv):
    return hashlib.sha1(json.dumps(sorted(kv.items()), default=repr).encode()).hexdigest()


def aside(folder):
    return sorted(set(os.listdir(folder)) - KEPT) if os.path.isdir(folder) else []


# ------------------------------------------------------------------ the reference run

def parse_log(path):
    calls, snaps = [], []
    with open(path) as f:
        for line in f:
            parts = line.split()
            if parts[0] == "snap":
                snaps.append(int(parts[1]))
            else:
                calls.append((parts[1], parts[2], int(parts[3]), int(parts[4])))
    return calls, snaps


class Reference:
    """A game's calls and the states it committed, from runs under the shim without a kill."""

    def __init__(self, args, game, work):
        self.game = game
        self.dir = os.path.join(work, game.name)
        os.makedirs(self.dir)
        snapdir = os.path.join(self.dir, "snap")
        os.makedirs(snapdir)
        runs = []
        for n in range(2):
            log = os.path.join(self.dir, f"calls{n}.log")
            data = os.path.join(self.dir, f"data{n}")
            shim = {"ZENTREL_SHIM_LOG": log}
            if n == 0:
                shim["ZENTREL_SHIM_SNAPSHOTS"] = snapdir
            r = run_game(args, game, data, shim)
            if r.returncode != 0:
                raise RuntimeError(f"{game.name}: the game ended with {r.returncode}: {r.stderr[-2000:]}")
            runs.append(parse_log(log))
        self.calls, snaps = runs[0]
        self.deterministic = runs[0][0] == runs[1][0]
        # (call index, state), from the empty folder on.
        self.states = [(-1, {})]
        for i in snaps:
            kv = read_store(os.path.join(snapdir, f"{i:06d}", "db"), os.path.join(snapdir, f"{i:06d}", "wal"))
            if kv is None:
                raise RuntimeError(f"{game.name}: the state committed at call {i} does not read")
            self.states.append((i, kv))
        self.snapdir = snapdir
        self.resumes = {}
        self.lock = threading.Lock()

    def expected(self, index, mode):
        """The states a kill at this point may leave: the last one committed before it, and the one
        in flight (the next that differs)."""
        done = index if mode == "after" else index - 1
        k = max(j for j, (i, _) in enumerate(self.states) if i <= done)
        allowed = [k]
        for j in range(k + 1, len(self.states)):
            if self.states[j][1] != self.states[k][1]:
                allowed.append(j)
                break
        return allowed

    def resume_of(self, args, j, relaunch):
        """What a relaunch of committed state j shows and keeps (each state is relaunched once)."""
        with self.lock:
            if j not in self.resumes:
                self.resumes[j] = threading.Event(), None
                owner = True
            else:
                owner = False
        event, _ = self.resumes[j]
        if owner:
            with tempfile.TemporaryDirectory(prefix="zentrel-ref-") as tmp:
                data = os.path.join(tmp, "data")
                os.makedirs(data)
                i = self.states[j][0]
                if i >= 0:
                    shutil.copyfile(os.path.join(self.snapdir, f"{i:06d}", "db"), os.path.join(data, STORE))
                    wal = os.path.join(self.snapdir, f"{i:06d}", "wal")
                    if os.path.exists(wal):
                        shutil.copyfile(wal, os.path.join(data, STORE + "-wal"))
                result = relaunch_in(args, self.game, data, relaunch)
            self.resumes[j] = event, result
            event.set()
        event.wait()
        return self.resumes[j][1]


# ------------------------------------------------------------------ torn spends and grants

def cells_freed(a, b):
    """Board cells that hold a cube in a and none in b (normal: "K"; colour: "cK")."""
    freed = []
    for key, (_, v) in a.items():
        plain = key.isdigit() or (key.startswith("c") and key[1:].isdigit())
        if plain and v and not (b.get(key, ("int", 0))[1]):
            freed.append(key)
    return freed


def value(kv, key, default=0):
    return kv.get(key, ("", default))[1]


def torn_spends(ref):
    """Each commit where a power-up count changes without what it is for, or the other way."""
    found = []
    seq = [(i, kv) for n, (i, kv) in enumerate(ref.states) if n == 0 or kv != ref.states[n - 1][1]]
    for (_, a), (i, b) in zip(seq, seq[1:]):
        def changed(*keys):
            return any(a.get(k) != b.get(k) for k in keys)
        what = []
        for count in COUNTS:
            before, after = value(a, count), value(b, count)
            if after < before:
                ok = {"hammerUse": bool(cells_freed(a, b)),
                      "changeUse": changed("savedSlots", "savedSlotsColor"),
                      "doubleUse": value(b, "doubleLines") > value(a, "doubleLines")
                      or value(b, "doubleLinesColor") > value(a, "doubleLinesColor")}[count]
                if not ok:
                    what.append(f"{count} {before}->{after} spent alone")
        # A grant and what paid for it: the gift's next wait, a die's prize in the open roll. (A
        # video won from the power-up panel leaves nothing in the store but the count.)
        rose = {c for c in COUNTS if value(b, c) > value(a, c)}
        if value(b, "nextGiftAt") != value(a, "nextGiftAt") and value(b, "nextGiftAt") and not rose:
            what.append("the gift's wait began with no power-up granted")
        was, now = str(value(a, "dailyOpenRoll", "")).split(), str(value(b, "dailyOpenRoll", "")).split()
        if len(now) == 4 and len(was) == 4:
            for die in (2, 3):
                if was[die] == "-" and now[die] != "-" and not PRIZES.get(now[die], set()) <= rose:
                    what.append(f"the roll's prize {now[die]} shows with {sorted(rose) or 'nothing'} granted")
        if what:
            diff = sorted(k for k in set(a) | set(b) if a.get(k) != b.get(k))
            found.append(f"{ref.game.name}: commit synced at call {i}: {'; '.join(what)} "
                         f"(changed: {', '.join(diff[:12])}{' ...' if len(diff) > 12 else ''})")
    return found


# ------------------------------------------------------------------ one kill

def relaunch_script(mode):
    return "\n".join(["until-scene Scene1", "frames 5", "dump", f"start {mode}", "until-built",
                      "wait 1", "dump", "quit"]) + "\n"


def relaunch_in(args, game, data, relaunch):
    r = run_game(args, game, data, script=relaunch, timeout=120)
    out = {"code": r.returncode, "dumps": [], "aside": aside(data), "notices": [], "store_log": []}
    for line in r.stdout.splitlines():
        try:
            d = json.loads(line)
        except ValueError:
            continue
        out["dumps"].append({k: d.get(k) for k in RESUMED})
        # The notice dialog, or the line the play screen shows about the store or the saved game.
        if d.get("screens", {}).get("NOTICE") or d.get("notice"):
            out["notices"].append(d.get("notice") or d["scene"])
        out["store_log"] += [l for l in d.get("log", []) if l.startswith("store:")]
    out["kept"] = read_store(os.path.join(data, STORE), os.path.join(data, STORE + "-wal"))
    if r.returncode != 0:
        out["error"] = r.stderr[-1000:]
    return out


def differences(a, b, path=""):
    if isinstance(a, dict) and isinstance(b, dict):
        out = []
        for k in sorted(set(a) | set(b), key=str):
            out += differences(a.get(k), b.get(k), f"{path}.{k}" if path else str(k))
        return out
    if isinstance(a, list) and isinstance(b, list) and len(a) == len(b):
        out = []
        for n, (x, y) in enumerate(zip(a, b)):
            out += differences(x, y, f"{path}[{n}]")
        return out
    return [] if a == b else [f"{path}: {b!r} where the committed state gives {a!r}"]


def kill_one(args, ref, point):
    index, mode = point
    game = ref.game
    op, kind, offset, length = ref.calls[index]
    where = f"{game.name} call {index} ({op} {kind} @{offset} len {length}) {mode}"
    problems = {}
    with tempfile.TemporaryDirectory(prefix="zentrel-kill-") as tmp:
        data = os.path.join(tmp, "data")
        r = run_game(args, game, data, {"ZENTREL_SHIM_KILL": str(index), "ZENTREL_SHIM_MODE": mode})
        if r.returncode != -9:
            return where, {"not killed": f"exit {r.returncode}: {r.stderr[-500:]}"}
        if aside(data):
            problems["moved aside"] = f"by the killed game: {aside(data)}"
        kv = read_store(*(os.path.join(data, STORE + x) for x in ("", "-wal", "-journal")))
        allowed = ref.expected(index, mode)
        match = None
        if kv is None:
            problems["lost commit"] = "SQLite cannot read the store"
        else:
            for j in allowed:
                if ref.states[j][1] == kv:
                    match = j
            if match is None:
                older = [j for j, (_, s) in enumerate(ref.states) if s == kv and j < allowed[0]]
                lost = sum(1 for j in range(older[-1] + 1, allowed[0] + 1)
                           if ref.states[j][1] != ref.states[j - 1][1]) if older else 0
                problems["lost commit"] = (f"holds the state synced at call {ref.states[older[-1]][0]}: "
                                           f"{lost} commit(s) lost" if older
                                           else "holds a state never committed")
        relaunch = os.path.join(tmp, "relaunch.script")
        with open(relaunch, "w") as f:
            f.write(relaunch_script(game.mode))
        got = relaunch_in(args, game, data, relaunch)
        if got.get("error"):
            problems["relaunch failed"] = got["error"]
        if got["aside"]:
            problems["moved aside"] = f"{got['aside']}; {' | '.join(got['store_log'])[:300]}"
        if got["notices"]:
            problems["notice"] = f"shown in {got['notices']}: {' | '.join(got['store_log'])[:300]}"
        j = match if match is not None else allowed[0]
        want = ref.resume_of(args, j, relaunch)
        if "moved aside" not in problems and "lost commit" not in problems:
            diff = differences(want["dumps"], got["dumps"])
            if diff:
                problems["resume differs"] = "; ".join(diff[:6])
            if want["kept"] != got["kept"]:
                keys = sorted(k for k in set(want["kept"] or {}) | set(got["kept"] or {})
                              if (want["kept"] or {}).get(k) != (got["kept"] or {}).get(k))
                problems["keys lost"] = ", ".join(keys[:12])
    return where, problems


# ------------------------------------------------------------------ the sweep

def kind_of_point(call, mode):
    op = call[0]
    if op in ("write", "pwrite"):
        return "torn" if mode == "torn" else "write"
    if op in ("fsync", "fdatasync"):
        return "sync"
    return "other"


def points_of(ref):
    out = []
    for i, call in enumerate(ref.calls):
        modes = ["before", "after"]
        if call[0] in ("write", "pwrite") and call[3] >= 2:
            modes.insert(1, "torn")
        out += [(i, m) for m in modes]
    return out


def sample(refs, n, rng):
    """n points, as even as can be over the games and the kinds of point."""
    buckets = {}
    for ref in refs:
        for p in points_of(ref):
            buckets.setdefault((ref.game.name, kind_of_point(ref.calls[p[0]], p[1])), []).append((ref, p))
    for b in buckets.values():
        rng.shuffle(b)
    out, keys = [], sorted(buckets)
    while len(out) < n and any(buckets.values()):
        for k in keys:
            if buckets[k] and len(out) < n:
                out.append(buckets[k].pop())
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("binary")
    ap.add_argument("shim")
    ap.add_argument("--sample", type=int, default=0, help="this many points instead of all")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--time-limit", type=float, default=0, help="stop starting kills after S seconds")
    ap.add_argument("--only", help="games whose name contains this")
    ap.add_argument("--seed", type=int, default=1, help="of the sample's choice")
    ap.add_argument("--verbose", action="store_true", help="print every point as it ends")
    ap.add_argument("--count", action="store_true",
                    help="only count each game's calls and kill points (run twice, compared)")
    args = ap.parse_args()
    args.binary = os.path.abspath(args.binary)
    args.shim = os.path.abspath(args.shim)
    games = [Game(p) for p in sorted(glob.glob(os.path.join(HERE, "games", "*.script")))
             if not args.only or args.only in os.path.basename(p)]
    if not games:
        sys.exit("no games")
    start = time.monotonic()
    failed = False
    with tempfile.TemporaryDirectory(prefix="zentrel-sweep-") as work:
        with ThreadPoolExecutor(max(1, args.jobs)) as pool:
            refs = list(pool.map(lambda g: Reference(args, g, work), games))
        spends = []
        for ref in refs:
            n = len(points_of(ref))
            states = sum(1 for k, (_, kv) in enumerate(ref.states) if k == 0 or kv != ref.states[k - 1][1])
            print(f"{ref.game.name}: {len(ref.calls)} calls, {n} kill points, {states} committed states"
                  + ("" if ref.deterministic else "; NOT THE SAME CALLS RUN TO RUN"))
            failed |= not ref.deterministic
            spends += torn_spends(ref)
        if args.count:
            for s in spends:
                print("TORN " + s)
            sys.exit(1 if failed or spends else 0)
        if args.sample:
            points = sample(refs, args.sample, random.Random(args.seed))
        else:
            points = [(ref, p) for ref in refs for p in points_of(ref)]

        results, skipped = [], 0
        lock = threading.Lock()

        def one(item):
            nonlocal skipped
            ref, p = item
            if args.time_limit and time.monotonic() - start > args.time_limit:
                with lock:
                    skipped += 1
                return None
            where, problems = kill_one(args, ref, p)
            kind = kind_of_point(ref.calls[p[0]], p[1])
            with lock:
                results.append((where, kind, problems))
                if args.verbose or problems:
                    print(("FAIL " if problems else "ok   ") + where +
                          "".join(f"\n     {k}: {v}" for k, v in problems.items()), flush=True)
            return None

        with ThreadPoolExecutor(max(1, args.jobs)) as pool:
            list(pool.map(one, points))

    kinds = {}
    for _, kind, _ in results:
        kinds[kind] = kinds.get(kind, 0) + 1
    tally = {}
    for _, _, problems in results:
        for k in problems:
            tally[k] = tally.get(k, 0) + 1
    for s in spends:
        print("TORN " + s)
    print(f"kill points: {len(results)} ({', '.join(f'{k} {v}' for k, v in sorted(kinds.items()))})"
          + (f"; {skipped} not run (time limit)" if skipped else "")
          + f" in {time.monotonic() - start:.0f} s")
    print(f"stores moved aside: {tally.get('moved aside', 0)}")
    print(f"lost commits: {tally.get('lost commit', 0)}")
    print(f"torn spends or grants: {len(spends)}")
    for k in sorted(set(tally) - {"moved aside", "lost commit"}):
        print(f"{k}: {tally[k]}")
    bad = {}
    for _, kind, problems in results:
        if problems:
            bad[kind] = bad.get(kind, 0) + 1
    if bad:
        print("failing points by kind: " + ", ".join(f"{k} {v} of {kinds[k]}" for k, v in sorted(bad.items())))
    failed |= bool(tally) or bool(spends)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
