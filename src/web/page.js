// The page around the game: the canvas and the text block, the keyboard, the start and the end,
// the sound, and the files. Linked after the program's module (whose factory is createMolDrake);
// the program reaches this as `Module.page` (see web_device.cpp), and the page reaches the program
// through its exported functions. `window.moldrake` is this object, for the tests as well.
(function () {
  'use strict';

  const DATA_FILES = ['BLOCKS.PIC', 'SCREEN.PIC', 'FONT.DAT', 'INSTRUCT.PIC'];
  const WIDTH = 320;
  const HEIGHT = 200;
  const params = new URLSearchParams(location.search);
  const $ = (id) => document.getElementById(id);

  const stage = $('stage');
  const screen = $('screen');
  const text = $('text');
  const errors = $('errors');
  const startPrompt = $('start');
  const endPanel = $('end');
  const againButton = $('again');
  const fullScreenButton = $('fullscreen');

  const page = {
    module: null, // the running program's module, null before it runs and after it ended
    started: false, // the player has pressed a key or clicked: the program's clock runs
    graphics: false,
    frames: 0,
    firstFrameAt: null, // performance.now() of the first frame drawn
    keyWait: false, // the program is waiting for a key
    exitStatus: null,
    errorLines: [],
    onFrame: null, // a watcher called after every frame drawn
    storage: 'indexeddb', // or 'memory' when the browser's storage refused
  };
  window.moldrake = page;

  // --- the screen ------------------------------------------------------------------------------

  // The frame as the program gave it, 320x200; then enlarged by a whole number without smoothing;
  // then stretched smoothly by less than one more step to the largest 4:3 rectangle that fits, as
  // the desktop window does, so no row or column is doubled where its neighbour is not.
  const source = document.createElement('canvas');
  source.width = WIDTH;
  source.height = HEIGHT;
  const sourceContext = source.getContext('2d');
  const image = sourceContext.createImageData(WIDTH, HEIGHT);
  const enlarged = document.createElement('canvas');
  const enlargedContext = enlarged.getContext('2d');
  const screenContext = screen.getContext('2d', { alpha: false });
  page.source = source;

  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(stage.clientWidth * ratio));
    const h = Math.max(1, Math.round(stage.clientHeight * ratio));
    let width, height;
    if (w * 3 <= h * 4) {
      width = w;
      height = Math.floor((w * 3 + 2) / 4);
    } else {
      height = h;
      width = Math.floor((h * 4 + 1) / 3);
    }
    const factor = Math.max(1, Math.floor(width / WIDTH));
    screen.width = width;
    screen.height = height;
    screen.style.width = width / ratio + 'px';
    screen.style.height = height / ratio + 'px';
    enlarged.width = WIDTH * factor;
    enlarged.height = HEIGHT * factor;
    page.layout = { width, height, factor, ratio };
    // 80 columns of about 0.6 em and 25 rows of 1.2 em within the same rectangle.
    const em = Math.floor(Math.min(width / ratio / 49, height / ratio / 30.5));
    text.style.fontSize = Math.max(em, 6) + 'px';
    blit();
  }

  function blit() {
    enlargedContext.imageSmoothingEnabled = false;
    enlargedContext.drawImage(source, 0, 0, enlarged.width, enlarged.height);
    screenContext.imageSmoothingEnabled = true;
    screenContext.imageSmoothingQuality = 'low'; // bilinear, sampled at pixel centres
    screenContext.drawImage(enlarged, 0, 0, screen.width, screen.height);
  }

  page.draw = (heap, pointer) => {
    image.data.set(heap.subarray(pointer, pointer + WIDTH * HEIGHT * 4));
    sourceContext.putImageData(image, 0, 0);
    blit();
    page.frames += 1;
    if (page.firstFrameAt === null) page.firstFrameAt = performance.now();
    if (page.onFrame) page.onFrame();
  };

  page.showGraphics = (on) => {
    page.graphics = on;
    screen.hidden = !on;
    text.hidden = on;
  };

  page.showText = (content) => {
    text.textContent = content;
  };

  page.errorLine = (line) => {
    page.errorLines.push(line);
    console.error(line);
    errors.textContent = page.errorLines.join('\n');
    errors.hidden = false;
  };

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(() => {});
    }
  }

  // --- waiting ---------------------------------------------------------------------------------

  // One wait at a time: the program's. A key, or the deadline, ends it; a wait of 0 hands the page
  // to the browser for one turn (a message, which no timer clamp delays).
  let wakeCurrent = null;
  const turn = new MessageChannel();
  let turnDone = null;
  turn.port1.onmessage = () => {
    const done = turnDone;
    turnDone = null;
    if (done) done();
  };

  page.wait = (millis) =>
    new Promise((resolve) => {
      let timer = 0;
      const done = () => {
        if (wakeCurrent !== done) return;
        wakeCurrent = null;
        clearTimeout(timer);
        resolve();
      };
      wakeCurrent = done;
      if (millis <= 0) {
        turnDone = done;
        turn.port2.postMessage(0);
      } else {
        timer = setTimeout(done, millis);
      }
    });

  function wake() {
    if (wakeCurrent) wakeCurrent();
  }

  page.waitingForKey = (waiting) => {
    page.keyWait = waiting;
  };

  page.seed = () => {
    const seed = Number(params.get('seed'));
    return params.has('seed') && Number.isInteger(seed) && seed >= 0 ? seed : -1;
  };

  // --- the start -------------------------------------------------------------------------------

  let startWaiters = [];
  page.waitForStart = () =>
    page.started ? Promise.resolve() : new Promise((resolve) => startWaiters.push(resolve));

  async function start() {
    if (page.started) return;
    page.started = true;
    startPrompt.hidden = true;
    await startAudio();
    page.startedAt = performance.now();
    const waiters = startWaiters;
    startWaiters = [];
    waiters.forEach((resolve) => resolve());
  }

  // --- the keyboard ----------------------------------------------------------------------------

  const kAlt = 1, kCtrl = 2, kMeta = 4, kRepeat = 8;
  const kPrevent = 1, kToggleFullScreen = 2;
  const encoder = new TextEncoder();

  function onKey(event, down) {
    if (!page.started) {
      if (down && page.module !== null) {
        event.preventDefault();
        start();
      }
      return;
    }
    const module = page.module;
    if (module === null) return; // the program has ended: the page's own keys work again
    const flags =
      (event.altKey ? kAlt : 0) |
      (event.ctrlKey ? kCtrl : 0) |
      (event.metaKey ? kMeta : 0) |
      (event.repeat ? kRepeat : 0);
    // The code and the key, as UTF-8 with their NULs, into the program's two 64-byte fields.
    const fields = module._moldrake_key_text();
    [event.code || '', event.key || ''].forEach((value, i) => {
      const bytes = encoder.encode(value).subarray(0, 63);
      module.HEAPU8.set(bytes, fields + 64 * i);
      module.HEAPU8[fields + 64 * i + bytes.length] = 0;
    });
    const answer = module._moldrake_key(down ? 1 : 0, flags);
    if (answer & kPrevent) event.preventDefault();
    if (answer & kToggleFullScreen) toggleFullScreen();
    wake();
  }

  window.addEventListener('keydown', (event) => onKey(event, true));
  window.addEventListener('keyup', (event) => onKey(event, false));
  function loseKeyboard() {
    if (page.module) {
      page.module._moldrake_blur();
      wake();
    }
  }
  window.addEventListener('blur', loseKeyboard);
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) loseKeyboard();
  });
  stage.addEventListener('pointerdown', () => {
    if (!page.started && page.module !== null) start();
  });
  fullScreenButton.addEventListener('click', (event) => {
    event.stopPropagation();
    toggleFullScreen();
    fullScreenButton.blur();
  });
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);

  // --- the sound -------------------------------------------------------------------------------

  // The voice renders on the page (it takes the program's tone queue at its own pace); the audio
  // thread asks for the next samples while it has less than kLow queued, and stops asking once
  // the voice has fallen quiet, until a tune wakes it.
  const kLow = 2048;
  const kChunk = 1024;
  const WORKLET = `
    class MolDrakeVoice extends AudioWorkletProcessor {
      constructor() {
        super();
        this.chunks = []; this.head = 0; this.buffered = 0; this.asked = 0; this.idle = true;
        this.capture = null; this.watchSound = false;
        this.port.onmessage = (e) => {
          const m = e.data;
          if (m.chunk) {
            if (this.idle && !m.quiet) this.watchSound = true;
            this.chunks.push(m.chunk); this.buffered += m.chunk.length;
            this.asked = Math.max(0, this.asked - m.chunk.length); this.idle = m.quiet;
          }
          if (m.capture === true) this.capture = [];
          if (m.capture === false) {
            const parts = this.capture || []; this.capture = null;
            const all = new Float32Array(parts.reduce((n, p) => n + p.length, 0));
            let at = 0; for (const p of parts) { all.set(p, at); at += p.length; }
            this.port.postMessage({ captured: all }, [all.buffer]);
          }
        };
      }
      process(inputs, outputs) {
        const out = outputs[0][0];
        let i = 0;
        while (i < out.length && this.chunks.length) {
          const c = this.chunks[0];
          const n = Math.min(out.length - i, c.length - this.head);
          out.set(c.subarray(this.head, this.head + n), i);
          i += n; this.head += n; this.buffered -= n;
          if (this.head >= c.length) { this.chunks.shift(); this.head = 0; }
        }
        out.fill(0, i);
        if (this.watchSound) {
          const k = out.findIndex((v) => v !== 0);
          if (k >= 0) {
            this.watchSound = false;
            this.port.postMessage({ sounded: currentTime + k / sampleRate });
          }
        }
        if (this.capture) this.capture.push(out.slice());
        if (!this.idle && this.buffered + this.asked < ${kLow}) {
          this.port.postMessage({ need: ${kChunk} }); this.asked += ${kChunk};
        }
        return true;
      }
    }
    registerProcessor('moldrake-voice', MolDrakeVoice);
  `;

  const audio = {
    context: null,
    kind: 'none', // 'worklet', 'script-processor' or 'none'
    node: null,
    ready: Promise.resolve(),
    quiet: true,
    wokenAt: null,
    latencies: [], // from a tune queued in silence to its first sample leaving the graph, in ms
    captured: null,
    capturing: false,
  };
  page.audio = audio;

  function render(n) {
    const module = page.module;
    if (module === null) return null;
    const pointer = module._moldrake_audio_render(n);
    if (pointer === 0) return null; // a new program whose device is not there yet
    const samples = module.HEAPF32.slice(pointer >> 2, (pointer >> 2) + n);
    audio.quiet = module._moldrake_audio_quiet() !== 0;
    return samples;
  }

  function onWorkletMessage(event) {
    const m = event.data;
    if (m.need) {
      const chunk = render(m.need);
      if (chunk) audio.node.port.postMessage({ chunk, quiet: audio.quiet }, [chunk.buffer]);
      else audio.node.port.postMessage({ chunk: new Float32Array(m.need), quiet: true });
    } else if (m.sounded !== undefined && audio.wokenAt !== null) {
      const stamp = audio.context.getOutputTimestamp ? audio.context.getOutputTimestamp() : null;
      const heardAt =
        stamp && stamp.performanceTime
          ? stamp.performanceTime + (m.sounded - stamp.contextTime) * 1000
          : performance.now();
      audio.latencies.push(heardAt - audio.wokenAt);
      audio.wokenAt = null;
    } else if (m.captured) {
      audio.captured(m.captured);
    }
  }

  function useScriptProcessor() {
    const node = audio.context.createScriptProcessor(kChunk, 0, 1);
    node.onaudioprocess = (event) => {
      const out = event.outputBuffer.getChannelData(0);
      const samples = audio.quiet ? null : render(out.length);
      if (samples) out.set(samples);
      else out.fill(0);
      if (audio.capturing) audio.scriptCapture.push(out.slice());
      if (samples && audio.wokenAt !== null && samples.some((v) => v !== 0)) {
        audio.latencies.push(performance.now() - audio.wokenAt + kChunk / audio.context.sampleRate * 1000);
        audio.wokenAt = null;
      }
    };
    node.connect(audio.context.destination);
    audio.node = node;
    audio.kind = 'script-processor';
  }

  function prepareAudio() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    try {
      audio.context = new Context({ latencyHint: 'interactive' });
    } catch (e) {
      return;
    }
    const context = audio.context;
    if (context.audioWorklet && !params.has('script-processor')) {
      const url = URL.createObjectURL(new Blob([WORKLET], { type: 'text/javascript' }));
      audio.ready = context.audioWorklet.addModule(url).then(
        () => {
          audio.node = new AudioWorkletNode(context, 'moldrake-voice', {
            numberOfInputs: 0,
            outputChannelCount: [1],
          });
          audio.node.port.onmessage = onWorkletMessage;
          audio.node.connect(context.destination);
          audio.kind = 'worklet';
        },
        () => useScriptProcessor(),
      );
    } else {
      useScriptProcessor();
    }
  }

  // The browser lets sound start only from a key or a click: this runs in that event.
  async function startAudio() {
    if (!audio.context) return;
    const resumed = audio.context.resume().catch(() => {});
    const late = new Promise((resolve) => setTimeout(resolve, 1000));
    await Promise.race([Promise.all([resumed, audio.ready]), late]);
  }

  page.audioRate = () =>
    audio.context && audio.node && audio.context.state === 'running' ? audio.context.sampleRate : 0;

  page.audioWake = () => {
    if (!audio.quiet || !audio.node) return;
    audio.wokenAt = performance.now();
    if (audio.kind === 'worklet') {
      const chunk = render(kChunk);
      if (chunk) audio.node.port.postMessage({ chunk, quiet: audio.quiet }, [chunk.buffer]);
    } else {
      audio.quiet = false;
    }
  };

  // For the tests: everything the graph plays from now until stopCapture.
  page.startCapture = () => {
    if (audio.kind === 'worklet') audio.node.port.postMessage({ capture: true });
    audio.scriptCapture = [];
    audio.capturing = true;
  };
  page.stopCapture = () =>
    new Promise((resolve) => {
      audio.capturing = false;
      const rate = audio.context ? audio.context.sampleRate : 0;
      if (audio.kind === 'worklet') {
        audio.captured = (samples) => resolve({ rate, samples: Array.from(samples) });
        audio.node.port.postMessage({ capture: false });
      } else {
        const parts = audio.scriptCapture || [];
        resolve({ rate, samples: parts.flatMap((p) => Array.from(p)) });
      }
    });

  // --- the files -------------------------------------------------------------------------------

  // The data files are fetched beside the page; one that is not there is left out, and the
  // program's start-up names what is missing.
  const dataFiles = Promise.all(
    DATA_FILES.map((name) =>
      fetch(name)
        .then((response) => (response.ok ? response.arrayBuffer() : null))
        .then((bytes) => ({ name, bytes }), () => ({ name, bytes: null })),
    ),
  );

  function mountFiles(module) {
    const FS = module.FS;
    module.addRunDependency('moldrake-files');
    dataFiles.then((files) => {
      FS.mkdir('/data');
      for (const file of files) {
        if (file.bytes) FS.writeFile('/data/' + file.name, new Uint8Array(file.bytes));
      }
      // The score file lives in the browser's storage; without it, for this visit only.
      FS.mkdir('/save');
      try {
        FS.mount(FS.filesystems.IDBFS, {}, '/save');
      } catch (e) {
        page.storage = 'memory';
      }
      FS.syncfs(true, (error) => {
        if (error) page.storage = 'memory';
        module.removeRunDependency('moldrake-files');
      });
    });
  }

  page.syncFiles = (module) =>
    new Promise((resolve) => {
      if (page.storage !== 'indexeddb') return resolve(0);
      module.FS.syncfs(false, (error) => {
        if (error) console.error('moldrake: the browser kept no copy of scores.dat', error);
        resolve(error ? 1 : 0);
      });
    });

  // For the tests: the score file as the program keeps it, and one put there before a start.
  page.readScoreFile = () => {
    try {
      return Array.from(page.module.FS.readFile('/save/scores.dat'));
    } catch (e) {
      return null;
    }
  };
  page.writeScoreFile = (bytes) =>
    new Promise((resolve) => {
      page.module.FS.writeFile('/save/scores.dat', new Uint8Array(bytes));
      page.module.FS.syncfs(false, () => resolve());
    });

  // --- the program -----------------------------------------------------------------------------

  page.ended = (status) => {
    page.exitStatus = status;
    page.module = null;
    page.keyWait = false;
    endPanel.hidden = false;
    againButton.focus();
  };

  function run() {
    page.exitStatus = null;
    page.errorLines = [];
    errors.hidden = true;
    errors.textContent = '';
    text.textContent = '';
    endPanel.hidden = true;
    createMolDrake({
      page,
      // The module is the page's from before main runs: the first frame asks for the start.
      preRun: [
        (module) => {
          page.module = module;
          mountFiles(module);
        },
      ],
      print: (line) => console.log(line),
      printErr: (line) => console.error(line),
    });
  }
  againButton.addEventListener('click', () => {
    againButton.blur();
    run();
  });

  prepareAudio();
  layout();
  run();
})();
