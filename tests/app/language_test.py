#!/usr/bin/env python3
"""The game in every language through the executable's script interface: each screen (menu,
settings, themes, play, pause, game over, the roll) in each catalog's language and the
pseudo-language keeps every text inside its box and off the others, and reads differently from
English; an unknown code speaks English and says so once; the LANGUAGE row switches the
language at once and keeps the choice in the store, while a scripted run stays English."""
import json
import os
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
pointer-down 540 600
pointer-up
pointer-down 540 600
pointer-up
until-roll awarded
frames 30
texts prize
quit
"""


def run(script, *args, data=None):
    """The reports and dumps of a scripted run, by the name after each `texts`."""
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    own = data is None
    data = data or tempfile.mkdtemp(prefix="zentrel-lang-")
    try:
        names = [l.split()[1] for l in script.splitlines() if l.startswith("texts ")]
        body = "\n".join(l.split()[0] if l.startswith("texts ") else l for l in script.splitlines())
        p = subprocess.run([BINARY, "--headless", "--dev", "--seed", "1", "--data-dir", data,
                            "--script", "-", *args], input=body + "\n", capture_output=True,
                           text=True, timeout=240, env=env)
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


def shown(report):
    return {l["name"]: l["text"] for l in report["labels"]}


class EveryScreenInEveryLanguage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.reports = {}
        for lang in ["en", "en-XA"] + LANGUAGES:
            a, _, _ = run(SCREENS, "--lang", lang)
            b, _, _ = run(ROLL, "--lang", lang)
            cls.reports[lang] = {**a, **b}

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
