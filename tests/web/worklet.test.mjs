// The sound device's processor under node: it plays what it is handed by
// itself (a repeated period, or a stretch it asks to be followed in good
// time), applies a new hand-over at its own position, reports that position,
// counts silent frames where they fell, and resamples both directions when
// the context runs at another rate.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { sourceDir } from './harness.mjs';

const source = readFileSync(join(sourceDir, 'frontends/web/page/audio-worklet.js'), 'utf8');

// A processor as the audio thread would make it, at the given rate; posted
// messages are collected, and currentFrame runs on with each quantum.
function makeDevice(rate) {
  let Processor;
  const posted = [];
  const clock = { frame: 0 };
  class AudioWorkletProcessor {
    constructor() { this.port = { postMessage: (m) => posted.push(m), onmessage: null }; }
  }
  const scope = new Function('AudioWorkletProcessor', 'registerProcessor', 'sampleRate', 'clock',
    source.replace(/currentFrame/g, 'clock.frame'));
  scope(AudioWorkletProcessor, (name, cls) => { Processor = cls; }, rate, clock);
  const device = new Processor();
  const send = (message) => device.port.onmessage({ data: message });
  const render = (input) => {
    const out = new Float32Array(128);
    device.process([input ? [input] : []], [[out]]);
    clock.frame += 128;
    return out;
  };
  const heard = (quanta) => {
    const all = [];
    for (let q = 0; q < quanta; q++) all.push(...Array.from(render(), (v) => Math.round(v * 32768)));
    return all;
  };
  return { device, posted, send, render, heard, clock };
}

const output = (fields) => ({ type: 'output', epoch: 1, run: true, from: 0, period: 0, more: false, id: 0, ...fields });
const block = (n, f) => Int16Array.from({ length: n }, (_, i) => f(i));

test('a period repeats by itself, a new one applies at the position reached, and the position is reported', () => {
  const d = makeDevice(22050);
  const a = block(300, (i) => i * 3 - 400);
  d.send(output({ samples: a, period: 300, span: 1e9, more: true }));
  // 40 quanta with nobody answering: no silence, no request.
  let heard = d.heard(40);
  assert.deepEqual(heard, Array.from({ length: 5120 }, (_, k) => a[k % 300]));
  assert.equal(d.posted.filter((m) => m.type === 'need').length, 0);
  const reports = d.posted.filter((m) => m.type === 'position').map((m) => m.position);
  assert.deepEqual(reports, [2048, 4096]);

  // Handed over from an older position (the last report): its phase is kept.
  const b = block(300, (i) => 1000 + i);
  d.send(output({ samples: b, from: 4096, period: 300, span: 1e9, more: true, id: 7 }));
  heard = d.heard(2);
  assert.deepEqual(heard, Array.from({ length: 256 }, (_, k) => b[(5120 + k - 4096) % 300]));
  assert.equal(d.device.silentFrames, 0);

  // Paused: silence that is not counted, the position told at once, and a
  // reset starts the next epoch at 0.
  d.send(output({ run: false }));
  assert.equal(d.posted.at(-1).position, 5376);
  assert.ok(d.heard(4).every((v) => v === 0));
  assert.equal(d.device.position, 5376);
  d.send(output({ epoch: 2, samples: a, period: 300, span: 1e9, more: true }));
  assert.deepEqual(d.heard(1), Array.from(a.slice(0, 128)));
  assert.equal(d.device.silentFrames, 0);
});

test('a stretch is followed up in good time; a late answer is silence counted in frames, and the lead grows', () => {
  const d = makeDevice(22050);
  const signal = block(100000, (i) => (i * 37) % 30000);
  d.send(output({ samples: signal.slice(0, 2000), span: 2000, more: true }));
  d.heard(8);  // 1024 played, 976 held: within the first lead of 1024
  const need = d.posted.find((m) => m.type === 'need');
  assert.ok(need, 'no request');
  assert.equal(need.position, 1024);
  // Answered late, after 23 quanta: 2944 - 2000 = 944 frames silent.
  d.heard(15);
  const frameAtStarve = 2000;
  assert.equal(d.device.silentFrames, 944);
  assert.deepEqual(d.device.silences, [{ frame: frameAtStarve, frames: 944 }]);
  assert.equal(d.device.lead, 2048);
  d.send(output({ samples: signal.slice(2000, 10000), from: 2000, span: 8000, more: false }));
  assert.deepEqual(d.heard(1), Array.from(signal.slice(2000, 2128)));

  // The chain's end: silence that is not counted, and the position told.
  d.heard(80);
  assert.equal(d.device.running, false);
  assert.equal(d.device.silentFrames, 944);
  assert.equal(d.posted.at(-1).position, 10000);
});

test('at 48000 Hz the output interpolates and the input is resampled to 22050 Hz', () => {
  const d = makeDevice(48000);
  const ramp = block(20000, (i) => i * 8);
  d.send(output({ samples: ramp, span: 20000 }));
  let out = [];
  for (let q = 0; q < 40; q++) out.push(...d.render());
  // A ramp stays a ramp: each frame 22050 / 48000 samples on.
  out = out.slice(8).map((v) => v * 32768);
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

test('the tap gives the program samples played, and stats tell position, lead and silences', () => {
  const d = makeDevice(22050);
  const a = block(64, (i) => i - 32);
  d.send({ type: 'tap', on: true });
  d.send(output({ samples: a, period: 64, span: 1000, more: false }));
  d.heard(10);
  d.send({ type: 'stats', id: 3, tapped: true });
  const stats = d.posted.at(-1);
  assert.equal(stats.id, 3);
  assert.equal(stats.position, 1000);
  assert.deepEqual(Array.from(stats.tapped), Array.from({ length: 1000 }, (_, k) => a[k % 64]));
  assert.equal(stats.silentFrames, 0);
});
