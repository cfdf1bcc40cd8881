// What the browser tests share: a plain static server for site/, the browser, waits, and the
// page's canvas as a player's mouse reaches it.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.webmanifest': 'application/manifest+json',
  '.png': 'image/png', '.ico': 'image/x-icon',
};

// Plain static files, no special headers: what any host gives the page. `server.root` may be
// changed while it runs (a new version deployed); `server.answer(name)` may give a status in
// place of the file (a host missing one).
function serve(root) {
  const server = http.createServer((req, res) => {
    let name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '');
    if (name === '') name = 'index.html';
    server.requests.push(name);
    const status = server.answer && server.answer(name);
    if (status) {
      res.writeHead(status);
      res.end();
      return;
    }
    const file = path.join(server.root, name);
    if (!file.startsWith(server.root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, {
      'Content-Type': types[path.extname(file)] || 'application/octet-stream',
      'Content-Length': fs.statSync(file).size,
    });
    fs.createReadStream(file).pipe(res);
  });
  server.root = path.resolve(root);
  server.requests = [];
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    server.url = `http://127.0.0.1:${server.address().port}/`;
    resolve(server);
  }));
}

function chromiumPath() {
  for (const p of [process.env.CHROMIUM, '/usr/lib/chromium/chromium', '/usr/bin/chromium']) {
    if (p && fs.existsSync(p)) return p;
  }
  throw new Error('no Chromium found (set CHROMIUM)');
}

const chromiumArgs = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'];

async function until(page, what, test, timeoutMs = 30000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const got = await page.evaluate(test).catch(() => null);
    if (got) return got;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await page.waitForTimeout(50);
  }
}

// A fraction of the canvas to page pixels.
async function onCanvas(page, p) {
  const box = await page.locator('#canvas').boundingBox();
  return { x: box.x + p.x * box.width, y: box.y + p.y * box.height };
}

async function click(page, name) {
  const p = await until(page, 'a shown ' + name, `Module.clickPoint(${JSON.stringify(name)})`);
  const at = await onCanvas(page, p);
  await page.mouse.click(at.x, at.y);
}

// The main menu, shown and past its fade-in.
async function menu(page) {
  await until(page, 'the first frame', 'Module.firstFrameMs');
  await until(page, 'the main menu', `(() => { const s = Module.state();
    return s.scene === 'Scene1' && s.screens.MAINMENU && Module.clickPoint('btnPlay'); })()`);
  await page.waitForTimeout(600);
}

// From the menu to a board ready for a drop.
async function play(page) {
  await click(page, 'btnPlay');
  await until(page, 'the board', 'Module.state().boardBuilt', 20000);
  await page.waitForTimeout(1200);  // the cube's build-up
}

// Presses a slot, moves to the cell over about a second and lets go.
async function drag(page, drop) {
  const from = await onCanvas(page, drop.from), to = await onCanvas(page, drop.to);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  for (let i = 1; i <= 40; ++i) {
    await page.mouse.move(from.x + (to.x - from.x) * i / 40, from.y + (to.y - from.y) * i / 40);
    await page.waitForTimeout(25);
  }
  await page.waitForTimeout(100);
  await page.mouse.up();
}

// One legal drop, waited for until it landed.
async function dropOne(page) {
  await until(page, 'a legal drop', 'Module.nextDrop()');
  await page.waitForTimeout(200);
  const drop = await page.evaluate('Module.nextDrop()');
  const before = JSON.stringify((await page.evaluate('Module.state()')).cells);
  await drag(page, drop);
  await until(page, 'the piece to land', `JSON.stringify(Module.state().cells) !== ${JSON.stringify(before)}`);
}

// CPU seconds so far of this process's children and theirs: the browser and all it started.
function childrenCpuSeconds() {
  const kids = {};
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${d}/stat`, 'utf8');
    } catch (e) {
      continue;  // gone meanwhile
    }
    const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    (kids[f[1]] = kids[f[1]] || []).push({ pid: d, ticks: +f[11] + +f[12] });
  }
  let ticks = 0;
  const stack = [String(process.pid)];
  while (stack.length) {
    for (const k of kids[stack.pop()] || []) {
      ticks += k.ticks;
      stack.push(k.pid);
    }
  }
  return ticks / 100;  // USER_HZ on Linux
}

module.exports = { serve, chromiumPath, chromiumArgs, until, onCanvas, click, menu, play, drag,
                   dropOne, childrenCpuSeconds };
