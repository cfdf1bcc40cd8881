"""What the server's tests share: a server process on a free loopback port, HTTP through urllib,
and real records from headless games (the golden scripts played again, each writing its record
at its end)."""

import concurrent.futures
import glob
import hashlib
import json
import os
import re
import signal
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
GOLDEN = os.path.join(HERE, "..", "golden")


def daily_seed(day):
    """The day's seed, worked out here apart from the game's own code."""
    digest = hashlib.sha256(f"zentrel-daily-{day}".encode()).digest()
    return int.from_bytes(digest[:8], "big") >> 11


class Server:
    """zentrel-server on 127.0.0.1 and a port the system picks, its log kept in a file."""

    def __init__(self, binary, db, *args):
        self.binary, self.db, self.args = binary, db, list(args)
        self.log_path = tempfile.mktemp(prefix="zentrel-server-", suffix=".log")
        self.proc = None
        self.start()

    def start(self):
        self.log = open(self.log_path, "a+")
        self.proc = subprocess.Popen([self.binary, "--listen", "127.0.0.1:0", "--db", self.db,
                                      *self.args], stderr=self.log, stdout=subprocess.DEVNULL)
        deadline = time.time() + 30
        while time.time() < deadline:
            for line in self.lines():
                if line.get("event") == "listening" and line.get("pid") == self.proc.pid:
                    self.port = line["port"]
                    self.url = f"http://127.0.0.1:{self.port}"
                    return
            if self.proc.poll() is not None:
                raise RuntimeError(f"zentrel-server ended at its start:\n{self.text()}")
            time.sleep(0.02)
        raise RuntimeError(f"zentrel-server did not start:\n{self.text()}")

    def text(self):
        with open(self.log_path) as f:
            return f.read()

    def lines(self):
        out = []
        for l in self.text().splitlines():
            try:
                out.append(json.loads(l))
            except ValueError:
                out.append({"unreadable": l})
        return out

    def stop(self, sig=signal.SIGTERM, timeout=30):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(sig)
            self.proc.wait(timeout)
        code = self.proc.returncode if self.proc else None
        if self.log:
            self.log.close()
            self.log = None
        return code

    def close(self):
        self.stop(signal.SIGKILL)
        if os.path.exists(self.log_path):
            os.unlink(self.log_path)


def request(url, method="GET", body=None, headers=None, timeout=30):
    """(status, parsed JSON or None, headers) of one request; a refused status is an answer too."""
    data = body if isinstance(body, (bytes, type(None))) else json.dumps(body).encode()
    req = urllib.request.Request(url, data=data, method=method, headers=headers or {})
    if data is not None:
        req.add_header("Content-Type", "application/json")
    try:
        with urllib.request.urlopen(req, timeout=timeout) as r:
            raw, status, hdrs = r.read(), r.status, r.headers
    except urllib.error.HTTPError as e:
        raw, status, hdrs = e.read(), e.code, e.headers
    try:
        parsed = json.loads(raw) if raw else None
    except ValueError:
        parsed = None
    return status, parsed, hdrs


def submission(record, player, name="Ann", score=None):
    return {"player": player, "name": name, "mode": record["mode"], "day": record.get("day"),
            "seed": record["seed"], "record": record,
            "score": record["score"] if score is None else score}


def _play(binary, script, work):
    data = os.path.join(work, os.path.basename(script))
    with open(script) as f:
        lines = [l for l in f.read().splitlines() if not l.startswith("#")]
    first = open(script).readline()
    seed = re.match(r"# seed (\d+)", first)
    if "# restart" in open(script).read():
        return []  # a game resumed across processes: played in one piece below, not here
    args = [binary, "--headless", "--data-dir", data, "--script", "-"]
    if seed:
        args += ["--seed", seed.group(1)]
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    env.setdefault("XDG_RUNTIME_DIR", tempfile.mkdtemp())
    subprocess.run(args, input="\n".join(lines) + "\n", text=True, capture_output=True, env=env,
                   timeout=300)
    out = []
    for path in sorted(glob.glob(os.path.join(data, "replays", "game-*.json"))):
        with open(path) as f:
            out.append(json.load(f))
    return out


def bot_records(bot, count, seed=1, mode="normal", day=None):
    """Whole games played on the rules by zentrel_record_bot."""
    args = [bot, "--count", str(count), "--seed", str(seed), "--mode", mode]
    if day:
        args += ["--day", day]
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    return [json.loads(l) for l in out.splitlines()]


def headless_records(binary, work, jobs=4, only=None):
    """Every record the golden games leave when played again headless."""
    scripts = sorted(glob.glob(os.path.join(GOLDEN, "*.script")))
    if only:
        scripts = scripts[:only]
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        found = pool.map(lambda s: _play(binary, s, work), scripts)
    return [r for rs in found for r in rs]
