// The sound: the voice renders in the program (it takes the program's tone queue at its own pace)
// and plays through an AudioWorklet (voice-worklet.js), or a script processor on the page where
// the browser has no worklet. The audio thread asks for the next samples while it has less than
// QUEUE_LOW queued, QUEUE_CHUNK at a time.
//
// The start waits for the context at most START_PATIENCE_MILLIS (some browsers take over a second
// to run it after the key); a context that runs later says so through onLive, and the program
// takes live sound from its next quiet moment.
import { AUDIO_CHUNK_MAX } from './contract.js';

const QUEUE_LOW = 2048;
const QUEUE_CHUNK = Math.min(1024, AUDIO_CHUNK_MAX); // the most the program renders a call
const START_PATIENCE_MILLIS = 1000;
const WORKLET_URL = new URL('./voice-worklet.js', import.meta.url);

// program() is the running program's module, or null.
export function createAudio({ program, scriptProcessor }) {
  const audio = {
    context: null,
    kind: 'none', // 'worklet', 'script-processor' or 'none'
    node: null,
    ready: Promise.resolve(),
    quiet: true,
    wokenAt: null, // when a tune woke the quiet voice: performance.now() and the context's time
    wokenContextTime: 0,
    latencies: [], // from a tune queued in silence to its first sample leaving the graph, in ms
    onLive: null, // hears that the context runs with its sound path ready
    tap: null, // a watcher of every block the script processor plays
    onCaptured: null, // takes what the worklet recorded
  };

  function render(n) {
    const module = program();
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
      // On the context's own clock, from the wake to the sample, and then what the context says
      // the way to the output adds. (Not getOutputTimestamp's performanceTime: one engine's runs
      // ahead of performance.now() by the context's time.)
      const context = audio.context;
      const delay = (context.baseLatency || 0) + (context.outputLatency || 0);
      audio.latencies.push((m.sounded - audio.wokenContextTime + delay) * 1000);
      audio.wokenAt = null;
    } else if (m.captured && audio.onCaptured) {
      audio.onCaptured(m.captured);
    }
  }

  function useScriptProcessor() {
    const node = audio.context.createScriptProcessor(QUEUE_CHUNK, 0, 1);
    node.onaudioprocess = (event) => {
      const out = event.outputBuffer.getChannelData(0);
      const samples = audio.quiet ? null : render(out.length);
      if (samples) out.set(samples);
      else out.fill(0);
      if (audio.tap) audio.tap(out);
      if (samples && audio.wokenAt !== null && samples.some((v) => v !== 0)) {
        const blockMillis = (QUEUE_CHUNK / audio.context.sampleRate) * 1000;
        audio.latencies.push(performance.now() - audio.wokenAt + blockMillis);
        audio.wokenAt = null;
      }
    };
    node.connect(audio.context.destination);
    audio.node = node;
    audio.kind = 'script-processor';
  }

  function useWorklet() {
    const context = audio.context;
    audio.ready = context.audioWorklet.addModule(WORKLET_URL).then(
      () => {
        audio.node = new AudioWorkletNode(context, 'moldrake-voice', {
          numberOfInputs: 0,
          outputChannelCount: [1],
          processorOptions: { low: QUEUE_LOW, chunk: QUEUE_CHUNK },
        });
        audio.node.port.onmessage = onWorkletMessage;
        audio.node.connect(context.destination);
        audio.kind = 'worklet';
      },
      () => useScriptProcessor(),
    );
    audio.ready.then(sayIfLive);
  }

  function sayIfLive() {
    if (audio.rate() > 0 && audio.onLive) audio.onLive();
  }

  // The context is made at once (it runs only after a key or a click); its worklet loads meanwhile.
  audio.prepare = () => {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    try {
      audio.context = new Context({ latencyHint: 'interactive' });
    } catch (e) {
      return;
    }
    audio.context.addEventListener('statechange', sayIfLive);
    if (audio.context.audioWorklet && !scriptProcessor) useWorklet();
    else useScriptProcessor();
  };

  // The browser lets sound start only from a key or a click: this runs in that event.
  audio.start = async () => {
    if (!audio.context) return;
    const resumed = audio.context.resume().catch(() => {});
    const late = new Promise((resolve) => setTimeout(resolve, START_PATIENCE_MILLIS));
    await Promise.race([Promise.all([resumed, audio.ready]), late]);
  };

  audio.rate = () =>
    audio.context && audio.node && audio.context.state === 'running' ? audio.context.sampleRate : 0;

  // A tune was queued: a quiet voice starts asking for samples again.
  audio.wake = () => {
    if (!audio.quiet || !audio.node) return;
    audio.wokenAt = performance.now();
    audio.wokenContextTime = audio.context.currentTime;
    if (audio.kind === 'worklet') {
      const chunk = render(QUEUE_CHUNK);
      if (chunk) audio.node.port.postMessage({ chunk, quiet: audio.quiet }, [chunk.buffer]);
    } else {
      audio.quiet = false;
    }
  };

  return audio;
}
