// The touch layout's geometry, checked in the page (each function is sent as its text, so it uses
// nothing from outside itself): its problems as lines, none when the layout is right. Run with the
// touch layout shown (html.touch) and the game's picture on the page.

// Nothing a finger uses lies on the picture, and every such control lies inside the viewport.
export function touchLayoutProblems() {
  const problems = [];
  const rectangle = (element) => {
    const r = element.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
  };
  const shown = (element) => {
    const r = element.getBoundingClientRect();
    return r.width > 0 && r.height > 0 && getComputedStyle(element).visibility !== 'hidden';
  };
  const show = (r) => `${r.left.toFixed(1)},${r.top.toFixed(1)}..${r.right.toFixed(1)},${r.bottom.toFixed(1)}`;
  // A control's name for the message: its touch role, id or text.
  const nameOf = (element) => element.dataset.touch || element.id || element.textContent.trim() || element.tagName;
  if (!document.documentElement.classList.contains('touch')) problems.push('the touch layout is not on');
  const screen = document.getElementById('screen');
  const picture = screen && !screen.hidden ? screen : document.querySelector('#title img');
  const onPicture = rectangle(picture);
  const controls = [...document.querySelectorAll('#touch button, #touch .pad, #fullscreen, #tapes a, #tapes label, #tapes button')]
    .filter(shown);
  if (controls.length === 0) problems.push('no controls are shown');
  const viewport = { left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight };
  // Half a CSS pixel for the browsers' rounding of fractional layouts.
  const SLACK = 0.5;
  for (const control of controls) {
    const r = rectangle(control);
    const name = nameOf(control);
    if (r.left < onPicture.right - SLACK && onPicture.left < r.right - SLACK &&
      r.top < onPicture.bottom - SLACK && onPicture.top < r.bottom - SLACK) {
      problems.push(`${name} ${show(r)} lies on the picture ${show(onPicture)}`);
    }
    if (r.left < viewport.left - SLACK || r.top < viewport.top - SLACK || r.right > viewport.right + SLACK ||
      r.bottom > viewport.bottom + SLACK) {
      problems.push(`${name} ${show(r)} is outside the viewport ${show(viewport)}`);
    }
  }
  return problems;
}

// Every touch geometry check, each evaluated in the page in turn.
export const TOUCH_CHECKS = [touchLayoutProblems];
