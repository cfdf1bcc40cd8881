#!/usr/bin/env python3
"""The catalogs against the code: po/zentrel.pot is what the sources, the desktop entry and the
metainfo give today; every catalog of po/LINGUAS holds every message of it, translated, not
fuzzy, each plural with its language's forms and every placeholder kept; every character they
use is in the faces the game draws with and in the web build's font subset; the built desktop
entry and metainfo carry every language and still validate.

    catalogs_test.py SOURCE_DIR BUILD_DIR"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else "."
BUILD = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else os.path.join(SOURCE, "build")
PO = os.path.join(SOURCE, "po")
with open(os.path.join(PO, "LINGUAS")) as f:
    LANGUAGES = [l.strip() for l in f if l.strip() and not l.startswith("#")]


def unquote(s):
    return re.sub(r'\\(.)', lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), s[1:-1])


def entries(path):
    """(msgid, msgid_plural or None, [msgstr forms], fuzzy) of a .po or .pot, header left out."""
    out = []
    with open(path, encoding="utf-8") as f:
        blocks = f.read().split("\n\n")
    for b in blocks:
        fields, key, fuzzy = {}, None, False
        for line in b.splitlines():
            if line.startswith("#,") and "fuzzy" in line:
                fuzzy = True
            if line.startswith("#~"):
                key = None
                break
            m = re.match(r'^(msgid|msgid_plural|msgstr(?:\[\d+\])?) (".*")$', line)
            if m:
                key = m.group(1)
                fields[key] = unquote(m.group(2))
            elif line.startswith('"') and key:
                fields[key] += unquote(line)
        if "msgid" not in fields or fields["msgid"] == "":
            continue
        forms = [fields[k] for k in sorted(fields) if k.startswith("msgstr")]
        out.append((fields["msgid"], fields.get("msgid_plural"), forms, fuzzy))
    return out


def nplurals(path):
    with open(path, encoding="utf-8") as f:
        m = re.search(r"nplurals=(\d+)", f.read())
    return int(m.group(1)) if m else 2


FACES = ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
         "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")


def cmap_of(path):
    """The codepoints a face draws, read by fontTools here or by the Python pyftsubset runs on."""
    code = "import json,sys;from fontTools.ttLib import TTFont;print(json.dumps(sorted(TTFont(sys.argv[1]).getBestCmap())))"
    pythons = [sys.executable]
    tool = shutil.which("pyftsubset")
    if tool:
        with open(tool, "rb") as f:
            first = f.readline().decode(errors="replace")
        if first.startswith("#!"):
            pythons.append(first[2:].strip().split()[0])
    for python in pythons:
        p = subprocess.run([python, "-c", code, path], capture_output=True, text=True)
        if p.returncode == 0:
            return set(json.loads(p.stdout))
    return None


def placeholders(s):
    return sorted(re.findall(r"%[ds]", s))


class Catalogs(unittest.TestCase):
    def test_the_template_is_what_the_sources_give(self):
        tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, tmp, True)
        fresh = os.path.join(tmp, "zentrel.pot")
        subprocess.run([os.path.join(SOURCE, "scripts", "update-po"), fresh], check=True)
        ids = lambda p: [(e[0], e[1]) for e in entries(p)]
        self.assertEqual(ids(fresh), ids(os.path.join(PO, "zentrel.pot")),
                         "po/zentrel.pot is out of date: run scripts/update-po")

    def test_every_catalog_translates_every_message(self):
        template = entries(os.path.join(PO, "zentrel.pot"))
        for lang in LANGUAGES:
            path = os.path.join(PO, lang + ".po")
            with self.subTest(lang=lang):
                have = {e[0]: e for e in entries(path)}
                missing = [m for m, *_ in template if m not in have]
                self.assertEqual(missing, [])
                n = nplurals(path)
                for msgid, plural, _, _ in template:
                    _, _, forms, fuzzy = have[msgid]
                    self.assertFalse(fuzzy, msgid)
                    self.assertEqual(len(forms), n if plural else 1, msgid)
                    for form in forms:
                        self.assertNotEqual(form, "", msgid)
                        self.assertEqual(placeholders(form), placeholders(msgid), (msgid, form))
                # gettext's own check agrees.
                p = subprocess.run(["msgfmt", "--check", "--statistics", "-o", os.devnull, path],
                                   capture_output=True, text=True)
                self.assertEqual(p.returncode, 0, p.stderr)
                self.assertNotIn("untranslated", p.stderr)
                self.assertNotIn("fuzzy", p.stderr)

    def test_every_character_is_drawn(self):
        sys.path.insert(0, os.path.join(SOURCE, "web"))
        import glyphs  # the web subset's blocks
        cmaps = [c for c in (cmap_of(p) for p in FACES if os.path.exists(p)) if c is not None]
        if not cmaps:
            self.skipTest("no DejaVu, or no fontTools to read it")
        covered = lambda cp: any(lo <= cp <= hi for lo, hi in glyphs.BLOCKS)
        for lang in LANGUAGES:
            chars = {c for _, _, forms, _ in entries(os.path.join(PO, lang + ".po"))
                     for f in forms for c in f if c != "\n"}
            with self.subTest(lang=lang):
                self.assertEqual(sorted(c for c in chars if not covered(ord(c))), [])
                for cmap in cmaps:
                    self.assertEqual(sorted(c for c in chars if ord(c) not in cmap), [])

    def test_the_desktop_entry_and_metainfo_speak_every_language(self):
        desktop = os.path.join(BUILD, "install-files", "zentrel.desktop")
        metainfo = os.path.join(BUILD, "install-files", "games.zentrel.Zentrel.metainfo.xml")
        if not os.path.exists(desktop):
            self.skipTest("no install files in this build")
        with open(desktop, encoding="utf-8") as f:
            entry = f.read()
        with open(metainfo, encoding="utf-8") as f:
            meta = f.read()
        for lang in LANGUAGES:
            with self.subTest(lang=lang):
                for key in ("Name", "GenericName", "Comment", "Keywords"):
                    self.assertRegex(entry, r"(?m)^%s\[%s\]=." % (key, lang))
                self.assertIn('<summary xml:lang="%s">' % lang, meta)
                self.assertIn('<p xml:lang="%s">' % lang, meta)
        for tool, args in (("desktop-file-validate", [desktop]),
                           ("appstreamcli", ["validate", "--no-net", metainfo])):
            if shutil.which(tool):
                p = subprocess.run([tool, *args], capture_output=True, text=True)
                self.assertEqual(p.returncode, 0, p.stdout + p.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
