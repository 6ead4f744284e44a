#!/usr/bin/env bash
# Measures the web version and prints a markdown section: navigation to the
# first frame cold and warm against a minimal emscripten page that draws one
# frame, the web build's memory, a slider storm on a CPU-throttled main
# thread (silent frames, latency of a change) and the sound on a private
# PulseAudio in each engine that runs here. Progress goes to standard error.
#   scripts/measure_web.sh > section.md
#   ZELVATRO_STORM_SECONDS (20), ZELVATRO_PLAY_SECONDS (10) and
#   ZELVATRO_STARTS (31 pairs of start-ups) shorten a run;
#   ZELVATRO_MEASURE=startup,storm,server picks the parts.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/web.sh >&2
# Debian's emscripten finds its node modules (acorn) only there.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

# The reference: the least an emscripten page does to show a 240 x 320 frame.
work=build/measure_web
rm -rf "$work"
mkdir -p "$work/minimal"
cat > "$work/minimal.c" <<'C'
#include <emscripten.h>
#include <stdint.h>
static uint32_t pixels[240 * 320];
int main(void) {
  for (int i = 0; i < 240 * 320; i++) pixels[i] = 0xff000000u | (uint32_t)i;
  EM_ASM({
    const canvas = document.getElementById('screen');
    const context = canvas.getContext('2d', { alpha: false });
    const image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, $0, 240 * 320 * 4), 240, 320);
    context.putImageData(image, 0, 0);
    window.minimalReadyAt = performance.now();
    // The same offline treatment as the program's page: a worker that
    // answers from its cache, registered once the frame is on screen.
    requestAnimationFrame(() => setTimeout(() => navigator.serviceWorker.register('sw.js'), 0));
  }, pixels);
  return 0;
}
C
emcc -O2 -sENVIRONMENT=web "$work/minimal.c" -o "$work/minimal/minimal.js" >&2
cat > "$work/minimal/index.html" <<'HTML'
<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>minimal</title></head>
<body><canvas id="screen" width="240" height="320"></canvas><script src="minimal.js"></script></body></html>
HTML
cat > "$work/minimal/sw.js" <<'JS'
const kCache = 'minimal-1';
const kFiles = ['./', 'minimal.js', 'minimal.wasm'];
self.addEventListener('install', (event) => {
  const routes = event.addRoutes ? event.addRoutes(kFiles.map((file) => ({
    condition: { urlPattern: new URLPattern({ pathname: new URL(file, self.registration.scope).pathname, search: '' }) },
    source: { cacheName: kCache },
  }))).catch(() => {}) : Promise.resolve();
  event.waitUntil(Promise.all([routes, caches.open(kCache).then((cache) => cache.addAll(kFiles))])
    .then(() => self.skipWaiting()));
});
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(kCache).then((cache) => cache.match(event.request, { ignoreSearch: true }))
    .then((hit) => hit || fetch(event.request)));
});
JS
# Gzipped beside, as scripts/web.sh does for the program's files.
for f in "$work"/minimal/*.html "$work"/minimal/*.js "$work"/minimal/*.wasm; do
  gzip -9 -n -c "$f" > "$f.gz"
done

(cd tests/web && npm ci --no-audit --no-fund --loglevel=error) >&2
node tests/web/measure.mjs "$work/minimal"
# What was measured, when, and how loaded the machine was.
echo
scripts/measured_program.sh --provenance
