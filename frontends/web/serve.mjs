// Serves a built web folder on 127.0.0.1 for a browser on this machine:
//   node serve.mjs [--log] DIR [PORT]     (PORT 0 picks a free one)
// Prints "Serving DIR at http://127.0.0.1:PORT/" once it listens; --log
// then prints "STATUS METHOD PATH BYTES" for every answer (BYTES: the body
// as sent). A file's FILE.gz beside it (the web build makes them) is sent
// to browsers that take gzip.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.json': 'application/json',
  '.png': 'image/png',
  '.css': 'text/css; charset=utf-8',
};

const args = process.argv.slice(2);
const log = args[0] === '--log';
if (log) args.shift();
const root = resolve(args[0] || '.');
const port = Number(args[1] ?? 8000);
if (!Number.isInteger(port) || port < 0 || port > 65535) {
  console.error(`serve: bad port ${args[1]}`);
  process.exit(2);
}

// The file to send for a request: FILE.gz when the browser takes gzip and
// it is there, else FILE.
async function choose(file, acceptEncoding) {
  if (/\bgzip\b/.test(acceptEncoding || '')) {
    try {
      const info = await stat(`${file}.gz`);
      if (info.isFile()) return { path: `${file}.gz`, info, gzip: true };
    } catch { /* not precompressed */ }
  }
  const info = await stat(file);
  if (!info.isFile()) throw new Error('not a file');
  return { path: file, info, gzip: false };
}

const server = createServer(async (request, response) => {
  let path;
  try {
    path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
  } catch {
    response.writeHead(400).end();
    return;
  }
  if (path.endsWith('/')) path += 'index.html';
  const file = normalize(join(root, path));
  if (file !== root && !file.startsWith(root + sep)) {
    response.writeHead(403).end();
    return;
  }
  let sent;
  try {
    sent = await choose(file, request.headers['accept-encoding']);
  } catch {
    response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
    if (log) console.log(`404 ${request.method} ${path} 0`);
    return;
  }
  // Always revalidated, so a rebuilt page is seen at the next load; the
  // validators make the check cheap (a 304 without the body), also for the
  // service worker's copy of what the page has just loaded.
  const { info } = sent;
  const tag = `"${info.size.toString(16)}-${Math.floor(info.mtimeMs).toString(16)}${sent.gzip ? '-gz' : ''}"`;
  const modified = new Date(Math.floor(info.mtimeMs / 1000) * 1000);
  const headers = {
    'Content-Type': types[extname(file)] || 'application/octet-stream',
    'Cache-Control': 'no-cache',
    ETag: tag,
    'Last-Modified': modified.toUTCString(),
    Vary: 'Accept-Encoding',
  };
  if (sent.gzip) headers['Content-Encoding'] = 'gzip';
  const match = request.headers['if-none-match'];
  const since = Date.parse(request.headers['if-modified-since'] || '');
  if (match !== undefined ? match.split(/\s*,\s*/).includes(tag) : since >= modified.getTime()) {
    response.writeHead(304, headers).end();
    if (log) console.log(`304 ${request.method} ${path} 0`);
    return;
  }
  let body;
  try {
    body = await readFile(sent.path);
  } catch {
    response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
    return;
  }
  headers['Content-Length'] = body.length;
  response.writeHead(200, headers);
  response.end(request.method === 'HEAD' ? undefined : body);
  if (log) console.log(`200 ${request.method} ${path} ${request.method === 'HEAD' ? 0 : body.length}`);
});

server.on('error', (error) => {
  console.error(`serve: ${error.message}`);
  process.exit(1);
});
server.listen(port, '127.0.0.1', () => {
  console.log(`Serving ${root} at http://127.0.0.1:${server.address().port}/`);
});
for (const signal of ['SIGINT', 'SIGTERM']) process.on(signal, () => process.exit(0));
