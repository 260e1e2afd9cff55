// The controls on the screen of a touch device: shown from the first touch (a device is known by
// what it does, not by what it calls itself), beside the picture and never over it. They are the
// keys of a game controller, as the desktop's controller gives them: the pad is the arrows (a
// held arrow repeats as the PC's typematic, only the one pushed last), Turn is Up, Drop is a held
// Shift, then Enter, Esc, F1 and F2, which never repeat. Every push is a key event on the window,
// so it reaches the program as the keyboard's keys do (keys.js). Names are typed on the system's
// keyboard, brought up by a text field whose characters become keys.
import { REPEAT_DELAY_MICROS, REPEAT_PERIOD_MICROS } from './contract.js';

// The PC typematic's delay before the first repeat and its period, as the program's own devices
// repeat a held arrow.
const REPEAT_DELAY_MILLIS = REPEAT_DELAY_MICROS / 1000;
const REPEAT_PERIOD_MILLIS = REPEAT_PERIOD_MICROS / 1000;
// Nearer the pad's centre than this share of its half-width, a finger points nowhere.
const PAD_DEAD_ZONE = 0.25;

const ARROWS = {
  up: { code: 'ArrowUp', key: 'ArrowUp' },
  down: { code: 'ArrowDown', key: 'ArrowDown' },
  left: { code: 'ArrowLeft', key: 'ArrowLeft' },
  right: { code: 'ArrowRight', key: 'ArrowRight' },
};
const BUTTONS = {
  turn: { code: 'ArrowUp', key: 'ArrowUp', repeats: true },
  drop: { code: 'ShiftLeft', key: 'Shift' },
  enter: { code: 'Enter', key: 'Enter' },
  esc: { code: 'Escape', key: 'Escape' },
  f1: { code: 'F1', key: 'F1' },
  f2: { code: 'F2', key: 'F2' },
};
// What the system keyboard may send without a code; the program knows these keys by their code.
const CODE_BY_KEY = { Enter: 'Enter', Backspace: 'Backspace', Escape: 'Escape', Tab: 'Tab' };

function element(tag, className, text) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text) e.textContent = text;
  return e;
}

// A key event on the window, as the keyboard gives it.
const sendKey = (type, { code, key }, repeat = false) =>
  window.dispatchEvent(new KeyboardEvent(type, { code, key, repeat, bubbles: true, cancelable: true }));

// The keys the controls hold, as the keyboard's: a key held by several fingers is pressed by the
// first and released by the last; a repeating key repeats until let go or another one repeats.
function heldKeys() {
  const heldCount = new Map(); // code -> fingers holding it
  let repeating = null; // { key, timer, next }

  function stopRepeat() {
    if (repeating) clearTimeout(repeating.timer);
    repeating = null;
  }

  function repeat(key) {
    stopRepeat();
    const at = { key, timer: 0, next: performance.now() + REPEAT_DELAY_MILLIS };
    const tick = () => {
      sendKey('keydown', key, true);
      at.next += REPEAT_PERIOD_MILLIS;
      at.timer = setTimeout(tick, Math.max(0, at.next - performance.now()));
    };
    at.timer = setTimeout(tick, REPEAT_DELAY_MILLIS);
    repeating = at;
  }

  return {
    press(key, repeats) {
      const n = heldCount.get(key.code) || 0;
      heldCount.set(key.code, n + 1);
      if (n > 0) return;
      sendKey('keydown', key);
      if (repeats) repeat(key);
    },
    release(key) {
      const n = heldCount.get(key.code) || 0;
      if (n === 0) return;
      heldCount.set(key.code, n - 1);
      if (n > 1) return;
      if (repeating && repeating.key.code === key.code) stopRepeat();
      sendKey('keyup', key);
    },
    forgetAll() {
      stopRepeat();
      heldCount.clear();
    },
  };
}

// The fingers on the controls: each holds one key and lights the element it holds it by.
function fingersOn(keys) {
  const fingers = new Map(); // pointerId -> { key, lit (the element lit), repeats }

  function letGo(id) {
    const was = fingers.get(id);
    if (!was) return;
    fingers.delete(id);
    if (![...fingers.values()].some((f) => f.lit === was.lit)) was.lit.classList.remove('held');
    keys.release(was.key);
  }

  return {
    has: (id) => fingers.has(id),
    letGo,
    // A finger that slides onto another key lets the one it held go.
    hold(id, key, lit, repeats) {
      const was = fingers.get(id);
      if (was && was.key === key) return;
      if (was) letGo(id);
      if (!key) return;
      fingers.set(id, { key, lit, repeats });
      lit.classList.add('held');
      keys.press(key, repeats);
    },
    // The keyboard's keys all read as released when the page loses it (keys.js tells the
    // program); the fingers then hold nothing until they touch again.
    forgetAll() {
      keys.forgetAll();
      fingers.forEach((f) => f.lit.classList.remove('held'));
      fingers.clear();
    },
  };
}

// `target` held by the fingers that touch it: onDown(event) when one touches, onMove(event) as
// it moves; let go when it lifts or leaves.
function control(target, fingers, onDown, onMove) {
  target.addEventListener('pointerdown', (event) => {
    event.preventDefault(); // no focus moved, no text selected
    target.setPointerCapture(event.pointerId);
    onDown(event);
  });
  if (onMove) target.addEventListener('pointermove', onMove);
  for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
    target.addEventListener(type, (event) => fingers.letGo(event.pointerId));
  }
}

function keyButton(fingers, name, label, className) {
  const b = element('button', className, label);
  b.type = 'button';
  b.dataset.touch = name;
  b.tabIndex = -1;
  const key = BUTTONS[name];
  control(b, fingers, (event) => fingers.hold(event.pointerId, key, b, !!key.repeats));
  return b;
}

// The pad: the direction a finger points from its centre, the axis it is further along; a
// finger sliding round it moves from one arrow to the next.
function arrowPad(fingers) {
  const pad = element('div', 'pad');
  pad.dataset.touch = 'pad';
  const arrowCells = {};
  for (const [name, glyph, col, row] of [
    ['up', '▲', 1, 0],
    ['left', '◀', 0, 1],
    ['right', '▶', 2, 1],
    ['down', '▼', 1, 2],
  ]) {
    const cell = element('span', '', glyph);
    cell.style.left = `calc(${col} * var(--cell))`;
    cell.style.top = `calc(${row} * var(--cell))`;
    arrowCells[name] = cell;
    pad.append(cell);
  }
  function padDirection(event) {
    const r = pad.getBoundingClientRect();
    const dx = (event.clientX - (r.left + r.width / 2)) / (r.width / 2);
    const dy = (event.clientY - (r.top + r.height / 2)) / (r.height / 2);
    if (Math.max(Math.abs(dx), Math.abs(dy)) < PAD_DEAD_ZONE) return null;
    if (Math.abs(dx) >= Math.abs(dy)) return dx < 0 ? 'left' : 'right';
    return dy < 0 ? 'up' : 'down';
  }
  const padHold = (event) => {
    const direction = padDirection(event);
    if (!direction) {
      fingers.letGo(event.pointerId);
      return;
    }
    fingers.hold(event.pointerId, ARROWS[direction], arrowCells[direction], true);
  };
  control(pad, fingers, padHold, (event) => {
    if (fingers.has(event.pointerId) || padDirection(event)) padHold(event);
  });
  return pad;
}

// The system keyboard's field: what the system keyboard types into it is given on as keys. A key
// the keyboard names (a hardware key, or one the system keyboard sends as a key event) goes to the
// program as any key does and is prevented, so it never reaches the field twice.
function typingField() {
  const field = element('input');
  field.type = 'text';
  field.dataset.touch = 'field';
  for (const [name, value] of [
    ['autocomplete', 'off'],
    ['autocorrect', 'off'],
    ['autocapitalize', 'off'],
    ['spellcheck', 'false'],
    ['enterkeyhint', 'done'],
    ['aria-label', 'Type'],
  ]) {
    field.setAttribute(name, value);
  }
  field.addEventListener('keydown', (event) => {
    const code = CODE_BY_KEY[event.key];
    if (!event.code && code) {
      event.stopPropagation();
      event.preventDefault();
      sendKey('keydown', { code, key: event.key });
      sendKey('keyup', { code, key: event.key });
    }
  });
  const typeField = () => {
    const text = field.value;
    field.value = '';
    for (const character of text) {
      sendKey('keydown', { code: '', key: character });
      sendKey('keyup', { code: '', key: character });
    }
  };
  field.addEventListener('input', (event) => {
    if (!event.isComposing) typeField();
  });
  field.addEventListener('compositionend', typeField);
  return field;
}

// The button that brings the system keyboard up (the field focused) and puts it away, lit while
// it is up.
function keyboardButton(field) {
  const button = element('button', '', '⌨');
  button.type = 'button';
  button.dataset.touch = 'keyboard';
  button.tabIndex = -1;
  button.setAttribute('aria-label', 'Keyboard');
  button.addEventListener('pointerdown', (event) => event.preventDefault());
  // The system keyboard comes up only for a focus given within the tap itself.
  button.addEventListener('click', () => {
    if (document.activeElement === field) field.blur();
    else field.focus({ preventScroll: true });
  });
  field.addEventListener('blur', () => button.classList.remove('held'));
  field.addEventListener('focus', () => button.classList.add('held'));
  return button;
}

// The panel of controls, hidden: Esc, F1, F2 and the pad on the left; the system keyboard,
// Enter, Turn and Drop on the right (`typing`, the keyboard's and Enter's row, where the
// full-screen button joins them). Esc, which ends a game, is on the other side from Enter.
function controlPanel(fingers) {
  const panel = element('div');
  panel.id = 'touch';
  panel.hidden = true;
  const button = (...args) => keyButton(fingers, ...args);
  const field = typingField();
  const left = element('div', 'side');
  const small = element('div', 'row');
  small.append(button('esc', 'Esc'), button('f1', 'F1'), button('f2', 'F2'));
  left.append(small, arrowPad(fingers));
  const right = element('div', 'side');
  const typing = element('div', 'row');
  typing.append(keyboardButton(field), button('enter', 'Enter'));
  const big = element('div', 'row');
  big.append(button('turn', 'Turn', 'big'), button('drop', 'Drop', 'big'));
  right.append(typing, big, field);
  panel.append(left, right);
  for (const type of ['contextmenu', 'selectstart', 'dblclick']) {
    panel.addEventListener(type, (event) => event.preventDefault());
  }
  return { panel, typing };
}

// layout(): the picture fitted again to its box (which shrinks to make room for the controls);
// fullScreenButton: moved among the controls, off the picture; game: the element the panel goes
// into (the one full screen takes). The controls' look is the page's stylesheet's (index.html),
// for html.touch and #touch.
export function listenToTouch({ layout, fullScreenButton, game }) {
  let shown = false;
  const fingers = fingersOn(heldKeys());
  const { panel, typing } = controlPanel(fingers);

  function show() {
    if (shown) return;
    shown = true;
    document.documentElement.classList.add('touch');
    if (fullScreenButton) typing.append(fullScreenButton);
    panel.hidden = false;
    layout();
  }

  game.append(panel);
  window.addEventListener(
    'pointerdown',
    (event) => {
      if (event.pointerType === 'touch') show();
    },
    { capture: true },
  );
  // The picture itself takes no gesture of the browser's either (no double-tap zoom, no scroll).
  document.addEventListener('dblclick', (event) => shown && event.preventDefault());
  document.addEventListener('contextmenu', (event) => shown && event.preventDefault());
  window.addEventListener('blur', fingers.forgetAll);
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) fingers.forgetAll();
  });
  return { get shown() { return shown; } };
}
