// The page of an Ombrix program: starts the program (in a worker, through
// emscripten's script), shows its screen on the canvas and hands it the
// keyboard and the mouse. The web driver (drivers/web) shares one block of
// memory with this script; its layout is drivers/web/web_shared.h.
'use strict';
(function () {
  var canvas = document.getElementById('screen');
  var notice = document.getElementById('notice');
  var keyInput = document.getElementById('keys');
  var keyRow = document.getElementById('keyrow');
  keyRow.hidden = !(window.matchMedia && matchMedia('(pointer: coarse)').matches);
  var statusLine = document.getElementById('status');
  var log = document.getElementById('log');
  var program = document.currentScript.getAttribute('data-program');
  var ctx = canvas.getContext('2d', { alpha: false });

  // Word offsets in the shared block (web_shared.h).
  var MAGIC = 0, WIDTH = 1, HEIGHT = 2, FRAME = 3, FRAME_SEQ = 4, TAKEN_SEQ = 5, WAKE = 6,
      HEAD = 7, TAIL = 8, SETTLED = 9, RING = 10, RING_SLOTS = 512, EVENT_WORDS = 4,
      CLIP_SEQ = 2058, CLIP_LEN = 2059, EDIT_TAPS = 2060, CLIP = 2061;
  var BLOCK_MAGIC = 0x574D424F;
  var EV_KEY = 1, EV_FLAGS = 2, EV_POINTER = 3, EV_BUTTONS = 4, EV_WHEEL = 5, EV_BLUR = 6,
      EV_PASTE = 7;
  var KEY_BREAK = 0x1FF, FLAG_ALTGR = 0x100;

  var block = 0;  // word index of the block in HEAP32, 0 until the driver is up
  var image = null;
  var state = { frames: 0, firstFrameMs: 0, ended: false, code: null, dropped: 0, out: '', err: '',
                keyToFrameMs: [], copied: null, copies: 0 };
  var keyAt = -1;  // time of the last key not yet followed by a frame
  window.ombrix = state;
  // For tests and measurements: the block's counters, and the canvas's pixels.
  state.probe = function () {
    if (!block) return null;
    var h = heap();
    return { head: Atomics.load(h, block + HEAD), tail: Atomics.load(h, block + TAIL),
             settled: Atomics.load(h, block + SETTLED),
             frameSeq: Atomics.load(h, block + FRAME_SEQ),
             takenSeq: Atomics.load(h, block + TAKEN_SEQ) };
  };
  state.pixels = function () {
    var d = ctx.getImageData(0, 0, canvas.width, canvas.height).data;
    var s = '';
    for (var i = 0; i < d.length; i += 0x8000)
      s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
    return btoa(s);
  };

  function say(text) { statusLine.textContent = text; }

  // A notice over the canvas (which it dims): a title, paragraphs (text, or
  // [text, command, text] with the command set as code), a preformatted block.
  function show(title, paragraphs, block) {
    var box = document.createElement('div');
    var h = document.createElement('h1');
    h.textContent = title;
    box.appendChild(h);
    (paragraphs || []).forEach(function (parts) {
      var p = document.createElement('p');
      [].concat(parts).forEach(function (part, i) {
        var node = document.createElement(i % 2 ? 'code' : 'span');
        node.textContent = part;
        p.appendChild(node);
      });
      box.appendChild(p);
    });
    if (block) {
      var pre = document.createElement('pre');
      pre.textContent = block;
      box.appendChild(pre);
    }
    notice.replaceChildren(box);
    notice.hidden = false;
    state.notice = notice.textContent;
  }
  var SERVE = 'python3 serve.py ORDNER';  // the server script beside the page (share/ombrix/web)
  function print(text) { log.textContent += text + '\n'; }

  // Settings from the address: ?OMBRIX_CLOCK=virtual&OMBRIX_EMS=0 ...
  var settings = {};
  new URLSearchParams(location.search).forEach(function (value, name) {
    if (name.indexOf('OMBRIX_') === 0) settings[name] = value;
  });

  // ---- the canvas: the largest whole-number scale that fits the window ----
  // The scale counts device pixels, so each screen pixel is the same whole
  // number of them at any display scaling or zoom (a ratio of 1.25 or 1.5),
  // and the canvas starts on a device pixel.
  // On a phone (a touch screen the main pointer) the canvas fills the width
  // instead: a whole number of device pixels would leave much of it empty.
  var phone = window.matchMedia && matchMedia('(pointer: coarse)').matches;
  function fit() {
    var ratio = window.devicePixelRatio || 1;
    var room = window.innerHeight - 2 * statusLine.offsetHeight - keyRow.offsetHeight;
    var wide = Math.floor(document.documentElement.clientWidth * ratio);
    var best = Math.min(wide / canvas.width, room * ratio / canvas.height);
    var scale = Math.max(1, Math.floor(best));
    if (phone) scale = wide / canvas.width;
    canvas.style.width = canvas.width * scale / ratio + 'px';
    canvas.style.height = canvas.height * scale / ratio + 'px';
    canvas.style.marginLeft = Math.max(0, Math.floor((wide - canvas.width * scale) / 2)) / ratio + 'px';
    notice.style.left = canvas.style.marginLeft;
    notice.style.width = canvas.style.width;
    notice.style.height = canvas.style.height;
    state.scale = scale;
  }
  window.addEventListener('resize', fit);
  // A new ratio alone (the window moved to another display) is no resize.
  function watchRatio() {
    var query = matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    query.addEventListener('change', function again() {
      query.removeEventListener('change', again);
      fit();
      watchRatio();
    });
  }
  watchRatio();
  fit();

  // ---- frames: drawn at the display's refresh when the driver wrote one ----
  function heap() { return Module.HEAP32; }
  function attach() {
    if (!Module.calledRun) return false;
    var at = Module._ombrix_web_shared();
    if (!at || heap()[at >> 2] !== BLOCK_MAGIC) return false;
    block = at >> 2;
    var h = heap();
    if (h[block + WIDTH] !== canvas.width || h[block + HEIGHT] !== canvas.height) {
      canvas.width = h[block + WIDTH];
      canvas.height = h[block + HEIGHT];
      fit();
    }
    image = ctx.createImageData(canvas.width, canvas.height);
    return true;
  }

  function draw() {
    if (!block && !attach()) {
      if (!state.ended) requestAnimationFrame(draw);  // the program has not opened its screen yet
      return;
    }
    var h = heap();
    copyOut(h);
    feedPaste();
    var seq = Atomics.load(h, block + FRAME_SEQ);
    if (seq !== Atomics.load(h, block + TAKEN_SEQ)) {
      var frame = h[block + FRAME];
      image.data.set(Module.HEAPU8.subarray(frame, frame + image.data.length));
      ctx.putImageData(image, 0, 0);
      if (keyAt >= 0) {
        state.keyToFrameMs.push(performance.now() - keyAt);
        keyAt = -1;
      }
      if (!state.frames++) {
        state.firstFrameMs = performance.now();
        say('');
      }
      Atomics.store(h, block + TAKEN_SEQ, seq);
      wake();
    }
    if (state.ended) return;
    // Sleep until the driver writes the next frame (where the browser cannot
    // wait so, look again at every refresh).
    var wait = Atomics.waitAsync ? Atomics.waitAsync(h, block + FRAME_SEQ, seq) : { async: false };
    if (wait.async) wait.value.then(function () { requestAnimationFrame(draw); });
    else requestAnimationFrame(draw);
  }

  // ---- the clipboard: the program's copies out, the browser's pastes in ----
  var clipSeen = 0;
  function copyOut(h) {
    var seq = Atomics.load(h, block + CLIP_SEQ);
    if (seq === clipSeen) return;
    clipSeen = seq;
    var at = (block + CLIP) * 4, n = Atomics.load(h, block + CLIP_LEN);
    var text = new TextDecoder().decode(Module.HEAPU8.slice(at, at + n));
    state.copied = text;
    state.copies++;
    if (navigator.clipboard && navigator.clipboard.writeText)
      navigator.clipboard.writeText(text).catch(function () { copyByCommand(text); });
    else
      copyByCommand(text);
  }
  function copyByCommand(text) {  // where the asynchronous clipboard is refused
    var area = document.createElement('textarea');
    area.value = text;
    area.style.position = 'fixed';
    area.style.opacity = '0';
    document.body.appendChild(area);
    area.select();
    try { document.execCommand('copy'); } catch (e) { }
    document.body.removeChild(area);
    canvas.focus();
  }
  // Pasted text goes to the driver as it has room in the ring; it types it
  // into the program when the program is idle.
  var pasting = [];
  function feedPaste() {
    if (!block || state.ended) return;
    var h = heap();
    while (pasting.length &&
           Atomics.load(h, block + HEAD) - Atomics.load(h, block + TAIL) < RING_SLOTS / 2)
      post(EV_PASTE, pasting.shift() | 0, pasting.shift() | 0, pasting.shift() | 0);
  }
  function pasted(e) {
    var text = e.clipboardData ? e.clipboardData.getData('text/plain') : '';
    e.preventDefault();
    for (var ch of text.replace(/\r\n?/g, '\n')) pasting.push(ch.codePointAt(0));
    feedPaste();
  }
  document.addEventListener('paste', pasted);

  function wake() {
    Atomics.add(heap(), block + WAKE, 1);
    Atomics.notify(heap(), block + WAKE);
  }

  // ---- input: into the ring, then the driver is woken ----
  function post(kind, a, b, c) {
    if (!block || state.ended) return;
    var h = heap();
    var head = Atomics.load(h, block + HEAD);
    if (head - Atomics.load(h, block + TAIL) >= RING_SLOTS) {
      state.dropped++;
      return;
    }
    var at = block + RING + (head % RING_SLOTS) * EVENT_WORDS;
    h[at] = kind;
    h[at + 1] = a | 0;
    h[at + 2] = b | 0;
    h[at + 3] = c | 0;
    Atomics.store(h, block + HEAD, head + 1);
    wake();
  }

  // The host-key numbers of the named keys (abi/hostkeys.h), and the
  // numbers of the shared block (abi/web_shared.h): a host test compares them.
  var NAMED = { Enter: 0x100, Escape: 0x101, Tab: 0x102, Backspace: 0x103, ' ': 0x104,
                ArrowUp: 0x105, ArrowDown: 0x106, ArrowLeft: 0x107, ArrowRight: 0x108,
                Home: 0x109, End: 0x10A, PageUp: 0x10B, PageDown: 0x10C, Insert: 0x10D,
                Delete: 0x10E, Pause: KEY_BREAK, Cancel: KEY_BREAK };
  var CURSOR_FIRST = 0x105, CURSOR_LAST = 0x10E;  // Up to Del of the separate cursor block
  var KEYPAD = 10;  // the same keys on the keypad without NumLock count on by this
  var F1 = 0x119;
  var shifts = { ShiftLeft: false, ShiftRight: false };

  function flags(e) {
    var f = 0;
    if (shifts.ShiftRight) f |= 0x01;
    if (shifts.ShiftLeft || (e.shiftKey && !shifts.ShiftRight)) f |= 0x02;
    if (e.ctrlKey) f |= 0x04;
    if (e.altKey || altLatched) f |= 0x08;
    if (e.getModifierState && e.getModifierState('NumLock')) f |= 0x20;
    if (e.getModifierState && e.getModifierState('CapsLock')) f |= 0x40;
    if (e.getModifierState && e.getModifierState('AltGraph')) f |= FLAG_ALTGR;
    return f;
  }

  function keyNumber(e) {
    var named = NAMED[e.key];
    if (named === undefined) {
      var f = /^F([1-9]|1[0-2])$/.exec(e.key);
      return f ? F1 + Number(f[1]) - 1 : 0;
    }
    if (e.location === 3 && named >= CURSOR_FIRST && named <= CURSOR_LAST) return named + KEYPAD;
    return named;
  }

  // The character the key types, or for Ctrl/Alt shortcuts the key as printed:
  // where the layout gives no plain character with Alt, the key's position.
  function character(e) {
    var k = e.key;
    if ([...k].length === 1) {
      var cp = k.codePointAt(0);
      if (!(e.ctrlKey || e.altKey) || (cp >= 0x20 && cp < 0x7F)) return cp;
    }
    if (e.ctrlKey || e.altKey) {
      var m = /^(Key([A-Z])|Digit([0-9]))$/.exec(e.code);
      if (m) return (m[2] || m[3]).toLowerCase().charCodeAt(0);
    }
    return 0;
  }

  // Shift+Ins and Ctrl+V paste: the browser's paste event brings the text.
  function pasteKey(e) {
    return (e.key === 'Insert' && e.shiftKey && !e.ctrlKey && !e.altKey) ||
           ((e.key === 'v' || e.key === 'V') && e.ctrlKey && !e.altKey && !e.shiftKey);
  }

  function keyDown(e) {
    if (e.key === 'Unidentified' || e.isComposing) return;  // a phone's keyboard: its input event types
    if (e.code in shifts) shifts[e.code] = true;
    if (pasteKey(e)) {
      post(EV_FLAGS, flags(e));
      return;
    }
    var key = keyNumber(e);
    var cp = key ? 0 : character(e);
    if (key || cp) {
      if (keyAt < 0) keyAt = e.timeStamp;
      post(EV_KEY, key, cp, flags(e));
      unlatch();
    }
    else post(EV_FLAGS, flags(e));
    e.preventDefault();
  }

  // ---- phones: the on-screen keyboard, and a row of the keys it lacks ----
  // A tap that the program's edit line takes brings the keyboard up (the
  // hidden input gets the focus); a tap elsewhere takes it down again. What
  // the keyboard types arrives as the input's text.
  var altLatched = false;  // the row's Alt: held for the next key
  var altButton = keyRow.querySelector('[data-key="Alt"]');
  function unlatch() {
    if (!altLatched) return;
    altLatched = false;
    altButton.setAttribute('aria-pressed', 'false');
    post(EV_FLAGS, 0);
  }
  function typeKey(key, cp) {
    post(EV_KEY, key, cp, altLatched ? 0x08 : 0);
    unlatch();
  }
  keyInput.addEventListener('keydown', keyDown);
  keyInput.addEventListener('blur', function () { post(EV_FLAGS, 0); });
  keyInput.addEventListener('input', function (e) {
    var text = e.data !== null && e.data !== undefined ? e.data : keyInput.value;
    keyInput.value = '';
    if (e.inputType === 'deleteContentBackward') return typeKey(NAMED.Backspace, 0);
    if (e.inputType === 'insertLineBreak' || e.inputType === 'insertParagraph')
      return typeKey(NAMED.Enter, 0);
    for (var ch of text)
      if (ch === '\n') typeKey(NAMED.Enter, 0);
      else typeKey(0, ch.codePointAt(0));
  });
  function editTaps() { return block ? Atomics.load(heap(), block + EDIT_TAPS) : 0; }
  function afterTap(before) {
    var tries = 0;
    (function look() {
      if (editTaps() !== before) {
        keyInput.focus({ preventScroll: true });
        return;
      }
      if (++tries < 15) return setTimeout(look, 30);
      if (document.activeElement === keyInput) canvas.focus({ preventScroll: true });
    })();
  }
  keyRow.addEventListener('pointerdown', function (e) { e.preventDefault(); });  // the focus stays
  keyRow.addEventListener('click', function (e) {
    var key = e.target.getAttribute && e.target.getAttribute('data-key');
    if (key === 'Alt') {
      altLatched = !altLatched;
      altButton.setAttribute('aria-pressed', String(altLatched));
      post(EV_FLAGS, altLatched ? 0x08 : 0);
    } else if (key === 'keyboard') {
      if (document.activeElement === keyInput) canvas.focus({ preventScroll: true });
      else keyInput.focus({ preventScroll: true });
    } else if (key === 'F1') {
      typeKey(F1, 0);
    } else if (key) {
      typeKey(NAMED[key], 0);
    }
  });
  function keyUp(e) {
    if (e.code in shifts) shifts[e.code] = false;
    post(EV_FLAGS, flags(e));
    e.preventDefault();
  }
  canvas.addEventListener('keydown', keyDown);
  canvas.addEventListener('keyup', keyUp);
  canvas.addEventListener('blur', function () {
    shifts.ShiftLeft = shifts.ShiftRight = false;
    post(EV_BLUR);
  });

  function pointer(e) {
    var r = canvas.getBoundingClientRect();
    post(EV_POINTER, Math.floor((e.clientX - r.left) * canvas.width / r.width),
         Math.floor((e.clientY - r.top) * canvas.height / r.height));
  }
  // While a button is down the canvas holds the pointer (pointer capture): a
  // release outside it, even outside the window, still comes here.
  canvas.addEventListener('pointermove', function (e) {
    pointer(e);
    if (e.button >= 0) post(EV_BUTTONS, e.buttons & 7);  // another button while one is held
  });
  var tapFrom = -1;  // editTaps() when a touch went down
  canvas.addEventListener('pointerdown', function (e) {
    if (e.pointerType === 'touch') tapFrom = editTaps();
    if (e.pointerType !== 'touch' || document.activeElement !== keyInput) canvas.focus();
    if (e.pointerType === 'mouse' || e.isPrimary) canvas.setPointerCapture(e.pointerId);
    pointer(e);
    post(EV_BUTTONS, e.buttons & 7);
    e.preventDefault();
  });
  function released(e) {
    pointer(e);
    post(EV_BUTTONS, e.buttons & 7);
    e.preventDefault();
    if (e.pointerType === 'touch' && tapFrom >= 0) afterTap(tapFrom);
    tapFrom = -1;
  }
  canvas.addEventListener('pointerup', released);
  canvas.addEventListener('pointercancel', function (e) {
    post(EV_BUTTONS, 0);
  });
  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });
  // The wheel in notches as SDL counts a browser's wheel: a notch is 100
  // pixels or 3 lines, a page 80 notches. A touchpad's small
  // deltas add up to a notch; turning the other way starts afresh.
  var PIXELS_A_NOTCH = 100, LINES_A_NOTCH = 3, NOTCHES_A_PAGE = 80;
  var wheelRest = 0;
  canvas.addEventListener('wheel', function (e) {
    var d = e.deltaY;
    if (e.deltaMode === 1) d /= LINES_A_NOTCH;
    else if (e.deltaMode === 2) d *= NOTCHES_A_PAGE;
    else d /= PIXELS_A_NOTCH;
    if (d && (d < 0) !== (wheelRest < 0)) wheelRest = 0;
    wheelRest += d;
    var notches = wheelRest < 0 ? Math.ceil(wheelRest) : Math.floor(wheelRest);
    wheelRest -= notches;
    if (notches) post(EV_WHEEL, -notches);  // positive away from the user: deltaY below 0
    e.preventDefault();
  }, { passive: false });

  // ---- the accessibility mirror ----
  // The program's accessibility tree (app/access.h) as ARIA elements in
  // #access, which lies off the picture but stays in the page's
  // accessibility tree. The element of the program's focus item gets the
  // page's focus (keys typed there go to the program as on the canvas); a
  // screen reader's click, focus and new value on an element go back to the
  // program as a request, which it carries out as the user's keys and clicks.
  var mirror = document.getElementById('access');
  var ACTIVATE = 1, FOCUS = 2, SET_VALUE = 3;
  var ROLES = { application: 'application', menubar: 'menubar', menutitle: 'menuitem',
                menu: 'menu', menuitem: 'menuitem', menuitemcheckbox: 'menuitemcheckbox',
                separator: 'separator', dialog: 'dialog', alert: 'alertdialog', text: null,
                button: 'button', checkbox: 'checkbox', radiogroup: 'radiogroup', radio: 'radio',
                textbox: 'textbox', listbox: 'listbox', option: 'option', scrollbar: 'scrollbar',
                document: 'document', window: 'region', status: 'status', generic: 'group' };
  var access = { seq: 0, nodes: {}, focus: 0, elements: {}, syncing: false };
  state.access = access;

  access.sent = [];  // the last requests, for tests: [node, action, value]
  function request(node, action, value) {
    access.sent.push([node, action, value]);
    if (access.sent.length > 100) access.sent.shift();
    if (!Module.calledRun || state.ended) return;
    var text = value === undefined ? '' : String(value);
    var n = Module.lengthBytesUTF8(text) + 1;
    var at = Module._calloc(n, 1);
    Module.stringToUTF8(text, at, n);
    Module._ombrix_access_request(node, action, at);
    Module._free(at);
    wake();
  }

  function element(n) {
    var el = access.elements[n.id];
    var tag = n.role === 'textbox' ? 'input' : 'div';
    if (el && el.tagName.toLowerCase() !== tag) el = null;
    if (!el) {
      el = document.createElement(tag);
      el.id = 'ax' + n.id;
      el.dataset.node = n.id;
      if (tag === 'input') el.type = 'text';
      el.addEventListener('click', function (e) {
        e.preventDefault();
        e.stopPropagation();  // the element's own action, not its container's
        request(Number(this.dataset.node), ACTIVATE);
      });
      el.addEventListener('focus', function () {
        if (!access.syncing && Number(this.dataset.node) !== access.focus)
          request(Number(this.dataset.node), FOCUS);
      });
      if (tag === 'input') {
        el.addEventListener('input', function () {
          request(Number(this.dataset.node), SET_VALUE, this.value);
        });
      }
      access.elements[n.id] = el;
    }
    return el;
  }

  function set(el, name, value) {
    if (value === null || value === undefined || value === false) el.removeAttribute(name);
    else if (el.getAttribute(name) !== String(value)) el.setAttribute(name, String(value));
  }

  function render(tree) {
    var has = function (n, s) { return n.states.indexOf(s) >= 0; };
    var byId = {}, kids = {};
    tree.nodes.forEach(function (n) {
      byId[n.id] = n;
      (kids[n.parent] = kids[n.parent] || []).push(n);
    });
    var keep = {};
    function build(n, parentEl, prev) {
      keep[n.id] = true;
      var el = element(n);
      var role = ROLES[n.role];
      set(el, 'role', role);
      var name = n.name || null;
      if (n.role === 'text') {
        if (el.textContent !== n.name) el.textContent = n.name;
        name = null;
      } else if (n.role === 'document') {
        var t = n.value || n.name || '';
        if (el.firstChild === null || el.firstChild.nodeType !== 3 || el.firstChild.data !== t) {
          while (el.firstChild) el.removeChild(el.firstChild);
          el.appendChild(document.createTextNode(t));
        }
      }
      set(el, 'aria-label', name);
      set(el, 'aria-description', n.description || null);
      set(el, 'aria-keyshortcuts', n.shortcut || null);
      set(el, 'aria-disabled', has(n, 'disabled') ? 'true' : null);
      var checkable = n.role === 'checkbox' || n.role === 'radio' || n.role === 'menuitemcheckbox';
      set(el, 'aria-checked', checkable ? (has(n, 'checked') ? 'true' : 'false') : null);
      set(el, 'aria-selected', n.role === 'option' ? (has(n, 'selected') ? 'true' : 'false') : null);
      set(el, 'aria-expanded', n.role === 'menutitle' ? (has(n, 'expanded') ? 'true' : 'false') : null);
      set(el, 'aria-haspopup', n.role === 'menutitle' && n.shortcut !== 'F1' ? 'menu' : null);
      set(el, 'aria-modal', has(n, 'modal') ? 'true' : null);
      set(el, 'aria-multiline', has(n, 'multiline') ? 'true' : null);
      set(el, 'aria-posinset', n.size ? n.pos : null);
      set(el, 'aria-setsize', n.size && n.role !== 'listbox' ? n.size : null);
      if (n.role === 'scrollbar') {
        set(el, 'aria-valuemin', n.min);
        set(el, 'aria-valuemax', n.max);
        set(el, 'aria-valuenow', n.now);
        set(el, 'aria-orientation', 'vertical');
      }
      if (n.role === 'textbox' && el.value !== (n.value || '')) el.value = n.value || '';
      if (n.role === 'listbox') {
        var sel = (kids[n.id] || []).filter(function (o) { return has(o, 'selected'); })[0];
        set(el, 'aria-activedescendant', sel ? 'ax' + sel.id : null);
      }
      var focusable = has(n, 'focusable') || n.role === 'dialog' || n.role === 'alert' ||
                      n.role === 'option';
      set(el, 'tabindex', focusable ? '-1' : null);
      // In its place after prev; an element that moves loses the page's
      // focus, so only what is out of place moves.
      var next = prev ? prev.nextSibling : parentEl.firstChild;
      if (el !== next) parentEl.insertBefore(el, next);
      var last = null;
      (kids[n.id] || []).forEach(function (c) { last = build(c, el, last); });
      return el;
    }
    var root = byId[tree.nodes[0] && tree.nodes[0].id];
    if (root) build(root, mirror, null);
    var active = document.activeElement, lost = false;
    for (var id in access.elements) {
      if (!keep[id]) {
        var gone = access.elements[id];
        if (gone.contains(active)) lost = true;
        if (gone.parentNode) gone.parentNode.removeChild(gone);
        delete access.elements[id];
      }
    }
    // The page's focus went with its element: back to the canvas, so the
    // next key still reaches the program.
    if (lost) canvas.focus({ preventScroll: true });
    access.nodes = byId;
    access.focus = tree.focus;
    var f = access.elements[tree.focus];
    var here = document.activeElement;
    if (f && f !== here && (here === canvas || here === document.body || mirror.contains(here))) {
      access.syncing = true;
      f.focus({ preventScroll: true });
      access.syncing = false;
    }
  }

  function follow() {
    if (state.ended) {
      while (mirror.firstChild) mirror.removeChild(mirror.firstChild);
      access.elements = {};
      return;
    }
    if (Module.calledRun && Module._ombrix_access_seq) {
      var seq = Module._ombrix_access_seq();
      if (seq !== access.seq) {
        var at = Module._ombrix_access_text();
        var text = Module.UTF8ToString(at);
        Module._free(at);
        access.seq = seq;
        if (text) render(JSON.parse(text));
      }
    }
    setTimeout(follow, 30);
  }
  if (settings.OMBRIX_ACCESS === undefined) settings.OMBRIX_ACCESS = 'on';
  if (settings.OMBRIX_ACCESS === 'on') {
    mirror.addEventListener('keydown', keyDown);
    mirror.addEventListener('keyup', keyUp);
    setTimeout(follow, 30);
  }

  // ---- the program ----
  function ended(title, more) {
    state.ended = true;
    if (mirror) follow();  // the mirror empties
    say(title);
    var output = (state.out + state.err).trim();
    show(title, more, output || null);
  }
  window.Module = {
    ombrixSettings: settings,
    ombrixDir: '/' + program,
    ombrixProgram: program,
    print: function (text) {
      state.out += text + '\n';
      print(text);
    },
    printErr: function (text) {
      // A helper thread still loading when the program ends fails to load; that is
      // the runtime taking itself down, not the program's output.
      if (!(state.ended && /^worker sent an error!/.test(text))) state.err += text + '\n';
      print(text);
    },
    onExit: function (code) {
      state.code = code;
      ended(program + ' ist beendet (Rückgabewert ' + code + ').',
            ['Neu laden (F5) startet das Programm wieder.']);
    },
    onAbort: function (what) {
      print(String(what));
      ended(program + ' ist abgebrochen.',
            ['Ein interner Fehler hat das Programm beendet (die Meldung steht unter dem Bild). ' +
             'Neu laden (F5) startet es wieder.']);
    },
  };

  // Why the page cannot run the program, with what to do; null when it can.
  function cannotRun() {
    if (location.protocol === 'file:')
      return ['Die Seite ist als Datei geöffnet.', [
        'Aus einer Datei (file://) gibt der Browser der Seite den geteilten Speicher nicht, ' +
            'den das Programm braucht.',
        ['Bitte die Seite über einen Server öffnen: im Quellbaum mit ', 'make web',
         ', sonst mit ', SERVE, ' (serve.py liegt bei der Seite) und der Adresse, die es nennt.']]];
    if (!self.isSecureContext)
      return ['Die Seite kommt nicht über eine sichere Verbindung.', [
        'Geteilten Speicher gibt der Browser nur Seiten über https oder von 127.0.0.1.',
        ['Bitte über https ausliefern, oder auf diesem Rechner mit ', 'make web', ' bzw. ', SERVE,
         ' öffnen.']]];
    if (!self.crossOriginIsolated || typeof SharedArrayBuffer === 'undefined')
      return ['Der Server sendet die Kopfzeilen für die Isolation nicht.', [
        ['Das Programm braucht geteilten Speicher; den gibt der Browser nur, wenn der Server ',
         'Cross-Origin-Opener-Policy: same-origin', ' und ',
         'Cross-Origin-Embedder-Policy: require-corp', ' sendet (ein einfacher ',
         'python3 -m http.server', ' tut das nicht).'],
        ['Bitte die Seite mit ', 'make web', ' oder ', SERVE, ' ausliefern.']]];
    return null;
  }

  // The program's files, fetched at once with progress; the script runs from
  // the fetched bytes (its workers load it from there too).
  var parts = [program + '.data', program + '.wasm', program + '.js'];
  var loaded = [0, 0, 0], sizes = [0, 0, 0];
  function progress() {
    var got = loaded[0] + loaded[1] + loaded[2], all = sizes[0] + sizes[1] + sizes[2];
    if (state.frames || state.ended) return;
    say('Lade ' + program + ' ... ' + (all ? Math.min(100, Math.floor(100 * got / all)) + ' % (' +
        Math.round(got / 1024) + ' von ' + Math.round(all / 1024) + ' KB)' :
        Math.round(got / 1024) + ' KB'));
  }
  function fetchPart(i) {
    var name = parts[i];
    return fetch(name).then(function (r) {
      if (!r.ok) throw { missing: name, status: r.status };
      sizes[i] = Number(r.headers.get('Content-Length')) || 0;
      if (!r.body || !r.body.getReader) return r.arrayBuffer();
      var reader = r.body.getReader(), chunks = [];
      function pump() {
        return reader.read().then(function (x) {
          if (x.done) {
            var all = new Uint8Array(loaded[i]), at = 0;
            chunks.forEach(function (c) { all.set(c, at); at += c.length; });
            return all.buffer;
          }
          chunks.push(x.value);
          loaded[i] += x.value.length;
          progress();
          return pump();
        });
      }
      return pump();
    }, function () { throw { lost: name }; }).catch(function (e) {
      if (e && (e.missing || e.lost)) throw e;
      throw { lost: name };
    });
  }
  var WHAT = { data: 'die Dateien des Programms', wasm: 'den Code des Programms',
               js: 'das Skript, das es startet' };
  function loadFailed(e) {
    var kind = (e.missing || e.lost).split('.').pop();
    if (e.missing)
      ended('Die Datei ' + e.missing + ' fehlt auf dem Server (HTTP ' + e.status + ').', [
        'Sie enthält ' + WHAT[kind] + '.',
        ['Bitte die Seite neu bauen (im Quellbaum ', 'make web', ', bei einer eigenen Anwendung ',
         'cmake --build', ') und den ganzen Ordner site/ ausliefern.']]);
    else
      ended('Die Verbindung zum Server ist abgebrochen.', [
        'Beim Laden von ' + e.lost + ' kam keine Antwort mehr.',
        ['Bitte prüfen, ob der Server noch läuft (', 'make web', ' oder ', SERVE,
         '), und die Seite neu laden.']]);
  }

  canvas.focus();
  var why = cannotRun();
  if (why) {
    state.ended = true;
    say(why[0]);
    show(why[0], why[1]);
    return;
  }
  requestAnimationFrame(draw);
  Promise.all([fetchPart(0), fetchPart(1), fetchPart(2)]).then(function (got) {
    Module.getPreloadedPackage = function () { return got[0]; };
    Module.wasmBinary = got[1];
    var url = URL.createObjectURL(new Blob([got[2]], { type: 'text/javascript' }));
    Module.mainScriptUrlOrBlob = url;
    var s = document.createElement('script');
    s.src = url;
    document.body.appendChild(s);
  }, loadFailed);
})();
