// Copies the page's modules into the built page without their comments and indentation: a third
// of what they weigh compressed. Every token is kept as it is and a line break stays a line break
// (so no statement ends elsewhere); the copy is parsed again and must give the same syntax tree.
// Uses the acorn that Debian's emscripten depends on.
//   node scripts/web-strip.mjs OUT_FOLDER MODULE...
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

const require = createRequire(import.meta.url);
const acorn = require(process.env.MOLDRAKE_ACORN || '/usr/share/nodejs/acorn');
const OPTIONS = { ecmaVersion: 'latest', sourceType: 'module' };

export function strip(source) {
  const tokens = [];
  acorn.parse(source, { ...OPTIONS, onToken: tokens });
  let out = '';
  let end = null;
  for (const token of tokens) {
    if (token.type === acorn.tokTypes.eof) break;
    if (end !== null && token.start > end) {
      out += /[\n\r\u2028\u2029]/.test(source.slice(end, token.start)) ? '\n' : ' ';
    }
    out += source.slice(token.start, token.end);
    end = token.end;
  }
  return out + '\n';
}

// The syntax tree without its positions (and a string literal's raw text is its own).
function shape(source) {
  return JSON.stringify(acorn.parse(source, OPTIONS), (key, value) =>
    ['start', 'end', 'loc', 'range'].includes(key) ? undefined : value,
  );
}

if (process.argv[1] && path.resolve(process.argv[1]) === new URL(import.meta.url).pathname) {
  const [folder, ...modules] = process.argv.slice(2);
  if (!folder || modules.length === 0) {
    console.error('usage: node scripts/web-strip.mjs OUT_FOLDER MODULE...');
    process.exit(2);
  }
  fs.mkdirSync(folder, { recursive: true });
  for (const module of modules) {
    const source = fs.readFileSync(module, 'utf8');
    const stripped = strip(source);
    if (shape(stripped) !== shape(source)) throw new Error(`${module}: stripping changed its meaning`);
    const target = path.join(folder, path.basename(module));
    if (!fs.existsSync(target) || fs.readFileSync(target, 'utf8') !== stripped) fs.writeFileSync(target, stripped);
  }
}
