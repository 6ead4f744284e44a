// The page around the program: the events it waits for, what it calls on
// the page, its end, offline start, and window.zelvatro for automation.
// The screen and input are zelvatro-screen.js, the sound device and the
// microphone zelvatro-sound.js; the build joins them into one script.
//
// The program runs on this thread. While it waits for something to happen it
// is suspended in waitForEvent and the browser is idle; every page event is
// queued here and wakes it. The program's side is frontends/web/*.cpp.
(function () {
  'use strict';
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

  // What the first frame does not need (the controls' buttons, the hint's
  // text, the phone keyboard's field) is made once it is on screen: their
  // style and fonts are the larger part of a cold page's layout. Their boxes
  // have their sizes from the start, so nothing moves when they come.
  let laters = [];
  function later(fn) {
    if (laters) laters.push(fn);
    else fn();
  }
  function afterFirstFrame() {
    const run = () => {
      if (!laters) return;
      const due = laters;
      laters = null;
      for (const fn of due) fn();
      for (const part of document.querySelectorAll('.later')) part.classList.remove('later');
      resolveReady();
      // The sound device after that: its making blocks the page for a while.
      setTimeout(sound.setUpAudio, 0);
    };
    // The next frame, or soon where a hidden tab draws none.
    requestAnimationFrame(run);
    setTimeout(run, 100);
  }

  const sound = window.ZelvatroSound({ queue, note, ended: () => ended });
  const screen = window.ZelvatroScreen({ queue, startAudio: () => sound.startAudio(), later });

  function present(rgba) {
    screen.present(rgba);
    if (!window.zelvatro.readyAt) {
      window.zelvatro.readyAt = performance.now();
      afterFirstFrame();
    }
  }

  document.addEventListener('visibilitychange', () => {
    if (!document.hidden) queue(['show']);
  });

  // --- The program's end ----------------------------------------------------------

  function programEnded(code) {
    ended = true;
    events.length = 0;
    screen.close();
    sound.close();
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
    later,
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
    setTextEntry: (on) => screen.setTextEntry(on),
    setOutput: (output) => sound.setOutput(output, stepInput),
    played: (epoch) => sound.played(epoch),
    setCapture: (on) => sound.setCapture(on),
    note,
    programEnded,
  };

  // --- Automation -----------------------------------------------------------------

  window.zelvatro = {
    // Resolves once the first frame is on the canvas and the page around it
    // is complete (a frame later).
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
    // Milliseconds from the start of navigation to the first frame on the
    // canvas.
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
