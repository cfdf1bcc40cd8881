#!/usr/bin/env python3
"""The command line: each bad argument is one line on stderr and status 2, said before any
window opens or any game runs; good edge values run. A screenshot that still cannot be written
at the end says why and fails the run."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ZENTREL = os.environ.get("ZENTREL_BINARY", "zentrel")


class CommandLine(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="zentrel-cli-")
        self.data = os.path.join(self.dir, "data")
        self.script = os.path.join(self.dir, "s.script")
        with open(self.script, "w") as f:
            f.write("until-scene Scene1\ndump\n")
        self.file = os.path.join(self.dir, "a-file")
        with open(self.file, "w") as f:
            f.write("not a folder\n")
        self.env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
        self.env.setdefault("XDG_RUNTIME_DIR", tempfile.mkdtemp())

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def run_game(self, args, stdin="", timeout=60):
        return subprocess.run([ZENTREL, *args], input=stdin, text=True, capture_output=True,
                              env=self.env, timeout=timeout)

    def test_each_bad_argument_exits_2_with_one_line_saying_what(self):
        d, f, s = self.dir, self.file, self.script
        head = ["--headless", "--data-dir", self.data, "--script", s]
        # (arguments, what stderr says). Windowed cases would open a window if let through.
        cases = [
            (["--seed"], "--seed needs a value"),
            (["--nope"], 'unknown option "--nope"'),
            # A frame time outside 1 ms .. 1 s: with 1e-9 an until-scene never ended.
            (["--dt", "1e-9", *head], '--dt needs a frame time in seconds from 0.001 to 1, not "1e-9"'),
            (["--dt", "1e-300", *head], '"1e-300"'),
            (["--dt", "0.000999", *head], '"0.000999"'),
            (["--dt", "0", *head], '--dt needs a frame time'),
            (["--dt", "-0.5", *head], '"-0.5"'),
            (["--dt", "1.0001", *head], '"1.0001"'),
            (["--dt", "nan", *head], '"nan"'),
            (["--dt", "inf", *head], '"inf"'),
            (["--dt", "", *head], '--dt needs a frame time'),
            (["--dt", "0.01s", *head], '"0.01s"'),
            # Seeds and sizes: digits only, in range.
            (["--seed", "-5", *head], '--seed needs a whole number'),
            (["--seed", " 5", *head], '" 5"'),
            (["--seed", "+5", *head], '"+5"'),
            (["--seed", "18446744073709551616", *head], '"18446744073709551616"'),
            (["--size", "10x"], '--size needs WIDTHxHEIGHT'),
            (["--size", "63x100"], '"63x100"'),
            (["--size", "100x16385"], '"100x16385"'),
            (["--size", "100x+100"], '"100x+100"'),
            (["--size", " 100x100"], '" 100x100"'),
            (["--size", "4294967396x100"], '"4294967396x100"'),
            (["--size", "100x100x"], '"100x100x"'),
            (["--icon", "8", os.path.join(d, "i.png")], "--icon needs a size"),
            (["--icon", "64", ""], '--icon needs a file name, not ""'),
            (["--icon", "64", d], f"cannot write the icon to {d}: is a folder"),
            # Files that cannot be read or made.
            (["--headless", "--data-dir", self.data, "--script", d], f"cannot read the script {d}: is a folder"),
            (["--headless", "--data-dir", self.data, "--script", d + "/none"], "No such file or directory"),
            (["--headless", "--data-dir", self.data, "--script", ""], '--script needs a file'),
            (["--replay", d], f"cannot read the recorded game {d}: is a folder"),
            (["--replay", d + "/none"], "cannot read the recorded game"),
            (["--replay", s], "is not a recorded game"),
            (["--replay", ""], '--replay needs'),
            (["--replay", s, "--script", s], "--replay plays the recording's own script"),
            (["--seed", "1", "--replay", s], "--replay plays the recording's own seed"),
            (["--data-dir", "", "--headless"], '--data-dir needs a folder, not ""'),
            (["--data-dir", f, "--headless"], f'cannot use the data folder "{f}": it is not a folder'),
            (["--script", s, "--screenshot", ""], '--screenshot needs a file name, not ""'),
            (["--script", s, "--screenshot", d], f"cannot write the screenshot to {d}: is a folder"),
            (["--script", s, "--screenshot", d + "/"], "names a folder"),
            (["--script", s, "--screenshot", d + "/no/x.png"], f"its folder {d}/no: No such file"),
            (["--script", s, "--screenshot", f + "/x.png"], "Not a directory"),
            (["--script", s, "--screenshot", "/proc/self/x.png"], "cannot write the screenshot to /proc/self/x.png"),
            (["--headless", "--script", s, "--screenshot", d + "/x.png"], "--screenshot needs a window"),
            # A value after "=", as GNU tools take it, is checked as one that follows.
            (["--seed=-5", *head], '--seed needs a whole number from 0 to 18446744073709551615, not "-5"'),
            (["--seed=", *head], '--seed needs a whole number from 0 to 18446744073709551615, not ""'),
            (["--dt=0", *head], '--dt needs a frame time in seconds from 0.001 to 1, not "0"'),
            (["--size=10x", *head], '--size needs WIDTHxHEIGHT in pixels (64 to 16384), not "10x"'),
            (["--script=", "--headless", "--data-dir", self.data], '--script needs a file'),
            (["--data-dir=", "--headless"], '--data-dir needs a folder, not ""'),
            (["--icon=64"], "--icon needs a value"),
            (["--icon=8", os.path.join(d, "i.png")], "--icon needs a size"),
            (["--headless=yes", "--script", s], '--headless takes no value, not "yes"'),
            (["--help=", "--script", s], '--help takes no value, not ""'),
            (["--nope=3"], 'unknown option "--nope=3"'),
            (["-seed=5", *head], 'unknown option "-seed=5"'),
            # "--" ends the options; the game takes nothing after them.
            (["--headless", "--", "--seed", "5"], 'only options are taken, not "--seed"'),
            ([*head, "--", s], f'only options are taken, not "{s}"'),
            ([*head, "extra"], 'unknown option "extra"'),
        ]
        if os.geteuid() != 0:
            ro = os.path.join(d, "read-only")
            os.mkdir(ro, 0o500)
            cases.append((["--script", s, "--screenshot", ro + "/x.png"], "Permission denied"))
        for args, message in cases:
            with self.subTest(args=args):
                r = self.run_game(args)
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertEqual(r.stdout, "", "nothing ran")
                lines = r.stderr.splitlines()
                self.assertEqual(len(lines), 1, r.stderr)
                self.assertTrue(lines[0].startswith("zentrel: "), r.stderr)
                self.assertIn(message, lines[0])
        self.assertFalse(os.path.exists(self.data), "no case got as far as the store")

    def test_the_edges_of_each_range_run(self):
        shot = os.path.join(self.dir, "shot.png")
        cases = [
            ["--headless", "--dt", "0.001", "--seed", "0"],
            ["--headless", "--dt", "1", "--seed", "18446744073709551615"],
            ["--headless", "--size", "64x16384", "--dt", "1e-3"],
            ["--size", "64X64", "--screenshot", shot],
        ]
        for args in cases:
            with self.subTest(args=args):
                r = self.run_game([*args, "--data-dir", self.data, "--script", self.script], timeout=240)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(json.loads(r.stdout)["scene"], "Scene1")
        self.assertGreater(os.path.getsize(shot), 0)
        # The same values after "=", and "--" last, ending no option early.
        for args in (["--headless", "--dt=0.001", "--seed=0", "--size=64x16384"],
                     ["--size=64X64", f"--screenshot={shot}", "--dt=1"]):
            with self.subTest(args=args):
                r = self.run_game([*args, f"--data-dir={self.data}", f"--script={self.script}", "--"],
                                  timeout=240)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(json.loads(r.stdout)["scene"], "Scene1")
        r = self.run_game(["--icon=16", os.path.join(self.dir, "icon.png")])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertGreater(os.path.getsize(os.path.join(self.dir, "icon.png")), 0)
        r = self.run_game(["--version"])
        self.assertEqual(r.returncode, 0)
        self.assertTrue(r.stdout.startswith("zentrel "))
        self.assertIn("--script", self.run_game(["--help"]).stdout)

    def test_a_seed_after_equals_is_the_seed_that_follows(self):
        # The shapes dealt are the seed's: the same for --seed=5 and --seed 5, others for 6.
        script = os.path.join(self.dir, "deal.script")
        with open(script, "w") as f:
            f.write("until-scene Scene1\nstart normal\nuntil-built\ndump\n")
        dumps = {}
        for name, seed in (("equals", ["--seed=5"]), ("apart", ["--seed", "5"]), ("other", ["--seed=6"])):
            r = self.run_game(["--headless", *seed, "--data-dir", os.path.join(self.dir, name),
                               "--script", script], timeout=120)
            self.assertEqual(r.returncode, 0, r.stderr)
            dumps[name] = json.loads(r.stdout)
        self.assertEqual(dumps["equals"], dumps["apart"])
        self.assertNotEqual(dumps["equals"], dumps["other"])

    def test_a_screenshot_whose_folder_went_during_the_run_fails_it_with_the_reason(self):
        shots = os.path.join(self.dir, "shots")
        os.mkdir(shots)
        p = subprocess.Popen([ZENTREL, "--size", "270x480", "--data-dir", self.data, "--script", "-",
                              "--screenshot", shots + "/end.png"],
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             text=True, env=self.env)
        p.stdin.write("until-scene Scene1\ndump\n")
        p.stdin.flush()
        self.assertTrue(p.stdout.readline().startswith("{"))
        os.rmdir(shots)
        out, err = p.communicate("quit\n", timeout=60)
        self.assertEqual(p.returncode, 1, err)
        self.assertIn(f"cannot write the screenshot to {shots}/end.png: cannot be made: its folder "
                      f"{shots}: No such file or directory", err)


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        ZENTREL = sys.argv.pop(1)
    unittest.main()
