// One interface over the three browser engines the page is played in, each Debian's own browser
// driven by a client from npm (no browser is downloaded):
//   chromium  /usr/bin/chromium through playwright-core
//   firefox   /usr/bin/firefox-esr through puppeteer-core, over WebDriver BiDi
//   webkit    WebKitGTK's MiniBrowser through WebKitWebDriver and selenium-webdriver, on a virtual
//             X server of its own
// Firefox and WebKit play their sound, when a case asks for it, into a PulseAudio server of their
// own with a null sink (never the system's); Chromium mutes its output. Everything each engine starts (browser,
// driver, X server, sound server) is its alone, so cases run side by side, and is stopped by
// close() or, failing that, when the process exits.
//
//   const engine = await launch('firefox', { scratch });
//   const tab = await engine.open(url, { viewport: { width, height } });
//   await tab.evaluate(fn, arg); await tab.waitFor(fn, arg, { what, timeout });
//   await tab.press('Enter'); await tab.down('Shift'); await tab.up('Shift'); await tab.type('abc');
//   await tab.click('#play'); await tab.reload(); await tab.goto(url); await engine.close();
// tab.viewport is the page's size as the engine gave it (WebKit's MiniBrowser is no narrower than
// 447 CSS px). Keys are named as KeyboardEvent.key names them ('Enter', 'Escape', 'ArrowDown', 'F1', 'Shift',
// 'Space'). A function evaluated in the page is sent as its text: it sees only its argument
// (JSON), never the test's variables.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { setTimeout as pause } from 'node:timers/promises';

const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const WAIT_TIMEOUT = 90000;
const SESSION_TIMEOUT = 60000;
// How often a wait asks the page again.
const POLL_MS = 50;

function onPath(names) {
  for (const name of names) {
    for (const dir of (process.env.PATH || '').split(':')) {
      const candidate = path.join(dir, name);
      if (dir && fs.existsSync(candidate)) return candidate;
    }
  }
  return null;
}

// What each engine needs: its programs and its client module.
const NEEDS = {
  chromium: { programs: () => [onPath(['chromium', 'chromium-browser'])], module: 'playwright-core' },
  firefox: { programs: () => [onPath(['firefox-esr', 'firefox']), onPath(['pulseaudio'])], module: 'puppeteer-core' },
  webkit: {
    programs: () => [onPath(['WebKitWebDriver']), fs.existsSync(MINIBROWSER) ? MINIBROWSER : null,
      onPath(['Xvfb']), onPath(['pulseaudio'])],
    module: 'selenium-webdriver',
  },
};
export const ENGINES = Object.keys(NEEDS);

// Why `engine` cannot run here (a program or the client module missing), or null.
export function missing(engine, modules) {
  const needs = NEEDS[engine];
  if (!needs) return `no engine ${engine}`;
  if (needs.programs().includes(null)) return `${engine}: a program is not installed`;
  if (!modules || !fs.existsSync(path.join(modules, needs.module))) return `${engine}: no ${needs.module}`;
  return null;
}

// --- the processes an engine starts ---------------------------------------------------------------

// Every process started here, killed when the test process exits however it ends.
const started = new Set();
process.on('exit', () => {
  for (const child of started) child.kill('SIGKILL');
});

function startProcess(program, args, options) {
  const child = spawn(program, args, options);
  started.add(child);
  child.on('exit', () => started.delete(child));
  child.on('error', () => started.delete(child));
  return child;
}

async function stopProcess(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const gone = new Promise((resolve) => child.once('exit', resolve));
  child.kill('SIGTERM');
  const killed = await Promise.race([gone.then(() => true), pause(5000, false, { ref: false })]);
  if (!killed) child.kill('SIGKILL');
}

// `check` (in node) polled until it holds; fails with `what` after `timeout` ms or when `child`
// ends first.
async function until(check, what, { timeout = 30000, child } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    if (await check()) return;
    if (child && child.exitCode !== null) throw new Error(`${what}: the program ended (${child.exitCode})`);
    if (Date.now() > end) throw new Error(`timed out: ${what}`);
    await pause(POLL_MS);
  }
}

// A PulseAudio server with a null sink, its runtime folder and socket under `folder`.
async function startSoundServer(folder) {
  fs.mkdirSync(folder, { recursive: true });
  const socket = path.join(folder, 'native');
  const config = path.join(folder, 'default.pa');
  fs.writeFileSync(config, [
    'load-module module-null-sink sink_name=quiet',
    'set-default-sink quiet',
    `load-module module-native-protocol-unix socket=${socket} auth-anonymous=1`,
    '',
  ].join('\n'));
  const env = { ...process.env, HOME: folder, XDG_RUNTIME_DIR: folder, XDG_CONFIG_HOME: folder,
    PULSE_RUNTIME_PATH: folder, PULSE_STATE_PATH: folder };
  const child = startProcess('pulseaudio', ['-n', '-F', config, '--daemonize=no', '--exit-idle-time=-1',
    '--use-pid-file=no', '--realtime=no', '--high-priority=no', '--disable-shm=yes', '--log-target=stderr', '--log-level=error'], { env, stdio: ['ignore', 'ignore', 'inherit'] });
  await until(() => fs.existsSync(socket), 'the sound server', { child });
  return { address: `unix:${socket}`, stop: () => stopProcess(child) };
}

// The sound server of a case that plays sound; for any other, an address where none answers, so
// that the browser has no output (as a machine without sound) and never reaches the system's.
// Firefox 153's PulseAudio client may deadlock the page's thread when the sound starts on a
// loaded machine: only the cases that listen take that chance.
async function soundFor(wanted, scratch) {
  if (wanted) return startSoundServer(path.join(scratch, 'sound'));
  return { address: `unix:${path.join(scratch, 'no-sound-server')}`, stop: async () => {} };
}

// A virtual X server on a display it picks itself (-displayfd: no two cases take the same one).
async function startDisplay() {
  // -noreset: the server resets when its last client leaves, and a browser started during the
  // reset (the next tab's) cannot open the display.
  const child = startProcess('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1200x24', '-nolisten', 'tcp', '-noreset'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const display = await new Promise((resolve, reject) => {
    let text = '';
    child.stdio[3].on('data', (data) => {
      text += data;
      if (text.includes('\n')) resolve(`:${text.trim()}`);
    });
    child.on('exit', (code) => reject(new Error(`Xvfb ended (${code})`)));
  });
  return { display, stop: () => stopProcess(child) };
}

// A WebKitWebDriver on a free port: it is given port 0's pick of the moment, tried again when
// another took it first.
async function startWebKitDriver(env) {
  const net = await import('node:net');
  for (let attempt = 0; ; ++attempt) {
    const port = await new Promise((resolve) => {
      const probe = net.createServer().listen(0, '127.0.0.1', () => {
        const { port: free } = probe.address();
        probe.close(() => resolve(free));
      });
    });
    const child = startProcess('WebKitWebDriver', [`--port=${port}`, '--host=local'],
      { env, stdio: ['ignore', 'ignore', 'inherit'] });
    const url = `http://127.0.0.1:${port}`;
    try {
      await until(async () => {
        try {
          return (await fetch(`${url}/status`)).ok;
        } catch {
          return false;
        }
      }, 'WebKitWebDriver', { child, timeout: 20000 });
      return { url, stop: () => stopProcess(child) };
    } catch (error) {
      await stopProcess(child);
      if (attempt >= 3) throw error;
    }
  }
}

// --- the tab's common part ----------------------------------------------------------------------

// The waits every tab has, on its evaluate(): a condition polled in the page, a false answer or
// a page in the middle of loading (its scripts' context gone) counting alike as not yet.
function withWaits(tab) {
  // `fn` as the page's own function of one argument, whether given as a function or its text.
  const inPage = (fn) => new Function('arg', `return (${fn})(arg);`);
  const evaluate = tab.evaluate;
  tab.evaluate = (fn, arg) => evaluate(inPage(fn), arg === undefined ? null : arg);
  tab.waitFor = async (fn, arg, { timeout = WAIT_TIMEOUT, what = 'a condition in the page' } = {}) => {
    const end = Date.now() + timeout;
    let last = null;
    for (;;) {
      try {
        const value = await tab.evaluate(fn, arg);
        if (value) return value;
        last = null;
      } catch (error) {
        last = error;
      }
      if (Date.now() > end) {
        throw new Error(`timed out after ${timeout} ms waiting for ${what}${last ? ` (${last.message.split('\n')[0]})` : ''}`);
      }
      await pause(POLL_MS);
    }
  };
  tab.press = async (key) => {
    await tab.down(key);
    await tab.up(key);
  };
  return tab;
}

// --- chromium -----------------------------------------------------------------------------------

async function launchChromium({ modules }) {
  const { chromium } = await import(path.join(modules, 'playwright-core', 'index.mjs'));
  const browser = await chromium.launch({ executablePath: NEEDS.chromium.programs()[0], args: ['--mute-audio'] });
  return {
    name: 'chromium',
    async open(url, { viewport }) {
      const context = await browser.newContext({ viewport });
      context.setDefaultTimeout(WAIT_TIMEOUT);
      const page = await context.newPage();
      await page.goto(url);
      return withWaits({
        viewport,
        evaluate: (fn, arg) => page.evaluate(fn, arg),
        down: (key) => page.keyboard.down(key),
        up: (key) => page.keyboard.up(key),
        type: (text) => page.keyboard.type(text),
        click: (selector) => page.click(selector),
        reload: () => page.reload(),
        goto: (address) => page.goto(address),
        close: () => context.close(),
      });
    },
    close: () => browser.close(),
  };
}

// --- firefox ------------------------------------------------------------------------------------

// Puppeteer's names of the keys that are not their own character.
const PUPPETEER_KEYS = { Space: ' ' };

async function launchFirefox({ modules, scratch, sound: withSound }) {
  const { default: puppeteer } = await import(path.join(modules, 'puppeteer-core', 'lib', 'esm', 'puppeteer', 'puppeteer-core.js'));
  const sound = await soundFor(withSound, scratch);
  let browser;
  try {
    browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: NEEDS.firefox.programs()[0],
      headless: true,
      env: { ...process.env, PULSE_SERVER: sound.address, TMPDIR: scratch },
      protocolTimeout: WAIT_TIMEOUT,
      // Sound allowed from the load on, as where the player allowed the site sound: Firefox may
      // take seconds to open its output on a loaded machine, and the page waits for it only a
      // second after the key.
      extraPrefsFirefox: withSound ? { 'media.autoplay.default': 0, 'media.autoplay.blocking_policy': 0 } : {},
    });
  } catch (error) {
    await sound.stop();
    throw error;
  }
  const key = (name) => PUPPETEER_KEYS[name] || name;
  return {
    name: 'firefox',
    async open(url, { viewport }) {
      // A context of its own: the storage, workers and caches of no other tab.
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      page.setDefaultTimeout(WAIT_TIMEOUT);
      await page.setViewport(viewport);
      await page.goto(url);
      return withWaits({
        viewport,
        evaluate: (fn, arg) => page.evaluate(fn, arg),
        down: (name) => page.keyboard.down(key(name)),
        up: (name) => page.keyboard.up(key(name)),
        type: (text) => page.keyboard.type(text),
        click: (selector) => page.click(selector),
        reload: () => page.reload(),
        goto: (address) => page.goto(address),
        close: () => context.close(),
      });
    },
    async close() {
      await browser.close();
      await sound.stop();
    },
  };
}

// --- webkit -------------------------------------------------------------------------------------

async function launchWebKit({ modules, scratch, sound: withSound }) {
  const require = (await import('node:module')).createRequire(import.meta.url);
  const webdriver = require(path.join(modules, 'selenium-webdriver'));
  const { Builder, By, Capabilities, Key } = webdriver;
  const keys = { Enter: Key.ENTER, Escape: Key.ESCAPE, Shift: Key.SHIFT, Control: Key.CONTROL,
    ArrowUp: Key.ARROW_UP, ArrowDown: Key.ARROW_DOWN, ArrowLeft: Key.ARROW_LEFT, ArrowRight: Key.ARROW_RIGHT,
    Space: Key.SPACE, Backspace: Key.BACK_SPACE, Tab: Key.TAB, F1: Key.F1, F2: Key.F2 };
  const key = (name) => {
    if (keys[name]) return keys[name];
    if (name.length === 1) return name;
    throw new Error(`no WebDriver key for ${name}`);
  };
  const stops = [];
  const stopAll = async () => {
    for (const stop of stops.reverse()) await stop();
  };
  try {
    const sound = await soundFor(withSound, scratch);
    stops.push(sound.stop);
    const { display, stop: stopDisplay } = await startDisplay();
    stops.push(stopDisplay);
    // The browser's own folders (its caches, its data) in the scratch folder, not the home's.
    const home = path.join(scratch, 'home');
    fs.mkdirSync(home, { recursive: true });
    const env = { ...process.env, DISPLAY: display, PULSE_SERVER: sound.address, HOME: home,
      XDG_DATA_HOME: path.join(home, 'data'), XDG_CACHE_HOME: path.join(home, 'cache'),
      XDG_CONFIG_HOME: path.join(home, 'config'), XDG_RUNTIME_DIR: home, TMPDIR: scratch,
      MESA_SHADER_CACHE_DISABLE: 'true',
      // Skia's painting on the CPU: its GPU path over Xvfb's software GL now and then fails to
      // compile a shader of its own under load and takes the web process down.
      WEBKIT_SKIA_ENABLE_CPU_RENDERING: '1' };
    const capabilities = new Capabilities({
      browserName: 'MiniBrowser',
      'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] },
    });
    // Each tab has a driver of its own: a second session of one driver may meet the browser of
    // the first still closing ("already has an active automation session").
    let driver = null;
    let driverServer = null;
    const quit = async () => {
      if (driver) await driver.quit().catch(() => {});
      driver = null;
      if (driverServer) await driverServer.stop();
      driverServer = null;
    };
    stops.push(quit);
    return {
      name: 'webkit',
      async open(url, { viewport }) {
        if (driver) throw new Error('WebKit: one tab at a time');
        driverServer = await startWebKitDriver(env);
        driver = await new Builder().withCapabilities(capabilities).usingServer(driverServer.url).build();
        // A browser that never comes up (its display gone) leaves the session waiting for good.
        const session = driver.getSession();
        if (!(await Promise.race([session.then(() => true), pause(SESSION_TIMEOUT, false, { ref: false })]))) {
          driver = null;
          throw new Error(`WebKit: no browser session within ${SESSION_TIMEOUT / 1000} s`);
        }
        await driver.manage().setTimeouts({ script: WAIT_TIMEOUT, pageLoad: WAIT_TIMEOUT });
        const evaluate = (fn, arg) => driver.executeScript(`return (${fn})(arguments[0]);`, arg);
        // The window sized so that its page, not the window with its frame, is `viewport`.
        await driver.manage().window().setRect({ x: 0, y: 0, ...viewport });
        const inner = await evaluate(() => ({ width: window.innerWidth, height: window.innerHeight }));
        if (inner.width !== viewport.width || inner.height !== viewport.height) {
          await driver.manage().window().setRect({ width: 2 * viewport.width - inner.width,
            height: 2 * viewport.height - inner.height });
        }
        // MiniBrowser's window is no narrower than its toolbar (447 CSS px): the page's own size.
        const given = await evaluate(() => ({ width: window.innerWidth, height: window.innerHeight }));
        await driver.get(url);
        const act = (build) => build(driver.actions({ async: true })).perform();
        return withWaits({
          viewport: given,
          evaluate,
          down: (name) => act((a) => a.keyDown(key(name))),
          up: (name) => act((a) => a.keyUp(key(name))),
          type: (text) => act((a) => a.sendKeys(text)),
          click: async (selector) => (await driver.findElement(By.css(selector))).click(),
          reload: () => driver.navigate().refresh(),
          goto: (address) => driver.get(address),
          close: quit,
        });
      },
      close: stopAll,
    };
  } catch (error) {
    await stopAll();
    throw error;
  }
}

// --- the launch ---------------------------------------------------------------------------------

const LAUNCHERS = { chromium: launchChromium, firefox: launchFirefox, webkit: launchWebKit };

// `engine` started with its own processes; `modules` is the node_modules holding the clients,
// `scratch` a folder of this case's own (the sound server's socket, the browser's folders);
// `sound` gives Firefox and WebKit an output to play into.
export async function launch(engine, { modules, scratch, sound = false }) {
  fs.mkdirSync(scratch, { recursive: true });
  return LAUNCHERS[engine]({ modules, scratch, sound });
}
