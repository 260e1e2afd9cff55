// The browser build in a real, headless Chromium (Debian's, driven by playwright-core; no browser
// is downloaded), against the page served on 127.0.0.1, as node:test cases. One case, or all:
//   node web_test.mjs [CASE]
// Environment and skipping as harness.mjs says; the page's screenshot for the README lands in
// MOLDRAKE_WEB_OUT.
//
// Besides what harness.mjs names, the page's test hooks give `firstFrameAt` (when the first frame
// was drawn) and startCapture/stopCapture (what the sound graph plays). Every wait is on a state of
// the page; only the idle case measures over a fixed stretch of time.
import fs from 'node:fs';
import path from 'node:path';
import { setTimeout as measureFor } from 'node:timers/promises';
import zlib from 'node:zlib';
import {
  DATA_FILES,
  enterName,
  expect,
  expectFrame,
  frameOf,
  leaveStartPage,
  leaveTable,
  readWav,
  lowScoreFile,
  newContext,
  openTab,
  out,
  pitches,
  playFromMenu,
  root,
  runCases,
  runSim,
  storedTable,
  tableRows,
  toMenu,
  waitForKeyWait,
  waitForLanding,
  waitForTable,
  wellCells,
  withTable,
} from './harness.mjs';
import { readPng } from './png.mjs';

// --- the page -----------------------------------------------------------------------------------

// The page in a new context (or in `context`), loaded with its test switch.
async function openPage(browser, url, { viewport = { width: 1280, height: 800 }, context } = {}) {
  return openTab(context || (await browser.newContext({ viewport })), url);
}

// The table a score file holds, as "name|score" rows.
const tableOf = (bytes) => tableRows(bytes).map(({ name, score }) => `${name}|${score}`).join(', ');

// Scripts run in the page before its own, as another engine's sound behaves, in Chromium:
// a context that starts running only 2 s after its resume (as Firefox's may take over a second)...
// (Not before the test has seen it late either: on a loaded machine the test may look only after
// the 2 s.)
const LATE_CONTEXT = `(() => {
  const resume = AudioContext.prototype.resume;
  let seen;
  const seenLate = new Promise((resolve) => { seen = resolve; });
  window.lateSoundSeen = () => seen();
  const suspend = AudioContext.prototype.suspend;
  AudioContext.prototype.resume = function () {
    // Suspended by the page's own call first: else the browser starts the context by itself at
    // the first sound after a key.
    suspend.call(this).catch(() => {});
    const later = new Promise((resolve) => setTimeout(resolve, 2000));
    return Promise.all([later, seenLate]).then(() => resume.call(this));
  };
})()`;
// ...and an output timestamp whose performanceTime runs ahead by the context's time (WebKit's).
const AHEAD_TIMESTAMP = `(() => {
  const stamp = AudioContext.prototype.getOutputTimestamp;
  AudioContext.prototype.getOutputTimestamp = function () {
    const real = stamp.call(this);
    return { contextTime: real.contextTime, performanceTime: real.performanceTime + real.contextTime * 1000 };
  };
})()`;

// The page in a new context whose pages first run `script`.
async function openPageWith(browser, url, script) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  await context.addInitScript(script);
  return openTab(context, url);
}

// The pitches of the start-up's wipe tune, as the runner's speaker plays them.
const startupPitches = () => pitches(readWav(path.join(runSim('wait 3\n', { wav: true }).dir, 'sound.wav')));

// The tunes' latencies the page measured: their largest, and a line that says them all.
async function latenciesOf(page) {
  const info = await page.evaluate(() => ({
    latencies: window.moldrake.audio.latencies,
    base: window.moldrake.audio.context.baseLatency,
    output: window.moldrake.audio.context.outputLatency,
  }));
  return {
    worst: info.latencies.length ? Math.max(...info.latencies) : NaN,
    text: `tune to first sample out: ${info.latencies.map((l) => l.toFixed(1)).join(', ')} ms; base latency ` +
      `${((info.base || 0) * 1000).toFixed(1)} ms, output latency ${((info.output || 0) * 1000).toFixed(1)} ms`,
  };
}

// Plays the start-up with the sound graph recording, and compares what it played with the
// runner's speaker over the same seconds (the page's own scripts preceded by `script`).
async function startupTune(browser, url, kind, script = null) {
  const expected = startupPitches();
  const page = script ? await openPageWith(browser, url, script) : await openPage(browser, url);
  await page.waitForFunction(() => window.moldrake.frames > 0);
  await page.evaluate(() => window.moldrake.audio.ready);
  await page.evaluate(() => window.moldrake.startCapture());
  await page.keyboard.press('Enter');
  // Three seconds of the sound graph's clock, which stands at 0 until the key starts it.
  await page.waitForFunction(() => window.moldrake.audio.context.currentTime >= 3, null,
    { timeout: 60000, polling: 50 });
  const played = await page.evaluate(() => window.moldrake.stopCapture());
  const heard = pitches(played);
  const used = await page.evaluate(() => window.moldrake.audio.kind);
  const latency = await latenciesOf(page);
  console.log(`sound: ${used} at ${played.rate} Hz; pitches ${heard.pitches} (the runner's ` +
    `${expected.pitches}); ${heard.sounding.toFixed(2)} s sounding (the runner's ` +
    `${expected.sounding.toFixed(2)}); ${latency.text}`);
  expect(used === kind, `the sound went through ${used}, not ${kind}`);
  expect(expected.pitches.length >= 3, `the runner's start-up holds pitches ${expected.pitches}`);
  expect(heard.sounding > expected.sounding * 0.5, `only ${heard.sounding.toFixed(2)} s of sound played`);
  expect(JSON.stringify(heard.pitches) === JSON.stringify(expected.pitches),
    `the page played pitches ${heard.pitches}, the runner ${expected.pitches} (semitones from A 440)`);
  expect(latency.worst < 150, `a tune took ${latency.worst.toFixed(1)} ms to reach the output`);
}

// --- the cases ----------------------------------------------------------------------------------

const MENU = 'wait 10\nshot frame.png\n';

const cases = {
  // Everything the page sends, compressed with gzip, is at most 400 KB.
  async size() {
    let total = 0;
    const sizes = [];
    // The .gz and .br copies beside each file are the same files, sent instead of them.
    for (const name of fs.readdirSync(root).filter((n) => !/\.(gz|br)$/.test(n)).sort()) {
      const bytes = zlib.gzipSync(fs.readFileSync(path.join(root, name)), { level: 9 });
      total += bytes.length;
      sizes.push(`${name} ${bytes.length}`);
    }
    console.log(`size: ${total} bytes gzip-compressed (${sizes.join(', ')})`);
    expect(total <= 400 * 1024, `the page sends ${total} bytes compressed, more than 400 KB`);
  },

  // The menu's canvas equals the runner's frame of the same moment (the menu waiting for a key),
  // colour for colour through the palette; the page's picture for the README is taken here.
  async 'menu-frame'({ browser, url }) {
    const expected = readPng(path.join(runSim(MENU).dir, 'frame.png')).rgb;
    const page = await openPage(browser, url);
    await leaveStartPage(page);
    await waitForKeyWait(page);
    await expectFrame(page, expected, 'the menu');
    await page.screenshot({ path: path.join(out, 'web-page.png') });
  },

  // Whole-number enlargement, then a smooth stretch of less than one step: 1100x720 takes the
  // 4:3 rectangle 960x720, three times the width exactly, so every column is tripled and rows are
  // stretched from 600 to 720 by linear steps between neighbours. Centred on the page.
  async 'crisp-scaling'({ browser, url }) {
    const page = await openPage(browser, url, { viewport: { width: 1100, height: 720 } });
    await leaveStartPage(page);
    await waitForKeyWait(page);
    const shown = await page.evaluate(() => {
      const c = document.getElementById('screen');
      const r = c.getBoundingClientRect();
      const pixels = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      return { width: c.width, height: c.height, x: r.x, y: r.y, cssWidth: r.width, pixels: Array.from(pixels) };
    });
    expect(shown.width === 960 && shown.height === 720 && shown.cssWidth === 960,
      `the canvas is ${shown.width}x${shown.height} shown ${shown.cssWidth} wide, not 960x720`);
    expect(shown.x === 70 && shown.y === 0, `the canvas is at ${shown.x},${shown.y}, not centred at 70,0`);
    const frame = await frameOf(page);
    // The rows' taps as the desktop scaler takes them: the centre of output row t lies at
    // (t + 1/2) * 600 / 720 - 1/2 in the enlarged picture.
    let worst = 0, where = null;
    for (let y = 0; y < 720; ++y) {
      const position = Math.max(0, ((y + 0.5) * 600) / 720 - 0.5);
      const upper = Math.min(Math.floor(position), 599);
      const lower = Math.min(upper + 1, 599);
      const weight = position - upper;
      for (let x = 0; x < 960; ++x) {
        for (let ch = 0; ch < 3; ++ch) {
          const a = frame[(Math.floor(upper / 3) * 320 + Math.floor(x / 3)) * 3 + ch];
          const b = frame[(Math.floor(lower / 3) * 320 + Math.floor(x / 3)) * 3 + ch];
          const want = a + (b - a) * weight;
          const got = shown.pixels[(y * 960 + x) * 4 + ch];
          if (Math.abs(got - want) > worst) { worst = Math.abs(got - want); where = [x, y, ch, a, b, got, want, weight]; }
        }
      }
    }
    // The browser's raster blends in sixteenths (Skia's bilinear weights), the desktop's scaler in
    // 256ths: a blend may be up to a sixteenth of the step between two neighbours off.
    expect(worst <= 255 / 16 + 1, `at ${where}: the scaled picture is off by up to ${worst} levels from whole-number then smooth scaling`);
  },

  // Keys drive a game to a landing, F1 flashes the background, Esc ends the game, a name is
  // entered into the table and kept in the browser's storage, and the table is still there after
  // a reload (drawn as the runner draws the same file).
  async game({ browser, url }) {
    // Where the case was when a wait ran out, for the failure's message.
    let step = 'the start';
    try {
      const context = await newContext(browser);
      let page = await openTab(context, url);
      step = 'the page loaded with the low table';
      await withTable(page, lowScoreFile());
      step = 'the menu';
      await toMenu(page);
      step = 'the game started';
      // Shift counts only once the shape it drops is falling (a modifier held when a shape starts
      // counts as released): pressed once the shape shown in the well has moved.
      await playFromMenu(page).catch(async () => {
        throw new Error(`no shape fell into the well:\n${wellCells(await frameOf(page)).join('\n')}`);
      });
      await page.keyboard.down('Shift');
      // Dropped fast, it lands within seconds; falling at the speed of level 1 it would not.
      await waitForLanding(page, 5000).catch(async () => {
        throw new Error(`no shape landed at the bottom of the well:\n${wellCells(await frameOf(page)).join('\n')}`);
      });
      await page.keyboard.up('Shift');

      await page.evaluate(() => {
        window.moldrake.flashes = 0;
        window.moldrake.onFrame = () => {
          const p = window.moldrake.source.getContext('2d').getImageData(55, 5, 1, 1).data;
          if (p[0] === 56 && p[1] === 0 && p[2] === 0) window.moldrake.flashes += 1;
        };
      });
      await page.keyboard.press('F1');
      await page.waitForFunction(() => window.moldrake.flashes > 0, null, { timeout: 10000 })
        .catch(() => { throw new Error('F1 did not flash the background'); });

      step = 'the table after Esc';
      await page.keyboard.press('Escape');
      // The wipe, the banner, then the table.
      await waitForTable(page);
      step = 'the name entered';
      await enterName(page, 'webtest');
      step = 'the menu after the table';
      await leaveTable(page);
      const stored = await storedTable(page);
      const name = tableRows(stored)[0].name;
      expect(name === 'WEBTEST', `the table's first row is "${name}", not the name entered`);

      step = 'the table after the reload';
      // Closed and opened again: the table is the browser's.
      await page.close();
      page = await openTab(context, url);
      await toMenu(page);
      const again = await storedTable(page);
      // The start-up merges the file into the table and writes it back (the blanks of a name read
      // from it are then its own, scrambled): the same table, if not the same bytes.
      expect(again && tableOf(again) === tableOf(stored),
        `the table changed across the reload: ${again && tableOf(again)} after ${tableOf(stored)}`);
      const table = 'wait 10\nkey Down\nkey Down\nkey Down\nkey Enter\nwait 2\nshot frame.png\n';
      const expected = readPng(path.join(runSim(table, { scores: stored }).dir, 'frame.png')).rgb;
      for (const key of ['ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter']) await page.keyboard.press(key);
      await expectFrame(page, expected, 'the scoreboard after the reload', 20000);
    } catch (error) {
      error.message = `at ${step}: ${error.message}`;
      throw error;
    }
  },

  // "exit game" shows the closing text, then offers to play again, which starts anew.
  async exit({ browser, url }) {
    const page = await openPage(browser, url);
    await leaveStartPage(page);
    await waitForKeyWait(page);
    for (let i = 0; i < 5; ++i) await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.moldrake.exitStatus !== null, null, { timeout: 10000 });
    const shown = await page.evaluate(() => ({
      text: document.getElementById('text').textContent,
      textShown: !document.getElementById('text').hidden,
      button: !document.getElementById('end').hidden && document.getElementById('again').textContent,
      status: window.moldrake.exitStatus,
    }));
    expect(shown.textShown && shown.text.split('\n')[13] === 'Thanks for playing MolDrake!',
      `the closing text is not shown:\n${shown.text}`);
    expect(shown.button === 'Play again' && shown.status === 0, `no "Play again" (${JSON.stringify(shown)})`);
    const frames = await page.evaluate(() => window.moldrake.frames);
    await page.click('#again');
    await page.waitForFunction((n) => window.moldrake.frames > n + 5 && window.moldrake.keyWait, frames,
      { timeout: 20000 });
    await expectFrame(page, readPng(path.join(runSim(MENU).dir, 'frame.png')).rgb, 'the menu after "Play again"');
  },

  // A page whose data file is missing shows the missing-files text and ends with status 1.
  async 'missing-file'({ browser, serveFolder }) {
    const { url, server } = await serveFolder(root, { hidden: ['FONT.DAT'] });
    try {
      const page = await openPage(browser, url);
      await leaveStartPage(page, { frame: false });
      await page.waitForFunction(() => window.moldrake.exitStatus !== null, null, { timeout: 15000 });
      const shown = await page.evaluate(() => ({
        rows: document.getElementById('text').textContent.split('\n'),
        errors: window.moldrake.errorLines,
        status: window.moldrake.exitStatus,
      }));
      const expected = ['the default directory MUST contain the following files:', ...DATA_FILES];
      expect(JSON.stringify(shown.rows.slice(11, 16)) === JSON.stringify(expected),
        `the missing-files text is not shown:\n${shown.rows.join('\n')}`);
      expect(shown.status === 1 && shown.errors.some((line) => line.includes('FONT.DAT')),
        `status ${shown.status}, error lines ${JSON.stringify(shown.errors)}`);
    } finally {
      server.close();
    }
  },

  // The start-up tune is heard after the first key: what the sound graph plays holds the wipe
  // tune's pitches, as the runner's speaker plays them.
  async 'startup-tune'({ browser, url }) {
    await startupTune(browser, url, 'worklet');
  },

  // The same where the browser has no audio worklet: a script processor on the page.
  async 'startup-tune-script-processor'({ browser, url }) {
    await startupTune(browser, `${url}?script-processor`, 'script-processor');
  },

  // The same where the output timestamp runs ahead of the page's clock by the context's time: the
  // latencies hold.
  async 'startup-tune-timestamp-ahead'({ browser, url }) {
    await startupTune(browser, url, 'worklet', AHEAD_TIMESTAMP);
  },

  // A context that runs only after the start stopped waiting for it (2 s after the key, the start
  // waits 1): the visit is not silent. The next tune, the wipe of a game ended by Esc, is heard.
  async 'late-sound'({ browser, url }) {
    const expected = startupPitches();
    const page = await openPageWith(browser, url, LATE_CONTEXT);
    await page.waitForFunction(() => window.moldrake.frames > 0);
    await page.evaluate(() => window.moldrake.audio.ready);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.moldrake.started);
    const early = await page.evaluate(() => window.moldrake.audio.context.state);
    expect(early !== 'running', `the context ran at the start (${early}): it was not late`);
    await page.evaluate(() => window.lateSoundSeen());
    await page.waitForFunction(() => window.moldrake.audio.context.state === 'running');
    await waitForKeyWait(page);
    await playFromMenu(page);
    await page.evaluate(() => window.moldrake.startCapture());
    await page.keyboard.press('Escape');
    // The wipe tune's first sample heard, and the tune played through (the program waits for a
    // key after it).
    await page.waitForFunction(() => window.moldrake.audio.latencies.length > 0, null, { timeout: 15000 })
      .catch(() => { throw new Error('no tune was heard once the context ran'); });
    await waitForKeyWait(page);
    const heard = pitches(await page.evaluate(() => window.moldrake.stopCapture()));
    const latency = await latenciesOf(page);
    console.log(`late sound: pitches ${heard.pitches} (the runner's ${expected.pitches}); ` +
      `${heard.sounding.toFixed(2)} s sounding (the runner's ${expected.sounding.toFixed(2)}); ${latency.text}`);
    expect(heard.sounding > expected.sounding * 0.5, `only ${heard.sounding.toFixed(2)} s of sound played`);
    expect(JSON.stringify(heard.pitches) === JSON.stringify(expected.pitches),
      `the page played pitches ${heard.pitches}, the runner ${expected.pitches} (semitones from A 440)`);
    expect(latency.worst < 150, `a tune took ${latency.worst.toFixed(1)} ms to reach the output`);
  },

  // While the menu waits for 10 s, the page's main thread is busy at most 2% of the time.
  async idle({ browser, url }) {
    const page = await openPage(browser, url);
    await leaveStartPage(page);
    // The menu waiting, and the start-up tune over (the voice quiet: no more samples asked for).
    await page.waitForFunction(() => window.moldrake.keyWait && window.moldrake.audio.quiet);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Performance.enable');
    const busy = async () =>
      (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
    const before = await busy();
    const start = Date.now();
    await measureFor(10000);
    const share = (await busy() - before) / ((Date.now() - start) / 1000);
    console.log(`idle: the main thread was busy ${(share * 100).toFixed(2)}% of 10 s in the menu`);
    expect(share <= 0.02, `the menu kept the main thread ${(share * 100).toFixed(2)}% busy`);
  },

  // The first frame is drawn within 500 ms of the page's load.
  async 'first-frame'({ browser, url }) {
    const page = await openPage(browser, url);
    await page.waitForFunction(() => window.moldrake.firstFrameAt !== null);
    const times = await page.evaluate(() => ({
      load: performance.getEntriesByType('navigation')[0].loadEventStart,
      frame: window.moldrake.firstFrameAt,
    }));
    const after = times.frame - times.load;
    console.log(`first frame: ${times.frame.toFixed(0)} ms after navigation, ${after.toFixed(0)} ms after the load event`);
    expect(after <= 500, `the first frame came ${after.toFixed(0)} ms after the load`);
  },

  // A page opened without its test switch shows nothing of itself to the page's other scripts.
  async 'no-test-hooks'({ browser, url }) {
    const page = await (await browser.newContext()).newPage();
    await page.goto(url);
    await page.waitForFunction(() => !document.getElementById('screen').hidden);
    const exposed = await page.evaluate(() => Object.keys(window).filter((k) => /moldrake/i.test(k)));
    expect(exposed.length === 0, `the page exposes ${exposed.join(', ')}`);
  },

  // The keys the game takes keep their browser action from it (F1 must not open help, the arrows
  // must not scroll); the browser's own shortcuts are left alone.
  async keys({ browser, url }) {
    const page = await openPage(browser, url);
    await leaveStartPage(page);
    await waitForKeyWait(page);
    await page.evaluate(() => {
      window.seen = {};
      window.addEventListener('keydown', (e) => { window.seen[e.code] = e.defaultPrevented; });
    });
    const taken = ['F1', 'F2', 'ArrowUp', 'ArrowLeft', 'ArrowRight', 'Space', 'Tab', 'Backspace', 'KeyA', 'Alt'];
    for (const key of taken) await page.keyboard.press(key);
    await page.keyboard.press('Control+KeyL');
    const seen = await page.evaluate(() => window.seen);
    for (const code of ['F1', 'F2', 'ArrowUp', 'ArrowLeft', 'ArrowRight', 'Space', 'Tab', 'Backspace', 'KeyA', 'AltLeft']) {
      expect(seen[code] === true, `${code}: the browser's action was not prevented (${JSON.stringify(seen)})`);
    }
    expect(seen.KeyL === false, 'Ctrl+L (a browser shortcut) was taken from the browser');
    // F11 and Alt+Enter switch full screen on and off; the button does too.
    const full = () => page.evaluate(() => document.fullscreenElement && document.fullscreenElement.id);
    await page.keyboard.press('F11');
    await page.waitForFunction(() => document.fullscreenElement !== null);
    expect((await full()) === 'game', `F11 made ${await full()} full screen, not the game with its controls`);
    await page.keyboard.press('Alt+Enter');
    await page.waitForFunction(() => document.fullscreenElement === null);
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement !== null);
  },
};

// --- the run ------------------------------------------------------------------------------------

await runCases('web_test.mjs', cases, { withoutBrowser: ['size'] });
