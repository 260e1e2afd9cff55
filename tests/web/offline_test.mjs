// The page as a site: kept by its service worker for play without the network, replaced by a new
// build at the next load, installable (its manifest and icons), sent compressed by
// scripts/serve-web.mjs, and its start page. Driven as web_test.mjs drives the page (Debian's
// Chromium through playwright-core, node:test cases, one or all):
//   node offline_test.mjs [CASE]
// Environment and skipping as harness.mjs says (the data files hold icons/).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { setTimeout as pause } from 'node:timers/promises';
import zlib from 'node:zlib';
import { dataFolder, openTab, out, root, runCases, source, toMenu, waitForProgram } from './harness.mjs';

// What a first visit may take, gzip-compressed.
const BUDGET = 168 * 1024;

// The game played from its menu: the start, the menu's key wait, "play game", frames drawn in play.
async function play(page) {
  await toMenu(page);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => !window.moldrake.keyWait);
  const frames = await page.evaluate(() => window.moldrake.frames);
  await page.waitForFunction((n) => window.moldrake.frames > n + 20, frames);
}

// The condition `check` (async, in node) polled until it holds; for states no page function
// can wait on (the browser's caches seen across loads).
async function waitUntil(check, what, timeout = 30000) {
  const end = Date.now() + timeout;
  for (;;) {
    if (await check()) return;
    if (Date.now() > end) throw new Error(`timed out: ${what}`);
    await pause(50);
  }
}

// The page controlled by a service worker whose cache holds every file of the build `build`.
async function waitForKept(page, build) {
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
  await waitUntil(
    () =>
      page.evaluate(async (name) => {
        const names = await caches.keys();
        if (names.length !== 1 || names[0] !== name) return false;
        return (await (await caches.open(name)).keys()).length > 0;
      }, `moldrake-${build}`),
    `only the cache of build ${build}`,
  );
}

const buildOf = (folder) =>
  /const BUILD = '([0-9a-f]+)'/.exec(fs.readFileSync(path.join(folder, 'service-worker.js'), 'utf8'))[1];
const filesOf = (folder) =>
  JSON.parse(/const FILES = (\[.*\]);/.exec(fs.readFileSync(path.join(folder, 'service-worker.js'), 'utf8'))[1]);

// GET `name` from the server with these request headers: status, headers and body bytes.
function get(url, name, headers = {}) {
  return new Promise((resolve, reject) => {
    http
      .get(new URL(name, url), { headers }, (response) => {
        const chunks = [];
        response.on('data', (chunk) => chunks.push(chunk));
        response.on('end', () =>
          resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }),
        );
      })
      .on('error', reject);
  });
}

const rectangleOf = (page, selector) =>
  page.evaluate((s) => {
    const r = document.querySelector(s).getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
  }, selector);
const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
const show = (r) => `${r.left},${r.top}..${r.right},${r.bottom}`;

// A copy of the built page in a scratch folder (the folder a server may change under the page).
function copyOfBuild(name) {
  const folder = fs.mkdtempSync(path.join(out, `${name}-`));
  fs.cpSync(root, folder, { recursive: true });
  return folder;
}

const VIEWPORTS = [
  [1280, 800],
  [1100, 720],
  [1024, 768],
  [800, 600],
  [640, 480],
  [600, 900],
  [360, 640],
  [640, 360],
];

const cases = {
  // After one visit the game starts and plays with the network off and the server gone.
  async offline({ browser, serveFolder }) {
    const served = await serveFolder(root);
    const context = await browser.newContext();
    context.setDefaultTimeout(90000);
    const page = await openTab(context, served.url);
    await waitForKept(page, buildOf(root));
    await context.setOffline(true);
    served.server.closeAllConnections();
    await new Promise((resolve) => served.server.close(resolve));
    await page.reload();
    await waitForProgram(page);
    await play(page);
    await context.close();
  },

  // A new build on the server (another content hash) is taken at the next load: the load after
  // the change still runs the kept build while it finds the new one; the one after runs it.
  async update({ browser, serveFolder }) {
    const folder = copyOfBuild('served');
    const buildA = buildOf(folder);
    const other = copyOfBuild('b');
    const indexB = path.join(other, 'index.html');
    fs.writeFileSync(indexB, fs.readFileSync(indexB, 'utf8').replace('<title>MolDrake</title>', '<title>MolDrake B</title>'));
    const { makeSite } = await import(path.join(source, 'scripts', 'web-site.mjs'));
    const { build: buildB } = makeSite(path.join(source, 'src', 'web', 'site', 'service-worker.js'), other);
    assert.notEqual(buildA, buildB, 'the changed page has the same content hash');

    const served = await serveFolder(folder);
    const context = await browser.newContext();
    context.setDefaultTimeout(90000);
    const page = await openTab(context, served.url);
    await waitForKept(page, buildA);
    assert.equal(await page.title(), 'MolDrake');
    fs.cpSync(other, folder, { recursive: true });
    await page.reload();
    await waitForProgram(page);
    await waitForKept(page, buildB);
    await page.reload();
    await waitForProgram(page);
    assert.equal(await page.title(), 'MolDrake B', 'the second load after the change runs the old build');
    await play(page);
    await context.close();
    served.server.close();
  },

  // The manifest's fields, and its icons the data's icons byte for byte with the sizes they say;
  // the favicon, the description and the theme colour in the page.
  async manifest({ browser, serveFolder }) {
    const served = await serveFolder(root);
    const context = await browser.newContext();
    const page = await openTab(context, served.url);
    const head = await page.evaluate(() => ({
      manifest: document.querySelector('link[rel="manifest"]')?.getAttribute('href'),
      icon: document.querySelector('link[rel="icon"]')?.getAttribute('href'),
      description: document.querySelector('meta[name="description"]')?.content,
      theme: document.querySelector('meta[name="theme-color"]')?.content,
    }));
    assert.ok(head.manifest, 'the page names no manifest');
    assert.ok(head.description && head.description.length > 20, 'the page has no description');
    const answer = await get(served.url, head.manifest);
    assert.equal(answer.status, 200);
    assert.equal(answer.headers['content-type'], 'application/manifest+json');
    const manifest = JSON.parse(answer.body.toString('utf8'));
    assert.equal(manifest.name, 'MolDrake');
    assert.ok(manifest.short_name && manifest.short_name.length <= 12, `short name ${manifest.short_name}`);
    assert.ok(['fullscreen', 'standalone'].includes(manifest.display), `display ${manifest.display}`);
    assert.equal(manifest.orientation, 'any');
    for (const key of ['theme_color', 'background_color']) {
      assert.match(manifest[key] || '', /^#[0-9a-f]{6}$/, key);
    }
    assert.equal(head.theme, manifest.theme_color, 'the page and the manifest differ in theme colour');

    const given = fs.readdirSync(path.join(dataFolder, 'icons')).filter((n) => n.endsWith('.png')).sort();
    const listed = [];
    for (const icon of manifest.icons) {
      const fetched = await get(served.url, icon.src);
      assert.equal(fetched.status, 200, `${icon.src}: ${fetched.status}`);
      assert.equal(fetched.headers['content-type'], 'image/png');
      const png = fetched.body;
      const size = `${png.readUInt32BE(16)}x${png.readUInt32BE(20)}`;
      assert.equal(size, icon.sizes, `${icon.src} is ${size}`);
      const original = path.join(dataFolder, 'icons', `${size}.png`);
      assert.ok(fs.existsSync(original), `${icon.src}: no icon ${size} in the data`);
      assert.ok(png.equals(fs.readFileSync(original)), `${icon.src} differs from the data's ${size}.png`);
      listed.push(`${size}.png`);
    }
    assert.deepEqual(listed.sort(), given, 'the manifest lists other icons than the data holds');
    const favicon = await get(served.url, head.icon);
    assert.equal(favicon.status, 200, `favicon ${head.icon}`);
    assert.equal(favicon.headers['content-type'], 'image/png');
    // Chromium takes the manifest as installable: it reads it without errors.
    const cdp = await context.newCDPSession(page);
    const { errors } = await cdp.send('Page.getAppManifest');
    assert.deepEqual(errors, [], 'Chromium reports errors in the manifest');
    await context.close();
    served.server.close();
  },

  // The server sends each file as its .br or its .gz as the client asks, the same bytes once
  // decoded; revalidates by ETag; never lets the page, the worker or the manifest be cached
  // unasked. A first visit (what Chromium fetches until the worker has kept the build, as the
  // server sent it) sends no file whole twice and is at most 168 KB in gzip.
  async compression({ browser, serveFolder }) {
    const served = await serveFolder(root);
    const names = [...filesOf(root), 'service-worker.js'];
    for (const name of names) {
      const raw = fs.readFileSync(path.join(root, name));
      for (const [accept, encoding, decode] of [
        ['br, gzip, deflate', 'br', zlib.brotliDecompressSync],
        ['gzip, deflate', 'gzip', zlib.gunzipSync],
        ['br;q=0, gzip', 'gzip', zlib.gunzipSync],
        ['identity', undefined, (b) => b],
      ]) {
        const answer = await get(served.url, name, { 'Accept-Encoding': accept });
        assert.equal(answer.status, 200, `${name}: ${answer.status}`);
        // A file that does not get smaller (a PNG) is sent as it is.
        const compressed = encoding && fs.existsSync(path.join(root, name + (encoding === 'br' ? '.br' : '.gz')));
        assert.equal(answer.headers['content-encoding'], compressed ? encoding : undefined, `${name} for "${accept}"`);
        assert.ok((compressed ? decode : (b) => b)(answer.body).equals(raw), `${name} for "${accept}": other bytes`);
        assert.equal(Number(answer.headers['content-length']), answer.body.length, `${name}: its length`);
        assert.match(answer.headers.vary || '', /Accept-Encoding/i);
      }
      const first = await get(served.url, name, { 'Accept-Encoding': 'gzip' });
      const again = await get(served.url, name, { 'Accept-Encoding': 'gzip', 'If-None-Match': first.headers.etag });
      assert.equal(again.status, 304, `${name}: not revalidated by its ETag`);
      const listed = await get(served.url, name, { 'Accept-Encoding': 'gzip', 'If-None-Match': `"other", W/${first.headers.etag}` });
      assert.equal(listed.status, 304, `${name}: not revalidated by its ETag in a list`);
    }
    for (const name of ['', 'index.html', 'service-worker.js', 'manifest.webmanifest']) {
      const answer = await get(served.url, name);
      assert.equal(answer.headers['cache-control'], 'no-cache', `/${name}`);
    }
    for (const name of ['index.html', 'moldrake.wasm', 'moldrake.js']) {
      assert.ok(fs.existsSync(path.join(root, `${name}.gz`)) && fs.existsSync(path.join(root, `${name}.br`)),
        `${name} has no compressed copies beside it`);
    }

    // The first visit, counted as the server sent it (the page's requests and the worker's), once
    // with brotli and once from a host with gzip only: the bytes are the page's alone, each file
    // sent whole at most once (the worker keeps what the page fetched by revalidating it).
    const visits = {};
    for (const encodings of [['br', 'gzip'], ['gzip']]) {
      const answers = [];
      const host = await serveFolder(root, { encodings, onSent: (a) => answers.push(a) });
      const context = await browser.newContext();
      const page = await context.newPage();
      await page.goto(host.url); // as a visitor comes: the folder's address, no test switch
      await waitForKept(page, buildOf(root));
      await context.close();
      host.server.close();
      const whole = answers.filter((a) => a.status === 200);
      const bytes = answers.reduce((n, a) => n + a.bytes, 0);
      const names = new Set(answers.map((a) => a.name));
      visits[encodings[0]] = bytes;
      console.log(`first visit (${encodings[0]}): ${answers.length} requests, ${names.size} files, ` +
        `${answers.length - whole.length} revalidated, ${bytes} bytes`);
      assert.ok(names.has('moldrake.wasm') && names.has('service-worker.js'), `asked: ${[...names]}`);
      const twice = [...names].filter((name) => whole.filter((a) => a.name === name).length > 1);
      assert.deepEqual(twice, [], `sent whole more than once in a first visit (${encodings[0]})`);
    }
    assert.ok(visits.gzip <= BUDGET, `a first visit takes ${visits.gzip} bytes gzip, more than ${BUDGET}`);
    assert.ok(visits.br <= visits.gzip, `brotli ${visits.br} bytes, gzip ${visits.gzip}`);
  },

  // The start page: the start-up picture in the game's 4:3 rectangle and the start button on it,
  // which starts the game; the full-screen button clear of the picture and then of the canvas.
  async 'start-page'({ browser, serveFolder }) {
    const served = await serveFolder(root);
    for (const [width, height] of VIEWPORTS) {
      const at = `${width}x${height}`;
      const context = await browser.newContext({ viewport: { width, height } });
      context.setDefaultTimeout(90000);
      const page = await openTab(context, served.url);
      await page.waitForFunction(() => {
        const img = document.querySelector('#title img');
        return img.complete && img.naturalWidth === 320;
      });
      const picture = await rectangleOf(page, '#title img');
      const play = await rectangleOf(page, '#play');
      const button = await rectangleOf(page, '#fullscreen');
      const ratio = (picture.right - picture.left) / (picture.bottom - picture.top);
      assert.ok(Math.abs(ratio - 4 / 3) < 0.01, `${at}: the picture is ${show(picture)}`);
      assert.ok(picture.right - picture.left >= width - 1 || picture.bottom - picture.top >= height - 60,
        `${at}: the picture ${show(picture)} does not fill the page`);
      assert.ok(play.left >= picture.left && play.right <= picture.right && play.top >= picture.top &&
        play.bottom <= picture.bottom, `${at}: the start button ${show(play)} is off the picture ${show(picture)}`);
      assert.ok(!overlap(button, picture), `${at}: the full-screen button ${show(button)} is on the picture ${show(picture)}`);

      await page.click('#play');
      await page.waitForFunction(() => window.moldrake.started && window.moldrake.keyWait);
      const canvas = await rectangleOf(page, '#screen');
      assert.ok(!overlap(button, canvas), `${at}: the full-screen button ${show(button)} is on the canvas ${show(canvas)}`);
      for (const side of ['left', 'top', 'right', 'bottom']) {
        assert.ok(Math.abs(canvas[side] - picture[side]) <= 1, `${at}: the canvas ${show(canvas)} is not where the picture was ${show(picture)}`);
      }
      assert.equal(await page.isHidden('#start'), true, `${at}: the start page stays`);
      await context.close();
    }
    served.server.close();
  },
};

// --- the run ------------------------------------------------------------------------------------

await runCases('offline_test.mjs', cases, { needs: ['service-worker.js'] });
