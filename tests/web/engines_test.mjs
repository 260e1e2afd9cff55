// What a player meets, in each of the three engines (engines.mjs: Chromium, Firefox, WebKit),
// one case a run, with its own browser, profile and server port, so cases run side by side:
//   MOLDRAKE_WEB_ENGINE=chromium|firefox|webkit node engines_test.mjs CASE
// Each case serves its own copy of the built page whose head first records the page's errors
// (uncaught, rejected, console.error) into window.pageErrors, and any script the case adds there
// (the same in every engine: WebDriver has no script run before a page's own). Environment as
// harness.mjs says; a run exits 77 (skipped) where the build, the engine or its client is missing.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import test, { after } from 'node:test';
import { launch, missing, ENGINES } from './engines.mjs';
import {
  FALLING_SHAPE,
  LANDED,
  expect,
  lowScoreFile,
  out,
  pitches,
  readWav,
  root,
  runSim,
  sim,
  simFolder,
  source,
  tableRows,
  tableTitleShownInPage,
  testing,
} from './harness.mjs';
import { readPng } from './png.mjs';
import { targetSizes } from './layout_checks.mjs';
import { TOUCH_CHECKS } from './touch-geometry.mjs';

const SKIP = 77;
const modules = process.env.MOLDRAKE_WEB_MODULES;
const DESKTOP = { width: 1280, height: 800 };
const PHONE_PORTRAIT = { width: 390, height: 844 };
const PHONE_LANDSCAPE = { width: 844, height: 390 };

// --- the site -----------------------------------------------------------------------------------

// Recorded from the page's first script on, in every engine alike.
const ERROR_RECORDER = `
window.pageErrors = [];
window.addEventListener('error', (e) => {
  window.pageErrors.push(e.message || \`\${e.target && (e.target.src || e.target.href)} failed to load\`);
}, true);
window.addEventListener('unhandledrejection', (e) => {
  window.pageErrors.push(\`unhandled rejection: \${e.reason && e.reason.message || e.reason}\`);
});
const consoleError = console.error;
console.error = (...args) => {
  window.pageErrors.push(args.map(String).join(' '));
  consoleError.apply(console, args);
};
`;

// A copy of the built page with `script` run first in its head, served on a free port: its
// address and the server's stop (which the end of the run does too).
const servers = [];
async function serveSite(scratch, script = '') {
  const folder = path.join(scratch, 'site');
  fs.cpSync(root, folder, { recursive: true });
  const index = path.join(folder, 'index.html');
  for (const copy of ['.br', '.gz']) fs.rmSync(index + copy, { force: true });
  const html = fs.readFileSync(index, 'utf8');
  fs.writeFileSync(index, html.replace('<head>', `<head>\n<script>${ERROR_RECORDER}${script}</script>`));
  const { serve } = await import(path.join(source, 'scripts', 'serve-web.mjs'));
  const { server, url } = await serve(folder);
  servers.push(server);
  const stop = () => new Promise((resolve) => {
    server.closeAllConnections();
    server.close(() => resolve());
  });
  return { url, stop };
}

// --- the page's states --------------------------------------------------------------------------

const programMade = () => window.moldrake && window.moldrake.module !== null;

// The page opened with its test switch, its program made.
async function openPage(engine, url, viewport = DESKTOP) {
  const tab = await engine.open(testing(url), { viewport });
  await tab.waitFor(programMade, null, { what: 'the program' });
  return tab;
}

async function leaveStartPage(tab) {
  await tab.waitFor(() => window.moldrake.frames > 0, null, { what: 'the first frame' });
  await tab.press('Enter');
  await tab.waitFor(() => window.moldrake.started, null, { what: 'the start' });
}

const waitForKeyWait = (tab, what) => tab.waitFor(() => window.moldrake.keyWait, null, { what });

async function toMenu(tab) {
  await leaveStartPage(tab);
  await waitForKeyWait(tab, 'the menu');
}

// The low table stored, a game played by keys from the menu to a landing (the drop held), ended
// with Esc, the name entered into the table and saved: the stored table.
async function playToTable(tab, name) {
  await tab.evaluate((table) => window.moldrake.writeScoreFile(table), Array.from(lowScoreFile()));
  await tab.reload();
  await tab.waitFor(programMade, null, { what: 'the program after the reload' });
  await toMenu(tab);
  await tab.press('Enter');
  await tab.waitFor(FALLING_SHAPE, null, { what: 'a shape falling' });
  // Held once the shape falls (a modifier held when a shape starts counts as released). Only
  // the landing is waited for, never timed: the case is the game's way to the table.
  await tab.down('Shift');
  await tab.waitFor(LANDED, null, { what: 'a shape landed' });
  await tab.up('Shift');
  await tab.press('Escape');
  await tab.waitFor(tableTitleShownInPage, null, { what: 'the table after Esc' });
  await tab.type(name);
  await tab.press('Enter');
  await waitForKeyWait(tab, '"press any key" under the table');
  await tab.press('Space');
  await tab.waitFor(`() => window.moldrake.keyWait && !(${tableTitleShownInPage})()`, null,
    { what: 'the menu after the table' });
  return readTable(tab);
}

const readTable = async (tab) => {
  const bytes = await tab.evaluate(() => window.moldrake.readScoreFile());
  return bytes && Uint8Array.from(bytes);
};

// Waits until the page's 320x200 frame equals `expected` (RGB), handed to the page once.
async function expectFrame(tab, expected, what, timeout = 20000) {
  await tab.evaluate((base64) => {
    window.expectedFrame = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
  }, Buffer.from(expected).toString('base64'));
  const differing = () => {
    const c = window.moldrake.source;
    const rgba = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const want = window.expectedFrame;
    let n = 0;
    for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
      if (rgba[i] !== want[j] || rgba[i + 1] !== want[j + 1] || rgba[i + 2] !== want[j + 2]) ++n;
    }
    return n;
  };
  try {
    await tab.waitFor(`() => (${differing})() === 0`, null, { timeout, what });
  } catch (error) {
    throw new Error(`${what}: ${await tab.evaluate(differing)} pixels differ from the runner's frame`);
  }
}

const rectangleOf = (tab, selector) =>
  tab.evaluate((s) => {
    const r = document.querySelector(s).getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
  }, selector);
const show = (r) => `${r.left},${r.top}..${r.right},${r.bottom}`;

// The runner's tape of the start-up, the menu and a few seconds of play with a move, and what its
// replay printed.
function runnerTape() {
  const dir = simFolder('tape-');
  fs.writeFileSync(path.join(dir, 'run.sim'), 'wait 8\nkey Enter\nwait 2\nkey Left\nwait 2\n');
  execFileSync(sim, ['--record', 'runner.mdr', 'run.sim'], { cwd: dir });
  const stdout = execFileSync(sim, ['--replay', 'runner.mdr'], { cwd: dir, encoding: 'utf8' });
  const printed = (name) => (stdout.match(new RegExp(`^${name}: (.*)$`, 'm')) || [])[1];
  return { bytes: fs.readFileSync(path.join(dir, 'runner.mdr')), frames: Number(printed('frames')),
    digest: printed('frames digest') };
}

// --- the cases ----------------------------------------------------------------------------------

const cases = {
  // The page loads without an error and draws its first frame.
  async load({ engine, scratch }) {
    const { url } = await serveSite(scratch);
    const tab = await openPage(engine, url);
    await tab.waitFor(() => window.moldrake.firstFrameAt !== null, null, { what: 'the first frame' });
    const seen = await tab.evaluate(() => ({
      errors: window.pageErrors,
      load: performance.getEntriesByType('navigation')[0].loadEventStart,
      frame: window.moldrake.firstFrameAt,
    }));
    console.log(`${engine.name}: first frame ${seen.frame.toFixed(0)} ms after navigation, ` +
      `${(seen.frame - seen.load).toFixed(0)} ms after the load event`);
    expect(seen.errors.length === 0, `the page reported errors: ${seen.errors.join('; ')}`);
  },

  // The start page: the start-up picture in the 4:3 rectangle the canvas takes, its button on it;
  // the button starts the game, the canvas where the picture was.
  async 'start-page'({ engine, scratch }) {
    const { url } = await serveSite(scratch);
    for (const viewport of [DESKTOP, PHONE_PORTRAIT]) {
      const tab = await openPage(engine, url, viewport);
      const at = `${tab.viewport.width}x${tab.viewport.height}`;
      await tab.waitFor(() => {
        const img = document.querySelector('#title img');
        return img.complete && img.naturalWidth === 320;
      }, null, { what: 'the start picture' });
      const picture = await rectangleOf(tab, '#title img');
      const play = await rectangleOf(tab, '#play');
      const ratio = (picture.right - picture.left) / (picture.bottom - picture.top);
      expect(Math.abs(ratio - 4 / 3) < 0.01, `${at}: the picture is ${show(picture)}`);
      expect(play.left >= picture.left && play.right <= picture.right && play.top >= picture.top &&
        play.bottom <= picture.bottom, `${at}: the start button ${show(play)} is off the picture ${show(picture)}`);
      await tab.click('#play');
      await tab.waitFor(() => window.moldrake.started && window.moldrake.keyWait, null, { what: 'the menu' });
      const canvas = await rectangleOf(tab, '#screen');
      for (const side of ['left', 'top', 'right', 'bottom']) {
        expect(Math.abs(canvas[side] - picture[side]) <= 1,
          `${at}: the canvas ${show(canvas)} is not where the picture was ${show(picture)}`);
      }
      const errors = await tab.evaluate(() => window.pageErrors);
      expect(errors.length === 0, `${at}: the page reported errors: ${errors.join('; ')}`);
      await tab.close();
    }
  },

  // A game played by keys to the table; the name entered is the browser's to keep.
  async game({ engine, scratch }) {
    const { url } = await serveSite(scratch);
    const tab = await openPage(engine, url);
    const stored = await playToTable(tab, 'webtest');
    const first = stored && tableRows(stored)[0];
    expect(first && first.name === 'WEBTEST', `the table's first row is ${JSON.stringify(first)}, not the name entered`);
    expect(Number(first.score) > 0, `the game scored ${first.score}`);
  },

  // A score table kept in the browser's storage is there after a reload, and the scoreboard
  // draws it as the runner draws the same file.
  async reload({ engine, scratch }) {
    const { url } = await serveSite(scratch);
    const tab = await openPage(engine, url);
    const table = lowScoreFile();
    await tab.evaluate((bytes) => window.moldrake.writeScoreFile(bytes), Array.from(table));
    await tab.reload();
    await tab.waitFor(programMade, null, { what: 'the program after the reload' });
    await toMenu(tab);
    const again = await readTable(tab);
    const rows = (bytes) => JSON.stringify(tableRows(bytes));
    expect(again && rows(again) === rows(table), `the table after the reload: ${again && rows(again)}`);
    const script = 'wait 10\nkey Down\nkey Down\nkey Down\nkey Enter\nwait 2\nshot frame.png\n';
    const expected = readPng(path.join(runSim(script, { scores: again }).dir, 'frame.png')).rgb;
    for (const key of ['ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter']) await tab.press(key);
    await expectFrame(tab, expected, 'the scoreboard after the reload');
  },

  // After one visit the page plays with its server gone (the service worker keeps the build).
  async offline({ engine, scratch }) {
    const site = await serveSite(scratch);
    const tab = await openPage(engine, site.url);
    await tab.waitFor(async () => {
      if (!navigator.serviceWorker.controller) return false;
      const names = await caches.keys();
      return names.length === 1 && (await (await caches.open(names[0])).keys()).length > 0;
    }, null, { what: 'the build kept by the service worker' });
    await site.stop();
    await tab.reload();
    await tab.waitFor(programMade, null, { what: 'the program offline' });
    await toMenu(tab);
    await tab.press('Enter');
    await tab.waitFor(() => !window.moldrake.keyWait, null, { what: 'the game offline' });
    const frames = await tab.evaluate(() => window.moldrake.frames);
    await tab.waitFor((n) => window.moldrake.frames > n + 20, frames, { what: 'frames drawn offline' });
  },

  // A tape given by ?tape= is played to its end: the frames the runner's replay shows.
  async tape({ engine, scratch }) {
    const tape = runnerTape();
    const { url } = await serveSite(scratch);
    const address = `data:application/octet-stream;base64,${tape.bytes.toString('base64')}`;
    const tab = await engine.open(testing(`${url}?tape=${encodeURIComponent(address)}`), { viewport: DESKTOP });
    await tab.waitFor(() => window.moldrake && window.moldrake.tapes.replaying && window.moldrake.module !== null,
      null, { what: 'the replay' });
    if (!(await tab.evaluate(() => window.moldrake.started))) await tab.press('Enter');
    await tab.waitFor(() => window.moldrake.exitStatus !== null, null, { what: 'the replay\'s end' });
    const shown = await tab.evaluate(() => ({ status: window.moldrake.exitStatus, frames: window.moldrake.tapes.frames(),
      errors: window.moldrake.errorLines }));
    expect(shown.status === 0 && shown.errors.length === 0, `the replay ended ${JSON.stringify(shown)}`);
    expect(shown.frames.frames === tape.frames && shown.frames.digest === tape.digest,
      `the page showed ${shown.frames.frames} frames (${shown.frames.digest}), the runner ${tape.frames} (${tape.digest})`);
  },

  // The start-up tune is heard after the first key: what the sound graph plays holds the tune's
  // pitches as the runner's speaker plays them.
  async 'startup-tune'({ engine, scratch }) {
    const expected = pitches(readWav(path.join(runSim('wait 3\n', { wav: true }).dir, 'sound.wav')));
    // (The page never asks for the output's timestamp: Firefox 153's PulseAudio client may
    // deadlock on that query as the sound starts on a loaded machine, freezing the page.)
    const { url } = await serveSite(scratch);
    const tab = await openPage(engine, url);
    await tab.waitFor(() => window.moldrake.frames > 0, null, { what: 'the first frame' });
    await tab.evaluate(async () => {
      await window.moldrake.audio.ready;
      window.moldrake.startCapture();
      window.keyAt = null;
      window.runningAt = null;
      window.addEventListener('keydown', () => {
        window.keyAt ??= performance.now();
        window.keyAtSoundTime ??= window.moldrake.audio.context.currentTime;
      }, true);
      window.moldrake.audio.context.addEventListener('statechange', (event) => {
        if (event.target.state === 'running') window.runningAt ??= performance.now();
      });
    });
    await tab.press('Enter');
    // Three seconds of the sound graph's clock from the key (where sound is allowed from the load
    // on, the clock runs before it).
    await tab.waitFor(() => window.keyAtSoundTime !== undefined &&
      window.moldrake.audio.context.currentTime >= window.keyAtSoundTime + 3, null, { what: 'three seconds of sound' });
    const played = await tab.evaluate(() => window.moldrake.stopCapture());
    const heard = pitches(played);
    const { kind, late } = await tab.evaluate(() => ({ kind: window.moldrake.audio.kind,
      late: (window.runningAt ?? window.keyAt) - window.keyAt }));
    console.log(`${engine.name}: sound through ${kind} at ${played.rate} Hz, running ${late.toFixed(0)} ms after ` +
      `the key; pitches ${heard.pitches} (the runner's ${expected.pitches}); ${heard.sounding.toFixed(2)} s sounding`);
    expect(kind !== 'none', 'the page made no sound graph');
    expect(heard.sounding > expected.sounding * 0.5, `only ${heard.sounding.toFixed(2)} s of sound played ` +
      `(the sound graph ran ${late.toFixed(0)} ms after the key)`);
    expect(JSON.stringify(heard.pitches) === JSON.stringify(expected.pitches),
      `the page played pitches ${heard.pitches}, the runner ${expected.pitches} (semitones from A 440)`);
  },

  // Where the browser will not keep the site's storage for good (persist() answers false), the
  // page says once, beside the picture, that the best scores last only while the site is visited
  // or once it is on the Home Screen.
  async 'storage-notice'({ engine, scratch }) {
    // WebKitGTK has no navigator.storage at all (its page then never asks): the answer of a
    // browser that has one and refuses, as Safari in a tab does.
    const { url } = await serveSite(scratch, `
      if (!navigator.storage) Object.defineProperty(navigator, 'storage', { value: {} });
      navigator.storage.persist = () => Promise.resolve(false);
      navigator.storage.persisted = () => Promise.resolve(false);`);
    const tab = await openPage(engine, url);
    await playToTable(tab, 'notice');
    const notice = await tab.waitFor(() => {
      const screen = document.getElementById('screen').getBoundingClientRect();
      for (const element of document.querySelectorAll('body *')) {
        const r = element.getBoundingClientRect();
        if (element.children.length === 0 && /home screen/i.test(element.textContent) && r.width > 0 &&
          (r.right <= screen.left || r.left >= screen.right || r.bottom <= screen.top || r.top >= screen.bottom)) {
          return element.textContent;
        }
      }
      return false;
    }, null, { what: 'a notice beside the picture that speaks of the Home Screen', timeout: 20000 });
    console.log(`${engine.name}: the notice says "${notice}"`);
  },

  // The touch layout forced on (as the first touch turns it on) in both orientations of a phone:
  // every check of touch-geometry.mjs, and every target at least 44x44 CSS px, in the page.
  async 'touch-layout'({ engine, scratch }) {
    const { url } = await serveSite(scratch);
    for (const viewport of [PHONE_PORTRAIT, PHONE_LANDSCAPE]) {
      const tab = await openPage(engine, url, viewport);
      const at = `${tab.viewport.width}x${tab.viewport.height}`;
      await tab.evaluate(() => window.dispatchEvent(new PointerEvent('pointerdown', { pointerType: 'touch' })));
      await toMenu(tab);
      const problems = [];
      for (const check of TOUCH_CHECKS) problems.push(...(await tab.evaluate(check)));
      const { findings } = await tab.evaluate(targetSizes);
      for (const t of findings) problems.push(`${t.name} is ${t.width.toFixed(1)}x${t.height.toFixed(1)}, under 44x44`);
      expect(problems.length === 0, `${at}: ${problems.join('; ')}`);
      await tab.close();
    }
  },
};

// --- the run ------------------------------------------------------------------------------------

// The cases that listen to the page, given a sound output.
const LISTENING = ['startup-tune'];

const engineName = process.env.MOLDRAKE_WEB_ENGINE || 'chromium';
const caseName = process.argv[2];
if (!ENGINES.includes(engineName) || !cases[caseName]) {
  console.error(`usage: MOLDRAKE_WEB_ENGINE=${ENGINES.join('|')} node engines_test.mjs ${Object.keys(cases).join('|')}`);
  process.exit(2);
}
if (!root || !fs.existsSync(path.join(root, 'moldrake.wasm'))) {
  console.log('skipped: the browser build is missing (emscripten could not be installed)');
  process.exit(SKIP);
}
const why = missing(engineName, modules);
if (why) {
  console.log(`skipped: ${why}`);
  process.exit(SKIP);
}
fs.mkdirSync(out, { recursive: true });
const scratch = fs.mkdtempSync(path.join(out, `${engineName}-${caseName}-`));
let engine = null;
after(async () => {
  if (engine) await engine.close();
  for (const server of servers) {
    server.closeAllConnections();
    server.close();
  }
  fs.rmSync(scratch, { recursive: true, force: true });
});
test(`${engineName} ${caseName}`, async () => {
  engine = await launch(engineName, { modules, scratch, sound: LISTENING.includes(caseName) });
  await cases[caseName]({ engine, scratch });
});
