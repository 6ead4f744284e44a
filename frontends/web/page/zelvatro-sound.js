// The page's sound side: the sound device (an AudioWorklet, in
// audio-worklet.js), the microphone and what the program hands them. The
// page (zelvatro-page.js) makes it with ZelvatroSound(host), where host
// gives queue(event) for the program, note(text) for the page's line and
// ended() once the program has ended.
'use strict';

window.ZelvatroSound = function (host) {
  const { queue, note } = host;
  const isEnded = host.ended;
  const kProgramRate = 22050;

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
    if (!context || isEnded()) return;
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
      if (isEnded()) {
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

  // Stops the microphone and closes the sound devices at the program's end.
  function close() {
    clearTimeout(idleTimer);
    if (microphone.stream) for (const track of microphone.stream.getTracks()) track.stop();
    for (const context of [audio.context, microphone.context])
      if (context) context.close().catch(() => {});
  }

  // The sound device as it stands: rates, samples handed to it, played by
  // it, still queued or asked for, underruns, samples recorded and their
  // largest magnitude; latencies in seconds.
  function stats() {
    const base = {
      state: audio.context ? audio.context.state : 'none',
      sampleRate: audio.context ? audio.context.sampleRate : 0,
      baseLatency: audio.context ? audio.context.baseLatency || 0 : 0,
      outputLatency: audio.context ? audio.context.outputLatency || 0 : 0,
      handed: audio.handed,
      inputSamples: audio.inputSamples,
      inputPeak: audio.inputPeak,
    };
    if (!audio.node || isEnded()) return Promise.resolve(base);
    const id = ++audio.statsId;
    return new Promise((resolve) => {
      audio.stats.set(id, (device) => resolve({ ...base, ...device }));
      audio.node.port.postMessage({ type: 'stats', id });
    });
  }

  // Keeps a copy of every sample handed to the sound device from now on;
  // tapped() returns them.
  function tap() { audio.tap = []; }
  function tapped() {
    const chunks = audio.tap || [];
    const all = new Int16Array(chunks.reduce((n, c) => n + c.length, 0));
    let at = 0;
    for (const c of chunks) { all.set(c, at); at += c.length; }
    return Array.from(all);
  }

  setUpAudio();
  followActivity();
  return { startAudio, handSamples, setOutputActive, setCapture, close, stats, tap, tapped };
};
