#!/usr/bin/env python3
"""Records the golden replays: seeded headless games played through `--script -`.

Each game is written as NN-name.script (every line sent, so `--script FILE` plays it again; the
lines of separate processes on one data dir are split by "# restart") and NN-name.dumps.gz (the
output of every `dump`, one JSON line each). While playing, every drop is also worked out from
the rules as the README states them; where the game did otherwise it is printed as a finding.

    record.py BINARY [--only NAME ...] [--out DIR] [--check-views]
"""
import argparse
import gzip
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass, field
from multiprocessing import Pool

HERE = os.path.dirname(os.path.abspath(__file__))
MAX_DROPS = 150
SETTLE = "wait 1"  # the camera glides onto a new board for a while after it is built


# ---------------------------------------------------------------- the board

def coords(k, n):
    return ((k // n) % n, -(k // (n * n)), k % n)


def index(p, n):
    return -p[1] * n * n + p[0] * n + p[2]


def inside(p, n):
    return 0 <= p[0] < n and 0 <= p[2] < n and -n < p[1] <= 0


def on_face(p, face, n):
    x, y, z = p
    return {1: z == 0, 2: z == n - 1, 3: x == n - 1, 4: x == 0, 5: y == 0, 6: y == -(n - 1)}[face]


_LINES = {}


def lines_through(n):
    """For each cell, the lines along the three axes that pass through it."""
    if n not in _LINES:
        lines = [tuple(s + i for i in range(n)) for s in range(0, n ** 3, n)]
        lines += [tuple(s + i * n * n for i in range(n)) for s in range(n * n)]
        lines += [tuple(s + i * n for i in range(n)) for s in range(n ** 3) if (s // n) % n == 0]
        _LINES[n] = [[line for line in lines if k in line] for k in range(n ** 3)]
    return _LINES[n]


def cells_of(pattern):
    rows = pattern.split("-")
    width = len(rows[0])
    return [(r, c) for r, row in enumerate(rows) for c, ch in enumerate(row[:width]) if ch == "1"]


# A view: the camera angles, the face its pieces land on, and the world steps of one pattern row
# and one pattern column from the cell under the piece's root. Established by --check-views
# (drops from each view onto an empty board); flipped views are the upright ones seen over the
# pole.
@dataclass(frozen=True)
class View:
    pitch: int
    yaw: int
    face: int
    row: tuple
    col: tuple


VIEWS = [
    View(20, 10, 1, (0, -1, 0), (1, 0, 0)),
    View(20, 90, 4, (0, -1, 0), (0, 0, -1)),
    View(20, 180, 2, (0, -1, 0), (-1, 0, 0)),
    View(20, 270, 3, (0, -1, 0), (0, 0, 1)),
    View(60, 10, 5, (0, 0, -1), (1, 0, 0)),
    View(60, 90, 5, (-1, 0, 0), (0, 0, -1)),
    View(60, 180, 5, (0, 0, 1), (-1, 0, 0)),
    View(60, 270, 5, (1, 0, 0), (0, 0, 1)),
    View(300, 10, 6, (0, 0, 1), (1, 0, 0)),
    View(300, 90, 6, (1, 0, 0), (0, 0, -1)),
    View(300, 180, 6, (0, 0, -1), (-1, 0, 0)),
    View(300, 270, 6, (-1, 0, 0), (0, 0, 1)),
    View(160, 190, 1, (0, 1, 0), (-1, 0, 0)),
    View(160, 270, 4, (0, 1, 0), (0, 0, 1)),
    View(160, 0, 2, (0, 1, 0), (1, 0, 0)),
    View(160, 90, 3, (0, 1, 0), (0, 0, -1)),
    View(120, 190, 5, (0, 0, 1), (-1, 0, 0)),
    View(120, 270, 5, (1, 0, 0), (0, 0, 1)),
    View(120, 0, 5, (0, 0, -1), (1, 0, 0)),
    View(120, 90, 5, (-1, 0, 0), (0, 0, -1)),
    View(240, 190, 6, (0, 0, -1), (-1, 0, 0)),
    View(240, 270, 6, (-1, 0, 0), (0, 0, 1)),
    View(240, 0, 6, (0, 0, 1), (1, 0, 0)),
    View(240, 90, 6, (1, 0, 0), (0, 0, -1)),
]
VIEW_SETS = {
    "side": [v for v in VIEWS if v.pitch == 20],
    "upright": [v for v in VIEWS if v.pitch in (20, 60, 300)],
    "flipped": [v for v in VIEWS if v.pitch in (160, 120, 240)],
    "topbottom": [v for v in VIEWS if v.face in (5, 6)],
    "all": VIEWS,
}


def footprint(view, k, pattern, n):
    """Cells a piece covers when dropped on cell k from this view; None when some fall outside."""
    x, y, z = coords(k, n)
    out = []
    for r, c in cells_of(pattern):
        q = (x + r * view.row[0] + c * view.col[0], y + r * view.row[1] + c * view.col[1],
             z + r * view.row[2] + c * view.col[2])
        if not inside(q, n):
            return None
        out.append(index(q, n))
    return out


_PLACES = {}


def placements(n, pattern, colour=0):
    """(view, cell, cover) for every view and face cell where the shape lies inside the board;
    with a colour, only on that colour's face."""
    key = (n, pattern, colour)
    if key not in _PLACES:
        out = []
        for v in VIEWS:
            if colour and v.face != colour:
                continue
            for k in range(n ** 3):
                if on_face(coords(k, n), v.face, n):
                    cover = footprint(v, k, pattern, n)
                    if cover is not None:
                        out.append((v, k, frozenset(cover)))
        _PLACES[key] = out
    return _PLACES[key]


# Offered shapes by board size (the slots draw from these).
PATTERNS = ["1", "11", "1-1", "111", "1-1-1", "11-11", "10-11", "111-010", "01-11", "11-10", "11-01",
            "1111", "1-1-1-1", "100-111", "001-111", "110-011", "011-110", "010-111-010", "111-111-111",
            "111-100-100", "10-10-11", "010-111", "11111", "1-1-1-1-1", "10000-11111", "11111-00001",
            "11111-00100", "00100-00100-11111", "10-10-10-10-11", "111-101", "11-11-11", "1100-0111",
            "0110-1111"]
POOL = {3: PATTERNS[:8], 4: PATTERNS[:22] + PATTERNS[29:], 5: PATTERNS}


# ---------------------------------------------------------------- one process after another

class Died(Exception):
    pass


class Session:
    """The processes of one game on one data dir, and every line they were sent."""

    def __init__(self, binary, seed, work):
        self.binary, self.seed, self.work = binary, seed, work
        self.data = os.path.join(work, "data")
        os.makedirs(self.data)
        self.script = [f"# seed {seed}"]
        self.dumps = []
        self._process_start()
        self._spawn()

    def _process_start(self):
        self.run_line, self.run_dump = len(self.script), len(self.dumps)
        snap = os.path.join(self.work, "snap")
        shutil.rmtree(snap, ignore_errors=True)
        shutil.copytree(self.data, snap)

    def _spawn(self):
        self.p = subprocess.Popen(
            [self.binary, "--headless", "--dev", "--seed", str(self.seed), "--data-dir", self.data, "--script", "-"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, bufsize=1)

    def _write(self, lines):
        try:
            self.p.stdin.write("".join(l + "\n" for l in lines))
            self.p.stdin.flush()
        except BrokenPipeError:
            pass

    def _read(self):
        line = self.p.stdout.readline()
        if not line:
            self.p.wait()
            raise Died(self.p.stderr.read())
        return line.rstrip("\n")

    def send(self, *lines):
        self.script.extend(lines)
        self._write(lines)

    def dump(self):
        self.send("dump")
        line = self._read()
        self.dumps.append(line)
        return json.loads(line)

    def attempt(self, *lines):
        """Sends the lines and a dump; when the process refuses one of them (a cell it cannot
        reach), this process's lines are played again without them and None is returned."""
        mark = len(self.script)
        try:
            self.send(*lines)
            return self.dump()
        except Died as e:
            if "cannot be reached" not in str(e):
                raise RuntimeError(f"seed {self.seed}: the game stopped: {e}") from None
            del self.script[mark:]
            self._rerun()
            return None

    def _rerun(self):
        shutil.rmtree(self.data)
        shutil.copytree(os.path.join(self.work, "snap"), self.data)
        self._spawn()
        self._write(self.script[self.run_line:])
        for i in range(self.run_dump, len(self.dumps)):
            if self._read() != self.dumps[i]:
                raise RuntimeError(f"seed {self.seed}: a second run of the same lines differs")

    def restart(self):
        self.send("kill")
        self._close()
        self.script.append("# restart")
        self._process_start()
        self._spawn()

    def _close(self):
        self.p.stdin.close()
        rest = self.p.stdout.read()
        err = self.p.stderr.read()
        code = self.p.wait(timeout=60)
        if code != 0 or rest.strip():
            raise RuntimeError(f"seed {self.seed}: exit {code}: {err}{rest}")

    def finish(self):
        self.send("quit")
        self._close()


# ---------------------------------------------------------------- the player

@dataclass
class Plan:
    name: str
    mode: str  # normal | colour
    seed: int
    player: str  # greedy | poor | random
    views: str = "side"
    poor_from: int = 0  # the greedy player turns poor once the board is this size
    at: dict = field(default_factory=dict)  # drop number -> extra actions before it
    at_size: dict = field(default_factory=dict)  # board size -> extra actions once it is reached
    what: str = ""  # for the README


@dataclass
class Move:
    slot: int
    view: View
    cell: int
    covers: list
    lines: list


class Player:
    def __init__(self, plan, session):
        self.plan, self.g = plan, session
        self.rng = random.Random(plan.seed)
        self.findings = []
        self.drops = 0
        self.refused = 0
        self.ended = "cap"
        self.s = None

    # -- findings

    def note(self, what):
        self.findings.append(f"{self.plan.name} dump {len(self.g.dumps) - 1}: {what}")

    # -- the rules

    @property
    def colour(self):
        return self.plan.mode == "colour"

    def occupied(self, s):
        return {i for i, v in enumerate(s["cells"]) if v}

    def clears(self, s, cover, filled, colours):
        through = lines_through(s["size"])
        out = []
        for line in {line for q in cover for line in through[q]}:
            if all(i in filled for i in line):
                if not self.colour or len({colours.get(i) for i in line}) == 1:
                    out.append(line)
        return sorted(out)

    def offered(self, s):
        return [(slot, info) for slot, info in enumerate(s["slots"], start=1)
                if not info["used"] and info["pattern"]]

    def where(self, n, pattern, colour):
        """Every (view, cell, cover) that puts this shape on the board, empty or not."""
        return placements(n, pattern, colour if self.colour else 0)

    def freedom(self, n, filled, shapes):
        """How many placements these (pattern, colour) shapes still have."""
        return sum(1 for pattern, colour in shapes for _, _, cover in self.where(n, pattern, colour)
                   if filled.isdisjoint(cover))

    def fits(self, s):
        n, filled = s["size"], self.occupied(s)
        return any(filled.isdisjoint(cover) for _, info in self.offered(s)
                   for _, _, cover in self.where(n, info["pattern"], info["colorId"]))

    def moves(self, s, views):
        n = s["size"]
        filled = self.occupied(s)
        colours = {i: c for i, c in enumerate(s["colors"]) if c}
        allowed = set(views)
        out = []
        for slot, info in self.offered(s):
            for v, k, cover in self.where(n, info["pattern"], info["colorId"]):
                if v in allowed and filled.isdisjoint(cover):
                    cols = {**colours, **{q: info["colorId"] for q in cover}}
                    out.append(Move(slot, v, k, list(cover), self.clears(s, cover, filled | cover, cols)))
        return out

    def contact(self, s, m):
        n = s["size"]
        filled = self.occupied(s) | set(m.covers)
        touch = 0
        for q in m.covers:
            x, y, z = coords(q, n)
            for d in ((1, 0, 0), (-1, 0, 0), (0, 1, 0), (0, -1, 0), (0, 0, 1), (0, 0, -1)):
                p = (x + d[0], y + d[1], z + d[2])
                touch += not inside(p, n) or index(p, n) in filled
        return touch

    def choose(self, s, moves):
        """Greedy: most lines, then the most room left for the other offered shapes. Poor: fewest
        lines, then the least room left for any shape of this board's pool."""
        n = s["size"]
        poor = self.plan.player == "poor" or (self.plan.poor_from and n >= self.plan.poor_from)
        if self.plan.player == "random" and not poor:
            return self.rng.choice(moves)
        filled = self.occupied(s)
        after = lambda m: (filled | set(m.covers)) - {q for line in m.lines for q in line}
        if poor:
            first = lambda m: (len(m.lines), -len(m.covers), -self.contact(s, m))
            colours = [self.rng.randint(1, 6) for _ in POOL[n]]
            pool = list(zip(POOL[n], colours))
            then = lambda m: self.freedom(n, after(m), pool)
        else:
            first = lambda m: (-len(m.lines), -self.contact(s, m))
            others = lambda m: [(i["pattern"], i["colorId"]) for j, i in self.offered(s) if j != m.slot]
            then = lambda m: -self.freedom(n, after(m), others(m))
        moves = sorted(moves, key=lambda m: (first(m)[0], self.rng.random()))
        best_lines = first(moves[0])[0]
        short = sorted((m for m in moves if first(m)[0] == best_lines), key=first)[:40]
        scored = [((then(m),) + first(m)[1:], m) for m in short]
        top = min(k for k, _ in scored)
        return self.rng.choice([m for k, m in scored if k == top])

    # -- playing

    def start(self, resumed=None):
        g = self.g
        g.send("until-scene Scene1", f"start {self.plan.mode}", "until-built", SETTLE)
        s = g.dump()
        if resumed is not None:
            for k in ("size", "cells", "colors", "score", "scoreRubic"):
                if s[k] != resumed[k]:
                    self.note(f"the resumed game differs in {k}: {s[k]} after {resumed[k]} before")
        self.s = s

    def drop(self, m):
        s, n = self.s, self.s["size"]
        v = m.view
        after = self.g.attempt(f"camera {v.pitch} {v.yaw}", f"drag-slot {m.slot} {m.cell}", "wait 0.5")
        if after is None:
            return False
        self.drops += 1
        self.check_drop(s, m, after)
        self.check_saved(after)
        self.s = after
        if after["size"] != n and not after["gameover"]:
            self.g.send("until-built", SETTLE)
            grown = self.g.dump()
            self.check_growth(s, m, grown)
            self.s = grown
        return True

    def check_drop(self, s, m, t):
        n = s["size"]
        before = self.occupied(s)
        placed = before | set(m.covers)
        cleared = set(q for line in m.lines for q in line)
        key = "scoreRubic" if self.colour else "score"
        got = self.occupied(t) if t["size"] == n else None
        want = placed - cleared
        if got is not None and got == before != want:
            self.note(f"a legal drop of {s['slots'][m.slot - 1]['pattern']} on {m.covers} "
                      f"from ({m.view.pitch}, {m.view.yaw}) was refused: {t['log']}")
            return
        if got is not None:
            if got != want:
                extra, missing = sorted(got - want), sorted(want - got)
                self.note(f"cells after the drop on {m.covers} (lines {len(m.lines)}): "
                          f"extra {extra}, missing {missing}")
            if self.colour:
                for q in m.covers:
                    if q not in cleared and t["colors"][q] != s["slots"][m.slot - 1]["colorId"]:
                        self.note(f"cell {q} has colour {t['colors'][q]}, the piece "
                                  f"{s['slots'][m.slot - 1]['colorId']}")
                        break
        gained = t[key] - s[key]
        if gained != n * len(m.lines):
            self.note(f"{len(m.lines)} lines on a {n}-board scored {gained:g}"
                      + (f" (the board grew to {t['size']})" if t["size"] != n else ""))
        if t["inHand"]:
            self.note("a piece is still in hand after the drop")
        self.check_slots(s, m, t)
        if t["size"] == n:
            fits = self.fits(t)
            if t["gameover"] and fits:
                self.note("game over while a shape still fits")
            if not t["gameover"] and not fits:
                self.note("no shape fits any face, yet the game goes on")

    def check_slots(self, s, m, t):
        used = [x["used"] or j == m.slot for j, x in enumerate(s["slots"], 1)]
        if all(used):
            fresh = [x["pattern"] for x in t["slots"]]
            if any(x["used"] for x in t["slots"]) or not set(fresh) <= set(POOL[t["size"]] + POOL[s["size"]]):
                self.note(f"the slots refilled as {t['slots']}")
        elif [x["used"] for x in t["slots"]] != used or \
                [x["pattern"] for x in t["slots"]] != [x["pattern"] for x in s["slots"]]:
            self.note(f"slots after using slot {m.slot}: {t['slots']}")

    def check_saved(self, t):
        # What a save wrote is what a resumed game will show.
        n, p = t["size"], t["prefs"]
        if "SAVE NORMAL" in t["log"]:
            wrong = [k for k in range(n ** 3) if p.get(str(k)) != t["cells"][k]]
            if wrong or p.get("savedSize") != n or p.get("lastScore") != t["score"]:
                self.note(f"the save differs from the board: cells {wrong}, size "
                          f"{p.get('savedSize')}, score {p.get('lastScore')}")
        if "SAVE RUBIC" in t["log"]:
            wrong = [k for k in range(n ** 3) if p.get(f"c{k}") != t["cells"][k]
                     or (t["cells"][k] and p.get(f"cID{k}") != t["colors"][k])]
            if wrong or p.get("savedSizeColor") != n or p.get("lastScoreColor") != t["scoreRubic"]:
                self.note(f"the colour save differs from the board: cells {wrong}, size "
                          f"{p.get('savedSizeColor')}, score {p.get('lastScoreColor')}")
        if t["gameover"] and p.get("savedSizeColor" if self.colour else "savedSize"):
            self.note("the game is over but its save is kept")

    def check_growth(self, s, m, grown):
        # The grown board keeps each cube where it stood, so the far faces move out past them.
        n, big = s["size"], grown["size"]
        left = (self.occupied(s) | set(m.covers)) - set(q for line in m.lines for q in line)
        want = {index(coords(k, n), big) for k in left}
        if self.occupied(grown) != want:
            got = self.occupied(grown)
            self.note(f"after growing to {big}: extra {sorted(got - want)}, missing {sorted(want - got)}")

    # -- the extra actions

    def refuse(self, kind):
        s = self.s
        n = s["size"]
        filled = self.occupied(s)
        tries = []
        for slot, info in enumerate(s["slots"], start=1):
            if info["used"] or not info["pattern"]:
                continue
            for v in VIEW_SETS[self.plan.views]:
                wrong = self.colour and v.face != info["colorId"]
                if (kind == "colour") != wrong:
                    continue
                for k in range(n ** 3):
                    if not on_face(coords(k, n), v.face, n):
                        continue
                    cover = footprint(v, k, info["pattern"], n)
                    ok = {"occupied": cover is not None and k not in filled and any(q in filled for q in cover),
                          "outside": cover is None and k not in filled,
                          "colour": cover is not None and not any(q in filled for q in cover)}[kind]
                    if ok:
                        tries.append((slot, v, k))
        if not tries:
            return
        slot, v, k = self.rng.choice(tries)
        t = self.g.attempt(f"camera {v.pitch} {v.yaw}", f"drag-slot {slot} {k}", "wait 0.5")
        if t is None:
            return
        self.refused += 1
        expect = {"occupied": "INSIDE - ALREDY OCCUP", "outside": "OUTSIDE",
                  "colour": "one of main is occupied or color not correct"}[kind]
        if t["cells"] != s["cells"] or expect not in t["log"] or t["slots"] != s["slots"]:
            self.note(f"a drop meant to be refused ({kind}, slot {slot} on {k} from "
                      f"({v.pitch}, {v.yaw})) gave log {t['log']}")
        self.s = t

    def throw_away(self):
        s = self.s
        slot = next((i for i, x in enumerate(s["slots"], 1) if not x["used"]), None)
        if slot is None:
            return
        self.g.send(f"press btnSwipe{slot}", "pointer-move 540 120", "frames 3", "pointer-up", "wait 0.5")
        t = self.g.dump()
        self.refused += 1
        if t["cells"] != s["cells"] or t["slots"] != s["slots"] or t["inHand"]:
            self.note("a piece let go above the board was not simply given back")
        self.s = t

    def wander(self):
        # Turns the camera by hand and with the keys; the next drop sets its own view.
        pitch, yaw = self.rng.choice([(35, 200), (75, 300), (10, 45), (290, 120)])
        self.g.send(f"camera {pitch} {yaw}", "key LeftArrow", "key UpArrow", "frames 20")

    def act(self, action):
        if action in ("occupied", "outside", "colour"):
            self.refuse(action)
        elif action == "throw":
            self.throw_away()
        elif action == "wander":
            self.wander()
        elif action == "key-g":
            self.g.send("key G", "frames 2")
            self.s = self.g.dump()
            if not self.s["gameover"]:
                self.note("G did not end the game")
            self.ended = "key G"
        elif action == "pause-resume":
            self.g.send("pause", "frames 2", "resume", "frames 2")
        elif action in ("restart", "restart-unpaused"):
            before = self.s
            if action == "restart":
                self.g.send("pause")
                before = self.g.dump()
            self.g.restart()
            self.start(resumed=before)

    def play(self):
        self.start()
        reached = set()
        while self.drops < MAX_DROPS and not self.s["gameover"]:
            todo = list(self.plan.at.get(self.drops, ()))
            if self.s["size"] in self.plan.at_size and self.s["size"] not in reached:
                reached.add(self.s["size"])
                todo += self.plan.at_size[self.s["size"]]
            for action in todo:
                self.act(action)
                if self.s["gameover"]:
                    break
            if self.s["gameover"]:
                break
            legal = self.moves(self.s, VIEW_SETS[self.plan.views]) or self.moves(self.s, VIEWS)
            placed = False
            while legal and not placed:
                m = self.choose(self.s, legal)
                placed = self.drop(m)
                if not placed:
                    legal = [x for x in legal if (x.view, x.cell) != (m.view, m.cell)]
            if not placed:
                self.ended = "no move"
                break
        if self.s["gameover"] and self.ended == "cap":
            self.ended = "game over"
        self.g.send("wait 1")
        last = self.g.dump()
        self.g.finish()
        return last


# ---------------------------------------------------------------- the games

def plans():
    out = []

    def add(name, mode, seed, player, views="side", poor_from=0, at=None, at_size=None, what=""):
        out.append(Plan(f"{len(out) + 1:02d}-{name}", mode, seed, player, views, poor_from, at or {},
                        at_size or {}, what))

    n, c = "normal", "colour"
    for i, seed in enumerate((11, 12, 13)):
        add(f"greedy-side-{'abc'[i]}", n, seed, "greedy", "side", what="greedy on the four sides; growths")
    for i, seed in enumerate((21, 22)):
        add(f"greedy-all-{'ab'[i]}", n, seed, "greedy", "all", what="greedy from all 24 views")
    add("greedy-upright", n, 23, "greedy", "upright", what="greedy, sides plus top and bottom")
    add("greedy-flipped", n, 24, "greedy", "flipped", what="greedy from over-the-pole views only")
    add("greedy-topbottom", n, 25, "greedy", "topbottom", what="greedy on top and bottom only")
    for i, (seed, views) in enumerate(((313, "side"), (302, "all"), (300, "upright"), (315, "flipped"))):
        add(f"poor-over3-{'abcd'[i]}", n, seed, "poor", views, what=f"poor ({views}): game over at 3")
    add("poor-topbottom", n, 300, "poor", "topbottom", what="poor on top and bottom only")
    for i, (seed, views) in enumerate(((41, "side"), (42, "all"), (43, "upright"))):
        add(f"over4-{'abc'[i]}", n, seed, "greedy", views, poor_from=4, what=f"greedy to 4, then poor ({views})")
    for i, (seed, views) in enumerate(((51, "side"), (52, "all"), (53, "upright"))):
        add(f"over5-{'abc'[i]}", n, seed, "greedy", views, poor_from=5, what=f"greedy to 5, then poor ({views})")
    add("key-g-early", n, 61, "greedy", "side", at={3: ["key-g"]}, what="G after 3 drops")
    add("key-g-size4", n, 62, "greedy", "all", at_size={4: ["key-g"]}, what="G as soon as the board is 4")
    add("resume-paused", n, 71, "greedy", "side", at={5: ["restart"]}, what="pause, kill, resume after 5 drops")
    add("resume-size4", n, 72, "greedy", "all", at_size={4: ["restart"]}, what="pause, kill, resume on a 4-board")
    add("resume-size5", n, 76, "greedy", "upright", at_size={5: ["restart-unpaused"]},
        what="kill without pause on a 5-board, resume")
    add("resume-unpaused", n, 73, "greedy", "upright", at={8: ["restart-unpaused"]},
        what="kill without pause, resume")
    add("resume-twice", n, 74, "poor", "all", at={4: ["restart"], 9: ["restart-unpaused"]},
        what="two resumes, poor play")
    add("pause-in-process", n, 75, "greedy", "side", at={3: ["pause-resume"], 20: ["pause-resume"]},
        what="pause and resume in one process")
    add("refused-occupied", n, 81, "greedy", "all", at={k: ["occupied"] for k in (3, 6, 12, 30)},
        what="drops onto occupied cells")
    add("refused-outside", n, 82, "greedy", "side", at={k: ["outside"] for k in (0, 5, 25)},
        what="drops that stick out of the board")
    add("throw-away", n, 83, "greedy", "upright", at={k: ["throw"] for k in (0, 4, 15)},
        what="pieces let go above the board")
    add("refused-mixed", n, 84, "poor", "all", at={1: ["throw", "occupied"], 4: ["outside", "occupied"]},
        what="refusals and a throw-away, poor play")
    add("camera-wander", n, 85, "greedy", "all", at={k: ["wander"] for k in range(0, 60, 3)},
        what="camera turned by angles and keys between drops")
    for i, seed in enumerate((91, 92, 93)):
        add(f"random-{'abc'[i]}", n, seed, "random", "all", what="random legal moves")
    for i, (seed, views) in enumerate(((320, "upright"), (323, "all"), (103, "upright"))):
        add(f"colour-greedy-{'abc'[i]}", c, seed, "greedy", views, what=f"colour, greedy ({views})")
    add("colour-flipped", c, 104, "greedy", "flipped", what="colour, over-the-pole views")
    for i, (seed, views) in enumerate(((111, "upright"), (112, "all"), (113, "flipped"))):
        add(f"colour-poor-{'abc'[i]}", c, seed, "poor", views, what=f"colour, poor ({views}): game over")
    add("colour-wrong-face", c, 121, "greedy", "upright", at={k: ["colour"] for k in (0, 2, 7, 20)},
        what="colour pieces dropped on other faces")
    add("colour-refusals", c, 122, "greedy", "all", at={2: ["occupied"], 5: ["outside", "throw"], 9: ["occupied"]},
        what="colour, occupied, outside and thrown away")
    add("colour-resume", c, 123, "greedy", "upright", at={10: ["restart"]}, what="colour, pause, kill, resume")
    add("colour-resume-unpaused", c, 124, "poor", "all", at={6: ["restart-unpaused"]},
        what="colour, kill without pause, resume")
    add("colour-key-g", c, 125, "greedy", "upright", at={8: ["key-g"]}, what="colour, G after 8 drops")
    for i, seed in enumerate((320, 310)):
        add(f"colour-random-{'ab'[i]}", c, seed, "random", "all", what="colour, random legal moves")
    add("colour-wander", c, 133, "greedy", "all", at={k: ["wander"] for k in range(0, 40, 4)},
        what="colour, camera turned between drops")
    return out


def record(args):
    plan, binary, out_dir = args
    work = tempfile.mkdtemp(prefix="zentrel-golden-")
    try:
        g = Session(binary, plan.seed, work)
        p = Player(plan, g)
        last = p.play()
        with open(os.path.join(out_dir, plan.name + ".script"), "w") as f:
            f.write("\n".join(g.script) + "\n")
        with open(os.path.join(out_dir, plan.name + ".dumps.gz"), "wb") as f:
            with gzip.GzipFile(fileobj=f, mode="wb", compresslevel=9, mtime=0, filename="") as z:
                z.write(("\n".join(g.dumps) + "\n").encode())
        return dict(name=plan.name, mode=plan.mode, what=plan.what, drops=p.drops, refused=p.refused,
                    size=last["size"], ended=p.ended, findings=p.findings)
    finally:
        shutil.rmtree(work, ignore_errors=True)


# ---------------------------------------------------------------- the views, from drops

AXES = [(1, 0, 0), (-1, 0, 0), (0, 1, 0), (0, -1, 0), (0, 0, 1), (0, 0, -1)]


def check_view(args):
    """Drops small shapes from one view on the centre of a fresh 3-board until one row and
    column step explains every landing; returns the view as the game showed it."""
    binary, pitch, yaw = args
    candidates = [(u, v) for u in AXES for v in AXES if sum(a * b for a, b in zip(u, v)) == 0]
    face = None
    for seed in range(500, 540):
        work = tempfile.mkdtemp(prefix="zentrel-view-")
        try:
            g = Session(binary, seed, work)
            g.send("until-scene Scene1", "start normal", "until-built", SETTLE, f"camera {pitch} {yaw}")
            s = g.dump()
            face = s["face"]
            centre = index({1: (1, -1, 0), 2: (1, -1, 2), 3: (2, -1, 1), 4: (0, -1, 1),
                            5: (1, 0, 1), 6: (1, -2, 1)}[face], 3)
            for slot, info in enumerate(s["slots"], 1):
                cells = cells_of(info["pattern"])
                if max(r for r, _ in cells) > 1 or max(c for _, c in cells) > 1:
                    continue
                t = g.attempt(f"drag-slot {slot} {centre}", "wait 0.5")
                if t is None:
                    break
                landed = sorted(set(i for i, x in enumerate(t["cells"]) if x))
                candidates = [(u, v) for u, v in candidates
                              if sorted(footprint(View(pitch, yaw, face, u, v), centre, info["pattern"], 3)
                                        or []) == landed]
                break
            g.finish()
        finally:
            shutil.rmtree(work, ignore_errors=True)
        if len(candidates) <= 1:
            break
    return pitch, yaw, face, candidates


def check_views(binary):
    with ThreadPoolExecutor(os.cpu_count()) as ex:
        seen = list(ex.map(check_view, [(binary, v.pitch, v.yaw) for v in VIEWS]))
    bad = 0
    for v, (pitch, yaw, face, cands) in zip(VIEWS, seen):
        ok = face == v.face and cands == [(v.row, v.col)]
        bad += not ok
        print(f"({pitch:3}, {yaw:3}) face {face} row/column {cands}{'' if ok else '  <- differs from VIEWS'}")
    return bad == 0


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("binary")
    ap.add_argument("--only", action="append", help="record only games whose name contains this")
    ap.add_argument("--out", default=HERE)
    ap.add_argument("--check-views", action="store_true", help="find each view's landing from drops first")
    a = ap.parse_args()
    binary = os.path.abspath(a.binary)
    os.makedirs(a.out, exist_ok=True)
    if a.check_views and not check_views(binary):
        sys.exit("the views above do not land as VIEWS says; nothing recorded")
    todo = [p for p in plans() if not a.only or any(o in p.name for o in a.only)]
    if not todo:
        sys.exit("no game matches --only")
    with Pool(min(len(todo), os.cpu_count() or 4)) as pool:
        results = pool.map(record, [(p, binary, a.out) for p in todo])
    print("| game | mode | exercises | drops | refused or thrown | final size | ends |")
    print("|---|---|---|---|---|---|---|")
    for r in results:
        print(f"| {r['name']} | {r['mode']} | {r['what']} | {r['drops']} | {r['refused']} | {r['size']} | {r['ended']} |")
    findings = [f for r in results for f in r["findings"]]
    print(f"\n{len(findings)} findings" + (":" if findings else ""))
    for f in findings:
        print("  " + f)


if __name__ == "__main__":
    main()
