#!/usr/bin/env python3
"""The game in every language through the executable's script interface: each screen (menu,
settings, themes, play, pause, game over, the roll) in each catalog's language and the
pseudo-language keeps every text inside its box, off the others and off every widget not its
own, and reads and looks differently from English; an unknown code speaks English and says so once; the LANGUAGE row switches the
language at once and keeps the choice in the store, while a scripted run stays English."""
import hashlib
import json
import os
import struct
import zlib
from concurrent.futures import ThreadPoolExecutor
import shutil
import subprocess
import sys
import tempfile
import unittest

BINARY = sys.argv[1] if len(sys.argv) > 1 else "build/zentrel"
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
with open(os.path.join(SOURCE, "po", "LINGUAS")) as f:
    LANGUAGES = [l.strip() for l in f if l.strip() and not l.startswith("#")]

# Each screen is reached by a script, and its texts reported where it shows.
SCREENS = """until-scene Scene1 30
frames 30
texts menu
click btnSettings
frames 30
texts settings
click btnSettingsBack
frames 30
click btnTheme
frames 30
texts themes
click btnThemeBack
frames 30
start normal
until-built
frames 30
texts play
click btnPause
frames 30
texts pause
click btnPlayP
frames 30
key G
wait 3
texts gameover
quit
"""
ROLL = """until-scene Scene1 30
click btnDailyOverride
until-scene RollScene 30
frames 30
texts roll
pointer-down 135 150
pointer-up
pointer-down 135 150
pointer-up
until-roll awarded
frames 30
texts prize
quit
"""


# Screens are drawn small: a quarter of the headless size keeps the canvas and costs little.
WINDOW = "270x480"


def run(script, *args, data=None, shots=None):
    """The reports and dumps of a scripted run, by the name after each `texts`; with `shots`, a
    run in an offscreen window that also writes each screen there as NAME.png."""
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    own = data is None
    data = data or tempfile.mkdtemp(prefix="zentrel-lang-")
    try:
        names = [l.split()[1] for l in script.splitlines() if l.startswith("texts ")]
        body = []
        for l in script.splitlines():
            body.append(l.split()[0] if l.startswith("texts ") else l)
            if l.startswith("texts ") and shots:
                body.append("screenshot " + os.path.join(shots, l.split()[1] + ".png"))
        how = ["--size", WINDOW] if shots else ["--headless"]
        if shots:
            env["SDL_VIDEODRIVER"] = "offscreen"
        p = subprocess.run([BINARY, *how, "--dev", "--seed", "1", "--data-dir", data,
                            "--script", "-", *args], input="\n".join(body) + "\n",
                           capture_output=True, text=True, timeout=240, env=env)
        if p.returncode != 0:
            raise AssertionError("zentrel %s failed (%d): %s" % (args, p.returncode, p.stderr[-2000:]))
        out = [json.loads(l) for l in p.stdout.splitlines() if l.startswith("{")]
        texts = [o for o in out if "labels" in o]
        dumps = [o for o in out if "labels" not in o]
        assert len(texts) == len(names), (names, len(texts))
        return dict(zip(names, texts)), dumps, p.stderr
    finally:
        if own:
            shutil.rmtree(data, ignore_errors=True)


def pixels(path):
    """A digest of a PNG's image data, inflated (still filtered: the same picture gives the same
    bytes)."""
    with open(path, "rb") as f:
        png = f.read()
    at, data = 8, b""
    while at < len(png):
        n, kind = struct.unpack(">I4s", png[at:at + 8])
        if kind == b"IDAT":
            data += png[at + 8:at + 8 + n]
        at += 12 + n
    return hashlib.sha256(zlib.decompress(data)).hexdigest()


def shown(report):
    return {l["name"]: l["text"] for l in report["labels"]}


class EveryScreenInEveryLanguage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.shots = tempfile.mkdtemp(prefix="zentrel-shots-")
        cls.addClassCleanup(shutil.rmtree, cls.shots, True)
        # Every script of every language at once, each in its own window; English's screens
        # twice, so a picture that differs from English is known to differ by its language.
        langs = ["en", "en-XA"] + LANGUAGES
        jobs = [(l, s) for l in langs for s in (SCREENS, ROLL)] + [("en.again", SCREENS)]
        for l, _ in jobs:
            os.makedirs(os.path.join(cls.shots, l), exist_ok=True)

        def one(job):
            lang, script = job
            return run(script, "--lang", lang.split(".")[0],
                       shots=os.path.join(cls.shots, lang))[0]

        with ThreadPoolExecutor(max_workers=min(6, os.cpu_count() or 1)) as pool:
            done = list(pool.map(one, jobs))
        cls.reports = {}
        for (lang, _), reports in zip(jobs, done):
            if lang in langs:
                cls.reports.setdefault(lang, {}).update(reports)

    def test_no_text_runs_past_its_box_or_over_another(self):
        for lang, screens in self.reports.items():
            for screen, r in screens.items():
                with self.subTest(lang=lang, screen=screen):
                    self.assertEqual(r["language"], lang)
                    self.assertTrue(r["labels"], "nothing shown")
                    past = {l["name"]: (l["text"], l["rect"], l["box"])
                            for l in r["labels"] if not l["fits"]}
                    self.assertEqual(past, {})
                    self.assertEqual(r["overlapping"], [])
                    self.assertEqual(r["covering"], [])

    def test_every_screen_reads_differently_from_english(self):
        english = self.reports["en"]
        for lang, screens in self.reports.items():
            if lang == "en":
                continue
            for screen, r in screens.items():
                with self.subTest(lang=lang, screen=screen):
                    self.assertNotEqual(shown(r), shown(english[screen]))
        # And looks different: every screen's picture.
        for lang in self.reports:
            for screen in self.reports[lang]:
                with self.subTest(lang=lang, screen=screen, picture=True):
                    mine = pixels(os.path.join(self.shots, lang, screen + ".png"))
                    again = os.path.join(self.shots, "en.again", screen + ".png")
                    if lang == "en":
                        if os.path.exists(again):
                            self.assertEqual(mine, pixels(again), "English drawn twice differs")
                    else:
                        self.assertNotEqual(mine, pixels(os.path.join(self.shots, "en",
                                                                      screen + ".png")))
        # English shows its own texts, as the code holds them.
        for screen, r in english.items():
            for l in r["labels"]:
                self.assertEqual(l["text"].replace("\n", " "), l["source"], (screen, l["name"]))

    def test_the_pseudo_language_stretches_every_word(self):
        for screen, r in self.reports["en-XA"].items():
            for l in r["labels"]:
                if any(c.isalpha() for c in l["source"]) and l["name"] not in ("lblTitle",):
                    self.assertTrue(l["text"].startswith("["), (screen, l["name"], l["text"]))


class ChoosingTheLanguage(unittest.TestCase):
    def test_an_unknown_code_speaks_english_and_says_so_once(self):
        reports, dumps, _ = run("until-scene Scene1 30\ntexts menu\ndump\nquit", "--lang", "xx_YY")
        self.assertEqual(reports["menu"]["language"], "en")
        said = [l for l in dumps[-1]["log"] if "LANGUAGE" in l]
        self.assertEqual(len(said), 1, dumps[-1]["log"])
        self.assertIn("xx_YY", said[0])

    def test_a_scripted_run_ignores_the_machines_locale(self):
        env_lang = os.environ.get("LANG")
        os.environ["LANG"] = "de_DE.UTF-8"
        os.environ["LANGUAGE"] = "de"
        try:
            reports, _, _ = run("until-scene Scene1 30\ntexts menu\nquit")
        finally:
            os.environ.pop("LANGUAGE")
            if env_lang is None:
                os.environ.pop("LANG")
            else:
                os.environ["LANG"] = env_lang
        self.assertEqual(reports["menu"]["language"], "en")
        self.assertEqual(shown(reports["menu"])["lblbtnPlay"], "PLAY")

    def test_the_language_row_switches_at_once_and_is_kept(self):
        data = tempfile.mkdtemp(prefix="zentrel-lang-")
        self.addCleanup(shutil.rmtree, data, True)
        script = ("until-scene Scene1 30\nclick btnSettings\nframes 5\n"
                  "click btnLanguage\nframes 5\ntexts english\n"
                  "click btnLanguage\nframes 5\ntexts german\ndump\nquit")
        reports, dumps, _ = run(script, data=data)
        self.assertEqual(reports["english"]["language"], "en")
        self.assertEqual(shown(reports["english"])["lblbtnLanguage"], "LANGUAGE: English")
        german = shown(reports["german"])
        self.assertEqual(reports["german"]["language"], LANGUAGES[0])
        self.assertEqual(german["lblbtnLanguage"], "SPRACHE: Deutsch")
        self.assertEqual(german["lblbtnSettingsBack"], "ZURÜCK")
        self.assertEqual(dumps[-1]["prefs"].get("language"), LANGUAGES[0])
        # The next scripted run on the same store is English still; --lang is the way in.
        # (A game in play, below, is switched the same way.)
        again, _, _ = run("until-scene Scene1 30\ntexts menu\nquit", data=data)
        self.assertEqual(again["menu"]["language"], "en")

    def test_a_game_in_play_speaks_the_new_language_when_it_resumes(self):
        script = ("until-scene Scene1 30\nstart normal\nuntil-built\nframes 5\ntexts before\n"
                  "click btnPause\nframes 5\nclick btnPauseSettings\nframes 5\n"
                  "click btnLanguage\nclick btnLanguage\nframes 2\nclick btnSettingsBack\n"
                  "frames 5\nclick btnPlayP\nframes 5\ntexts after\nquit")
        reports, _, _ = run(script)
        self.assertEqual(shown(reports["before"])["lblLinesTop"], "8 TO GROW")
        self.assertEqual(reports["after"]["language"], LANGUAGES[0])
        self.assertEqual(shown(reports["after"])["lblLinesTop"], "NOCH 8 REIHEN")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
