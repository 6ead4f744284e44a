// Shared pieces of the browser tests: the page server (started and stopped
// by its process id), Debian's Chromium through puppeteer-core, and taps in
// screen pixels.
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, readFileSync, writeFileSync } from 'node:fs';
import { inflateSync } from 'node:zlib';
import { tmpdir } from 'node:os';
import { join, dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before } from 'node:test';
import puppeteer from 'puppeteer-core';

const here = dirname(fileURLToPath(import.meta.url));
export const sourceDir = resolve(here, '../..');
export const webDir = resolve(process.env.ZELVATRO_WEB_DIR || join(sourceDir, 'build/web'));
const serveScript = join(sourceDir, 'frontends/web/serve.mjs');
// The native program, for what the web build must equal.
export const nativeProgram = process.env.ZELVATRO_NATIVE || join(sourceDir, 'build/release/zelvatro');

// The native headless program on a script (in dir, a scratch folder);
// returns its standard output, throws unless it exits with 0.
export function runNative(dir, script, args = []) {
  const file = join(dir, 'script.zvs');
  writeFileSync(file, script);
  const run = spawnSync(nativeProgram, ['--headless', ...args, '--script', file], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`the native program ended with ${run.status}: ${run.stderr}`);
  return run.stdout;
}

// Serves the build on 127.0.0.1 on a free port. With log, server.log holds
// what it sent: { status, method, path, bytes } per answer.
export function startServer(dir = webDir, { log = false } = {}) {
  const child = spawn(process.execPath, [serveScript, ...(log ? ['--log'] : []), dir, '0'],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  const sent = [];
  // Not left behind by a run that ends early.
  process.on('exit', () => { if (child.exitCode === null && child.signalCode === null) process.kill(child.pid); });
  return new Promise((resolvePromise, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('the page server did not start')), 10000);
    child.on('exit', (code) => reject(new Error(`the page server ended with ${code}`)));
    let url = null;
    child.stdout.on('data', (chunk) => {
      text += chunk;
      if (url) {
        const lines = text.split('\n');
        text = lines.pop();
        for (const line of lines) {
          const [status, method, path, bytes] = line.split(' ');
          sent.push({ status: Number(status), method, path, bytes: Number(bytes) });
        }
        return;
      }
      const match = /http:\/\/127\.0\.0\.1:(\d+)\/\n/.exec(text);
      if (!match) return;
      text = text.slice(match.index + match[0].length);
      url = match[0].trim();
      clearTimeout(timer);
      const pid = child.pid;
      resolvePromise({
        url,
        pid,
        log: sent,
        stop() {
          if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
          const gone = new Promise((r) => child.once('exit', r));
          process.kill(pid, 'SIGTERM');
          return gone;
        },
      });
    });
  });
}

// A fresh profile each time; the fake capture device stands in for a
// microphone, and fakeUi answers its permission prompt with yes; env adds to
// the browser's environment (a sound server); args: more switches;
// defaultViewport null keeps the window's own size and device scale factor.
export async function launchBrowser({ fakeUi = true, autoplay = true, env = {}, args: more = [], defaultViewport } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'zelvatro-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--use-fake-device-for-media-stream',
    `--user-data-dir=${profile}`,
  ];
  if (autoplay) args.push('--autoplay-policy=no-user-gesture-required');
  if (fakeUi) args.push('--use-fake-ui-for-media-stream');
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  args.push(...more);
  const browser = await puppeteer.launch({
    ...(defaultViewport === undefined ? {} : { defaultViewport }),
    executablePath: process.env.ZELVATRO_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args,
    ignoreDefaultArgs: ['--mute-audio'],
    env: { ...process.env, ...env },
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// One server and one browser for every test of the describe block it is
// called in: the returned object holds them once its tests run.
export function useBrowser(options = {}) {
  const held = {};
  before(async () => {
    held.server = await startServer();
    held.browser = await launchBrowser(options);
  });
  after(async () => {
    await held.browser?.close();
    await held.server?.stop();
  });
  return held;
}

// A server (serverOptions as startServer's) and a browser (options as
// launchBrowser's) for run({ server, browser }), closed whatever it does.
export async function withBrowser(options, run, serverOptions = {}) {
  const server = await startServer(webDir, serverOptions);
  let browser;
  try {
    browser = await launchBrowser(options);
    return await run({ server, browser });
  } finally {
    await browser?.close();
    await server.stop();
  }
}

export const phone = { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

// Opens the page and waits for its first frame; returns the milliseconds
// from navigation to that frame.
// Unhandled rejections are also kept by the page itself
// (window.rejections), for drivers that do not report them; `init` runs in
// the page before its own scripts.
export async function openProgram(browser, url, viewport = phone, { init } = {}) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.errors = errors;
  await page.evaluateOnNewDocument(() => {
    window.rejections = [];
    window.addEventListener('unhandledrejection', (event) => {
      window.rejections.push(String((event.reason && event.reason.message) || event.reason));
    });
  });
  if (init) await page.evaluateOnNewDocument(init);
  const started = Date.now();
  await page.goto(url);
  await evaluateWithoutGesture(page, 'window.zelvatro.ready');
  page.firstFrameMs = Date.now() - started;
  return page;
}

// Puppeteer's evaluate counts as a user gesture, which would let the page
// start its sound by itself: this one does not.
export async function evaluateWithoutGesture(page, expression) {
  const cdp = await page.createCDPSession();
  try {
    const { result, exceptionDetails } = await cdp.send('Runtime.evaluate', {
      expression, awaitPromise: true, returnByValue: true, userGesture: false,
    });
    if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.text}`);
    return result.value;
  } finally {
    await cdp.detach();
  }
}

// Page coordinates of a screen pixel's centre.
export async function pagePoint(page, x, y) {
  const rect = await page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  return { x: rect.left + (x + 0.5) * rect.width / 240, y: rect.top + (y + 0.5) * rect.height / 320 };
}

export const state = (page) => page.evaluate(() => window.zelvatro.state());

// Resolves when test(state) holds, polling the page.
export async function waitForState(page, test, what, timeout = 5000) {
  const end = Date.now() + timeout;
  for (;;) {
    const s = await state(page);
    if (s && test(s)) return s;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}: ${JSON.stringify(s && s.patch)}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

export function rectCentre(rect) {
  return [Math.floor((rect[0] + rect[2]) / 2), Math.floor((rect[1] + rect[3]) / 2)];
}

// The window whose text is `text` (e.g. the panel's "Play" button).
export function windowByText(s, text) {
  return s.windows.find((w) => w.text === text && w.visible);
}

// A touch drag in screen pixels, in steps, through the CDP touch events a
// finger makes.
export async function touchDrag(page, from, to, steps = 8) {
  const session = await page.createCDPSession();
  const point = async (x, y) => { const p = await pagePoint(page, x, y); return { x: p.x, y: p.y }; };
  await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [await point(...from)] });
  for (let i = 1; i <= steps; i++) {
    const x = Math.round(from[0] + (to[0] - from[0]) * i / steps);
    const y = Math.round(from[1] + (to[1] - from[1]) * i / steps);
    await session.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [await point(x, y)] });
  }
  await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await session.detach();
}

export async function tap(page, x, y) {
  const p = await pagePoint(page, x, y);
  await page.touchscreen.tap(p.x, p.y);
}

// The samples of a 16-bit mono WAV file.
export function readWavSamples(path) {
  const data = readFileSync(path);
  let at = 12;
  while (at + 8 <= data.length) {
    const id = data.toString('ascii', at, at + 4);
    const size = data.readUInt32LE(at + 4);
    if (id === 'data') {
      const samples = new Int16Array(size / 2);
      for (let i = 0; i < samples.length; i++) samples[i] = data.readInt16LE(at + 8 + 2 * i);
      return samples;
    }
    at += 8 + size + (size & 1);
  }
  throw new Error(`${path}: no data chunk`);
}

// The pixels of an 8-bit RGB or RGBA PNG as 0xRRGGBB values, row by row.
export function readPng(path) {
  const data = readFileSync(path);
  let at = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const parts = [];
  while (at < data.length) {
    const size = data.readUInt32BE(at);
    const type = data.toString('ascii', at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + size);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      channels = { 2: 3, 6: 4 }[body[9]];
      if (body[8] !== 8 || !channels || body[12] !== 0) throw new Error(`${path}: not 8-bit RGB(A)`);
    } else if (type === 'IDAT') {
      parts.push(body);
    }
    at += 12 + size;
  }
  const raw = inflateSync(Buffer.concat(parts));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; x++) {
      const v = raw[y * (stride + 1) + 1 + x];
      const a = x >= channels ? rows[y * stride + x - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      let p = 0;
      if (filter === 1) p = a;
      else if (filter === 2) p = b;
      else if (filter === 3) p = (a + b) >> 1;
      else if (filter === 4) {
        const e = a + b - c;
        const pa = Math.abs(e - a); const pb = Math.abs(e - b); const pc = Math.abs(e - c);
        p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rows[y * stride + x] = (v + p) & 255;
    }
  }
  const pixels = [];
  for (let i = 0; i < width * height; i++)
    pixels.push((rows[i * channels] << 16) | (rows[i * channels + 1] << 8) | rows[i * channels + 2]);
  return pixels;
}

// What the canvas shows, as 0xRRGGBB values.
export function screenPixels(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const pixels = [];
    for (let i = 0; i < data.length; i += 4) pixels.push((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
    return pixels;
  });
}
