// What every browser test file shares: the environment, Debian's Chromium through playwright-core
// (no browser is downloaded), the page served on 127.0.0.1 and opened with its test switch, the
// headless runner to compare with, the waits on the game's states, and the run of a file's cases
// as node:test cases, one or all:  node FILE.mjs [CASE]
// Environment: MOLDRAKE_WEB_ROOT (the built page), MOLDRAKE_SIM (the headless runner),
// MOLDRAKE_DATA (the data files), MOLDRAKE_WEB_MODULES (the node_modules holding playwright-core),
// MOLDRAKE_WEB_OUT (a scratch folder). A file exits 77 (skipped) when the build or Chromium is
// missing, as where emscripten or Chromium could not be installed.
//
// What the page shows the tests with `?test` (page/test-hooks.js): window.moldrake is the page
// object; `source` is the 320x200 canvas the frames are drawn into before scaling, `keyWait` is
// true while the program waits for a key, `inPlay` while a game is played.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import test, { after } from 'node:test';
import { fileURLToPath } from 'node:url';
import { readPng } from './png.mjs';

export const here = path.dirname(fileURLToPath(import.meta.url));
export const source = path.join(here, '..', '..');
export const root = process.env.MOLDRAKE_WEB_ROOT;
export const sim = process.env.MOLDRAKE_SIM;
export const dataFolder = process.env.MOLDRAKE_DATA;
const modules = process.env.MOLDRAKE_WEB_MODULES;
export const out = process.env.MOLDRAKE_WEB_OUT || fs.mkdtempSync(path.join(os.tmpdir(), 'moldrake-web-'));
const SKIP = 77;
export const DATA_FILES = ['BLOCKS.PIC', 'SCREEN.PIC', 'FONT.DAT', 'INSTRUCT.PIC'];

export function expect(condition, message) {
  assert.ok(condition, message);
}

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

// A fresh folder holding the data files.
export function simFolder(prefix = 'sim-') {
  const dir = fs.mkdtempSync(path.join(out, prefix));
  for (const name of DATA_FILES) fs.copyFileSync(path.join(dataFolder, name), path.join(dir, name));
  return dir;
}

// Runs a runner script in a fresh folder (with `scores` as scores.dat, when given; the sound
// written to sound.wav with `wav`; the seed given with `seed`); its output and its folder.
export function runSim(script, { scores = null, wav = false, seed = null } = {}) {
  const dir = simFolder();
  if (scores) fs.writeFileSync(path.join(dir, 'scores.dat'), Buffer.from(scores));
  fs.writeFileSync(path.join(dir, 'run.sim'), script);
  const args = [...(seed === null ? [] : ['--seed', String(seed)]), ...(wav ? ['--wav', 'sound.wav'] : []), 'run.sim'];
  const output = execFileSync(sim, args, { cwd: dir, encoding: 'latin1', stdio: ['ignore', 'pipe', 'inherit'] });
  return { output, dir };
}

// The runner's frame at the end of `script` (a shot taken there), RGB.
export const simFrame = (script, options) =>
  readPng(path.join(runSim(`${script}shot frame.png\n`, options).dir, 'frame.png')).rgb;

// --- the sound ---------------------------------------------------------------------------------

// A WAV file's rate and samples (16-bit mono, as the runner writes).
export function readWav(file) {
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
// returned, sorted. A rising crossing goes from the low half of the wave into the high half: a fall
// into silence is none, else a starved output's regular gaps read as a low note.
export function pitches({ rate, samples }) {
  const counts = new Map();
  let total = 0;
  let last = -1;
  let previous = 0;
  for (let i = 1; i < samples.length; ++i) {
    if (samples[i - 1] < 0 && samples[i] > 0) {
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

// --- the score file -----------------------------------------------------------------------------

// A table of five rows whose scores are all 0, so any game that scores enters it.
export function lowScoreFile() {
  const record = (text) => {
    const bytes = Buffer.alloc(20, 0x20);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i) + 128;
    return bytes;
  };
  return Buffer.concat(['ann', 'bob', 'cy', 'di', 'ed'].flatMap((name) => [record(name), record('0')]));
}

// The table a score file holds, row 1 first, each record unscrambled and its trailing blanks cut.
export function tableRows(bytes) {
  const text = (r) => {
    const record = Array.from(bytes.slice(20 * r, 20 * r + 20)).map((b) => (b - 128 >= 1 ? b - 128 : b));
    return Buffer.from(record).toString('latin1').trimEnd();
  };
  return [0, 1, 2, 3, 4].map((row) => ({ name: text(2 * row), score: text(2 * row + 1) }));
}

// --- the page's frame ---------------------------------------------------------------------------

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

// The well's 19 rows as the runner's `well` prints them, '#' where a cell's top-left pixel is
// lit; runs in the page (as a function's text: `(${wellInPage})()`).
export function wellInPage() {
  const data = window.moldrake.source.getContext('2d').getImageData(0, 0, 320, 200).data;
  const rows = [];
  for (let row = 0; row < 19; ++row) {
    let line = '';
    for (let column = 0; column < 12; ++column) {
      const i = ((10 * row) * 320 + 50 + 10 * column) * 4;
      line += data[i] || data[i + 1] || data[i + 2] ? '#' : '.';
    }
    rows.push(line);
  }
  return rows;
}

// The 320x200 frame as the page drew it, RGB.
export async function frameOf(page) {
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

// The well's rows of an RGB frame, as wellInPage reads them.
export function wellCells(rgb) {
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

// Waits until the page's frame equals the runner's (or the time is up) and says how far off it
// is; the page's screenshot is left in the scratch folder.
export async function expectFrame(page, expected, what, timeout = 5000) {
  const same = `(${pixelsDifferingInPage})(${JSON.stringify(Array.from(expected))}) === 0`;
  try {
    await page.waitForFunction(same, null, { timeout, polling: 50 });
  } catch (error) {
    const differ = differingPixels(await frameOf(page), expected);
    await page.screenshot({ path: path.join(out, `failed-${process.pid}.png`) }).catch(() => {});
    throw new Error(`${what}: ${differ} pixels differ from the runner's frame`);
  }
}

// --- the page -----------------------------------------------------------------------------------

// The page's address with its test switch on.
export const testing = (url) => url + (url.includes('?') ? '&' : '?') + 'test';

// A browser context whose every wait may take long (each is on a state of the page, and a busy
// machine may take long to reach one).
export async function newContext(browser, options = { viewport: { width: 1280, height: 800 } }, timeout = 90000) {
  const context = await browser.newContext(options);
  context.setDefaultTimeout(timeout);
  return context;
}

export const waitForProgram = (page) =>
  page.waitForFunction(() => window.moldrake && window.moldrake.module !== null);

// The page in a new tab of `context`, loaded with its test switch, its program made.
export async function openTab(context, url) {
  const page = await context.newPage();
  page.on('pageerror', (error) => console.log(`page error: ${error.message}`));
  await page.goto(testing(url));
  await waitForProgram(page);
  return page;
}

// The score table put into the browser's storage, and the page loaded again to start from it.
export async function withTable(page, bytes) {
  await page.evaluate((table) => window.moldrake.writeScoreFile(table), Array.from(bytes));
  await page.reload();
  await waitForProgram(page);
}

// The start page left by a key (once its first frame is drawn, unless `frame` is false): the
// program started.
export async function leaveStartPage(page, { frame = true } = {}) {
  if (frame) await page.waitForFunction(() => window.moldrake.frames > 0);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.moldrake.started);
}

export const waitForKeyWait = (page, timeout) =>
  page.waitForFunction(() => window.moldrake.keyWait, null, timeout ? { timeout } : {});

// The page started and waiting in the menu.
export async function toMenu(page) {
  await leaveStartPage(page);
  await waitForKeyWait(page);
}

// The game's first shape falling: shown in the well and moved since. Only a shape's cells count:
// the menu, drawn in the well too, may still be on a frame taken just after Enter, and a change
// from it to the new shape is no fall. A function's text, to run in the page.
export const FALLING_SHAPE = `() => {
  const now = (${wellInPage})().slice(0, 15).join('');
  const cells = (now.match(/#/g) || []).length;
  if (!window.moldrake.inPlay || cells === 0 || cells > 4) {
    window.wellFirst = undefined;
    return false;
  }
  window.wellFirst ||= now;
  return now !== window.wellFirst;
}`;

export const waitForFallingShape = (page) =>
  page.waitForFunction(`(${FALLING_SHAPE})()`, null, { polling: 50 });

// From the menu, "play game" up to its first shape falling.
export async function playFromMenu(page) {
  await page.keyboard.press('Enter');
  await waitForFallingShape(page);
}

// The falling shape landed and scored: a cell in the well's bottom row, and the next shape come in
// at the top. (A shape drawn in the bottom row has not landed yet: a drop let go then falls its
// last step at the level's speed, and a game ended before that step scores nothing.) A function's
// text, to run in the page.
export const LANDED = `() => {
  const well = (${wellInPage})();
  return well[18].includes('#') && well.slice(0, 4).join('').includes('#');
}`;

export const waitForLanding = (page, timeout) =>
  page.waitForFunction(`(${LANDED})()`, null, { polling: 50, ...(timeout ? { timeout } : {}) });

// The table's title drawn (its outline, the panel colour inside it); runs in the page.
export function tableTitleShownInPage() {
  const context = window.moldrake.source.getContext('2d');
  // The palette's 0..63 levels of the pixel at (x, y).
  const at = (x, y) =>
    Array.from(context.getImageData(x, y, 1, 1).data.slice(0, 3)).map((c) => Math.round((c * 63) / 255)).join();
  return at(62, 28) === '31,63,31' && at(63, 29) === '16,0,4';
}

// The check above as window.tableTitleShown() in the page.
export const watchTable = (page) =>
  page.evaluate(`(() => { window.tableTitleShown = ${tableTitleShownInPage}; })()`);

// The table after the game's end: its title shows once the name's entry has begun (the page
// draws only when the program waits, and the entry is its first wait after the title).
export async function waitForTable(page) {
  await watchTable(page);
  await page.waitForFunction(() => tableTitleShown(), null, { polling: 50 });
}

// The name typed and entered, up to "press any key" under the table (the save comes after it).
export async function enterName(page, name) {
  await page.keyboard.type(name);
  await page.keyboard.press('Enter');
  await waitForKeyWait(page);
}

// The key that saves the table, and the menu back: it waits for a key once the table is gone (a
// wait on the key wait alone could see the table's own wait before the key is taken).
// How long a step that waits on the score store may take. A save or a read takes milliseconds;
// a store whose lock is never let go would otherwise hold the case through every default timeout
// in turn, then fail without saying why.
export const STORE_TIMEOUT = 20000;

// `step` (a promise that waits on the score store), or a failure naming `what` once
// STORE_TIMEOUT has passed without it.
export async function storeStep(what, step) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(
      `${what}: no answer within ${STORE_TIMEOUT / 1000} s (the score store's lock never let go?)`)),
    STORE_TIMEOUT);
  });
  step.catch(() => {}); // once late, its own end (the tab closed) is no news
  try {
    return await Promise.race([step, late]);
  } finally {
    clearTimeout(timer);
  }
}

export async function leaveTable(page) {
  await page.keyboard.press('Space');
  await storeStep('the save after the table', page.waitForFunction(
    () => window.moldrake.keyWait && !tableTitleShown(), null, { polling: 50, timeout: 0 }));
}

export const storedTable = (page) =>
  storeStep('the stored table', page.evaluate(() => window.moldrake.readScoreFile()));

// --- the run ------------------------------------------------------------------------------------

// Runs `cases` (name: async (env) => ...) of the test file `file` as node:test cases, the one the
// command line names or all. A case gets { browser, url, serveFolder }: Chromium, the built
// page's address, and another server of a folder (closed at the end). `needs` are the built
// page's files without which the file skips; `withoutBrowser` the cases that start neither.
export async function runCases(file, cases, { needs = ['moldrake.wasm'], withoutBrowser = [] } = {}) {
  const only = process.argv[2];
  if (only !== undefined && !cases[only]) {
    console.error(`usage: node ${file} [${Object.keys(cases).join('|')}]`);
    process.exit(2);
  }
  if (!root || !needs.every((name) => fs.existsSync(path.join(root, name)))) {
    console.log('skipped: the browser build is missing (emscripten could not be installed)');
    process.exit(SKIP);
  }
  if (!findChromium() || !modules || !fs.existsSync(path.join(modules, 'playwright-core'))) {
    console.log('skipped: Chromium or playwright-core is missing');
    process.exit(SKIP);
  }
  fs.mkdirSync(out, { recursive: true });

  const { serve } = await import(path.join(source, 'scripts', 'serve-web.mjs'));
  // The servers and the browser, started by the first case that needs them; every server closed
  // at the end even when a case failed half-way.
  const servers = [];
  const serveFolder = async (folder, options) => {
    const served = await serve(folder, options);
    servers.push(served.server);
    return served;
  };
  let served = null;
  let browser = null;
  after(async () => {
    if (browser) await browser.close();
    for (const server of servers) {
      server.closeAllConnections();
      server.close();
    }
  });
  for (const [name, run] of Object.entries(cases)) {
    if (only !== undefined && name !== only) continue;
    test(name, async () => {
      if (withoutBrowser.includes(name)) return run({});
      served ||= await serveFolder(root);
      if (!browser) {
        const { chromium } = await import(path.join(modules, 'playwright-core', 'index.mjs'));
        browser = await chromium.launch({ executablePath: findChromium(), args: ['--mute-audio'] });
      }
      return run({ browser, url: served.url, serveFolder });
    });
  }
}
