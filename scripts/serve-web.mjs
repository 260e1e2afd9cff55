// Serves the browser build (build-web/ by default) on 127.0.0.1 and prints its address:
//   node scripts/serve-web.mjs [FOLDER] [--port N]
// A file is sent as its .br or .gz copy beside it (made at build time) where the client takes
// that encoding. No name carries a hash, so every answer is revalidated (no-cache) against the
// file's ETag; the service worker, the one that keeps a build, is never taken from a cache.
// The tests use serve() with `hidden`, names answered with 404 (a page with a data file missing),
// `encodings`, the compressed copies it may send (a host with gzip only), and `onSent`, which
// hears of every answer: { name, status, encoding, bytes } (the body's bytes as sent).
import crypto from 'node:crypto';
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};
// Best first.
const ENCODINGS = [
  { name: 'br', ending: '.br' },
  { name: 'gzip', ending: '.gz' },
];

// The encodings the client's Accept-Encoding takes (any q but 0).
function accepted(header) {
  const taken = new Set();
  for (const part of (header || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) taken.add(name);
  }
  return taken;
}

function readable(file) {
  try {
    return fs.statSync(file).isFile();
  } catch (e) {
    return false;
  }
}

// The entity tags an If-None-Match header names ('*' for any).
function tagsOf(header) {
  return (header || '')
    .split(',')
    .map((tag) => tag.trim().replace(/^W\//, ''))
    .filter((tag) => tag);
}

export function serve(root, { port = 0, hidden = [], encodings = ['br', 'gzip'], onSent = () => {} } = {}) {
  const offered = ENCODINGS.filter((e) => encodings.includes(e.name));
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    const name = decodeURIComponent(url.pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(root, name);
    const answer = (status, headers, body) => {
      response.writeHead(status, headers).end(body);
      onSent({ name, status, encoding: headers && headers['Content-Encoding'], bytes: body ? body.length : 0 });
    };
    if (hidden.includes(name) || !file.startsWith(path.resolve(root) + path.sep)) {
      answer(404);
      return;
    }
    const taken = accepted(request.headers['accept-encoding']);
    const encoding = offered.find((e) => taken.has(e.name) && readable(file + e.ending));
    const sent = encoding ? file + encoding.ending : file;
    fs.readFile(sent, (error, bytes) => {
      if (error) {
        answer(404);
        return;
      }
      const headers = {
        'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Content-Length': bytes.length,
        'Cache-Control': 'no-cache',
        ETag: `"${crypto.createHash('sha1').update(bytes).digest('hex')}"`,
        Vary: 'Accept-Encoding',
      };
      if (encoding) headers['Content-Encoding'] = encoding.name;
      const tags = tagsOf(request.headers['if-none-match']);
      if (tags.includes(headers.ETag) || tags.includes('*')) {
        answer(304, { ETag: headers.ETag, 'Cache-Control': 'no-cache', Vary: 'Accept-Encoding' });
        return;
      }
      answer(200, headers, request.method === 'HEAD' ? undefined : bytes);
    });
  });
  return new Promise((resolve) => {
    server.listen(port, '127.0.0.1', () => {
      resolve({ server, url: `http://127.0.0.1:${server.address().port}/` });
    });
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const portAt = args.indexOf('--port');
  const port = portAt >= 0 ? Number(args.splice(portAt, 2)[1]) : 8080;
  const root = path.resolve(args[0] || 'build-web');
  const { url } = await serve(root, { port });
  console.log(`MolDrake in the browser: ${url}  (Ctrl+C stops the server)`);
}
