// While the page is hidden, or asks whether it may be left, the program's clock stands still and
// the sound is held; once it is back the game goes on from the same moment. During a game the
// page asks before it is left (Ctrl+R and Ctrl+W are keys a player may hit by mistake: Ctrl drops
// the shape fast).
import { AWAY_ASKING, AWAY_HIDDEN } from './contract.js';

// program() is the running program's module, or null; onChange() ends the program's wait.
export function listenForAway({ program, audio, start, inPlay, onChange }) {
  let reasons = 0;

  function set(reason, on) {
    const before = reasons;
    reasons = on ? reasons | reason : reasons & ~reason;
    if (reasons === before) return;
    const module = program();
    if (module) module._moldrake_away(reasons);
    if (audio.context && start.started) {
      (reasons ? audio.context.suspend() : audio.context.resume()).catch(() => {});
    }
    onChange();
  }

  document.addEventListener('visibilitychange', () => set(AWAY_HIDDEN, document.hidden));
  window.addEventListener('beforeunload', (event) => {
    if (!inPlay()) return;
    event.preventDefault();
    event.returnValue = '';
    // The question holds the page until it is answered; a page that stays goes on after it.
    set(AWAY_ASKING, true);
    setTimeout(() => set(AWAY_ASKING, false), 0);
  });
}
