// The score table in the browser's storage, in Debian's headless Chromium (driven by
// playwright-core, as web_test.mjs does): two tabs finishing games in any order keep both
// scores; a storage that fails tells the player and the game goes on; a table saved after the
// site's data was cleared outlives a reload. One case, or all:
//   node scores_test.mjs [CASE]
// Environment and skipping as harness.mjs says.
import assert from 'node:assert/strict';
import { overPicture } from './layout_checks.mjs';
import {
  enterName,
  leaveTable,
  lowScoreFile,
  newContext,
  openTab,
  playFromMenu,
  runCases,
  storedTable,
  tableRows,
  testing,
  toMenu,
  waitForLanding,
  waitForProgram,
  waitForTable,
  withTable,
} from './harness.mjs';

// The table's names, row 1 first.
const namesOf = (bytes) => tableRows(bytes).map((row) => row.name);

const VIEWPORT = { viewport: { width: 800, height: 600 } };

// From the menu, a game of one fast drop ended with Esc (a few points of drop bonus), up to the
// name entry of the table.
async function playToNameEntry(page) {
  await playFromMenu(page);
  // Shift counts once the shape it drops is falling: pressed once the shape has moved.
  await page.keyboard.down('Shift');
  await waitForLanding(page);
  await page.keyboard.up('Shift');
  await page.keyboard.press('Escape');
  await waitForTable(page);
}

// The name typed, up to "press any key" (the save comes after it).
const typeName = enterName;

async function saveName(page, name) {
  await typeName(page, name);
  await leaveTable(page);
}

// Two tabs, both open and in the menu before either plays, take these steps in turn: `play` to
// the name entry, `save` the name, `type` it, or `leave` the table of both tabs at once (both
// saves at the same moment). Every score is kept, as a fresh tab reads the table.
async function twoTabs({ browser, url }, steps) {
  const context = await newContext(browser, VIEWPORT);
  const first = await openTab(context, url);
  await first.evaluate((bytes) => window.moldrake.writeScoreFile(bytes), Array.from(lowScoreFile()));
  const tabs = { A: first, B: await openTab(context, `${url}?seed=2`) };
  await first.goto(testing(`${url}?seed=1`));
  await waitForProgram(first);
  for (const tab of Object.values(tabs)) await toMenu(tab);
  const names = { A: 'ALPHA', B: 'BRAVO' };
  for (const [tab, step] of steps) {
    if (step === 'play') await playToNameEntry(tabs[tab]);
    else if (step === 'type') await typeName(tabs[tab], names[tab]);
    else if (step === 'leave') await Promise.all(Object.values(tabs).map(leaveTable));
    else await saveName(tabs[tab], names[tab]);
  }
  const fresh = await openTab(context, url);
  const table = namesOf(await storedTable(fresh));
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
  const context = await newContext(browser, VIEWPORT);
  await context.addInitScript(failure);
  const page = await openTab(context, url);
  // Kept for the visit alone, as the storage fails.
  await page.evaluate((bytes) => window.moldrake.writeScoreFile(bytes), Array.from(lowScoreFile()));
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

// A browser whose navigator.storage.persist() answers `kept`, counting its calls in
// window.persistCalls (an init script).
const persistAnswers = (kept) =>
  `window.persistCalls = 0;
   StorageManager.prototype.persist = () => { window.persistCalls += 1; return Promise.resolve(${kept}); };`;

// A tab of a new context whose persist() answers `kept`, its table of low scores stored, in
// the menu.
async function persistAnswered(browser, url, kept) {
  const context = await newContext(browser, VIEWPORT);
  await context.addInitScript(persistAnswers(kept));
  const page = await openTab(context, url);
  await withTable(page, lowScoreFile());
  await toMenu(page);
  return page;
}

// A game scored and its name saved, and the browser's answer to the page's persist() in (an
// evaluate runs after the answer's own callbacks).
async function scoreAndAsk(page, name) {
  await playToNameEntry(page);
  await saveName(page, name);
  await page.waitForFunction(() => window.persistCalls > 0);
}

const pictureBox = (page) =>
  page.evaluate(() => {
    const { width, height } = document.getElementById('screen').getBoundingClientRect();
    return { width, height };
  });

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

  // Every write accepted, then abandoned as its transaction commits, which is how a full
  // storage answers a write that only the commit finds too large.
  'storage-full-at-commit': (env) =>
    failingStorage(env, () => {
      const put = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function (...args) {
        const request = put.apply(this, args);
        const tx = this.transaction;
        request.addEventListener('success', () => {
          Object.defineProperty(tx, 'error', {
            value: new DOMException('The quota has been exceeded.', 'QuotaExceededError'),
          });
          tx.abort();
        });
        return request;
      };
    }, 'full'),

  // The storage full for one game's save, then with room again: the score saved while it was full
  // is in the table the next game saves, as the visit showed it.
  async 'storage-full-then-freed'({ browser, url }) {
    const context = await newContext(browser, VIEWPORT);
    const page = await openTab(context, url);
    await withTable(page, lowScoreFile());
    await toMenu(page);
    await page.evaluate(() => {
      window.roomyPut = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = () => {
        throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      };
    });
    await playToNameEntry(page);
    await saveName(page, 'FULL');
    assert.ok(await page.evaluate(() => window.moldrake.storageNotice), 'the failed save showed no notice');
    await page.evaluate(() => {
      IDBObjectStore.prototype.put = window.roomyPut;
    });
    await playToNameEntry(page);
    await saveName(page, 'ROOMY');
    const table = namesOf(await storedTable(page));
    assert.ok(table.includes('FULL') && table.includes('ROOMY'), `the table kept ${table.join(', ')}`);
    await context.close();
  },

  // What the score file holds past its table, the page keeps as the desktop's game does.
  async 'bytes-past-the-table'({ browser, url }) {
    const context = await newContext(browser, VIEWPORT);
    const page = await openTab(context, url);
    const trailer = Buffer.from('kept by an older save\r\n', 'latin1');
    await withTable(page, Buffer.concat([lowScoreFile(), trailer]));
    await toMenu(page);
    await playToNameEntry(page);
    await saveName(page, 'AHEAD');
    const stored = Buffer.from(await storedTable(page));
    assert.equal(namesOf(stored)[0], 'AHEAD');
    assert.deepEqual(stored.subarray(lowScoreFile().length), trailer, 'the bytes past the table');
    await context.close();
  },

  // The site's data cleared while the page is open (the browser closes its database): the next
  // save stores the table again, and it is there after a reload.
  async 'site-data-cleared'({ browser, url }) {
    const context = await newContext(browser, VIEWPORT);
    const page = await openTab(context, url);
    await withTable(page, lowScoreFile());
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
    await waitForProgram(page);
    const table = await storedTable(page);
    assert.ok(table && namesOf(table)[0] === 'AFTER', `the table after the reload: ${table && namesOf(table)}`);
    assert.equal(await page.evaluate(() => window.moldrake.storageNotice), null);
    await context.close();
  },

  // A browser that will not promise to keep the site's storage (persist() answers false, as
  // Safari does for a page not on the Home Screen): once a changed table is saved the page says, in
  // a band beside the picture and never on it, that the best scores stay only while the site is
  // visited or once the page is on the Home Screen; its OK gives the picture its room back, and a
  // later visit is not told again. A browser that keeps the storage says nothing.
  async 'persist-refused'({ browser, url }) {
    const page = await persistAnswered(browser, url, false);
    await scoreAndAsk(page, 'TOLD');
    const text = await page.evaluate(() => window.moldrake.persistNotice);
    assert.ok(text && /best scores/i.test(text) && /visit/.test(text) && /Home Screen/.test(text),
      `the notice reads ${JSON.stringify(text)}`);
    assert.ok(await page.isVisible('#persist-notice'), 'the notice is not shown');
    // (A desktop's links may lie on the picture's edge; the notice never does.)
    const { findings, picture } = await page.evaluate(overPicture);
    assert.deepEqual(findings.filter((f) => f.name === 'persist-notice'), [], `on the picture ${JSON.stringify(picture)}`);
    const band = await page.evaluate(() => document.getElementById('persist-notice').getBoundingClientRect().toJSON());
    assert.ok(band.top >= picture.bottom - 0.5 && band.bottom <= 600.5, `the notice at ${JSON.stringify(band)}`);
    const beside = await pictureBox(page);
    await page.click('#persist-ok');
    await page.waitForFunction(() => window.moldrake.persistNotice === null);
    const whole = await pictureBox(page);
    assert.ok(whole.height >= beside.height + band.height - 1,
      `the picture did not get its room back: ${JSON.stringify(beside)} then ${JSON.stringify(whole)}`);

    await page.reload();
    await waitForProgram(page);
    await toMenu(page);
    await scoreAndAsk(page, 'AGAIN');
    assert.equal(await page.evaluate(() => window.moldrake.persistNotice), null, 'told a second time');
    await page.context().close();

    const kept = await persistAnswered(browser, url, true);
    await scoreAndAsk(kept, 'KEPT');
    assert.equal(await kept.evaluate(() => window.moldrake.persistNotice), null, 'told where the storage is kept');
    await kept.context().close();
  },
};

// --- the run ------------------------------------------------------------------------------------

await runCases('scores_test.mjs', cases);
