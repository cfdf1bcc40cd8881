#!/usr/bin/env python3
"""Plays every recorded game again and compares each dump with the recorded one.

    replay.py BINARY [--only NAME] [--update]

The processes of a game (their lines split by "# restart") run one after another on one fresh
data dir, each with the seed from the script's first line. --update writes the dumps of BINARY
over the recorded ones instead of comparing.
"""
import argparse
import glob
import gzip
import json
import os
import re
import subprocess
import sys
import tempfile
import time
from multiprocessing import Pool

HERE = os.path.dirname(os.path.abspath(__file__))
SHOWN_PATHS = 8


def split_runs(lines):
    runs = [[]]
    for line in lines:
        if line.strip() == "# restart":
            runs.append([])
        else:
            runs[-1].append(line)
    return runs


def seed_of(lines):
    head = lines[0].split() if lines else []
    if head[:2] != ["#", "seed"] or len(head) != 3:
        raise ValueError('the first line must be "# seed N"')
    return int(head[2])


def play(binary, script):
    """Dump lines of one game, or raises with what stopped it."""
    lines = open(script).read().splitlines()
    seed = seed_of(lines)
    out = []
    with tempfile.TemporaryDirectory(prefix="zentrel-replay-") as tmp:
        data = os.path.join(tmp, "data")
        os.makedirs(data)
        for i, run in enumerate(split_runs(lines)):
            path = os.path.join(tmp, f"run{i}.script")
            with open(path, "w") as f:
                f.write("\n".join(run) + "\n")
            r = subprocess.run([binary, "--headless", "--dev", "--seed", str(seed), "--data-dir", data, "--script", path],
                               capture_output=True, text=True, timeout=240)
            if r.returncode != 0:
                raise RuntimeError(f"process {i + 1} exited {r.returncode}: {r.stderr.strip()[-500:]}")
            out += [l for l in r.stdout.splitlines() if l.startswith("{")]
    return out


# The view is worked out in floats through trigonometry, and an optimised and a debug build can
# round its fourth place apart; everything else must match exactly.
TOLERANT = r"camera\.view\[\d\]"


def differences(a, b, path=""):
    """Key paths where two parsed JSON values differ, with both values."""
    if isinstance(a, dict) and isinstance(b, dict):
        for k in list(a) + [k for k in b if k not in a]:
            p = f"{path}.{k}" if path else k
            if k not in b:
                yield p, a[k], "(missing)"
            elif k not in a:
                yield p, "(missing)", b[k]
            else:
                yield from differences(a[k], b[k], p)
    elif isinstance(a, list) and isinstance(b, list):
        for i in range(max(len(a), len(b))):
            p = f"{path}[{i}]"
            if i >= len(b):
                yield p, a[i], "(missing)"
            elif i >= len(a):
                yield p, "(missing)", b[i]
            else:
                yield from differences(a[i], b[i], p)
    elif all(isinstance(v, (int, float)) and not isinstance(v, bool) for v in (a, b)) and \
            re.fullmatch(TOLERANT, path):
        if abs(a - b) > 1.5e-4:
            yield path, a, b
    elif a != b or isinstance(a, bool) != isinstance(b, bool):
        yield path, a, b


def dumps_path(script):
    return script[: -len(".script")] + ".dumps.gz"


def check(args):
    binary, script, update = args
    name = os.path.basename(script)[: -len(".script")]
    try:
        got = play(binary, script)
    except Exception as e:  # noqa: BLE001 - any stop is a failed game
        return name, [f"{name}: {e}"]
    if update:
        with open(dumps_path(script), "wb") as f:
            with gzip.GzipFile(fileobj=f, mode="wb", compresslevel=9, mtime=0, filename="") as z:
                z.write(("\n".join(got) + "\n").encode())
        return name, []
    with gzip.open(dumps_path(script), "rt") as f:
        want = [l for l in f.read().splitlines() if l]
    for i, (w, g) in enumerate(zip(want, got)):
        if w == g:
            continue
        diffs = list(differences(json.loads(w), json.loads(g)))
        if not diffs:
            continue
        lines = [f"{name}: dump {i} differs in {len(diffs)} place(s) (recorded -> now):"]
        lines += [f"    {p}: {json.dumps(a)} -> {json.dumps(b)}" for p, a, b in diffs[:SHOWN_PATHS]]
        if len(diffs) > SHOWN_PATHS:
            lines.append(f"    ... and {len(diffs) - SHOWN_PATHS} more")
        return name, lines
    if len(want) != len(got):
        return name, [f"{name}: {len(want)} dumps recorded, {len(got)} now"]
    return name, []


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("binary")
    ap.add_argument("--only", action="append", help="games whose name contains this (may repeat)")
    ap.add_argument("--update", action="store_true", help="rewrite the recorded dumps from BINARY")
    a = ap.parse_args()
    binary = os.path.abspath(a.binary)
    scripts = sorted(glob.glob(os.path.join(HERE, "*.script")))
    if a.only:
        scripts = [s for s in scripts if any(o in os.path.basename(s) for o in a.only)]
    if not scripts:
        sys.exit("no games to replay")
    start = time.monotonic()
    with Pool(min(len(scripts), os.cpu_count() or 4)) as pool:
        results = pool.map(check, [(binary, s, a.update) for s in scripts], chunksize=1)
    failed = [lines for _, lines in results if lines]
    for lines in failed:
        print("\n".join(lines))
    verb = "updated" if a.update else "replayed"
    print(f"{len(results)} games {verb}, {len(failed)} failed, {time.monotonic() - start:.1f} s")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
