#!/usr/bin/env python3
"""Assembles the folder a web host serves: the page, the game's files, its icons (drawn by the
game itself), the manifest that makes it installable, the service worker that keeps this
version for offline play, and precompressed copies for hosts that serve them.

    site.py BUILD_DIR WEB_SRC_DIR OUT_DIR

BUILD_DIR holds zentrel.js, .wasm and .data; the game is run under node there to draw its icons.
"""
import gzip
import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import zlib

GAME_FILES = ['zentrel.js', 'zentrel.wasm', 'zentrel.data']
# The icon's own backdrop (pictures::appIcon), so a mask cut anywhere shows the icon's colour.
ICON_BACK = (18, 23, 51)
THEME = '#12173a'
DESCRIPTION = ('Zentrel: drag blocks onto a turning cube and clear its lines. A calm 3D puzzle '
               'that plays offline.')
# Text-like and binary files a host should send compressed; pictures are compressed already.
COMPRESSED = ('.html', '.js', '.wasm', '.data', '.webmanifest', '.ico')


def draw_icon(build, size, path):
    """The game's own icon, size pixels square, written by the web build under node."""
    env = dict(os.environ, NODE_PATH=os.environ.get('NODE_PATH', '/usr/share/nodejs'))
    subprocess.run(['node', '--no-experimental-fetch', 'zentrel.js', '--icon', str(size),
                    '/host' + os.path.abspath(path)], cwd=build, env=env, check=True,
                   stdout=subprocess.DEVNULL)
    with open(path, 'rb') as f:
        return f.read()


def png_rgba(data):
    """Width, height and RGBA rows of an 8-bit RGBA PNG without interlace."""
    assert data[:8] == b'\x89PNG\r\n\x1a\n', 'not a PNG'
    pos, idat, w = 8, b'', 0
    while pos < len(data):
        n, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b'IHDR':
            w, h, depth, ctype, _, _, interlace = struct.unpack('>IIBBBBB', body)
            assert (depth, ctype, interlace) == (8, 6, 0), 'only 8-bit RGBA, not interlaced'
        elif kind == b'IDAT':
            idat += body
        pos += 12 + n
    raw, stride, rows, prev = zlib.decompress(idat), w * 4, [], bytearray(w * 4)
    for y in range(h):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return w, h, rows


def png_bytes(w, h, rows):
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    raw = b''.join(b'\0' + bytes(r) for r in rows)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def maskable(icon_png, size):
    """The icon on a full square of its backdrop, inside the circle a launcher's mask keeps."""
    w, h, rows = png_rgba(icon_png)
    off = (size - w) // 2
    out = [bytearray(ICON_BACK + (255,)) * size for _ in range(size)]
    for y in range(h):
        src, dst = rows[y], out[off + y]
        for x in range(w):
            r, g, b, a = src[4 * x:4 * x + 4]
            d = 4 * (off + x)
            for k, v in enumerate((r, g, b)):
                dst[d + k] = (v * a + dst[d + k] * (255 - a) + 127) // 255
    return png_bytes(size, size, out)


def ico(pngs):
    """An .ico holding PNG images, as every current browser reads them."""
    head = struct.pack('<HHH', 0, 1, len(pngs))
    at, entries, body = 6 + 16 * len(pngs), b'', b''
    for size, data in pngs:
        entries += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 32, len(data), at)
        body += data
        at += len(data)
    return head + entries + body


def write(path, data):
    with open(path, 'wb') as f:
        f.write(data)


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    build, src, out = (os.path.abspath(a) for a in argv[1:])
    work = out + '.partial'
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, 'icons'))

    for name in GAME_FILES:
        shutil.copyfile(os.path.join(build, name), os.path.join(work, name))
    # The toolchain names its data package with a fresh random id at every link, which would
    # make each rebuild of the same sources a new version to download: the data's own hash
    # stands in for it.
    with open(os.path.join(work, 'zentrel.data'), 'rb') as f:
        data_id = hashlib.sha256(f.read()).hexdigest()
    data_id = '-'.join((data_id[:8], data_id[8:12], data_id[12:16], data_id[16:20], data_id[20:32]))
    with open(os.path.join(work, 'zentrel.js'), encoding='utf-8') as f:
        script = f.read()
    script, n = re.subn(r'"package_uuid":"[0-9a-fA-F-]+"', '"package_uuid":"%s"' % data_id, script)
    if n != 1:
        sys.stderr.write('site.py: zentrel.js names its data package %d times, not once\n' % n)
        return 1
    write(os.path.join(work, 'zentrel.js'), script.encode('utf-8'))
    icons = {}
    for size in (180, 192, 512):
        icons[size] = draw_icon(build, size, os.path.join(work, 'icons', 'icon-%d.png' % size))
    # The mask's safe zone is a circle of 40 % of the side: the icon's tiles fit in it at 3/4.
    tmp = os.path.join(work, 'icons', 'inner.png')
    write(os.path.join(work, 'icons', 'maskable-512.png'), maskable(draw_icon(build, 384, tmp), 512))
    os.remove(tmp)
    small = [(s, draw_icon(build, s, tmp)) for s in (16, 32, 48)]
    os.remove(tmp)
    write(os.path.join(work, 'favicon.ico'), ico(small))

    manifest = {
        'id': './',
        'name': 'Zentrel',
        'short_name': 'Zentrel',
        'description': DESCRIPTION,
        'start_url': './',
        'scope': './',
        'display': 'fullscreen',
        'orientation': 'portrait',
        'theme_color': THEME,
        'background_color': THEME,
        'categories': ['games'],
        'icons': [
            {'src': 'icons/icon-192.png', 'sizes': '192x192', 'type': 'image/png', 'purpose': 'any'},
            {'src': 'icons/icon-512.png', 'sizes': '512x512', 'type': 'image/png', 'purpose': 'any'},
            {'src': 'icons/maskable-512.png', 'sizes': '512x512', 'type': 'image/png',
             'purpose': 'maskable'},
        ],
    }
    write(os.path.join(work, 'manifest.webmanifest'),
          (json.dumps(manifest, indent=2) + '\n').encode())

    with open(os.path.join(src, 'zentrel.html'), encoding='utf-8') as f:
        page = f.read().replace('@DESCRIPTION@', DESCRIPTION)
    write(os.path.join(work, 'index.html'), page.encode('utf-8'))

    # The version is what the files hold: any change makes a new worker, and so a new cache.
    files = sorted(os.path.relpath(os.path.join(d, n), work).replace(os.sep, '/')
                   for d, _, names in os.walk(work) for n in names)
    digest = hashlib.sha256()
    for name in files:
        digest.update(name.encode() + b'\0')
        with open(os.path.join(work, name), 'rb') as f:
            digest.update(f.read())
    version = digest.hexdigest()[:16]
    with open(os.path.join(src, 'sw.js'), encoding='utf-8') as f:
        worker = f.read()
    worker = worker.replace("'@VERSION@'", json.dumps(version)).replace(
        "['@FILES@']", json.dumps(files))
    write(os.path.join(work, 'sw.js'), worker.encode('utf-8'))
    files.append('sw.js')

    brotli = shutil.which('brotli')
    for name in files:
        if not name.endswith(COMPRESSED):
            continue
        path = os.path.join(work, name)
        with open(path, 'rb') as f:
            data = f.read()
        write(path + '.gz', gzip.compress(data, 9, mtime=0))
        if brotli:
            subprocess.run([brotli, '-q', '11', '-f', '-o', path + '.br', path], check=True)

    shutil.rmtree(out, ignore_errors=True)
    os.replace(work, out)
    print('site: %s, version %s' % (out, version))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
