// The page and a board (`?board=URL`: "Send to the board" after a game) and the daily game
// (`?daily`), in Debian's headless Chromium (driven by playwright-core, as web_test.mjs), as
// node:test cases. The board is the test's own, on 127.0.0.1: it keeps the bytes it was sent and
// answers as the case tells it. One case, or all:
//   node board_test.mjs [CASE]
// Environment as web_test.mjs's.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import test, { after } from 'node:test';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = process.env.MOLDRAKE_WEB_ROOT;
const sim = process.env.MOLDRAKE_SIM;
const dataFolder = process.env.MOLDRAKE_DATA;
const modules = process.env.MOLDRAKE_WEB_MODULES;
const out = process.env.MOLDRAKE_WEB_OUT || fs.mkdtempSync(path.join(os.tmpdir(), 'moldrake-web-'));
const SKIP = 77;
const DATA_FILES = ['BLOCKS.PIC', 'SCREEN.PIC', 'FONT.DAT', 'INSTRUCT.PIC'];

function findChromium() {
  for (const name of ['chromium', 'chromium-browser']) {
    for (const dir of (process.env.PATH || '').split(':')) {
      const candidate = path.join(dir, name);
      if (dir && fs.existsSync(candidate)) return candidate;
    }
  }
  return null;
}

// --- the headless runner ------------------------------------------------------------------------

function runFolder() {
  const dir = fs.mkdtempSync(path.join(out, 'board-'));
  for (const name of DATA_FILES) fs.copyFileSync(path.join(dataFolder, name), path.join(dir, name));
  return dir;
}

const printed = (stdout, name) => (stdout.match(new RegExp(`^${name}: (.*)$`, 'm')) || [])[1];

// The first shape and the one after it of a game the runner plays with `seed`.
function runnerFirstShapes(seed) {
  const dir = runFolder();
  fs.writeFileSync(path.join(dir, 'run.sim'), 'wait 8\nkey Enter\nwait 1\nstate\n');
  const stdout = execFileSync(sim, ['--seed', String(seed), 'run.sim'], { cwd: dir, encoding: 'utf8' });
  return { pieceType: printed(stdout, 'pieceType'), nextPiece: printed(stdout, 'nextPiece') };
}

function replayInRunner(bytes) {
  const dir = runFolder();
  fs.writeFileSync(path.join(dir, 'page.mdr'), Buffer.from(bytes));
  return execFileSync(sim, ['--replay', 'page.mdr'], { cwd: dir, encoding: 'utf8' });
}

// The seed a tape's header holds (null when none): after the magic and the format's version, the
// header chunk's program version, start of day and the seed, each a little-endian base-128 number.
function tapeSeed(bytes) {
  let at = 8;
  const varint = () => {
    let value = 0n;
    for (let shift = 0n; ; shift += 7n) {
      const byte = bytes[at++];
      value |= BigInt(byte & 0x7f) << shift;
      if (byte < 0x80) return value;
    }
  };
  varint(); // the format's version
  assert.equal(String.fromCharCode(bytes[at++]), 'H', 'the tape does not begin with its header');
  varint(); // the header's length
  const versionLength = Number(varint());
  at += versionLength; // the program's version
  varint(); // the start of day
  return bytes[at++] ? varint() : null;
}

// The day's seed: "MDAY" above the date's digits.
const dailySeed = (date) => 0x4d44415900000000n | BigInt(date.replaceAll('-', ''));

// --- the board ----------------------------------------------------------------------------------

// A board on 127.0.0.1 that answers POST /api/tapes with the next of `answers` (the last one
// again when they run out), each { status, body, headers, held: a promise it waits on first};
// it keeps what it was sent, and when it answered.
async function startBoard(answers) {
  const board = { sent: [], answeredAt: [], url: null };
  const cors = {
    'Access-Control-Allow-Origin': '*',
    'Access-Control-Allow-Methods': 'GET, POST, OPTIONS',
    'Access-Control-Allow-Headers': 'Content-Type',
    'Access-Control-Expose-Headers': 'Retry-After',
  };
  board.server = http.createServer((request, response) => {
    if (request.method === 'OPTIONS') return response.writeHead(204, cors).end();
    if (request.method !== 'POST' || request.url !== '/api/tapes') return response.writeHead(404, cors).end();
    const chunks = [];
    request.on('data', (chunk) => chunks.push(chunk));
    request.on('end', async () => {
      board.sent.push(Buffer.concat(chunks));
      const answer = answers[Math.min(board.sent.length, answers.length) - 1];
      if (answer.held) await answer.held;
      board.answeredAt.push(Date.now());
      response
        .writeHead(answer.status, { ...cors, 'Content-Type': 'application/json', ...answer.headers })
        .end(JSON.stringify(answer.body));
    });
  });
  await new Promise((resolve) => board.server.listen(0, '127.0.0.1', resolve));
  board.url = `http://127.0.0.1:${board.server.address().port}`;
  return board;
}

const stopBoard = (board) => new Promise((resolve) => board.server.close(resolve));

// An address where no board listens: a port just given up.
async function deadAddress() {
  const board = await startBoard([]);
  await stopBoard(board);
  return board.url;
}

const run = (fields) => ({ name: 'TAPES', score: 1200, level: 1, rows: 3, gameSeconds: 41,
  seed: '0000000000000007', daily: null, ...fields });

// --- the page -----------------------------------------------------------------------------------

const testing = (url) => url + (url.includes('?') ? '&' : '?') + 'test';

async function openPage(browser, url, { timezoneId, now } = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, timezoneId });
  context.setDefaultTimeout(90000);
  if (now !== undefined) {
    // The page's clock set to `now` (and going on from there): Date only, not the timers.
    await context.addInitScript((at) => {
      const RealDate = Date;
      const shift = at - RealDate.now();
      class ShiftedDate extends RealDate {
        constructor(...given) {
          if (given.length === 0) super(RealDate.now() + shift);
          else super(...given);
        }
        static now() {
          return RealDate.now() + shift;
        }
      }
      globalThis.Date = ShiftedDate;
    }, now);
  }
  const page = await context.newPage();
  page.on('pageerror', (error) => console.log(`page error: ${error.message}`));
  await page.goto(testing(url));
  await page.waitForFunction(() => window.moldrake && window.moldrake.module !== null);
  return page;
}

// The well's top rows as the page drew them, a cell '#' when filled; runs in the page.
function wellPatternInPage() {
  const data = window.moldrake.source.getContext('2d').getImageData(0, 0, 320, 200).data;
  let pattern = '';
  for (let row = 0; row < 18; ++row) {
    for (let column = 0; column < 12; ++column) {
      const i = (10 * row * 320 + 50 + 10 * column) * 4;
      pattern += data[i] || data[i + 1] || data[i + 2] ? '#' : '.';
    }
  }
  return pattern;
}

// From the start to a game whose first shape has begun to fall.
async function playGame(page) {
  await page.waitForFunction(() => window.moldrake.frames > 0);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.moldrake.started && window.moldrake.keyWait);
  await page.keyboard.press('Enter'); // play game
  await page.evaluate(`window.wellPattern = ${wellPatternInPage}`);
  await page.waitForFunction(() => {
    const now = wellPattern();
    if (!window.moldrake.inPlay || !now.includes('#')) return false;
    window.wellFirst ||= now;
    return now !== window.wellFirst;
  }, null, { polling: 50 });
}

// A game begun and ended at once (Esc), to the menu; its tape is offered.
async function playShortGame(page) {
  await playGame(page);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => window.moldrake.keyWait && !window.moldrake.inPlay);
  await page.waitForSelector('#tape-download', { state: 'visible' });
  await watchBoardLines(page);
}

const boardLine = (page) =>
  page.evaluate(() => {
    const status = document.getElementById('board-status');
    return status.hidden ? null : status.textContent;
  });

// Keeps every line the board's status shows, in the page's `boardLines`.
const watchBoardLines = (page) =>
  page.evaluate(() => {
    const status = document.getElementById('board-status');
    window.boardLines = [];
    new MutationObserver(() => window.boardLines.push(status.textContent)).observe(status,
      { childList: true, characterData: true, subtree: true });
  });

// Sends the tape; the lines shown until the board's answer (after "Sending…", if it was sent).
async function sendAndWait(page) {
  const before = await page.evaluate(() => window.boardLines.length);
  await page.click('#board-send');
  await page.waitForFunction((n) => window.boardLines.length > n && window.boardLines.at(-1) !== 'Sending…',
    before);
  return page.evaluate((n) => window.boardLines.slice(n), before);
}

// --- the cases ----------------------------------------------------------------------------------

const cases = {
  // The page sends the bytes "Download the tape" gives, shows the run's place, and sending again
  // sends nothing more.
  async 'sends-the-tape'({ browser, url }) {
    const board = await startBoard([{ status: 201, body: { digest: 'd', runs: [run({ place: 3 })] } }]);
    try {
      const page = await openPage(browser, `${url}?board=${encodeURIComponent(board.url)}`);
      assert.ok(await page.isHidden('#board-send'), 'the board is offered before a game');
      await playShortGame(page);
      assert.ok(await page.isVisible('#board-send'), 'no "Send to the board" after a game');
      // The program ended: its tape stands still, so the download and the send are one tape.
      for (let i = 0; i < 5; ++i) await page.keyboard.press('ArrowDown');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => window.moldrake.exitStatus !== null);
      const [download] = await Promise.all([page.waitForEvent('download'), page.click('#tape-download')]);
      const file = path.join(out, `board-${process.pid}.mdr`);
      await download.saveAs(file);
      assert.deepEqual(await sendAndWait(page), ['Sending…', 'Place 3 on the board.']);
      assert.equal(board.sent.length, 1);
      assert.ok(board.sent[0].equals(fs.readFileSync(file)), 'the board was sent another tape than the download');
      assert.deepEqual(await sendAndWait(page), ['Place 3 on the board.']);
      assert.equal(board.sent.length, 1, 'the tape was sent twice');
    } finally {
      await stopBoard(board);
    }
  },

  // The board's answers as the page words them: a table of answers, each after a game of its own.
  async answers({ browser, url }) {
    const html = '<img src=x onerror="window.injected=1">';
    const table = [
      { status: 200, body: { digest: 'd', runs: [run({ place: 7, daily: '2026-12-26', dailyPlace: 2 })] },
        line: 'Place 7 on the board, place 2 on the board of 2026-12-26.' },
      { status: 201, body: { digest: 'd', runs: [run({ place: 4 }), run({ name: 'ANN', score: 90, place: 12 })] },
        line: 'TAPES, 1200: place 4 on the board. ANN, 90: place 12 on the board.' },
      { status: 422, body: { error: `moldrake: the tape diverges ${html}` },
        line: `The board refused the tape: moldrake: the tape diverges ${html}` },
      { status: 413, body: { error: 'the tape is larger than 4194304 bytes' },
        line: 'The board refused the tape: the tape is larger than 4194304 bytes' },
      { status: 500, body: {}, line: 'The board answered 500 Internal Server Error; try again later.' },
    ];
    const answers = table.map(({ status, body }) => ({ status, body }));
    const board = await startBoard(answers);
    try {
      const page = await openPage(browser, `${url}?board=${encodeURIComponent(board.url)}`);
      for (const [i, { status, line }] of table.entries()) {
        if (i === 0) await playShortGame(page);
        else {
          // Another game: its tape is new to the board.
          await page.keyboard.press('Enter');
          await page.waitForFunction(() => window.moldrake.inPlay);
          await page.keyboard.press('Escape');
          await page.waitForFunction(() => window.moldrake.keyWait && !window.moldrake.inPlay);
          assert.equal(await boardLine(page), null, 'the last game\'s answer is still shown');
        }
        assert.deepEqual(await sendAndWait(page), ['Sending…', line], `the answer ${status}`);
      }
      assert.equal(board.sent.length, table.length);
      const shown = await page.evaluate(() => ({
        elements: document.querySelectorAll('#tapes img, #board-status *').length,
        injected: window.injected,
      }));
      assert.deepEqual(shown, { elements: 0, injected: undefined }, 'the board\'s text was taken as HTML');
    } finally {
      await stopBoard(board);
    }
  },

  // An answer that comes once the next game is over is the last game's: the new game's tape is
  // still sent.
  async 'late-answer'({ browser, url }) {
    let release;
    const held = new Promise((resolve) => (release = resolve));
    const board = await startBoard([
      { status: 201, body: { digest: 'a', runs: [run({ place: 5 })] }, held },
      { status: 201, body: { digest: 'b', runs: [run({ place: 2 })] } },
    ]);
    try {
      const page = await openPage(browser, `${url}?board=${encodeURIComponent(board.url)}`);
      await playShortGame(page);
      await page.click('#board-send');
      await page.waitForFunction(() => window.boardLines.at(-1) === 'Sending…');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => window.moldrake.inPlay);
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => window.moldrake.keyWait && !window.moldrake.inPlay);
      release();
      await page.waitForFunction(() => !document.getElementById('board-send').disabled);
      assert.equal(await boardLine(page), null, 'the last game\'s place is shown as this one\'s');
      assert.deepEqual(await sendAndWait(page), ['Sending…', 'Place 2 on the board.']);
      assert.equal(board.sent.length, 2, 'the new game\'s tape was not sent');
    } finally {
      await stopBoard(board);
    }
  },

  // A board that cannot be reached says so; sending again tries again.
  async unreachable({ browser, url }) {
    const address = await deadAddress();
    const page = await openPage(browser, `${url}?board=${encodeURIComponent(address)}`);
    await playShortGame(page);
    const line = `The board cannot be reached (${new URL(address).host}); try again later.`;
    assert.deepEqual(await sendAndWait(page), ['Sending…', line]);
    assert.deepEqual(await sendAndWait(page), ['Sending…', line], 'the page did not try again');
  },

  // A busy board (429, then 503) is left alone as long as its Retry-After asks; then the tape is
  // sent again and taken.
  async busy({ browser, url }) {
    const board = await startBoard([
      { status: 429, body: { error: 'slow down' }, headers: { 'Retry-After': '2' } },
      { status: 503, body: { error: 'busy' }, headers: { 'Retry-After': '3' } },
      { status: 201, body: { digest: 'd', runs: [run({ place: 1 })] } },
    ]);
    try {
      const page = await openPage(browser, `${url}?board=${encodeURIComponent(board.url)}`);
      await playShortGame(page);
      for (const [i, seconds] of [2, 3].entries()) {
        await page.click('#board-send');
        await page.waitForFunction((s) => {
          const status = document.getElementById('board-status');
          return status.textContent === `The board is busy; try again in ${s} s.` &&
            document.getElementById('board-send').disabled;
        }, seconds);
        await page.click('#board-send', { force: true }); // disabled: nothing is sent
        await page.waitForFunction(() => !document.getElementById('board-send').disabled);
        const waited = Date.now() - board.answeredAt[i];
        assert.ok(waited >= seconds * 1000, `the page tried again after ${waited} ms, not ${seconds} s`);
        assert.equal(board.sent.length, i + 1, 'the page sent to a busy board before its time');
      }
      assert.deepEqual(await sendAndWait(page), ['Sending…', 'Place 1 on the board.']);
      assert.equal(board.sent.length, 3);
    } finally {
      await stopBoard(board);
    }
  },

  // No board: nothing of it shows. A board's address not http(s) is refused, and nothing is sent.
  async 'no-board'({ browser, url }) {
    const page = await openPage(browser, url);
    await playShortGame(page);
    assert.deepEqual(await page.evaluate(() => ({
      button: document.getElementById('board-send').hidden,
      status: document.getElementById('board-status').hidden,
    })), { button: true, status: true });

    const refused = await openPage(browser, `${url}?board=${encodeURIComponent('javascript:alert(1)')}`);
    await playShortGame(refused);
    assert.equal(await refused.isHidden('#board-send'), true);
    assert.equal(await boardLine(refused),
      "moldrake: the board's address is not an http(s) address: javascript:alert(1)");
  },

  // `?daily` on two dates (one late in the UTC day where the local date is the next, one early
  // where it is the day before): the day's seed in the tape's header, "Daily game DATE" shown, and
  // the first shapes the runner gives that seed, shown by the page (its tape replays to its frames).
  async daily({ browser, url }) {
    const days = [
      { now: '2026-12-26T23:30:00Z', timezoneId: 'Asia/Tokyo', date: '2026-12-26' },
      { now: '2026-12-27T00:20:00Z', timezoneId: 'America/Los_Angeles', date: '2026-12-27' },
    ];
    const shapes = [];
    for (const { now, timezoneId, date } of days) {
      const page = await openPage(browser, `${url}?daily`, { now: Date.parse(now), timezoneId });
      await playGame(page);
      const shown = await page.evaluate(() => ({
        label: document.getElementById('daily').hidden ? null : document.getElementById('daily').textContent,
        bytes: Array.from(window.moldrake.tapes.bytesNow()),
        frames: window.moldrake.tapes.frames(),
      }));
      assert.equal(shown.label, `Daily game ${date}`);
      const seed = dailySeed(date);
      assert.equal(tapeSeed(shown.bytes), seed, `the tape's header has not the seed of ${date}`);
      const replayed = replayInRunner(shown.bytes);
      assert.equal(printed(replayed, 'frames digest'), shown.frames.digest,
        'the page showed other frames than its tape replays to');
      const expected = runnerFirstShapes(seed);
      assert.deepEqual({ pieceType: printed(replayed, 'pieceType'), nextPiece: printed(replayed, 'nextPiece') },
        expected, `the page's first shapes on ${date} are not the runner's of seed ${seed}`);
      shapes.push(expected);
      await page.context().close();
    }
    assert.notDeepEqual(shapes[0], shapes[1], 'the two days begin alike: they test nothing of the date');
  },
};

// --- the run ------------------------------------------------------------------------------------

const only = process.argv[2];
if (only !== undefined && !cases[only]) {
  console.error(`usage: node board_test.mjs [${Object.keys(cases).join('|')}]`);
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
fs.mkdirSync(out, { recursive: true });

const { serve: serveFolder } = await import(path.join(here, '..', '..', 'scripts', 'serve-web.mjs'));
let served = null;
let browser = null;
after(async () => {
  if (browser) await browser.close();
  if (served) served.server.close();
});

for (const [name, body] of Object.entries(cases)) {
  if (only !== undefined && name !== only) continue;
  test(name, async () => {
    served ||= await serveFolder(root);
    if (!browser) {
      const { chromium } = await import(path.join(modules, 'playwright-core', 'index.mjs'));
      browser = await chromium.launch({ executablePath: findChromium(), args: ['--mute-audio'] });
    }
    await body({ browser, url: served.url });
  });
}
