// The browser build in a real, headless Chromium (Debian's, driven by playwright-core; no browser
// is downloaded), against the page served on 127.0.0.1, as node:test cases. One case, or all:
//   node web_test.mjs [CASE]
// Environment: MOLDRAKE_WEB_ROOT (the browser build's folder), MOLDRAKE_SIM (the headless runner),
// MOLDRAKE_DATA (the data files), MOLDRAKE_WEB_MODULES (the node_modules holding playwright-core),
// MOLDRAKE_WEB_OUT (a scratch folder; the page's screenshot lands there). Exits 77 (skipped) when
// the build or Chromium is missing, as where emscripten or Chromium could not be installed.
//
// What the page does for them, opened with `?test` (page/test-hooks.js): window.moldrake is the
// page object; `source` is the 320x200 canvas the frames are drawn into before scaling, `keyWait`
// is true while the program waits for a key, `firstFrameAt` is when the first frame was drawn,
// and startCapture/stopCapture record what the sound graph plays. Every wait is on a state of the
// page; only the idle case measures over a fixed stretch of time.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import test, { after } from 'node:test';
import { setTimeout as measureFor } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';
import { readPng } from './png.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = process.env.MOLDRAKE_WEB_ROOT;
const sim = process.env.MOLDRAKE_SIM;
const dataFolder = process.env.MOLDRAKE_DATA;
const modules = process.env.MOLDRAKE_WEB_MODULES;
const out = process.env.MOLDRAKE_WEB_OUT || fs.mkdtempSync(path.join(os.tmpdir(), 'moldrake-web-'));
const SKIP = 77;

function findChromium() {
  for (const name of ['chromium', 'chromium-browser']) {
    for (const dir of (process.env.PATH || '').split(':')) {
      const candidate = path.join(dir, name);
      if (dir && fs.existsSync(candidate)) return candidate;
    }
  }
  return null;
}

const DATA_FILES = ['BLOCKS.PIC', 'SCREEN.PIC', 'FONT.DAT', 'INSTRUCT.PIC'];

// --- the headless runner, for the frames and sound to compare with ------------------------------

// Runs a runner script in a fresh folder holding the data files (and `scores`, when given, as
// scores.dat); returns the folder.
function runSim(script, { scores = null, wav = false } = {}) {
  const dir = fs.mkdtempSync(path.join(out, 'sim-'));
  for (const name of DATA_FILES) fs.copyFileSync(path.join(dataFolder, name), path.join(dir, name));
  if (scores) fs.writeFileSync(path.join(dir, 'scores.dat'), Buffer.from(scores));
  fs.writeFileSync(path.join(dir, 'run.sim'), script);
  const args = wav ? ['--wav', 'sound.wav', 'run.sim'] : ['run.sim'];
  execFileSync(sim, args, { cwd: dir, stdio: ['ignore', 'pipe', 'inherit'] });
  return dir;
}

function readWav(file) {
  const bytes = fs.readFileSync(file);
  const rate = bytes.readUInt32LE(24);
  let at = 12;
  while (at + 8 <= bytes.length) {
    const id = bytes.toString('ascii', at, at + 4);
    const size = bytes.readUInt32LE(at + 4);
    if (id === 'data') {
      const samples = [];
      for (let i = 0; i + 1 < size; i += 2) samples.push(bytes.readInt16LE(at + 8 + i) / 32768);
      return { rate, samples };
    }
    at += 8 + size;
  }
  throw new Error(`${file}: no data chunk`);
}

// The pitches a recording holds, as semitones from A 440: every whole wave between two rising
// zero crossings that repeats the one before it (so the stretch across a rest between notes does
// not count) and is well above silence; the pitches that hold at least 5% of the sounding time are
// returned, sorted.
function pitches({ rate, samples }) {
  const counts = new Map();
  let total = 0;
  let last = -1;
  let previous = 0;
  for (let i = 1; i < samples.length; ++i) {
    if (samples[i - 1] < 0 && samples[i] >= 0) {
      if (last >= 0) {
        const period = i - last;
        let peak = 0;
        for (let k = last; k < i; ++k) peak = Math.max(peak, Math.abs(samples[k]));
        if (peak > 0.05 && Math.abs(period - previous) <= period * 0.05) {
          const semitone = Math.round(12 * Math.log2(rate / period / 440));
          counts.set(semitone, (counts.get(semitone) || 0) + period);
          total += period;
        }
        previous = period;
      }
      last = i;
    }
  }
  return {
    sounding: total / rate,
    pitches: [...counts].filter(([, n]) => n >= total * 0.05).map(([s]) => s).sort((a, b) => a - b),
  };
}

// --- the page -----------------------------------------------------------------------------------

async function openBrowser() {
  const { chromium } = await import(path.join(modules, 'playwright-core', 'index.mjs'));
  return chromium.launch({ executablePath: findChromium(), args: ['--mute-audio'] });
}

// The page's address with its test switch on.
const testing = (url) => url + (url.includes('?') ? '&' : '?') + 'test';

async function openPage(browser, url, { viewport = { width: 1280, height: 800 }, context } = {}) {
  const ctx = context || (await browser.newContext({ viewport }));
  const page = await ctx.newPage();
  page.on('pageerror', (error) => console.log(`page error: ${error.message}`));
  await page.goto(testing(url));
  await page.waitForFunction(() => window.moldrake && window.moldrake.module !== null);
  return page;
}

async function startGame(page, { frame = true } = {}) {
  if (frame) await page.waitForFunction(() => window.moldrake.frames > 0);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.moldrake.started);
}

const waitForKeyWait = (page, timeout = 20000) =>
  page.waitForFunction(() => window.moldrake.keyWait, null, { timeout });

// How many pixels of the page's 320x200 frame differ from `expected` (RGB); runs in the page.
function pixelsDifferingInPage(expected) {
  const c = window.moldrake.source;
  const rgba = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let n = 0;
  for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
    if (rgba[i] !== expected[j] || rgba[i + 1] !== expected[j + 1] || rgba[i + 2] !== expected[j + 2]) ++n;
  }
  return n;
}

// How many cells of the well's rows [from, to) are filled, as the runner's `well` reads them: a
// cell's top-left pixel; runs in the page.
function wellCellsFilledInPage([from, to]) {
  const data = window.moldrake.source.getContext('2d').getImageData(0, 0, 320, 200).data;
  let n = 0;
  for (let row = from; row < to; ++row) {
    for (let column = 0; column < 12; ++column) {
      const i = ((10 * row) * 320 + 50 + 10 * column) * 4;
      if (data[i] || data[i + 1] || data[i + 2]) ++n;
    }
  }
  return n;
}

// The well's top `rows` rows as the page drew them, a cell '#' when filled; runs in the page.
function wellPatternInPage(rows) {
  const data = window.moldrake.source.getContext('2d').getImageData(0, 0, 320, 200).data;
  let pattern = '';
  for (let row = 0; row < rows; ++row) {
    for (let column = 0; column < 12; ++column) {
      const i = ((10 * row) * 320 + 50 + 10 * column) * 4;
      pattern += data[i] || data[i + 1] || data[i + 2] ? '#' : '.';
    }
  }
  return pattern;
}

// The 320x200 frame as the page drew it, RGB.
async function frameOf(page) {
  const rgba = await page.evaluate(() => {
    const c = window.moldrake.source;
    return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);
  });
  const rgb = new Uint8Array(320 * 200 * 3);
  for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) rgb.set(rgba.slice(i, i + 3), j);
  return rgb;
}

function differingPixels(a, b) {
  let n = 0;
  for (let i = 0; i < a.length; i += 3) {
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) ++n;
  }
  return n;
}

// Waits until the page's frame equals the runner's (or the time is up) and says how far off it is.
async function expectFrame(page, expected, what, timeout = 5000) {
  const want = Array.from(expected);
  const same = `(${pixelsDifferingInPage})(${JSON.stringify(want)}) === 0`;
  try {
    await page.waitForFunction(same, null, { timeout, polling: 50 });
  } catch (error) {
    const differ = differingPixels(await frameOf(page), expected);
    throw new Error(`${what}: ${differ} pixels differ from the runner's frame`);
  }
}

// Waits until the well's rows [from, to) as the page drew them hold at least `cells` filled cells.
async function waitForWell(page, [from, to], cells, what, timeout = 30000) {
  try {
    await page.waitForFunction(`(${wellCellsFilledInPage})([${from}, ${to}]) >= ${cells}`, null,
      { timeout, polling: 50 });
  } catch (error) {
    throw new Error(`${what}:\n${wellCells(await frameOf(page)).join('\n')}`);
  }
}

function expect(condition, message) {
  assert.ok(condition, message);
}

// A table of five rows whose scores are all 0, so any game enters it.
function lowScoreFile() {
  const record = (text) => {
    const bytes = Buffer.alloc(20, 0x20);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i) + 128;
    return bytes;
  };
  const rows = ['ann', 'bob', 'cy', 'di', 'ed'];
  return Buffer.concat(rows.flatMap((name) => [record(name), record('0')]));
}

// The table a score file holds, as "name|score" rows, each record unscrambled and trimmed.
function tableOf(bytes) {
  const records = [];
  for (let r = 0; r < 10; ++r) {
    const record = bytes.slice(20 * r, 20 * r + 20).map((b) => (b - 128 >= 1 ? b - 128 : b));
    records.push(Buffer.from(record).toString('latin1').trimEnd());
  }
  const rows = [];
  for (let r = 0; r < 10; r += 2) rows.push(`${records[r]}|${records[r + 1]}`);
  return rows.join(', ');
}

// The well's cells that are filled, as the runner's `well` reads them: a cell's top-left pixel.
function wellCells(rgb) {
  const rows = [];
  for (let row = 0; row < 19; ++row) {
    let line = '';
    for (let column = 0; column < 12; ++column) {
      const i = ((10 * row) * 320 + 50 + 10 * column) * 3;
      line += rgb[i] || rgb[i + 1] || rgb[i + 2] ? '#' : '.';
    }
    rows.push(line);
  }
  return rows;
}

// Plays the start-up with the sound graph recording, and compares what it played with the
// runner's speaker over the same seconds.
async function startupTune(browser, url, kind) {
  const expected = pitches(readWav(path.join(runSim('wait 3\n', { wav: true }), 'sound.wav')));
  const page = await openPage(browser, url);
  await page.waitForFunction(() => window.moldrake.frames > 0);
  await page.evaluate(() => window.moldrake.audio.ready);
  await page.evaluate(() => window.moldrake.startCapture());
  await page.keyboard.press('Enter');
  // Three seconds of the sound graph's clock, which stands at 0 until the key starts it.
  await page.waitForFunction(() => window.moldrake.audio.context.currentTime >= 3, null,
    { timeout: 60000, polling: 50 });
  const played = await page.evaluate(() => window.moldrake.stopCapture());
  const heard = pitches(played);
  const info = await page.evaluate(() => ({
    kind: window.moldrake.audio.kind,
    latencies: window.moldrake.audio.latencies,
    base: window.moldrake.audio.context.baseLatency,
    output: window.moldrake.audio.context.outputLatency,
  }));
  const latency = info.latencies.length ? Math.max(...info.latencies) : NaN;
  console.log(`sound: ${info.kind} at ${played.rate} Hz; pitches ${heard.pitches} (the runner's ` +
    `${expected.pitches}); ${heard.sounding.toFixed(2)} s sounding (the runner's ` +
    `${expected.sounding.toFixed(2)}); tune to first sample out: ` +
    `${info.latencies.map((l) => l.toFixed(1)).join(', ')} ms; base latency ` +
    `${((info.base || 0) * 1000).toFixed(1)} ms, output latency ${((info.output || 0) * 1000).toFixed(1)} ms`);
  expect(info.kind === kind, `the sound went through ${info.kind}, not ${kind}`);
  expect(expected.pitches.length >= 3, `the runner's start-up holds pitches ${expected.pitches}`);
  expect(heard.sounding > expected.sounding * 0.5, `only ${heard.sounding.toFixed(2)} s of sound played`);
  expect(JSON.stringify(heard.pitches) === JSON.stringify(expected.pitches),
    `the page played pitches ${heard.pitches}, the runner ${expected.pitches} (semitones from A 440)`);
  expect(latency < 150, `a tune took ${latency.toFixed(1)} ms to reach the output`);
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
    const expected = readPng(path.join(runSim(MENU), 'frame.png')).rgb;
    const page = await openPage(browser, url);
    await startGame(page);
    await waitForKeyWait(page);
    await expectFrame(page, expected, 'the menu');
    await page.screenshot({ path: path.join(out, 'web-page.png') });
  },

  // Whole-number enlargement, then a smooth stretch of less than one step: 1100x720 takes the
  // 4:3 rectangle 960x720, three times the width exactly, so every column is tripled and rows are
  // stretched from 600 to 720 by linear steps between neighbours. Centred on the page.
  async 'crisp-scaling'({ browser, url }) {
    const page = await openPage(browser, url, { viewport: { width: 1100, height: 720 } });
    await startGame(page);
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
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    // Every wait is on a state of the page; on a busy machine the page may take long to reach one.
    context.setDefaultTimeout(90000);
    let page = await openPage(browser, url, { context });
    await page.evaluate((bytes) => window.moldrake.writeScoreFile(bytes), Array.from(lowScoreFile()));
    step = 'the page loaded with the low table';
    await page.reload();
    await page.waitForFunction(() => window.moldrake && window.moldrake.module !== null);
    step = 'the menu';
    await startGame(page);
    await waitForKeyWait(page);
    await page.keyboard.press('Enter'); // play game
    step = 'the game started';
    await page.waitForFunction(() => !window.moldrake.keyWait);
    // Shift counts only once the shape it drops is falling (a modifier held when a shape starts
    // counts as released): pressed once the shape shown in the well has moved.
    await page.evaluate(`window.wellPattern = () => (${wellPatternInPage})(15)`);
    // Only a shape's cells count: the menu, drawn in the well too, may still be on a frame taken
    // just after Enter, and a change from it to the new shape is no fall.
    await page.waitForFunction(() => {
      const now = wellPattern();
      const cells = (now.match(/#/g) || []).length;
      if (cells === 0 || cells > 4) {
        window.wellFirst = undefined;
        return false;
      }
      window.wellFirst ||= now;
      return now !== window.wellFirst;
    }, null, { polling: 50 }).catch(async () => {
      throw new Error(`no shape fell into the well:\n${wellCells(await frameOf(page)).join('\n')}`);
    });
    await page.keyboard.down('Shift');
    // Dropped fast, it lands within seconds; falling at the speed of level 1 it would not.
    // Landed: the shape is in the well's bottom row (where it can fall no further).
    await waitForWell(page, [18, 19], 1, 'no shape landed at the bottom of the well', 5000);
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
    // The wipe, the banner, then the table: its title shows once the name's entry has begun (the
    // page draws only when the program waits, and the entry is its first wait after the title).
    await page.evaluate(() => {
      const context = window.moldrake.source.getContext('2d');
      // The palette's 0..63 levels of the pixel at (x, y).
      const at = (x, y) =>
        Array.from(context.getImageData(x, y, 1, 1).data.slice(0, 3)).map((c) => Math.round((c * 63) / 255)).join();
      // The outline of the table's title, and the panel colour inside it.
      window.tableTitleShown = () => at(62, 28) === '31,63,31' && at(63, 29) === '16,0,4';
    });
    await page.waitForFunction(() => tableTitleShown(), null, { polling: 50 });
    step = 'the name entered';
    await page.keyboard.type('webtest');
    await page.keyboard.press('Enter');
    await waitForKeyWait(page); // "press any key" under the table; then the table is saved
    step = 'the menu after the table';
    await page.keyboard.press('Space');
    // The menu waits for a key once the table is gone (a wait on the key wait ending alone could
    // miss the moment between the two waits).
    await page.waitForFunction(() => window.moldrake.keyWait && tableTitleShown() === false, null, { polling: 50 });
    const stored = await page.evaluate(() => window.moldrake.readScoreFile());
    const name = Buffer.from(stored.slice(0, 7).map((b) => b - 128)).toString('latin1');
    expect(name === 'WEBTEST', `the table's first row is "${name}", not the name entered`);

    step = 'the table after the reload';
    // Closed and opened again: the table is the browser's.
    await page.close();
    page = await openPage(browser, url, { context });
    await startGame(page);
    await waitForKeyWait(page);
    const again = await page.evaluate(() => window.moldrake.readScoreFile());
    // The start-up merges the file into the table and writes it back (the blanks of a name read
    // from it are then its own, scrambled): the same table, if not the same bytes.
    expect(again && tableOf(again) === tableOf(stored),
      `the table changed across the reload: ${again && tableOf(again)} after ${tableOf(stored)}`);
    const table = 'wait 10\nkey Down\nkey Down\nkey Down\nkey Enter\nwait 2\nshot frame.png\n';
    const expected = readPng(path.join(runSim(table, { scores: stored }), 'frame.png')).rgb;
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
    await startGame(page);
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
    await expectFrame(page, readPng(path.join(runSim(MENU), 'frame.png')).rgb, 'the menu after "Play again"');
  },

  // A page whose data file is missing shows the missing-files text and ends with status 1.
  async 'missing-file'({ browser, serve }) {
    const { url, server } = await serve(['FONT.DAT']);
    try {
      const page = await openPage(browser, url);
      await startGame(page, { frame: false });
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

  // While the menu waits for 10 s, the page's main thread is busy at most 2% of the time.
  async idle({ browser, url }) {
    const page = await openPage(browser, url);
    await startGame(page);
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
    await startGame(page);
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
    expect((await full()) === 'stage', `F11 made ${await full()} full screen, not the stage`);
    await page.keyboard.press('Alt+Enter');
    await page.waitForFunction(() => document.fullscreenElement === null);
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement !== null);
  },
};

// --- the run ------------------------------------------------------------------------------------

const only = process.argv[2];
if (only !== undefined && !cases[only]) {
  console.error(`usage: node web_test.mjs [${Object.keys(cases).join('|')}]`);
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
// The server and the browser, started by the first case that needs them.
let served = null;
let browser = null;
async function needs() {
  served ||= await serveFolder(root);
  browser ||= await openBrowser();
  return { browser, url: served.url, serve: (hidden) => serveFolder(root, { hidden }) };
}
after(async () => {
  if (browser) await browser.close();
  if (served) served.server.close();
});

for (const [name, run] of Object.entries(cases)) {
  if (only !== undefined && name !== only) continue;
  test(name, async () => run(name === 'size' ? {} : await needs()));
}
