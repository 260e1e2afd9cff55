// "Send to the board": after a game, the session's tape (the bytes "Download the tape" gives) is
// sent to a board server, which replays it and lists the runs it reaches. The board is named by
// `?board=URL` or by the build (MOLDRAKE_WEB_BOARD_URL); with none, nothing of this shows. What
// the board answers is shown as text, never as HTML.
const BUSY_SECONDS = 30; // when a busy board does not say how long (or hides Retry-After)
const MOST_BUSY_SECONDS = 3600;

// The board's address: `?board=` (empty: none) or else the build's; an address not http(s)
// gives { refused } instead.
export function boardAddress(params, builtIn, base = location.href) {
  const given = params.has('board') ? params.get('board') : builtIn;
  if (!given) return null;
  try {
    const url = new URL(given, base);
    if (url.protocol === 'http:' || url.protocol === 'https:') return { url };
  } catch (e) {
    // refused below
  }
  return { refused: `moldrake: the board's address is not an http(s) address: ${given}` };
}

// How long a busy board asks to be left alone, in seconds: Retry-After as seconds or a date.
function retryAfter(response) {
  const header = response.headers.get('Retry-After');
  if (header === null) return BUSY_SECONDS;
  const seconds = /^\d+$/.test(header.trim())
    ? Number(header)
    : (Date.parse(header) - Date.now()) / 1000;
  if (!Number.isFinite(seconds)) return BUSY_SECONDS;
  return Math.min(MOST_BUSY_SECONDS, Math.max(1, Math.ceil(seconds)));
}

function placeWords(run) {
  let words = `place ${run.place} on the board`;
  if (run.daily && run.dailyPlace) words += `, place ${run.dailyPlace} on the board of ${run.daily}`;
  return words;
}

// The runs' places in plain words: one run alone as "Place 3 on the board".
function placesText(body) {
  const runs = body && Array.isArray(body.runs) ? body.runs.filter((run) => run && run.place) : [];
  if (runs.length === 0) return 'The board took the tape.';
  if (runs.length === 1) {
    const words = placeWords(runs[0]);
    return `${words[0].toUpperCase()}${words.slice(1)}.`;
  }
  return runs.map((run) => `${run.name}, ${run.score}: ${placeWords(run)}.`).join(' ');
}

// address: boardAddress's; button and status: the offer and its line; tapeBytes(): the tape.
export function createBoard({ address, button, status, tapeBytes }) {
  let answered = null; // the text of this game's tape's answer, once the board has taken or refused it
  let games = 0; // games over so far: an answer that comes after the next game is over is not its
  let sending = false;
  let busyTimer = null;

  const show = (text) => {
    status.textContent = text;
    status.hidden = false;
  };

  async function send() {
    const bytes = tapeBytes();
    if (!bytes) return show('There is no tape to send yet.');
    const game = games;
    sending = true;
    button.disabled = true;
    show('Sending…');
    let response = null;
    let body = null;
    try {
      response = await fetch(new URL('api/tapes', address.url.href.replace(/\/?$/, '/')), {
        method: 'POST',
        headers: { 'Content-Type': 'application/octet-stream' },
        body: bytes,
        cache: 'no-store',
      });
      body = await response.json().catch(() => null);
    } catch (e) {
      response = null;
    }
    sending = false;
    button.disabled = false;
    if (game !== games) return;
    const refusal = body && typeof body.error === 'string' ? body.error : '';
    if (!response) {
      show(`The board cannot be reached (${address.url.host}); try again later.`);
    } else if (response.status === 200 || response.status === 201) {
      answered = placesText(body);
    } else if (response.status === 422 || response.status === 413) {
      answered = `The board refused the tape: ${refusal || `${response.status} ${response.statusText}`}`;
    } else if (response.status === 429 || response.status === 503) {
      const seconds = retryAfter(response);
      show(`The board is busy; try again in ${seconds} s.`);
      button.disabled = true;
      busyTimer = setTimeout(() => {
        busyTimer = null;
        button.disabled = false;
        show('The board was busy; try again now.');
      }, seconds * 1000);
    } else {
      show(`The board answered ${response.status} ${response.statusText}; try again later.`);
    }
    if (answered) show(answered);
  }

  button.addEventListener('click', () => {
    button.blur(); // the game's keys are not the button's
    if (answered) show(answered);
    else if (!sending && busyTimer === null) send();
  });

  return {
    // The tape is offered (after a game) or not (before one, or while a tape plays back).
    offer(shown) {
      if (!address) return;
      if (address.refused) {
        if (shown) show(address.refused);
        return;
      }
      button.hidden = !shown;
      if (!shown) status.hidden = true;
    },
    // A game is over: its tape is new to the board.
    gameOver() {
      games += 1;
      answered = null;
      if (address && !address.refused) status.hidden = true;
    },
  };
}
