// The canvas and the text block. The frame as the program gave it, 320x200; then enlarged by a
// whole number without smoothing; then stretched smoothly by less than one more step to the
// largest 4:3 rectangle that fits, as the desktop window does, so no row or column is doubled
// where its neighbour is not.
import { FRAME_HEIGHT, FRAME_WIDTH } from './contract.js';

const FRAME_BYTES = FRAME_WIDTH * FRAME_HEIGHT * 4;

export function createScreen({ stage, canvas, text, errors }) {
  const source = document.createElement('canvas');
  source.width = FRAME_WIDTH;
  source.height = FRAME_HEIGHT;
  const sourceContext = source.getContext('2d');
  const image = sourceContext.createImageData(FRAME_WIDTH, FRAME_HEIGHT);
  const enlarged = document.createElement('canvas');
  const enlargedContext = enlarged.getContext('2d');
  const canvasContext = canvas.getContext('2d', { alpha: false });
  const errorLines = [];

  function blit() {
    enlargedContext.imageSmoothingEnabled = false;
    enlargedContext.drawImage(source, 0, 0, enlarged.width, enlarged.height);
    canvasContext.imageSmoothingEnabled = true;
    canvasContext.imageSmoothingQuality = 'low'; // bilinear, sampled at pixel centres
    canvasContext.drawImage(enlarged, 0, 0, canvas.width, canvas.height);
  }

  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(stage.clientWidth * ratio));
    const h = Math.max(1, Math.round(stage.clientHeight * ratio));
    let width, height;
    if (w * 3 <= h * 4) {
      width = w;
      height = Math.floor((w * 3 + 2) / 4);
    } else {
      height = h;
      width = Math.floor((h * 4 + 1) / 3);
    }
    const factor = Math.max(1, Math.floor(width / FRAME_WIDTH));
    canvas.width = width;
    canvas.height = height;
    canvas.style.width = width / ratio + 'px';
    canvas.style.height = height / ratio + 'px';
    enlarged.width = FRAME_WIDTH * factor;
    enlarged.height = FRAME_HEIGHT * factor;
    // 80 columns of about 0.6 em and 25 rows of 1.2 em within the same rectangle.
    const em = Math.floor(Math.min(width / ratio / 49, height / ratio / 30.5));
    text.style.fontSize = Math.max(em, 6) + 'px';
    blit();
  }

  return {
    source,
    errorLines,
    layout,

    draw(heap, pointer) {
      image.data.set(heap.subarray(pointer, pointer + FRAME_BYTES));
      sourceContext.putImageData(image, 0, 0);
      blit();
    },

    showGraphics(on) {
      canvas.hidden = !on;
      text.hidden = on;
    },

    showText(content) {
      text.textContent = content;
    },

    errorLine(line) {
      errorLines.push(line);
      console.error(line);
      errors.textContent = errorLines.join('\n');
      errors.hidden = false;
    },

    // A program starting anew: no text and no errors from the one before.
    clear() {
      errorLines.length = 0;
      errors.hidden = true;
      errors.textContent = '';
      text.textContent = '';
    },
  };
}
