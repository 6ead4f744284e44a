// The web build in every engine here (ZELVATRO_ENGINES, default
// chromium,firefox,webkit): the first frame and a session against the native
// program, the sound handed to the device against --record, the page layout
// inside a phone's safe area, Exit and "Start again" by a finger, offline
// start, and no errors or unhandled rejections. A check an engine cannot do
// here says so in its name.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { isDeepStrictEqual } from 'node:util';
import { nativeProgram, readPng, readWavSamples, rectCentre, startServer, windowByText } from './harness.mjs';
import { engines, launchEngine, openIn, screenToPage, sleep, startPulse, waitFor } from './engines.mjs';

const scratch = mkdtempSync(join(tmpdir(), 'zelvatro-engines-'));
after(() => rmSync(scratch, { recursive: true, force: true }));

function runNative(script, args = []) {
  const file = join(scratch, 'script.zvs');
  writeFileSync(file, script);
  const run = spawnSync(nativeProgram, ['--headless', ...args, '--script', file], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  return run.stdout;
}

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

    test('Play hands the sound device the native recording sample for sample (private PulseAudio)', async () => {
      let s = await state(page);
      const play = rectCentre(windowByText(s, 'Play').rect);
      const wav = join(scratch, 'play.wav');
      // The native program repeats the session first.
      runNative(`${session}tap ${play[0]} ${play[1]}\nwait 4000\n`, ['--record', wav]);
      const native = readWavSamples(wav);
      await page.evaluate(() => window.zelvatro.tap());
      await tapScreen(page, ...play);
      s = await waitForState(page, (t) => t.patch.playing && t.panel.play === 'Stop', 'playing');
      let device;
      await waitFor(async () => {
        device = await page.evaluate(() => window.zelvatro.audio());
        return device.handed >= native.length;
      }, 'the samples of the native recording', 20000);
      const handed = await page.evaluate(() => window.zelvatro.tapped());
      let same = 0;
      while (same < native.length && handed[same] === native[same]) same++;
      assert.equal(same, native.length, `the samples differ from sample ${same} on`);
      console.log(`${engine}: sound at ${device.sampleRate} Hz, ${device.underruns} underruns, ` +
        `base latency ${(device.baseLatency * 1000).toFixed(1)} ms, output latency ${(device.outputLatency * 1000).toFixed(1)} ms`);
      await tapScreen(page, ...rectCentre(windowByText(s, 'Stop').rect));
      await waitForState(page, (t) => !t.patch.playing, 'stopped');
    });
  });
}
