#!/usr/bin/env python3
"""A throwaway PostgreSQL cluster for the server's tests: initdb into a temporary folder, the
server on a free loopback port, gone when the block ends. initdb refuses root, so as root the
cluster belongs to the postgres user (runuser). As a program: runs the command after "--" with
ZENTREL_TEST_POSTGRES set to the cluster's URL, or says why there is none and exits 0 with the
skip status CTest is told of (77)."""

import contextlib
import glob
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

SKIP = 77


def find_bin():
    """The folder of initdb and pg_ctl, or None when PostgreSQL is not installed."""
    for d in sorted(glob.glob("/usr/lib/postgresql/*/bin"), reverse=True):
        if os.path.exists(os.path.join(d, "initdb")):
            return d
    initdb = shutil.which("initdb")
    return os.path.dirname(initdb) if initdb else None


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _as_owner(cmd):
    if os.geteuid() == 0:
        return ["runuser", "-u", "postgres", "--"] + cmd
    return cmd


@contextlib.contextmanager
def cluster():
    """Yields a postgresql:// URL of an empty database; None when PostgreSQL is missing."""
    bindir = find_bin()
    if not bindir:
        yield None
        return
    root = tempfile.mkdtemp(prefix="zentrel-pg-")
    data = os.path.join(root, "data")
    if os.geteuid() == 0:
        shutil.chown(root, "postgres")
        os.chmod(root, 0o755)
    port = free_port()
    env = dict(os.environ, LC_ALL="C")
    try:
        subprocess.run(_as_owner([os.path.join(bindir, "initdb"), "-D", data, "-U", "zentrel",
                                  "--auth=trust", "-E", "UTF8", "--no-sync"]),
                       check=True, stdout=subprocess.DEVNULL, env=env)
        # Loopback only, the socket in the cluster's folder, nothing on the system touched.
        opts = f"-h 127.0.0.1 -p {port} -k {root} -c fsync=on -c max_connections=200"
        subprocess.run(_as_owner([os.path.join(bindir, "pg_ctl"), "-D", data, "-l",
                                  os.path.join(root, "log"), "-o", opts, "-w", "start"]),
                       check=True, stdout=subprocess.DEVNULL, env=env)
        url = f"postgresql://zentrel@127.0.0.1:{port}/postgres"
        yield url
    finally:
        subprocess.run(_as_owner([os.path.join(bindir, "pg_ctl"), "-D", data, "-m", "immediate",
                                  "stop"]), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(root, ignore_errors=True)


def main():
    args = sys.argv[1:]
    if "--" in args:
        args = args[args.index("--") + 1:]
    with cluster() as url:
        if url is None:
            print("PostgreSQL is not installed (Debian's postgresql): its tests are skipped")
            return SKIP
        print(f"PostgreSQL cluster at {url}", flush=True)
        return subprocess.run(args, env=dict(os.environ, ZENTREL_TEST_POSTGRES=url)).returncode


if __name__ == "__main__":
    sys.exit(main())
