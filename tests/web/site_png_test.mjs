// The site's pictures written again with a palette (scripts/web-site.mjs palettePng) keep every
// pixel: the start page's own picture (and it gets smaller), and small images whose rows use
// each of PNG's five filters; the PNGs it must leave alone are left alone.
//   node --test site_png_test.mjs
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import test from 'node:test';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';
import { readPng } from './png.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const source = path.join(here, '..', '..');
const { palettePng } = await import(path.join(source, 'scripts', 'web-site.mjs'));
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'moldrake-png-'));

function pixelsOf(bytes) {
  const file = path.join(scratch, 'image.png');
  fs.writeFileSync(file, bytes);
  return readPng(file);
}

function chunk(kind, body) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(body.length, 0);
  head.write(kind, 4, 'ascii');
  return Buffer.concat([head, body, Buffer.alloc(4)]); // the reader here checks no checksum
}

// An 8-bit RGB PNG of `rgb` (width x height), row y filtered with filters[y % filters.length].
function rgbPng(width, height, rgb, filters, extra = []) {
  const stride = width * 3;
  const raw = Buffer.alloc(height * (stride + 1));
  for (let y = 0; y < height; y++) {
    const filter = filters[y % filters.length];
    raw[y * (stride + 1)] = filter;
    for (let x = 0; x < stride; x++) {
      const a = x >= 3 ? rgb[y * stride + x - 3] : 0;
      const b = y > 0 ? rgb[(y - 1) * stride + x] : 0;
      const c = x >= 3 && y > 0 ? rgb[(y - 1) * stride + x - 3] : 0;
      const p = a + b - c;
      const paeth =
        Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a : Math.abs(p - b) <= Math.abs(p - c) ? b : c;
      const predicted = [0, a, b, (a + b) >> 1, paeth][filter];
      raw[y * (stride + 1) + 1 + x] = (rgb[y * stride + x] - predicted) & 0xff;
    }
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = 2;
  return Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    chunk('IHDR', header),
    ...extra,
    chunk('IDAT', zlib.deflateSync(raw)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// A picture of `colours` colours in 2x2 blocks, scattered.
function blocks(width, height, colours) {
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const colour = ((((x >> 1) * 73856093) ^ ((y >> 1) * 19349663)) >>> 0) % colours;
      rgb.writeUIntBE((colour * 0x9e3779) & 0xffffff, (y * width + x) * 3, 3);
    }
  }
  return rgb;
}

test('the start page picture keeps its pixels', () => {
  const original = fs.readFileSync(path.join(source, 'docs', 'images', 'start.png'));
  const smaller = palettePng(original);
  assert.ok(smaller, 'the start page picture was not made smaller');
  assert.ok(smaller.length < original.length);
  const before = pixelsOf(original);
  const after = pixelsOf(smaller);
  assert.deepEqual([after.width, after.height], [before.width, before.height]);
  assert.ok(Buffer.from(after.rgb).equals(Buffer.from(before.rgb)), 'other pixels');
});

for (const [name, filters] of [
  ['none', [0]],
  ['sub', [1]],
  ['up', [2]],
  ['average', [3]],
  ['paeth', [4]],
  ['every filter, row by row', [0, 1, 2, 3, 4]],
]) {
  test(`rows filtered ${name} keep their pixels`, () => {
    const rgb = blocks(80, 60, 200);
    const indexed = palettePng(rgbPng(80, 60, rgb, filters));
    assert.ok(indexed, 'not written with a palette');
    assert.ok(Buffer.from(pixelsOf(indexed).rgb).equals(rgb), 'other pixels');
  });
}

for (const [name, png] of [
  ['more than 256 colours', rgbPng(80, 60, blocks(80, 60, 600), [0])],
  ['a chunk it would drop', rgbPng(40, 30, blocks(40, 30, 20), [0], [chunk('gAMA', Buffer.alloc(4))])],
  ['a palette already', (() => {
    const png = rgbPng(4, 4, blocks(4, 4, 2), [0]);
    png[8 + 8 + 9] = 3; // IHDR's colour type
    return png;
  })()],
]) {
  test(`a PNG with ${name} is left alone`, () => {
    assert.equal(palettePng(png), null);
  });
}
