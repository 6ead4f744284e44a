// The web build in every engine here (ZELVATRO_ENGINES, default
// chromium,firefox,webkit): the first frame and a session against the native
// program, the fit at a fractional device-pixel ratio, the sound played
// against --record, the page layout
// inside a phone's safe area, Exit and "Start again" by a finger, offline
// start, and no errors or unhandled rejections. A check an engine cannot do
// here says so in its name.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  appendFileSync, cpSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { isDeepStrictEqual } from 'node:util';
import {
  readPng, readWavSamples, rectCentre, startServer, webDir, windowByText,
  runNative as runNativeIn,
} from './harness.mjs';
import { engines, launchEngine, openIn, screenToPage, sleep, startPulse, waitFor } from './engines.mjs';

const scratch = mkdtempSync(join(tmpdir(), 'zelvatro-engines-'));
after(() => rmSync(scratch, { recursive: true, force: true }));

const runNative = (script, args) => runNativeIn(scratch, script, args);

const phone = { width: 390, height: 844, deviceScaleFactor: 2 };
const state = (page) => page.evaluate(() => window.zelvatro.state());
const withoutClock = (s) => { const { clock, ...rest } = s; return rest; };

async function waitForState(page, check, what, timeout = 5000) {
  let last;
  try {
    return await waitFor(async () => { last = await state(page); return last && check(last) && last; }, what, timeout);
  } catch (error) {
    throw new Error(`${error.message}: ${JSON.stringify(last && last.patch)}`);
  }
}

async function tapScreen(page, x, y) { await page.tap(...await screenToPage(page, x, y)); }

const kAddVolume = 111;
const kControl = 40001;
const kDelete = 105;

// Headless Firefox without a sound server has no usable sound device: its
// resume never settles. The page says so, as for a refused microphone.
if (engines.includes('firefox')) {
  describe('firefox without a sound server', () => {
    test('a sound device that never starts is said so on the page', async () => {
      const server = await startServer();
      const page = await launchEngine('firefox', phone, { PULSE_SERVER: 'unix:/nonexistent/zelvatro-no-server' });
      try {
        await openIn(page, server.url);
        const s = await state(page);
        await tapScreen(page, ...rectCentre(windowByText(s, 'Play').rect));
        await waitForState(page, (t) => t.patch.playing, 'playing');
        const note = await waitFor(() => page.evaluate(() => {
          const line = document.getElementById('note');
          return !line.hidden && line.textContent;
        }), 'the line about the sound device', 6000);
        assert.equal(note, 'No sound output (the sound device does not start); the program plays silently.');
        assert.deepEqual(await page.problems(), []);
      } finally {
        await page.close();
        await server.stop();
      }
    });
  });
}

for (const engine of engines) {
  // WebKitGTK's driver has no touch input: its pointer is the mouse.
  const finger = engine === 'webkit' ? 'the mouse (WebKitGTK: no touch here)' : 'a finger';

  describe(engine, () => {
    let server;
    let pulse;
    let page;
    let session = '';  // the native script of what the session test did

    before(async () => {
      server = await startServer();
      // Headless Firefox runs no Web Audio without a sound server.
      pulse = await startPulse();
      page = await launchEngine(engine, phone, pulse.env);
      await openIn(page, server.url);
      console.log(`${engine}: first frame after ${page.firstFrameMs} ms`);
    });
    after(async () => {
      await page?.close();
      await server?.stop();
      await pulse?.stop();
    });

    test('the first frame is the native start screen, fitted in whole device pixels and centred', async () => {
      runNative(`screenshot ${join(scratch, 'start.png')}\n`);
      const expected = readPng(join(scratch, 'start.png'));
      const shown = await page.evaluate(() => {
        const canvas = document.getElementById('screen');
        return Array.from(canvas.getContext('2d').getImageData(0, 0, 240, 320).data);
      });
      let differ = -1;
      for (let i = 0; i < expected.length && differ < 0; i++)
        if (((shown[4 * i] << 16) | (shown[4 * i + 1] << 8) | shown[4 * i + 2]) !== expected[i]) differ = i;
      assert.equal(differ, -1, `pixel (${differ % 240}, ${Math.floor(differ / 240)}) differs`);

      const fit = await page.evaluate(() => {
        const r = document.getElementById('screen').getBoundingClientRect();
        const s = document.getElementById('stage').getBoundingClientRect();
        const k = devicePixelRatio;
        return { left: r.left * k, right: r.right * k, top: r.top * k, bottom: r.bottom * k,
          stageLeft: s.left * k, stageRight: s.right * k, stageTop: s.top * k, stageBottom: s.bottom * k, ratio: k };
      });
      assert.equal(fit.ratio, 2);
      // 390 x 844 at 2 device pixels per CSS pixel: 3 device pixels a screen pixel.
      assert.equal(fit.right - fit.left, 720);
      assert.equal(fit.bottom - fit.top, 960);
      assert.ok(Math.abs((fit.left - fit.stageLeft) - (fit.stageRight - fit.right)) <= 1, JSON.stringify(fit));
      assert.ok(Math.abs((fit.top - fit.stageTop) - (fit.stageBottom - fit.bottom)) <= 1, JSON.stringify(fit));
      writeFileSync(join(scratch, `${engine}-start.png`), await page.screenshot());
    });

    // WebKitGTK's ratio comes from GDK_SCALE, a whole number.
    test(engine === 'webkit' ? 'at a 2.625 device-pixel ratio: skipped, WebKitGTK has no fractional ratio here'
      : 'at a 2.625 device-pixel ratio the screen sits on whole device pixels, centred',
    { skip: engine === 'webkit' }, async () => {
      for (const [width, height] of [[412, 915], [411, 891], [393, 851]]) {
        await page.setViewport({ width, height, deviceScaleFactor: 2.625 });
        await openIn(page, server.url);
        const fit = await page.evaluate(async () => {
          await new Promise((resolve) => requestAnimationFrame(resolve));
          const k = devicePixelRatio;
          const r = document.getElementById('screen').getBoundingClientRect();
          // The whole viewport where a page has no stage.
          const s = (document.getElementById('stage') || document.documentElement).getBoundingClientRect();
          return { ratio: k, box: [r.left, r.top, r.right, r.bottom].map((v) => v * k),
            stage: [s.left, s.top, s.right, s.bottom].map((v) => v * k) };
        });
        const what = `${width}x${height}: ${JSON.stringify(fit)}`;
        assert.equal(fit.ratio, 2.625);
        // Layout works in 64ths of a CSS pixel: two of them are 0.08 device pixels here.
        for (const v of fit.box) assert.ok(Math.abs(v - Math.round(v)) < 0.1, `not on whole device pixels, ${what}`);
        const [l, t, r, b] = fit.box.map(Math.round);
        const [sl, st, sr, sb] = fit.stage.map(Math.round);
        assert.ok(Math.abs((l - sl) - (sr - r)) <= 1, `off centre across, ${what}`);
        assert.ok(Math.abs((t - st) - (sb - b)) <= 1, `off centre down, ${what}`);
      }
      await page.setViewport(phone);
      await openIn(page, server.url);
    });

    test(`a session by ${finger} gives the native state after every step`, async () => {
      const s = await state(page);
      const top = s.windows.find((w) => w.class === s.panel.class).rect[3] + 1;
      const osc = s.patch.modules[1].rect;
      const oscCentre = [Math.floor((osc[0] + osc[2]) / 2), Math.floor((osc[1] + osc[3]) / 2) + top];
      const add = rectCentre(s.menubar.find((b) => b.command === kAddVolume).rect);
      const control = rectCentre(s.menubar.find((b) => b.command === kControl).rect);
      const remove = rectCentre(s.menubar.find((b) => b.command === kDelete).rect);
      // The new Volume Control comes at the diagram's middle.
      const middle = [120, Math.floor((top + s.menubar[0].rect[1]) / 2)];
      const steps = [
        ['tap', oscCentre], ['tap', add], ['drag', middle, [middle[0] + 30, middle[1] + 40]],
        ['tap', control], ['tap', [120, 150]], ['tap', [middle[0] + 30, middle[1] + 40]], ['tap', remove],
        ['tap', oscCentre],
      ];
      for (const [kind, a, b] of steps) {
        session += kind === 'tap' ? `tap ${a[0]} ${a[1]}\n` : `drag ${a[0]} ${a[1]} ${b[0]} ${b[1]} 8\n`;
        const native = withoutClock(JSON.parse(runNative(`${session}wait 100\nstate -\n`)));
        if (kind === 'tap') await tapScreen(page, ...a);
        else await page.drag(await screenToPage(page, ...a), await screenToPage(page, ...b));
        let web;
        try {
          await waitFor(async () => {
            web = withoutClock(await state(page));
            return isDeepStrictEqual(web, native);
          }, 'the native state', 5000);
        } catch {
          assert.deepEqual(web, native, `after ${kind} ${a} ${b || ''}`);
        }
      }
    });

    test('the screen, the controls bar and the lines stay inside a phone\'s safe area and off each other', async () => {
      // iPhone-like viewports and insets, set through the page's inset
      // properties (no engine here emulates env(safe-area-inset-*); the
      // Chromium suite checks the env() path with its override).
      const cases = [
        { width: 393, height: 852, deviceScaleFactor: 3, insets: { top: 59, right: 0, bottom: 34, left: 0 } },
        { width: 932, height: 430, deviceScaleFactor: 3, insets: { top: 0, right: 59, bottom: 21, left: 59 } },
        { width: 932, height: 430, deviceScaleFactor: 3, insets: { top: 0, right: 0, bottom: 0, left: 0 } },
      ];
      for (const { insets, ...viewport } of cases) {
        // WebKitGTK's viewport is its X screen, made at launch.
        const other = engine === 'webkit' ? await launchEngine(engine, viewport) : page;
        try {
          if (other === page) await page.setViewport(viewport);
          await openIn(other, server.url);
          const layout = await other.evaluate(async (insets) => {
            for (const side of ['top', 'right', 'bottom', 'left'])
              document.documentElement.style.setProperty(`--inset-${side}`, `${insets[side]}px`);
            const button = document.createElement('button');
            button.textContent = 'Undo';
            document.getElementById('controls').append(button);
            window.ZelvatroPage.note('No sound input (permission refused); the Microphone records silence.');
            const box = (id) => {
              const e = document.getElementById(id);
              if (e.hidden || getComputedStyle(e).display === 'none') return null;
              const r = e.getBoundingClientRect();
              return [r.left, r.top, r.right, r.bottom];
            };
            // The fit follows the stage on its next resize observation.
            for (let i = 0; i < 50; i++) {
              await new Promise((r) => requestAnimationFrame(r));
              const c = box('screen');
              const stage = box('stage');
              if (c[3] <= stage[3] + 0.01 && c[1] >= stage[1] - 0.01 && c[0] >= stage[0] - 0.01) break;
            }
            return { screen: box('screen'), stage: box('stage'), controls: box('controls'), note: box('note'),
              hint: box('hint'), view: [innerWidth, innerHeight], ratio: devicePixelRatio,
              scale: Number(document.getElementById('screen').dataset.scale) };
          }, insets);
          const safe = [insets.left, insets.top, layout.view[0] - insets.right, layout.view[1] - insets.bottom];
          const what = `${viewport.width}x${viewport.height} insets ${JSON.stringify(insets)}: ${JSON.stringify(layout)}`;
          const inside = (r) => r[0] >= safe[0] - 0.01 && r[1] >= safe[1] - 0.01 && r[2] <= safe[2] + 0.01 && r[3] <= safe[3] + 0.01;
          const apart = (a, b) => a[2] <= b[0] + 0.01 || b[2] <= a[0] + 0.01 || a[3] <= b[1] + 0.01 || b[3] <= a[1] + 0.01;
          for (const part of ['screen', 'controls', 'note', 'hint'])
            if (layout[part]) assert.ok(inside(layout[part]), `${part} outside the safe area, ${what}`);
          for (const part of ['controls', 'note', 'hint'])
            if (layout[part]) assert.ok(apart(layout.screen, layout[part]), `${part} over the screen, ${what}`);
          assert.ok(layout.controls[3] - layout.controls[1] > 0, `the controls bar has no height, ${what}`);
          // The largest whole scale that fits the stage.
          const stage = layout.stage.map((v) => Math.round(v * layout.ratio));
          const fits = (k) => 240 * k <= stage[2] - stage[0] && 320 * k <= stage[3] - stage[1];
          assert.ok(fits(layout.scale) && !fits(layout.scale + 1), what);
          assert.deepEqual(await other.problems(), []);
        } finally {
          if (other !== page) await other.close();
        }
      }
      if (engine !== 'webkit') {
        await page.setViewport(phone);
        await openIn(page, server.url);
      }
    });

    test(`Control > Exit and "Start again" by ${finger}`, async () => {
      let s = await state(page);
      await tapScreen(page, ...rectCentre(s.menubar.find((b) => b.command === kControl).rect));
      s = await waitForState(page, (t) => t.menu !== null, 'the Control menu');
      await tapScreen(page, ...rectCentre(s.menu.find((item) => item.text === 'Exit').rect));
      await waitFor(() => page.evaluate(() => !document.getElementById('ended').hidden), 'the end');
      assert.equal(await page.evaluate(() => window.zelvatro.state()), null);
      assert.equal(await page.evaluate(() => document.getElementById('ended-text').textContent), 'Zelvatro has ended.');
      // How to end where Ctrl+Q never arrives (Firefox keeps it).
      assert.match(await page.evaluate(() => document.getElementById('hint').textContent), /Control > Exit/);
      const again = await page.evaluate(() => {
        window.beforeStartAgain = true;
        const r = document.getElementById('again').getBoundingClientRect();
        return [r.left + r.width / 2, r.top + r.height / 2];
      });
      await page.tap(...again);
      await waitFor(() => page.evaluate(() => !window.beforeStartAgain && window.zelvatro.state() !== null),
        'the program started again');
      assert.equal((await state(page)).patch.moduleCount, 6);
    });

    test('a new build: the running page keeps its own, says "A new version is ready" and loads it when asked', async () => {
      // A build of our own to change: the original stays as it is.
      const dir = join(scratch, `${engine}-build`);
      cpSync(webDir, dir, { recursive: true });
      // Sent as they are, so the edits below are what the browser gets.
      for (const f of readdirSync(dir)) if (f.endsWith('.gz')) rmSync(join(dir, f));
      const scripts = ['zelvatro.js'];
      const mark = (build) => {
        for (const f of scripts)
          appendFileSync(join(dir, f), `\nwindow.builds = (window.builds || []).concat('${build} ${f}');\n`);
      };
      const builds = () => page.evaluate(() => window.builds.map((b) => b.split(' ')[0]));
      mark('old');
      const own = await startServer(dir);
      try {
        await openIn(page, own.url);
        await waitFor(() => page.evaluate(() => !!navigator.serviceWorker.controller), 'the service worker');
        // The rebuild: new files, a new worker and its new cache.
        for (const f of scripts) writeFileSync(join(dir, f), readFileSync(join(webDir, f)));
        mark('new');
        writeFileSync(join(dir, 'sw.js'), readFileSync(join(dir, 'sw.js'), 'utf8').replace(/zelvatro-([0-9a-f]+)/, 'zelvatro-$1-new'));
        await page.evaluate(() => { window.beforeReload = true; });
        await page.reload();
        await waitFor(() => page.evaluate(() => !window.beforeReload && !!window.zelvatro), 'the reload');
        await waitFor(() => page.evaluate(() => !document.getElementById('update').hidden), '"A new version is ready"');
        assert.deepEqual(await builds(), scripts.map(() => 'old'));
        assert.match(await page.evaluate(() => document.getElementById('update').textContent), /^A new version is ready/);
        const load = await page.evaluate(() => {
          const r = document.getElementById('load-update').getBoundingClientRect();
          return [r.left + r.width / 2, r.top + r.height / 2];
        });
        await page.tap(...load);
        await waitFor(() => page.evaluate(() => !window.beforeReload && window.builds && window.builds[0].startsWith('new')
          && window.zelvatro.state() !== null), 'the new build', 10000);
        assert.deepEqual(await builds(), scripts.map(() => 'new'));
        assert.equal(await page.evaluate(() => document.getElementById('update').hidden), true);
        assert.deepEqual(await page.problems(), []);
      } finally {
        await own.stop();
      }
      await openIn(page, server.url);
    });

    // WebKitGTK's automation session here keeps no HTTP cache: the page's own
    // second fetch of a file downloads it in full too (a 200, where the other
    // engines get a 304), so its worker cannot take what the page has. Run
    // and reported, not counted.
    const firstVisitTodo = engine === 'webkit'
      ? 'WebKitGTK: no HTTP cache in its automation session here, so the worker downloads each file again' : undefined;
    test('a first visit downloads each file once, gzipped, and the service worker takes what the page has',
      { todo: firstVisitTodo }, async () => {
      const own = await startServer(webDir, { log: true });
      try {
        await openIn(page, own.url);
        const before = own.log.filter((r) => r.status === 200).reduce((n, r) => n + r.bytes, 0);
        await waitFor(() => page.evaluate(() => !!navigator.serviceWorker.controller), 'the service worker');
        const full = own.log.filter((r) => r.status === 200);
        const twice = full.filter((r, i) => full.findIndex((o) => o.path === r.path) !== i).map((r) => r.path);
        console.log(`${engine}: first visit ${before} bytes before the first frame (after ${page.firstFrameMs} ms), ` +
          `${full.reduce((n, r) => n + r.bytes, 0)} in all`);
        assert.deepEqual(twice, [], 'downloaded twice');
        const wasm = full.find((r) => r.path === '/zelvatro.wasm');
        assert.ok(wasm && wasm.bytes < statSync(join(webDir, 'zelvatro.wasm')).size / 2, 'the wasm was not sent gzipped');
      } finally {
        await own.stop();
      }
      await openIn(page, server.url);
    });

    test('offline: the service worker starts the program and has the font notices with the server gone', async () => {
      await waitFor(() => page.evaluate(() => !!navigator.serviceWorker.controller), 'the service worker');
      await server.stop();
      await page.evaluate(() => { window.beforeReload = true; });
      await page.reload();
      await waitFor(() => page.evaluate(() => !window.beforeReload && !!window.zelvatro), 'the reload');
      await page.evaluate(() => window.zelvatro.ready);
      assert.equal((await state(page)).patch.moduleCount, 6);
      session = '';  // a fresh start
      const notices = await page.evaluate(() => fetch('font-notices.txt').then((r) => r.text()));
      assert.match(notices, /Copyright/i);
      assert.deepEqual(await page.problems(), []);
    });

    test('Play sounds the native recording sample for sample (private PulseAudio)', async () => {
      let s = await state(page);
      const play = rectCentre(windowByText(s, 'Play').rect);
      const wav = join(scratch, 'play.wav');
      // The native program repeats what the page did first.
      runNative(`${session}tap ${play[0]} ${play[1]}\nwait 4000\n`, ['--record', wav]);
      const native = readWavSamples(wav);
      await page.evaluate(() => window.zelvatro.tap());
      await tapScreen(page, ...play);
      s = await waitForState(page, (t) => t.patch.playing && t.panel.play === 'Stop', 'playing');
      let device;
      await waitFor(async () => {
        device = await page.evaluate(() => window.zelvatro.audio());
        return device.position >= native.length;
      }, 'the samples of the native recording', 20000).catch((error) => {
        throw new Error(`${error.message}: ${JSON.stringify(device)}`);
      });
      const played = await page.evaluate(() => window.zelvatro.tapped());
      let same = 0;
      while (same < native.length && played[same] === native[same]) same++;
      assert.equal(same, native.length, `the samples differ from sample ${same} on`);
      // On a real server the device keeps pace: under 1% of the samples
      // lost (WebKitGTK once played about a third of them), no silent frame.
      const pace = await page.evaluate(async () => {
        // Read where the position steps on: an engine that renders in bursts
        // (WebKitGTK, about 40 ms) would otherwise be off by up to a burst
        // at each end of the 3 s.
        const stepped = async () => {
          const from = (await window.zelvatro.audio()).position;
          const until = performance.now() + 1000;
          for (;;) {
            const now = await window.zelvatro.audio();
            if (now.position !== from || performance.now() > until) return { ...now, at: performance.now() };
          }
        };
        const first = await stepped();
        await new Promise((r) => setTimeout(r, 3000));
        const last = await stepped();
        return { played: (last.position - first.position) / ((last.at - first.at) / 1000 * 22050),
          silent: last.silentFrames };
      });
      assert.ok(pace.played >= 0.99, `${(100 * pace.played).toFixed(1)}% of the samples played`);
      assert.equal(pace.silent, 0, `${pace.silent} silent frames`);
      const change = device.changes.at(-1);
      console.log(`${engine}: sound at ${device.sampleRate} Hz, ${(100 * pace.played).toFixed(1)}% played, ` +
        `${device.silentFrames} silent frames, ` +
        `Play heard ${change ? (change.heard - change.input).toFixed(1) : '?'} ms after the tap, ` +
        `base latency ${(device.baseLatency * 1000).toFixed(1)} ms, output latency ${(device.outputLatency * 1000).toFixed(1)} ms`);
      await tapScreen(page, ...rectCentre(windowByText(s, 'Stop').rect));
      await waitForState(page, (t) => !t.patch.playing, 'stopped');
    });
  });
}
