// The page's screen and input: the canvas, its scaling and what it shows,
// pointer (mouse, touch and pen) and key input for the program. The page
// (zelvatro-page.js) makes it with ZelvatroScreen(host), where host gives
// queue(event, at) for the program, startAudio() for a gesture, which
// browsers require before sound, and later(fn) for what waits until the
// first frame is on screen.

window.ZelvatroScreen = function (host) {
  'use strict';
  const { queue, startAudio, later } = host;
  const kWidth = 240;
  const kHeight = 320;

  const canvas = document.getElementById('screen');
  const context2d = canvas.getContext('2d', { alpha: false });

  // --- Screen -----------------------------------------------------------------

  // The largest whole number of device pixels per screen pixel that fits the
  // stage (the safe area less the controls bar and the lines below it),
  // centred on whole device pixels so every screen pixel stays a square.
  // The stage's edges are measured, not the rounded CSS viewport, since at a
  // fractional ratio the viewport is not a whole number of CSS pixels.
  const stage = document.getElementById('stage');
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const box = stage.getBoundingClientRect();
    const left = Math.round(box.left * ratio);
    const top = Math.round(box.top * ratio);
    const width = Math.round(box.right * ratio) - left;
    const height = Math.round(box.bottom * ratio) - top;
    const scale = Math.max(1, Math.floor(Math.min(width / kWidth, height / kHeight)));
    canvas.style.width = `${kWidth * scale / ratio}px`;
    canvas.style.height = `${kHeight * scale / ratio}px`;
    canvas.style.left = `${(left + Math.max(0, Math.floor((width - kWidth * scale) / 2))) / ratio}px`;
    canvas.style.top = `${(top + Math.max(0, Math.floor((height - kHeight * scale) / 2))) / ratio}px`;
    canvas.dataset.scale = String(scale);
  }
  fit();
  window.addEventListener('resize', fit);
  window.addEventListener('orientationchange', fit);
  // The controls bar, the lines or the insets changed the stage.
  if (window.ResizeObserver) new ResizeObserver(fit).observe(stage);
  // A zoom or a move to another display changes the ratio without a resize.
  (function watchRatio() {
    const query = matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    query.addEventListener('change', () => { fit(); watchRatio(); }, { once: true });
  })();

  // rgba: the 240 x 320 pixels as the canvas takes them (bytes R, G, B, A).
  // The image lies over the pixels where they are, so a frame is not copied
  // on the way; it is made again when they move (the memory grew).
  let image = null;
  function present(rgba) {
    if (!image || image.data.buffer !== rgba.buffer || image.data.byteOffset !== rgba.byteOffset)
      image = new ImageData(rgba, kWidth, kHeight);
    context2d.putImageData(image, 0, 0);
  }

  // --- Pointer: mouse, touch and pen, one contact at a time ------------------------

  let pointerId = null;

  function screenPoint(event) {
    const rect = canvas.getBoundingClientRect();
    const x = Math.floor((event.clientX - rect.left) * kWidth / rect.width);
    const y = Math.floor((event.clientY - rect.top) * kHeight / rect.height);
    return [Math.min(kWidth - 1, Math.max(0, x)), Math.min(kHeight - 1, Math.max(0, y))];
  }

  canvas.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    startAudio();
    // Within the gesture, where every browser lets a focus bring up the keyboard.
    if (textEntry && keyInput) keyInput.focus({ preventScroll: true });
    if (pointerId !== null || (event.pointerType === 'mouse' && event.button !== 0)) return;
    pointerId = event.pointerId;
    canvas.setPointerCapture(event.pointerId);
    queue(['down', ...screenPoint(event)], event.timeStamp);
  });
  // Where the browser has them, moves are taken as they come rather than
  // once a frame (about 8 ms sooner on average).
  const rawMoves = 'onpointerrawupdate' in window;
  canvas.addEventListener('pointermove', (event) => {
    if (event.pointerId !== pointerId) return;
    event.preventDefault();
    if (!rawMoves) queue(['move', ...screenPoint(event)], event.timeStamp);
  });
  if (rawMoves) {
    canvas.addEventListener('pointerrawupdate', (event) => {
      if (event.pointerId === pointerId) queue(['move', ...screenPoint(event)], event.timeStamp);
    });
  }
  function pointerEnd(event) {
    if (event.pointerId !== pointerId) return;
    event.preventDefault();
    pointerId = null;
    queue(['up', ...screenPoint(event)], event.timeStamp);
  }
  canvas.addEventListener('pointerup', pointerEnd);
  canvas.addEventListener('pointercancel', pointerEnd);
  // A contact whose capture the browser took away ends there too, so the
  // next one is not ignored.
  canvas.addEventListener('lostpointercapture', pointerEnd);
  // No scrolling, zooming or context menu from gestures on the screen. Touches
  // elsewhere keep their default, so a tap on a page button still clicks it
  // (the page's touch-action keeps them from scrolling or zooming).
  for (const type of ['touchstart', 'touchmove'])
    canvas.addEventListener(type, (event) => event.preventDefault(), { passive: false });
  for (const type of ['gesturestart', 'dblclick', 'contextmenu'])
    document.addEventListener(type, (event) => event.preventDefault(), { passive: false });

  // --- Keys -------------------------------------------------------------------

  // Named keys by the number the program knows them by (NamedKey, frontends/common/keys.h).
  const namedKeys = {
    Enter: 1, Backspace: 2, Tab: 3, Escape: 4, Delete: 5,
    ArrowLeft: 6, ArrowRight: 7, ArrowUp: 8, ArrowDown: 9,
  };

  window.addEventListener('keydown', (event) => {
    startAudio();
    keyHandled = false;
    if (event.metaKey || event.isComposing) return;
    const mods = (event.ctrlKey ? 1 : 0) | (event.shiftKey ? 2 : 0) | (event.altKey ? 4 : 0);
    const named = namedKeys[event.key];
    if (named) {
      event.preventDefault();
      keyHandled = true;
      queue(['key', named, 0, mods], event.timeStamp);
      return;
    }
    // Letters, digits and space by their place on the keyboard, as key codes
    // are; the character they type comes on its own.
    const code = event.code || '';
    let keyCode = 0;
    if (/^Key[A-Z]$/.test(code)) keyCode = code.charCodeAt(3);
    else if (/^Digit[0-9]$/.test(code)) keyCode = code.charCodeAt(5);
    else if (code === 'Space') keyCode = 32;
    const typed = event.key.length === 1 || (event.key.length === 2 && event.key.codePointAt(0) > 0xffff);
    if (!keyCode && !typed) return;
    if (event.ctrlKey && !keyCode) return;
    event.preventDefault();
    keyHandled = true;
    if (keyCode) queue(['key', 0, keyCode, mods], event.timeStamp);
    if (typed && !event.ctrlKey && !event.altKey)
      for (let i = 0; i < event.key.length; i++) queue(['char', event.key.charCodeAt(i)]);
  });

  // Phone keyboards type into a hidden field without key codes: what
  // arrives there is passed on as characters and Backspace. It always holds
  // one space, so Backspace has something to delete. The field is made once
  // the first frame is on screen (a form field's style is a cost the first
  // frame need not wait for); until then there is nothing to type into.
  let keyInput = null;
  let textEntry = false;
  let keyHandled = false;  // the key was passed on already; its input is not
  later(() => {
    keyInput = document.createElement('input');
    keyInput.id = 'keys';
    keyInput.type = 'text';
    keyInput.autocomplete = 'off';
    keyInput.spellcheck = false;
    keyInput.setAttribute('inputmode', 'numeric');
    keyInput.setAttribute('autocapitalize', 'off');
    keyInput.setAttribute('aria-label', 'Keyboard input');
    keyInput.value = ' ';
    keyInput.addEventListener('input', (event) => {
      if (!keyHandled) {
        if (event.inputType && event.inputType.startsWith('delete')) queue(['key', 2, 0, 0]);
        else if (event.data) for (let i = 0; i < event.data.length; i++) queue(['char', event.data.charCodeAt(i)]);
      }
      keyHandled = false;
      keyInput.value = ' ';
    });
    document.body.appendChild(keyInput);
    if (textEntry) keyInput.focus({ preventScroll: true });
  });
  window.addEventListener('keyup', () => { keyHandled = false; });

  function setTextEntry(on) {
    textEntry = !!on;
    if (!keyInput) return;
    if (textEntry) keyInput.focus({ preventScroll: true });
    else keyInput.blur();
  }

  // At the program's end: no more input, the screen gives way to the page's
  // "Start again".
  function close() {
    if (keyInput) keyInput.blur();
    canvas.hidden = true;
  }

  return { present, setTextEntry, close };
};
