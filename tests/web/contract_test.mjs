// The maker of the page's contract.js from web_contract.h: each kind of declaration it takes, the
// headers it includes read in their place, and one it cannot take refused (left out, it would
// leave the page without a name the program has).
import assert from 'node:assert/strict';
import test from 'node:test';
import { contractModule } from '../../scripts/web-contract.mjs';

// Two lower headers, as the contract's includes find them.
const lower = {
  'files/names.h': 'namespace n {\ninline constexpr const char* kNames[] = {"A.PIC"};\n}',
  'machine/rate.h': '#include "files/names.h"\ninline constexpr int kRate = 7;',
  'machine/bad.h': '\n\ninline constexpr float kBad = 1;',
};
const readInclude = (name) => {
  if (!(name in lower)) throw new Error(`no ${name}`);
  return lower[name];
};
const made = (header) => contractModule(header, 'h.h', readInclude).split('\n').slice(1).join('\n');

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
    [
      'inline constexpr int kA = 1;\n#include "machine/rate.h"\ninline constexpr int kB = 2;',
      'export const A = 1;\nexport const NAMES = Object.freeze(["A.PIC"]);\nexport const RATE = 7;\n' +
        'export const B = 2;\n',
    ],
    // Included twice, directly and through another header: its names are given once.
    ['#include "files/names.h"\n#include "machine/rate.h"', 'export const NAMES = Object.freeze(["A.PIC"]);\nexport const RATE = 7;\n'],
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
  // Where the fault is: in the header included, or the second place a name is given.
  const faults = [
    ['#include "machine/bad.h"', /^Error: machine\/bad\.h:3: not a declaration/],
    ['#include "machine/none.h"', /no machine\/none\.h/],
    ['inline constexpr int kRate = 1;\n#include "machine/rate.h"', /^Error: machine\/rate\.h:2: RATE is given already, at h\.h:1$/],
    ['inline constexpr int kKeyAlt = 1;\ninline constexpr char kKeyAlt[] = "x";', /h\.h:2: KEY_ALT is given already/],
  ];
  for (const [header, error] of faults) {
    assert.throws(() => contractModule(header, 'h.h', readInclude), error, header);
  }
});
