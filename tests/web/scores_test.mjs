// The score table in the browser's storage, in Debian's headless Chromium (driven by
// playwright-core, as web_test.mjs does): two tabs finishing games in any order keep both
// scores; a storage that fails tells the player and the game goes on; a table saved after the
// site's data was cleared outlives a reload. One case, or all:
//   node scores_test.mjs [CASE]
// Environment as web_test.mjs's (MOLDRAKE_WEB_ROOT, MOLDRAKE_WEB_MODULES). Exits 77 (skipped)
// when the build or Chromium is missing.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test, { after } from 'node:test';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = process.env.MOLDRAKE_WEB_ROOT;
const modules = process.env.MOLDRAKE_WEB_MODULES;
const SKIP = 77;
const TIMEOUT = 90000; // every wait is on a state of the page; a busy machine may take long

function findChromium() {
  for (const name of ['chromium', 'chromium-browser']) {
    for (const dir of (process.env.PATH || '').split(':')) {
      const candidate = path.join(dir, name);
      if (dir && fs.existsSync(candidate)) return candidate;
    }
  }
  return null;
}

// --- the score file -----------------------------------------------------------------------------

// A table of five rows whose scores are all 0, so any game enters it.
function lowScoreFile() {
  const record = (text) => {
    const bytes = Buffer.alloc(20, 0x20);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i) + 128;
    return bytes;
  };
  return Array.from(Buffer.concat(['ann', 'bob', 'cy', 'di', 'ed'].flatMap((n) => [record(n), record('0')])));
}

// The table's names, row 1 first, each record unscrambled and trimmed.
function namesOf(bytes) {
  const names = [];
  for (let r = 0; r < 5; ++r) {
    const record = bytes.slice(40 * r, 40 * r + 20).map((b) => (b - 128 >= 1 ? b - 128 : b));
    names.push(Buffer.from(record).toString('latin1').trim());
  }
  return names;
}

// --- the page -----------------------------------------------------------------------------------

const testing = (url) => url + (url.includes('?') ? '&' : '?') + 'test';

async function newContext(browser) {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  context.setDefaultTimeout(TIMEOUT);
  return context;
}

async function openPage(context, url) {
  const page = await context.newPage();
  page.on('pageerror', (error) => console.log(`page error: ${error.message}`));
  await page.goto(testing(url));
  await page.waitForFunction(() => window.moldrake && window.moldrake.module !== null);
  return page;
}

// The page started and waiting in the menu.
async function toMenu(page) {
  await page.waitForFunction(() => window.moldrake.frames > 0);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.moldrake.started && window.moldrake.keyWait);
}

// Whether the well's top rows show a cell; the table's title drawn; both run in the page.
function watchers() {
  const context = window.moldrake.source.getContext('2d');
  const level = (x, y) =>
    Array.from(context.getImageData(x, y, 1, 1).data.slice(0, 3)).map((c) => Math.round((c * 63) / 255)).join();
  window.wellPattern = () => {
    const data = context.getImageData(0, 0, 320, 200).data;
    let pattern = '';
    for (let row = 0; row < 19; ++row) {
      for (let column = 0; column < 12; ++column) {
        const i = (10 * row * 320 + 50 + 10 * column) * 4;
        pattern += data[i] || data[i + 1] || data[i + 2] ? '#' : '.';
      }
    }
    return pattern;
  };
  window.tableTitleShown = () => level(62, 28) === '31,63,31' && level(63, 29) === '16,0,4';
}

// From the menu, a game of one fast drop ended with Esc (a few points of drop bonus), up to the
// name entry of the table.
async function playToNameEntry(page) {
  await page.evaluate(watchers);
  await page.keyboard.press('Enter'); // play game
  await page.waitForFunction(() => !window.moldrake.keyWait);
  // Shift counts once the shape it drops is falling: pressed once the shape has moved.
  await page.waitForFunction(() => {
    const now = wellPattern().slice(0, 12 * 15);
    if (!now.includes('#')) return false;
    window.wellFirst ||= now;
    return now !== window.wellFirst;
  }, null, { polling: 50 });
  await page.keyboard.down('Shift');
  // Landed and scored: a shape in the bottom row, and the next one started at the top.
  await page.waitForFunction(() => {
    const well = wellPattern();
    return well.slice(12 * 18).includes('#') && well.slice(0, 12 * 4).includes('#');
  }, null, { polling: 50 });
  await page.keyboard.up('Shift');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => tableTitleShown(), null, { polling: 50 });
}

// The name typed, up to "press any key" (the save comes after it).
async function typeName(page, name) {
  await page.keyboard.type(name);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.moldrake.keyWait);
}

// The key that saves the table, and the menu back.
async function leaveTable(page) {
  await page.keyboard.press('Space');
  await page.waitForFunction(() => window.moldrake.keyWait && !tableTitleShown(), null, { polling: 50 });
}

async function saveName(page, name) {
  await typeName(page, name);
  await leaveTable(page);
}

const stored = (page) => page.evaluate(() => window.moldrake.readScoreFile());

// Two tabs, both open and in the menu before either plays, take these steps in turn: `play` to
// the name entry, `save` the name, `type` it, or `leave` the table of both tabs at once (both
// saves at the same moment). Every score is kept, as a fresh tab reads the table.
async function twoTabs({ browser, url }, steps) {
  const context = await newContext(browser);
  const first = await openPage(context, url);
  await first.evaluate((bytes) => window.moldrake.writeScoreFile(bytes), lowScoreFile());
  const tabs = { A: first, B: await openPage(context, `${url}?seed=2`) };
  await first.goto(testing(`${url}?seed=1`));
  await first.waitForFunction(() => window.moldrake && window.moldrake.module !== null);
  for (const tab of Object.values(tabs)) await toMenu(tab);
  const names = { A: 'ALPHA', B: 'BRAVO' };
  for (const [tab, step] of steps) {
    if (step === 'play') await playToNameEntry(tabs[tab]);
    else if (step === 'type') await typeName(tabs[tab], names[tab]);
    else if (step === 'leave') await Promise.all(Object.values(tabs).map(leaveTable));
    else await saveName(tabs[tab], names[tab]);
  }
  const fresh = await openPage(context, url);
  const table = namesOf(await stored(fresh));
  assert.ok(table.includes('ALPHA') && table.includes('BRAVO'), `the table kept ${table.join(', ')}`);
  for (const tab of Object.values(tabs)) {
    assert.equal(await tab.evaluate(() => window.moldrake.storageNotice), null, 'a tab shows a storage notice');
  }
  assert.ok(await first.evaluate(() => window.moldrake.persistAsked), 'persistent storage was not asked for');
  await context.close();
}

// A tab whose storage fails in the way `failure` (an init script) makes it: the notice is shown
// from the start-up's table on, a game's score is entered and the menu comes back.
async function failingStorage({ browser, url }, failure, reason) {
  const context = await newContext(browser);
  await context.addInitScript(failure);
  const page = await openPage(context, url);
  // Kept for the visit alone, as the storage fails.
  await page.evaluate((bytes) => window.moldrake.writeScoreFile(bytes), lowScoreFile());
  await toMenu(page);
  const notice = await page.evaluate(() => window.moldrake.storageNotice);
  assert.ok(notice && notice.startsWith("Scores can't be saved in this browser: ") && notice.includes(reason),
    `the notice reads ${JSON.stringify(notice)}`);
  const visible = await page.isVisible('#storage-notice');
  assert.ok(visible, 'the notice is not shown');
  await playToNameEntry(page);
  await saveName(page, 'KEPT');
  const after = await page.evaluate(() => ({
    notice: window.moldrake.storageNotice,
    errors: window.moldrake.errorLines,
    status: window.moldrake.exitStatus,
  }));
  assert.ok(after.notice && after.status === null && after.errors.length === 0, JSON.stringify(after));
  // The game goes on: another game starts from the menu.
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => !window.moldrake.keyWait);
  await context.close();
}

// --- the cases ----------------------------------------------------------------------------------

const cases = {
  'two-tabs-a-then-b': (env) =>
    twoTabs(env, [['A', 'play'], ['A', 'save'], ['B', 'play'], ['B', 'save']]),
  'two-tabs-b-then-a': (env) =>
    twoTabs(env, [['B', 'play'], ['B', 'save'], ['A', 'play'], ['A', 'save']]),
  'two-tabs-entering-a-saves-first': (env) =>
    twoTabs(env, [['A', 'play'], ['B', 'play'], ['A', 'save'], ['B', 'save']]),
  'two-tabs-entering-b-saves-first': (env) =>
    twoTabs(env, [['A', 'play'], ['B', 'play'], ['B', 'save'], ['A', 'save']]),
  'two-tabs-saving-at-once': (env) =>
    twoTabs(env, [['A', 'play'], ['B', 'play'], ['A', 'type'], ['B', 'type'], ['', 'leave']]),

  // No IndexedDB to be had (as in some private windows).
  'storage-unavailable': (env) =>
    failingStorage(env, () => {
      IDBFactory.prototype.open = () => {
        throw new DOMException('The user denied permission to access the database.', 'SecurityError');
      };
    }, 'The user denied permission'),

  // Every write refused for want of room.
  'storage-full': (env) =>
    failingStorage(env, () => {
      IDBObjectStore.prototype.put = () => {
        throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      };
    }, 'full'),

  // The site's data cleared while the page is open (the browser closes its database): the next
  // save stores the table again, and it is there after a reload.
  async 'site-data-cleared'({ browser, url }) {
    const context = await newContext(browser);
    const page = await openPage(context, url);
    await page.evaluate((bytes) => window.moldrake.writeScoreFile(bytes), lowScoreFile());
    await page.reload();
    await page.waitForFunction(() => window.moldrake && window.moldrake.module !== null);
    await toMenu(page);
    const cdp = await context.newCDPSession(page);
    const origin = new URL(url).origin;
    await cdp.send('Storage.clearDataForOrigin', { origin, storageTypes: 'all' });
    // Looked at from outside the page, so that the page's own connection is the game's to find closed.
    const { databaseNames } = await cdp.send('IndexedDB.requestDatabaseNames', { securityOrigin: origin });
    assert.deepEqual(databaseNames, [], 'the site data was not cleared');
    await playToNameEntry(page);
    await saveName(page, 'AFTER');
    await page.reload();
    await page.waitForFunction(() => window.moldrake && window.moldrake.module !== null);
    const table = await stored(page);
    assert.ok(table && namesOf(table)[0] === 'AFTER', `the table after the reload: ${table && namesOf(table)}`);
    assert.equal(await page.evaluate(() => window.moldrake.storageNotice), null);
    await context.close();
  },
};

// --- the run ------------------------------------------------------------------------------------

const only = process.argv[2];
if (only !== undefined && !cases[only]) {
  console.error(`usage: node scores_test.mjs [${Object.keys(cases).join('|')}]`);
  process.exit(2);
}
if (!root || !fs.existsSync(path.join(root, 'moldrake.wasm'))) {
  console.log('skipped: the browser build is missing (emscripten could not be installed)');
  process.exit(SKIP);
}
if (!findChromium() || !modules || !fs.existsSync(path.join(modules, 'playwright-core'))) {
  console.log('skipped: Chromium or playwright-core is missing');
  process.exit(SKIP);
}

const { serve } = await import(path.join(here, '..', '..', 'scripts', 'serve-web.mjs'));
let served = null;
let browser = null;
async function needs() {
  served ||= await serve(root);
  if (!browser) {
    const { chromium } = await import(path.join(modules, 'playwright-core', 'index.mjs'));
    browser = await chromium.launch({ executablePath: findChromium(), args: ['--mute-audio'] });
  }
  return { browser, url: served.url };
}
after(async () => {
  if (browser) await browser.close();
  if (served) served.server.close();
});

for (const [name, run] of Object.entries(cases)) {
  if (only !== undefined && name !== only) continue;
  test(name, async () => run(await needs()));
}
