// The web version's figures for scripts/measure_web.sh, printed as one
// markdown section: start-up against a minimal emscripten page, memory, the
// slider storm on a throttled main thread, and the sound on a real server
// (a private PulseAudio with a null sink) in each engine that runs here.
//   node tests/web/measure.mjs MINIMAL_DIR   (after scripts/web.sh)
// ZELVATRO_MEASURE=startup,storm,server picks the parts.
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir, cpus, loadavg } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';
import {
  launchBrowser, openProgram, rectCentre, startServer, state, waitForState, webDir, windowByText,
} from './harness.mjs';
import { fillPatch, playOscillator, storm } from './storm.mjs';

const minimalDir = process.argv[2];
const stormSeconds = Number(process.env.ZELVATRO_STORM_SECONDS || 20);
const playSeconds = Number(process.env.ZELVATRO_PLAY_SECONDS || 10);
// Enough pairs that the medians hold still on a shared machine.
const kStarts = Number(process.env.ZELVATRO_STARTS || 31);
const kTracedStarts = 5;
const kProgramReady = 'window.zelvatro && window.zelvatro.readyAt';
const kMinimalReady = 'window.minimalReadyAt';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (v) => { const s = [...v].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const quartiles = (v) => {
  const s = [...v].sort((a, b) => a - b);
  return `${s[Math.floor((s.length - 1) / 4)].toFixed(1)}-${s[Math.ceil(3 * (s.length - 1) / 4)].toFixed(1)}`;
};
const ms = (v) => (Number.isFinite(v) ? `${v.toFixed(1)} ms` : 'n/a');
const out = [];
const say = (line = '') => out.push(line);
const log = (text) => process.stderr.write(`measure_web: ${text}\n`);

// --- Start-up -------------------------------------------------------------------

// Navigation to the first frame, in page milliseconds: cold in a fresh
// browser context, warm on a reload once the page's service worker controls
// it (the program's and the minimal page's alike).
// traced: also where the time went, from Chromium's trace of each start.
async function startOnce(browser, url, readyExpression, traced = false) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    const trace = async (load) => {
      if (!traced) return { at: await load() };
      await page.tracing.start({ categories: kTraceCategories });
      const at = await load();
      return { at, ...phases(Buffer.from(await page.tracing.stop()).toString(), at) };
    };
    const cold = await trace(async () => {
      await page.goto(url);
      return page.waitForFunction(readyExpression, { polling: 10 }).then((h) => h.jsonValue());
    });
    await page.evaluate(async () => {
      if (!('serviceWorker' in navigator)) return;
      await navigator.serviceWorker.ready;
      if (!navigator.serviceWorker.controller)
        await new Promise((r) => navigator.serviceWorker.addEventListener('controllerchange', r, { once: true }));
    });
    const warm = await trace(async () => {
      await page.reload();
      return page.waitForFunction(readyExpression, { polling: 10 }).then((h) => h.jsonValue());
    });
    return traced ? { cold, warm } : { cold: cold.at, warm: warm.at };
  } finally {
    await context.close();
  }
}

const kTraceCategories = ['devtools.timeline', 'v8', 'v8.wasm', 'loading', 'toplevel', 'blink.user_timing'];

// A start's phases on the page's main thread, in milliseconds from the start
// of navigation (ending at the first frame): when the page's script began to
// run, when the program's code was compiled, when the program began; and
// how long it ran to its first frame, how much of that compiled functions
// on their first call, and the page's style and layout before it.
function phases(json, readyAt) {
  const events = JSON.parse(json).traceEvents;
  const start = events.find((e) => e.name === 'navigationStart' && e.args?.data?.isLoadingMainFrame);
  if (!start) return {};
  const end = start.ts + readyAt * 1000;
  const main = events.filter((e) => e.pid === start.pid && e.tid === start.tid && e.ph === 'X' &&
    e.ts >= start.ts && e.ts <= end);
  const at = (e) => (e ? (e.ts - start.ts) / 1000 : NaN);
  const total = (name) => main.filter((e) => e.name === name).reduce((t, e) => t + (e.tdur ?? e.dur), 0) / 1000;
  const instantiate = main.find((e) => e.name === 'wasm.SyncInstantiate');
  const compiled = events.filter((e) => e.name === 'wasm.FinishStreaming' && e.ts >= start.ts && e.ts <= end).pop();
  return {
    script: at(main.find((e) => e.name === 'EvaluateScript' && /\.js$/.test(e.args?.data?.url || ''))),
    compiled: compiled ? at(compiled) + compiled.dur / 1000 : NaN,
    program: at(instantiate),
    run: instantiate ? readyAt - at(instantiate) : NaN,
    lazy: total('wasm.CompileLazy'),
    layout: total('UpdateLayoutTree') + total('Layout'),
  };
}

async function measureStartUp() {
  log('start-up');
  const program = await startServer();
  const minimal = await startServer(minimalDir);
  const browser = await launchBrowser();
  const loadBefore = loadavg();
  try {
    // In pairs, the order turned every round, so both see the same machine
    // load; the ratio of each pair shows how steady the figure is.
    const runs = [];
    for (let i = 0; i < kStarts; i++) {
      const order = i % 2 ? ['m', 'p'] : ['p', 'm'];
      const run = {};
      for (const side of order) {
        run[side] = side === 'p'
          ? await startOnce(browser, program.url, kProgramReady)
          : await startOnce(browser, minimal.url, kMinimalReady);
      }
      runs.push(run);
    }
    const loadAfter = loadavg();
    // A few more, traced (tracing slows a start, so these are apart).
    const traced = { p: [], m: [] };
    for (let i = 0; i < kTracedStarts; i++) {
      traced.p.push(await startOnce(browser, program.url, kProgramReady, true));
      traced.m.push(await startOnce(browser, minimal.url, kMinimalReady, true));
    }
    const row = (label, key, goal) => {
      const p = runs.map((r) => r.p[key]);
      const m = runs.map((r) => r.m[key]);
      const ratios = runs.map((r) => r.p[key] / r.m[key]);
      const range = (v) => `${Math.min(...v).toFixed(1)}-${Math.max(...v).toFixed(1)}`;
      return `| ${label} | ${ms(median(p))} (${quartiles(p)}) | ${ms(median(m))} (${quartiles(m)}) | ` +
        `**${(median(p) / median(m)).toFixed(2)}x** | ${median(ratios).toFixed(2)}x (${range(ratios)}) | ${goal} |`;
    };
    say(`### Start-up (headless Chromium, navigation to the first frame, ${kStarts} pairs)`);
    say();
    say('Each column is the time from the start of navigation to the first frame on the canvas, by the page\'s own');
    say('clock (`performance.now()` when the program has put its first frame, or the minimal page its frame),');
    say('median and interquartile range. Cold: a fresh browser context (no HTTP cache, no compiled code, no');
    say('service worker). Warm: a reload of that context once its service worker controls the page. Both pages');
    say('come from the same server (`frontends/web/serve.mjs`, gzipped files, validators), and the minimal page');
    say('gets a service worker of the same kind (its files cached at install, answered from the cache), registered');
    say('after its frame as the program\'s is. The ratio is that of the medians (the goal\'s figure); beside it the');
    say('median and range of the ratios of each pair.');
    say();
    say('| | Zelvatro | minimal emscripten page | ratio | ratio per pair | goal |');
    say('|---|---|---|---|---|---|');
    say(row('cold (fresh context)', 'cold', 'at most 1.5x'));
    say(row('warm (reload, from the service worker)', 'warm', 'at most 1.3x'));
    say();
    say(`Machine load (1-minute load average) ${loadBefore[0].toFixed(1)} before and ${loadAfter[0].toFixed(1)} after the runs ` +
      `on ${cpus().length} threads.`);
    say();
    say(`Where a start goes (Chromium's trace of ${kTracedStarts} more starts of each, medians; tracing slows them): ` +
      'when the page\'s script begins to run, when the program\'s code is compiled, when the program begins, how long it ' +
      'runs to its first frame, how much of that compiles functions at their first call (thread time), and the page\'s ' +
      'style and layout before the first frame (thread time).');
    say();
    say('| | script runs | code compiled | program begins | program to first frame | of it compiling | style and layout | first frame |');
    say('|---|---|---|---|---|---|---|---|');
    for (const [side, name] of [['p', 'Zelvatro'], ['m', 'minimal page']]) {
      for (const key of ['cold', 'warm']) {
        const m = (field) => ms(median(traced[side].map((t) => t[key][field]).filter((v) => !Number.isNaN(v))));
        say(`| ${name}, ${key} | ${m('script')} | ${m('compiled')} | ${m('program')} | ${m('run')} | ${m('lazy')} | ` +
          `${m('layout')} | ${m('at')} |`);
      }
    }
    say();
    const size = (dir, file) => statSync(join(dir, file)).size;
    say(`The program's code is ${size(webDir, 'zelvatro.wasm')} bytes (${size(webDir, 'zelvatro.wasm.gz')} gzipped), ` +
      `the page's script ${size(webDir, 'zelvatro.js')} bytes (${size(webDir, 'zelvatro.js.gz')} gzipped); the minimal ` +
      `page's ${size(minimalDir, 'minimal.wasm')} and ${size(minimalDir, 'minimal.js')} bytes.`);
    say();
    say('The page\'s script is one file; the program\'s code is fetched and compiled from the page\'s head beside it.');
    say('The sound device, the buttons below the screen, the hint line\'s text and the phone keyboard\'s field');
    say('are made once the first frame is on screen. In Chromium the browser compiles a function of the program at');
    say('its first call, on the page\'s thread: that is the cold start\'s largest single cost after the program\'s');
    say('own work; a warm start finds the compiled code kept.');
    say();
  } finally {
    await browser.close();
    await program.stop();
    await minimal.stop();
  }
}

// --- Memory and the storm ----------------------------------------------------------

const cheapPhone = { width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

async function measureStorms() {
  const server = await startServer();
  const browser = await launchBrowser();
  const rows = [];
  let memory;
  try {
    for (const modules of [6, 20]) {
      const page = await openProgram(browser, server.url, cheapPhone);
      await fillPatch(page, modules);
      const slider = await playOscillator(page);
      for (const throttle of [1, 4, 6]) {
        log(`storm: ${modules} modules at ${throttle}x`);
        rows.push({ modules, ...await storm(page, slider, { seconds: throttle === 1 ? 10 : stormSeconds, throttle }) });
      }
      if (modules === 20) memory = await page.evaluate(() => window.zelvatro.memory());
      await page.close();
    }
  } finally {
    await browser.close();
    await server.stop();
  }
  say(`### A slider storm on a cheap phone (headless Chromium, 360 x 640 touch, CPU throttled by DevTools)`);
  say();
  say('A finger drags the Oscillator\'s frequency slider back and forth while the patch plays. Silent frames are');
  say('counted by the sound device (device frames while the output is meant to sound). "Heard" is from the');
  say('input event to the moment the changed sample is heard, the context\'s output latency included.');
  say();
  say('| modules | throttle | seconds | moves | changes | silent frames | heard p50 | heard p95 | max | goal |');
  say('|---|---|---|---|---|---|---|---|---|---|');
  for (const r of rows) {
    const goal = r.throttle === 1 ? 'p95 within 50 ms (plus the output latency)' : r.throttle === 6 ? '0 silent frames' : '';
    say(`| ${r.modules} | ${r.throttle}x | ${r.seconds} | ${r.moves} | ${r.changes} | ${r.silentFrames} | ` +
      `${ms(r.p50)} | ${ms(r.p95)} | ${ms(r.max)} | ${goal} |`);
  }
  say();
  say(`Output latency in these runs: ${ms(rows[0].outputLatencyMs)} (headless Chromium's own audio sink).`);
  say();
  say('### Memory of the web build');
  say();
  say('| | bytes | setting |');
  say('|---|---|---|');
  say(`| wasm memory after a 20-module storm | ${memory.memory} | \`-sINITIAL_MEMORY=8MB\` (was 16 MB), growth allowed |`);
  say(`| heap end (static data, stack and heap) | ${memory.heapEnd} | |`);
  say(`| stack reserve | ${memory.stackSize} | \`-sTOTAL_STACK=256KB\` (was 5 MB) |`);
  say(`| deepest stack use | ${memory.stackUsed} | |`);
  say();
}

// --- Sound on a real server ----------------------------------------------------------

// A private PulseAudio with a null sink at 44100 Hz stereo, as a desktop's.
async function startPulse() {
  const dir = mkdtempSync(join(tmpdir(), 'zelvatro-pulse-'));
  const socket = join(dir, 'native');
  writeFileSync(join(dir, 'default.pa'),
    `load-module module-native-protocol-unix socket=${socket} auth-anonymous=1\n` +
    'load-module module-null-sink sink_name=out rate=44100 channels=2\nset-default-sink out\n');
  const env = {
    ...process.env, HOME: dir, XDG_RUNTIME_DIR: dir, PULSE_RUNTIME_PATH: dir, PULSE_STATE_PATH: dir,
    PULSE_SERVER: `unix:${socket}`,
  };
  const child = spawn('pulseaudio', ['-n', '--daemonize=no', '--exit-idle-time=-1', '--use-pid-file=no',
    '-F', join(dir, 'default.pa')], { env, stdio: 'ignore' });
  for (let i = 0; i < 200 && spawnSync('pactl', ['info'], { env, stdio: 'ignore' }).status !== 0; i++) await sleep(50);
  return {
    env,
    async stop() {
      const gone = new Promise((r) => child.once('exit', r));
      process.kill(child.pid, 'SIGTERM');
      await gone;
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

// A page in `engine` with the sound server's environment: evaluate(fn),
// goto(url), click(x, y) in CSS pixels and close(). WebKitGTK comes from the
// engine harness (engines.mjs), where it is there.
async function launch(engine, env) {
  if (engine === 'webkit') {
    const { launchEngine } = await import('./engines.mjs').catch(() => {
      throw new Error('needs the engine harness tests/web/engines.mjs');
    });
    return launchEngine('webkit', { width: 390, height: 844, deviceScaleFactor: 1 }, env);
  }
  const profile = mkdtempSync(join(tmpdir(), `zelvatro-${engine}-`));
  const browser = engine === 'chromium' ? await launchBrowser({ env }) : await puppeteer.launch({
    browser: 'firefox', executablePath: process.env.ZELVATRO_FIREFOX || '/usr/bin/firefox-esr', headless: true,
    userDataDir: profile, env: { ...process.env, ...env }, protocolTimeout: 30000,
    extraPrefsFirefox: { 'media.autoplay.default': 0, 'media.autoplay.blocking_policy': 0 },
  });
  const page = await browser.newPage();
  return {
    evaluate: (fn, ...args) => page.evaluate(fn, ...args),
    goto: (url) => page.goto(url),
    click: (x, y) => page.mouse.click(x, y),
    async close() {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// The null sink's monitor while the page plays: samples lost are those in
// runs of silence longer than the signal has (the default patch never rests
// 8 samples at 44100 Hz).
async function playOnServer(engine, pulse) {
  log(`real server: ${engine}`);
  const server = await startServer();
  const page = await launch(engine, { PULSE_SERVER: pulse.env.PULSE_SERVER, XDG_RUNTIME_DIR: pulse.env.XDG_RUNTIME_DIR, HOME: pulse.env.HOME });
  try {
    await page.goto(server.url);
    for (let i = 0; i < 200 && !await page.evaluate(() => !!window.zelvatro); i++) await sleep(50);
    await page.evaluate(() => window.zelvatro.ready);
    log(`${engine}: first frame`);
    const s = await state(page);
    const box = await page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return { left: r.left, top: r.top, k: r.width / 240 };
    });
    const [x, y] = rectCentre(windowByText(s, 'Play').rect);
    await page.click(box.left + (x + 0.5) * box.k, box.top + (y + 0.5) * box.k);
    await waitForState(page, (t) => t.patch.playing, 'playing', 10000);
    log(`${engine}: playing`);
    const started = Date.now();
    let a = await page.evaluate(() => window.zelvatro.audio());
    while (a.position === 0 && Date.now() - started < 10000) { await sleep(50); a = await page.evaluate(() => window.zelvatro.audio()); }
    const play = a.changes.at(-1);
    await sleep(1000);  // past the stream's start
    const record = spawn('parec', ['-d', 'out.monitor', '--rate=44100', '--channels=1', '--format=s16le', '--raw'],
      { env: pulse.env, stdio: ['ignore', 'pipe', 'ignore'] });
    const chunks = [];
    record.stdout.on('data', (d) => chunks.push(d));
    await sleep(300);
    const before = await page.evaluate(() => window.zelvatro.audio());
    const t0 = Date.now();
    // How far the device's clock runs ahead of the page's at times: the
    // engine's rendering in bursts.
    const offsets = [];
    while (Date.now() - t0 < playSeconds * 1000) {
      const [now, frame, rate] = await page.evaluate(() => window.zelvatro.audio()
        .then((a) => [performance.now(), a.frame, a.sampleRate]));
      offsets.push(frame / rate * 1000 - now);
      await sleep(100);
    }
    const after = await page.evaluate(() => window.zelvatro.audio());
    const wall = (Date.now() - t0) / 1000;
    const gone = new Promise((r) => record.once('exit', r));
    process.kill(record.pid, 'SIGTERM');
    await gone;
    const data = Buffer.concat(chunks);
    const n = Math.floor(data.length / 2);
    let lost = 0;
    let run = 0;
    for (let i = 0; i < n; i++) {
      if (data.readInt16LE(2 * i) === 0) run++;
      else { if (run > 8) lost += run; run = 0; }
    }
    if (run > 8) lost += run;
    // Stopped, idle a while, and Play again.
    const click = async (text) => {
      const [cx, cy] = rectCentre(windowByText(await state(page), text).rect);
      await page.click(box.left + (cx + 0.5) * box.k, box.top + (cy + 0.5) * box.k);
    };
    await click('Stop');
    await waitForState(page, (t) => !t.patch.playing, 'stopped', 10000);
    await sleep(3000);
    const changes = after.changes.length;
    await click('Play');
    await waitForState(page, (t) => t.patch.playing, 'playing again', 10000);
    let again = await page.evaluate(() => window.zelvatro.audio());
    for (let i = 0; i < 100 && again.changes.length <= changes + 1; i++) {
      await sleep(50);
      again = await page.evaluate(() => window.zelvatro.audio());
    }
    const replay = again.changes.at(-1);
    return {
      replayHeard: replay ? replay.heard - replay.input : NaN,
      burst: Math.max(...offsets) - Math.min(...offsets),
      engine,
      rate: after.sampleRate,
      baseLatency: after.baseLatency * 1000,
      outputLatency: after.outputLatency * 1000,
      playHeard: play ? play.heard - play.input : NaN,
      played: (after.position - before.position) / (wall * 22050),
      silentFrames: after.silentFrames - before.silentFrames,
      recorded: n,
      lost,
    };
  } finally {
    await page.close();
    await server.stop();
  }
}

async function measureServers() {
  const pulse = await startPulse();
  const rows = [];
  try {
    for (const engine of (process.env.ZELVATRO_ENGINES || 'chromium,firefox,webkit').split(',')) {
      try {
        rows.push(await playOnServer(engine, pulse));
      } catch (error) {
        rows.push({ engine, error: error.message });
      }
    }
  } finally {
    await pulse.stop();
  }
  say(`### Sound on a real server (a private PulseAudio, null sink at 44100 Hz; ${playSeconds} s of the default patch)`);
  say();
  say('The sound device holds the loop\'s buffer and plays it by itself, so it never waits for the page: a');
  say('change applies at the device\'s next render quantum (no look-ahead of ours); what remains is the');
  say('engine\'s own buffering. "Lost" counts the samples of the sink\'s monitor in silent runs longer than');
  say('the signal has; "played" is the device\'s position against the wall clock; "bursts" is how far the');
  say('device\'s clock ran ahead of the page\'s at most, sampled every 100 ms. "Heard" maps the device\'s');
  say('frame to the page\'s clock by the context\'s clock and its base and output latencies (WebKitGTK\'s');
  say('clock runs on while the device rests and reports no output latency, so its figures are not latencies).');
  say();
  say('| engine | context rate | base latency | output latency | renders ahead in bursts of | first Play heard | Play after 3 s idle heard | played | silent frames | lost at the sink | goal |');
  say('|---|---|---|---|---|---|---|---|---|---|---|');
  for (const r of rows) {
    if (r.error) { say(`| ${r.engine} | not measured: ${r.error} | | | | | | | | | |`); continue; }
    say(`| ${r.engine} | ${r.rate} Hz | ${ms(r.baseLatency)} | ${ms(r.outputLatency)} | ${ms(r.burst)} | ${ms(r.playHeard)} | ${ms(r.replayHeard)} | ` +
      `${(100 * r.played).toFixed(1)}% | ${r.silentFrames} | ${r.lost} of ${r.recorded} (${(100 * r.lost / r.recorded).toFixed(2)}%) | under 1% lost |`);
  }
  say();
}

say('## The web version');
say();
say(`Measured on ${cpus()[0].model} (${cpus().length} threads, shared), Chromium ${spawnSync('/usr/bin/chromium', ['--version'], { encoding: 'utf8' }).stdout.trim().replace(/^Chromium /, '')}, ` +
  `${spawnSync('/usr/bin/firefox-esr', ['--version'], { encoding: 'utf8' }).stdout.trim()}.`);
say('`scripts/measure_web.sh` makes this section again.');
say();
const parts = (process.env.ZELVATRO_MEASURE || 'startup,storm,server').split(',');
if (parts.includes('startup')) await measureStartUp();
if (parts.includes('storm')) await measureStorms();
if (parts.includes('server')) await measureServers();
process.stdout.write(out.join('\n') + '\n');
