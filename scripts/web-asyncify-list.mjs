// Which functions of the browser program may reach a wait, for Asyncify to rewrite only those
// (-sASYNCIFY_ONLY=@LIST). Left to itself Asyncify takes every call through an exception
// wrapper (invoke_*) and every indirect call for one that may wait, and rewrites two thirds of
// the program; most of them never wait.
//   node scripts/web-asyncify-list.mjs PLAN.wat PLAN.js LIST
// PLAN is the program linked as the page's but without Asyncify and with its function names
// (--profiling-funcs): the same module Asyncify sees, as the optimiser runs before it. A wait is
// an import the JS makes asynchronous (an EM_ASYNC_JS function) or one of the runtime's own that
// may sleep. A function may wait when it calls one that may: directly; through invoke_* with a
// constant table index (a call wrapped for exceptions, to that one function); or through the
// table (a virtual call, a function pointer, invoke_* with a loaded index) of a type some
// function that may wait has. The runtime's dynCall_* exports, which JS calls the table through,
// are always rewritten.
import fs from 'node:fs';

// The runtime's imports that may sleep under Asyncify (emscripten's default ASYNCIFY_IMPORTS).
const RUNTIME_WAITS = new Set([
  'emscripten_sleep', 'emscripten_wget', 'emscripten_wget_data', 'emscripten_idb_load',
  'emscripten_idb_store', 'emscripten_idb_delete', 'emscripten_idb_exists',
  'emscripten_idb_load_blob', 'emscripten_idb_store_blob', 'SDL_Delay',
  'emscripten_scan_registers', 'emscripten_lazy_load_code', 'emscripten_fiber_swap',
  'fd_sync', '__wasi_fd_sync', '_emval_await', '_dlopen_js',
]);
const ASYNC_PREFIX = '__asyncjs__';

// "(param $0 i32) (param $1 f64) (result i32)" or "(param i32 f64)" as "i32,f64->i32".
function signature(text) {
  const of = (word) =>
    [...text.matchAll(new RegExp(`\\(${word}(?: \\$\\S+)?((?: [if](?:32|64))+)\\)`, 'g'))].flatMap((m) =>
      m[1].trim().split(' '),
    );
  return `${of('param').join(',')}->${of('result').join(',')}`;
}

// The module as binaryen prints it: functions with the calls they make, imports, the table.
function readModule(wat) {
  const types = new Map();
  const imports = new Set();
  const signatures = new Map();
  const table = [];
  const bodies = new Map();
  let body = null;
  let invoke = null; // an invoke_* call whose first operand is on the next line
  for (const line of wat.split('\n')) {
    let m;
    if ((m = /^ \(type \$(\S+) \(func(.*)\)\)$/.exec(line))) {
      types.set(m[1], signature(m[2]));
    } else if ((m = /^ \(import "[^"]*" "[^"]*" \(func \$(\S+)(.*)\)\)$/.exec(line))) {
      imports.add(m[1]);
      signatures.set(m[1], signature(m[2]));
    } else if ((m = /^ \(elem \(i32\.const (\d+)\) (.*)\)$/.exec(line))) {
      m[2].split(' ').forEach((name, i) => (table[Number(m[1]) + i] = name.replace(/^\$/, '')));
    } else if ((m = /^ \(func \$(\S+)(.*)$/.exec(line))) {
      body = { direct: new Set(), invoked: new Set(), indirect: new Set() };
      bodies.set(m[1], body);
      signatures.set(m[1], signature(m[2]));
      invoke = null;
    } else if (/^ \(/.test(line)) {
      body = null;
    } else if (body) {
      if (invoke) {
        const index = /^\s*\(i32\.const (\d+)\)/.exec(line);
        if (index) body.invoked.add(table[Number(index[1])]);
        else body.direct.add(invoke);
        invoke = null;
      }
      for (const call of line.matchAll(/\(call \$(\S+)/g)) {
        if (/^(legalimport\$)?invoke_/.test(call[1]) && line.trimEnd().endsWith(call[1])) invoke = call[1];
        else body.direct.add(call[1]);
      }
      for (const call of line.matchAll(/\(call_indirect (?:\$\S+ )?\(type \$(\S+)\)/g)) {
        body.indirect.add(types.get(call[1]));
      }
    }
  }
  return { imports, signatures, table, bodies };
}

// The type of the function invoke_X calls through the table ("vij": void (i32, i64)).
const LETTERS = { v: '', i: 'i32', j: 'i64', f: 'f32', d: 'f64' };
function invokedSignature(name) {
  const m = /^(?:legalimport\$)?invoke_([vijfd])([ijfd]*)$/.exec(name);
  return m && `${[...m[2]].map((c) => LETTERS[c]).join(',')}->${LETTERS[m[1]]}`;
}

export function mayWait(wat, js) {
  const { imports, signatures, table, bodies } = readModule(wat);
  const asyncJs = new Set([...js.matchAll(new RegExp(`function ${ASYNC_PREFIX}(\\w+)\\(`, 'g'))].map((m) => m[1]));
  const waits = [...imports].filter((name) => {
    const plain = name.startsWith(ASYNC_PREFIX) ? name.slice(ASYNC_PREFIX.length) : name;
    return asyncJs.has(plain) || RUNTIME_WAITS.has(plain);
  });
  if (waits.length === 0) throw new Error('no import that waits: is this the program?');
  const reaches = new Set(waits);
  const inTable = [...new Set(table)].filter((name) => name && bodies.has(name));
  for (let grew = true; grew; ) {
    grew = false;
    const waitingTypes = new Set(inTable.filter((name) => reaches.has(name)).map((name) => signatures.get(name)));
    for (const [name, body] of bodies) {
      if (reaches.has(name)) continue;
      const waits =
        [...body.invoked].some((callee) => reaches.has(callee)) ||
        [...body.indirect].some((type) => waitingTypes.has(type)) ||
        [...body.direct].some(
          (callee) => reaches.has(callee) || (imports.has(callee) && waitingTypes.has(invokedSignature(callee))),
        );
      if (waits) {
        reaches.add(name);
        grew = true;
      }
    }
  }
  return { waits, functions: [...reaches].filter((name) => bodies.has(name)), total: bodies.size };
}

// A name as the list takes it: binaryen's escapes undone; emcc reads '.', '#' and '?' in a list
// as ' ', '&' and ',', so those become the wildcard.
const listed = (name) =>
  name.replace(/\\([0-9a-f]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16))).replace(/[.#?]/g, '*');

if (process.argv[1] && new URL(import.meta.url).pathname === fs.realpathSync(process.argv[1])) {
  const [watFile, jsFile, listFile] = process.argv.slice(2);
  if (!listFile) {
    console.error('usage: node scripts/web-asyncify-list.mjs PLAN.wat PLAN.js LIST');
    process.exit(2);
  }
  const { waits, functions, total } = mayWait(fs.readFileSync(watFile, 'utf8'), fs.readFileSync(jsFile, 'utf8'));
  const list = [...functions.map(listed).sort(), 'dynCall_*'];
  fs.writeFileSync(listFile, list.join('\n') + '\n');
  console.log(`asyncify: ${functions.length} of ${total} functions may wait (on ${waits.join(' ')})`);
}
