// The notice beside the picture when the browser cannot keep the score table; gone again once a
// table has been stored.
export function createStorageNotice(element) {
  return {
    show(reason) {
      element.textContent = `Scores can't be saved in this browser: ${reason}.`;
      element.hidden = false;
    },
    hide() {
      element.hidden = true;
    },
    get text() {
      return element.hidden ? null : element.textContent;
    },
  };
}
