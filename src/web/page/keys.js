// The keyboard: every key event goes to the program, which answers whether the browser's own
// action is to be prevented (only for the keys the game takes) and whether it toggles full screen.
// Before the start a key starts; after the program has ended the page's own keys work again.
import {
  ANSWER_PREVENT,
  ANSWER_TOGGLE_FULL_SCREEN,
  KEY_ALT,
  KEY_CTRL,
  KEY_FIELD_BYTES,
  KEY_META,
  KEY_REPEAT,
} from './contract.js';

const encoder = new TextEncoder();

// program() is the running program's module, or null; onKeyGiven() ends the program's wait.
export function listenToKeys({ program, start, onKeyGiven, toggleFullScreen }) {
  function onKey(event, down) {
    if (!start.started) {
      if (down && program() !== null) {
        event.preventDefault();
        start.start();
      }
      return;
    }
    const module = program();
    if (module === null) return;
    const flags =
      (event.altKey ? KEY_ALT : 0) |
      (event.ctrlKey ? KEY_CTRL : 0) |
      (event.metaKey ? KEY_META : 0) |
      (event.repeat ? KEY_REPEAT : 0);
    // The code and the key, as UTF-8 with their NULs, into the program's two fields.
    const fields = module._moldrake_key_text();
    [event.code || '', event.key || ''].forEach((value, i) => {
      const at = fields + KEY_FIELD_BYTES * i;
      const bytes = encoder.encode(value).subarray(0, KEY_FIELD_BYTES - 1);
      module.HEAPU8.set(bytes, at);
      module.HEAPU8[at + bytes.length] = 0;
    });
    const answer = module._moldrake_key(down ? 1 : 0, flags);
    if (answer & ANSWER_PREVENT) event.preventDefault();
    if (answer & ANSWER_TOGGLE_FULL_SCREEN) toggleFullScreen();
    onKeyGiven();
  }

  // Key releases while another window has the keyboard never reach the page.
  function loseKeyboard() {
    const module = program();
    if (module) {
      module._moldrake_blur();
      onKeyGiven();
    }
  }

  window.addEventListener('keydown', (event) => onKey(event, true));
  window.addEventListener('keyup', (event) => onKey(event, false));
  window.addEventListener('blur', loseKeyboard);
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) loseKeyboard();
  });
}
