// The web build as a phone app, from build-web/site/ on a plain static server: installable,
// playable offline and updated cleanly, every failed download said with a retry that works, the
// browser's keys let through, the full-screen button clear of the pieces, a paced menu, haptics
// and persistent storage asked for at the right moment.
//   node app_test.js SITE_DIR
// PLAYWRIGHT_CORE: the playwright-core package folder; CHROMIUM: the browser to drive.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { chromium } = require(process.env.PLAYWRIGHT_CORE || 'playwright-core');
const kit = require('./page_kit');

const siteDir = path.resolve(process.argv[2] || 'build-web/site');
// The menu at rest may cost at most this share of one core, all the browser's processes
// (ZENTREL_WEB_MENU_CPU). The aim is a quarter of a core; on SwiftShader here each frame the page
// shows costs the browser a composite of its whole output, however little changed (a bare WebGL
// clear at 12 frames a second: 20-44 %, an 8x8 2D canvas changing as often: 20-27 %, ours
// 42-97 %), so by default this only holds the menu well below the 331 % it cost when it drew at
// the display's rate. ZENTREL_WEB_MENU_CPU=0.25 checks the aim, and says beside it what a bare
// page changing as often costs in the same run.
const MENU_CPU_LIMIT = +(process.env.ZENTREL_WEB_MENU_CPU || 1.5);

const cases = [];
function test(name, fn) {
  cases.push({ name, fn });
}

async function fresh(browser, server, options = {}) {
  const context = await browser.newContext({ viewport: { width: 540, height: 960 }, ...options });
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(String(e)));
  return { context, page };
}

test('installable: the manifest, icons and worker pass Chromium\'s own check', async (browser, server) => {
  // A profile of its own: Chromium never installs from an incognito one.
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zentrel-profile-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: kit.chromiumPath(), args: kit.chromiumArgs, viewport: { width: 540, height: 960 },
  });
  const page = context.pages()[0] || await context.newPage();
  await page.goto(server.url + '?seed=5');
  await kit.until(page, 'the worker in charge', 'navigator.serviceWorker.controller !== null', 20000);
  const cdp = await context.newCDPSession(page);
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  assert.deepStrictEqual(installabilityErrors, [], 'no installability errors');
  const manifest = await cdp.send('Page.getAppManifest');
  assert.deepStrictEqual(manifest.errors, [], 'the manifest parses clean');
  const m = JSON.parse(manifest.data);
  assert.ok(['standalone', 'fullscreen'].includes(m.display));
  assert.strictEqual(m.orientation, 'portrait');
  const sizes = m.icons.map((i) => `${i.sizes} ${i.purpose}`);
  for (const want of ['192x192 any', '512x512 any', '512x512 maskable'])
    assert.ok(sizes.includes(want), 'an icon ' + want);
  // Each icon is a real picture of its stated size.
  for (const icon of m.icons) {
    const png = fs.readFileSync(path.join(siteDir, icon.src));
    assert.strictEqual(png.readUInt32BE(16) + 'x' + png.readUInt32BE(20), icon.sizes, icon.src);
  }
  assert.ok(await page.evaluate('document.querySelector(\'meta[name="description"]\').content.length > 20'));
  await context.close();
  fs.rmSync(profile, { recursive: true, force: true });
});

test('offline: a reload with no network plays from the kept version; other calls are never kept', async (browser, server) => {
  const { context, page } = await fresh(browser, server);
  await page.goto(server.url + '?seed=5');
  await kit.menu(page);
  await kit.until(page, 'the worker in charge', 'navigator.serviceWorker.controller !== null', 20000);
  // A leaderboard on another origin, and a path of this host that is no file of the game.
  const other = await kit.serve(os.tmpdir());
  await page.evaluate(async (urls) => {
    for (const u of urls) await fetch(u, { mode: 'no-cors' }).catch(() => null);
  }, [other.url + 'scores?day=1', server.url + 'api/scores']);
  other.close();
  const kept = await page.evaluate(async () => {
    const names = await caches.keys();
    const all = [];
    for (const n of names) for (const r of await (await caches.open(n)).keys()) all.push(new URL(r.url).pathname);
    return { names, all: all.sort() };
  });
  assert.strictEqual(kept.names.length, 1, 'one version kept');
  const files = fs.readdirSync(siteDir, { recursive: true })
    .filter((f) => fs.statSync(path.join(siteDir, f)).isFile() && !/\.(gz|br)$/.test(f) && f !== 'sw.js')
    .map((f) => '/' + f.split(path.sep).join('/')).sort();
  assert.deepStrictEqual(kept.all, files, 'exactly the site\'s own files are kept');

  await context.setOffline(true);
  server.requests.length = 0;
  await page.reload();
  await kit.until(page, 'a frame drawn offline', 'Module.firstFrameMs && Module.state().frame > 2');
  await kit.menu(page);
  // The browser's own check for a newer worker goes out whatever the network; nothing else may.
  assert.deepStrictEqual(server.requests.filter((r) => r !== 'sw.js'), [], 'nothing of the game reached the host');
  await kit.play(page);
  await kit.dropOne(page);
  assert.deepStrictEqual(page.errors, []);
  await context.close();
});

test('update: a new version waits, is offered, takes over on request and leaves one cache', async (browser, server) => {
  const { context, page } = await fresh(browser, server);
  await page.goto(server.url + '?seed=5');
  await kit.menu(page);
  await kit.until(page, 'the worker in charge', 'navigator.serviceWorker.controller !== null', 20000);
  const oldCache = (await page.evaluate('caches.keys()'))[0];
  // The host gets a new version: only its worker tells.
  const next = fs.mkdtempSync(path.join(os.tmpdir(), 'zentrel-site-'));
  fs.cpSync(siteDir, next, { recursive: true });
  const worker = fs.readFileSync(path.join(next, 'sw.js'), 'utf8');
  fs.writeFileSync(path.join(next, 'sw.js'), worker.replace(/const VERSION = "([0-9a-f]+)"/, 'const VERSION = "$1next"'));
  server.root = next;
  try {
    await page.evaluate('navigator.serviceWorker.getRegistration().then((r) => r.update())');
    await kit.until(page, 'the update to be offered', 'Module.updateReady', 20000);
    assert.match(await page.textContent('#notice'), /update/i);
    assert.ok(await page.isVisible('#notice button'));
    // Still the old version until the player says so.
    assert.deepStrictEqual(await page.evaluate('caches.keys()').then((k) => k.includes(oldCache)), true);
    await Promise.all([page.waitForEvent('load'), page.click('#notice button')]);
    await kit.menu(page);
    const names = await kit.until(page, 'the old cache gone', `caches.keys().then((k) => k.length === 1 && !k.includes(${JSON.stringify(oldCache)}) && k)`);
    assert.match(names[0], /next$/);
  } finally {
    server.root = siteDir;
    fs.rmSync(next, { recursive: true, force: true });
  }
  await context.close();
});

test('a failed download is said by name, and trying again loads the game', async (browser, server) => {
  const failures = [
    { file: 'zentrel.data', status: 404, said: /zentrel\.data \(HTTP 404/ },
    { file: 'zentrel.wasm', status: 500, said: /zentrel\.wasm \(HTTP 500/ },
    { file: 'zentrel.wasm', abort: true, said: /zentrel\.wasm \(the network failed\)/ },
    { file: 'zentrel.js', status: 404, said: /zentrel\.js/ },
  ];
  for (const f of failures) {
    const { context, page } = await fresh(browser, server, { serviceWorkers: 'block' });
    let broken = true;
    await page.route('**/' + f.file, (route) => {
      if (!broken) return route.continue();
      return f.abort ? route.abort('internetdisconnected') : route.fulfill({ status: f.status, body: '' });
    });
    await page.goto(server.url + '?seed=5');
    await kit.until(page, 'the failure said', `document.getElementById('retry').offsetParent !== null`, 20000);
    // Long enough for anything that would write over it ("Starting…").
    await page.waitForTimeout(1500);
    assert.match(await page.textContent('#status'), f.said, f.file);
    broken = false;
    await page.click('#retry');
    await kit.menu(page);
    assert.deepStrictEqual(page.errors, [], 'no errors after the retry of ' + f.file);
    await context.close();
  }
});

test('the browser\'s keys keep their default; the game\'s keys are still its own', async (browser, server) => {
  const { context, page } = await fresh(browser, server, { serviceWorkers: 'block' });
  await page.goto(server.url + '?seed=5');
  await kit.menu(page);
  const keys = [
    { key: 'F5', code: 'F5', keyCode: 116, browser: true },
    { key: 'r', code: 'KeyR', keyCode: 82, ctrlKey: true, browser: true },
    { key: '+', code: 'Equal', keyCode: 187, ctrlKey: true, shiftKey: true, browser: true },
    { key: '-', code: 'Minus', keyCode: 189, ctrlKey: true, browser: true },
    { key: '0', code: 'Digit0', keyCode: 48, ctrlKey: true, browser: true },
    { key: 'ArrowLeft', code: 'ArrowLeft', keyCode: 37, browser: false },
    { key: 'Tab', code: 'Tab', keyCode: 9, browser: false },
  ];
  for (const k of keys) {
    const prevented = await page.evaluate((k) => {
      const e = new KeyboardEvent('keydown', { ...k, bubbles: true, cancelable: true });
      document.getElementById('canvas').dispatchEvent(e);
      const up = new KeyboardEvent('keyup', { ...k, bubbles: true, cancelable: true });
      document.getElementById('canvas').dispatchEvent(up);
      return e.defaultPrevented;
    }, k);
    assert.strictEqual(prevented, !k.browser, `${k.ctrlKey ? 'Ctrl+' : ''}${k.key} prevented: ${prevented}`);
  }
  await context.close();
});

test('the full-screen button covers none of the slots, in portrait and landscape', async (browser, server) => {
  for (const [width, height] of [[540, 960], [390, 844], [844, 390]]) {
    const { context, page } = await fresh(browser, server, { viewport: { width, height }, serviceWorkers: 'block' });
    await page.goto(server.url + '?seed=5');
    await kit.menu(page);
    await kit.play(page);
    const full = await page.locator('#full').boundingBox();
    assert.ok(full && full.width > 20, 'the button shows');
    assert.ok(full.x >= 0 && full.y >= 0 && full.x + full.width <= width && full.y + full.height <= height,
              'inside the window');
    const canvas = await page.locator('#canvas').boundingBox();
    for (const slot of ['btnSwipe1', 'btnSwipe2', 'btnSwipe3']) {
      const r = await page.evaluate(`Module.rectOf('${slot}')`);
      assert.ok(r, slot + ' is shown');
      const s = { x: canvas.x + r.x * canvas.width, y: canvas.y + r.y * canvas.height,
                  w: r.w * canvas.width, h: r.h * canvas.height };
      const overlap = Math.max(0, Math.min(s.x + s.w, full.x + full.width) - Math.max(s.x, full.x)) *
                      Math.max(0, Math.min(s.y + s.h, full.y + full.height) - Math.max(s.y, full.y));
      assert.strictEqual(overlap, 0, `${width}x${height}: the button covers ${slot}`);
    }
    await context.close();
  }
});

// What the browser alone costs here for a page whose WebGL canvas changes `fps` times a second.
async function bareCanvasCpu(browser, fps, seconds) {
  const { context, page } = await fresh(browser, null);
  await page.setContent(`<canvas width="540" height="960" style="display:block"></canvas><script>
    const gl = document.querySelector('canvas').getContext('webgl2', { preserveDrawingBuffer: true });
    let n = 0, last = 0;
    (function tick(t) {
      requestAnimationFrame(tick);
      if (t - last < 1000 / ${fps} - 2) return;
      last = t;
      gl.clearColor(++n & 1, 0.2, 0.3, 1);
      gl.clear(gl.COLOR_BUFFER_BIT);
    })(0);
  </script>`);
  await page.waitForTimeout(2000);
  const c0 = kit.childrenCpuSeconds(), t0 = Date.now();
  await page.waitForTimeout(seconds * 1000);
  const cpu = (kit.childrenCpuSeconds() - c0) / ((Date.now() - t0) / 1000);
  await context.close();
  return cpu;
}

test('the menu at rest is paced: few frames, little CPU', async (browser, server) => {
  const { context, page } = await fresh(browser, server, { serviceWorkers: 'block' });
  await page.goto(server.url + '?seed=5');
  await kit.menu(page);
  await page.waitForTimeout(2000);
  const seconds = 8;
  const f0 = await page.evaluate('Module.state().frame'), c0 = kit.childrenCpuSeconds(), t0 = Date.now();
  await page.waitForTimeout(seconds * 1000);
  const f1 = await page.evaluate('Module.state().frame'), c1 = kit.childrenCpuSeconds(), t1 = Date.now();
  const wall = (t1 - t0) / 1000, fps = (f1 - f0) / wall, cpu = (c1 - c0) / wall;
  await context.close();
  const pct = (x) => `${(100 * x).toFixed(0)} %`;
  // Measured after, not beside: the two would share the browser's compositor.
  const bare = process.env.ZENTREL_WEB_MENU_CPU || cpu > MENU_CPU_LIMIT ? await bareCanvasCpu(browser, fps, seconds) : null;
  const floor = bare === null ? '' : `; a bare WebGL canvas changing as often: ${pct(bare)}`;
  console.log(`app: menu at rest ${fps.toFixed(1)} frames/s, ${pct(cpu)} of a core (all browser processes)${floor}`);
  assert.ok(fps >= 8 && fps <= 16, `the cube turns at the desktop's rate, not the display's: ${fps.toFixed(1)} frames/s`);
  assert.ok(cpu <= MENU_CPU_LIMIT, `the menu at rest costs ${pct(cpu)} of a core${floor}`);
});

test('a drop buzzes where the browser vibrates, never with reduced motion or the setting off', async (browser, server) => {
  const cases = [
    { reducedMotion: 'no-preference', buzz: true },
    { reducedMotion: 'reduce', buzz: false },
    { reducedMotion: 'no-preference', settingOff: true, buzz: false },
  ];
  for (const { reducedMotion, settingOff, buzz } of cases) {
    const { context, page } = await fresh(browser, server, { reducedMotion, serviceWorkers: 'block' });
    await page.addInitScript(() => {
      window.buzzed = [];
      navigator.vibrate = (ms) => { window.buzzed.push(ms); return true; };
    });
    await page.goto(server.url + '?seed=5');
    await kit.menu(page);
    if (settingOff) {
      await kit.click(page, 'btnSettings');
      await kit.click(page, 'btnHaptics');
      await kit.until(page, 'the setting off', 'Module.state().prefs.haptics === 0', 5000);
      await kit.click(page, 'btnSettingsBack');
      await kit.menu(page);
    }
    await kit.play(page);
    await kit.dropOne(page);
    await page.waitForTimeout(300);
    const buzzed = await page.evaluate('window.buzzed');
    if (!buzz) assert.deepStrictEqual(buzzed, [], `no buzz (${reducedMotion}${settingOff ? ', setting off' : ''})`);
    else assert.ok(buzzed.length >= 1 && buzzed.every((ms) => ms > 0 && ms < 100), 'a short buzz: ' + buzzed);
    await context.close();
  }
});

test('persistent storage is asked for after the first save; a refusal alone is said', async (browser, server) => {
  for (const granted of [false, true]) {
    const { context, page } = await fresh(browser, server, { serviceWorkers: 'block' });
    await page.addInitScript((granted) => {
      window.persistAsked = [];
      navigator.storage.persisted = () => Promise.resolve(false);
      navigator.storage.persist = () => {
        window.persistAsked.push(Module.state().boardBuilt);
        return Promise.resolve(granted);
      };
    }, granted);
    await page.goto(server.url + '?seed=5');
    await kit.menu(page);
    assert.deepStrictEqual(await page.evaluate('window.persistAsked'), [], 'not asked before a save');
    await kit.play(page);
    await kit.dropOne(page);
    await kit.until(page, 'the answer', 'window.persistAsked.length > 0 && Module.storageKept !== undefined', 5000);
    await kit.dropOne(page);
    await page.waitForTimeout(500);
    assert.strictEqual((await page.evaluate('window.persistAsked')).length, 1, 'asked once, after a game was saved');
    const said = await page.isVisible('#notice') && /may clear/.test(await page.textContent('#notice'));
    assert.strictEqual(said, !granted, granted ? 'nothing said when kept' : 'the refusal said');
    if (!granted) {
      // Said once on this browser: the next visit keeps quiet.
      await page.reload();
      await kit.menu(page);
      await kit.play(page);
      await kit.dropOne(page);
      await kit.until(page, 'the answer again', 'Module.storageKept !== undefined', 10000);
      assert.ok(!(await page.evaluate('Module.storageWarned || false')), 'not said again');
    }
    await context.close();
  }
});

async function main() {
  const server = await kit.serve(siteDir);
  const browser = await chromium.launch({ executablePath: kit.chromiumPath(), args: kit.chromiumArgs });
  const only = process.env.ZENTREL_WEB_ONLY ? new RegExp(process.env.ZENTREL_WEB_ONLY) : null;
  const failed = [];
  try {
    for (const c of cases) {
      if (only && !only.test(c.name)) continue;
      const t0 = Date.now();
      try {
        await c.fn(browser, server);
        console.log(`app: ok   ${c.name} (${((Date.now() - t0) / 1000).toFixed(1)} s)`);
      } catch (e) {
        failed.push(c.name);
        console.log(`app: FAIL ${c.name}\n${e.stack || e}`);
      }
    }
  } finally {
    await browser.close();
    server.close();
  }
  if (failed.length) {
    console.error(`app: ${failed.length} failed: ${failed.join('; ')}`);
    process.exit(1);
  }
}

main();
