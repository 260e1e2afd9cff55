// Makes a built page folder a site: the service worker, from its template, with the build's
// content hash and the list of files it keeps; then every file compressed beside itself (.gz at
// gzip's best, .br at brotli's best) where that is smaller, for the server to send as they are.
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

export function makeSite(template, folder) {
  for (const name of fs.readdirSync(folder)) {
    if (COMPRESSED.includes(path.extname(name))) fs.rmSync(path.join(folder, name));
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
