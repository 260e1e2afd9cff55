// Full screen, on and off: by F11 or Alt+Enter (the program's answer to the key) and by the
// page's button. It takes the page's whole game (the stage, the touch controls, the links), laid
// out in full screen as outside it, so a touch player keeps the controls. Where the browser gives
// no element full screen (an iPhone's), the button is not shown.
const canGoFullScreen = (game) =>
  document.fullscreenEnabled === true && typeof game.requestFullscreen === 'function';

export function toggleFullScreen(game) {
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
  } else if (canGoFullScreen(game)) {
    game.requestFullscreen().catch(() => {});
  }
}

export function listenToFullScreenButton(button, game) {
  button.hidden = !canGoFullScreen(game);
  button.addEventListener('click', (event) => {
    event.stopPropagation();
    toggleFullScreen(game);
    button.blur();
  });
}
