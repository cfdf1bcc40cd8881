// The web build's canvas in Chromium at a phone's pixel ratio of 3: its backing store is at most
// twice its CSS size, and a WebGL context the browser takes away mid-game (as a phone does in the
// background) is said on the page, keeps the game, and once given back draws the board again.
//   node context_test.js BUILD_DIR SHOTS_DIR
// PLAYWRIGHT_CORE: the playwright-core package folder; CHROMIUM: the browser to drive.
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const { chromium } = require(process.env.PLAYWRIGHT_CORE || 'playwright-core');
const { serve, chromiumPath, chromiumArgs, until, click, dropOne } = require('./page_kit');

const buildDir = path.resolve(process.argv[2] || 'build-web/site');
const shotsDir = path.resolve(process.argv[3] || path.join(buildDir, 'shots'));
fs.mkdirSync(shotsDir, { recursive: true });

async function shot(page, name) {
  const file = path.join(shotsDir, name + '.png');
  await page.locator('#canvas').screenshot({ path: file });
  return file;
}

// Share of pixels whose colour is more than `tolerance` apart in some channel, decoded by the
// browser itself (no image library here).
async function apart(page, fileA, fileB, tolerance = 24) {
  const a = fs.readFileSync(fileA).toString('base64'), b = fs.readFileSync(fileB).toString('base64');
  return page.evaluate(async ([a, b, tolerance]) => {
    const load = async (data) => {
      const img = new Image();
      img.src = 'data:image/png;base64,' + data;
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.width;
      c.height = img.height;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      return g.getImageData(0, 0, c.width, c.height);
    };
    const [x, y] = [await load(a), await load(b)];
    if (x.width !== y.width || x.height !== y.height) return 1;
    let differ = 0;
    for (let i = 0; i < x.data.length; i += 4) {
      for (let k = 0; k < 3; ++k) {
        if (Math.abs(x.data[i + k] - y.data[i + k]) > tolerance) { ++differ; break; }
      }
    }
    return differ / (x.width * x.height);
  }, [a, b, tolerance]);
}

async function main() {
  const server = await serve(buildDir);
  const url = server.url + 'index.html?seed=5';
  const browser = await chromium.launch({
    executablePath: chromiumPath(),
    args: chromiumArgs,
  });
  try {
    const context = await browser.newContext({
      viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true,
    });
    const page = await context.newPage();
    // Storage is granted here: its notice is an overlay of its own and would stand between the
    // pictures compared.
    await page.addInitScript(() => {
      if (navigator.storage) {
        navigator.storage.persisted = () => Promise.resolve(true);
        navigator.storage.persist = () => Promise.resolve(true);
      }
    });
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    page.on('console', (m) => {
      if (process.env.ZENTREL_WEB_VERBOSE) console.log('page: ' + m.text());
    });
    await page.goto(url);
    await until(page, 'the first frame', 'Module.firstFrameMs');

    const size = () => page.evaluate(() => {
      const c = document.getElementById('canvas'), r = c.getBoundingClientRect();
      return { w: c.width, h: c.height, cssW: r.width, cssH: r.height, ratio: devicePixelRatio };
    });
    const s = await size();
    assert.strictEqual(s.ratio, 3, 'the page runs at a pixel ratio of 3');
    assert.ok(s.w <= 2 * s.cssW + 1 && s.h <= 2 * s.cssH + 1,
              `the canvas is at most twice its CSS size: ${s.w}x${s.h} for ${s.cssW}x${s.cssH}`);
    assert.ok(s.w >= s.cssW - 1 && s.h >= s.cssH - 1, 'and never under it');

    await until(page, 'the main menu', `(() => { const s = Module.state();
      return s.scene === 'Scene1' && s.screens.MAINMENU && Module.clickPoint('btnPlay'); })()`);
    await page.waitForTimeout(600);
    await click(page, 'btnPlay');
    await until(page, 'the board', 'Module.state().boardBuilt', 20000);
    await page.waitForTimeout(1200);  // the cube's build-up
    // A piece on the board, dragged there with the mouse, so the board has pixels of its own.
    await dropOne(page);
    await page.waitForTimeout(2500);  // the landing, the camera's glide, the score's count
    const before = await page.evaluate('Module.state()');
    const drawn = await shot(page, 'context-before');

    // Taken away: the page says so, the game is still there.
    await page.evaluate(() => {
      window.zentrelLoseContext = document.getElementById('canvas').getContext('webgl2')
        .getExtension('WEBGL_lose_context');
      window.zentrelLoseContext.loseContext();
    });
    await until(page, 'the loss to be said', `(() => {
      const el = document.getElementById('zentrel-context-lost');
      return el && el.offsetHeight > 0 && el.textContent.length > 0; })()`, 5000);
    await page.waitForTimeout(500);
    const blank = await shot(page, 'context-lost');
    const whileLost = await page.evaluate('Module.state()');
    assert.deepStrictEqual(whileLost.cells, before.cells, 'the board is kept while lost');
    assert.strictEqual(whileLost.score, before.score, 'and the score');
    assert.ok(await apart(page, drawn, blank) > 0.2, 'a lost context shows no board');

    // Given back: every GL object is made again and the same board drawn.
    await page.evaluate(() => window.zentrelLoseContext.restoreContext());
    await until(page, 'the notice to go', `!document.getElementById('zentrel-context-lost')`, 10000);
    await page.waitForTimeout(800);
    const again = await shot(page, 'context-restored');
    const after = await page.evaluate('Module.state()');
    assert.deepStrictEqual(after.cells, before.cells, 'the same board after the restore');
    assert.strictEqual(after.scene, before.scene);
    const share = await apart(page, drawn, again);
    assert.ok(share < 0.01, `the board is drawn again as it was (${(share * 100).toFixed(2)} % apart)`);
    const t = await size();
    assert.ok(t.w <= 2 * t.cssW + 1, 'the canvas is still capped after the restore');
    assert.deepStrictEqual(errors, [], 'no script errors');
    console.log(`web: canvas ${s.w}x${s.h} for ${s.cssW}x${s.cssH} CSS pixels at ratio 3; ` +
                `after a lost context ${(share * 100).toFixed(2)} % of the board's pixels apart`);
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((e) => {
  console.error('web context test FAILED: ' + (e && e.stack || e));
  process.exit(1);
});
