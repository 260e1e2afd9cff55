// The page on a touch screen, in Debian's headless Chromium (playwright-core) emulating a phone
// and a tablet in both orientations, each case its own browser context; fingers are put down and
// lifted through the browser's own touch input (the DevTools protocol), several at once where a
// case needs it. What the controls make the game do is compared with the headless runner fed the
// same keys and seed. Its geometry (layout_checks.mjs: targets a finger hits, nothing on the
// picture, the safe area kept), full screen, the start page's help and what axe-core finds are
// checked here too. One case, or all:  node touch_test.mjs [CASE]
// Environment and skipping as harness.mjs says.
import path from 'node:path';
import { outOfSafeArea, overPicture, targetSizes } from './layout_checks.mjs';
import {
  expect,
  expectFrame,
  lowScoreFile,
  newContext,
  out,
  runCases,
  runSim,
  simFrame,
  storedTable,
  tableRows,
  waitForKeyWait,
  waitForLanding,
  waitForProgram,
  waitForTable,
  waitForFallingShape,
  wellInPage,
  withTable,
} from './harness.mjs';

const SEED = 7;

const DEVICES = {
  'phone-portrait': { width: 390, height: 844, scale: 3 },
  'phone-landscape': { width: 844, height: 390, scale: 3 },
  'tablet-portrait': { width: 820, height: 1180, scale: 2 },
  'tablet-landscape': { width: 1180, height: 820, scale: 2 },
  // The shortest of them: a phone's landscape less the browser's bars (an iPhone 14's).
  'short-landscape': { width: 750, height: 340, scale: 3 },
  'tall-portrait': { width: 412, height: 839, scale: 2.625 }, // a Pixel 7's
};

// How long the page may take to draw the runner's frame.
const FRAME_TIMEOUT = 10000;

// --- the browser and its fingers ------------------------------------------------------------------

// A new context emulating `device` (a touch screen unless `touch` is false), with `script` run
// before the page's own and the screen's safe area inset by `insets` (a notch, a home indicator).
async function openTouchPage(browser, url, device, { touch = true, script = null, insets = null } = {}) {
  const { width, height, scale } = DEVICES[device];
  const context = await newContext(browser, {
    viewport: { width, height },
    deviceScaleFactor: scale,
    isMobile: touch,
    hasTouch: touch,
  }, 60000);
  if (script) await context.addInitScript(script);
  const page = await context.newPage();
  if (insets) {
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: { top: 0, left: 0, right: 0, bottom: 0, ...insets } });
  }
  page.on('pageerror', (error) => console.log(`page error: ${error.message}`));
  await page.goto(`${url}?test&seed=${SEED}`);
  await waitForProgram(page);
  return page;
}

// Fingers on the screen, each by its own id, through the browser's touch input: a finger put
// down is sent with every finger held, one lifted alone, so the others stay held.
async function fingersOn(page) {
  const cdp = await page.context().newCDPSession(page);
  const down = new Map();
  const send = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
  const held = () => [...down].map(([id, at]) => ({ id, ...at }));
  const hands = {
    async down(id, at) {
      down.set(id, at);
      await send('touchStart', held());
    },
    async move(id, at) {
      down.set(id, at);
      await send('touchMove', held());
    },
    async up(id) {
      const at = down.get(id);
      down.delete(id);
      await send('touchEnd', [{ id, ...at }]);
    },
    // Down and up sent together, so that a busy machine cannot hold the finger down long
    // enough for a key's repeat.
    async tap(at, id = 9) {
      down.set(id, at);
      const pressed = send('touchStart', held());
      down.delete(id);
      await Promise.all([pressed, send('touchEnd', [{ id, ...at }])]);
    },
  };
  return hands;
}

// Where to touch a control: its centre, or for the pad a point towards one arrow.
async function spot(page, name, direction = null) {
  return page.evaluate(([name, direction]) => {
    const r = document.querySelector(`[data-touch="${name}"]`).getBoundingClientRect();
    const [dx, dy] = { up: [0, -1], down: [0, 1], left: [-1, 0], right: [1, 0] }[direction] || [0, 0];
    return { x: r.left + r.width / 2 + (dx * r.width) / 3, y: r.top + r.height / 2 + (dy * r.height) / 3 };
  }, [name, direction]);
}

// Starts the page with a tap on the picture; the controls show from that touch.
async function startByTouch(page, hands) {
  await page.waitForFunction(() => window.moldrake.frames > 0);
  const hidden = await page.evaluate(() => document.getElementById('touch').hidden);
  expect(hidden, 'the controls showed before any touch');
  const box = await page.evaluate(() => {
    const r = document.getElementById('stage').getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  });
  await hands.tap(box);
  await page.waitForFunction(() => window.moldrake.started && !document.getElementById('touch').hidden);
}

// The picture and every control as boxes, and the screen.
const layoutOf = (page) =>
  page.evaluate(() => {
    const box = (e) => {
      const r = e.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
    };
    return {
      picture: box(document.getElementById('screen')),
      controls: [...document.querySelectorAll('#touch button, #touch .pad')].map((e) => ({
        name: e.dataset.touch || e.id,
        ...box(e),
      })),
      screen: { width: window.innerWidth, height: window.innerHeight },
    };
  });

// The picture's place: never under a control, on the screen; portrait at the full width,
// landscape as tall as the screen (a tablet keeps room at the sides for the controls).
async function checkLayout(page, device) {
  const { picture, controls, screen } = await layoutOf(page);
  const heightShare = picture.height / screen.height;
  const areaShare = (picture.width * picture.height) / (screen.width * screen.height);
  console.log(`${device}: the picture ${picture.width.toFixed(1)}x${picture.height.toFixed(1)} at ` +
    `${picture.left.toFixed(1)},${picture.top.toFixed(1)} of ${screen.width}x${screen.height}: ` +
    `${(100 * picture.width / screen.width).toFixed(1)}% of the width, ` +
    `${(100 * heightShare).toFixed(1)}% of the height, ${(100 * areaShare).toFixed(1)}% of the area`);
  for (const c of controls) {
    const overlaps = c.left < picture.right - 0.5 && c.right > picture.left + 0.5 &&
      c.top < picture.bottom - 0.5 && c.bottom > picture.top + 0.5;
    expect(!overlaps, `${device}: the control ${c.name} covers the picture (${JSON.stringify(c)})`);
    expect(c.left >= 0 && c.top >= 0 && c.right <= screen.width + 0.5 && c.bottom <= screen.height + 0.5,
      `${device}: the control ${c.name} is off the screen (${JSON.stringify(c)})`);
  }
  if (device.endsWith('portrait')) {
    expect(Math.abs(picture.width - screen.width) < 1 && controls.every((c) => c.top >= picture.bottom - 0.5),
      `${device}: the picture is not above the controls at the full width (${JSON.stringify(picture)})`);
  } else if (device.startsWith('phone')) {
    expect(Math.abs(picture.height - screen.height) < 1,
      `${device}: the picture is not as tall as the screen (${JSON.stringify(picture)})`);
  } else {
    expect(heightShare >= 0.8, `${device}: the picture takes only ${(100 * heightShare).toFixed(1)}% of the height`);
  }
}

// The time from a finger's touch on the pad to the frame the program drew for it, and to the
// browser's next painting of the page after that frame, in ms of the page's clock.
async function timedTap(page, hands, at) {
  await page.evaluate(() => {
    const hooks = window.moldrake;
    const before = JSON.stringify(Array.from(hooks.source.getContext('2d').getImageData(0, 0, 320, 200).data));
    hooks.tapTimes = null;
    let touched = null;
    window.addEventListener('pointerdown', (event) => { touched = event.timeStamp; }, { capture: true, once: true });
    hooks.onFrame = () => {
      const now = performance.now();
      const frame = JSON.stringify(Array.from(hooks.source.getContext('2d').getImageData(0, 0, 320, 200).data));
      if (touched === null || frame === before) return;
      hooks.onFrame = null;
      requestAnimationFrame(() => { hooks.tapTimes = { drawn: now - touched, painted: performance.now() - touched }; });
    };
  });
  await hands.tap(at);
  await page.waitForFunction(() => window.moldrake.tapTimes !== null);
  return page.evaluate(() => window.moldrake.tapTimes);
}

// --- the cases ------------------------------------------------------------------------------------

const MENU_WAIT = 'wait 10\n';

// The desktop's held arrow: its first repeat after 500 ms, then one each 91.743 ms (the PC's
// typematic).
const TYPEMATIC_DELAY_MS = 500;
const TYPEMATIC_PERIOD_MS = 91.743;

// Every key event the window gets from now on, as "down CODE", "down CODE*" (a repeat) or
// "up CODE", in window.keyEvents.
const recordKeys = (page) =>
  page.evaluate(() => {
    if (!window.keyEvents) {
      for (const type of ['keydown', 'keyup']) {
        window.addEventListener(type, (e) =>
          window.keyEvents.push(`${type.slice(3)} ${e.code}${e.repeat ? '*' : ''}`), { capture: true });
      }
    }
    window.keyEvents = [];
  });
const keyEvents = (page) => page.evaluate(() => window.keyEvents.slice());

// A whole session by touch alone: start, the menu's highlight, a game (moved, turned, dropped
// fast while moving, two fingers at once), the name typed through the system keyboard's field,
// and the table; the menu and the well as the runner shows them for the same keys and seed.
async function play({ browser, url }, device) {
  const page = await openTouchPage(browser, url, device);
  await withTable(page, lowScoreFile());
  const hands = await fingersOn(page);
  await startByTouch(page, hands);
  await checkLayout(page, device);
  await waitForKeyWait(page);

  // The highlight: down twice (the first timed), up once.
  const times = await timedTap(page, hands, await spot(page, 'pad', 'down'));
  console.log(`${device}: a tap on Down to the highlight's frame ${times.drawn.toFixed(1)} ms, ` +
    `to the page painted after it ${times.painted.toFixed(1)} ms`);
  await hands.tap(await spot(page, 'pad', 'down'));
  await hands.tap(await spot(page, 'pad', 'up'));
  await expectFrame(page, simFrame(`${MENU_WAIT}key Down\nkey Down\nkey Up\nwait 1\n`, { seed: SEED }),
    `${device}: the menu's highlight`, FRAME_TIMEOUT);
  await hands.tap(await spot(page, 'pad', 'up'));
  await hands.tap(await spot(page, 'enter'));

  await page.evaluate(() => {
    window.keysSent = [];
    window.addEventListener('keydown', (e) => window.keysSent.push(e.code + (e.repeat ? '*' : '')));
  });
  // The game: the first shape in the well, then left twice, a turn, and the drop held by one
  // finger while another moves it right.
  await page.waitForFunction(`(${wellInPage})().join('').includes('#')`, null, { polling: 50 });
  await hands.tap(await spot(page, 'pad', 'left'));
  await hands.tap(await spot(page, 'pad', 'left'));
  await hands.tap(await spot(page, 'turn'));
  await hands.down(1, await spot(page, 'drop'));
  await hands.tap(await spot(page, 'pad', 'right'), 2);
  await waitForLanding(page);
  await hands.up(1);
  const { output } = runSim(`${MENU_WAIT}key Enter\nwait 1.5\nkey Left\nkey Left\nkey Up\nhold LeftShift\n` +
    'key Right\nwait 1.5\nwell\nrelease LeftShift\n', { seed: SEED });
  const bottom = (rows) => rows.slice(13).join('\n');
  const expected = bottom(output.trim().split('\n'));
  const shown = bottom(await page.evaluate(`(${wellInPage})()`));
  const sent = await page.evaluate(() => window.keysSent.join(' '));
  expect(shown === expected,
    `${device}: the well's bottom rows are\n${shown}\nnot the runner's\n${expected}\nafter the keys ${sent}`);

  // The end, then the name through the text field that brings up the system keyboard.
  await hands.tap(await spot(page, 'esc'));
  await waitForTable(page);
  await hands.tap(await spot(page, 'keyboard'));
  await page.waitForFunction(() => document.activeElement && document.activeElement.dataset.touch === 'field');
  // What a system keyboard gives: text into the field, without key events.
  await page.keyboard.insertText('touch');
  await hands.tap(await spot(page, 'enter'));
  await waitForKeyWait(page); // "press any key" under the table; then the table is saved
  await hands.tap(await spot(page, 'enter'));
  await page.waitForFunction(() => window.moldrake.keyWait && tableTitleShown() === false, null, { polling: 50 });
  const stored = await storedTable(page);
  const name = tableRows(stored)[0].name;
  expect(name === 'TOUCH', `${device}: the table's first row is "${name}", not the name typed`);
  // The table from the menu, as the runner draws the same file (opened anew, as the runner
  // starts: the screen around the table keeps what the game left).
  await page.reload();
  await waitForProgram(page);
  await startByTouch(page, hands);
  await waitForKeyWait(page);
  for (let i = 0; i < 3; ++i) await hands.tap(await spot(page, 'pad', 'down'));
  await hands.tap(await spot(page, 'enter'));
  const table = simFrame(`${MENU_WAIT}key Down\nkey Down\nkey Down\nkey Enter\nwait 2\n`,
    { scores: stored, seed: SEED });
  await expectFrame(page, table, `${device}: the table`, 20000);
  await page.screenshot({ path: path.join(out, `touch-${device}.png`) });
  await page.context().close();
}

// --- the page's geometry, full screen, help and accessibility -------------------------------------

// The layouts a finger meets: a phone and a tablet both ways, and the shortest landscape.
const LAYOUTS = ['phone-portrait', 'phone-landscape', 'tablet-portrait', 'tablet-landscape', 'short-landscape'];

const sizes = (targets) => targets.map((t) => `${t.name} ${t.width.toFixed(1)}x${t.height.toFixed(1)}`).join(', ');

// layout_checks.mjs's findings on the page as it is now, each a failure naming `where`; the
// targets measured. The start page is a desktop's until the first touch: its links may lie on
// the picture's edge (`picture` false), never under a finger's size.
async function expectGeometry(page, where, { picture = true } = {}) {
  const { targets, findings } = await page.evaluate(targetSizes);
  console.log(`${where}: ${sizes(targets)}`);
  expect(findings.length === 0, `${where}: targets smaller than 44x44 CSS px: ${sizes(findings)}`);
  const over = await page.evaluate(overPicture);
  expect(!picture || over.findings.length === 0,
    `${where}: on the picture ${JSON.stringify(over.picture)}: ${JSON.stringify(over.findings)}`);
  const safe = await page.evaluate(outOfSafeArea);
  expect(safe.findings.length === 0,
    `${where}: out of the safe area ${JSON.stringify(safe.safe)}: ${JSON.stringify(safe.findings)}`);
  return targets;
}

// The centre of the element `selector` selects.
const centreOf = (page, selector) =>
  page.evaluate((selector) => {
    const r = document.querySelector(selector).getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  }, selector);

// The controls a finger cannot reach: those whose centre the page's hit test gives to another
// element (hidden, or under something else).
const unreachable = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll('#touch button, #touch .pad')].filter((e) => {
      const r = e.getBoundingClientRect();
      const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      return !hit || !e.contains(hit);
    }).map((e) => e.dataset.touch || e.id));

// What the page does without element full screen (an iPhone's), as an init script makes it.
const NO_FULL_SCREEN = {
  'not enabled': () => Object.defineProperty(Document.prototype, 'fullscreenEnabled', { get: () => false }),
  'no call': () => { delete Element.prototype.requestFullscreen; },
};

// The paragraphs of help the start page shows, in order: id and font size (CSS px).
const helpShown = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll('#title p[id$="-help"]')]
      .filter((p) => p.getClientRects().length > 0)
      .map((p) => ({ id: p.id, size: parseFloat(getComputedStyle(p).fontSize) })));

// What axe-core (from the tests' node_modules) finds on the page as it is now: its serious and
// critical violations, the page's landmarks and heading, and the text whose contrast it could
// not decide.
async function axeFindings(page) {
  await page.addScriptTag({ path: path.join(process.env.MOLDRAKE_WEB_MODULES, 'axe-core', 'axe.min.js') });
  const result = await page.evaluate(() => window.axe.run(document));
  const named = (rules) => rules.map((r) => `${r.id} (${r.impact}): ${r.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  return [
    ...named(result.violations.filter((r) => ['serious', 'critical'].includes(r.impact) ||
      ['region', 'landmark-one-main', 'page-has-heading-one', 'heading-order'].includes(r.id))),
    // (A glyph alone, the pad's arrows, is an icon: its contrast is not for axe to decide.)
    ...result.incomplete.filter((r) => r.id === 'color-contrast').flatMap((r) => r.nodes)
      .filter((n) => !n.any.some((check) => check.data && check.data.messageKey === 'nonBmp'))
      .map((n) => `contrast undecided: ${n.target.join(' ')}: ${n.any.map((check) => check.message).join('; ')}`),
  ];
}

const cases = {
  'play-phone-portrait': (env) => play(env, 'phone-portrait'),
  'play-phone-landscape': (env) => play(env, 'phone-landscape'),
  'play-tablet-portrait': (env) => play(env, 'tablet-portrait'),
  'play-tablet-landscape': (env) => play(env, 'tablet-landscape'),

  // Every control and link a finger uses is at least 44x44 CSS px, on the start page and in play,
  // on every layout; none is on the picture or out of the safe area; Esc (which ends a game) is
  // at least a target's width from Enter.
  async targets({ browser, url }) {
    for (const device of LAYOUTS) {
      const page = await openTouchPage(browser, url, device);
      await page.waitForFunction(() => window.moldrake.frames > 0);
      // The tape's link as a game's end shows it.
      await page.evaluate(() => Object.assign(document.getElementById('tape-download'), { hidden: false, href: '#' }));
      const before = await expectGeometry(page, `${device}, the start page`, { picture: false });
      for (const name of ['play', 'tapes-link', 'tape-download', 'Play a tape']) {
        expect(before.some((t) => t.name === name), `${device}: no ${name} measured: ${sizes(before)}`);
      }
      await page.evaluate(() => { document.getElementById('tape-download').hidden = true; });
      await startByTouch(page, await fingersOn(page));
      await waitForKeyWait(page);
      const targets = await expectGeometry(page, `${device}, in play`);
      const [esc, enter] = ['esc', 'enter'].map((name) => targets.find((t) => t.name === name));
      const apart = Math.max(esc.left - (enter.left + enter.width), enter.left - (esc.left + esc.width),
        esc.top - (enter.top + enter.height), enter.top - (esc.top + esc.height));
      expect(apart >= 44, `${device}: Esc is ${apart.toFixed(1)} px from Enter`);
      await page.context().close();
    }
  },

  // Portrait: the controls along the bottom, the picture above them at the full width (on a
  // Pixel 7, at least the 34.7% of the height it had with the controls under it at the top).
  async portrait({ browser, url }) {
    for (const device of ['phone-portrait', 'tall-portrait']) {
      const page = await openTouchPage(browser, url, device);
      await startByTouch(page, await fingersOn(page));
      await waitForKeyWait(page);
      const { picture, controls, screen } = await layoutOf(page);
      const top = Math.min(...controls.map((c) => c.top));
      const bottom = Math.max(...controls.map((c) => c.bottom));
      expect(bottom >= screen.height - 25, `${device}: the controls end at y ${bottom.toFixed(1)} of ${screen.height}`);
      expect(top >= picture.bottom - 0.5 && top >= screen.height / 2,
        `${device}: the controls start at y ${top.toFixed(1)}, the picture ends at ${picture.bottom.toFixed(1)}`);
      const share = picture.height / screen.height;
      expect(picture.width >= screen.width - 1 && (device !== 'tall-portrait' || share >= 0.347),
        `${device}: the picture is ${picture.width.toFixed(1)}x${picture.height.toFixed(1)}, ${(100 * share).toFixed(1)}% of the height`);
      await page.context().close();
    }
  },

  // A notched phone: the page covers the screen (viewport-fit=cover) and keeps its controls, the
  // full-screen button and the links out of the notch and off the home indicator, both ways.
  async 'safe-area'({ browser, url }) {
    for (const [device, insets] of [
      ['phone-landscape', { left: 47, right: 47, bottom: 21 }],
      ['phone-portrait', { top: 47, bottom: 34 }],
    ]) {
      const page = await openTouchPage(browser, url, device, { insets });
      await page.waitForFunction(() => window.moldrake.frames > 0);
      const viewport = await page.getAttribute('meta[name="viewport"]', 'content');
      expect(/viewport-fit=cover/.test(viewport), `the viewport is "${viewport}"`);
      await expectGeometry(page, `${device} with ${JSON.stringify(insets)}, the start page`, { picture: false });
      await startByTouch(page, await fingersOn(page));
      await waitForKeyWait(page);
      await expectGeometry(page, `${device} with ${JSON.stringify(insets)}, in play`);
      await page.context().close();
    }
  },

  // Full screen on a phone, both ways: the button takes the game with its controls, which stay
  // where a finger reaches them; a game started, ended by Esc, and full screen left by the button.
  async 'full-screen'({ browser, url }) {
    for (const device of ['phone-portrait', 'phone-landscape']) {
      const page = await openTouchPage(browser, url, device);
      const hands = await fingersOn(page);
      await startByTouch(page, hands);
      await waitForKeyWait(page);
      await hands.tap(await centreOf(page, '#fullscreen'));
      await page.waitForFunction(() => document.fullscreenElement !== null);
      const holds = await page.evaluate(() => ['stage', 'touch', 'fullscreen'].filter((id) =>
        !document.fullscreenElement.contains(document.getElementById(id))));
      expect(holds.length === 0, `${device}: full screen leaves out ${holds.join(', ')}`);
      expect((await unreachable(page)).length === 0, `${device}: in full screen out of reach: ${await unreachable(page)}`);
      await expectGeometry(page, `${device}, full screen`);
      await hands.tap(await spot(page, 'enter'));
      await waitForFallingShape(page);
      await hands.tap(await spot(page, 'esc'));
      await page.waitForFunction(() => !window.moldrake.inPlay);
      expect(await page.evaluate(() => document.fullscreenElement !== null), `${device}: Esc left full screen`);
      await hands.tap(await centreOf(page, '#fullscreen'));
      await page.waitForFunction(() => document.fullscreenElement === null);
      expect((await unreachable(page)).length === 0, `${device}: after full screen out of reach: ${await unreachable(page)}`);
      await page.context().close();
    }
  },

  // Where the browser gives no element full screen, the button is not shown, on the start page
  // or among the controls.
  async 'no-full-screen'({ browser, url }) {
    for (const [what, script] of Object.entries(NO_FULL_SCREEN)) {
      const page = await openTouchPage(browser, url, 'phone-portrait', { script });
      await page.waitForFunction(() => window.moldrake.frames > 0);
      expect(await page.isHidden('#fullscreen'), `${what}: the start page shows the full-screen button`);
      await startByTouch(page, await fingersOn(page));
      expect(await page.isHidden('#fullscreen'), `${what}: the controls show the full-screen button`);
      await page.context().close();
    }
  },

  // The start page of a touch screen leads with the touch help, in letters of 16 px at least; a
  // desktop's gives the keys.
  async 'start-help'({ browser, url }) {
    for (const [device, touch, first] of [
      ['phone-portrait', true, 'touch-help'],
      ['short-landscape', true, 'touch-help'],
      ['tablet-landscape', false, 'key-help'],
    ]) {
      const page = await openTouchPage(browser, url, device, { touch });
      await page.waitForFunction(() => window.moldrake.frames > 0);
      const help = await helpShown(page);
      expect(help.length > 0 && help[0].id === first && (!touch || help[0].size >= 16),
        `${device}${touch ? '' : ' with a mouse'}: the help shown is ${JSON.stringify(help)}`);
      await page.context().close();
    }
  },

  // axe-core finds nothing serious or critical, and the page has its landmark and heading, with
  // every text's contrast decided: on a desktop's start page, a phone's, and among the controls.
  async accessibility({ browser, url }) {
    for (const [device, touch] of [['tablet-landscape', false], ['phone-portrait', true]]) {
      const page = await openTouchPage(browser, url, device, { touch });
      await page.waitForFunction(() => window.moldrake.frames > 0 && document.querySelector('#title img').complete);
      const start = await axeFindings(page);
      expect(start.length === 0, `${device}, the start page:\n${start.join('\n')}`);
      if (touch) {
        await startByTouch(page, await fingersOn(page));
        await waitForKeyWait(page);
        const play = await axeFindings(page);
        expect(play.length === 0, `${device}, in play:\n${play.join('\n')}`);
      }
      await page.context().close();
    }
  },

  // A pad arrow held repeats as a held key, and stops when the finger lifts: the highlight ends
  // where the runner's does for as many Downs as the page sent. The repeat waits as the desktop's
  // held arrow does, so a long tap moves one cell.
  async repeat({ browser, url }) {
    const page = await openTouchPage(browser, url, 'phone-portrait');
    const hands = await fingersOn(page);
    await startByTouch(page, hands);
    await waitForKeyWait(page);
    await page.evaluate(() => {
      window.downs = { first: 0, repeats: 0, at: [] };
      window.addEventListener('keydown', (e) => {
        if (e.code !== 'ArrowDown') return;
        window.downs[e.repeat ? 'repeats' : 'first'] += 1;
        window.downs.at.push(performance.now());
      });
    });
    await hands.down(1, await spot(page, 'pad', 'down'));
    await page.waitForFunction(() => window.downs.repeats >= 2);
    await hands.up(1);
    const downs = await page.evaluate(() => window.downs);
    expect(downs.first === 1, `one push sent ${downs.first} first presses`);
    // A repeat may come late on a busy machine, never early (1 ms for the clocks' rounding).
    for (let i = 1; i < downs.at.length; ++i) {
      const after = downs.at[i] - downs.at[0];
      const due = TYPEMATIC_DELAY_MS + (i - 1) * TYPEMATIC_PERIOD_MS;
      expect(after >= due - 1, `repeat ${i} came ${after.toFixed(1)} ms after the push, before ${due.toFixed(1)}`);
    }
    const keys = 'key Down\n'.repeat(downs.first + downs.repeats);
    await expectFrame(page, simFrame(`${MENU_WAIT}${keys}wait 1\n`, { seed: SEED }),
      `the highlight after ${downs.repeats} repeats`, FRAME_TIMEOUT);
    const after = await page.evaluate(() => window.downs.repeats);
    expect(after === downs.repeats, `the arrow went on repeating after the finger lifted (${after})`);
    await page.context().close();
  },

  // A key held by two fingers is pressed once and let go by the last of them; a held arrow stops
  // repeating once the page loses the keyboard (an overlay, another window), as the keyboard's keys
  // read released then; a hardware key typed while the text field has the focus reaches the
  // program once.
  async 'held-keys'({ browser, url }) {
    const page = await openTouchPage(browser, url, 'phone-portrait');
    const hands = await fingersOn(page);
    await startByTouch(page, hands);
    await waitForKeyWait(page);
    await recordKeys(page);
    const turn = await spot(page, 'turn');
    await hands.down(1, turn);
    await hands.down(2, { x: turn.x + 5, y: turn.y + 5 });
    await hands.up(1);
    const oneLifted = (await keyEvents(page)).filter((e) => !e.endsWith('*'));
    expect(oneLifted.join() === 'down ArrowUp', `two fingers on Turn, one lifted: ${oneLifted.join(', ')}`);
    await hands.up(2);
    await page.waitForFunction(() => window.keyEvents.includes('up ArrowUp'));
    const bothLifted = (await keyEvents(page)).filter((e) => !e.endsWith('*'));
    expect(bothLifted.join() === 'down ArrowUp,up ArrowUp', `both lifted: ${bothLifted.join(', ')}`);

    await recordKeys(page);
    await hands.down(1, await spot(page, 'pad', 'right'));
    await page.waitForFunction(() => window.keyEvents.includes('down ArrowRight*'));
    const blurredAt = await page.evaluate(() => {
      window.dispatchEvent(new Event('blur'));
      window.keysAtBlur = window.keyEvents.length;
      return performance.now();
    });
    // Long enough for several repeats of a key still held (the repeat itself is what is waited on).
    const quiet = blurredAt + TYPEMATIC_DELAY_MS + 4 * TYPEMATIC_PERIOD_MS;
    await page.waitForFunction((until) => performance.now() > until, quiet, { polling: 50 });
    const afterBlur = await page.evaluate(() => window.keyEvents.slice(window.keysAtBlur));
    expect(afterBlur.length === 0, `keys sent after the page lost the keyboard: ${afterBlur.join(', ')}`);
    await hands.up(1);

    await hands.tap(await spot(page, 'keyboard'));
    await page.waitForFunction(() => document.activeElement && document.activeElement.dataset.touch === 'field');
    await recordKeys(page);
    for (const key of ['Backspace', 'KeyA']) await page.keyboard.press(key);
    await page.waitForFunction(() => window.keyEvents.includes('up KeyA'));
    const typed = (await keyEvents(page)).join(', ');
    expect(typed === 'down Backspace, up Backspace, down KeyA, up KeyA', `hardware keys in the field: ${typed}`);
    await page.context().close();
  },

  // No double-tap zoom, scroll, text selection or long-press menu, on the picture or the controls.
  async gestures({ browser, url }) {
    const page = await openTouchPage(browser, url, 'phone-portrait');
    const hands = await fingersOn(page);
    await startByTouch(page, hands);
    await waitForKeyWait(page);
    const picture = await page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    });
    for (const at of [picture, await spot(page, 'drop'), await spot(page, 'f2'), { x: 195, y: 800 }]) {
      await hands.tap(at);
      await hands.tap(at);
    }
    // A swipe up across the controls, and one across the picture.
    for (const [from, to] of [[{ x: 100, y: 800 }, { x: 100, y: 400 }], [picture, { x: picture.x, y: 10 }]]) {
      await hands.down(1, from);
      for (let i = 1; i <= 5; ++i) {
        await hands.move(1, { x: from.x + ((to.x - from.x) * i) / 5, y: from.y + ((to.y - from.y) * i) / 5 });
      }
      await hands.up(1);
    }
    const seen = await page.evaluate(() => {
      const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
      document.querySelector('[data-touch="drop"]').dispatchEvent(menu);
      const onPicture = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
      document.getElementById('screen').dispatchEvent(onPicture);
      const style = getComputedStyle(document.querySelector('[data-touch="pad"]'));
      return {
        scale: window.visualViewport.scale,
        offset: [window.visualViewport.offsetLeft, window.visualViewport.offsetTop, window.scrollX, window.scrollY],
        selected: String(window.getSelection()),
        menuPrevented: menu.defaultPrevented && onPicture.defaultPrevented,
        touchAction: style.touchAction,
        userSelect: style.userSelect || style.webkitUserSelect,
      };
    });
    expect(seen.scale === 1, `the page zoomed to ${seen.scale}`);
    expect(seen.offset.every((v) => v === 0), `the page scrolled: ${seen.offset}`);
    expect(seen.selected === '', `text was selected: "${seen.selected}"`);
    expect(seen.menuPrevented, 'a long press would open the browser\'s menu');
    expect(seen.touchAction === 'none' && seen.userSelect === 'none', JSON.stringify(seen));
    await page.context().close();
  },

  // Touch is known by a touch: a phone started by a click or a key shows no controls, nor does a
  // desktop; the first touch then shows them.
  async 'decided-by-touch'({ browser, url }) {
    for (const [device, touch] of [['phone-portrait', true], ['tablet-landscape', false]]) {
      const page = await openTouchPage(browser, url, device, { touch });
      await page.waitForFunction(() => window.moldrake.frames > 0);
      await page.mouse.click(100, 100);
      await page.waitForFunction(() => window.moldrake.started);
      await page.keyboard.press('ArrowDown');
      await waitForKeyWait(page);
      const hidden = await page.evaluate(() => document.getElementById('touch').hidden &&
        !document.documentElement.classList.contains('touch'));
      expect(hidden, `${device}: the controls showed without a touch`);
      if (touch) {
        await (await fingersOn(page)).tap({ x: 100, y: 100 });
        await page.waitForFunction(() => !document.getElementById('touch').hidden);
      }
      await page.context().close();
    }
  },
};

// --- the run --------------------------------------------------------------------------------------

await runCases('touch_test.mjs', cases);
