// The page around the game: it makes the program (moldrake.js, emscripten's module factory) and
// is its machine's other half. The program reaches the page as `Module.page` (the calls of
// web_device.cpp and web_main.cpp); the page reaches the program through its exported functions.
// With `?test` in the address the page also exposes itself to the browser tests (test-hooks.js).
import createMolDrake from './moldrake.js';
import { listenForAway } from './away.js';
import { createAudio } from './audio.js';
import { BUILT_IN_BOARD } from './board-config.js';
import { boardAddress, createBoard } from './board.js';
import { createFiles } from './files.js';
import { listenToFullScreenButton, toggleFullScreen } from './full-screen.js';
import { makeRoomForFullScreenButton } from './full-screen-room.js';
import { listenToKeys } from './keys.js';
import { keepForOffline } from './offline.js';
import { createScreen } from './screen.js';
import { createStart } from './start.js';
import { listenToTouch } from './touch.js';
import { listenToStartPage } from './start-page.js';
import { createTapes } from './tape-page.js';
import { createPersistNotice } from './persist-notice.js';
import { createScoreStore } from './scores.js';
import { createStorageNotice } from './storage-notice.js';
import { createWaits } from './wait.js';

const params = new URLSearchParams(location.search);
const element = (id) => document.getElementById(id);
const game = element('game');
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
const persistNotice = createPersistNotice(element('persist-notice'), () => layout());
const scores = createScoreStore({
  onProblem: notice.show,
  onStored: notice.hide,
  onNotKept: persistNotice.show,
});
const waits = createWaits();
const audio = createAudio({
  program: () => page.module,
  scriptProcessor: params.has('script-processor'),
});
// A context that runs only after the start gave up waiting: the program is woken to take it.
audio.onLive = waits.wake;
const start = createStart(element('start'), audio.start);
const board = createBoard({
  address: boardAddress(params, BUILT_IN_BOARD),
  button: element('board-send'),
  status: element('board-status'),
  tapeBytes: () => tapes.bytesNow(),
});
const tapes = createTapes({
  program: () => page.module,
  download: element('tape-download'),
  chooser: element('tape-file'),
  restart: () => run(),
  showError: (line) => screen.errorLine(line),
  onOffer: board.offer,
});

// What the program calls; and what it is now.
const page = {
  module: null, // the running program's module, null before it runs and after it ended
  keyWait: false, // the program is waiting for a key
  inPlay: false, // a game is being played
  exitStatus: null,

  seed() {
    const seed = Number(params.get('seed'));
    return params.has('seed') && Number.isInteger(seed) && seed >= 0 ? seed : -1;
  },
  // `?daily`: the day's game, from the UTC date the program makes the day's seed of.
  dailyDate() {
    if (!params.has('daily')) return '';
    const date = new Date().toISOString().slice(0, 10);
    element('daily').textContent = `Daily game ${date}`;
    element('daily').hidden = false;
    return date;
  },
  wait: waits.wait,
  waitForStart: start.waitForStart,
  waitingForKey(waiting) {
    page.keyWait = waiting;
  },
  playing(playing) {
    if (page.inPlay && !playing) {
      board.gameOver();
      tapes.gameOver();
    }
    page.inPlay = playing;
  },
  tapeToReplay: tapes.tapeToReplay,
  showGraphics: screen.showGraphics,
  draw: screen.draw,
  showText: screen.showText,
  errorLine: screen.errorLine,
  scores,
  audioRate: audio.rate,
  audioWake: audio.wake,
  ended(status) {
    tapes.ended(page.module);
    page.exitStatus = status;
    page.inPlay = false;
    page.module = null;
    page.keyWait = false;
    endPanel.hidden = false;
    againButton.focus();
  },
};

function run() {
  page.exitStatus = null;
  page.inPlay = false;
  screen.clear();
  endPanel.hidden = true;
  createMolDrake({
    page,
    // The module is the page's from before main runs: the first frame asks for the start.
    preRun: [
      (module) => {
        page.module = module;
        files.mount(module);
        tapes.mount(module);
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
  toggleFullScreen: () => toggleFullScreen(game),
});
const startWhenReady = () => {
  if (!start.started && page.module !== null) start.start();
};
stage.addEventListener('pointerdown', startWhenReady);
listenToStartPage(element('start'), startWhenReady);
const fullScreenButton = element('fullscreen');
listenToFullScreenButton(fullScreenButton, game);
function layout() {
  persistNotice.makeRoom();
  makeRoomForFullScreenButton(fullScreenButton, stage);
  screen.layout();
}
window.addEventListener('resize', layout);
document.addEventListener('fullscreenchange', layout);
listenToTouch({ layout, fullScreenButton, game });
listenForAway({
  program: () => page.module,
  audio,
  start,
  inPlay: () => page.inPlay,
  onChange: waits.wake,
});
againButton.addEventListener('click', () => {
  againButton.blur();
  run();
});

if (params.has('test')) {
  const { exposeForTests } = await import('./test-hooks.js');
  exposeForTests({ page, screen, audio, start, scores, notice, persistNotice, tapes });
}
audio.prepare();
layout();
await tapes.fromAddress(params.get('tape'));
run();
keepForOffline();
