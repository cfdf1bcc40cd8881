#!/usr/bin/env python3
"""Start-up times of the windowed game: process start to the splash's first frame, and to the
interactive main menu, with where the time went. Medians over several runs.

usage: bench/startup.py [path/to/zentrel] [runs]
Runs under SDL's offscreen driver unless a display is set.
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile

zentrel = sys.argv[1] if len(sys.argv) > 1 else "build-release/zentrel"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 9

env = dict(os.environ)
env.setdefault("SDL_VIDEODRIVER", "offscreen")
env.setdefault("SDL_AUDIODRIVER", "dummy")
fields = {}
for _ in range(runs):
    with tempfile.TemporaryDirectory() as data:
        # SIGTERM once the menu is up: the game quits cleanly and prints its figures.
        r = subprocess.run(["timeout", "-s", "TERM", "3", zentrel, "--data-dir", data, "--frame-stats"],
                           capture_output=True, text=True, env=env)
    text = r.stderr
    for name, value in re.findall(r"([a-z][a-z ]*?) (\d+\.\d+)", text):
        fields.setdefault(name.strip(), []).append(float(value))

want = ["first frame", "main menu interactive at", "peak memory", "store", "sdl", "devices", "context",
        "renderer", "audio", "splash", "drawn", "first render", "menu frame", "render"]
for name in want:
    if name in fields:
        v = fields[name]
        print(f"{name:26s} median {statistics.median(v):8.1f}   min {min(v):8.1f}   max {max(v):8.1f}")
