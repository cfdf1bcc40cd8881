// The web build in a real browser: Chromium on its CPU rasteriser, driven as a player would drive
// it with a mouse. Loads the page, presses Play, drags a piece onto the cube, reads the score,
// reloads and expects the same board back; a second tab on the same store says it keeps nothing
// and leaves that board as it was.
//   node browser_test.js SITE_DIR SHOTS_DIR
// PLAYWRIGHT_CORE: the playwright-core package folder; CHROMIUM: the browser to drive.
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const { chromium } = require(process.env.PLAYWRIGHT_CORE || 'playwright-core');

const siteDir = path.resolve(process.argv[2] || 'build-web/site');
const shotsDir = path.resolve(process.argv[3] || path.join(siteDir, '..', 'shots'));
const IN_USE_NOTICE = 'Zentrel is already open: this copy plays without saving.';
fs.mkdirSync(shotsDir, { recursive: true });

const { serve, chromiumPath, chromiumArgs, until, onCanvas, click } = require('./page_kit');

async function shot(page, name) {
  const file = path.join(shotsDir, name + '.png');
  await page.locator('#frame').screenshot({ path: file });
  return file;
}

// Presses a slot, moves to the cell over about a second and lets go; the frames the game drew
// meanwhile, per second.
async function drag(page, drop) {
  const from = await onCanvas(page, drop.from), to = await onCanvas(page, drop.to);
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  const f0 = await page.evaluate('Module.state().frame'), t0 = Date.now();
  const steps = 40;
  for (let i = 1; i <= steps; ++i) {
    await page.mouse.move(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
    await page.waitForTimeout(25);
  }
  await page.waitForTimeout(100);
  const f1 = await page.evaluate('Module.state().frame'), t1 = Date.now();
  await page.mouse.up();
  return (f1 - f0) / ((t1 - t0) / 1000);
}

function median(values) {
  const v = [...values].sort((a, b) => a - b);
  return v.length ? (v[(v.length - 1) >> 1] + v[v.length >> 1]) / 2 : 0;
}

async function main() {
  const server = await serve(siteDir);
  const url = server.url + '?seed=5';
  const browser = await chromium.launch({ executablePath: chromiumPath(), args: chromiumArgs });
  const failures = [];
  try {
    const context = await browser.newContext({ viewport: { width: 540, height: 960 } });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    page.on('console', (m) => {
      if (process.env.ZENTREL_WEB_VERBOSE) console.log('page: ' + m.text());
      if (m.type() === 'error') errors.push(m.text());
    });

    await page.goto(url);
    const firstFrameMs = await until(page, 'the first frame', 'Module.firstFrameMs');
    await until(page, 'the main menu', `(() => { const s = Module.state();
      return s.scene === 'Scene1' && s.screens.MAINMENU && Module.clickPoint('btnPlay'); })()`);
    await page.waitForTimeout(600);  // the menu's own fade-in
    const menuShot = await shot(page, 'menu');
    assert.strictEqual(await page.evaluate('Module.storageMissing || null'), null,
                       'IndexedDB storage is expected in a normal window');

    // The game's sound is open and playing by the first click. (Headless Chromium does not hold
    // sound back until a gesture as a player's browser does, so the unlock itself is not seen.)
    const audio = 'Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state';
    await click(page, 'btnPlay');
    await until(page, 'sound after the first click', `(${audio}) === 'running'`, 5000);
    await until(page, 'the board', 'Module.state().boardBuilt', 20000);
    await page.waitForTimeout(1200);  // the cube's build-up
    // Drops until a line has cleared and a piece stands on the board (or eight drops), each as a
    // mouse drag. The first
    // call turns the camera to the face; the points are read once it has drawn there.
    let after = await page.evaluate('Module.state()');
    const dragFps = [];
    const filled = (s) => s.cells.some((c) => c);
    for (let drops = 0; drops < 8 && !(after.score > 0 && filled(after)); ++drops) {
      await until(page, 'a legal drop', 'Module.nextDrop()');
      await page.waitForTimeout(200);
      const drop = await page.evaluate('Module.nextDrop()');
      const before = after;
      const fps = await drag(page, drop);
      dragFps.push(fps);
      after = await until(page, 'the piece to land', `(() => { const s = Module.state();
        return s.frame > ${before.frame} + 30 && JSON.stringify(s.cells) !== ${JSON.stringify(JSON.stringify(before.cells))} && s; })()`);
      await page.waitForTimeout(600);  // a cleared line's own animation and score
      after = await page.evaluate('Module.state()');
      assert.ok(after.cells[drop.cell] || after.score > before.score,
                `cell ${drop.cell} is filled after the drop, or its line cleared`);
    }
    // The label counts up to the score.
    after = await until(page, 'the shown score to reach the game\'s', `(() => { const s = Module.state();
      return s.lblScore === String(s.score) && s; })()`, 5000);
    await page.waitForTimeout(700);
    const playShot = await shot(page, 'play');

    // The drop was saved and copied to IndexedDB; a reload must bring the same board back.
    await until(page, 'the save to reach IndexedDB', 'Module.syncCount > 0');
    const saved = await page.evaluate('Module.syncCount');
    await page.waitForTimeout(300);
    assert.strictEqual(await page.evaluate('Module.syncCount'), saved, 'no copy still running');
    await page.reload();
    await until(page, 'the first frame after the reload', 'Module.firstFrameMs');
    await until(page, 'the main menu after the reload', `(() => { const s = Module.state();
      return s.scene === 'Scene1' && Module.clickPoint('btnPlay'); })()`);
    await page.waitForTimeout(600);
    await click(page, 'btnPlay');
    await until(page, 'the resumed board', 'Module.state().boardBuilt', 20000);
    await page.waitForTimeout(1200);
    const resumed = await page.evaluate('Module.state()');
    assert.ok(filled(after), 'a piece stands on the board before the reload');
    assert.deepStrictEqual(resumed.cells, after.cells, 'the reload resumes the saved board');
    assert.strictEqual(resumed.score, after.score, 'the reload resumes the saved score');
    const reloadShot = await shot(page, 'reload');
    assert.strictEqual(resumed.notice, undefined, 'the reloaded page owns the store again');

    // A second tab of the site shares the store: it says so, shows the saved game, plays, and
    // never copies anything back; the first tab's save stays as it was.
    const tab = await context.newPage();
    tab.on('pageerror', (e) => errors.push(String(e)));
    await tab.goto(url);
    await until(tab, 'the first frame in a second tab', 'Module.firstFrameMs');
    assert.strictEqual(await tab.evaluate('Module.dataInUse || null'), true,
                       'the second tab finds the store taken');
    await until(tab, 'the main menu in a second tab', `(() => { const s = Module.state();
      return s.scene === 'Scene1' && Module.clickPoint('btnPlay'); })()`);
    assert.strictEqual((await tab.evaluate('Module.state()')).notice, IN_USE_NOTICE,
                       'the second tab says so on the menu');
    await tab.waitForTimeout(600);
    await click(tab, 'btnPlay');
    await until(tab, 'the board in a second tab', 'Module.state().boardBuilt', 20000);
    await tab.waitForTimeout(1200);
    const shown = await tab.evaluate('Module.state()');
    assert.deepStrictEqual(shown.cells, after.cells, 'the second tab shows the saved game');
    assert.strictEqual(shown.notice, IN_USE_NOTICE, 'and says so in play');
    await until(tab, 'a legal drop in the second tab', 'Module.nextDrop()');
    await tab.waitForTimeout(200);
    await drag(tab, await tab.evaluate('Module.nextDrop()'));
    await until(tab, 'the piece to land in the second tab', `JSON.stringify(Module.state().cells) !==
      ${JSON.stringify(JSON.stringify(shown.cells))}`);
    await tab.waitForTimeout(800);  // past the end check's save
    const tabShot = await shot(tab, 'second-tab');
    assert.strictEqual(await tab.evaluate('Module.syncCount'), 0, 'nothing copied to IndexedDB');
    await tab.close();
    await page.reload();
    await until(page, 'the main menu after the second tab', `(() => { const s = Module.state();
      return s.scene === 'Scene1' && Module.clickPoint('btnPlay'); })()`);
    await page.waitForTimeout(600);
    await click(page, 'btnPlay');
    await until(page, 'the board after the second tab', 'Module.state().boardBuilt', 20000);
    await page.waitForTimeout(1200);
    assert.deepStrictEqual((await page.evaluate('Module.state()')).cells, after.cells,
                           'the first tab\'s save is whole after the second tab played');

    // A window without IndexedDB plays on, and the page says so.
    const bare = await browser.newContext({ viewport: { width: 540, height: 960 }, hasTouch: true });
    const privatePage = await bare.newPage();
    await privatePage.addInitScript(() => {
      Object.defineProperty(window, 'indexedDB', { get() { throw new Error('blocked'); } });
    });
    await privatePage.goto(url);
    await until(privatePage, 'the first frame without storage', 'Module.firstFrameMs');
    assert.ok(await privatePage.evaluate('Module.storageMissing'), 'the page knows saves are off');
    assert.ok(await privatePage.isVisible('#notice'), 'the page tells the player');
    await until(privatePage, 'the main menu without storage', `Module.clickPoint('btnPlay')`);
    await privatePage.waitForTimeout(600);
    await click(privatePage, 'btnPlay');
    await until(privatePage, 'the board without storage', 'Module.state().boardBuilt', 20000);
    await privatePage.waitForTimeout(1200);

    // A finger drags a piece onto the cube; the page neither scrolls nor zooms meanwhile.
    await until(privatePage, 'a legal drop', 'Module.nextDrop()');
    await privatePage.waitForTimeout(200);
    const touchDrop = await privatePage.evaluate('Module.nextDrop()');
    const cdp = await bare.newCDPSession(privatePage);
    const a = await onCanvas(privatePage, touchDrop.from), b = await onCanvas(privatePage, touchDrop.fingerTo);
    const touch = (type, p) => cdp.send('Input.dispatchTouchEvent',
                                        { type, touchPoints: p ? [{ x: p.x, y: p.y, id: 1 }] : [] });
    await touch('touchStart', a);
    for (let i = 1; i <= 20; ++i) {
      await touch('touchMove', { x: a.x + (b.x - a.x) * i / 20, y: a.y + (b.y - a.y) * i / 20 });
      await privatePage.waitForTimeout(25);
    }
    await privatePage.waitForTimeout(100);
    await touch('touchEnd');
    await until(privatePage, 'the touched piece to land', `Module.state().cells[${touchDrop.cell}]`, 5000);
    assert.deepStrictEqual(await privatePage.evaluate('[scrollX, scrollY, visualViewport.scale]'), [0, 0, 1],
                           'the page stays put under the finger');

    // The back key (history back) is the game's Escape, and the page stays.
    const here = privatePage.url();
    await privatePage.goBack();
    await until(privatePage, 'the quit dialog from the back key', 'Module.state().screens.QUITMENU', 5000);
    assert.strictEqual(privatePage.url(), here, 'back stays on the page');
    await bare.close();

    // Without WebGL 2 the page says what is missing instead of loading the game.
    const noGl = await browser.newContext({ viewport: { width: 540, height: 960 } });
    const noGlPage = await noGl.newPage();
    await noGlPage.addInitScript(() => {
      const get = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return kind === 'webgl2' ? null : get.call(this, kind, ...rest);
      };
    });
    const fetched = [];
    noGlPage.on('request', (r) => fetched.push(path.basename(new URL(r.url()).pathname)));
    await noGlPage.goto(url);
    await noGlPage.waitForTimeout(500);
    assert.match(await noGlPage.textContent('#status'), /needs WebGL 2/);
    assert.ok(!fetched.includes('zentrel.wasm'), 'the game is not loaded for nothing');
    await noGl.close();

    assert.deepStrictEqual(errors, [], 'no errors on the page');
    console.log(`browser: first frame ${firstFrameMs.toFixed(0)} ms after load; ` +
                `frames/s while dragging ${dragFps.map((f) => f.toFixed(1)).join(', ')} (median ${median(dragFps).toFixed(1)}); score ${after.score}; ` +
                `screenshots ${menuShot}, ${playShot}, ${reloadShot}, ${tabShot}`);
  } catch (e) {
    failures.push(e);
  } finally {
    await browser.close();
    server.close();
  }
  if (failures.length) {
    console.error(failures[0]);
    process.exit(1);
  }
}

main();
