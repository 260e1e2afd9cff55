// The start page, until its Play button, a key or a click: until then the program's clock stands
// still at its first wait, and the browser allows sound only from the key or click that ends it.
export function createStart(prompt, beforeStart) {
  let started = false;
  let waiters = [];
  return {
    get started() {
      return started;
    },

    waitForStart: () =>
      started ? Promise.resolve() : new Promise((resolve) => waiters.push(resolve)),

    async start() {
      if (started) return;
      started = true;
      prompt.hidden = true;
      await beforeStart();
      const ready = waiters;
      waiters = [];
      ready.forEach((resolve) => resolve());
    },
  };
}
