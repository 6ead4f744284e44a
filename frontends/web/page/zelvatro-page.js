// The page around the program: the canvas and its scaling, pointer and key
// input, the end of the program, offline start, and window.zelvatro for
// automation. The sound device and the microphone are zelvatro-sound.js.
//
// The program runs on this thread. While it waits for something to happen it
// is suspended in waitForEvent and the browser is idle; every page event is
// queued here and wakes it. The program's side is frontends/web/*.cpp.
'use strict';

(function () {
  const kWidth = 240;
  const kHeight = 320;

  const canvas = document.getElementById('screen');
  const context2d = canvas.getContext('2d', { alpha: false });
  const image = context2d.createImageData(kWidth, kHeight);
  const noteLine = document.getElementById('note');
  const endedBox = document.getElementById('ended');

  const events = [];
  let wake = null;          // resolves the program's pending wait
  let stepInput = 0;        // when the oldest input the program took since its last wait came
  let ended = false;
  let runtimeReady = false;
  let resolveReady;
  const ready = new Promise((resolve) => { resolveReady = resolve; });
  let resolveEnded;
  const endedPromise = new Promise((resolve) => { resolveEnded = resolve; });

  // at: when the input that made the event came (page milliseconds), for
  // the latency of the sound it changes.
  function queue(event, at = 0) {
    if (ended) return;
    event.at = at;
    // Pointer moves between two wake-ups only need the last position (and
    // the first one's time).
    const last = events[events.length - 1];
    if (event[0] === 'move' && last && last[0] === 'move') {
      event.at = last.at || at;
      events[events.length - 1] = event;
    } else {
      events.push(event);
    }
    if (wake) {
      const w = wake;
      wake = null;
      w();
    }
  }

  function note(text) {
    noteLine.textContent = text;
    noteLine.hidden = !text;
  }

  const sound = window.ZelvatroSound({ queue, note, ended: () => ended });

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

  // pixels: 240 x 320 values 0x00RRGGBB.
  function present(pixels) {
    const data = image.data;
    for (let i = 0, j = 0; i < pixels.length; i++, j += 4) {
      const p = pixels[i];
      data[j] = (p >>> 16) & 255;
      data[j + 1] = (p >>> 8) & 255;
      data[j + 2] = p & 255;
      data[j + 3] = 255;
    }
    context2d.putImageData(image, 0, 0);
    if (!window.zelvatro.readyAt) {
      window.zelvatro.readyAt = performance.now();
      // The sound device once the frame is on screen: its making blocks
      // the page for a while.
      requestAnimationFrame(() => setTimeout(sound.setUpAudio, 0));
    }
    resolveReady();
  }

  document.addEventListener('visibilitychange', () => {
    if (!document.hidden) queue(['show']);
  });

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
    sound.startAudio();
    // Within the gesture, where every browser lets a focus bring up the keyboard.
    if (textEntry) keyInput.focus({ preventScroll: true });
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

  // Named keys by the number the program knows them by (frontends/web/web_input.cpp).
  const namedKeys = {
    Enter: 1, Backspace: 2, Tab: 3, Escape: 4, Delete: 5,
    ArrowLeft: 6, ArrowRight: 7, ArrowUp: 8, ArrowDown: 9,
  };

  window.addEventListener('keydown', (event) => {
    sound.startAudio();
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

  // Phone keyboards type into the hidden field without key codes: what
  // arrives there is passed on as characters and Backspace. It always holds
  // one space, so Backspace has something to delete.
  const keyInput = document.getElementById('keys');
  let textEntry = false;
  let keyHandled = false;  // the key was passed on already; its input is not
  keyInput.value = ' ';
  keyInput.addEventListener('input', (event) => {
    if (!keyHandled) {
      if (event.inputType && event.inputType.startsWith('delete')) queue(['key', 2, 0, 0]);
      else if (event.data) for (let i = 0; i < event.data.length; i++) queue(['char', event.data.charCodeAt(i)]);
    }
    keyHandled = false;
    keyInput.value = ' ';
  });
  window.addEventListener('keyup', () => { keyHandled = false; });

  function setTextEntry(on) {
    textEntry = !!on;
    if (textEntry) keyInput.focus({ preventScroll: true });
    else keyInput.blur();
  }

  // --- The program's end ----------------------------------------------------------

  function programEnded(code) {
    ended = true;
    events.length = 0;
    keyInput.blur();
    sound.close();
    canvas.hidden = true;
    endedBox.hidden = false;
    document.getElementById('ended-text').textContent =
      code === 0 ? 'Zelvatro has ended.' : `Zelvatro has ended (exit code ${code}).`;
    resolveEnded(code);
  }

  document.getElementById('again').addEventListener('click', () => location.reload());

  // --- The interface the program calls ---------------------------------------------

  window.ZelvatroPage = {
    present,
    queue,  // for the page's controls (patch-controls.js)
    visible: () => !document.hidden,
    // Resolves when an event is queued or after timeout ms (-1: no limit).
    waitForEvent(timeout) {
      if (events.length > 0 || timeout === 0) return Promise.resolve();
      stepInput = 0;
      return new Promise((resolve) => {
        let timer = 0;
        wake = () => { clearTimeout(timer); resolve(); };
        if (timeout > 0) timer = setTimeout(() => { wake = null; resolve(); }, timeout);
      });
    },
    takeEvent() {
      const event = events.shift() || null;
      if (event && event.at && !stepInput) stepInput = event.at;
      return event;
    },
    setTextEntry,
    setOutput: (output) => sound.setOutput(output, stepInput),
    played: (epoch) => sound.played(epoch),
    setCapture: (on) => sound.setCapture(on),
    note,
    programEnded,
  };

  // --- Automation -----------------------------------------------------------------

  window.zelvatro = {
    // Resolves once the first frame is on the canvas.
    ready,
    // Resolves with the exit code when the program has ended.
    ended: endedPromise,
    // The same object as the headless `state` command; null once ended.
    state() {
      if (ended || !runtimeReady) return null;
      return JSON.parse(Module.UTF8ToString(Module._ZelvatroStateJson()));
    },
    // The program's memory in bytes: the wasm memory, the heap's end, the
    // stack's size and its deepest use so far; null once ended.
    memory() {
      if (ended || !runtimeReady) return null;
      return JSON.parse(Module.UTF8ToString(Module._ZelvatroMemoryJson()));
    },
    // The sound device as it stands (zelvatro-sound.js, stats).
    audio: () => sound.stats(),
    // Keeps a copy of every program sample the sound device plays from now
    // on; tapped() resolves with them.
    tap: () => sound.tap(),
    tapped: () => sound.tapped(),
    // Milliseconds from the start of navigation to the first frame.
    readyAt: 0,
  };

  // --- Start ------------------------------------------------------------------------

  window.Module = {
    // The code the page's head began to compile; fetched again as bytes
    // where that failed (a server that does not say application/wasm).
    instantiateWasm(imports, receive) {
      (window.zelvatroWasm || Promise.reject(new Error('not started')))
        .catch(() => fetch('zelvatro.wasm').then((r) => r.arrayBuffer()).then((b) => WebAssembly.compile(b)))
        .then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
        .catch((error) => {
          note(`Zelvatro cannot start: ${error.message || error}`);
          programEnded(-1);
        });
      return {};
    },
    onRuntimeInitialized() { runtimeReady = true; },
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onAbort(reason) {
      note(`Zelvatro stopped: ${reason}`);
      programEnded(-1);
    },
  };

  // The service worker for offline starts, once the first frame is shown: it
  // then takes the files from the browser's cache (the server's validators
  // make that a cheap check) rather than downloading them again beside the
  // page.
  if ('serviceWorker' in navigator && window.isSecureContext) {
    ready.then(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))))
      .then(() => navigator.serviceWorker.register('sw.js'))
      .then(watchForUpdate)
      .catch((error) => console.warn(`offline start unavailable: ${error}`));
  }

  // A new build's worker waits while this page runs the old one, so the two
  // builds' files never mix; the page offers to load the new one.
  function watchForUpdate(registration) {
    const offer = (worker) => {
      if (!navigator.serviceWorker.controller) return;
      document.getElementById('update').hidden = false;
      document.getElementById('load-update').onclick = () => {
        navigator.serviceWorker.addEventListener('controllerchange', () => location.reload(), { once: true });
        worker.postMessage('activate');
      };
    };
    if (registration.waiting) offer(registration.waiting);
    registration.addEventListener('updatefound', () => {
      const worker = registration.installing;
      if (!worker) return;
      worker.addEventListener('statechange', () => { if (worker.state === 'installed') offer(worker); });
    });
  }
})();
