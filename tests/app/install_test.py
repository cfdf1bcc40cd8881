#!/usr/bin/env python3
"""Installs a build into a fresh prefix and checks what a desktop and a distribution expect.

    install_test.py BUILD_DIR
"""
import gzip
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

BUILD = None
SIZES = [16, 22, 24, 32, 48, 64, 128, 256, 512]


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        raise AssertionError(f"{path} is not a PNG")
    return struct.unpack(">II", head[16:24])


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.mkdtemp(prefix="zentrel-install-")
        r = subprocess.run(["cmake", "--install", BUILD, "--prefix", cls.prefix],
                           capture_output=True, text=True, timeout=120)
        if r.returncode != 0:
            raise AssertionError("cmake --install failed: " + r.stderr)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.prefix, ignore_errors=True)

    def path(self, rel):
        return os.path.join(self.prefix, rel)

    def test_every_file_lands_where_gnu_install_dirs_puts_it(self):
        want = {
            "games/zentrel",
            "share/applications/zentrel.desktop",
            "share/metainfo/zentrel.metainfo.xml",
            "share/man/man6/zentrel.6.gz",
            "share/doc/zentrel/copyright",
            "share/doc/zentrel/NOTICE",
            "share/doc/zentrel/changelog.gz",
        } | {f"share/icons/hicolor/{s}x{s}/apps/zentrel.png" for s in SIZES}
        got = set()
        for root, _, files in os.walk(self.prefix):
            for f in files:
                got.add(os.path.relpath(os.path.join(root, f), self.prefix))
        self.assertEqual(got, want)
        self.assertTrue(os.access(self.path("games/zentrel"), os.X_OK))

    def test_the_installed_game_runs_and_its_icons_have_their_sizes(self):
        r = subprocess.run([self.path("games/zentrel"), "--version"], capture_output=True, text=True, timeout=30)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertRegex(r.stdout, r"^zentrel \d+\.\d+\.\d+")
        for s in SIZES:
            with self.subTest(size=s):
                self.assertEqual(png_size(self.path(f"share/icons/hicolor/{s}x{s}/apps/zentrel.png")), (s, s))

    def test_the_man_page_names_every_option_of_help(self):
        r = subprocess.run([self.path("games/zentrel"), "--help"], capture_output=True, text=True, timeout=30)
        options = set(re.findall(r"^\s+(--[a-z-]+)", r.stdout, re.M))
        self.assertIn("--dev", options)
        with gzip.open(self.path("share/man/man6/zentrel.6.gz"), "rt") as f:
            page = f.read().replace("\\-", "-")
        self.assertNotIn("@PROJECT_VERSION@", page)
        for o in sorted(options):
            with self.subTest(option=o):
                self.assertIn(o, page)
        for section in ("OPTIONS", "CONTROLS", "FILES"):
            self.assertIn(".SH " + section, page)

    def test_the_desktop_entry_and_metainfo_validate(self):
        checks = [
            ("desktop-file-validate", [self.path("share/applications/zentrel.desktop")]),
            ("appstreamcli", ["validate", "--no-net", self.path("share/metainfo/zentrel.metainfo.xml")]),
        ]
        ran = 0
        for tool, args in checks:
            if not shutil.which(tool):
                continue
            ran += 1
            with self.subTest(tool=tool):
                r = subprocess.run([tool, *args], capture_output=True, text=True, timeout=60)
                self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        if not ran:
            self.skipTest("neither desktop-file-validate nor appstreamcli is installed")


if __name__ == "__main__":
    BUILD = sys.argv.pop(1)
    unittest.main()
