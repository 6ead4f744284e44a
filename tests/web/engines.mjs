// The three browser engines behind one small page interface, so a test runs
// unchanged in each: Debian's Chromium and Firefox ESR through
// puppeteer-core (CDP and WebDriver BiDi), WebKitGTK through WebKitWebDriver
// and MiniBrowser under a private Xvfb (plain WebDriver over HTTP, our own
// client below). Every helper process is started here and stopped by its id.
//
// A page gives: evaluate(fn, ...args), goto(url), reload(), tap/drag in CSS
// pixels (a finger where the engine has touch, else the mouse), click (the
// mouse), key('Control+KeyQ'), screenshot() (PNG bytes in device pixels),
// problems() (errors and unhandled rejections the page collected itself, as
// WebKit's driver reports none) and close().
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';

export const engines = (process.env.ZELVATRO_ENGINES || 'chromium,firefox,webkit').split(',').filter(Boolean);

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// A run stopped from outside still stops what it started (the exit handlers).
for (const signal of ['SIGINT', 'SIGTERM']) process.once(signal, () => process.exit(1));

// A child process that is stopped by its id, also when the test process
// ends early.
function child(command, args, options = {}) {
  const process_ = spawn(command, args, { stdio: ['ignore', 'ignore', 'pipe'], ...options });
  let stderr = '';
  process_.stderr?.on('data', (d) => { stderr = (stderr + d).slice(-4000); });
  const reap = () => { if (process_.exitCode === null && process_.signalCode === null) process.kill(process_.pid); };
  process.on('exit', reap);
  return {
    process: process_,
    stderr: () => stderr,
    stop() {
      process.off('exit', reap);
      if (process_.exitCode !== null || process_.signalCode !== null) return Promise.resolve();
      const gone = new Promise((r) => process_.once('exit', r));
      process.kill(process_.pid, 'SIGTERM');
      return gone;
    },
  };
}

// Polls check() until it gives a true value; a check that hangs (a page
// being replaced, a sound device that never answers) counts as not yet.
async function waitFor(check, what, timeout = 10000) {
  const end = Date.now() + timeout;
  for (;;) {
    let timer;
    try {
      const hung = new Promise((resolve) => { timer = setTimeout(() => resolve(false), Math.max(100, end - Date.now())); });
      const value = await Promise.race([check(), hung]);
      if (value) return value;
    } catch { /* not yet */ } finally { clearTimeout(timer); }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

// A private PulseAudio with a null sink as the default output: Firefox
// headless plays no Web Audio without a sound server, and a real server
// shows how an engine's sound device keeps up. Returns the environment for
// a browser and stop().
export async function startPulse() {
  const dir = mkdtempSync(join(tmpdir(), 'zelvatro-pulse-'));
  const socket = join(dir, 'native');
  writeFileSync(join(dir, 'default.pa'),
    `load-module module-native-protocol-unix socket=${socket} auth-anonymous=1\n` +
    'load-module module-null-sink sink_name=out rate=44100 channels=2\n' +
    'load-module module-null-sink sink_name=mic rate=44100 channels=1\n' +
    'set-default-sink out\nset-default-source mic.monitor\n');
  const env = {
    ...process.env, HOME: dir, XDG_RUNTIME_DIR: dir, XDG_CONFIG_HOME: join(dir, 'config'),
    XDG_STATE_HOME: dir, PULSE_RUNTIME_PATH: dir, PULSE_STATE_PATH: dir, PULSE_SERVER: `unix:${socket}`,
  };
  const server = child('pulseaudio', ['-n', '--daemonize=no', '--exit-idle-time=-1', '--use-pid-file=no',
    '-F', join(dir, 'default.pa'), '--log-target=stderr'], { env });
  await waitFor(() => new Promise((r) => {
    const info = spawn('pactl', ['info'], { env, stdio: 'ignore' });
    info.on('exit', (code) => r(code === 0));
  }), 'the private PulseAudio');
  return {
    env: { PULSE_SERVER: env.PULSE_SERVER, XDG_RUNTIME_DIR: dir },
    async stop() { await server.stop(); rmSync(dir, { recursive: true, force: true }); },
  };
}

// --- Chromium and Firefox: puppeteer-core ------------------------------------------

async function launchPuppeteer(engine, viewport, env) {
  const profile = mkdtempSync(join(tmpdir(), `zelvatro-${engine}-`));
  let browser;
  if (engine === 'chromium') {
    const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--use-fake-device-for-media-stream',
      '--use-fake-ui-for-media-stream', '--autoplay-policy=no-user-gesture-required', `--user-data-dir=${profile}`];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    browser = await puppeteer.launch({
      executablePath: process.env.ZELVATRO_CHROMIUM || '/usr/bin/chromium', headless: true, args,
      ignoreDefaultArgs: ['--mute-audio'], env: { ...process.env, ...env },
    });
  } else {
    browser = await puppeteer.launch({
      browser: 'firefox', executablePath: process.env.ZELVATRO_FIREFOX || '/usr/bin/firefox-esr',
      headless: true, userDataDir: profile, env: { ...process.env, ...env },
      extraPrefsFirefox: {
        'media.autoplay.default': 0, 'media.autoplay.blocking_policy': 0,
        'media.navigator.streams.fake': true, 'media.navigator.permission.disabled': true,
      },
    });
  }
  const page = await browser.newPage();
  await page.setViewport({ ...viewport, isMobile: true, hasTouch: true });
  const console_ = [];
  page.on('pageerror', (error) => console_.push(`page error: ${error.message}`));
  page.on('console', (message) => { if (message.type() === 'error') console_.push(`console: ${message.text()}`); });
  let touch = null;
  return {
    engine,
    touch: true,
    puppeteer: page,
    evaluate: (fn, ...args) => page.evaluate(fn, ...args),
    goto: (url) => page.goto(url),
    reload: () => page.reload(),
    setViewport: (v) => page.setViewport({ ...v, isMobile: true, hasTouch: true }),
    async down(x, y) { touch = await page.touchscreen.touchStart(x, y); },
    async move(x, y) { await (touch?.move ? touch.move(x, y) : page.touchscreen.touchMove(x, y)); },
    async up() { await (touch?.end ? touch.end() : page.touchscreen.touchEnd()); touch = null; },
    async click(x, y) { await page.mouse.click(x, y); },
    async key(combo) {
      const parts = combo.split('+');
      for (const k of parts.slice(0, -1)) await page.keyboard.down(k);
      await page.keyboard.press(parts[parts.length - 1]);
      for (const k of parts.slice(0, -1).reverse()) await page.keyboard.up(k);
    },
    screenshot: () => page.screenshot(),
    consoleProblems: () => console_.slice(),
    async close() {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// --- WebKitGTK: WebKitWebDriver and MiniBrowser under Xvfb --------------------------

const kMiniBrowser = process.env.ZELVATRO_MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const kWebDriverKeys = { Control: '\uE009', Shift: '\uE008', Alt: '\uE00A', Escape: '\uE00C', Enter: '\uE007' };

// The X screen is the viewport in device pixels and MiniBrowser's window
// (full screen: no toolbar) fills it; GDK_SCALE gives whole device-pixel
// ratios (WebKitGTK has no fractional one).
async function launchWebKit(viewport, env) {
  const ratio = viewport.deviceScaleFactor || 1;
  if (!Number.isInteger(ratio)) throw new Error(`WebKitGTK: no fractional device-pixel ratio (${ratio})`);
  const xvfb = child('Xvfb', ['-displayfd', '3', '-nolisten', 'tcp',
    '-screen', '0', `${viewport.width * ratio}x${viewport.height * ratio}x24`],
  { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  const display = await new Promise((resolve, reject) => {
    let text = '';
    xvfb.process.stdio[3].on('data', (d) => { text += d; if (text.includes('\n')) resolve(text.trim()); });
    xvfb.process.on('exit', () => reject(new Error(`Xvfb ended: ${xvfb.stderr()}`)));
  });
  const port = await freePort();
  const driverEnv = { ...process.env, ...env, DISPLAY: `:${display}`, GDK_SCALE: String(ratio), GDK_BACKEND: 'x11' };
  const driver = child('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], { env: driverEnv });
  const base = `http://127.0.0.1:${port}`;
  const call = async (method, path, body) => {
    const response = await fetch(base + path, {
      method, headers: { 'Content-Type': 'application/json' }, body: body === undefined ? undefined : JSON.stringify(body),
    });
    const json = await response.json();
    if (!response.ok) throw new Error(`WebDriver ${method} ${path}: ${JSON.stringify(json.value)}`);
    return json.value;
  };
  let session;
  try {
    await waitFor(() => fetch(`${base}/status`).then((r) => r.ok), 'WebKitWebDriver');
    session = await call('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: kMiniBrowser, args: ['--automation', '--full-screen'] } } },
    });
  } catch (error) {
    await driver.stop();
    await xvfb.stop();
    throw error;
  }
  const at = `/session/${session.sessionId}`;
  // Without a window manager the full-screen window keeps its default size.
  await call('POST', `${at}/window/rect`, { x: 0, y: 0, width: viewport.width, height: viewport.height });
  const pointer = (actions) => call('POST', `${at}/actions`, {
    actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }],
  });
  const spot = (x, y) => ({ type: 'pointerMove', x: Math.round(x), y: Math.round(y), origin: 'viewport', duration: 0 });
  const page = {
    engine: 'webkit',
    touch: false,
    async evaluate(fn, ...args) {
      const script = `const done = arguments[arguments.length - 1];
        Promise.resolve().then(() => (${fn.toString()})(...arguments[0]))
          .then((v) => done({ value: v === undefined ? null : v }), (e) => done({ error: String(e && e.stack || e) }));`;
      const result = await call('POST', `${at}/execute/async`, { script, args: [args] });
      if (result.error) throw new Error(result.error);
      return result.value;
    },
    goto: (url) => call('POST', `${at}/url`, { url }),
    reload: () => call('POST', `${at}/refresh`, {}),
    async setViewport() { throw new Error('WebKitGTK: the viewport is the X screen, fixed at launch'); },
    down: (x, y) => pointer([spot(x, y), { type: 'pointerDown', button: 0 }]),
    move: (x, y) => pointer([spot(x, y)]),
    up: () => pointer([{ type: 'pointerUp', button: 0 }]),
    click: (x, y) => pointer([spot(x, y), { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }]),
    async key(combo) {
      const parts = combo.split('+');
      const last = parts[parts.length - 1];
      const value = /^Key[A-Z]$/.test(last) ? last.slice(3).toLowerCase() : kWebDriverKeys[last] || last;
      const mods = parts.slice(0, -1).map((k) => kWebDriverKeys[k]);
      await call('POST', `${at}/actions`, {
        actions: [{
          type: 'key', id: 'keys', actions: [...mods.map((k) => ({ type: 'keyDown', value: k })),
            { type: 'keyDown', value }, { type: 'keyUp', value }, ...mods.reverse().map((k) => ({ type: 'keyUp', value: k }))],
        }],
      });
      await call('DELETE', `${at}/actions`);
    },
    screenshot: async () => Buffer.from(await call('GET', `${at}/screenshot`), 'base64'),
    consoleProblems: () => [],
    async close() {
      await call('DELETE', at).catch(() => {});
      await driver.stop();
      await xvfb.stop();
    },
  };
  return page;
}

function freePort() {
  return import('node:net').then(({ createServer }) => new Promise((resolve, reject) => {
    const server = createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  }));
}

// Opens a browser of `engine` with one page at `viewport` (CSS pixels and
// deviceScaleFactor); env adds to the browser's environment (a sound server).
export async function launchEngine(engine, viewport, env = {}) {
  const page = engine === 'webkit' ? await launchWebKit(viewport, env) : await launchPuppeteer(engine, viewport, env);
  // Errors and unhandled rejections as the page collected them, and what
  // the driver saw besides.
  page.problems = async () => [...(await page.evaluate(() => window.zelvatroProblems || ['no problem list'])),
    ...page.consoleProblems()];
  page.tap = async (x, y) => { await page.down(x, y); await page.up(); };
  page.drag = async (from, to, steps = 8) => {
    await page.down(...from);
    for (let i = 1; i <= steps; i++)
      await page.move(from[0] + (to[0] - from[0]) * i / steps, from[1] + (to[1] - from[1]) * i / steps);
    await page.up();
  };
  return page;
}

// Opens the program and waits for its first frame; page.firstFrameMs is the
// time from navigation to it.
export async function openIn(page, url) {
  const started = Date.now();
  await page.goto(url);
  await waitFor(() => page.evaluate(() => !!window.zelvatro), 'the page');
  await page.evaluate(() => window.zelvatro.ready);
  page.firstFrameMs = Date.now() - started;
  return page;
}

// The page coordinates of a screen pixel's centre.
export async function screenToPage(page, x, y) {
  const r = await page.evaluate(() => {
    const box = document.getElementById('screen').getBoundingClientRect();
    return [box.left, box.top, box.width, box.height];
  });
  return [r[0] + (x + 0.5) * r[2] / 240, r[1] + (y + 0.5) * r[3] / 320];
}

export { waitFor, sleep };
