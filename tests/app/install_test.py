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
import xml.etree.ElementTree as ET
from email.utils import parsedate_to_datetime

BUILD = None
SIZES = [16, 22, 24, 32, 48, 64, 128, 256, 512]
METAINFO = "share/metainfo/games.zentrel.Zentrel.metainfo.xml"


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
            METAINFO,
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
        # validate-tree reads the installed tree as a software centre would: the metainfo's
        # name against its id, the desktop entry it launches.
        checks = [
            ("desktop-file-validate", [self.path("share/applications/zentrel.desktop")]),
            ("appstreamcli", ["validate", "--no-net", self.path(METAINFO)]),
            ("appstreamcli", ["validate-tree", "--no-net", self.prefix]),
        ]
        ran = 0
        for tool, args in checks:
            if not shutil.which(tool):
                continue
            ran += 1
            with self.subTest(tool=tool, check=args[0]):
                r = subprocess.run([tool, *args], capture_output=True, text=True, timeout=60)
                self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
                # Warnings fail appstreamcli; desktop-file-validate only prints them.
                out = r.stdout + r.stderr
                self.assertNotRegex(out, r"(?m)^\s*(W|E):|warning|error", out)
        if not ran:
            self.skipTest("neither desktop-file-validate nor appstreamcli is installed")

    def test_metainfo_is_named_after_its_id_and_rated(self):
        root = ET.parse(self.path(METAINFO)).getroot()
        cid = root.findtext("id")
        self.assertEqual(os.path.basename(METAINFO), cid + ".metainfo.xml")
        self.assertEqual(root.find("launchable").text, "zentrel.desktop")
        rating = root.find("content_rating")
        self.assertEqual(rating.get("type"), "oars-1.1")
        given = {a.get("id"): a.text for a in rating.findall("content_attribute")}
        # Nothing is violent or for sale, and the usage log stays on the device.
        for attr in ("violence-cartoon", "violence-fantasy", "violence-realistic",
                     "violence-bloodshed", "money-purchasing", "money-gambling",
                     "money-advertising", "social-info", "social-chat"):
            with self.subTest(attribute=attr):
                self.assertEqual(given.get(attr), "none")
        self.assertIn("USAGE DATA", "".join(root.find("description").itertext()))

    def test_the_release_has_one_version_and_one_date_everywhere(self):
        r = subprocess.run([self.path("games/zentrel"), "--version"], capture_output=True, text=True, timeout=30)
        version = r.stdout.split()[1]
        releases = ET.parse(self.path(METAINFO)).getroot().findall("releases/release")
        self.assertEqual(len(releases), 1)
        self.assertEqual(releases[0].get("version"), version)
        date = releases[0].get("date")
        self.assertRegex(date, r"^\d{4}-\d{2}-\d{2}$")
        with gzip.open(self.path("share/man/man6/zentrel.6.gz"), "rt") as f:
            th = next(line for line in f if line.startswith(".TH "))
        self.assertEqual(th.split()[3], date, th)
        self.assertIn(version, th)
        with gzip.open(self.path("share/doc/zentrel/changelog.gz"), "rt") as f:
            changelog = f.read()
        self.assertTrue(changelog.startswith(f"zentrel ({version}) "), changelog)
        # The signature's date is the same day, as RFC 5322 writes it, weekday included.
        m = re.search(r"^ -- .+ <.+>  (.+)$", changelog, re.M)
        self.assertIsNotNone(m, changelog)
        when = parsedate_to_datetime(m.group(1))
        self.assertEqual(when.strftime("%Y-%m-%d"), date)
        self.assertEqual(m.group(1)[:3], when.strftime("%a"))
        if shutil.which("dpkg-parsechangelog"):
            r = subprocess.run(["dpkg-parsechangelog", "-l", "-", "-S", "Timestamp"],
                               input=changelog, capture_output=True, text=True, timeout=30)
            self.assertEqual(r.returncode, 0, r.stderr)


if __name__ == "__main__":
    BUILD = sys.argv.pop(1)
    unittest.main()
