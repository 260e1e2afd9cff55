// Makes the page's side of the program's contract with it (contract.js) from the C++ header
// (src/web/web_contract.h): kSomeName becomes SOME_NAME, with the same value.
//   node scripts/web-contract.mjs HEADER OUT.js          writes OUT.js
//   node scripts/web-contract.mjs --check HEADER OUT.js  fails unless OUT.js is what HEADER makes
// A declaration it cannot read is an error, not left out.
import fs from 'node:fs';
import { fileURLToPath } from 'node:url';

const INT = /^inline constexpr int (k\w+) = (-?\d+);$/;
const STRING = /^inline constexpr char (k\w+)\[\] = ("(?:[^"\\]|\\.)*");$/;
const STRINGS = /^inline constexpr const char\* (k\w+)\[\] = \{(.*)\};$/;

function jsName(name) {
  return name
    .slice(1)
    .replace(/([a-z0-9])([A-Z])/g, '$1_$2')
    .toUpperCase();
}

export function contractModule(header, headerName) {
  const lines = [
    `// Made from ${headerName} by scripts/web-contract.mjs; edit that header, not this file.`,
  ];
  // A declaration may run over several lines (as clang-format breaks it) up to its semicolon.
  const declarations = [];
  let open = null;
  header.split('\n').forEach((raw, i) => {
    const line = raw.trim();
    if (open === null && line.startsWith('inline constexpr')) open = { at: i + 1, text: '' };
    if (open === null) return;
    open.text += (open.text && !open.text.endsWith('{') ? ' ' : '') + line;
    if (line.endsWith(';')) {
      declarations.push(open);
      open = null;
    }
  });
  if (open !== null) throw new Error(`${headerName}:${open.at}: a declaration without its end`);
  declarations.forEach(({ at, text: line }) => {
    let m;
    if ((m = INT.exec(line))) {
      lines.push(`export const ${jsName(m[1])} = ${Number(m[2])};`);
    } else if ((m = STRING.exec(line))) {
      lines.push(`export const ${jsName(m[1])} = ${JSON.stringify(JSON.parse(m[2]))};`);
    } else if ((m = STRINGS.exec(line))) {
      const items = m[2].split(',').map((item) => JSON.parse(item.trim()));
      lines.push(`export const ${jsName(m[1])} = Object.freeze(${JSON.stringify(items)});`);
    } else {
      throw new Error(`${headerName}:${at}: not a declaration the page's side can take: ${line}`);
    }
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
  const made = contractModule(fs.readFileSync(headerFile, 'utf8'), 'web_contract.h');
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
