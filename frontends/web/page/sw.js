// Keeps the build for offline starts. The build script writes the version;
// a new build gets a new cache and the old one is dropped once the new
// worker takes over. That happens at once on a first visit, else only when
// the page asks (its "A new version is ready"), so a running page never gets
// files of another build.
const kCache = 'zelvatro-@VERSION@';
const kFiles = [
  './', 'zelvatro.js', 'zelvatro.wasm', 'audio-worklet.js',
  'manifest.webmanifest', 'icon-192.png', 'icon-512.png', 'font-notices.txt',
];

// What a start loads, answered by the browser from this worker's cache
// without starting the worker's script, where the browser can (Chromium's
// static routes); the fetch handler below does the same everywhere else and
// takes what these leave (an address with a query, index.html).
const kStartFiles = ['./', 'zelvatro.js', 'zelvatro.wasm', 'audio-worklet.js'];

// The files come through the browser's cache: what the page has just
// loaded is only revalidated, not downloaded again.
self.addEventListener('install', (event) => {
  const routes = event.addRoutes ? event.addRoutes(kStartFiles.map((file) => ({
    condition: { urlPattern: new URLPattern({ pathname: new URL(file, self.registration.scope).pathname, search: '' }) },
    source: { cacheName: kCache },
  }))).catch(() => {}) : Promise.resolve();
  event.waitUntil(Promise.all([routes, caches.open(kCache).then((cache) => cache.addAll(kFiles))])
    .then(() => { if (!self.registration.active) return self.skipWaiting(); }));
});

self.addEventListener('message', (event) => {
  if (event.data === 'activate') self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('zelvatro-') && n !== kCache)
      .map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The cached build first; anything else from the network. The page is kept
// once, as the folder: index.html is the same file.
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  const index = new URL('index.html', self.registration.scope).href;
  const key = event.request.url.split(/[?#]/)[0] === index ? new URL('./', self.registration.scope).href : event.request;
  event.respondWith(caches.open(kCache)
    .then((cache) => cache.match(key, { ignoreSearch: true }))
    .then((hit) => hit || fetch(event.request)));
});
