// The maker of the page's contract.js from web_contract.h: each kind of declaration it takes, and
// one it cannot take refused (left out, it would leave the page without a name the program has).
import assert from 'node:assert/strict';
import test from 'node:test';
import { contractModule } from '../../scripts/web-contract.mjs';

const made = (header) => contractModule(header, 'h.h').split('\n').slice(1).join('\n');

test('each declaration becomes the same value under its page name', () => {
  const cases = [
    ['inline constexpr int kKeyAlt = 1;', 'export const KEY_ALT = 1;\n'],
    ['inline constexpr int kAudioChunkMax = 4096;', 'export const AUDIO_CHUNK_MAX = 4096;\n'],
    ['inline constexpr char kDataFolder[] = "/data";', 'export const DATA_FOLDER = "/data";\n'],
    [
      'inline constexpr const char* kDataFiles[] = {"A.PIC",\n    "B.DAT"};',
      'export const DATA_FILES = Object.freeze(["A.PIC","B.DAT"]);\n',
    ],
    ['// inline constexpr int kNot = 1;\nnamespace x {}', ''],
  ];
  for (const [header, js] of cases) assert.equal(made(header), js, header);
});

test('a declaration it cannot read is an error', () => {
  for (const header of [
    'inline constexpr double kRate = 1.5;',
    'inline constexpr int kSum = kA + kB;',
    'inline constexpr int kOpen = 1',
  ]) {
    assert.throws(() => contractModule(header, 'h.h'), /h\.h:1:/, header);
  }
});
