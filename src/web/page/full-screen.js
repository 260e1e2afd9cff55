// Full screen for the stage, on and off: by F11 or Alt+Enter (the program's answer to the key) and
// by the page's button.
export function toggleFullScreen(stage) {
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
  } else if (stage.requestFullscreen) {
    stage.requestFullscreen().catch(() => {});
  }
}

export function listenToFullScreenButton(button, stage) {
  button.addEventListener('click', (event) => {
    event.stopPropagation();
    toggleFullScreen(stage);
    button.blur();
  });
}
