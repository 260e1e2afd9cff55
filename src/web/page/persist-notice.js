// The notice, told once in this browser, that its storage for the site may be cleared: where the
// browser will not promise to keep it (navigator.storage.persist() answers false), a site not
// visited for a while loses its best scores unless the page is on the Home Screen. The notice
// sits in a band under the picture that the stage gives up while it is shown (makeRoom, before
// the screen lays itself out), until its OK.
const TOLD = 'moldrake-persist-told';

function toldBefore() {
  try {
    return localStorage.getItem(TOLD) !== null;
  } catch {
    return false;
  }
}

function rememberTold() {
  try {
    localStorage.setItem(TOLD, '1');
  } catch {
    // Told again at a later visit, then.
  }
}

// element: the notice, holding its OK button; layout(): the page laid out again.
export function createPersistNotice(element, layout) {
  const ok = element.querySelector('button');
  const notice = {
    show() {
      if (toldBefore() || !element.hidden) return;
      rememberTold();
      element.hidden = false;
      layout();
    },
    makeRoom() {
      const room = element.hidden ? 0 : element.offsetHeight;
      document.documentElement.style.setProperty('--notice-room', `${room}px`);
    },
    get text() {
      return element.hidden ? null : element.querySelector('p').textContent.replace(/\s+/g, ' ');
    },
  };
  ok.addEventListener('click', (event) => {
    event.stopPropagation();
    element.hidden = true;
    layout();
  });
  return notice;
}
