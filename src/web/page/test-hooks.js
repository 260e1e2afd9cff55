// What the browser tests see of the page, as `window.moldrake`; loaded only with `?test` in the
// address. It is the page object the program calls, with these besides: `started`, `frames`,
// `firstFrameAt` (performance.now() of the first frame drawn), `onFrame` (a watcher called after
// every frame), `errorLines`, `source` (the 320x200 canvas the frames are drawn into before
// scaling), `audio`, startCapture/stopCapture (what the sound graph plays between them),
// readScoreFile/writeScoreFile (the score file as the browser's storage holds it, null when it
// holds none, and one put there, or for the visit where the storage fails), `storageNotice` (the
// notice's text, null when none is shown), `persistNotice` (the text of the notice that the
// storage may be cleared, null when it is not shown), `persistAsked` (the page asked for
// persistent storage), and `tapes` (tape-page.js: the
// session's tape, the frames shown and their digest).
export function exposeForTests({ page, screen, audio, start, scores, notice, persistNotice, tapes }) {
  const hooks = page;
  Object.defineProperties(hooks, {
    started: { get: () => start.started },
    errorLines: { get: () => screen.errorLines },
    storageNotice: { get: () => notice.text },
    persistNotice: { get: () => persistNotice.text },
    persistAsked: { get: () => scores.persistAsked },
  });
  hooks.source = screen.source;
  hooks.tapes = tapes;
  hooks.audio = audio;
  hooks.frames = 0;
  hooks.firstFrameAt = null;
  hooks.onFrame = null;

  const draw = page.draw;
  page.draw = (heap, pointer) => {
    draw(heap, pointer);
    hooks.frames += 1;
    if (hooks.firstFrameAt === null) hooks.firstFrameAt = performance.now();
    if (hooks.onFrame) hooks.onFrame();
  };

  let scriptCapture = [];
  hooks.startCapture = () => {
    if (audio.kind === 'worklet') audio.node.port.postMessage({ capture: true });
    scriptCapture = [];
    audio.tap = (out) => scriptCapture.push(out.slice());
  };
  hooks.stopCapture = () =>
    new Promise((resolve) => {
      audio.tap = null;
      const rate = audio.context ? audio.context.sampleRate : 0;
      if (audio.kind === 'worklet') {
        audio.onCaptured = (samples) => resolve({ rate, samples: Array.from(samples) });
        audio.node.port.postMessage({ capture: false });
      } else {
        resolve({ rate, samples: scriptCapture.flatMap((p) => Array.from(p)) });
      }
    });

  hooks.readScoreFile = async () => {
    const bytes = await scores.readStored();
    return bytes.length ? Array.from(bytes) : null;
  };
  hooks.writeScoreFile = (bytes) => scores.put(new Uint8Array(bytes));

  window.moldrake = hooks;
}
