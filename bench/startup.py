#!/usr/bin/env python3
"""Start-up times of the windowed game: process start to the splash's first frame, and to the
interactive main menu, with where the time went. Medians over several runs.

usage: bench/startup.py [path/to/zentrel] [runs] [--fresh]
Runs under SDL's offscreen driver unless a display is set. A returning player's start by default
(one data folder, made by a first run that is not counted); --fresh starts each run with none.
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile

args = [a for a in sys.argv[1:] if a != "--fresh"]
fresh = "--fresh" in sys.argv
zentrel = args[0] if args else "build-release/zentrel"
runs = int(args[1]) if len(args) > 1 else 9

env = dict(os.environ)
if not (env.get("DISPLAY") or env.get("WAYLAND_DISPLAY")):
    env.setdefault("SDL_VIDEODRIVER", "offscreen")  # the display given, when there is one
env.setdefault("SDL_AUDIODRIVER", "dummy")
def launch(data):
    # SIGTERM once the menu is up: the game quits cleanly and prints its figures.
    r = subprocess.run(["timeout", "-s", "TERM", "3", zentrel, "--data-dir", data, "--frame-stats"],
                       capture_output=True, text=True, env=env)
    return r.stderr


fields = {}
with tempfile.TemporaryDirectory() as kept:
    if not fresh:
        launch(kept)
    for _ in range(runs):
        with tempfile.TemporaryDirectory() as new:
            text = launch(new if fresh else kept)
        for name, value in re.findall(r"([a-z][a-z ]*?) (\d+\.\d+)", text):
            fields.setdefault(name.strip(), []).append(float(value))

want = ["first frame", "main menu interactive at", "peak memory", "store", "sdl", "devices", "context",
        "renderer", "audio", "splash", "drawn", "first render", "menu frame", "render"]
for name in want:
    if name in fields:
        v = fields[name]
        print(f"{name:26s} median {statistics.median(v):8.1f}   min {min(v):8.1f}   max {max(v):8.1f}")
