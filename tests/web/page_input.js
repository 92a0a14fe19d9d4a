// The page's script (web/ombrix.js) in node, on a stand-in page whose
// program has opened its screen but takes no input: the DOM events given
// are dispatched to the canvas, and what the script posted into the shared
// block's ring is printed, for web_page_test.cpp to check.
//   node page_input.js OMBRIX_JS '[{"type": "keydown", "key": "a", ...,
//                                   "times": 3}, ...]'
// prints "head H", "tail T", "dropped D" and one "slot I KIND A B C" line for
// each slot written.
'use strict';
const fs = require('fs');
const vm = require('vm');

const [scriptPath, eventsJson] = process.argv.slice(2);
const events = JSON.parse(eventsJson);

// Whatever else the script touches: a thing that takes any property, call
// and assignment.
function anything() {
  const store = {};
  const f = function () { return anything(); };
  return new Proxy(f, {
    get(_, name) {
      if (name in store) return store[name];
      if (name === Symbol.toPrimitive) return () => 0;
      if (name === 'then') return undefined;  // no promise
      return (store[name] = anything());
    },
    set(_, name, value) { store[name] = value; return true; },
  });
}

const listeners = {};
const canvas = anything();
canvas.width = 640;
canvas.height = 480;
canvas.style = {};
canvas.addEventListener = (type, fn) => { (listeners[type] = listeners[type] || []).push(fn); };
canvas.getBoundingClientRect = () => ({ left: 0, top: 0, width: 640, height: 480 });
canvas.getContext = () => {
  const ctx = anything();
  ctx.createImageData = (w, h) => ({ data: new Uint8ClampedArray(w * h * 4) });
  return ctx;
};
const elements = { screen: canvas };
const frames = [];
const document = anything();
document.getElementById = (id) => elements[id] || (elements[id] = anything());
document.currentScript = { getAttribute: () => 'doc1' };
const sandbox = {
  document, console, URLSearchParams, Atomics, SharedArrayBuffer, Int32Array, Uint8Array,
  Uint8ClampedArray, Promise, performance, btoa, fetch: () => new Promise(() => {}),
  location: { search: '', protocol: 'http:' }, navigator: anything(),
  requestAnimationFrame: (fn) => frames.push(fn),
  setTimeout: () => 0, clearTimeout: () => {}, setInterval: () => 0,
  innerWidth: 1400, innerHeight: 1100, crossOriginIsolated: true,
  addEventListener: () => {},
};
// Any other global (matchMedia, devicePixelRatio ...) is a stand-in too.
const page = new Proxy(sandbox, {
  get(target, name) {
    if (!(name in target) && typeof name === 'string') target[name] = anything();
    return target[name];
  },
});
sandbox.window = page;
sandbox.self = page;
vm.createContext(page);
vm.runInContext(fs.readFileSync(scriptPath, 'utf8'), page, { filename: scriptPath });

// The program's memory with the shared block (abi/web_shared.h) at word 16.
const BLOCK = 16, HEAD = 7, TAIL = 8, RING = 10;
const memory = new SharedArrayBuffer(1 << 20);
const h32 = new Int32Array(memory);
h32[BLOCK] = 0x574D424F;
h32[BLOCK + 1] = 640;
h32[BLOCK + 2] = 480;
h32[BLOCK + 3] = 4096 * 4;  // the frame
const Module = sandbox.Module;
Module.calledRun = true;
Module.HEAP32 = h32;
Module.HEAPU8 = new Uint8Array(memory);
Module._ombrix_web_shared = () => BLOCK * 4;
for (let i = 0; i < 10 && !(sandbox.ombrix.probe && sandbox.ombrix.probe()); ++i) {
  const pending = frames.splice(0);
  pending.forEach((fn) => fn(0));
}
if (!sandbox.ombrix.probe()) throw new Error('the page found no shared block');

for (const e of events) {
  for (let n = 0; n < (e.times || 1); ++n) {
    const ev = Object.assign({
      key: '', code: '', location: 0, shiftKey: false, ctrlKey: false, altKey: false,
      buttons: 0, clientX: 0, clientY: 0, deltaY: 0, timeStamp: 0,
      getModifierState: () => false, preventDefault: () => {},
    }, e);
    (listeners[e.type] || []).forEach((fn) => fn(ev));
  }
}

const head = h32[BLOCK + HEAD];
console.log('head ' + head);
console.log('tail ' + h32[BLOCK + TAIL]);
console.log('dropped ' + sandbox.ombrix.dropped);
for (let i = 0; i < Math.min(head, 512); ++i) {
  const at = BLOCK + RING + i * 4;
  console.log(['slot', i, h32[at], h32[at + 1], h32[at + 2], h32[at + 3]].join(' '));
}
