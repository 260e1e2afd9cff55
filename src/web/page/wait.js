// The program's waits. One at a time: a key, or the deadline, ends it; a wait of 0 hands the page
// to the browser for one turn (a message, which no timer clamp delays).
export function createWaits() {
  let wakeCurrent = null;
  let turnDone = null;
  const turn = new MessageChannel();
  turn.port1.onmessage = () => {
    const done = turnDone;
    turnDone = null;
    if (done) done();
  };

  return {
    wait: (millis) =>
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
      }),

    // Ends the wait in progress, if any: a key came.
    wake() {
      if (wakeCurrent) wakeCurrent();
    },
  };
}
