// The page's tapes, its hidden tab and its leaving, in Debian's headless Chromium (driven by
// playwright-core, as web_test.mjs), as node:test cases. One case, or all:
//   node tapes_test.mjs [CASE]
// Environment and skipping as harness.mjs says. Every wait is on a state of the page, but for the stretch the
// hidden case measures over.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { setTimeout as measureFor } from 'node:timers/promises';
import {
  enterName,
  leaveTable,
  lowScoreFile,
  newContext,
  openTab,
  out,
  playFromMenu,
  runCases,
  sim,
  simFolder,
  storedTable,
  tableRows,
  testing,
  toMenu,
  waitForLanding,
  waitForProgram,
  waitForTable,
  wellInPage,
  withTable,
} from './harness.mjs';

// --- the headless runner ------------------------------------------------------------------------

// A fresh folder holding the data files.
const runFolder = () => simFolder('tape-');

// The runner's replay of a tape: its status and what it printed (state, table, frames).
function replayInRunner(bytes) {
  const dir = runFolder();
  fs.writeFileSync(path.join(dir, 'page.mdr'), Buffer.from(bytes));
  try {
    const stdout = execFileSync(sim, ['--replay', 'page.mdr'], { cwd: dir, encoding: 'utf8' });
    return { status: 0, stdout };
  } catch (error) {
    return { status: error.status, stdout: String(error.stdout), stderr: String(error.stderr) };
  }
}

const printed = (stdout, name) => (stdout.match(new RegExp(`^${name}: (.*)$`, 'm')) || [])[1];

// --- the page -----------------------------------------------------------------------------------

async function openPage(browser, url) {
  return openTab(await newContext(browser), url);
}

// From the start to a game whose first shape has begun to fall; window.wellPattern() is the
// well's top 18 rows as the page drew them.
async function playGame(page) {
  await toMenu(page);
  await page.evaluate(`window.wellPattern = () => (${wellInPage})().slice(0, 18).join('')`);
  await playFromMenu(page);
}

// The session's tape as it stands, and the frames the page was given up to it.
const tapeNow = (page) =>
  page.evaluate(() => {
    const bytes = window.moldrake.tapes.bytesNow();
    return { bytes: bytes && Array.from(bytes), frames: window.moldrake.tapes.frames() };
  });

// Plays a tape in the page (its bytes given by `give`) to its end; the frames it showed.
async function playInPage(page, give) {
  await give();
  await page.waitForFunction(() => window.moldrake.tapes.replaying && window.moldrake.module !== null);
  if (!(await page.evaluate(() => window.moldrake.started))) await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.moldrake.exitStatus !== null);
  return page.evaluate(() => ({
    status: window.moldrake.exitStatus,
    frames: window.moldrake.tapes.frames(),
    errors: window.moldrake.errorLines,
  }));
}

// A tape the runner records: the start-up, the menu, a few seconds of play with a move.
function runnerTape() {
  const dir = runFolder();
  fs.writeFileSync(path.join(dir, 'run.sim'), 'wait 8\nkey Enter\nwait 2\nkey Left\nwait 2\n');
  const stdout = execFileSync(sim, ['--record', 'runner.mdr', 'run.sim'], { cwd: dir, encoding: 'utf8' });
  const bytes = fs.readFileSync(path.join(dir, 'runner.mdr'));
  const replayed = replayInRunner(bytes);
  assert.equal(replayed.status, 0, `the runner's replay of its own tape failed: ${replayed.stderr}`);
  return { file: path.join(dir, 'runner.mdr'), bytes, replayed, stdout };
}

const hiddenNow = (page) => page.evaluate(() => document.hidden);

// Headless Chromium keeps every tab visible (a tab brought in front of it, a minimised window,
// do not hide it): the page is told it is hidden as the browser tells it, by the document's
// visibility and its visibilitychange event. Resolves to the page's clock when it was told.
const setHidden = (page, hidden) =>
  page.evaluate((hide) => {
    for (const [name, value] of [['hidden', hide], ['visibilityState', hide ? 'hidden' : 'visible']]) {
      Object.defineProperty(document, name, { configurable: true, get: () => value });
    }
    document.dispatchEvent(new Event('visibilitychange'));
    return performance.now();
  }, hidden);

// The runner's verdict on a tape (moldrake-sim --verify --json).
function verdictInRunner(bytes) {
  const dir = runFolder();
  fs.writeFileSync(path.join(dir, 'page.mdr'), Buffer.from(bytes));
  return JSON.parse(execFileSync(sim, ['--verify', 'page.mdr', '--json'], { cwd: dir, encoding: 'utf8' }));
}

// --- the cases ----------------------------------------------------------------------------------

const cases = {
  // Hidden for a measured stretch, the game stands still: no frame, the shape
  // where it was, the sound's clock stopped. In front again, play goes on, and the session's tape
  // replays in the runner to the frames the page was given.
  async hidden({ browser, url }) {
    const page = await openPage(browser, url);
    await playGame(page);
    await setHidden(page, true);
    // The sound's clock stands once the context is suspended (it is asked to as the page hides).
    await page.waitForFunction(() => window.moldrake.audio.context.state !== 'running');
    const before = await page.evaluate(() => ({
      frames: window.moldrake.frames,
      well: wellPattern(),
      sound: window.moldrake.audio.context.currentTime,
    }));
    await measureFor(3000);
    const hidden = await page.evaluate(() => ({
      frames: window.moldrake.frames,
      well: wellPattern(),
      sound: window.moldrake.audio.context.currentTime,
    }));
    assert.ok(await hiddenNow(page), 'the page was not hidden all the while');
    assert.equal(hidden.frames, before.frames, 'frames were drawn while the page was hidden');
    assert.equal(hidden.well, before.well, 'the shape moved while the page was hidden');
    assert.equal(hidden.sound, before.sound, 'the sound went on while the page was hidden');
    await setHidden(page, false);
    await page.waitForFunction((well) => !document.hidden && wellPattern() !== well, before.well,
      { polling: 50 });
    const tape = await tapeNow(page);
    const replayed = replayInRunner(tape.bytes);
    assert.equal(replayed.status, 0, `the runner's replay failed: ${replayed.stderr}`);
    assert.equal(Number(printed(replayed.stdout, 'frames')), tape.frames.frames,
      'the runner replayed another number of frames than the page was given');
    assert.equal(printed(replayed.stdout, 'frames digest'), tape.frames.digest,
      'the runner replayed other frames than the page was given');
  },

  // Hidden twice in one game, the game's clock leaves out both stretches (the shape does not leap
  // when the page is back): the game its tape's verdict times lasts no longer than the page was
  // in front during it.
  async 'hidden-twice'({ browser, url }) {
    const page = await openPage(browser, url);
    await withTable(page, lowScoreFile());
    await toMenu(page);
    const started = await page.evaluate(() => performance.now());
    await playFromMenu(page);
    let away = 0;
    for (let i = 0; i < 2; ++i) {
      const hiddenAt = await setHidden(page, true);
      await measureFor(1000);
      away += (await setHidden(page, false)) - hiddenAt;
      const frames = await page.evaluate(() => window.moldrake.frames);
      await page.waitForFunction((before) => window.moldrake.frames > before, frames);
    }
    // A fast drop scores, so that the game enters the table.
    await page.keyboard.down('Shift');
    await waitForLanding(page);
    await page.keyboard.up('Shift');
    await page.keyboard.press('Escape');
    await waitForTable(page);
    const ended = await page.evaluate(() => performance.now());
    await enterName(page, 'AWAY');
    await leaveTable(page);
    const verdict = verdictInRunner((await tapeNow(page)).bytes);
    assert.ok(verdict.accepted, verdict.message);
    const inFront = (ended - started - away) / 1000;
    const { gameSeconds } = verdict.runs[0];
    console.log(`the game lasted ${gameSeconds} s by its clock, ${inFront.toFixed(3)} s in front`);
    // Half a second for the clock's steps and the device told of each change a little late; a
    // stretch hidden counted in would add a second or more.
    assert.ok(gameSeconds <= inFront + 0.5,
      `the game lasted ${gameSeconds} s by its clock, ${inFront.toFixed(3)} s in front (${(away / 1000).toFixed(3)} s hidden)`);
  },

  // During a game the page asks before it is left; staying, the game goes on. At the menu it
  // does not ask.
  async leaving({ browser, url }) {
    const page = await openPage(browser, url);
    const dialogs = [];
    page.on('dialog', (dialog) => {
      dialogs.push(dialog.type());
      dialog.dismiss();
    });
    await playGame(page);
    await page.close({ runBeforeUnload: true });
    await page.waitForFunction(() => true); // the page is still there
    assert.deepEqual(dialogs, ['beforeunload'], 'the page did not ask before it was left');
    const well = await page.evaluate(() => wellPattern());
    await page.waitForFunction((w) => wellPattern() !== w, well, { polling: 50 });
    const tape = await tapeNow(page);
    const replayed = replayInRunner(tape.bytes);
    assert.equal(printed(replayed.stdout, 'frames digest'), tape.frames.digest,
      'the tape of a game that was asked about does not replay to its frames');

    const menu = await openPage(browser, url);
    const asked = [];
    menu.on('dialog', (dialog) => {
      asked.push(dialog.type());
      dialog.accept();
    });
    await menu.waitForFunction(() => window.moldrake.frames > 0);
    await menu.keyboard.press('Enter');
    await menu.waitForFunction(() => window.moldrake.keyWait);
    await menu.close({ runBeforeUnload: true });
    await new Promise((resolve) => (menu.isClosed() ? resolve() : menu.on('close', resolve)));
    assert.deepEqual(asked, [], 'the page asked before it was left at the menu');
  },

  // A game played to the table: "Download the tape" gives a tape the runner replays to the same
  // table.
  async download({ browser, url }) {
    const page = await openPage(browser, url);
    await withTable(page, lowScoreFile());
    assert.ok(await page.isHidden('#tape-download'), 'a tape is offered before a game');
    await playGame(page);
    // A shape dropped fast to the bottom of the well scores, so the game enters the table.
    await page.keyboard.down('Shift');
    await waitForLanding(page);
    await page.keyboard.up('Shift');
    await page.keyboard.press('Escape'); // the game ends
    await waitForTable(page);
    await enterName(page, 'tapes');
    await leaveTable(page); // the table is saved; the menu
    assert.ok(!(await page.evaluate(() => window.moldrake.inPlay)), 'the game still plays at the menu');
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#tape-download')]);
    const file = path.join(out, `page-${process.pid}.mdr`);
    await download.saveAs(file);
    assert.equal(tableRows(await storedTable(page))[0].name, 'TAPES');
    const replayed = replayInRunner(fs.readFileSync(file));
    assert.equal(replayed.status, 0, `the runner's replay failed: ${replayed.stderr}`);
    const table = replayed.stdout.split('\n').filter((line) => /TAPES/.test(line));
    assert.ok(table.length > 0, `the runner's replay has not the table:\n${replayed.stdout}`);
  },

  // A tape the runner recorded, chosen with the file button, plays in the page to its end: the
  // same frames as the runner's replay.
  async 'runner-tape'({ browser, url }) {
    const tape = runnerTape();
    const page = await openPage(browser, url);
    const shown = await playInPage(page, () => page.setInputFiles('#tape-file', tape.file));
    assert.deepEqual(shown.errors, []);
    assert.equal(shown.status, 0);
    assert.equal(shown.frames.frames, Number(printed(tape.replayed.stdout, 'frames')));
    assert.equal(shown.frames.digest, printed(tape.replayed.stdout, 'frames digest'),
      'the page played other frames than the runner');
  },

  // `?tape=URL` plays the tape it names; Esc leaves it before its end.
  async 'tape-address'({ browser, url }) {
    const tape = runnerTape();
    const address = `data:application/octet-stream;base64,${tape.bytes.toString('base64')}`;
    const page = await openPage(browser, `${url}?tape=${encodeURIComponent(address)}`);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.moldrake.tapes.replaying && window.moldrake.frames > 30);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => window.moldrake.exitStatus !== null);
    const shown = await page.evaluate(() => window.moldrake.tapes.frames());
    assert.ok(shown.frames > 0 && shown.frames < Number(printed(tape.replayed.stdout, 'frames')),
      `Esc did not leave the replay before its end (${shown.frames} frames)`);
  },

  // The start page's link to a recorded game plays the tape shipped with the page, and play shows
  // at once: a shape falls in the well within 2 s of the tape's clock (the start-up's wipe takes
  // one).
  async 'linked-tape'({ browser, url }) {
    const page = await openPage(browser, url);
    const link = await page.getAttribute('#tapes-link', 'href');
    await page.goto(testing(new URL(link, url).href));
    await waitForProgram(page);
    // Frame by frame: the tape's clock at the first frame whose well holds a shape alone (one to
    // four cells in the rows above the floor's) moved since the frame before.
    await page.evaluate(`(() => {
      let before = null;
      window.moldrake.onFrame = () => {
        const now = (${wellInPage})().slice(0, 15).join('');
        const cells = (now.match(/#/g) || []).length;
        const shape = cells > 0 && cells <= 4;
        if (shape && before !== null && now !== before && window.fellAt === undefined) {
          window.fellAt = window.moldrake.module._moldrake_replay_micros();
        }
        before = shape ? now : null;
      };
    })()`);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.moldrake.tapes.replaying && window.moldrake.frames > 30);
    await page.waitForFunction(() => window.fellAt !== undefined, null, { timeout: 60000, polling: 100 });
    const fellAt = await page.evaluate(() => window.fellAt);
    console.log(`recorded game: the first shape falls at ${(fellAt / 1e6).toFixed(2)} s of the tape`);
    assert.ok(fellAt >= 0 && fellAt < 2e6, `the recorded game shows no falling shape until ${fellAt / 1e6} s`);
    assert.deepEqual(await page.evaluate(() => window.moldrake.errorLines), []);
  },
};

// --- the run ------------------------------------------------------------------------------------

await runCases('tapes_test.mjs', cases);
