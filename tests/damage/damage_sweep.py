#!/usr/bin/env python3
"""Damages real stores in many ways and holds the game's next launch to what a player may expect.

    damage_sweep.py BINARY SHIM [--cases N] [--sample N] [--jobs J] [--seed S] [--only NAME]
                    [--keep DIR] [--time-limit S] [--verbose]

The stores come from scripted games (tests/crash/games/, played under the kill shim, which copies
the store after every sync: the states committed one by one): a normal and a colour game killed
mid-play with their last saves in the write-ahead log, the same games quit (the log folded into
the file), and one folder that holds a finished game's best, a saved colour game, a saved normal
game and a theme.

Each case (named "kind:fixture:detail", made by a seeded generator, the same names for the same
seed) damages a copy of one store: bytes flipped in a header, a page or a log frame, files cut
short, pages zeroed or swapped, a log from an older copy or from another store, values rewritten
with SQLite to a wrong type or out of range, rows deleted, tables added, a garbage index, files
replaced by folders, pipes or links, files the game may not write. The game then starts, dumps
the menu, resumes the normal game, returns to the menu and resumes the colour game.

A case fails on: an exit status other than 0, a hang (--time-limit per launch), a sanitizer
report, fewer dumps than asked for, a power-up count outside 0..999, a daily roll or gift locked
longer than one wait, or a silent wrong resume: a resumed game (size, cells, colours, score,
slots) other than the one stored before the damage, with no notice on screen, nothing set aside
beside the store and no store line in the log, that is not either the resume of a state the
store committed earlier, whole (both modes).

--only NAME runs that case alone; with --keep DIR it leaves the damaged folder (as it was before
the launch) in DIR and prints the command that launches the game on it. The exit status is 1
when a case failed.
"""
import argparse
import json
import os
import random
import re
import shutil
import sqlite3
import stat
import struct
import subprocess
import sys
import tempfile
import threading
import time
import traceback
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
GAMES = os.path.join(HERE, "..", "crash", "games")
STORE = "zentrel.db"
SIDES = ("", "-wal", "-shm")
KEPT = {STORE + s for s in SIDES} | {STORE + "-journal", "analytics", "zentrel.lock", "replays"}
RELAUNCH_SEED = 7
MAX_COUNT = 999
DAY = 86400
GIFT_WAIT = 300
SANITIZER = re.compile(r"ERROR: (Address|Leak|Memory|Thread)Sanitizer|runtime error:|"
                       r"UndefinedBehaviorSanitizer")
RELAUNCH = """until-scene Scene1
frames 5
dump
start normal
until-built
wait 1
dump
key Back
frames 5
click btnContinue
frames 60
until-scene Scene1
frames 5
dump
start colour
until-built
wait 1
dump
quit
"""
DUMPS = 4
NOBODY = 65534


def game_lines(name, upto=None, end=("pause", "kill")):
    with open(os.path.join(GAMES, name + ".script")) as f:
        lines = [l.rstrip("\n") for l in f]
    head = [l.split() for l in lines[:2]]
    seed = int(head[0][2])
    body = [l for l in lines if l and not l.startswith("#")]
    if upto is not None:
        body = body[:upto] + list(end)
    return seed, "\n".join(body) + "\n"


# A fixture: steps played one after another in one folder, each (seed, script).
def fixtures():
    return {
        "nwal": [game_lines("normal-powerups", 60)],
        "nfold": [game_lines("normal-powerups")],
        "cwal": [game_lines("colour-powerups", 48)],
        "cfold": [game_lines("colour-powerups")],
        # A best of 1234, a theme and a saved normal game, then a saved colour game in the log.
        "both": [(11, game_lines("normal-powerups", 60)[1].replace(
                      "start normal", "pref highScore float 1234\npref selectedTheme int 6\n"
                      "start normal", 1)),
                 game_lines("colour-powerups", 34)[:1] + (
                     "until-scene Scene1\nframes 2\n" + game_lines("colour-powerups", 34)[1],)],
    }


def base_env():
    env = dict(os.environ)
    env.setdefault("SDL_AUDIODRIVER", "dummy")
    env.setdefault("LP_NUM_THREADS", "2")
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"
    env["UBSAN_OPTIONS"] = env.get("UBSAN_OPTIONS", "") + ":print_stacktrace=1"
    for k in [k for k in env if k.startswith("ZENTREL_SHIM_")]:
        del env[k]
    return env


def game_cmd(binary, data, script, seed=RELAUNCH_SEED):
    return [binary, "--headless", "--dev", "--seed", str(seed), "--data-dir", data,
            "--script", script]


def copy_store(src, dst):
    """The store's files from one folder into another."""
    os.makedirs(dst, exist_ok=True)
    for s in SIDES:
        if os.path.isfile(os.path.join(src, STORE + s)):
            shutil.copyfile(os.path.join(src, STORE + s), os.path.join(dst, STORE + s))


# ------------------------------------------------------------------ what a launch shows

def signature(d, mode):
    """What a resume of one mode is: the board, its score and the offered slots."""
    if d is None:
        return None
    slots = [(s.get("shape"), s.get("colorId"), s.get("used")) for s in d.get("slots", [])]
    return json.dumps([d.get("mode"), d.get("size"), d.get("cells"), d.get("colors"),
                       d.get("score") if mode == "normal" else d.get("scoreRubic"), slots])


def launch(binary, data, time_limit, run_as=None):
    """Runs the relaunch script on a folder; returns what a tester sees of it."""
    with tempfile.NamedTemporaryFile("w", suffix=".script", delete=False) as f:
        f.write(RELAUNCH)
        script = f.name
    os.chmod(script, 0o644)
    before = set(os.listdir(data)) if os.path.isdir(data) else set()
    cmd = game_cmd(binary, data, script)
    if run_as is not None:
        cmd = ["setpriv", f"--reuid={run_as}", f"--regid={run_as}", "--clear-groups"] + cmd
    out = {"code": None, "dumps": [], "notice": False, "log": [], "aside": [], "stderr": ""}
    try:
        r = subprocess.run(cmd, env=base_env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           text=True, errors="replace", timeout=time_limit)
        out["code"], stdout, out["stderr"] = r.returncode, r.stdout, r.stderr
    except subprocess.TimeoutExpired as e:
        out["code"] = "hang"
        stdout = (e.stdout or b"").decode(errors="replace") if isinstance(e.stdout, bytes) else (e.stdout or "")
        out["stderr"] = (e.stderr or b"").decode(errors="replace") if isinstance(e.stderr, bytes) else (e.stderr or "")
    finally:
        os.unlink(script)
    for line in stdout.splitlines():
        try:
            d = json.loads(line)
        except ValueError:
            continue
        out["dumps"].append(d)
        # The notice dialog, or the line the play screen shows about the store or the saved game.
        out["notice"] |= bool(d.get("screens", {}).get("NOTICE")) or bool(d.get("notice"))
        out["log"] += d.get("log", [])
    if os.path.isdir(data):
        out["aside"] = sorted(set(os.listdir(data)) - KEPT - before)
    return out


def said(out):
    """Whether the player or a tester was told something about the store."""
    words = ("store:", "SET ASIDE", "DAMAGED", "TIMED REWARD")
    lines = [l for l in out["log"] if any(w in l for w in words)]
    lines += [l for l in out["stderr"].splitlines() if l.startswith("store:")]
    return out["notice"] or bool(out["aside"]) or bool(lines), lines


def resumes(out):
    """The normal and the colour resume of a launch (dumps 2 and 4)."""
    d = out["dumps"]
    return (signature(d[1], "normal") if len(d) > 1 else None,
            signature(d[3], "colour") if len(d) > 3 else None)


# ------------------------------------------------------------------ the stores

class Fixture:
    def __init__(self, args, name, steps, work):
        self.name = name
        self.dir = os.path.join(work, "fixture-" + name)
        self.data = os.path.join(self.dir, "data")
        self.snaps = []  # (db, wal) after each sync, in order
        os.makedirs(self.data)
        for n, (seed, script) in enumerate(steps):
            path = os.path.join(self.dir, f"step{n}.script")
            with open(path, "w") as f:
                f.write(script)
            snapdir = os.path.join(self.dir, f"snap{n}")
            os.makedirs(snapdir)
            log = os.path.join(self.dir, f"calls{n}.log")
            env = base_env()
            env.update({"LD_PRELOAD": args.shim, "ZENTREL_SHIM_LOG": log,
                        "ZENTREL_SHIM_SNAPSHOTS": snapdir})
            r = subprocess.run(game_cmd(args.maker, self.data, path, seed), env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                               timeout=300)
            if r.returncode != 0:
                raise RuntimeError(f"fixture {name} step {n}: exit {r.returncode}: {r.stderr[-1500:]}")
            with open(log) as f:
                for line in f:
                    p = line.split()
                    if p[0] == "snap":
                        d = os.path.join(snapdir, f"{int(p[1]):06d}")
                        self.snaps.append((os.path.join(d, "db"), os.path.join(d, "wal")))
        for s in os.listdir(self.data):
            if s not in {STORE + x for x in SIDES}:
                p = os.path.join(self.data, s)
                shutil.rmtree(p) if os.path.isdir(p) else os.unlink(p)
        self.db = os.path.join(self.data, STORE)
        self.wal = self.db + "-wal"
        self.wal_size = os.path.getsize(self.wal) if os.path.exists(self.wal) else 0
        with open(self.db, "rb") as f:
            head = f.read(100)
        self.page = struct.unpack(">H", head[16:18])[0] or 65536
        self.pages = os.path.getsize(self.db) // self.page
        self.frames = max(0, (self.wal_size - 32) // (24 + self.page))
        self.reference = None
        self.resumed = {}
        self.lock = threading.Lock()

    def keys(self):
        with tempfile.TemporaryDirectory() as tmp:
            copy_store(self.data, tmp)
            con = sqlite3.connect(os.path.join(tmp, STORE))
            try:
                return {k: (t, v) for k, t, v in con.execute("SELECT key, type, value FROM kv")}
            finally:
                con.close()

    def snap_resume(self, args, k):
        """The resumes a relaunch of committed state k shows (each launched once)."""
        with self.lock:
            ev = self.resumed.get(k)
            owner = ev is None
            if owner:
                ev = self.resumed[k] = [threading.Event(), None]
        if owner:
            with tempfile.TemporaryDirectory(prefix="zentrel-dmg-ref-") as tmp:
                db, wal = self.snaps[k]
                shutil.copyfile(db, os.path.join(tmp, STORE))
                if os.path.exists(wal) and os.path.getsize(wal):
                    shutil.copyfile(wal, os.path.join(tmp, STORE + "-wal"))
                # What a committed state resumes is the game's, not the build's: the quick one.
                ev[1] = resumes(launch(args.maker, tmp, args.launch_limit))
            ev[0].set()
        ev[0].wait()
        return ev[1]


# ------------------------------------------------------------------ the damage

def flip(path, offset, rng):
    with open(path, "r+b") as f:
        f.seek(offset)
        b = f.read(1)
        if not b:
            return "past the end"
        mask = 1 << rng.randrange(8) if rng.random() < 0.6 else rng.randrange(1, 256)
        f.seek(offset)
        f.write(bytes([b[0] ^ mask]))
        return f"@{offset}^{mask:#04x}"


def truncate(path, size):
    with open(path, "r+b") as f:
        f.truncate(size)
    return f"to {size}"


def float_bits(x):
    return struct.unpack("<I", struct.pack("<f", x))[0]


def sql(data, statements):
    """Rewrites the store with SQLite, as another tool would; the log is folded on close."""
    con = sqlite3.connect(os.path.join(data, STORE))
    try:
        for s, params in statements:
            con.execute(s, params)
        con.commit()
    finally:
        con.close()


def set_row(key, tag, value):
    return ("INSERT OR REPLACE INTO kv (key, type, value) VALUES (?, ?, ?)", (key, tag, value))


def del_rows(pattern):
    return ("DELETE FROM kv WHERE key GLOB ?", (pattern,))


NAN, INF = 0x7FC00000, 0x7F800000
# Values another tool or a damaged page could leave: (what, rows).
VALUES = {
    "savedSize-text": [set_row("savedSize", "string", "4")],
    "savedSize-9": [set_row("savedSize", "int", 9)],
    "savedSize-neg": [set_row("savedSize", "int", -3)],
    "savedSize-float": [set_row("savedSize", "float", float_bits(4.0))],
    "savedSizeColor-4": [set_row("savedSizeColor", "int", 4)],
    "savedSizeColor-blob": [set_row("savedSizeColor", "int", b"\x05")],
    "cell-2": [set_row("0", "int", 2)],
    "cell-text": [set_row("1", "string", "1")],
    "cell-real": [("UPDATE kv SET value = 1.0 WHERE key = '2'", ())],
    "ccell-2": [set_row("c0", "int", 2)],
    "cID-7": [("UPDATE kv SET value = 7 WHERE key GLOB 'cID*' AND value != 0", ())],
    "cID-0-on-cube": [("UPDATE kv SET value = 0 WHERE key GLOB 'cID*' AND value != 0", ())],
    "score-nan": [set_row("lastScore", "float", NAN)],
    "score-neg": [set_row("lastScore", "float", float_bits(-5.0))],
    "score-huge": [set_row("lastScore", "float", float_bits(3.0e38))],
    "score-inf": [set_row("lastScoreColor", "float", INF)],
    "score-int": [set_row("lastScore", "int", 24)],
    "score-bits-64": [set_row("lastScore", "float", 2 ** 40)],
    "sessionTime-nan": [set_row("sessionTime", "float", NAN)],
    "slots-garbage": [set_row("savedSlots", "string", "garbage")],
    "slots-empty": [set_row("savedSlots", "string", "")],
    "slots-shape-99": [set_row("savedSlots", "string", "99:1:0,5:1:0,2:1:0")],
    "slots-all-used": [set_row("savedSlots", "string", "2:1:1,2:1:1,2:1:1")],
    "slots-two": [set_row("savedSlots", "string", "2:1:0,2:1:0")],
    "slots-long": [set_row("savedSlots", "string", "2:1:0," * 5000)],
    "slots-int": [set_row("savedSlotsColor", "int", 3)],
    "slots-colour-7": [set_row("savedSlotsColor", "string", "2:7:0,2:1:0,2:1:0")],
    "slots-nul": [set_row("savedSlots", "string", "2:1:0\x002:1:0,2:1:0")],
    "hammer-huge": [set_row("hammerUse", "int", 2 ** 31 - 1)],
    "hammer-neg": [set_row("hammerUse", "int", -5)],
    "change-1000": [set_row("changeUse", "int", 1000)],
    "double-text": [set_row("doubleUse", "string", "7")],
    "counts-64bit": [set_row("changeUse", "int", 2 ** 40)],
    "doubleLines-huge": [set_row("doubleLines", "int", 2 ** 31 - 1)],
    "doubleLines-neg": [set_row("doubleLinesColor", "int", -40)],
    "success-huge": [set_row("successCounter", "int", 2 ** 31 - 1)],
    "success-neg": [set_row("successCounterColor", "int", -1)],
    "clockSeen-max": [set_row("clockSeen", "string", str(2 ** 63 - 1))],
    "dailyClaimed-max": [set_row("dailyClaimedAt", "string", str(2 ** 63 - 1))],
    "dailyClaimed-future": [set_row("dailyClaimedAt", "string", "7258118400")],
    "dailyClaimed-neg": [set_row("dailyClaimedAt", "string", "-9223372036854775808")],
    "dailyClaimed-int": [set_row("dailyClaimedAt", "int", 2 ** 31 - 1)],
    "nextGift-max": [set_row("nextGiftAt", "string", str(2 ** 63 - 1))],
    "nextGift-future": [set_row("nextGiftAt", "string", "7258118400")],
    "clockSeen-junk": [set_row("clockSeen", "string", "12x")],
    "theme-99": [set_row("selectedTheme", "int", 99)],
    "theme-neg": [set_row("selectedTheme", "int", -2 ** 31)],
    "tag-unknown": [("UPDATE kv SET type = 'bogus' WHERE key = 'savedSize'", ())],
    "value-null": [("UPDATE kv SET value = NULL WHERE key = 'lastScore'", ())],
    "key-blob": [("UPDATE kv SET key = CAST(key AS BLOB) WHERE key = 'savedSize'", ())],
    "del-cells": [("DELETE FROM kv WHERE key IN ('0', '5', '17', '40')", ())],
    "del-all-cells": [del_rows("[0-9]*")],
    "del-ccells": [del_rows("c[0-9]*")],
    "del-cID": [del_rows("cID1*")],
    "del-slots": [("DELETE FROM kv WHERE key IN ('savedSlots', 'savedSlotsColor')", ())],
    "del-score": [("DELETE FROM kv WHERE key IN ('lastScore', 'lastScoreColor')", ())],
    "del-size": [("DELETE FROM kv WHERE key = 'savedSize'", ())],
    "del-all": [("DELETE FROM kv", ())],
    "extra-table": [("CREATE TABLE extra (a, b)", ()), ("INSERT INTO extra VALUES (1, x'00ff')", ())],
    "extra-keys": [set_row("zzUnknown", "int", 5), set_row("", "string", "empty key"),
                   set_row("k\u00e9y\U0001F600", "float", NAN)],
    "extra-index": [("CREATE INDEX kv_value ON kv (value)", ())],
    "trigger-abort": [("CREATE TRIGGER no_write BEFORE UPDATE ON kv BEGIN "
                       "SELECT RAISE(ABORT, 'no'); END", ()),
                      ("CREATE TRIGGER no_insert BEFORE INSERT ON kv BEGIN "
                       "SELECT RAISE(ABORT, 'no'); END", ())],
    "drop-kv": [("DROP TABLE kv", ())],
    "rename-kv": [("ALTER TABLE kv RENAME TO kv_old", ())],
    "kv-view": [("ALTER TABLE kv RENAME TO kv_old", ()),
                ("CREATE VIEW kv AS SELECT * FROM kv_old", ())],
    "kv-extra-col": [("ALTER TABLE kv RENAME TO kv_old", ()),
                     ("CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value,"
                      " more) WITHOUT ROWID", ()),
                     ("INSERT INTO kv SELECT key, type, value, 1 FROM kv_old", ())],
    "user-version-0": [("PRAGMA user_version = 0", ())],
    "user-version-max": [("PRAGMA user_version = 2147483647", ())],
    "app-id-other": [("PRAGMA application_id = 12345", ())],
}


class Case:
    def __init__(self, name, fixture, damage, run_as=None, status=0):
        self.name, self.fixture, self.damage, self.run_as = name, fixture, damage, run_as
        # A data folder that is no folder is a bad command line: status 2, with a message.
        self.status = status


def frame_at(fx, i):
    return 32 + i * (24 + fx.page)


def generate(fixtures, seed, count):
    """count cases, round robin over the kinds of damage, each on a store it fits."""
    rng = random.Random(seed)
    fx_all = list(fixtures.values())
    with_wal = [f for f in fx_all if f.frames > 0]
    kinds = []

    def kind(name, pool=fx_all):
        def wrap(fn):
            kinds.append((name, pool, fn))
            return fn
        return wrap

    @kind("db-header-flip")
    def _(fx, data, r):
        return flip(os.path.join(data, STORE), r.randrange(100), r)

    @kind("db-schema-page-flip")
    def _(fx, data, r):
        return flip(os.path.join(data, STORE), r.randrange(100, fx.page), r)

    @kind("db-btree-page-flip")
    def _(fx, data, r):
        p = r.randrange(1, max(2, fx.pages))
        return f"page {p + 1} " + flip(os.path.join(data, STORE), p * fx.page + r.randrange(fx.page), r)

    @kind("db-btree-header-flip")
    def _(fx, data, r):
        p = r.randrange(1, max(2, fx.pages))
        return f"page {p + 1} " + flip(os.path.join(data, STORE), p * fx.page + r.randrange(12), r)

    @kind("wal-header-flip", with_wal)
    def _(fx, data, r):
        return flip(os.path.join(data, STORE + "-wal"), r.randrange(32), r)

    @kind("wal-frame-header-flip", with_wal)
    def _(fx, data, r):
        i = r.choice([0, fx.frames - 1, r.randrange(fx.frames)])
        return f"frame {i} " + flip(os.path.join(data, STORE + "-wal"), frame_at(fx, i) + r.randrange(24), r)

    @kind("wal-frame-page-flip", with_wal)
    def _(fx, data, r):
        i = r.choice([fx.frames - 1, r.randrange(fx.frames)])
        return f"frame {i} " + flip(os.path.join(data, STORE + "-wal"),
                                    frame_at(fx, i) + 24 + r.randrange(fx.page), r)

    @kind("db-truncate")
    def _(fx, data, r):
        size = r.choice([0, 50, 100, fx.page - 1, fx.page, fx.page + 1000,
                         r.randrange(1, fx.pages * fx.page)])
        return truncate(os.path.join(data, STORE), size)

    @kind("wal-truncate", with_wal)
    def _(fx, data, r):
        i = r.randrange(fx.frames)
        size = r.choice([0, 16, 32, 32 + 12, frame_at(fx, i), frame_at(fx, i) + 24,
                         frame_at(fx, i) + 24 + r.randrange(1, fx.page), fx.wal_size - 1])
        return truncate(os.path.join(data, STORE + "-wal"), size)

    @kind("db-zero-page")
    def _(fx, data, r):
        p = r.randrange(fx.pages)
        with open(os.path.join(data, STORE), "r+b") as f:
            f.seek(p * fx.page + (100 if p == 0 and r.random() < 0.5 else 0))
            f.write(bytes(fx.page - (f.tell() - p * fx.page)))
        return f"page {p + 1}"

    @kind("wal-zero-frame", with_wal)
    def _(fx, data, r):
        i = r.randrange(fx.frames)
        with open(os.path.join(data, STORE + "-wal"), "r+b") as f:
            f.seek(frame_at(fx, i))
            f.write(bytes(24 + fx.page))
        return f"frame {i}"

    @kind("db-swap-pages", [f for f in fx_all if f.pages >= 2])
    def _(fx, data, r):
        a, b = r.sample(range(fx.pages), 2)
        path = os.path.join(data, STORE)
        with open(path, "r+b") as f:
            f.seek(a * fx.page)
            pa = f.read(fx.page)
            f.seek(b * fx.page)
            pb = f.read(fx.page)
            f.seek(a * fx.page)
            f.write(pb)
            f.seek(b * fx.page)
            f.write(pa)
        return f"pages {a + 1} and {b + 1}"

    @kind("wal-swap-frames", [f for f in with_wal if f.frames >= 2])
    def _(fx, data, r):
        a, b = r.sample(range(fx.frames), 2)
        path = os.path.join(data, STORE + "-wal")
        n = 24 + fx.page
        with open(path, "r+b") as f:
            f.seek(frame_at(fx, a))
            fa = f.read(n)
            f.seek(frame_at(fx, b))
            fb = f.read(n)
            f.seek(frame_at(fx, a))
            f.write(fb)
            f.seek(frame_at(fx, b))
            f.write(fa)
        return f"frames {a} and {b}"

    @kind("wal-older-copy", [f for f in fx_all if any(os.path.exists(w) and os.path.getsize(w) > 32
                                                        for _, w in f.snaps[:-1])])
    def _(fx, data, r):
        ks = [k for k, (_, w) in enumerate(fx.snaps[:-1]) if os.path.exists(w) and os.path.getsize(w) > 32]
        k = r.choice(ks)
        shutil.copyfile(fx.snaps[k][1], os.path.join(data, STORE + "-wal"))
        _remove(os.path.join(data, STORE + "-shm"))
        return f"log of commit {k}"

    @kind("db-older-copy", [f for f in fx_all if len(f.snaps) > 2])
    def _(fx, data, r):
        k = r.randrange(len(fx.snaps) - 1)
        shutil.copyfile(fx.snaps[k][0], os.path.join(data, STORE))
        return f"file of commit {k}, this log"

    @kind("wal-foreign", fx_all)
    def _(fx, data, r):
        others = [o for o in with_wal if o is not fx]
        o = r.choice(others)
        shutil.copyfile(o.wal, os.path.join(data, STORE + "-wal"))
        _remove(os.path.join(data, STORE + "-shm"))
        return f"log of {o.name}"

    @kind("shm-garbage")
    def _(fx, data, r):
        with open(os.path.join(data, STORE + "-shm"), "wb") as f:
            f.write(bytes(r.randrange(256) for _ in range(r.choice([7, 4096, 32768]))))
        return ""

    @kind("shm-zero-header", with_wal)
    def _(fx, data, r):
        path = os.path.join(data, STORE + "-shm")
        if os.path.exists(path):
            with open(path, "r+b") as f:
                f.write(bytes(136))
        return ""

    def replace(which, what):
        def fn(fx, data, r):
            path = os.path.join(data, STORE + which)
            _remove(path)
            if what == "folder":
                os.makedirs(os.path.join(path, "inside"))
            elif what == "pipe":
                os.mkfifo(path)
            elif what == "dangling-link":
                os.symlink(os.path.join(data, "nowhere", "x"), path)
            elif what == "loop-link":
                os.symlink(path, path)
            elif what == "dev-null":
                os.symlink("/dev/null", path)
            elif what == "dev-zero":
                os.symlink("/dev/zero", path)
            return ""
        return fn

    for which, label in (("", "db"), ("-wal", "wal"), ("-shm", "shm")):
        for what in ("folder", "pipe", "dangling-link", "loop-link", "dev-zero"):
            kinds.append((f"{label}-is-{what}", with_wal if label != "db" else fx_all,
                          replace(which, what)))
    kinds.append(("db-is-dev-null", fx_all, replace("", "dev-null")))

    @kind("db-link-to-copy")
    def _(fx, data, r):
        real = os.path.join(os.path.dirname(data), "elsewhere")
        os.makedirs(real)
        for s in SIDES:
            p = os.path.join(data, STORE + s)
            if os.path.exists(p):
                shutil.move(p, os.path.join(real, STORE + s))
        os.symlink(os.path.join(real, STORE), os.path.join(data, STORE))
        return ""

    @kind("datadir-is-file")
    def _(fx, data, r):
        shutil.rmtree(data)
        with open(data, "w") as f:
            f.write("not a folder\n")
        return ""

    def read_only(what):
        def fn(fx, data, r):
            if os.geteuid() == 0:
                # The root user may write anything: the game runs as nobody instead.
                os.chown(os.path.dirname(data), NOBODY, NOBODY)
                for root, dirs, files in os.walk(data):
                    for n in dirs + files:
                        os.chown(os.path.join(root, n), NOBODY, NOBODY)
                os.chown(data, NOBODY, NOBODY)
            if what == "folder":
                os.chmod(data, 0o555)
            targets = {"db": [""], "wal": ["-wal"], "all": ["", "-wal", "-shm"], "folder": ["", "-wal"]}[what]
            for s in targets:
                p = os.path.join(data, STORE + s)
                if os.path.exists(p):
                    os.chmod(p, 0o444)
            return "as nobody" if os.geteuid() == 0 else ""
        return fn

    for what in ("db", "wal", "all", "folder"):
        kinds.append((f"read-only-{what}", fx_all, read_only(what)))

    for vname, rows in VALUES.items():
        def fn(fx, data, r, rows=rows):
            sql(data, rows)
            return ""
        kinds.append((f"value-{vname}", fx_all, fn))

    cases, seen = [], set()
    rounds = 0
    while len(cases) < count and rounds < 100:
        rounds += 1
        for kname, pool, fn in kinds:
            if len(cases) >= count:
                break
            if not pool:
                continue
            fx = pool[rng.randrange(len(pool))]
            sub = rng.getrandbits(32)
            name = f"{kname}:{fx.name}:{len(cases)}"
            if (kname, fx.name) in seen and rounds > 1 and not any(
                    w in kname for w in ("flip", "truncate", "zero", "swap", "older", "foreign", "garbage")):
                # A fixed edit says nothing new on the same store a second time.
                continue
            seen.add((kname, fx.name))
            run_as = NOBODY if kname.startswith("read-only") and os.geteuid() == 0 else None
            cases.append(Case(name, fx, (fn, sub), run_as, 2 if kname == "datadir-is-file" else 0))
    return cases


def _remove(path):
    if os.path.islink(path) or os.path.isfile(path):
        os.unlink(path)
    elif os.path.isdir(path):
        shutil.rmtree(path)
    elif os.path.exists(path):
        os.unlink(path)


# ------------------------------------------------------------------ one case

def prepare(case, tmp):
    data = os.path.join(tmp, "data")
    copy_store(case.fixture.data, data)
    fn, r = case.damage
    detail = fn(case.fixture, data, random.Random(r))
    return data, detail


def run_case(args, case):
    fx = case.fixture
    problems = {}
    with tempfile.TemporaryDirectory(prefix="zentrel-dmg-") as tmp:
        os.chmod(tmp, 0o755)
        data, detail = prepare(case, tmp)
        out = launch(args.binary, data, args.launch_limit, case.run_as)
        # Make it removable again.
        if os.path.isdir(data):
            os.chmod(data, 0o755)
    told, lines = said(out)
    if out["code"] == "hang":
        problems["hang"] = f"no end within {args.launch_limit:.0f} s"
    elif out["code"] != case.status or (case.status and not out["stderr"].strip()):
        problems["exit"] = f"status {out['code']}: {out['stderr'][-600:]}"
    if case.status:
        return case, detail, f"status {case.status}", problems, out["stderr"].splitlines()[-1:]
    if SANITIZER.search(out["stderr"]):
        m = SANITIZER.search(out["stderr"])
        problems["sanitizer"] = out["stderr"][max(0, m.start() - 200):m.start() + 800]
    if len(out["dumps"]) < DUMPS and "hang" not in problems and "exit" not in problems:
        problems["dumps"] = f"{len(out['dumps'])} of {DUMPS}: {out['stderr'][-400:]}"
    for d in out["dumps"]:
        pu = d.get("powerups", {})
        for k in ("hammerUse", "changeUse", "doubleUse"):
            if k in pu and not 0 <= pu[k] <= MAX_COUNT:
                problems["count"] = f"{k} shows {pu[k]}"
        if not 0 <= d.get("daily", {}).get("secondsLeft", 0) <= DAY:
            problems["roll locked"] = f"secondsLeft {d['daily']['secondsLeft']}"
        if not 0 <= d.get("gift", {}).get("secondsToNext", 0) <= GIFT_WAIT:
            problems["gift locked"] = f"secondsToNext {d['gift']['secondsToNext']}"
    outcome = "same"
    got = resumes(out)
    if len(out["dumps"]) >= DUMPS:
        want = fx.reference
        if got != want:
            if told:
                outcome = "told"
            else:
                # Latest first: a roll back is mostly to a recent commit.
                back = next((k for k in reversed(range(len(fx.snaps)))
                             if fx.snap_resume(args, k) == got), None)
                if back is not None:
                    # Whole, but with a saved game gone: say so apart from the rest.
                    lost = [m for m, g, w in zip(("normal", "colour"), got, want)
                            if g != w and not saved_game(g) and saved_game(w)]
                    outcome = "rolled back" + (f" ({', '.join(lost)} game gone)" if lost else "")
                else:
                    which = [m for m, g, w in zip(("normal", "colour"), got, want) if g != w]
                    problems["silent wrong resume"] = (
                        f"{', '.join(which)} resumed other than stored, with no word: "
                        + "; ".join(describe(g, w) for g, w in zip(got, want) if g != w))
        elif told:
            outcome = "same, told"
    if problems:
        outcome = "FAIL"
    if outcome in ("told", "same, told"):
        how = [w for w, on in (("notice", out["notice"]), ("set aside", out["aside"]),
                               ("log", lines)) if on]
        outcome += " (" + ", ".join(how) + ")" if how else ""
    return case, detail, outcome, problems, lines


def saved_game(sig):
    """Whether a resume signature shows a game under way (a cube on the board or a score)."""
    g = json.loads(sig) if sig else None
    return bool(g) and (any(g[2] or []) or bool(g[4]))


def describe(got, want):
    g, w = json.loads(got) if got else None, json.loads(want) if want else None
    if not g or not w:
        return f"{g!r:.80} for {w!r:.80}"
    names = ("mode", "size", "cells", "colours", "score", "slots")
    out = []
    for n, a, b in zip(names, g, w):
        if a != b:
            if n in ("cells", "colours") and isinstance(a, list) and isinstance(b, list) and len(a) == len(b):
                diff = [i for i, (x, y) in enumerate(zip(a, b)) if x != y]
                out.append(f"{n} differ at {diff[:8]}")
            else:
                out.append(f"{n} {a} for {b}")
    return ", ".join(out)


# ------------------------------------------------------------------ the sweep

def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("binary", help="the game under test")
    ap.add_argument("shim", help="the kill shim, for the committed states of the stores")
    ap.add_argument("--maker", help="the game that writes the stores (default: BINARY)")
    ap.add_argument("--cases", type=int, default=150)
    ap.add_argument("--sample", type=int, default=0, help="N of the cases, spread over the kinds")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--launch-limit", type=float, default=0,
                    help="seconds a launch may take before it counts as hung (default 30, 120 sanitized)")
    ap.add_argument("--time-limit", type=float, default=0, help="stop starting cases after S seconds")
    ap.add_argument("--only", help="the case of this name (or names containing it)")
    ap.add_argument("--keep", help="with --only: leave the damaged folder here")
    ap.add_argument("--verbose", action="store_true")
    args = ap.parse_args()
    args.binary = os.path.abspath(args.binary)
    args.shim = os.path.abspath(args.shim)
    args.maker = os.path.abspath(args.maker or args.binary)
    if not args.launch_limit:
        sanitized = b"AddressSanitizer" in open(args.binary, "rb").read()
        args.launch_limit = 120 if sanitized else 30
    start = time.monotonic()
    work = tempfile.mkdtemp(prefix="zentrel-damage-")
    os.chmod(work, 0o755)
    try:
        with ThreadPoolExecutor(max(1, args.jobs)) as pool:
            fxs = dict(zip(fixtures(), pool.map(lambda kv: Fixture(args, kv[0], kv[1], work),
                                                 fixtures().items())))
        for fx in fxs.values():
            with tempfile.TemporaryDirectory() as tmp:
                copy_store(fx.data, tmp)
                ref = launch(args.binary, tmp, args.launch_limit)
            if len(ref["dumps"]) < DUMPS or ref["code"] != 0 or said(ref)[0]:
                sys.exit(f"fixture {fx.name} does not relaunch cleanly: {ref['code']} "
                         f"{said(ref)[1]} {ref['stderr'][-800:]}")
            fx.reference = resumes(ref)
            k = fx.keys()
            print(f"store {fx.name}: {len(fx.snaps)} commits, {fx.pages} pages, {fx.frames} log frames; "
                  f"saved normal {k.get('savedSize', ('', 0))[1]}, colour {k.get('savedSizeColor', ('', 0))[1]}, "
                  f"best {struct.unpack('<f', struct.pack('<I', k['highScore'][1]))[0] if 'highScore' in k else '-'}, theme {k.get('selectedTheme', ('', '-'))[1]}")
        cases = generate(fxs, args.seed, 5000 if args.only else args.cases)
        if args.sample and not args.only:
            # Spread over the kinds, which the cases take in turn.
            cases = [cases[i * len(cases) // args.sample] for i in range(min(args.sample, len(cases)))]
        if args.only:
            cases = [c for c in cases if c.name == args.only] or [c for c in cases if args.only in c.name]
            if not cases:
                sys.exit(f"no case named {args.only}")
        if args.keep:
            for c in cases[:1]:
                dest = os.path.abspath(args.keep)
                os.makedirs(dest, exist_ok=True)
                _, detail = prepare(c, dest)
                script = os.path.join(dest, "relaunch.script")
                with open(script, "w") as f:
                    f.write(RELAUNCH)
                print(f"{c.name} ({detail}) left in {dest}/data; launch it with:\n  "
                      + " ".join(game_cmd(args.binary, os.path.join(dest, "data"), script)))
                print("(changes the folder: copy it first to run again)")
            return

        results, skipped = [], 0
        lock = threading.Lock()

        def one(case):
            nonlocal skipped
            if args.time_limit and time.monotonic() - start > args.time_limit:
                with lock:
                    skipped += 1
                return
            try:
                res = run_case(args, case)
            except Exception as e:  # the sweep's own fault: say which case
                res = (case, "", "FAIL", {"sweep error": traceback.format_exc(limit=-3)}, [])
            with lock:
                results.append(res)
                c, detail, outcome, problems, lines = res
                if args.verbose or problems:
                    print(f"{'FAIL' if problems else 'ok  '} {c.name} ({detail}): {outcome}"
                          + (f" [{lines[0][:160]}]" if lines and args.verbose else "")
                          + "".join(f"\n     {k}: {v}" for k, v in problems.items())
                          + (f"\n     again: {sys.argv[0]} {args.binary} {args.shim} --seed {args.seed}"
                             f" --only {c.name} [--keep DIR]" if problems else ""), flush=True)

        with ThreadPoolExecutor(max(1, args.jobs)) as pool:
            list(pool.map(one, cases))
    finally:
        for root, dirs, _ in os.walk(work):
            for d in dirs:
                try:
                    os.chmod(os.path.join(root, d), 0o755)
                except OSError:
                    pass
        shutil.rmtree(work, ignore_errors=True)

    tally, kinds_failed = {}, {}
    for c, _, outcome, problems, _ in results:
        tally[outcome] = tally.get(outcome, 0) + 1
        for k in problems:
            kinds_failed[k] = kinds_failed.get(k, 0) + 1
    print(f"damaged stores: {len(results)}" + (f"; {skipped} not run (time limit)" if skipped else "")
          + f" in {time.monotonic() - start:.0f} s ({args.binary}); by outcome:")
    for k in sorted(tally, key=lambda k: (k == "FAIL", k)):
        print(f"  {k}: {tally[k]}")
    print("failures by kind:")
    for k in ("exit", "hang", "sanitizer", "silent wrong resume", "count", "roll locked", "gift locked",
              "dumps", "sweep error"):
        print(f"  {k}: {kinds_failed.get(k, 0)}")
    sys.exit(1 if kinds_failed else 0)


if __name__ == "__main__":
    main()
