#!/usr/bin/env python3
"""Installs a build into a fresh prefix and checks what a desktop and a distribution expect.

    install_test.py BUILD_DIR
"""
import gzip
import io
import os
import re
import signal
import shutil
import struct
import subprocess
import sys
import tarfile
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET
import zlib
from email.utils import parsedate_to_datetime

BUILD = None
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SIZES = [16, 22, 24, 32, 48, 64, 128, 256, 512]
METAINFO = "share/metainfo/games.zentrel.Zentrel.metainfo.xml"


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        raise AssertionError(f"{path} is not a PNG")
    return struct.unpack(">II", head[16:24])


def png_pixels(path):
    """(width, height, rows of (r, g, b, a)) of an 8-bit RGBA, non-interlaced PNG."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert (depth, colour, body[12]) == (8, 6, 0), "not 8-bit RGBA, non-interlaced"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw, stride, rows, prev = zlib.decompress(idat), width * 4, [], bytearray(width * 4)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b, c = prev[i], prev[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * 4:x * 4 + 4]) for x in range(width)])
        prev = line
    return width, height, rows


def cache_value(name):
    with open(os.path.join(BUILD, "CMakeCache.txt")) as f:
        m = re.search(rf"^{name}:\w+=(.*)$", f.read(), re.M)
    return m.group(1) if m else ""


def optimised_and_unsanitized():
    return (cache_value("CMAKE_BUILD_TYPE") != "Debug"
            and cache_value("ZENTREL_SANITIZE").upper() not in ("ON", "1", "TRUE", "YES"))


def control_fields(text):
    """The fields of one Debian control paragraph, continuation lines joined."""
    fields, name = {}, None
    for line in text.splitlines():
        if line[:1] in (" ", "\t") and name:
            fields[name] += "\n" + line.strip()
        elif ":" in line:
            name, value = line.split(":", 1)
            fields[name] = value.strip()
    return fields


def relations(value):
    return [r.strip() for r in value.replace("\n", " ").split(",") if r.strip()]


class AfterTheRunScript(unittest.TestCase):
    """What scripts/run builds is enough for cmake --install: the icons and the compressed pages
    are made by it, not by a later full build."""

    def test_install_works_with_what_scripts_run_builds(self):
        with open(os.path.join(SOURCE, "scripts/run")) as f:
            m = re.search(r"^cmake --build build-release .*--target ([\w ]+)$", f.read(), re.M)
        self.assertIsNotNone(m, "scripts/run's build line")
        made = os.path.join(BUILD, "install-files")
        for f in ["zentrel.6.gz", "changelog.gz"]:
            if os.path.exists(os.path.join(made, f)):
                os.remove(os.path.join(made, f))
        shutil.rmtree(os.path.join(made, "icons"), ignore_errors=True)
        r = subprocess.run(["cmake", "--build", BUILD, "--target", *m.group(1).split()],
                           capture_output=True, text=True, timeout=300)
        self.assertEqual(r.returncode, 0, r.stdout[-2000:] + r.stderr)
        prefix = tempfile.mkdtemp(prefix="zentrel-run-")
        try:
            r = subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix],
                               capture_output=True, text=True, timeout=120)
            self.assertEqual(r.returncode, 0, r.stderr)
            for s in SIZES:
                self.assertTrue(os.path.exists(f"{prefix}/share/icons/hicolor/{s}x{s}/apps/zentrel.png"))
            self.assertTrue(os.path.exists(f"{prefix}/share/man/man6/zentrel.6.gz"))
        finally:
            shutil.rmtree(prefix, ignore_errors=True)


class BuildOptions(unittest.TestCase):
    """A fresh configure, as a packager would run it."""

    def configure(self, *flags):
        tree = tempfile.mkdtemp(prefix="zentrel-configure-")
        try:
            return subprocess.run(["cmake", "-S", SOURCE, "-B", tree, *flags],
                                  capture_output=True, text=True, timeout=120)
        finally:
            shutil.rmtree(tree, ignore_errors=True)

    def test_without_tests_googletest_is_not_needed(self):
        for tests, ok in (("OFF", True), ("ON", False)):
            with self.subTest(ZENTREL_TESTS=tests):
                r = self.configure(f"-DZENTREL_TESTS={tests}", "-DZENTREL_BENCH=OFF",
                                   "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON")
                self.assertEqual(r.returncode == 0, ok, r.stdout[-1500:] + r.stderr)

    def test_a_changelog_that_tells_another_release_stops_the_configure(self):
        # The source tree's changelog, told another version: copied so the tree stays as it is.
        src = tempfile.mkdtemp(prefix="zentrel-source-")
        try:
            for entry in os.listdir(SOURCE):
                if entry.startswith("build") or entry.startswith(".") or entry.startswith("obj-"):
                    continue
                (shutil.copytree if os.path.isdir(os.path.join(SOURCE, entry)) else shutil.copy)(
                    os.path.join(SOURCE, entry), os.path.join(src, entry))
            with open(os.path.join(src, "debian/changelog")) as f:
                text = f.read()
            for name, changed in (("version", re.sub(r"\(([^)]*)\)", "(9.9.9)", text, count=1)),
                                  ("date", re.sub(r"(?m)^( -- .*>  \w+, )\d\d", r"\g<1>01", text, count=1))):
                with self.subTest(changed=name):
                    self.assertNotEqual(changed, text)
                    with open(os.path.join(src, "debian/changelog"), "w") as f:
                        f.write(changed)
                    tree = os.path.join(src, "build-" + name)
                    r = subprocess.run(["cmake", "-S", src, "-B", tree, "-DZENTREL_TESTS=OFF",
                                        "-DZENTREL_BENCH=OFF"], capture_output=True, text=True, timeout=120)
                    self.assertNotEqual(r.returncode, 0, r.stdout[-1500:])
                    self.assertIn("debian/changelog's latest entry must be version", r.stderr)
        finally:
            shutil.rmtree(src, ignore_errors=True)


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

    @unittest.skipUnless(shutil.which("hardening-check"), "needs hardening-check (devscripts)")
    def test_the_binary_is_hardened_as_debian_hardens_a_package(self):
        if not optimised_and_unsanitized():
            self.skipTest("a Debug or sanitized build is not hardened")
        r = subprocess.run(["hardening-check", self.path("games/zentrel")],
                           capture_output=True, text=True, timeout=60)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        for line in ("Position Independent Executable: yes", "Stack protected: yes",
                     "Fortify Source functions: yes", "Read-only relocations: yes",
                     "Immediate binding: yes"):
            with self.subTest(check=line.split(":")[0]):
                self.assertIn(line, r.stdout)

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

    def test_the_readme_synopsis_names_every_option_of_help(self):
        r = subprocess.run([self.path("games/zentrel"), "--help"], capture_output=True, text=True, timeout=30)
        options = set(re.findall(r"^\s+(--[a-z-]+)", r.stdout, re.M))
        with open(os.path.join(SOURCE, "README.md")) as f:
            m = re.search(r"^## Command line\n\n```\n(zentrel .*?)```", f.read(), re.M | re.S)
        self.assertIsNotNone(m, "the README's synopsis")
        synopsis = set(re.findall(r"\[(--[a-z-]+)", m.group(1)))
        self.assertEqual(synopsis, options)

    def man_section(self, name):
        with gzip.open(self.path("share/man/man6/zentrel.6.gz"), "rt") as f:
            page = f.read()
        m = re.search(rf"^\.SH {name}\n(.*?)(?=^\.SH )", page, re.M | re.S)
        self.assertIsNotNone(m, name)
        # The words as a reader sees them: no requests, font changes or escaped hyphens.
        text = re.sub(r"^\.[A-Z]+ ?", "", m.group(1), flags=re.M)
        text = re.sub(r"\\f[BIRP]", "", text).replace("\\-", "-").replace('"', "")
        return " ".join(text.split())

    def test_the_man_page_names_every_setting_on_screen(self):
        with open(os.path.join(SOURCE, "game/scenes/settings_menu.cpp")) as f:
            source = f.read()
        captions = re.findall(r'(?:switchRow|stepperRow)\(\s*"\w+",\s*(?:N_\()?"([^"]+)"', source)
        self.assertGreaterEqual(len(captions), 13, captions)
        controls = self.man_section("CONTROLS")
        for c in captions:
            with self.subTest(setting=c):
                self.assertIn(c, controls)

    def test_the_man_page_has_every_key_and_button_of_the_readme(self):
        with open(os.path.join(SOURCE, "README.md")) as f:
            readme = f.read()
        table = re.search(r"^\| \| Mouse \| Touch \| Keyboard \| Gamepad \|\n(.*?)\n\n", readme, re.M | re.S)
        self.assertIsNotNone(table, "the README's controls table")
        keys, buttons = set(), set()
        for row in table.group(1).splitlines()[1:]:
            cells = [c.strip() for c in row.strip("|").split("|")]
            keys |= set(re.findall(r"`([^`]+)`", cells[3]))
            buttons |= {b.strip() for b in re.split(r",| / | or ", cells[4]) if b.strip()}
        # The power-ups are told of in a paragraph of their own, their pad buttons after "gamepad:".
        power = re.search(r"^Under the board sit the three power-ups.*?(?=\n\n)", readme, re.M | re.S).group(0)
        keys |= set(re.findall(r"`([^`]+)`", power))
        pad = re.search(r"On a gamepad: (.*?)\.", power.replace("\n", " ")).group(1)
        buttons |= set(re.findall(r"\b(?:[A-Z][a-z]*|[LR]\d)\b", pad)) - {"With"}
        controls = self.man_section("CONTROLS")
        for k in sorted(keys):
            with self.subTest(key=k):
                self.assertRegex(controls, rf"(?<![\w+-]){re.escape(k)}(?![\w+-])")
        for b in sorted(buttons):
            with self.subTest(button=b):
                self.assertIn(b.replace("stick", "").strip(), controls)
        for must in ("1", "2", "3", "Enter", "H", "L1", "R2", "Select"):
            self.assertIn(must, keys | buttons)

    def test_the_man_page_tells_of_every_file_the_game_writes(self):
        files = self.man_section("FILES")
        for f in ("zentrel.db", "analytics/events.jsonl", "replays/", "~/.cache/zentrel/shaders",
                  "$XDG_CACHE_HOME/zentrel/shaders"):
            with self.subTest(file=f):
                self.assertIn(f, files)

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


@unittest.skipUnless(shutil.which("Xvfb") and shutil.which("xprop"), "needs Xvfb and xprop")
class InstalledWindow(unittest.TestCase):
    """The installed game's window on a real X server, as a task bar sees it."""

    @classmethod
    def setUpClass(cls):
        cls.prefix = tempfile.mkdtemp(prefix="zentrel-window-")
        r = subprocess.run(["cmake", "--install", BUILD, "--prefix", cls.prefix],
                           capture_output=True, text=True, timeout=120)
        if r.returncode != 0:
            raise AssertionError("cmake --install failed: " + r.stderr)
        read, write = os.pipe()
        cls.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                                     "-nolisten", "tcp"], pass_fds=(write,),
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            cls.display = ":" + f.readline().strip()
        env = dict(os.environ, DISPLAY=cls.display, SDL_AUDIODRIVER="dummy")
        env.pop("SDL_VIDEODRIVER", None)
        env.pop("SDL_VIDEO_X11_WMCLASS", None)
        cls.game = subprocess.Popen([os.path.join(cls.prefix, "games/zentrel"), "--data-dir",
                                     os.path.join(cls.prefix, "data")], env=env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        # The icon comes once the first frame is shown.
        cls.props, deadline = "", time.monotonic() + 60
        while time.monotonic() < deadline and cls.game.poll() is None:
            r = subprocess.run(["xprop", "-display", cls.display, "-name", "Zentrel", "-notype",
                                "-f", "_NET_WM_ICON", "32c", " = $0+\\n", "WM_CLASS", "_NET_WM_ICON"],
                               capture_output=True, text=True, timeout=30)
            if r.returncode == 0 and "_NET_WM_ICON = " in r.stdout:
                cls.props = r.stdout
                break
            time.sleep(0.2)

    @classmethod
    def tearDownClass(cls):
        if cls.game.poll() is None:
            cls.game.send_signal(signal.SIGTERM)
        try:
            cls.game.wait(timeout=30)
        finally:
            cls.xvfb.terminate()
            cls.xvfb.wait(timeout=30)
            shutil.rmtree(cls.prefix, ignore_errors=True)

    def prop(self, name):
        m = re.search(rf"^{name} = (.*)$", self.props, re.M)
        self.assertIsNotNone(m, f"no {name}: {self.props[:300]!r} {self.game.stderr}")
        return m.group(1)

    def test_its_class_is_the_desktop_entry_s_startup_wm_class(self):
        with open(os.path.join(self.prefix, "share/applications/zentrel.desktop")) as f:
            wanted = re.search(r"^StartupWMClass=(.*)$", f.read(), re.M).group(1)
        names = re.findall(r'"([^"]*)"', self.prop("WM_CLASS"))
        self.assertEqual(len(names), 2, names)
        self.assertEqual(names[1], wanted)  # the class; names[0] is the instance

    def test_its_icon_is_the_installed_one(self):
        values = [int(v, 0) for v in self.prop("_NET_WM_ICON").split(",")]
        width, height, argb = values[0], values[1], values[2:2 + values[0] * values[1]]
        self.assertEqual((width, height), (128, 128))
        w, h, rows = png_pixels(os.path.join(self.prefix, "share/icons/hicolor/128x128/apps/zentrel.png"))
        self.assertEqual((w, h), (width, height))
        for x, y in ((64, 64), (40, 40), (2, 2), (100, 64)):
            with self.subTest(pixel=(x, y)):
                r, g, b, a = rows[y][x]
                v = argb[y * width + x]
                self.assertEqual((v >> 24 & 255, v >> 16 & 255, v >> 8 & 255, v & 255), (a, r, g, b))


@unittest.skipUnless(all(os.path.exists(f) for f in (
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf")),
    "needs fonts-dejavu-core and fonts-material-design-icons-iconfont to copy from")
class Fonts(unittest.TestCase):
    """The installed game on a system whose fonts fontconfig alone knows (the fixed paths out of
    play), as in a root without DejaVu."""

    TEXT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
    ICONS = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"

    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="zentrel-fonts-")
        r = subprocess.run(["cmake", "--install", BUILD, "--prefix", os.path.join(cls.root, "usr")],
                           capture_output=True, text=True, timeout=120)
        if r.returncode != 0:
            raise AssertionError("cmake --install failed: " + r.stderr)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def run_with(self, name, fonts):
        folder = os.path.join(self.root, name)
        os.makedirs(os.path.join(folder, "fonts"))
        for f in fonts:
            shutil.copy(f, os.path.join(folder, "fonts"))
        with open(os.path.join(folder, "fonts.conf"), "w") as f:
            f.write(f'<?xml version="1.0"?>\n<fontconfig><dir>{folder}/fonts</dir>'
                    f"<cachedir>{folder}/cache</cachedir></fontconfig>\n")
        env = dict(os.environ, FONTCONFIG_FILE=os.path.join(folder, "fonts.conf"),
                   ZENTREL_TEST_NO_FONT_FALLBACK="1", ZENTREL_LOG="1", SDL_VIDEODRIVER="offscreen",
                   SDL_AUDIODRIVER="dummy")
        shot = os.path.join(folder, "shot.png")
        r = subprocess.run([os.path.join(self.root, "usr/games/zentrel"), "--data-dir",
                            os.path.join(folder, "data"), "--screenshot", shot, "--script", "-"],
                           input="wait 1\nquit\n", env=env, capture_output=True, text=True, timeout=120)
        return r, os.path.exists(shot)

    def test_without_a_text_face_it_says_which_package_and_stops(self):
        for fonts in ([], [self.ICONS]):
            with self.subTest(fonts=[os.path.basename(f) for f in fonts]):
                r, shot = self.run_with(f"none-{len(fonts)}", fonts)
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn("no font for the game's text", r.stderr)
                self.assertIn("fonts-dejavu-core", r.stderr)
                self.assertFalse(shot)

    def test_faces_fontconfig_knows_are_drawn_with(self):
        r, shot = self.run_with("all", [self.TEXT, self.ICONS])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(shot)
        self.assertRegex(r.stderr, r"FONT: text from .*/all/fonts/DejaVuSans\.ttf")
        self.assertRegex(r.stderr, r"FONT: icons from .*/all/fonts/MaterialIcons-Regular\.ttf")
        self.assertNotIn("zentrel: ", r.stderr.replace("zentrel: no sound device", ""))

    def test_without_the_icon_font_it_plays_on_and_says_so(self):
        r, shot = self.run_with("text-only", [self.TEXT])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(shot)
        self.assertIn("Material Icons is missing", r.stderr)
        self.assertIn("fonts-material-design-icons-iconfont", r.stderr)


@unittest.skipUnless(shutil.which("cpack") and shutil.which("dpkg-deb"), "needs cpack and dpkg-deb")
class DebianPackage(unittest.TestCase):
    """The .deb CPack builds, read as a Debian maintainer would."""

    @staticmethod
    def package(out, env=None):
        env = dict(os.environ if env is None else env)
        r = subprocess.run(["cpack", "-G", "DEB", "-B", out, "--config",
                            os.path.join(BUILD, "CPackConfig.cmake")],
                           capture_output=True, text=True, timeout=300, env=env)
        if r.returncode != 0:
            raise AssertionError("cpack failed: " + r.stdout + r.stderr)
        debs = [f for f in os.listdir(out) if f.endswith(".deb")]
        if len(debs) != 1:
            raise AssertionError(f"cpack made {debs}")
        return os.path.join(out, debs[0])

    @classmethod
    def setUpClass(cls):
        cls.out = tempfile.mkdtemp(prefix="zentrel-deb-")
        cls.env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
        cls.deb = cls.package(os.path.join(cls.out, "first"), cls.env)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.out, ignore_errors=True)

    def field(self, name):
        r = subprocess.run(["dpkg-deb", "-f", self.deb, name], capture_output=True, text=True, timeout=30)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r.stdout.strip()

    def test_it_recommends_what_opens_links_and_depends_on_what_it_loads(self):
        self.assertEqual(self.field("Recommends"), "xdg-utils")
        depends = {d.split()[0] for d in self.field("Depends").split(", ")}
        for p in ("fonts-dejavu-core", "fonts-material-design-icons-iconfont", "libfontconfig1",
                  "libsdl2-2.0-0", "libgl1"):
            with self.subTest(package=p):
                self.assertIn(p, depends)

    def test_a_second_packaging_gives_the_same_bytes_dated_by_the_last_commit(self):
        time.sleep(1.1)  # a time stamp taken from the clock would now differ
        again = self.package(os.path.join(self.out, "second"), self.env)
        with open(self.deb, "rb") as a, open(again, "rb") as b:
            self.assertTrue(a.read() == b.read(), "two packagings differ")
        if not shutil.which("git"):
            self.skipTest("needs git")
        r = subprocess.run(["git", "-C", SOURCE, "log", "-1", "--format=%ct"],
                           capture_output=True, text=True, timeout=30)
        if r.returncode != 0:
            self.skipTest("not a git checkout")
        commit = int(r.stdout)
        r = subprocess.run(["dpkg-deb", "--fsys-tarfile", self.deb], capture_output=True, timeout=60)
        with tarfile.open(fileobj=io.BytesIO(r.stdout)) as tar:
            times = {m.mtime for m in tar.getmembers()}
        self.assertEqual(times, {commit})

    def test_it_agrees_with_the_debian_source_package(self):
        with open(os.path.join(SOURCE, "debian/control")) as f:
            binary = control_fields(f.read().split("\n\n")[1])
        self.assertEqual(relations(binary["Recommends"]), relations(self.field("Recommends")))
        named = {d for d in relations(binary["Depends"]) if not d.startswith("${")}
        self.assertTrue(named, binary)
        self.assertLessEqual(named, set(relations(self.field("Depends"))))
        self.assertEqual(binary["Description"].split("\n")[0], self.field("Description").split("\n")[0])
        self.assertEqual(self.field("Section"), "games")

    def test_it_holds_the_metainfo_under_its_id(self):
        r = subprocess.run(["dpkg-deb", "-c", self.deb], capture_output=True, text=True, timeout=30)
        metainfo = re.findall(r"\./usr/share/metainfo/\S+", r.stdout)
        self.assertEqual(metainfo, ["./usr/share/metainfo/games.zentrel.Zentrel.metainfo.xml"])

    @unittest.skipUnless(shutil.which("lintian"), "needs lintian")
    def test_lintian_finds_no_error_nor_warning(self):
        r = subprocess.run(["lintian", "--tag-display-limit", "0", self.deb],
                           capture_output=True, text=True, timeout=300)
        tags = [l for l in r.stdout.splitlines() if re.match(r"^[EW]: ", l)]
        self.assertEqual(tags, [], r.stdout)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)


if __name__ == "__main__":
    BUILD = sys.argv.pop(1)
    unittest.main()
