// The page's geometry as a finger meets it, each check one plain function that runs inside the
// page (given whole to page.evaluate, or as its text to any engine's driver: it uses nothing from
// outside itself) and returns plain data: the boxes it measured and its findings, empty when the
// page is right. Boxes are CSS px of the layout viewport.

// Every control or link a finger may use (shown, on the screen) with its box; `findings` are
// those smaller than `min` either way (44: the platform guidelines' least target).
export function targetSizes(min = 44) {
  const shown = (e) => {
    if (e.closest('[hidden]') || e.getClientRects().length === 0) return false;
    const style = getComputedStyle(e);
    return style.visibility !== 'hidden' && style.display !== 'none' && Number(style.opacity) > 0;
  };
  const nameOf = (e) =>
    e.dataset.touch || e.id || (e.getAttribute('aria-label') || e.textContent).trim().replace(/\s+/g, ' ');
  const selector = '#touch button, #touch .pad, button, a[href], label, input:not([type="file"]):not([data-touch])';
  const targets = [];
  for (const e of new Set(document.querySelectorAll(selector))) {
    if (!shown(e) || (e.tagName === 'INPUT' && e.dataset.touch === 'field')) continue;
    const r = e.getBoundingClientRect();
    if (r.right <= 0 || r.bottom <= 0 || r.left >= innerWidth || r.top >= innerHeight) continue;
    targets.push({ name: nameOf(e), left: r.left, top: r.top, width: r.width, height: r.height });
  }
  const findings = targets.filter((t) => t.width < min - 0.01 || t.height < min - 0.01);
  return { targets, findings };
}

// The controls that cover the picture (the canvas in play, the start picture before), by more
// than half a pixel.
export function overPicture() {
  const canvas = document.getElementById('screen');
  const picture = (canvas && !canvas.hidden ? canvas : document.querySelector('#title img')).getBoundingClientRect();
  const findings = [];
  for (const e of document.querySelectorAll('#touch button, #touch .pad, #fullscreen, #tapes > *, [role="status"], [role="note"]')) {
    if (e.closest('[hidden]') || e.getClientRects().length === 0) continue;
    const r = e.getBoundingClientRect();
    if (r.left < picture.right - 0.5 && r.right > picture.left + 0.5 && r.top < picture.bottom - 0.5 &&
        r.bottom > picture.top + 0.5) {
      findings.push({ name: e.dataset.touch || e.id || e.textContent.trim(), left: r.left, top: r.top, right: r.right, bottom: r.bottom });
    }
  }
  const { left, top, right, bottom } = picture;
  return { picture: { left, top, right, bottom }, findings };
}

// The safe area (the screen less its notch and home indicator, as env(safe-area-inset-*) gives
// it) and the controls reaching out of it.
export function outOfSafeArea() {
  const probe = document.createElement('div');
  probe.style.cssText = 'position:fixed;visibility:hidden;top:env(safe-area-inset-top,0px);' +
    'left:env(safe-area-inset-left,0px);right:env(safe-area-inset-right,0px);bottom:env(safe-area-inset-bottom,0px)';
  document.body.append(probe);
  const r = probe.getBoundingClientRect();
  probe.remove();
  const safe = { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
  const findings = [];
  for (const e of document.querySelectorAll('#touch button, #touch .pad, #fullscreen')) {
    if (e.closest('[hidden]') || e.getClientRects().length === 0) continue;
    const b = e.getBoundingClientRect();
    if (b.left < safe.left - 0.5 || b.top < safe.top - 0.5 || b.right > safe.right + 0.5 || b.bottom > safe.bottom + 0.5) {
      findings.push({ name: e.dataset.touch || e.id, left: b.left, top: b.top, right: b.right, bottom: b.bottom });
    }
  }
  return { safe, findings };
}
