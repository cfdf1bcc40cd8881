#!/usr/bin/env python3
"""The fonts the web build ships, cut to the game's characters, draw every screen exactly as the
whole fonts do: the desktop game is run on each screen twice, once with fontconfig shown only
the cut fonts, and the two pictures must be the same bytes.

    fonts_test.py FONT_DIR [BINARY]     (FONT_DIR: build-web/fonts; BINARY: build/zentrel)
"""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
FONT_DIR = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else os.path.join(ROOT, "build-web", "fonts")
BINARY = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else os.path.join(ROOT, "build", "zentrel")

# Screens with the most text and every icon between them: bold and regular, digits, icons.
SCREENS = {
    "menu": ["until-scene Scene1", "frames 30"],
    "play": ["until-scene Scene1", "start normal", "until-built", "camera 20 10", "drag-slot 1 0",
             "wait 1", "drag-slot 2 6", "wait 1"],
    "settings": ["until-scene Scene1", "frames 5", "click btnSettings", "frames 20"],
    "pause": ["until-scene Scene1", "start normal", "until-built", "key Escape", "frames 30"],
    "themes": ["until-scene Scene1", "frames 5", "click btnTheme", "frames 30"],
}


class CutFonts(unittest.TestCase):
    def shot(self, tmp, name, lines, fonts_conf):
        script = os.path.join(tmp, name + ".txt")
        with open(script, "w") as f:
            f.write("\n".join(lines) + "\n")
        png = os.path.join(tmp, "%s-%s.png" % (name, "cut" if fonts_conf else "whole"))
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy", XDG_RUNTIME_DIR=tmp)
        if fonts_conf:
            env["FONTCONFIG_FILE"] = fonts_conf
        r = subprocess.run([BINARY, "--seed", "7", "--size", "540x960", "--data-dir",
                            os.path.join(tmp, "data-%s-%d" % (name, bool(fonts_conf))), "--script", script,
                            "--screenshot", png], env=env, capture_output=True, text=True, timeout=120)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(png, "rb") as f:
            return f.read(), r.stderr

    def test_every_screen_draws_the_same(self):
        with tempfile.TemporaryDirectory(prefix="zentrel-fonts-") as tmp:
            conf = os.path.join(tmp, "fonts.conf")
            with open(conf, "w") as f:
                f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n'
                        "<fontconfig><dir>%s</dir><cachedir>%s</cachedir></fontconfig>\n"
                        % (FONT_DIR, os.path.join(tmp, "fc-cache")))
            for name, lines in SCREENS.items():
                with self.subTest(screen=name):
                    whole, _ = self.shot(tmp, name, lines, None)
                    cut, log = self.shot(tmp, name, lines, conf)
                    # The cut fonts were the ones drawn with, not a fallback found elsewhere.
                    self.assertNotIn("missing", log)
                    self.assertTrue(whole == cut, "the %s screen differs with the cut fonts" % name)

    def test_the_cut_fonts_hold_the_languages_to_come(self):
        check = subprocess.run(
            ["/usr/bin/python3", "-c", "import sys; from fontTools.ttLib import TTFont; "
             "c = TTFont(sys.argv[1]).getBestCmap(); "
             "print(''.join(ch for ch in sys.argv[2] if ord(ch) not in c))",
             os.path.join(FONT_DIR, "DejaVuSans.ttf"),
             # German, French, Spanish, Portuguese, Polish, Turkish, Russian and Ukrainian letters
             # and quotes; the euro, rouble, hryvnia and lira.
             "ÄÖÜßéèêëàâçœæñ¿¡ãõąćęłńóśźżĄĆĘŁŃŚŹŻğĞıİşŞЖЩЫЭЮЯжщыэюяЁёІіЇїЄєҐґ«»„“”‚‘’–—…€₽₴₺№"],
            capture_output=True, text=True, timeout=60)
        self.assertEqual(check.returncode, 0, check.stderr)
        self.assertEqual(check.stdout.strip(), "", "characters missing from the cut font")


if __name__ == "__main__":
    if not os.path.exists(BINARY):
        print("fonts_test: no desktop build at %s: skipped" % BINARY)
        sys.exit(0)
    unittest.main(verbosity=1)
