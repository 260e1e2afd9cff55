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

const STYLE = `
html.touch, html.touch * { touch-action: none; user-select: none; -webkit-user-select: none;
  -webkit-touch-callout: none; -webkit-tap-highlight-color: transparent; }
html.touch { --side: max(150px, calc((100vw - 133.34vh) / 2)); --cell: 62px; --gap: 10px; }
@supports (height: 100dvh) {
  html.touch { --side: max(150px, calc((100vw - 133.34dvh) / 2)); }
}
#touch { position: fixed; inset: 0; display: flex; justify-content: space-between;
  pointer-events: none; font-family: sans-serif; }
#touch .side { pointer-events: auto; display: flex; flex-direction: column; align-items: center;
  gap: calc(2 * var(--gap)); padding: var(--gap); box-sizing: border-box; }
#touch .row { display: flex; gap: var(--gap); }
#touch button { margin: 0; padding: 0; border: 1px solid #666; border-radius: 0.4em;
  background: #2a2a2a; color: #eee; font-size: 0.9em; min-width: calc(0.8 * var(--cell));
  height: calc(0.6 * var(--cell)); }
#touch button.big { width: calc(1.4 * var(--cell)); height: calc(1.4 * var(--cell));
  border-radius: 50%; font-size: 1.1em; }
#touch .pad { position: relative; width: calc(3 * var(--cell)); height: calc(3 * var(--cell));
  border-radius: 50%; background: #222; border: 1px solid #555; }
#touch .pad span { position: absolute; width: var(--cell); height: var(--cell); display: flex;
  align-items: center; justify-content: center; color: #ccc; font-size: 1.4em; }
#touch .held { background: #555 !important; color: #fff !important; }
#touch input { position: absolute; width: 1px; height: 1px; opacity: 0; border: 0; padding: 0;
  font-size: 16px; }
#touch #fullscreen { position: static; }
@media (orientation: portrait) {
  html.touch #stage { inset: 0 0 auto 0; height: calc(75vw + 1px); }
  #touch { padding-top: calc(75vw + 1px); }
  #touch .side { width: 50%; }
}
@media (orientation: landscape) {
  html.touch { --cell: min(calc((var(--side) - 2 * var(--gap)) / 3), 80px); }
  html.touch #stage { left: var(--side); right: var(--side); }
  #touch .side { width: var(--side); justify-content: center; }
}
`;

function element(tag, className, text) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text) e.textContent = text;
  return e;
}

// stage: the picture's box (it shrinks to make room); layout(): the picture fitted to it again;
// fullScreenButton: moved among the controls, off the picture.
export function listenToTouch({ layout, fullScreenButton }) {
  let shown = false;
  const panel = element('div');
  panel.id = 'touch';
  panel.hidden = true;

  // --- the keys, as the keyboard's ---------------------------------------------------------------
  const send = (type, { code, key }, repeat = false) =>
    window.dispatchEvent(new KeyboardEvent(type, { code, key, repeat, bubbles: true, cancelable: true }));
  const heldCount = new Map(); // code -> fingers holding it
  let repeating = null; // { key, timer }

  function stopRepeat() {
    if (repeating) clearTimeout(repeating.timer);
    repeating = null;
  }

  function press(key, repeats) {
    const n = heldCount.get(key.code) || 0;
    heldCount.set(key.code, n + 1);
    if (n > 0) return;
    send('keydown', key);
    if (!repeats) return;
    stopRepeat();
    const at = { key, timer: 0, next: performance.now() + REPEAT_DELAY_MILLIS };
    const tick = () => {
      send('keydown', key, true);
      at.next += REPEAT_PERIOD_MILLIS;
      at.timer = setTimeout(tick, Math.max(0, at.next - performance.now()));
    };
    at.timer = setTimeout(tick, REPEAT_DELAY_MILLIS);
    repeating = at;
  }

  function release(key) {
    const n = heldCount.get(key.code) || 0;
    if (n === 0) return;
    heldCount.set(key.code, n - 1);
    if (n > 1) return;
    if (repeating && repeating.key.code === key.code) stopRepeat();
    send('keyup', key);
  }

  // --- the fingers ---------------------------------------------------------------------------------
  const fingers = new Map(); // pointerId -> { key, shown (the element lit), repeats }

  function hold(id, key, lit, repeats) {
    const was = fingers.get(id);
    if (was && was.key === key) return;
    if (was) letGo(id);
    if (!key) return;
    fingers.set(id, { key, lit, repeats });
    lit.classList.add('held');
    press(key, repeats);
  }

  function letGo(id) {
    const was = fingers.get(id);
    if (!was) return;
    fingers.delete(id);
    if (![...fingers.values()].some((f) => f.lit === was.lit)) was.lit.classList.remove('held');
    release(was.key);
  }

  // The keyboard's keys all read as released when the page loses it (keys.js tells the program);
  // the fingers then hold nothing until they touch again.
  function forgetAll() {
    stopRepeat();
    fingers.forEach((f) => f.lit.classList.remove('held'));
    fingers.clear();
    heldCount.clear();
  }

  function control(target, onDown, onMove) {
    target.addEventListener('pointerdown', (event) => {
      event.preventDefault(); // no focus moved, no text selected
      target.setPointerCapture(event.pointerId);
      onDown(event);
    });
    if (onMove) target.addEventListener('pointermove', onMove);
    for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
      target.addEventListener(type, (event) => letGo(event.pointerId));
    }
  }

  function button(name, label, className) {
    const b = element('button', className, label);
    b.type = 'button';
    b.dataset.touch = name;
    b.tabIndex = -1;
    const key = BUTTONS[name];
    control(b, (event) => hold(event.pointerId, key, b, !!key.repeats));
    return b;
  }

  // The pad: the direction a finger points from its centre, the axis it is further along; a
  // finger sliding round it moves from one arrow to the next.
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
      letGo(event.pointerId);
      return;
    }
    hold(event.pointerId, ARROWS[direction], arrowCells[direction], true);
  };
  control(pad, padHold, (event) => {
    if (fingers.has(event.pointerId) || padDirection(event)) padHold(event);
  });

  // --- the system keyboard -------------------------------------------------------------------------
  // The field takes what the system keyboard types and gives it on as keys. A key the keyboard
  // names (a hardware key, or one the system keyboard sends as a key event) goes to the program
  // as any key does and is prevented, so it never reaches the field twice.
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
      send('keydown', { code, key: event.key });
      send('keyup', { code, key: event.key });
    }
  });
  const typeField = () => {
    const text = field.value;
    field.value = '';
    for (const character of text) {
      send('keydown', { code: '', key: character });
      send('keyup', { code: '', key: character });
    }
  };
  field.addEventListener('input', (event) => {
    if (!event.isComposing) typeField();
  });
  field.addEventListener('compositionend', typeField);
  field.addEventListener('blur', () => keyboardButton.classList.remove('held'));
  field.addEventListener('focus', () => keyboardButton.classList.add('held'));

  const keyboardButton = element('button', '', '⌨');
  keyboardButton.type = 'button';
  keyboardButton.dataset.touch = 'keyboard';
  keyboardButton.tabIndex = -1;
  keyboardButton.setAttribute('aria-label', 'Keyboard');
  keyboardButton.addEventListener('pointerdown', (event) => event.preventDefault());
  // The system keyboard comes up only for a focus given within the tap itself.
  keyboardButton.addEventListener('click', () => {
    if (document.activeElement === field) field.blur();
    else field.focus({ preventScroll: true });
  });

  // --- the two sides -------------------------------------------------------------------------------
  const left = element('div', 'side');
  const small = element('div', 'row');
  small.append(button('esc', 'Esc'), button('f1', 'F1'), button('f2', 'F2'));
  left.append(small, pad);
  const right = element('div', 'side');
  const typing = element('div', 'row');
  typing.append(keyboardButton, button('enter', 'Enter'));
  const big = element('div', 'row');
  big.append(button('turn', 'Turn', 'big'), button('drop', 'Drop', 'big'));
  right.append(typing, big, field);
  panel.append(left, right);
  for (const type of ['contextmenu', 'selectstart', 'dblclick']) {
    panel.addEventListener(type, (event) => event.preventDefault());
  }

  function show() {
    if (shown) return;
    shown = true;
    const style = element('style');
    style.textContent = STYLE;
    document.head.append(style);
    document.documentElement.classList.add('touch');
    if (fullScreenButton) right.append(fullScreenButton);
    panel.hidden = false;
    layout();
  }

  document.body.append(panel);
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
  window.addEventListener('blur', forgetAll);
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) forgetAll();
  });
  return { get shown() { return shown; } };
}
