#!/usr/bin/env python3
"""Writes the games the crash sweep kills (tests/crash/games/*.script): seeded headless games that
place, clear, grow, win each power-up by a video and spend it, take the gift and the daily roll.
Each move is picked from the dump before it, so a game is worked out once, here, and the sweep
plays the fixed lines again (the same lines and seed give the same run).

    make_games.py BINARY [--only NAME]
"""
import argparse
import os
import random
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "golden"))
from record import VIEW_SETS, Session, coords, lines_through, on_face, placements  # noqa: E402

POWERS = {"hammer": ("btnHammerPlay", "hammerUse"), "change": ("btnChangePlay", "changeUse"),
          "double": ("btnDoublePlay", "doubleUse")}

# (name, mode, seed, steps). Steps: ("drops", N), ("grow", SIZE), ("end",) plays to game over;
# "daily" takes the free roll from the menu before the game; a power-up name wins it by a video
# when none is left, then spends it; "gift" takes the gift; "skip" asks for a video and skips it.
GAMES = [
    ("normal-powerups", "normal", 11,
     ["daily", ("drops", 5), "hammer", ("drops", 3), "change", ("drops", 2), "double", ("grow", 4),
      "gift", ("drops", 3), "hammer"]),
    ("colour-powerups", "colour", 12,
     [("drops", 4), "double", ("drops", 3), "hammer", "skip", ("drops", 3), "change", ("drops", 6)]),
    ("normal-to-the-end", "normal", 13,
     [("drops", 3), "change", "change", ("grow", 4), ("drops", 2), "hammer", "gift", "double", ("end",)]),
]


class Player:
    def __init__(self, session, mode, seed):
        self.g, self.mode, self.rng = session, mode, random.Random(seed)
        self.views = VIEW_SETS["upright" if mode == "colour" else "side"]

    def moves(self, s):
        n = s["size"]
        filled = {i for i, v in enumerate(s["cells"]) if v}
        colours = {i: c for i, c in enumerate(s["colors"]) if c}
        out = []
        for slot, info in enumerate(s["slots"], start=1):
            if info["used"] or not info["pattern"]:
                continue
            colour = info["colorId"] if self.mode == "colour" else 0
            for v, k, cover in placements(n, info["pattern"], colour):
                if v not in self.views or not filled.isdisjoint(cover):
                    continue
                after = filled | cover
                cols = {**colours, **{q: info["colorId"] for q in cover}}
                lines = [l for l in {l for q in cover for l in lines_through(n)[q]}
                         if all(i in after for i in l)
                         and (self.mode != "colour" or len({cols.get(i) for i in l}) == 1)]
                out.append((len(lines), self.rng.random(), slot, v, k))
        return sorted(out, reverse=True)

    def drop(self):
        """The move that clears the most lines; False when none is left."""
        s = self.g.dump()
        if s["gameover"]:
            return False
        for _, _, slot, v, k in self.moves(s)[:8]:
            after = self.g.attempt(f"camera {v.pitch} {v.yaw}", f"drag-slot {slot} {k}", "wait 0.5")
            if after is None:
                continue
            if after["size"] != s["size"] and not after["gameover"]:
                self.g.send("until-built", "wait 1")
            return True
        return False

    def video(self, button):
        self.g.send(f"click {button}", "frames 2", "ad finished", "click btnWatchAndWin", "frames 3",
                    "key space", "wait 0.5")

    def power(self, name):
        button, count = POWERS[name]
        s = self.g.dump()
        if s["powerups"][count] == 0:
            self.video(button)
            assert self.g.dump()["powerups"][count] == 1, f"no {name} won"
        if name != "hammer":
            self.g.send(f"click {button}", "wait 0.5")
        else:
            n = s["size"]
            # A cube on a face that some view looks at.
            target = next((v, k) for v in VIEW_SETS["upright"] for k in range(n ** 3)
                          if s["cells"][k] and on_face(coords(k, n), v.face, n))
            v, k = target
            self.g.send(f"camera {v.pitch} {v.yaw}", f"click {button}", "frames 2", f"tap-cell {k}",
                        "wait 0.5")
        after = self.g.dump()
        assert after["powerups"][count] == 0, f"{name} not spent: {after['powerups']}"

    def play(self, steps):
        g = self.g
        g.send("until-scene Scene1")
        if "daily" in steps:
            g.send("click btnDailyOverride", "until-scene RollScene")
            for first in (True, False):
                taps = 2 if first else 1
                g.send(*["pointer-down 540 600", "pointer-up"] * taps, "until-roll awarded",
                       "click btnGotIt", "frames 2")
            g.send("until-scene Scene1", "frames 2")
        g.send(f"start {self.mode}", "until-built", "wait 1")
        for step in steps:
            if step == "daily":
                continue
            if isinstance(step, tuple):
                if step[0] == "drops":
                    for _ in range(step[1]):
                        if not self.drop():
                            break
                elif step[0] == "grow":
                    for _ in range(80):
                        if g.dump()["size"] >= step[1] or not self.drop():
                            break
                    assert g.dump()["size"] >= step[1], "did not grow"
                elif step[0] == "end":
                    for _ in range(200):
                        if not self.drop():
                            break
                    g.send("wait 1")
            elif step == "gift":
                g.send("ad finished", "click btnGift", "frames 3", "key space", "wait 0.5")
            elif step == "skip":
                g.send("click btnChangePlay", "frames 2", "ad skipped", "click btnWatchAndWin",
                       "frames 3", "click btnCloseBuyPower", "wait 0.5")
            else:
                self.power(step)
        g.send("wait 1")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--only")
    args = ap.parse_args()
    out_dir = os.path.join(HERE, "games")
    os.makedirs(out_dir, exist_ok=True)
    for name, mode, seed, steps in GAMES:
        if args.only and args.only not in name:
            continue
        with tempfile.TemporaryDirectory() as work:
            session = Session(os.path.abspath(args.binary), seed, work)
            Player(session, mode, seed).play(steps)
            last = session.dump()
            session.finish()
        lines = [l for l in session.script if l != "dump"]
        lines.insert(1, f"# mode {mode}")
        with open(os.path.join(out_dir, name + ".script"), "w") as f:
            f.write("\n".join(lines) + "\n")
        print(f"{name}: size {last['size']}, score {last['score'] or last['scoreRubic']}, "
              f"powerups {last['powerups']}, gameover {last['gameover']}")


if __name__ == "__main__":
    main()
