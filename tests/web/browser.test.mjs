// The web build in Debian's headless Chromium: first frame, sound, touch
// editing on a phone viewport, Ctrl+Q, the microphone and offline start.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  openProgram, readPng, readWavSamples, state, tap, touchDrag, useBrowser, withBrowser,
  waitForState, windowByText, rectCentre, screenPixels, phone, pagePoint,
  evaluateWithoutGesture, sourceDir, webDir, runNative as runNativeIn,
} from './harness.mjs';
import { waitFor } from './engines.mjs';

const kLoop = 5 * 16384;
const scratch = mkdtempSync(join(tmpdir(), 'zelvatro-web-test-'));
after(() => rmSync(scratch, { recursive: true, force: true }));

const runNative = (script, args) => runNativeIn(scratch, script, args);

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function diagramTop(s) {
  const panel = s.windows.find((w) => w.class === s.panel.class);
  return panel.rect[3] + 1;
}

// A module's icon centre in screen pixels.
function moduleCentre(s, index) {
  const r = s.patch.modules[index].rect;
  return [Math.floor((r[0] + r[2]) / 2), Math.floor((r[1] + r[3]) / 2) + diagramTop(s)];
}

function toolbarButton(s, command) {
  return rectCentre(s.menubar.find((b) => b.command === command).rect);
}

const kAddOscillator = 108;
const kAddVolume = 111;
const kAddMicrophone = 114;

// Main-thread time per second of wall time over ms.
async function busyShare(page, ms) {
  const cdp = await page.createCDPSession();
  await cdp.send('Performance.enable');
  const task = async () => (await cdp.send('Performance.getMetrics')).metrics
    .find((m) => m.name === 'TaskDuration').value;
  const before = await task();
  await sleep(ms);
  const share = (await task() - before) / (ms / 1000);
  await cdp.detach();
  return share;
}

describe('the program in the browser', () => {
  const held = useBrowser();
  let page;

  before(async () => {
    page = await openProgram(held.browser, held.server.url);
    console.log(`first frame after ${page.firstFrameMs} ms`);
  });

  test('the first frame is the native start screen, scaled by a whole number and centred', async () => {
    runNative(`screenshot ${join(scratch, 'start.png')}\n`);
    const expected = readPng(join(scratch, 'start.png'));
    const shown = await screenPixels(page);
    assert.equal(shown.length, expected.length);
    const differ = shown.findIndex((p, i) => p !== expected[i]);
    assert.equal(differ, -1, `pixel (${differ % 240}, ${Math.floor(differ / 240)}) differs`);

    const fit = await page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      const stage = document.getElementById('stage').getBoundingClientRect();
      return { left: r.left, top: r.top, width: r.width, height: r.height, ratio: devicePixelRatio,
        viewW: document.documentElement.clientWidth, viewH: document.documentElement.clientHeight,
        stageTop: stage.top, stageBottom: stage.bottom };
    });
    // 390 x 844 at 2 device pixels per CSS pixel: 3 device pixels per screen pixel.
    assert.equal(fit.width * fit.ratio, 240 * 3);
    assert.equal(fit.height * fit.ratio, 320 * 3);
    assert.ok(Math.abs(fit.left * 2 + fit.width - fit.viewW) <= 1);
    // Centred in the stage, above the controls bar.
    assert.ok(Math.abs(fit.top * 2 + fit.height - (fit.stageTop + fit.stageBottom)) <= 1);

    // Re-fitted on every resize: CSS width, height, device pixels per CSS
    // pixel, and the screen pixel's side in device pixels.
    for (const [width, height, ratio, side] of [[1280, 800, 1, 2], [844, 390, 2, 2], [390, 844, 3, 4], [200, 200, 1, 1]]) {
      await page.setViewport({ ...phone, width, height, deviceScaleFactor: ratio });
      await page.waitForFunction((w) => document.getElementById('screen').getBoundingClientRect().width === w,
        { polling: 50, timeout: 3000 }, 240 * side / ratio);
    }
    await page.setViewport(phone);

    const native = JSON.parse(runNative('state -\n'));
    const web = await state(page);
    delete native.clock;
    delete web.clock;
    assert.deepEqual(web, native);
    assert.deepEqual(page.errors, []);
  });

  test('Play sounds the native recording sample for sample', async () => {
    const s = await state(page);
    const play = rectCentre(windowByText(s, 'Play').rect);
    const wav = join(scratch, 'play.wav');
    runNative(`tap ${play[0]} ${play[1]}\nwait 4000\n`, ['--record', wav]);
    const native = readWavSamples(wav);
    assert.ok(native.length >= kLoop);

    await page.evaluate(() => window.zelvatro.tap());
    await tap(page, ...play);
    await waitForState(page, (t) => t.patch.playing && t.panel.play === 'Stop', 'playing');
    let device;
    for (let i = 0; i < 200; i++) {
      await sleep(100);
      device = await page.evaluate(() => window.zelvatro.audio());
      if (device.position >= native.length) break;
    }
    const played = await page.evaluate(() => window.zelvatro.tapped());
    assert.ok(played.length >= native.length, `${played.length} samples played`);
    let same = 0;
    while (same < native.length && played[same] === native[same]) same++;
    assert.equal(same, native.length, `the samples differ from sample ${same} on`);
    // The program's state follows the device's position.
    const position = (await state(page)).audio.outputPosition;
    assert.ok(position >= native.length - 4096 && position <= device.position + 4096, `position ${position}`);

    assert.equal(device.sampleRate, 22050);
    assert.equal(device.silentFrames, 0);
    const change = device.changes.at(-1);
    console.log(`sound: Play heard ${(change.heard - change.input).toFixed(1)} ms after the tap ` +
      `(handed over after ${(change.sent - change.input).toFixed(1)} ms; base latency ` +
      `${(device.baseLatency * 1000).toFixed(1)} ms, output latency ${(device.outputLatency * 1000).toFixed(1)} ms)`);

    console.log(`main thread busy ${(100 * await busyShare(page, 2000)).toFixed(2)}% while playing`);
    await tap(page, ...play);
    await waitForState(page, (t) => !t.patch.playing && t.audio.outputPaused, 'stopped');
    await sleep(200);
    const idle = await busyShare(page, 3000);
    console.log(`main thread busy ${(100 * idle).toFixed(2)}% while idle`);
    assert.ok(idle < 0.05, `idle page busy ${idle}`);
    // With nothing to play the sound device rests; the next Play wakes it.
    assert.equal((await page.evaluate(() => window.zelvatro.audio())).state, 'suspended');
  });

  test('a hidden page keeps sounding but draws nothing until it is shown', async () => {
    await page.evaluate(() => {
      const present = window.ZelvatroPage.present;
      window.presents = 0;
      window.ZelvatroPage.present = (pixels) => { window.presents++; present(pixels); };
    });
    let s = await state(page);
    const play = rectCentre(windowByText(s, 'Play').rect);
    await tap(page, ...play);
    await waitForState(page, (t) => t.patch.playing, 'playing');
    const other = await held.browser.newPage();
    await other.bringToFront();
    assert.equal(await page.evaluate(() => document.hidden), true);
    const drawn = await page.evaluate(() => window.presents);
    const position = (await page.evaluate(() => window.zelvatro.audio())).position;
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyA');
    await page.keyboard.up('Control');
    s = await waitForState(page, (t) => t.modal !== null, 'the About box');
    await sleep(1000);
    assert.equal(await page.evaluate(() => window.presents), drawn);
    assert.ok((await page.evaluate(() => window.zelvatro.audio())).position - position >= 15000);

    await page.bringToFront();
    await page.waitForFunction((n) => window.presents > n, { polling: 50 }, drawn);
    await other.close();
    await tap(page, 225, 13);  // Done
    s = await waitForState(page, (t) => t.modal === null, 'the About box closed');
    await tap(page, ...rectCentre(windowByText(s, 'Stop').rect));
    await waitForState(page, (t) => !t.patch.playing, 'stopped');
  });

  test('touch drags move a module and wire a link', async () => {
    let s = await state(page);
    const count = s.patch.moduleCount;
    await tap(page, ...toolbarButton(s, kAddVolume));
    s = await waitForState(page, (t) => t.patch.moduleCount === count + 1, 'the new Volume Control');
    const volume = count;
    const start = s.patch.modules[volume].rect;
    const from = moduleCentre(s, volume);
    await touchDrag(page, from, [from[0], from[1] + 50]);
    s = await waitForState(page, (t) => t.patch.modules[volume].rect[1] !== start[1], 'the move');
    assert.deepEqual(s.patch.modules[volume].rect, [start[0], start[1] + 50, start[2], start[3] + 50]);
    // A mouse drags it the same way; moves without a button held do nothing.
    const moved = moduleCentre(s, volume);
    const at = async (x, y) => { const p = await pagePoint(page, x, y); await page.mouse.move(p.x, p.y, { steps: 4 }); };
    await at(...moved);
    await page.mouse.down();
    await at(moved[0], moved[1] - 30);
    await page.mouse.up();
    await at(moved[0], moved[1] + 20);
    s = await waitForState(page, (t) => t.patch.modules[volume].rect[1] === start[1] + 20, 'the mouse move');
    assert.deepEqual(s.patch.modules[volume].rect, [start[0], start[1] + 20, start[2], start[3] + 20]);

    await tap(page, ...toolbarButton(s, kAddOscillator));
    s = await waitForState(page, (t) => t.patch.moduleCount === count + 2, 'the new Oscillator');
    const oscillator = count + 1;
    const osc = s.patch.modules[oscillator].rect;
    const top = diagramTop(s);
    // From just right of the output marker to the Volume Control.
    await touchDrag(page, [osc[2] + 3, Math.floor((osc[1] + osc[3]) / 2) + top], moduleCentre(s, volume));
    s = await waitForState(page, (t) => t.patch.modules[volume].inputs[0] === oscillator, 'the link');
    assert.deepEqual(s.patch.modules[oscillator].outputs, [volume]);
    assert.deepEqual(page.errors, []);
  });

  test("a phone keyboard types into the Oscillator's number box", async () => {
    let s = await state(page);
    await tap(page, ...moduleCentre(s, 1));
    s = await waitForState(page, (t) => t.panel.class === 'OscillatorClass', 'the Oscillator panel');
    const box = () => s.windows.find((w) => w.control === 1003);
    await tap(page, ...rectCentre(box().rect));
    await page.waitForFunction(() => document.activeElement.id === 'keys', { polling: 50 });
    // Keys clear the box wherever the caret is; the digits come as a phone
    // keyboard sends them, with no key codes.
    for (let i = 0; i < box().text.length; i++) {
      await page.keyboard.press('Backspace');
      await page.keyboard.press('Delete');
    }
    for (const digit of '200') await page.keyboard.sendCharacter(digit);
    s = await waitForState(page, (t) => t.windows.find((w) => w.control === 1003).text === '200', 'the typed number');
    await tap(page, 120, 200);  // the diagram
    await page.waitForFunction(() => document.activeElement.id !== 'keys', { polling: 50 });
  });

  test('the fake capture device feeds the Microphone', async () => {
    let s = await state(page);
    await tap(page, ...toolbarButton(s, kAddMicrophone));
    s = await waitForState(page, (t) => t.patch.micModule >= 0 && t.audio.inputRecording, 'recording');
    await sleep(2500);
    const input = await page.evaluate(() => window.zelvatro.audio());
    assert.ok(input.inputSamples >= 22050, `${input.inputSamples} samples recorded`);
    assert.ok(input.inputPeak > 0, 'the fake device is silent');
    assert.equal(await page.$eval('#note', (n) => n.hidden), true);
    assert.equal((await state(page)).modal, null);
  });

  test('Ctrl+Q ends the program, and the page starts it again with the same patch', async () => {
    const before = (await state(page)).patch.modules;
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyQ');
    await page.keyboard.up('Control');
    assert.equal(await page.evaluate(() => window.zelvatro.ended), 0);
    assert.equal(await page.$eval('#ended-text', (n) => n.textContent), 'Zelvatro has ended.');
    assert.equal(await page.evaluate(() => window.zelvatro.state()), null);
    await Promise.all([page.waitForNavigation(), page.click('#again')]);
    await page.evaluate(() => window.zelvatro.ready);
    // The address kept the patch the earlier tests edited.
    assert.deepEqual((await state(page)).patch.modules, before);
  });
});

describe('without a sound gesture or a microphone permission', () => {
  test('the first tap starts the sound and still reaches the program; a refused microphone records silence', async () => {
    await withBrowser({ autoplay: false, fakeUi: false }, async ({ server, browser }) => {
      const page = await openProgram(browser, server.url, phone);
      const cdp = await browser.target().createCDPSession();
      await cdp.send('Browser.setPermission', {
        permission: { name: 'microphone' }, setting: 'denied', origin: new URL(server.url).origin,
      });
      // The sound device is made once the first frame is on screen, and
      // rests until a gesture.
      const made = '(async () => { while ((await window.zelvatro.audio()).state === "none") ' +
        'await new Promise((r) => setTimeout(r, 20)); return (await window.zelvatro.audio()).state; })()';
      assert.equal(await evaluateWithoutGesture(page, made), 'suspended');
      let s = await state(page);
      await tap(page, ...moduleCentre(s, 1));
      s = await waitForState(page, (t) => t.patch.selected === 1, 'the tapped module selected');
      assert.equal((await page.evaluate(() => window.zelvatro.audio())).state, 'running');

      await tap(page, ...toolbarButton(s, kAddMicrophone));
      await waitForState(page, (t) => t.patch.micModule >= 0, 'the Microphone');
      await page.waitForFunction(() => !document.getElementById('note').hidden, { polling: 50 });
      assert.equal(await page.$eval('#note', (n) => n.textContent),
        'No sound input (permission refused); the Microphone records silence.');
      await sleep(1500);
      const input = await page.evaluate(() => window.zelvatro.audio());
      assert.ok(input.inputSamples > 0);
      assert.equal(input.inputPeak, 0);
      s = await state(page);
      assert.equal(s.modal, null);
      assert.equal(s.audio.inputRecording, true);
    });
  });
});

describe('when the sound device fails', () => {
  // The context made before any gesture rests until one.
  const deviceMade = '(async () => { while ((await window.zelvatro.audio()).state === "none") ' +
    'await new Promise((r) => setTimeout(r, 20)); return (await window.zelvatro.audio()).state; })()';

  test('an end while the device rests or starts leaves no promise rejected unhandled', async () => {
    await withBrowser({ autoplay: false }, async ({ server, browser }) => {
      for (const when of ['at once', 'after Play']) {
        const page = await openProgram(browser, server.url, phone);
        assert.equal(await evaluateWithoutGesture(page, deviceMade), 'suspended');
        if (when === 'after Play') {
          const s = await state(page);
          await tap(page, ...rectCentre(windowByText(s, 'Play').rect));
          await waitForState(page, (t) => t.patch.playing, 'playing');
          await sleep(1000);
        }
        // The key is a gesture: a resume is pending when the end closes the device.
        await page.keyboard.down('Control');
        await page.keyboard.press('KeyQ');
        await page.keyboard.up('Control');
        assert.equal(await page.evaluate(() => window.zelvatro.ended), 0);
        await sleep(500);
        assert.deepEqual(await page.evaluate(() => window.rejections), [], when);
        assert.deepEqual(page.errors, [], when);
        await page.close();
      }
    });
  });

  test('a device that never starts is said so on the page', async () => {
    await withBrowser({ autoplay: false }, async ({ server, browser }) => {
      // As in a browser without a usable sound device: the resume never settles.
      const page = await openProgram(browser, server.url, phone, {
        init: () => { AudioContext.prototype.resume = () => new Promise(() => {}); },
      });
      assert.equal(await evaluateWithoutGesture(page, deviceMade), 'suspended');
      const s = await state(page);
      await tap(page, ...rectCentre(windowByText(s, 'Play').rect));
      await waitForState(page, (t) => t.patch.playing, 'playing');
      assert.equal(await page.$eval('#note', (n) => n.hidden), true);
      await page.waitForFunction(() => !document.getElementById('note').hidden, { polling: 100, timeout: 4000 });
      assert.equal(await page.$eval('#note', (n) => n.textContent),
        'No sound output (the sound device does not start); the program plays silently.');
      assert.deepEqual(page.errors, []);
    });
  });
});

describe('a sound device slow to start', () => {
  test('is kept running while idle, so the next Play does not wait for it', async () => {
    await withBrowser({}, async ({ server, browser }) => {
      // As Firefox on PulseAudio often is: a resume takes about 2 s.
      const page = await openProgram(browser, server.url, phone, {
        init: () => {
          const resume = AudioContext.prototype.resume;
          AudioContext.prototype.resume = function () {
            return new Promise((r) => setTimeout(r, 600)).then(() => resume.call(this));
          };
        },
      });
      // Resting after its first idle while.
      await page.waitForFunction(async () => (await window.zelvatro.audio()).state === 'suspended',
        { polling: 100, timeout: 5000 });
      let s = await state(page);
      await tap(page, ...rectCentre(windowByText(s, 'Play').rect));
      await waitForState(page, (t) => t.patch.playing, 'playing');
      await sleep(1000);
      s = await state(page);
      await tap(page, ...rectCentre(windowByText(s, 'Stop').rect));
      await waitForState(page, (t) => !t.patch.playing, 'stopped');
      await sleep(2600);
      assert.equal((await page.evaluate(() => window.zelvatro.audio())).state, 'running');
      assert.deepEqual(page.errors, []);
    });
  });
});

describe('installed', () => {
  test('the page is installable, and the service worker starts it with the server gone', async () => {
    await withBrowser({}, async ({ server, browser }) => {
      const page = await openProgram(browser, server.url);
      await page.evaluate(async () => {
        await navigator.serviceWorker.ready;
        if (!navigator.serviceWorker.controller)
          await new Promise((r) => navigator.serviceWorker.addEventListener('controllerchange', r, { once: true }));
      });
      const cdp = await page.createCDPSession();
      assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);
      assert.deepEqual((await cdp.send('Page.getAppManifest')).errors, []);
      await cdp.detach();
      await server.stop();
      await page.reload();
      await page.evaluate(() => window.zelvatro.ready);
      assert.equal((await state(page)).patch.moduleCount, 6);
    });
  });
});

describe('when the program\'s memory grows', () => {
  // The canvas shows the program's pixels where they lie in its memory, and
  // a grown memory is a new buffer.
  test('the screen still shows each change, as the native program draws it', async () => {
    await withBrowser({}, async ({ server, browser }) => {
      const page = await openProgram(browser, server.url, phone);
      const before = (await page.evaluate(() => window.zelvatro.memory())).memory;
      await page.evaluate(() => Module._free(Module._malloc(24 << 20)));
      assert.ok((await page.evaluate(() => window.zelvatro.memory())).memory > before, 'the memory grew');
      const [x, y] = moduleCentre(await state(page), 1);
      await tap(page, x, y);
      await waitForState(page, (t) => t.patch.selected === 1, 'the tapped module selected');
      runNative(`tap ${x} ${y}\nscreenshot ${join(scratch, 'grown.png')}\n`);
      const expected = readPng(join(scratch, 'grown.png'));
      await page.waitForFunction(() => new Promise((r) => requestAnimationFrame(() => r(true))));
      const shown = await screenPixels(page);
      const differ = shown.findIndex((p, i) => p !== expected[i]);
      assert.equal(differ, -1, `pixel (${differ % 240}, ${Math.floor(differ / 240)}) differs`);
      assert.deepEqual(page.errors, []);
    });
  });
});

describe('a reload', () => {
  // The old page's device is closed late: the new page makes its own after
  // that, and the program's Play waits for it.
  test('makes the sound device only once the old one is closed, and Play sounds then', async () => {
    const device = (page) => page.evaluate(() => window.zelvatro.audio());
    await withBrowser({}, async ({ server, browser }) => {
      const page = await openProgram(browser, server.url);
      await waitFor(async () => (await device(page)).state !== 'none', 'the first device');
      const left = Date.now();
      await page.reload();
      await page.evaluate(() => window.zelvatro.ready);
      const s = await state(page);
      await tap(page, ...rectCentre(windowByText(s, 'Play').rect));
      await waitForState(page, (t) => t.patch.playing, 'playing');
      await waitFor(async () => (await device(page)).position > 0, 'the sound after the old device closed');
      assert.ok(Date.now() - left >= 2900, `sounding ${Date.now() - left} ms after the reload`);
      await tap(page, ...rectCentre(windowByText(await state(page), 'Stop').rect));
      assert.deepEqual(page.errors, []);
    });
  });
});

describe('the page around the screen', () => {
  test('at a real 2.625 device-pixel ratio the screen sits on whole device pixels, centred and exact', async () => {
    // A real device scale factor (DevTools' emulated one blends edges at
    // fractional positions), so the screenshot is what a phone shows.
    await withBrowser({ args: ['--force-device-scale-factor=2.625'], defaultViewport: null }, async ({ server, browser }) => {
      runNative(`screenshot ${join(scratch, 'start.png')}\n`);
      const expected = readPng(join(scratch, 'start.png'));
      const page = (await browser.pages())[0] || await browser.newPage();
      const cdp = await page.createCDPSession();
      const { windowId } = await cdp.send('Browser.getWindowForTarget');
      for (const [width, height] of [[412, 915], [411, 891], [393, 851]]) {
        await cdp.send('Browser.setWindowBounds', { windowId, bounds: { width, height } });
        await page.goto(server.url);
        await page.evaluate(() => window.zelvatro.ready);
        const fit = await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => {
          const r = document.getElementById('screen').getBoundingClientRect();
          const k = devicePixelRatio;
          resolve({ ratio: k, left: r.left * k, top: r.top * k, width: r.width * k, height: r.height * k,
            viewWidth: visualViewport.width * k, viewHeight: visualViewport.height * k,
            scale: Number(document.getElementById('screen').dataset.scale) });
        })));
        const what = `${width}x${height}: ${JSON.stringify(fit)}`;
        assert.equal(fit.ratio, 2.625);
        for (const v of [fit.left, fit.top, fit.width, fit.height])
          assert.ok(Math.abs(v - Math.round(v)) < 0.05, `not on whole device pixels, ${what}`);
        const shot = join(scratch, `dpr-${width}.png`);
        await page.screenshot({ path: shot });
        const pixels = readPng(shot);
        const shotWidth = Math.round(fit.viewWidth);
        const left = Math.round(fit.left);
        const top = Math.round(fit.top);
        const right = shotWidth - left - 240 * fit.scale;
        assert.ok(Math.abs(left - right) <= 1, `off centre by ${(right - left) / 2} device pixels, ${what}`);
        // Every device pixel of the screen shows its screen pixel's colour.
        let differ = null;
        for (let y = 0; y < 320 * fit.scale && !differ; y++)
          for (let x = 0; x < 240 * fit.scale && !differ; x++) {
            const want = expected[Math.floor(y / fit.scale) * 240 + Math.floor(x / fit.scale)];
            const got = pixels[(top + y) * shotWidth + left + x];
            if (got !== want) differ = [x, y, got.toString(16), want.toString(16)];
          }
        assert.equal(differ, null, `device pixel ${differ} differs, ${what}`);
      }
      await cdp.detach();
    });
  });

  test("the safe-area insets of an iPhone-like phone keep the screen and the note line clear (env() through Chromium's override)", async () => {
    await withBrowser({}, async ({ server, browser }) => {
      for (const [width, height, insets] of [[393, 852, { top: 59, bottom: 34, left: 0, right: 0 }],
        [932, 430, { top: 0, bottom: 21, left: 59, right: 59 }]]) {
        const page = await openProgram(browser, server.url, { width, height, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
        const cdp = await page.createCDPSession();
        await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets });
        await page.evaluate(() => window.ZelvatroPage.note('No sound input (permission refused); the Microphone records silence.'));
        const safe = [insets.left, insets.top, width - insets.right, height - insets.bottom];
        const rect = (id) => page.evaluate((i) => {
          const r = document.getElementById(i).getBoundingClientRect();
          return [r.left, r.top, r.right, r.bottom];
        }, id);
        const inside = (r) => r[0] >= safe[0] - 0.01 && r[1] >= safe[1] - 0.01 && r[2] <= safe[2] + 0.01 && r[3] <= safe[3] + 0.01;
        await page.waitForFunction(() => true, { polling: 'raf' });
        let screen;
        try {
          await page.waitForFunction((s) => {
            const r = document.getElementById('screen').getBoundingClientRect();
            return r.left >= s[0] - 0.01 && r.top >= s[1] - 0.01 && r.right <= s[2] + 0.01 && r.bottom <= s[3] + 0.01;
          }, { polling: 50, timeout: 2000 }, safe);
        } finally {
          screen = await rect('screen');
        }
        assert.ok(inside(screen), `screen ${screen} outside ${safe}`);
        const note = await rect('note');
        assert.ok(inside(note), `note ${note} outside ${safe}`);
        assert.ok(note[1] >= screen[3] - 0.01, `the note ${note} covers the screen ${screen}`);
        await cdp.detach();
        await page.close();
      }
    });
  });

  test('with a keyboard and mouse the page says how to end: Control > Exit (Ctrl+Q is Firefox\'s own)', async () => {
    await withBrowser({}, async ({ server, browser }) => {
      const page = await openProgram(browser, server.url, { width: 1280, height: 800, deviceScaleFactor: 1 });
      const hint = await page.$eval('#hint', (e) => ({ text: e.textContent, shown: e.getBoundingClientRect().height > 0 }));
      assert.equal(hint.shown, true);
      assert.match(hint.text, /Control > Exit/);
      assert.ok(readFileSync(join(sourceDir, 'README.md'), 'utf8').includes('Control > Exit'), 'the README does not say it');
    });
  });

  test('a first visit downloads each file once, gzipped, and the service worker takes what the page has', async () => {
    await withBrowser({}, async ({ server, browser }) => {
      const page = await openProgram(browser, server.url);
      const before = server.log.filter((r) => r.status === 200).reduce((n, r) => n + r.bytes, 0);
      await page.evaluate(async () => {
        await navigator.serviceWorker.ready;
        if (!navigator.serviceWorker.controller)
          await new Promise((r) => navigator.serviceWorker.addEventListener('controllerchange', r, { once: true }));
      });
      const full = server.log.filter((r) => r.status === 200);
      const twice = full.filter((r, i) => full.findIndex((o) => o.path === r.path) !== i).map((r) => r.path);
      const wasm = full.find((r) => r.path === '/zelvatro.wasm');
      console.log(`first visit: ${before} bytes before the first frame (after ${page.firstFrameMs} ms), ` +
        `${full.reduce((n, r) => n + r.bytes, 0)} in all, wasm ${wasm.bytes} bytes; ` +
        `${server.log.filter((r) => r.status === 304).length} answers were 304`);
      assert.deepEqual(twice, [], 'downloaded twice');
      assert.ok(wasm.bytes < statSync(join(webDir, 'zelvatro.wasm')).size / 2, 'the wasm was not sent gzipped');

      // On a shared 400 kbit/s link, as a cheap phone may have.
      const slow = await browser.newPage();
      const cdp = await slow.createCDPSession();
      await cdp.send('Network.enable');
      await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
      await cdp.send('Network.emulateNetworkConditions',
        { offline: false, latency: 100, downloadThroughput: 400000 / 8, uploadThroughput: 400000 / 8 });
      await slow.evaluate(() => navigator.serviceWorker && navigator.serviceWorker.getRegistrations()
        .then((all) => Promise.all(all.map((r) => r.unregister()))));
      const started = Date.now();
      await slow.goto(server.url.replace('127.0.0.1', 'localhost'));
      await slow.evaluate(() => window.zelvatro.ready);
      console.log(`first frame after ${Date.now() - started} ms at 400 kbit/s`);
      await cdp.detach();
    }, { log: true });
  });
});
