// Room for the full-screen button, in the page's top right-hand corner, clear of the game's 4:3
// rectangle: the corner is in the margin beside the rectangle (a wide page) or above it (a tall
// one); where that margin is too narrow for the button (a page of nearly 4:3) the stage starts
// below the button instead. Run before the screen lays itself out.
const GAP = 4; // px between the button and the game

export function makeRoomForFullScreenButton(button, stage) {
  // On a touch screen the button sits among the controls, which keep clear of the game already;
  // a button not shown needs no room.
  if (document.documentElement.classList.contains('touch') || button.hidden) {
    stage.style.top = '';
    return;
  }
  const width = window.innerWidth;
  const height = window.innerHeight;
  const box = button.getBoundingClientRect();
  const right = width - box.left; // the button's reach from the right-hand edge
  const below = box.bottom; // and from the top
  const gameWidth = Math.min(width, (height * 4) / 3);
  const gameHeight = Math.min(height, (width * 3) / 4);
  const fits = (width - gameWidth) / 2 >= right + GAP || (height - gameHeight) / 2 >= below + GAP;
  stage.style.top = fits ? '' : `${Math.ceil(below + GAP)}px`;
}
