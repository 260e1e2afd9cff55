// The page around the game: it makes the program (moldrake.js, emscripten's module factory) and
// is its machine's other half. The program reaches the page as `Module.page` (the calls of
// web_device.cpp and web_main.cpp); the page reaches the program through its exported functions.
// With `?test` in the address the page also exposes itself to the browser tests (test-hooks.js).
import createMolDrake from './moldrake.js';
import { createAudio } from './audio.js';
import { createFiles } from './files.js';
import { listenToFullScreenButton, toggleFullScreen } from './full-screen.js';
import { listenToKeys } from './keys.js';
import { createScoreStore } from './scores.js';
import { createScreen } from './screen.js';
import { createStart } from './start.js';
import { createStorageNotice } from './storage-notice.js';
import { createWaits } from './wait.js';

const params = new URLSearchParams(location.search);
const element = (id) => document.getElementById(id);
const stage = element('stage');
const endPanel = element('end');
const againButton = element('again');

const files = createFiles();
const screen = createScreen({
  stage,
  canvas: element('screen'),
  text: element('text'),
  errors: element('errors'),
});
const notice = createStorageNotice(element('storage-notice'));
const scores = createScoreStore({ onProblem: notice.show, onStored: notice.hide });
const waits = createWaits();
const audio = createAudio({
  program: () => page.module,
  scriptProcessor: params.has('script-processor'),
});
const start = createStart(element('start'), audio.start);

// What the program calls; and what it is now.
const page = {
  module: null, // the running program's module, null before it runs and after it ended
  keyWait: false, // the program is waiting for a key
  exitStatus: null,

  seed() {
    const seed = Number(params.get('seed'));
    return params.has('seed') && Number.isInteger(seed) && seed >= 0 ? seed : -1;
  },
  wait: waits.wait,
  waitForStart: start.waitForStart,
  waitingForKey(waiting) {
    page.keyWait = waiting;
  },
  showGraphics: screen.showGraphics,
  draw: screen.draw,
  showText: screen.showText,
  errorLine: screen.errorLine,
  scores,
  audioRate: audio.rate,
  audioWake: audio.wake,
  ended(status) {
    page.exitStatus = status;
    page.module = null;
    page.keyWait = false;
    endPanel.hidden = false;
    againButton.focus();
  },
};

function run() {
  page.exitStatus = null;
  screen.clear();
  endPanel.hidden = true;
  createMolDrake({
    page,
    // The module is the page's from before main runs: the first frame asks for the start.
    preRun: [
      (module) => {
        page.module = module;
        files.mount(module);
      },
    ],
    print: (line) => console.log(line),
    printErr: (line) => console.error(line),
  });
}

listenToKeys({
  program: () => page.module,
  start,
  onKeyGiven: waits.wake,
  toggleFullScreen: () => toggleFullScreen(stage),
});
stage.addEventListener('pointerdown', () => {
  if (!start.started && page.module !== null) start.start();
});
listenToFullScreenButton(element('fullscreen'), stage);
window.addEventListener('resize', screen.layout);
document.addEventListener('fullscreenchange', screen.layout);
againButton.addEventListener('click', () => {
  againButton.blur();
  run();
});

if (params.has('test')) {
  const { exposeForTests } = await import('./test-hooks.js');
  exposeForTests({ page, screen, audio, start, scores, notice });
}
audio.prepare();
screen.layout();
run();
