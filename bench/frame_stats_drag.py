#!/usr/bin/env python3
"""Frame times while a piece is dragged over a full size-5 board, in the real window.

usage: bench/frame_stats_drag.py [path/to/zentrel]
Runs under SDL's offscreen driver unless a display is set; prints the --frame-stats lines.
"""
import math
import os
import subprocess
import sys
import tempfile

zentrel = sys.argv[1] if len(sys.argv) > 1 else "build-release/zentrel"
lines = ["pref savedSizeColor int 5", "pref lastScoreColor float 10"]
for k in range(125):
    if k % 5 == 0 and k < 25:
        continue  # a few free cells on the top layer
    lines += [f"pref c{k} int 1", f"pref cID{k} int {k % 6 + 1}"]
lines += ["until-scene Scene1", "start colour", "until-built 30", "wait 2", "press btnSwipe1"]
for i in range(600):
    lines.append(f"pointer-move {270 + 150 * math.sin(i / 20):.0f} {480 + 200 * math.cos(i / 30):.0f}")
lines += ["pointer-up", "frames 5"]

env = dict(os.environ)
if not (env.get("DISPLAY") or env.get("WAYLAND_DISPLAY")):
    env.setdefault("SDL_VIDEODRIVER", "offscreen")  # the display given, when there is one
env.setdefault("SDL_AUDIODRIVER", "dummy")
with tempfile.TemporaryDirectory() as data:
    r = subprocess.run([zentrel, "--size", "540x960", "--data-dir", data, "--script", "-", "--frame-stats"],
                       input="\n".join(lines) + "\n", text=True, capture_output=True, env=env)
    sys.stderr.write("".join(l + "\n" for l in r.stderr.splitlines() if "frame" in l or "memory" in l))
    sys.exit(r.returncode)
