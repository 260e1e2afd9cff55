// The start page's own controls: its button starts the game (as any key or a click on the stage
// does); its links leave the page without starting it.
export function listenToStartPage(startPage, startWhenReady) {
  startPage.querySelector('#play').addEventListener('click', startWhenReady);
  for (const link of startPage.querySelectorAll('a')) {
    link.addEventListener('pointerdown', (event) => event.stopPropagation());
  }
}
