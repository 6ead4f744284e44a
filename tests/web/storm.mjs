// A finger dragging the Oscillator's frequency slider back and forth while
// the patch plays, with the page's main thread slowed down as a cheap
// phone's is (DevTools CPU throttling): what the sound device went through.
// Shared by the browser tests and scripts/measure_web.sh.
import {
  pagePoint, rectCentre, state, tap, waitForState, windowByText,
} from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const kAddOscillator = 108;
const kAddNoise = 109;

function diagramTop(s) {
  const panel = s.windows.find((w) => w.class === s.panel.class);
  return panel.rect[3] + 1;
}

// Adds Oscillators and Noise generators (nothing to wire) until the patch
// holds `count` modules.
export async function fillPatch(page, count) {
  let s = await state(page);
  while (s.patch.moduleCount < count) {
    const n = s.patch.moduleCount;
    const command = n % 2 ? kAddNoise : kAddOscillator;
    await tap(page, ...rectCentre(s.menubar.find((b) => b.command === command).rect));
    s = await waitForState(page, (t) => t.patch.moduleCount === n + 1, `module ${n + 1}`);
  }
}

// Selects the first Oscillator and plays; returns the frequency slider's rect.
export async function playOscillator(page) {
  let s = await state(page);
  const r = s.patch.modules[1].rect;
  await tap(page, Math.floor((r[0] + r[2]) / 2), Math.floor((r[1] + r[3]) / 2) + diagramTop(s));
  s = await waitForState(page, (t) => t.panel.class === 'OscillatorClass', 'the Oscillator panel');
  if (!s.patch.playing) {
    await tap(page, ...rectCentre(windowByText(s, 'Play').rect));
    s = await waitForState(page, (t) => t.patch.playing, 'playing');
  }
  const audio = () => page.evaluate(() => window.zelvatro.audio());
  const end = Date.now() + 5000;
  while ((await audio()).position < 4096 && Date.now() < end) await sleep(50);
  return s.windows.find((w) => w.class === 'msctls_trackbar32' && w.visible).rect;
}

const percentile = (values, p) => {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(p * sorted.length) - 1)];
};

// Drags the slider for `seconds` at the given CPU slow-down. Returns the
// moves made, the device's silent frames in that time and where they fell
// (seconds into the storm), and how long a move took to be heard (ms).
export async function storm(page, slider, { seconds, throttle = 1 }) {
  const cdp = await page.createCDPSession();
  const y = Math.floor((slider[1] + slider[3]) / 2);
  const left = slider[0] + 2;
  const width = slider[2] - slider[0] - 4;
  const point = async (x) => { const p = await pagePoint(page, x, y); return { x: p.x, y: p.y }; };
  const before = await page.evaluate(() => window.zelvatro.audio());
  const startedAt = await page.evaluate(() => performance.now());
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: throttle });
  let moves = 0;
  try {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [await point(left + width / 2)] });
    const end = Date.now() + seconds * 1000;
    while (Date.now() < end) {
      // Back and forth about twice a second, a move every 16 ms.
      const x = Math.round(left + width * (0.5 + 0.5 * Math.sin(moves * 0.2)));
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [await point(x)] });
      moves++;
      await sleep(16);
    }
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  } finally {
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
    await cdp.detach();
  }
  await sleep(300);
  const after = await page.evaluate(() => window.zelvatro.audio());
  const rate = after.sampleRate;
  const changes = after.changes.filter((c) => c.input >= startedAt);
  const heardMs = changes.map((c) => c.heard - c.input);
  const silences = after.silences.slice(before.silences.length)
    .map((s) => ({ at: (s.frame - before.frame) / rate, frames: s.frames }));
  return {
    seconds,
    throttle,
    moves,
    changes: changes.length,
    silentFrames: after.silentFrames - before.silentFrames,
    silences,
    outputLatencyMs: after.outputLatency * 1000,
    p50: percentile(heardMs, 0.5),
    p95: percentile(heardMs, 0.95),
    max: heardMs.length ? Math.max(...heardMs) : NaN,
  };
}
