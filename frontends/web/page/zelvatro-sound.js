// The page's sound side: the sound device (an AudioWorklet, in
// audio-worklet.js), the microphone and what the program hands them. The
// page (zelvatro-page.js) makes it with ZelvatroSound(host), where host
// gives queue(event) for the program, note(text) for the page's line and
// ended() once the program has ended. The page calls setUpAudio() once the
// first frame is on screen.

window.ZelvatroSound = function (host) {
  'use strict';
  const { queue, note } = host;
  const isEnded = host.ended;
  const kProgramRate = 22050;

  const audio = {
    context: null,
    node: null,
    failed: false,
    run: false,             // the output is meant to sound
    capture: false,
    epoch: 0,               // the program's count of output resets
    position: 0,            // program samples the device has played in that epoch
    output: null,           // the last hand-over, until the device exists
    handOvers: 0,
    inputSamples: 0,
    inputPeak: 0,
    tap: false,
    stats: new Map(),
    statsId: 0,
    suspends: 0,            // suspensions of ours, which a stuck start must not be blamed on
    stuck: false,           // the line says that the device does not start
    slowStart: false,       // a start took long: the device is kept running
    askedAt: 0,             // when the device was last made or asked to start
    movedAt: 0,             // when its position last moved on
    gestured: false,        // a gesture has come (a device made later is started)
    outputLatency: 0,       // seconds, as last read
    sentAt: new Map(),      // hand-over id: {input, sent}
    changes: [],            // {input, sent, heard}: what a change cost, in page milliseconds
  };
  const kResumeTimeoutMs = 2000;
  const kSlowStartMs = 300;
  const kMaxChanges = 2000;

  // Made at the first gesture or once the first frame is on screen, so the
  // program's start does not wait for the sound device.
  let setUpTimer = 0;
  function setUpAudio() {
    if (audio.context || audio.failed || isEnded()) return;
    clearTimeout(setUpTimer);
    setUpTimer = 0;
    const ago = leftAgo();
    if (ago >= 0 && ago < kAfterLeaveMs) {
      setUpTimer = setTimeout(setUpAudio, kAfterLeaveMs - ago);
      return;
    }
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context || !window.AudioWorkletNode) {
      audio.failed = true;
      note(window.isSecureContext ? 'No sound: this browser has no AudioWorklet.'
        : 'No sound: the page must be on https or localhost.');
      if (microphone.stream) refuseMicrophone('no sound');
      return;
    }
    try {
      audio.context = new Context({ sampleRate: kProgramRate, latencyHint: 'interactive' });
    } catch {
      // This browser will not run at 22050 Hz: the worklet resamples.
      audio.context = new Context({ latencyHint: 'interactive' });
    }
    const context = audio.context;
    if (microphone.stream && !microphone.source && !microphone.context) connectMicrophone();
    // Made after a gesture that came while the old page's device closed:
    // that gesture's start is owed to it (the page has been used, so the
    // browser lets it start now).
    if (audio.gestured) setTimeout(() => resume(context), 0);
    audio.askedAt = performance.now();
    context.addEventListener('statechange', () => {
      // A device that takes this long to start (Firefox on PulseAudio often
      // takes 1 to 2 s) is not suspended when idle: Play would wait for it.
      if (context.state === 'running' && performance.now() - audio.askedAt > kSlowStartMs) audio.slowStart = true;
      if (context.state === 'running' && audio.stuck) {
        audio.stuck = false;
        note('');
      }
    });
    context.audioWorklet.addModule('audio-worklet.js').then(() => {
      if (isEnded()) return;
      const node = new AudioWorkletNode(context, 'zelvatro-device', {
        numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [1],
      });
      node.port.onmessage = (event) => fromDevice(event.data);
      node.connect(context.destination);
      audio.node = node;
      if (audio.tap) node.port.postMessage({ type: 'tap', on: true });
      if (audio.output) sendOutput(audio.output);
      audio.output = null;
      if (!microphone.node) node.port.postMessage({ type: 'capture', on: audio.capture });
      if (microphone.source) microphone.source.connect(node);
    }).catch((error) => {
      audio.failed = true;
      note(`No sound: ${error.message || error}`);
    });
    followActivity();
  }

  function fromDevice(message) {
    if (message.type === 'position' || message.type === 'need') {
      if (message.epoch === audio.epoch) follow(message.position);
      if (message.type === 'need') queue(['need']);
    } else if (message.type === 'input') {
      audio.inputSamples += message.samples.length;
      for (const v of message.samples) audio.inputPeak = Math.max(audio.inputPeak, Math.abs(v));
      queue(['input', message.samples]);
    } else if (message.type === 'stats') {
      if (message.epoch === audio.epoch) follow(message.position);
      for (const { id, frame } of message.applied) noteHeard(id, frame);
      const done = audio.stats.get(message.id);
      audio.stats.delete(message.id);
      if (done) done(message);
    }
  }

  // The device's position, and when it last moved on.
  function follow(position) {
    if (position !== audio.position) audio.movedAt = performance.now();
    audio.position = position;
  }

  // Firefox's outputLatency (and getOutputTimestamp()) can hang the page
  // while its device starts or stalls: it is read only while the device
  // plays, else the last figure is given.
  function outputLatency() {
    const context = audio.context;
    if (context && context.state === 'running' && performance.now() - audio.movedAt < 300)
      audio.outputLatency = context.outputLatency || 0;
    return audio.outputLatency;
  }

  // A hand-over the device applied at this frame of its clock: when that is
  // heard, on the page's clock.
  function noteHeard(id, frame) {
    const sent = audio.sentAt.get(id);
    audio.sentAt.delete(id);
    if (!sent || !audio.context) return;
    // By the context's clock and latencies, not getOutputTimestamp().
    const context = audio.context;
    const heard = performance.now() + (frame / context.sampleRate - context.currentTime +
      (context.baseLatency || 0) + outputLatency()) * 1000;
    if (audio.changes.length < kMaxChanges) audio.changes.push({ ...sent, heard });
  }

  // Browsers start sound only from a gesture; the gesture itself still
  // reaches the program.
  function startAudio() {
    audio.gestured = true;
    setUpAudio();
    for (const context of [audio.context, microphone.context]) resume(context);
    followActivity();
  }
  window.addEventListener('pointerup', startAudio, true);

  // A device that does not start within a while (no usable sound device:
  // the resume never settles, or the context stays suspended) is said so on
  // the page; every promise here is answered, whatever becomes of the device.
  function resume(context) {
    if (!context || isEnded() || context.state === 'running' || context.state === 'closed') return;
    if (context === audio.context) audio.askedAt = performance.now();
    context.resume().catch(() => {});
    if (context !== audio.context) return;
    const suspends = audio.suspends;
    setTimeout(() => {
      if (isEnded() || audio.suspends !== suspends || context.state === 'running' || context.state === 'closed') return;
      // Before any gesture a browser may hold the start back on purpose.
      if (navigator.userActivation && !navigator.userActivation.hasBeenActive) return;
      audio.stuck = true;
      note('No sound output (the sound device does not start); the program plays silently.');
    }, kResumeTimeoutMs);
  }

  function suspend(context) {
    audio.suspends++;
    context.suspend().catch(() => {});
  }

  function sendOutput(message) {
    audio.node.port.postMessage({ type: 'output', ...message },
      message.samples.length > 0 ? [message.samples.buffer] : []);
  }

  // What the output plays from now on (frontends/web/wave_web.cpp); inputAt:
  // when the oldest input of the program's step that made it came.
  function setOutput(message, inputAt) {
    if (message.epoch !== audio.epoch) {
      audio.epoch = message.epoch;
      audio.position = 0;
    }
    message.id = ++audio.handOvers;
    if (message.run && inputAt) audio.sentAt.set(message.id, { input: inputAt, sent: performance.now() });
    if (audio.node) sendOutput(message);
    else audio.output = message;
    if (message.run !== audio.run) {
      audio.run = message.run;
      followActivity();
    }
  }

  const played = (epoch) => (epoch === audio.epoch ? audio.position : 0);

  // With nothing to play or record the sound device is suspended after a
  // while (what it still holds has played by then), so an idle page costs
  // nothing; it resumes when the program plays or records again.
  const kIdleSuspendMs = 2000;
  let idleTimer = 0;
  function followActivity() {
    clearTimeout(idleTimer);
    const context = audio.context;
    if (!context || isEnded()) return;
    if (audio.run || audio.capture) {
      resume(context);
      return;
    }
    idleTimer = setTimeout(() => {
      if (!audio.run && !audio.capture && !audio.slowStart && context.state === 'running') suspend(context);
    }, kIdleSuspendMs);
  }

  // The sound device's figures, or null when there is none or it does not answer.
  // Some engines hold a suspended device's messages until it runs again:
  // then the page's own figures do.
  const kStatsTimeoutMs = 1000;
  function deviceStats(extra = {}) {
    if (!audio.node || isEnded()) return Promise.resolve(null);
    const id = ++audio.statsId;
    return new Promise((resolve) => {
      const timer = setTimeout(() => {
        audio.stats.delete(id);
        resolve(null);
      }, kStatsTimeoutMs);
      audio.stats.set(id, (reply) => {
        clearTimeout(timer);
        resolve(reply);
      });
      audio.node.port.postMessage({ type: 'stats', id, ...extra });
    });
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

  function connectMicrophone() {
    try {
      microphone.source = audio.context.createMediaStreamSource(microphone.stream);
    } catch {
      // Some browsers record only at the device's own rate: a second
      // context at that rate resamples the microphone to 22050 Hz.
      recordAtDeviceRate(microphone.stream);
      return;
    }
    if (audio.node) microphone.source.connect(audio.node);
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
      // A device still to be made takes the microphone when it is.
      if (audio.context) connectMicrophone();
      else if (!setUpTimer) refuseMicrophone('no sound');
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

  // Stops the microphone and closes the sound devices at the program's end;
  // a question to the device still open is answered with nothing.
  function close() {
    clearTimeout(idleTimer);
    clearTimeout(setUpTimer);
    if (microphone.stream) for (const track of microphone.stream.getTracks()) track.stop();
    for (const context of [audio.context, microphone.context])
      if (context) context.close().catch(() => {});
    for (const done of audio.stats.values()) done(null);
    audio.stats.clear();
  }

  // The browser closes a page's sound device a second or two after the page
  // has gone (whatever the page asks at pagehide), and Firefox on
  // PulseAudio, stopping a device while another one starts to play, can
  // stall every device of the browser for good. So a page that goes away
  // with a device notes when, and the next page of this tab makes its own
  // only once the old one is closed (what the program plays by then waits
  // for it, and a microphone is connected to it).
  const kLeftKey = 'zelvatro-sound-left';
  const kAfterLeaveMs = 3000;
  window.addEventListener('pagehide', () => {
    try {
      if (audio.context && audio.context.state !== 'closed') sessionStorage.setItem(kLeftKey, String(Date.now()));
    } catch { /* no storage: nothing to wait for */ }
  });
  function leftAgo() {
    try {
      const left = Number(sessionStorage.getItem(kLeftKey));
      return left ? Date.now() - left : Infinity;
    } catch {
      return Infinity;
    }
  }

  // The sound device as it stands: its context's state, rates and latencies
  // (seconds); the program samples it has played (`position`), holds ahead
  // (`held`) and asks for more how early (`lead`); its clock (`frame`), its
  // silent frames while meant to sound and where they fell (`silences`,
  // frames of that clock); samples recorded and their largest magnitude;
  // `changes`: for each change of the sound after an input, when the input
  // came, when the device was handed the change and when it is heard (page
  // milliseconds).
  async function stats() {
    const device = await deviceStats();
    const context = audio.context;
    return {
      state: context ? context.state : 'none',
      sampleRate: context ? context.sampleRate : 0,
      baseLatency: context ? context.baseLatency || 0 : 0,
      outputLatency: outputLatency(),
      running: audio.run,
      handOvers: audio.handOvers,
      position: audio.position,
      held: 0,
      lead: 0,
      silentFrames: 0,
      silences: [],
      frame: 0,
      ...(device ? {
        position: device.position, held: device.held, lead: device.lead, frame: device.frame,
        silentFrames: device.silentFrames, silences: device.silences,
      } : {}),
      changes: audio.changes.slice(),
      inputSamples: audio.inputSamples,
      inputPeak: audio.inputPeak,
    };
  }

  // Keeps a copy of every program sample the sound device plays from now
  // on; tapped() returns them (and starts the copy afresh).
  function tap() {
    audio.tap = true;
    if (audio.node) audio.node.port.postMessage({ type: 'tap', on: true });
  }
  async function tapped() {
    const device = await deviceStats({ tapped: true });
    return device ? Array.from(device.tapped) : [];
  }

  return { setUpAudio, startAudio, setOutput, played, setCapture, close, stats, tap, tapped };
};
