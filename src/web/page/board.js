// "Send to the board": after a game, the session's tape (the bytes "Download the tape" gives) is
// sent to a board server, which replays it and lists the runs it reaches. The board is named by
// `?board=URL` or by the build (MOLDRAKE_WEB_BOARD_URL); with none, nothing of this shows. What
// the board answers is shown as text, never as HTML.
const BUSY_SECONDS = 30; // when a busy board does not say how long (or hides Retry-After)

// The board's address: `?board=` (empty: none), else the build's; not http(s): { refused }.
export function boardAddress(params, builtIn, base = location.href) {
  const given = params.has('board') ? params.get('board') : builtIn;
  if (!given) return null;
  try {
    const url = new URL(given, base);
    if (/^https?:$/.test(url.protocol)) return { url };
  } catch (e) {}
  return { refused: `moldrake: the board's address is not an http(s) address: ${given}` };
}

// How long a busy board asks to be left alone, in seconds: Retry-After as seconds or a date.
function retryAfter(response) {
  const header = response.headers.get('Retry-After') || '';
  const seconds = /^\d+$/.test(header) ? Number(header) : (Date.parse(header) - Date.now()) / 1000;
  return Number.isFinite(seconds) ? Math.min(3600, Math.max(1, Math.ceil(seconds))) : BUSY_SECONDS;
}

const placeWords = (run) =>
  `place ${run.place} on the board` +
  (run.daily && run.dailyPlace ? `, place ${run.dailyPlace} on the board of ${run.daily}` : '');

// The runs' places in plain words; one run alone: "Place 3 on the board."
function placesText(body) {
  const runs = body && Array.isArray(body.runs) ? body.runs.filter((run) => run && run.place) : [];
  if (runs.length === 0) return 'The board took the tape.';
  if (runs.length === 1) return `P${placeWords(runs[0]).slice(1)}.`;
  return runs.map((run) => `${run.name}, ${run.score}: ${placeWords(run)}.`).join(' ');
}

// button and status: the offer and its line; tapeBytes(): the tape as the download gives it.
export function createBoard({ address, button, status, tapeBytes }) {
  let answered = null; // the board took or refused this game's tape: what it said
  let games = 0; // an answer that comes once the next game is over is not that game's

  const show = (text) => {
    status.textContent = text;
    status.hidden = false;
  };

  async function send() {
    const bytes = tapeBytes();
    if (!bytes) return show('There is no tape to send yet.');
    const game = games;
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
    } catch (e) {}
    button.disabled = false;
    if (game !== games) return;
    const said = response && `${response.status} ${response.statusText}`;
    if (!response) {
      show(`The board cannot be reached (${address.url.host}); try again later.`);
    } else if (response.status === 200 || response.status === 201) {
      show((answered = placesText(body)));
    } else if (response.status === 422 || response.status === 413) {
      const refusal = body && typeof body.error === 'string' && body.error;
      show((answered = `The board refused the tape: ${refusal || said}`));
    } else if (response.status === 429 || response.status === 503) {
      const seconds = retryAfter(response);
      show(`The board is busy; try again in ${seconds} s.`);
      button.disabled = true;
      setTimeout(() => {
        button.disabled = false;
        show('The board was busy; try again now.');
      }, seconds * 1000);
    } else {
      show(`The board answered ${said}; try again later.`);
    }
  }

  // A disabled button (sending, or a busy board's wait) takes no click.
  button.addEventListener('click', () => {
    button.blur(); // the game's keys are not the button's
    if (answered) show(answered);
    else send();
  });

  return {
    // The tape is offered (after a game) or not (before one, or while a tape plays back).
    offer(shown) {
      if (address && address.refused && shown) show(address.refused);
      if (!address || address.refused) return;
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
