// The audio thread's side of the voice: it plays the chunks the page rendered, asks for more while
// it has less than `low` samples queued, and stops asking once the voice has fallen quiet, until a
// tune wakes it. It says when the first sample after a silence leaves it (the latency of a tune),
// and records what it plays between {capture: true} and {capture: false}.
class MolDrakeVoice extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const { low, chunk } = options.processorOptions;
    this.low = low;
    this.chunk = chunk;
    this.chunks = [];
    this.head = 0;
    this.buffered = 0;
    this.asked = 0;
    this.idle = true;
    this.capture = null;
    this.watchSound = false;
    this.port.onmessage = (event) => this.onMessage(event.data);
  }

  onMessage(m) {
    if (m.chunk) {
      if (this.idle && !m.quiet) this.watchSound = true;
      this.chunks.push(m.chunk);
      this.buffered += m.chunk.length;
      this.asked = Math.max(0, this.asked - m.chunk.length);
      this.idle = m.quiet;
    }
    if (m.capture === true) this.capture = [];
    if (m.capture === false) {
      const parts = this.capture || [];
      this.capture = null;
      const all = new Float32Array(parts.reduce((n, p) => n + p.length, 0));
      let at = 0;
      for (const p of parts) {
        all.set(p, at);
        at += p.length;
      }
      this.port.postMessage({ captured: all }, [all.buffer]);
    }
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    let i = 0;
    while (i < out.length && this.chunks.length) {
      const c = this.chunks[0];
      const n = Math.min(out.length - i, c.length - this.head);
      out.set(c.subarray(this.head, this.head + n), i);
      i += n;
      this.head += n;
      this.buffered -= n;
      if (this.head >= c.length) {
        this.chunks.shift();
        this.head = 0;
      }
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
    if (!this.idle && this.buffered + this.asked < this.low) {
      this.port.postMessage({ need: this.chunk });
      this.asked += this.chunk;
    }
    return true;
  }
}

registerProcessor('moldrake-voice', MolDrakeVoice);
