// The page and a board (`?board=URL`: "Send to the board" after a game) and the daily game
// (`?daily`), in Debian's headless Chromium, as node:test cases. Most cases send to a board of
// the test's own on 127.0.0.1, which keeps the bytes it was sent and answers as the case tells
// it; the `real-board-` cases start the board program itself (MOLDRAKE_BOARD_PROGRAM), serving
// the page too, on a database of their own. One case, or all:
//   node board_test.mjs [CASE]
// Environment and skipping as harness.mjs says.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import {
  dataFolder,
  enterName,
  leaveTable,
  lowScoreFile,
  newContext,
  openTab,
  out,
  playFromMenu,
  root,
  runCases,
  runSim,
  sim,
  simFolder,
  source,
  testing,
  toMenu,
  waitForLanding,
  waitForProgram,
  waitForTable,
  withTable,
} from './harness.mjs';

// --- the headless runner ------------------------------------------------------------------------

const printed = (stdout, name) => (stdout.match(new RegExp(`^${name}: (.*)$`, 'm')) || [])[1];

// The first shape and the one after it of a game the runner plays with `seed`.
function runnerFirstShapes(seed) {
  const { output } = runSim('wait 8\nkey Enter\nwait 1\nstate\n', { seed });
  return { pieceType: printed(output, 'pieceType'), nextPiece: printed(output, 'nextPiece') };
}

// The runner's replay of a tape (bytes), what it printed; with `verify`, its verdict as a board
// would give it (`--verify --json`).
function inRunner(bytes, { verify = false } = {}) {
  const dir = simFolder('board-');
  fs.writeFileSync(path.join(dir, 'page.mdr'), Buffer.from(bytes));
  const args = verify ? ['--verify', 'page.mdr', '--json'] : ['--replay', 'page.mdr'];
  const stdout = execFileSync(sim, args, { cwd: dir, encoding: 'utf8' });
  return verify ? JSON.parse(stdout) : stdout;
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

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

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

// --- the board program ---------------------------------------------------------------------------

// The board program on 127.0.0.1 (a free port), with a database of its own in the scratch folder,
// serving the built page at / and replaying with the data files, `options` added to its command
// line. Its address once it says it listens; stop() ends it (SIGTERM) and gives its exit status.
async function startRealBoard(options = []) {
  const program = process.env.MOLDRAKE_BOARD_PROGRAM;
  assert.ok(program && fs.existsSync(program), 'MOLDRAKE_BOARD_PROGRAM names no board program');
  const db = path.join(fs.mkdtempSync(path.join(out, 'board-db-')), 'board.db');
  const args = ['--listen', '127.0.0.1:0', '--db', `sqlite:${db}`, '--web', root, '--data', dataFolder, ...options];
  const child = spawn(program, args, { stdio: ['ignore', 'pipe', 'inherit'] });
  const ended = new Promise((resolve) => child.once('exit', (code, signal) => resolve(code ?? signal)));
  let said = '';
  const url = await new Promise((resolve, reject) => {
    child.stdout.setEncoding('utf8');
    child.stdout.on('data', (chunk) => {
      said += chunk;
      const listening = said.match(/^moldrake-board: listening on (http:\/\/\S+)$/m);
      if (listening) resolve(listening[1]);
    });
    ended.then((status) => reject(new Error(`the board program ended (${status}) before it listened: ${said}`)));
  });
  const stop = () => {
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
    return ended;
  };
  return { url, stop };
}

// `body(board)` with the board program started for it; stopped at the end, and when the body
// passed, found to have stopped as it should (it may have died under the body).
async function withRealBoard(body) {
  const board = await startRealBoard();
  try {
    await body(board);
  } catch (error) {
    await board.stop();
    throw error;
  }
  assert.equal(await board.stop(), 0, 'the board program did not stop cleanly');
}

// The board program's answer to one request: its status and text. The connection is closed
// after it (fetch would keep it open, and the program waits for it when it is stopped).
function ask(url, { method = 'GET', body = null } = {}) {
  return new Promise((resolve, reject) => {
    const request = http.request(url, { method, agent: false }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({ status: response.statusCode, text: Buffer.concat(chunks).toString() }));
    });
    request.on('error', reject);
    request.end(body);
  });
}

// What the board lists, as GET /api/board answers with `query`.
async function listed(board, query) {
  const answer = await ask(`${board.url}/api/board?${query}`);
  assert.equal(answer.status, 200, `GET /api/board?${query}: ${answer.text}`);
  return JSON.parse(answer.text).runs;
}

// The fields of a run the board and the runner's verdict both give.
const runFields = ({ name, score, level, rows, seed, daily }) => ({ name, score, level, rows, seed, daily });

// --- the page -----------------------------------------------------------------------------------

// The page in a context of its own; its clock set to `now` (and going on from there) when given:
// Date only, not the timers.
async function openPage(browser, url, { timezoneId, now } = {}) {
  const context = await newContext(browser, { viewport: { width: 1280, height: 800 }, timezoneId });
  if (now !== undefined) {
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
  return openTab(context, url);
}

// From the start to a game whose first shape has begun to fall.
async function playGame(page) {
  await toMenu(page);
  await playFromMenu(page);
}

// A game begun and ended at once (Esc), to the menu; its tape is offered.
async function playShortGame(page) {
  await playGame(page);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => window.moldrake.keyWait && !window.moldrake.inPlay);
  await page.waitForSelector('#tape-download', { state: 'visible' });
  await watchBoardLines(page);
}

// A game that scores (a shape dropped fast to the bottom of the well; Esc only once it landed, or
// it scores nothing and no table comes), its name entered in the table of low scores, the table
// left, and the program left from the menu (so its tape stands still: the download and the send
// are one tape); the tape is offered.
async function playToName(page, name) {
  await withTable(page, lowScoreFile());
  await playGame(page);
  await page.keyboard.down('Shift');
  await waitForLanding(page);
  await page.keyboard.up('Shift');
  await page.keyboard.press('Escape');
  await waitForTable(page);
  await enterName(page, name);
  await leaveTable(page);
  await quitFromMenu(page);
  await page.waitForSelector('#board-send', { state: 'visible' });
  await watchBoardLines(page);
}

// "exit", the menu's last line.
async function quitFromMenu(page) {
  for (let i = 0; i < 5; ++i) await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.moldrake.exitStatus !== null);
}

// The bytes "Download the tape" gives.
async function downloadedTape(page) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#tape-download')]);
  const file = path.join(out, `board-${process.pid}-${Date.now()}.mdr`);
  await download.saveAs(file);
  return fs.readFileSync(file);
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
      await quitFromMenu(page);
      const downloaded = await downloadedTape(page);
      assert.deepEqual(await sendAndWait(page), ['Sending…', 'Place 3 on the board.']);
      assert.equal(board.sent.length, 1);
      assert.ok(board.sent[0].equals(downloaded), 'the board was sent another tape than the download');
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
      { status: 422, body: { error: `the tape diverges ${html}` },
        line: `The board refused the tape: the tape diverges ${html}` },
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
  // the first shapes the runner gives that seed, shown by the page (its tape replays to its frames)
  // in each of three games of the session.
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
      const replayed = inRunner(shown.bytes);
      assert.equal(printed(replayed, 'frames digest'), shown.frames.digest,
        'the page showed other frames than its tape replays to');
      const expected = runnerFirstShapes(seed);
      assert.deepEqual({ pieceType: printed(replayed, 'pieceType'), nextPiece: printed(replayed, 'nextPiece') },
        expected, `the page's first shapes on ${date} are not the runner's of seed ${seed}`);
      // The second and third games of the session are the day's game too.
      for (const game of [2, 3]) {
        await page.keyboard.press('Escape');
        await page.waitForFunction(() => window.moldrake.keyWait && !window.moldrake.inPlay);
        await playFromMenu(page);
        const now = await page.evaluate(() => ({
          bytes: Array.from(window.moldrake.tapes.bytesNow()),
          frames: window.moldrake.tapes.frames(),
        }));
        const again = inRunner(now.bytes);
        assert.equal(printed(again, 'frames digest'), now.frames.digest,
          `game ${game}: the page showed other frames than its tape replays to`);
        assert.deepEqual({ pieceType: printed(again, 'pieceType'), nextPiece: printed(again, 'nextPiece') },
          expected, `game ${game} of the page's session on ${date} does not begin with the day's shapes`);
      }
      shapes.push(expected);
      await page.context().close();
    }
    assert.notDeepEqual(shapes[0], shapes[1], 'the two days begin alike: they test nothing of the date');
  },

  // A game played to a name in the page the board program serves (`?board=/`), and sent: the
  // place shown is the board's, the board lists the run the runner's verdict gives for the tape
  // the page downloads, and the run's watch link on /board plays that tape in the page to the
  // frames of the runner's replay.
  async 'real-board-page'({ browser }) {
    await withRealBoard(async (board) => {
      const page = await openPage(browser, `${board.url}/?board=/`);
      await playToName(page, 'board');
      const tape = await downloadedTape(page);
      assert.deepEqual(await sendAndWait(page), ['Sending…', 'Place 1 on the board.']);
      const verdict = inRunner(tape, { verify: true });
      assert.ok(verdict.accepted, verdict.message);
      const runs = await listed(board, 'board=all');
      assert.deepEqual(runs.map(runFields), verdict.runs.map(runFields),
        'the board lists other runs than the runner verifies for the downloaded tape');
      assert.equal(runs.length, 1);
      assert.equal(runs[0].name, 'BOARD');
      assert.ok(runs[0].score > 0, 'the game scored nothing');
      assert.equal(runs[0].digest, sha256(tape), 'the board keeps another tape than the download');

      const watching = await (await newContext(browser)).newPage();
      watching.on('pageerror', (error) => console.log(`page error: ${error.message}`));
      await watching.goto(`${board.url}/board`);
      const link = watching.locator('tr', { hasText: 'BOARD' }).first().locator('a', { hasText: 'watch' });
      const watch = new URL(await link.getAttribute('href'), watching.url()).href;
      await watching.goto(testing(watch));
      await waitForProgram(watching); // the tape fetched and given to the program, or its error shown
      const watched = await watching.evaluate(() => ({
        replaying: window.moldrake.tapes.replaying,
        errors: [...window.moldrake.errorLines],
      }));
      assert.deepEqual(watched, { replaying: true, errors: [] }, `the watch link ${watch} plays no tape`);
      if (!(await watching.evaluate(() => window.moldrake.started))) await watching.keyboard.press('Enter');
      await watching.waitForFunction(() => window.moldrake.exitStatus !== null);
      const shown = await watching.evaluate(() => ({
        status: window.moldrake.exitStatus,
        frames: window.moldrake.tapes.frames(),
        errors: window.moldrake.errorLines,
      }));
      const replayed = inRunner(tape);
      assert.deepEqual(shown.errors, []);
      assert.equal(shown.status, 0);
      assert.equal(shown.frames.frames, Number(printed(replayed, 'frames')),
        'the watched tape played another number of frames than the runner replays');
      assert.equal(shown.frames.digest, printed(replayed, 'frames digest'),
        'the watched tape played other frames than the runner replays');
      // The browser's connections to the board closed, so that it stops at once.
      await Promise.all([page.context().close(), watching.context().close()]);
    });
  },

  // A `?daily` game sent to the board program: the page shows its place on the day's board, and
  // the board lists it there with its date and the day's seed.
  async 'real-board-daily'({ browser }) {
    await withRealBoard(async (board) => {
      const page = await openPage(browser, `${board.url}/?board=/&daily`);
      await playToName(page, 'daily');
      const date = (await page.textContent('#daily')).replace(/^Daily game /, '');
      assert.match(date, /^\d{4}-\d{2}-\d{2}$/);
      assert.deepEqual(await sendAndWait(page),
        ['Sending…', `Place 1 on the board, place 1 on the board of ${date}.`]);
      const daily = await listed(board, `board=daily&date=${date}`);
      assert.deepEqual(daily.map(({ name, daily: day, seed }) => ({ name, day, seed: BigInt(`0x${seed}`) })),
        [{ name: 'DAILY', day: date, seed: dailySeed(date) }]);
      assert.deepEqual(daily.map(runFields), inRunner(await downloadedTape(page), { verify: true }).runs.map(runFields));
      await page.context().close();
    });
  },

  // A tape the runner recorded (a golden one), sent from the test: 201 with the runs the runner's
  // verdict gives, 200 and no second run when sent again; /board lists the run, linked to its tape.
  async 'real-board-runner-tape'() {
    const tape = fs.readFileSync(path.join(source, 'tests', 'demos', 'tapes', 'game207.mdr'));
    const verdict = inRunner(tape, { verify: true });
    assert.ok(verdict.accepted && verdict.runs.length > 0, 'the golden tape lists no run');
    await withRealBoard(async (board) => {
      const send = () => ask(`${board.url}/api/tapes`, { method: 'POST', body: tape });
      const first = await send();
      assert.equal(first.status, 201, first.text);
      assert.deepEqual(JSON.parse(first.text).runs.map(runFields), verdict.runs.map(runFields));
      assert.equal((await send()).status, 200, 'the tape sent again was not known');
      assert.deepEqual((await listed(board, 'board=all')).map(runFields), verdict.runs.map(runFields));

      const html = (await ask(`${board.url}/board`)).text;
      const watch = `/?tape=/api/tapes/${sha256(tape)}`;
      for (const { name, score } of verdict.runs) {
        const row = html.split('\n').find((line) => line.includes(`<td>${name}</td><td>${score}</td>`));
        assert.ok(row, `/board does not list ${name}, ${score}:\n${html}`);
        assert.ok(row.includes(`href="${watch}"`), `the row of ${name} links elsewhere than ${watch}: ${row}`);
      }
    });
  },

  // SIGTERM ends the board program at once when no request is under way, even while a client
  // keeps its connection open (browsers do): a restart is not held up for the client's idle
  // connection. (It is held up today: the program waits the whole --read-timeout.)
  async 'real-board-stops'() {
    const readTimeout = 30;
    const board = await startRealBoard(['--read-timeout', String(readTimeout)]);
    // Node's fetch keeps the connection open for the next request.
    const answer = await fetch(`${board.url}/api/board`);
    assert.equal(answer.status, 200);
    await answer.text();
    const asked = Date.now();
    const status = await board.stop();
    const took = (Date.now() - asked) / 1000;
    assert.equal(status, 0);
    assert.ok(took < readTimeout / 3, `the board program took ${took} s to stop with an idle client`);
  },
};

// --- the run ------------------------------------------------------------------------------------

await runCases('board_test.mjs', cases, { withoutBrowser: ['real-board-runner-tape', 'real-board-stops'] });
