#!/usr/bin/env python3
"""What the windowed game costs while nobody plays, beside a peer game under the same X server.

usage: bench/idle.py [path/to/zentrel] [--runs N] [--seconds S] [--peer PATH|none]
                     [--display :N] [--threads N]

Starts its own Xvfb (or uses --display) with Mesa's software rasteriser, then for each run
starts Zentrel and the peer (BlockOut II, /usr/games/blockout2, by default) one after the other
and reads, for each:
  first frame   ms from process start to the first non-black pixel on the screen (xwd, 50 ms)
  menu          process CPU (all threads, share of one core) and frames a second at the menu
                (Mesa's own count, dumped once a second while frames are drawn: 0 when none
                was; a short burst in the window reads as its own rate, so trust the CPU)
  play          the same once a game is started (Zentrel: a click on PLAY; the peer: Return)
                and the board stands still
  hidden        the same with the window unmapped (minimised; with no window manager that is
                what iconify comes to)
  covered       the same with another window over the whole screen
  peak MB       peak resident memory at the end of the menu
For Zentrel alone: the menu at 1080x1920, process CPU a frame while a piece is dragged over a
full 5-board at 540x960, and the peak memory of a whole headless game. Medians over the runs.
"""
import argparse
import glob
import math
import os
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

here = os.path.dirname(os.path.abspath(__file__))
ap = argparse.ArgumentParser()
ap.add_argument("zentrel", nargs="?", default="build-release/zentrel")
ap.add_argument("--runs", type=int, default=3)
ap.add_argument("--seconds", type=float, default=4.0, help="length of each CPU window")
ap.add_argument("--peer", default="/usr/games/blockout2")
ap.add_argument("--display")
ap.add_argument("--threads", type=int, help="LP_NUM_THREADS for both games (default: Mesa's)")
args = ap.parse_args()
zentrel = os.path.abspath(args.zentrel)
peer = None if args.peer == "none" else args.peer

SCREEN_W, SCREEN_H = 1200, 2000


def need(tool):
    if not shutil.which(tool):
        sys.exit(f"idle.py: {tool} is missing (apt-get install xvfb x11-apps xdotool x11-utils)")


for tool in ("xwd", "xdotool", "xlogo"):
    need(tool)

xvfb = None
if args.display:
    display = args.display
else:
    need("Xvfb")
    display = next(f":{n}" for n in range(90, 200) if not os.path.exists(f"/tmp/.X11-unix/X{n}"))
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", f"{SCREEN_W}x{SCREEN_H}x24", "-br",
                             "-nolisten", "tcp"], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    for _ in range(100):
        if os.path.exists(f"/tmp/.X11-unix/X{display[1:]}"):
            break
        time.sleep(0.05)

runtime = tempfile.mkdtemp(prefix="idle-rt-")
base_env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=runtime)
base_env.pop("SDL_VIDEODRIVER", None)
base_env.pop("WAYLAND_DISPLAY", None)
if args.threads:
    base_env["LP_NUM_THREADS"] = str(args.threads)


def x(*cmd):
    return subprocess.run(list(cmd), env=base_env, capture_output=True, text=True).stdout


def window_has_picture(win):
    """Whether the window shows anything but black (xwd of the window)."""
    raw = subprocess.run(["xwd", "-id", win, "-silent"], env=base_env, capture_output=True).stdout
    if len(raw) < 100:
        return False
    header = struct.unpack(">25I", raw[:100])
    start = header[0] + header[19] * 12  # header size, then the colour map
    return len(raw[start:].lstrip(b"\x00")) > 0


def cpu_seconds(pid):
    """CPU time of every thread of the process so far, in seconds."""
    total = 0
    for f in glob.glob(f"/proc/{pid}/task/*/schedstat"):
        try:
            with open(f) as s:
                total += int(s.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total / 1e9


def peak_mb(pid):
    try:
        with open(f"/proc/{pid}/status") as s:
            for line in s:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024.0
    except OSError:
        pass
    return float("nan")


class Fps:
    """Frames a second as Mesa counts the swaps, its HUD hidden, dumped once a second."""

    def __init__(self, folder):
        self.file = os.path.join(folder, "fps")

    def values(self):
        try:
            with open(self.file) as f:
                return [float(v) for v in f.read().split()]
        except (OSError, ValueError):
            return []


def find_window(pid, name):
    ids = x("xdotool", "search", "--onlyvisible", "--pid", str(pid)).split() or \
        x("xdotool", "search", "--onlyvisible", "--name", name).split()
    return ids[-1] if ids else None


def window_of(pid, name):
    for _ in range(100):
        win = find_window(pid, name)
        if win:
            return win
        time.sleep(0.05)
    return None


def measure(proc, fps, seconds):
    before_fps = len(fps.values())
    c0, t0 = cpu_seconds(proc.pid), time.monotonic()
    time.sleep(seconds)
    c1, t1 = cpu_seconds(proc.pid), time.monotonic()
    got = fps.values()[before_fps:]
    # A hidden game swaps nothing, and Mesa then dumps nothing: no frames.
    rate = statistics.median(got[1:] or got) if got else 0.0
    return 100.0 * (c1 - c0) / (t1 - t0), rate


def session(cmd, name, start_play, settle, extra_env=None, data=None):
    """One launch: first frame, menu, play, hidden, covered. Returns a dict of figures."""
    hud = tempfile.mkdtemp(prefix="idle-hud-")
    env = dict(base_env, GALLIUM_HUD="fps", GALLIUM_HUD_VISIBLE="false", GALLIUM_HUD_PERIOD="1",
               GALLIUM_HUD_DUMP_DIR=hud, **(extra_env or {}))
    out = {}
    start = time.monotonic()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            cwd=data)
    first, win = None, None
    while time.monotonic() - start < 10 and proc.poll() is None:
        tick = time.monotonic()
        win = win or find_window(proc.pid, name)
        if win and window_has_picture(win):
            first = (time.monotonic() - start) * 1000.0
            break
        time.sleep(max(0.0, 0.05 - (time.monotonic() - tick)))
    out["first frame ms"] = first if first is not None else float("nan")
    fps = Fps(hud)
    win = win or window_of(proc.pid, name)
    time.sleep(max(0.0, settle - (time.monotonic() - start)))
    out["menu CPU %"], out["menu fps"] = measure(proc, fps, args.seconds)
    out["peak MB"] = peak_mb(proc.pid)
    if win:
        start_play(win)
        time.sleep(3.0)  # the board builds, the camera settles
        out["play CPU %"], out["play fps"] = measure(proc, fps, args.seconds)
        x("xdotool", "windowunmap", "--sync", win)
        time.sleep(0.5)
        out["hidden CPU %"], out["hidden fps"] = measure(proc, fps, args.seconds)
        x("xdotool", "windowmap", "--sync", win)
        time.sleep(0.5)
        cover = subprocess.Popen(["xlogo", "-geometry", f"{SCREEN_W}x{SCREEN_H}+0+0"],
                                 env=base_env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        time.sleep(1.0)
        out["covered CPU %"], out["covered fps"] = measure(proc, fps, args.seconds)
        cover.terminate()
        cover.wait()
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    shutil.rmtree(hud, ignore_errors=True)
    return out


def click_play(win):
    # PLAY sits 330 canvas units below the middle; the canvas is 1920 units tall here.
    geo = x("xdotool", "getwindowgeometry", win)
    w, h = [int(v) for v in geo.split("Geometry:")[1].split()[0].split("x")]
    px, py = w // 2, int(h / 2 + 330 * h / 1920)
    x("xdotool", "mousemove", "--window", win, str(px), str(py), "click", "1")
    time.sleep(0.3)
    x("xdotool", "mousemove", "--window", win, "5", "5")  # off the buttons


def press_return(win):
    # Return opens the level list, Return again starts at level 0.
    x("xdotool", "windowfocus", "--sync", win)
    x("xdotool", "key", "Return")
    time.sleep(1.0)
    x("xdotool", "key", "Return")


def zentrel_extra(data):
    """The menu at 1080x1920, the drag over a full board, and a whole headless game."""
    out = {}
    s = session([zentrel, "--data-dir", data, "--size", "1080x1920"], "Zentrel",
                lambda w: None, 3.0)
    out["menu 1080x1920 CPU %"] = s["menu CPU %"]
    lines = ["pref savedSizeColor int 5", "pref lastScoreColor float 10"]
    for k in range(125):
        if k % 5 == 0 and k < 25:
            continue
        lines += [f"pref c{k} int 1", f"pref cID{k} int {k % 6 + 1}"]
    lines += ["until-scene Scene1", "start colour", "until-built 30", "wait 2", "press btnSwipe1"]
    moves = 600
    for i in range(moves):
        lines.append(f"pointer-move {270 + 150 * math.sin(i / 20):.0f} "
                     f"{480 + 200 * math.cos(i / 30):.0f}")
    lines += ["pointer-up", "frames 5"]
    with tempfile.TemporaryDirectory() as d:
        # The CPU of the setup is taken off by a run that stops before the drag.
        def run(script):
            p = subprocess.Popen([zentrel, "--size", "540x960", "--data-dir", d, "--script", "-"],
                                 env=dict(base_env, SDL_AUDIODRIVER="dummy"), text=True,
                                 stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
            p.stdin.write("\n".join(script) + "\n")
            p.stdin.close()
            _, _, ru = os.wait4(p.pid, 0)
            return ru.ru_utime + ru.ru_stime
        setup = run(lines[: -(moves + 2)] + ["pointer-up", "frames 5"])
        whole = run(lines)
    out["drag CPU ms a frame"] = 1000.0 * (whole - setup) / moves
    # A recorded game that grows the board to 5, played whole.
    game = os.path.join(here, "..", "tests", "golden", "17-over5-a.script")
    if os.path.exists(game):
        with open(game) as f:
            seed = f.readline().split()[2]
        with tempfile.TemporaryDirectory() as d:
            # The game's own count: a child's rusage would include the fork of this script.
            r = subprocess.run([zentrel, "--headless", "--dev", "--seed", seed, "--data-dir", d,
                                "--script", game, "--frame-stats"], capture_output=True,
                               text=True)
            for line in r.stderr.splitlines():
                if "peak memory" in line:
                    out["headless game peak MB"] = float(line.split("peak memory")[1].split()[0])
    return out


rows = {"Zentrel": {}, "BlockOut II": {}}
try:
    for r in range(args.runs):
        with tempfile.TemporaryDirectory() as data:
            # A returning player's start: an uncounted first run, in a window, made the data
            # folder and left the driver's and the game's shader caches as a player's would be.
            subprocess.run([zentrel, "--data-dir", data, "--script", "-"], env=base_env,
                           input=b"frames 30\nquit\n", stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
            s = session([zentrel, "--data-dir", data], "Zentrel", click_play, 3.0)
            for k, v in s.items():
                rows["Zentrel"].setdefault(k, []).append(v)
            for k, v in zentrel_extra(data).items():
                rows["Zentrel"].setdefault(k, []).append(v)
        if peer:
            with tempfile.TemporaryDirectory() as home:
                s = session([peer], "BlockOut", press_return, 3.0, {"HOME": home}, home)
            for k, v in s.items():
                rows["BlockOut II"].setdefault(k, []).append(v)
finally:
    if xvfb:
        xvfb.terminate()
        xvfb.wait()
    shutil.rmtree(runtime, ignore_errors=True)

keys = []
for figures in rows.values():
    for k in figures:
        if k not in keys:
            keys.append(k)
names = [n for n in rows if rows[n]]
print(f"medians of {args.runs} runs, display {display}")
print(f"| {'':24s} | " + " | ".join(f"{n:>22s}" for n in names) + " |")
print(f"|{'-' * 26}|" + "|".join("-" * 24 for _ in names) + "|")
for k in keys:
    cells = []
    for n in names:
        v = [a for a in rows[n].get(k, []) if a == a]
        cells.append(f"{statistics.median(v):9.1f} ({min(v):.1f}-{max(v):.1f})" if v else "")
    print(f"| {k:24s} | " + " | ".join(f"{c:>22s}" for c in cells) + " |")
