// The page's tapes: every session is recorded (by the program, into its memory files); after a
// game "Download the tape" gives it as a file. A tape dropped on the page, chosen with the file
// button, or named by `?tape=URL` is played back in place of the game, at its recorded pace with
// its sound; Esc leaves it.
import { REPLAY_TAPE, SESSION_TAPE, SESSION_TAPE_SO_FAR } from './contract.js';

const TAPE_TYPE = 'application/octet-stream';

// The NUL-terminated text at `pointer` in the program's memory.
function textAt(module, pointer) {
  let end = pointer;
  while (module.HEAPU8[end] !== 0) ++end;
  return new TextDecoder().decode(module.HEAPU8.subarray(pointer, end));
}

// program() is the running program's module, or null; restart() starts a new program; showError(line) puts a line under the screen;
// onOffer(shown) hears whenever the tape is offered or taken away.
export function createTapes({ program, download, chooser, restart, showError, onOffer = () => {} }) {
  let queued = null; // a tape's bytes for the next program to play back
  let replaying = false; // the running program plays a tape back
  let ended = null; // the last program's session tape and frames, once it has ended
  let url = null;
  let fetchError = null; // why the tape `?tape=URL` names could not be fetched
  const offer = (shown) => {
    download.hidden = !shown;
    onOffer(shown);
  };

  const tapes = {
    get replaying() {
      return replaying;
    },

    // Before the program's main: the tape to play back in its memory files.
    mount(module) {
      replaying = queued !== null;
      ended = null;
      if (replaying) module.FS.writeFile(REPLAY_TAPE, queued);
      queued = null;
      offer(false);
      if (fetchError) showError(fetchError);
      fetchError = null;
    },

    // The program asks at its start whether it plays a tape back.
    tapeToReplay: () => replaying,

    // Plays these bytes back, in place of whatever runs now.
    play(bytes) {
      queued = new Uint8Array(bytes);
      restart();
    },

    // A game was played and is over: its tape may be taken.
    gameOver() {
      if (!replaying) offer(true);
    },

    // The program ended (its module is still there): what it recorded is kept.
    ended(module) {
      const frames = tapes.frames(module);
      let bytes = null;
      if (!replaying) {
        try {
          bytes = module.FS.readFile(SESSION_TAPE);
        } catch (e) {
          bytes = null;
        }
      }
      ended = { bytes, frames };
      offer(bytes !== null);
    },

    // The session's tape as it stands, or null.
    bytesNow() {
      if (ended) return ended.bytes;
      const module = program();
      if (!module || replaying || module._moldrake_tape_so_far() === 0) return null;
      return module.FS.readFile(SESSION_TAPE_SO_FAR);
    },

    // The frames shown so far (or by the program that ended), counted and digested as a replay of
    // the tape in the headless runner prints them.
    frames(module = program()) {
      if (!module) return ended ? ended.frames : null;
      return {
        frames: module._moldrake_frames_shown(),
        digest: textAt(module, module._moldrake_frames_digest()),
      };
    },
  };

  // The link's address is made as it is followed, so the tape holds everything up to that moment.
  download.addEventListener('click', () => {
    const bytes = tapes.bytesNow();
    if (url) URL.revokeObjectURL(url);
    url = bytes ? URL.createObjectURL(new Blob([bytes], { type: TAPE_TYPE })) : null;
    if (url) download.href = url;
    else download.removeAttribute('href');
  });

  const playFile = (file) => file.arrayBuffer().then((bytes) => tapes.play(bytes));
  chooser.addEventListener('change', () => {
    if (chooser.files.length > 0) playFile(chooser.files[0]);
    chooser.value = '';
    chooser.blur();
  });
  window.addEventListener('dragover', (event) => event.preventDefault());
  window.addEventListener('drop', (event) => {
    event.preventDefault();
    const file = event.dataTransfer && event.dataTransfer.files[0];
    if (file) playFile(file);
  });

  // `?tape=URL`: fetched before the first program starts, which then plays it back.
  tapes.fromAddress = async (address) => {
    if (!address) return;
    try {
      const response = await fetch(address);
      if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
      queued = new Uint8Array(await response.arrayBuffer());
    } catch (e) {
      fetchError = `moldrake: ${address}: the tape could not be fetched (${e.message})`;
    }
  };

  return tapes;
}
