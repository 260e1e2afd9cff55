// Makes the page's side of the program's contract with it (contract.js) from the C++ header
// (src/web/web_contract.h): kSomeName becomes SOME_NAME, with the same value. A header it
// includes ("layer/file.h", found beside the header's own layer as the build's include roots find
// it) is read in the same form, in its place, so a value a lower layer owns reaches the page too.
//   node scripts/web-contract.mjs HEADER OUT.js          writes OUT.js
//   node scripts/web-contract.mjs --check HEADER OUT.js  fails unless OUT.js is what HEADER makes
// A declaration it cannot read is an error, not left out; so is a name given twice.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const INT = /^inline constexpr int (k\w+) = (-?\d+);$/;
const STRING = /^inline constexpr char (k\w+)\[\] = ("(?:[^"\\]|\\.)*");$/;
const STRINGS = /^inline constexpr const char\* (k\w+)\[\] = \{(.*)\};$/;
const INCLUDE = /^#include "([^"]+)"$/;

function jsName(name) {
  return name
    .slice(1)
    .replace(/([a-z0-9])([A-Z])/g, '$1_$2')
    .toUpperCase();
}

// The declarations of `header` and of the headers it includes, in order, each with where it is.
function declarationsOf(header, headerName, readInclude, seen) {
  const declarations = [];
  // A declaration may run over several lines (as clang-format breaks it) up to its semicolon.
  let open = null;
  header.split('\n').forEach((raw, i) => {
    const line = raw.trim();
    const include = open === null && INCLUDE.exec(line);
    if (include) {
      const name = include[1];
      if (seen.has(name)) return;
      seen.add(name);
      declarations.push(...declarationsOf(readInclude(name), name, readInclude, seen));
      return;
    }
    if (open === null && line.startsWith('inline constexpr')) open = { where: `${headerName}:${i + 1}`, text: '' };
    if (open === null) return;
    open.text += (open.text && !open.text.endsWith('{') ? ' ' : '') + line;
    if (line.endsWith(';')) {
      declarations.push(open);
      open = null;
    }
  });
  if (open !== null) throw new Error(`${open.where}: a declaration without its end`);
  return declarations;
}

// readInclude(name): the text of the header `#include "name"` names.
export function contractModule(header, headerName, readInclude = (name) => {
  throw new Error(`${headerName}: no way to read ${name}`);
}) {
  const lines = [
    `// Made from ${headerName} by scripts/web-contract.mjs; edit that header (or one it includes), not this file.`,
  ];
  const given = new Map(); // page name -> where
  declarationsOf(header, headerName, readInclude, new Set()).forEach(({ where, text: line }) => {
    let m;
    let value;
    if ((m = INT.exec(line))) {
      value = String(Number(m[2]));
    } else if ((m = STRING.exec(line))) {
      value = JSON.stringify(JSON.parse(m[2]));
    } else if ((m = STRINGS.exec(line))) {
      const items = m[2].split(',').map((item) => JSON.parse(item.trim()));
      value = `Object.freeze(${JSON.stringify(items)})`;
    } else {
      throw new Error(`${where}: not a declaration the page's side can take: ${line}`);
    }
    const name = jsName(m[1]);
    if (given.has(name)) throw new Error(`${where}: ${name} is given already, at ${given.get(name)}`);
    given.set(name, where);
    lines.push(`export const ${name} = ${value};`);
  });
  return lines.join('\n') + '\n';
}

function main() {
  const args = process.argv.slice(2);
  const check = args[0] === '--check';
  if (check) args.shift();
  if (args.length !== 2) {
    console.error('usage: node scripts/web-contract.mjs [--check] HEADER OUT.js');
    process.exit(2);
  }
  const [headerFile, outFile] = args;
  // src/: the folder above the header's layer, where "layer/file.h" is found.
  const sources = path.dirname(path.dirname(path.resolve(headerFile)));
  const readInclude = (name) => fs.readFileSync(path.join(sources, name), 'utf8');
  const made = contractModule(fs.readFileSync(headerFile, 'utf8'), 'web_contract.h', readInclude);
  if (check) {
    const found = fs.existsSync(outFile) ? fs.readFileSync(outFile, 'utf8') : null;
    if (found !== made) {
      console.error(`${outFile} is not what ${headerFile} makes; build the page again`);
      process.exit(1);
    }
    console.log(`${outFile} matches ${headerFile}`);
  } else if (!fs.existsSync(outFile) || fs.readFileSync(outFile, 'utf8') !== made) {
    fs.writeFileSync(outFile, made);
  }
}

if (process.argv[1] === fileURLToPath(import.meta.url)) main();
