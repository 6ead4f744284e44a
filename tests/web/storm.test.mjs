// Sound that never starves: the default patch and a patch of 20 modules
// play while a finger drags the Oscillator's frequency slider, with the
// page's main thread slowed down 6 times as a cheap phone's is. The sound
// device counts every silent frame and when it fell; at full speed a move is
// heard within 50 ms (95th percentile) plus the sound card's own buffer (the
// context's output latency, as for the window front end).
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { openProgram, useBrowser } from './harness.mjs';
import { fillPatch, playOscillator, storm } from './storm.mjs';

const seconds = Number(process.env.ZELVATRO_STORM_SECONDS || 10);
const cheapPhone = { width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

describe('a slider storm on a slow phone', () => {
  const held = useBrowser();

  for (const modules of [6, 20]) {
    test(`${modules} modules: no silent frame at 6x throttling, and a move heard within 50 ms at 1x`, async () => {
      const page = await openProgram(held.browser, held.server.url, cheapPhone);
      try {
        await fillPatch(page, modules);
        const slider = await playOscillator(page);
        const full = await storm(page, slider, { seconds: Math.min(5, seconds), throttle: 1 });
        const slow = await storm(page, slider, { seconds, throttle: 6 });
        for (const r of [full, slow]) {
          console.log(`${modules} modules at ${r.throttle}x for ${r.seconds} s: ${r.moves} moves, ` +
            `${r.changes} changes heard after ${r.p50.toFixed(1)} ms (p50), ${r.p95.toFixed(1)} ms (p95), ` +
            `${r.max.toFixed(1)} ms (max), output latency ${r.outputLatencyMs.toFixed(1)} ms included; ` +
            `${r.silentFrames} silent frames ${JSON.stringify(r.silences)}`);
        }
        assert.ok(full.changes > 50 && slow.changes > 20, 'too few changes');
        assert.equal(slow.silentFrames, 0, `silent at ${JSON.stringify(slow.silences)}`);
        assert.equal(full.silentFrames, 0, `silent at ${JSON.stringify(full.silences)}`);
        assert.ok(full.p95 - full.outputLatencyMs <= 50, `p95 ${full.p95} ms`);
        // The memory the web build starts with is enough, and the stack's
        // reserve is far from used.
        const memory = await page.evaluate(() => window.zelvatro.memory());
        assert.equal(memory.memory, 8 * 1024 * 1024, 'the wasm memory grew');
        assert.ok(memory.stackUsed < memory.stackSize / 8, `stack ${memory.stackUsed} of ${memory.stackSize}`);
        assert.deepEqual(page.errors, []);
      } finally {
        await page.close();
      }
    });
  }
});
