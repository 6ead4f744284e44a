// The page around the program: the canvas and its scaling, pointer and key
// input, the sound device (an AudioWorklet), the microphone, the end of the
// program, offline start, and window.zelvatro for automation.
//
// The program runs on this thread. While it waits for something to happen it
// is suspended in waitForEvent and the browser is idle; every page event is
// queued here and wakes it. The program's side is frontends/web/*.cpp.
'use strict';

(function () {
  const kWidth = 240;
  const kHeight = 320;
  const kProgramRate = 22050;

  const canvas = document.getElementById('screen');
  const context2d = canvas.getContext('2d', { alpha: false });
  const image = context2d.createImageData(kWidth, kHeight);
  const noteLine = document.getElementById('note');
  const endedBox = document.getElementById('ended');

  const events = [];
  let wake = null;          // resolves the program's pending wait
  let ended = false;
  let runtimeReady = false;
  let resolveReady;
  const ready = new Promise((resolve) => { resolveReady = resolve; });
  let resolveEnded;
  const endedPromise = new Promise((resolve) => { resolveEnded = resolve; });

  function queue(event) {
    if (ended) return;
    // Pointer moves between two wake-ups only need the last position.
    const last = events[events.length - 1];
    if (event[0] === 'move' && last && last[0] === 'move') events[events.length - 1] = event;
    else events.push(event);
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

  // --- Screen -----------------------------------------------------------------

  // The largest whole number of device pixels per screen pixel that fits,
  // placed on device-pixel boundaries so every screen pixel stays a square.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const width = document.documentElement.clientWidth;
    const height = document.documentElement.clientHeight;
    const scale = Math.max(1, Math.floor(Math.min(width * ratio / kWidth, height * ratio / kHeight)));
    canvas.style.width = `${kWidth * scale / ratio}px`;
    canvas.style.height = `${kHeight * scale / ratio}px`;
    canvas.style.left = `${Math.max(0, Math.floor((width * ratio - kWidth * scale) / 2)) / ratio}px`;
    canvas.style.top = `${Math.max(0, Math.floor((height * ratio - kHeight * scale) / 2)) / ratio}px`;
    canvas.dataset.scale = String(scale);
  }
  fit();
  window.addEventListener('resize', fit);
  window.addEventListener('orientationchange', fit);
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
    startAudio();
    // Within the gesture, where every browser lets a focus bring up the keyboard.
    if (textEntry) keyInput.focus({ preventScroll: true });
    if (pointerId !== null || (event.pointerType === 'mouse' && event.button !== 0)) return;
    pointerId = event.pointerId;
    canvas.setPointerCapture(event.pointerId);
    queue(['down', ...screenPoint(event)]);
  });
  canvas.addEventListener('pointermove', (event) => {
    if (event.pointerId !== pointerId) return;
    event.preventDefault();
    queue(['move', ...screenPoint(event)]);
  });
  function pointerEnd(event) {
    if (event.pointerId !== pointerId) return;
    event.preventDefault();
    pointerId = null;
    queue(['up', ...screenPoint(event)]);
  }
  canvas.addEventListener('pointerup', pointerEnd);
  canvas.addEventListener('pointercancel', pointerEnd);
  // A contact whose capture the browser took away ends there too, so the
  // next one is not ignored.
  canvas.addEventListener('lostpointercapture', pointerEnd);
  // No scrolling, zooming or context menu from gestures on the page.
  for (const type of ['touchstart', 'touchmove', 'gesturestart', 'dblclick', 'contextmenu'])
    document.addEventListener(type, (event) => event.preventDefault(), { passive: false });

  // --- Keys -------------------------------------------------------------------

  // Named keys by the number the program knows them by (frontends/web/web_input.cpp).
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
      queue(['key', named, 0, mods]);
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
    if (keyCode) queue(['key', 0, keyCode, mods]);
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

  // --- Sound ------------------------------------------------------------------

  const audio = {
    context: null,
    node: null,
    failed: false,
    active: false,
    capture: false,
    handed: 0,
    inputSamples: 0,
    inputPeak: 0,
    tap: null,
    stats: new Map(),
    statsId: 0,
  };

  function setUpAudio() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context || !window.AudioWorkletNode) {
      audio.failed = true;
      note(window.isSecureContext ? 'No sound: this browser has no AudioWorklet.'
        : 'No sound: the page must be on https or localhost.');
      return;
    }
    try {
      audio.context = new Context({ sampleRate: kProgramRate, latencyHint: 'interactive' });
    } catch {
      // This browser will not run at 22050 Hz: the worklet resamples.
      audio.context = new Context({ latencyHint: 'interactive' });
    }
    audio.context.audioWorklet.addModule('audio-worklet.js').then(() => {
      const node = new AudioWorkletNode(audio.context, 'zelvatro-device', {
        numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [1],
      });
      node.port.onmessage = (event) => fromDevice(event.data);
      node.connect(audio.context.destination);
      audio.node = node;
      node.port.postMessage({ type: 'active', on: audio.active });
      if (!microphone.node) node.port.postMessage({ type: 'capture', on: audio.capture });
      if (microphone.source) microphone.source.connect(node);
    }).catch((error) => {
      audio.failed = true;
      note(`No sound: ${error.message || error}`);
    });
  }

  function fromDevice(message) {
    if (message.type === 'need') queue(['need', message.count]);
    else if (message.type === 'input') {
      audio.inputSamples += message.samples.length;
      for (const v of message.samples) audio.inputPeak = Math.max(audio.inputPeak, Math.abs(v));
      queue(['input', message.samples]);
    }
    else if (message.type === 'stats') {
      const done = audio.stats.get(message.id);
      audio.stats.delete(message.id);
      if (done) done(message);
    }
  }

  // Browsers start sound only from a gesture; the gesture itself still
  // reaches the program.
  function startAudio() {
    for (const context of [audio.context, microphone.context])
      if (context && context.state === 'suspended') context.resume();
    followActivity();
  }
  window.addEventListener('pointerup', startAudio, true);

  function handSamples(samples, asked) {
    audio.handed += samples.length;
    if (audio.tap) audio.tap.push(samples.slice());
    if (audio.node)
      audio.node.port.postMessage({ type: 'samples', samples, asked }, [samples.buffer]);
  }

  function setOutputActive(on) {
    audio.active = !!on;
    if (audio.node) audio.node.port.postMessage({ type: 'active', on: audio.active });
    followActivity();
  }

  // With nothing to play or record the sound device is suspended after a
  // while (what it still holds has played by then), so an idle page costs
  // nothing; it resumes when the program plays or records again.
  const kIdleSuspendMs = 2000;
  let idleTimer = 0;
  function followActivity() {
    clearTimeout(idleTimer);
    const context = audio.context;
    if (!context || ended) return;
    if (audio.active || audio.capture) {
      if (context.state === 'suspended') context.resume();
      return;
    }
    idleTimer = setTimeout(() => {
      if (!audio.active && !audio.capture && context.state === 'running') context.suspend();
    }, kIdleSuspendMs);
  }

  // --- Microphone ---------------------------------------------------------------

  const microphone = { asked: false, stream: null, source: null, context: null, node: null };

  // The node that records: the sound device, or the microphone's own.
  const recorder = () => microphone.node || audio.node;

  function recordAtDeviceRate(stream) {
    const Context = window.AudioContext || window.webkitAudioContext;
    const context = new Context({ latencyHint: 'interactive' });
    microphone.context = context;
    context.audioWorklet.addModule('audio-worklet.js').then(() => {
      const node = new AudioWorkletNode(context, 'zelvatro-device', {
        numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [1],
      });
      node.port.onmessage = (event) => fromDevice(event.data);
      context.createMediaStreamSource(stream).connect(node);
      node.connect(context.destination);
      if (audio.node) audio.node.port.postMessage({ type: 'capture', on: false });
      microphone.node = node;
      node.port.postMessage({ type: 'capture', on: audio.capture });
    }).catch((error) => refuseMicrophone(error.message || String(error)));
  }

  function refuseMicrophone(reason) {
    note(`No sound input (${reason}); the Microphone records silence.`);
  }

  function openMicrophone() {
    microphone.asked = true;
    if (!navigator.mediaDevices || !navigator.mediaDevices.getUserMedia) {
      refuseMicrophone('this page needs https or localhost for it');
      return;
    }
    navigator.mediaDevices.getUserMedia({
      audio: { channelCount: 1, echoCancellation: false, noiseSuppression: false, autoGainControl: false },
    }).then((stream) => {
      if (ended) {
        for (const track of stream.getTracks()) track.stop();
        return;
      }
      microphone.stream = stream;
      if (!audio.context) {
        refuseMicrophone('no sound');
        return;
      }
      try {
        microphone.source = audio.context.createMediaStreamSource(stream);
      } catch {
        // Some browsers record only at the device's own rate: a second
        // context at that rate resamples the microphone to 22050 Hz.
        recordAtDeviceRate(stream);
        return;
      }
      if (audio.node) microphone.source.connect(audio.node);
    }).catch((error) => {
      const reason = error && error.name === 'NotAllowedError' ? 'permission refused'
        : error && (error.name === 'NotFoundError' || error.name === 'OverconstrainedError')
          ? 'no microphone found' : (error && error.message) || String(error);
      refuseMicrophone(reason);
    });
  }

  // Until a microphone is connected (or when none can be), the device records
  // silence at the sound clock's pace.
  function setCapture(on) {
    audio.capture = !!on;
    if (audio.capture && !microphone.asked) openMicrophone();
    if (recorder()) recorder().port.postMessage({ type: 'capture', on: audio.capture });
    followActivity();
  }

  // --- The program's end ----------------------------------------------------------

  function programEnded(code) {
    ended = true;
    events.length = 0;
    keyInput.blur();
    if (microphone.stream) for (const track of microphone.stream.getTracks()) track.stop();
    for (const context of [audio.context, microphone.context])
      if (context) context.close().catch(() => {});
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
    visible: () => !document.hidden,
    // Resolves when an event is queued or after timeout ms (-1: no limit).
    waitForEvent(timeout) {
      if (events.length > 0 || timeout === 0) return Promise.resolve();
      return new Promise((resolve) => {
        let timer = 0;
        wake = () => { clearTimeout(timer); resolve(); };
        if (timeout > 0) timer = setTimeout(() => { wake = null; resolve(); }, timeout);
      });
    },
    takeEvent: () => events.shift() || null,
    setTextEntry,
    handSamples,
    setOutputActive,
    setCapture,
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
    // The sound device as it stands: rates, samples handed to it, played by
    // it, still queued or asked for, underruns, samples recorded and their
    // largest magnitude; latencies in seconds.
    audio() {
      const base = {
        state: audio.context ? audio.context.state : 'none',
        sampleRate: audio.context ? audio.context.sampleRate : 0,
        baseLatency: audio.context ? audio.context.baseLatency || 0 : 0,
        outputLatency: audio.context ? audio.context.outputLatency || 0 : 0,
        handed: audio.handed,
        inputSamples: audio.inputSamples,
        inputPeak: audio.inputPeak,
      };
      if (!audio.node || ended) return Promise.resolve(base);
      const id = ++audio.statsId;
      return new Promise((resolve) => {
        audio.stats.set(id, (device) => resolve({ ...base, ...device }));
        audio.node.port.postMessage({ type: 'stats', id });
      });
    },
    // Keeps a copy of every sample handed to the sound device from now on;
    // tapped() returns them.
    tap() { audio.tap = []; },
    tapped() {
      const chunks = audio.tap || [];
      const all = new Int16Array(chunks.reduce((n, c) => n + c.length, 0));
      let at = 0;
      for (const c of chunks) { all.set(c, at); at += c.length; }
      return Array.from(all);
    },
  };

  // --- Start ------------------------------------------------------------------------

  window.Module = {
    onRuntimeInitialized() { runtimeReady = true; },
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onAbort(reason) {
      note(`Zelvatro stopped: ${reason}`);
      programEnded(-1);
    },
  };

  setUpAudio();
  followActivity();
  if ('serviceWorker' in navigator && window.isSecureContext)
    navigator.serviceWorker.register('sw.js').catch((error) => console.warn(`offline start unavailable: ${error}`));
})();
