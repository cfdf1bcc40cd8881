#!/usr/bin/env python3
"""The characters the web build keeps of its fonts, as pyftsubset's --unicodes-file lists.

    glyphs.py TEXT_OUT ICONS_OUT SOURCE_DIR...

Text: every character a string of the game's sources and catalogs (po/*.po) can hold, and whole blocks for the
languages the game is to speak (Latin-1, Latin Extended-A, Cyrillic, their punctuation and
currency signs), so a new translation never meets a glyph the download left out.
Icons: every Material Icons codepoint the sources name (0xE000 to 0xF8FF).
"""
import os
import re
import sys

BLOCKS = [
    (0x20, 0x7E),      # ASCII
    (0xA0, 0xFF),      # Latin-1: Western European letters, guillemets, nbsp
    (0x100, 0x17F),    # Latin Extended-A: Polish, Turkish, Czech...
    (0x400, 0x4FF),    # Cyrillic: Russian, Ukrainian
    (0x2010, 0x2027),  # dashes, quotes, bullets, ellipsis
    (0x2030, 0x2030), (0x2039, 0x203A), (0x202F, 0x202F),  # per mille, single guillemets, French nnbsp
    (0x20AC, 0x20AC), (0x20B4, 0x20B4), (0x20BA, 0x20BA), (0x20BD, 0x20BD),  # euro, hryvnia, lira, rouble
    (0x2116, 0x2116), (0x2122, 0x2122), (0x2212, 0x2212),  # numero, trade mark, minus
    (0xFFFD, 0xFFFD),  # what a broken UTF-8 sequence shows as
]
PRIVATE = (0xE000, 0xF8FF)

STRING = re.compile(r'(?:u8|u|U|L)?"((?:[^"\\\n]|\\.)*)"')
ESCAPE = re.compile(r'\\(x[0-9A-Fa-f]{1,2}|u[0-9A-Fa-f]{4}|U[0-9A-Fa-f]{8}|[0-7]{1,3}|.)')
HEX = re.compile(r'\b0x([EeFf][0-9A-Fa-f]{3})\b')


def literal_text(body):
    """A C++ string literal's characters (escapes decoded as UTF-8 bytes where they are bytes)."""
    out = bytearray()
    pos = 0
    for m in ESCAPE.finditer(body):
        out += body[pos:m.start()].encode('utf-8')
        e = m.group(1)
        if e[0] == 'x':
            out.append(int(e[1:], 16))
        elif e[0] in 'uU':
            out += chr(int(e[1:], 16)).encode('utf-8', 'surrogatepass')
        elif e[0] in '01234567':
            out.append(int(e, 8) & 0xFF)
        else:
            out += {'n': b'\n', 't': b'\t', 'r': b'\r', '0': b'\0'}.get(e, e.encode('utf-8'))
        pos = m.end()
    out += body[pos:].encode('utf-8')
    return out.decode('utf-8', 'ignore')


def scan(dirs):
    text, icons = set(), set()
    for top in dirs:
        for root, _, files in os.walk(top):
            for name in files:
                if not name.endswith(('.cpp', '.h', '.json', '.txt', '.po')):
                    continue
                with open(os.path.join(root, name), encoding='utf-8', errors='replace') as f:
                    source = f.read()
                for m in STRING.finditer(source):
                    for ch in literal_text(m.group(1)):
                        cp = ord(ch)
                        if PRIVATE[0] <= cp <= PRIVATE[1]:
                            icons.add(cp)
                        elif cp >= 0x20:
                            text.add(cp)
                for m in HEX.finditer(source):
                    cp = int(m.group(1), 16)
                    if PRIVATE[0] <= cp <= PRIVATE[1]:
                        icons.add(cp)
    for lo, hi in BLOCKS:
        text.update(range(lo, hi + 1))
    return text, icons


def write(path, cps):
    with open(path + '.partial', 'w') as f:
        f.write('\n'.join('U+%04X' % cp for cp in sorted(cps)) + '\n')
    os.replace(path + '.partial', path)


def main(argv):
    if len(argv) < 4:
        sys.stderr.write(__doc__)
        return 2
    text, icons = scan(argv[3:])
    if not icons:
        sys.stderr.write('glyphs.py: no icon codepoints found in the sources\n')
        return 1
    write(argv[1], text)
    write(argv[2], icons)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
