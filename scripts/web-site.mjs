// Makes a built page folder a site: its pictures (not the icons) with a palette where that is
// smaller; the service worker, from its template, with the build's content hash and the list of
// files it keeps; then every file compressed beside itself (.gz at gzip's best, .br at brotli's
// best) where that is smaller, for the server to send as they are.
//   node scripts/web-site.mjs SERVICE_WORKER_TEMPLATE FOLDER
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

export const SERVICE_WORKER = 'service-worker.js';
const COMPRESSED = ['.gz', '.br'];

// The page's files, sorted: everything in the folder but the worker and the compressed copies.
export function siteFiles(folder) {
  return fs
    .readdirSync(folder, { withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map((entry) => entry.name)
    .filter((name) => name !== SERVICE_WORKER && !COMPRESSED.includes(path.extname(name)))
    .sort();
}

// What the worker keeps: the site's files but the icons the page itself does not show (those
// only the manifest names are the browser's to fetch once, when the game is installed).
export function keptFiles(folder, names) {
  const page = fs.readFileSync(path.join(folder, 'index.html'), 'utf8');
  return names.filter((name) => !name.startsWith('icon-') || page.includes(`"${name}"`));
}

export function contentHash(folder, names) {
  const hash = crypto.createHash('sha256');
  for (const name of names) {
    hash.update(name + '\0');
    hash.update(fs.readFileSync(path.join(folder, name)));
  }
  return hash.digest('hex').slice(0, 16);
}

function compress(file) {
  const bytes = fs.readFileSync(file);
  const copies = {
    '.gz': zlib.gzipSync(bytes, { level: 9 }),
    '.br': zlib.brotliCompressSync(bytes, {
      params: {
        [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
        [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
      },
    }),
  };
  for (const [ending, copy] of Object.entries(copies)) {
    if (copy.length < bytes.length) fs.writeFileSync(file + ending, copy);
  }
}

// PNG's chunk checksum (CRC-32, ISO 3309).
const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(kind, body) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(body.length, 0);
  head.write(kind, 4, 'ascii');
  const tail = Buffer.alloc(4);
  tail.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
  return Buffer.concat([head, body, tail]);
}

// An 8-bit RGB PNG (not interlaced, no chunks but the image's) of at most 256 colours written
// again with a palette: the same pixels, in about a third of the bytes. Null for any other PNG.
export function palettePng(bytes) {
  let at = 8;
  let header = null;
  const data = [];
  while (at + 8 <= bytes.length) {
    const size = bytes.readUInt32BE(at);
    const kind = bytes.toString('ascii', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + size);
    if (kind === 'IHDR') header = body;
    else if (kind === 'IDAT') data.push(body);
    else if (kind !== 'IEND') return null; // a chunk this would drop
    at += 12 + size;
  }
  if (!header || header[8] !== 8 || header[9] !== 2 || header[12] !== 0) return null;
  const width = header.readUInt32BE(0);
  const height = header.readUInt32BE(4);
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * 3;
  const rgb = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; x++) {
      const a = x >= 3 ? rgb[y * stride + x - 3] : 0;
      const b = y > 0 ? rgb[(y - 1) * stride + x] : 0;
      const c = x >= 3 && y > 0 ? rgb[(y - 1) * stride + x - 3] : 0;
      const p = a + b - c;
      const nearest =
        Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a : Math.abs(p - b) <= Math.abs(p - c) ? b : c;
      const predicted = [0, a, b, (a + b) >> 1, nearest][filter];
      if (predicted === undefined) return null;
      rgb[y * stride + x] = (raw[y * (stride + 1) + 1 + x] + predicted) & 0xff;
    }
  }
  const colours = new Map();
  const indexed = Buffer.alloc(height * (width + 1)); // each row filter 0, then its indices
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const colour = rgb.readUIntBE(y * stride + x * 3, 3);
      if (!colours.has(colour)) colours.set(colour, colours.size);
      if (colours.size > 256) return null;
      indexed[y * (width + 1) + 1 + x] = colours.get(colour);
    }
  }
  const palette = Buffer.alloc(colours.size * 3);
  for (const [colour, index] of colours) palette.writeUIntBE(colour, index * 3, 3);
  const newHeader = Buffer.from(header);
  newHeader[9] = 3;
  const png = Buffer.concat([
    bytes.subarray(0, 8),
    chunk('IHDR', newHeader),
    chunk('PLTE', palette),
    chunk('IDAT', zlib.deflateSync(indexed, { level: 9, memLevel: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
  return png;
}

export function makeSite(template, folder) {
  for (const name of fs.readdirSync(folder)) {
    if (COMPRESSED.includes(path.extname(name))) fs.rmSync(path.join(folder, name));
  }
  // The pictures but the icons (the manifest's are the data's own, byte for byte) made smaller.
  for (const name of fs.readdirSync(folder)) {
    if (path.extname(name) !== '.png' || name.startsWith('icon-')) continue;
    const bytes = fs.readFileSync(path.join(folder, name));
    const smaller = palettePng(bytes);
    if (smaller && smaller.length < bytes.length) fs.writeFileSync(path.join(folder, name), smaller);
  }
  const names = siteFiles(folder);
  const build = contentHash(folder, names);
  const worker = fs
    .readFileSync(template, 'utf8')
    .replace('@BUILD@', build)
    .replace('@FILES@', JSON.stringify(keptFiles(folder, names)));
  fs.writeFileSync(path.join(folder, SERVICE_WORKER), worker);
  for (const name of [...names, SERVICE_WORKER]) compress(path.join(folder, name));
  return { build, names };
}

if (process.argv[1] && path.resolve(process.argv[1]) === new URL(import.meta.url).pathname) {
  const [template, folder] = process.argv.slice(2);
  if (!template || !folder) {
    console.error('usage: node scripts/web-site.mjs SERVICE_WORKER_TEMPLATE FOLDER');
    process.exit(2);
  }
  const { build } = makeSite(template, folder);
  console.log(`web site: build ${build} in ${folder}`);
}
