// The sound device's processor under node: chunks played in order at
// 22050 Hz, requests kept within the lead, and both directions resampled
// when the context runs at another rate.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { sourceDir } from './harness.mjs';

const source = readFileSync(join(sourceDir, 'frontends/web/page/audio-worklet.js'), 'utf8');

// A processor as the audio thread would make it, at the given rate; posted
// messages are collected.
function makeDevice(rate) {
  let Processor;
  const posted = [];
  class AudioWorkletProcessor {
    constructor() { this.port = { postMessage: (m) => posted.push(m), onmessage: null }; }
  }
  new Function('AudioWorkletProcessor', 'registerProcessor', 'sampleRate', source)(
    AudioWorkletProcessor, (name, cls) => { Processor = cls; }, rate);
  const device = new Processor();
  const send = (message) => device.port.onmessage({ data: message });
  const render = (input) => {
    const out = new Float32Array(128);
    device.process([input ? [input] : []], [[out]]);
    return out;
  };
  return { device, posted, send, render };
}

// Answers every request with the next samples of `signal`.
function answer(d, signal, at) {
  for (const m of d.posted.splice(0)) {
    if (m.type !== 'need') continue;
    const samples = Int16Array.from(signal.slice(at.n, at.n + m.count));
    at.n += samples.length;
    d.send({ type: 'samples', samples, asked: m.count });
  }
}

test('at 22050 Hz the output plays the handed samples exactly, never more than 640 ahead', () => {
  const d = makeDevice(22050);
  const signal = Array.from({ length: 20000 }, (_, i) => ((i * 37) % 65536) - 32768);
  const at = { n: 0 };
  d.send({ type: 'active', on: true });
  const heard = [];
  for (let q = 0; q < 100; q++) {
    heard.push(...Array.from(d.render(), (v) => Math.round(v * 32768)));
    assert.ok(d.device.queued + d.device.requested <= 640);
    answer(d, signal, at);
  }
  // The first quantum is silence: nothing had been asked for yet.
  assert.deepEqual(heard.slice(128), signal.slice(0, heard.length - 128));
  assert.equal(d.device.underruns, 0);

  // Paused, it asks for nothing more and plays out what it holds.
  d.send({ type: 'active', on: false });
  const held = d.device.queued;
  for (let q = 0; q < 10; q++) d.render();
  assert.equal(d.posted.filter((m) => m.type === 'need').length, 0);
  assert.equal(d.device.played, at.n);
  assert.ok(held > 0);
});

test('at 48000 Hz the output interpolates and the input is resampled to 22050 Hz', () => {
  const d = makeDevice(48000);
  const at = { n: 0 };
  const ramp = Array.from({ length: 4000 }, (_, i) => i * 8);
  d.send({ type: 'active', on: true });
  let out = [];
  for (let q = 0; q < 40; q++) {
    out.push(...d.render());
    answer(d, ramp, at);
  }
  // A ramp stays a ramp: each frame 22050 / 48000 samples on.
  out = out.slice(400).map((v) => v * 32768);
  for (let i = 1; i < out.length; i++) assert.ok(Math.abs(out[i] - out[i - 1] - 8 * 22050 / 48000) < 0.01);

  d.send({ type: 'capture', on: true });
  const frames = 48000;
  const input = new Float32Array(128).fill(0.5);
  for (let f = 0; f < frames; f += 128) d.render(input);
  const recorded = d.posted.filter((m) => m.type === 'input').flatMap((m) => Array.from(m.samples));
  // One second of input: 22050 samples, 21 whole chunks of 1024 sent so far.
  assert.equal(recorded.length, Math.floor(22050 / 1024) * 1024);
  assert.ok(recorded.every((v) => v === 16384));
});
