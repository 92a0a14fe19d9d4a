#!/usr/bin/python3
"""End-to-end runs of an Ombrix program in a real browser (headless chromium
over its DevTools protocol), checked against the headless driver.

Each flow is a script in the format of OMBRIX_SCRIPT. The program first runs
natively on the headless driver with the script (virtual clock), in a folder
holding the same files as the page's file system; then the page runs it with
the same settings, and the flow's commands go in as real browser events:
keys through the keyboard, clicks through the mouse, each after the program
has taken all earlier input and is idle. A flow may give the page other
settings ("# page settings: ..."), such as the real clock, where the program
waits for input in its idle wait. At every `snap` the canvas's pixels
must equal the headless snapshot's, and the program must end on the page
with the exit code and output of the native run.

    web_e2e.py --site DIR --files DIR --program NATIVE --headless-vdi FILE
               --flows DIR --work DIR [--only NAME] [--damaged-driver]

--site is the web build's folder that is served, --files the folder that
became the page's file system (the program's folder), --program the same
program built for the host, --headless-vdi the headless driver that stands
in for WEB.VDI in the native run. Exit code 0 when every check passed.
"""
import argparse
import base64
import os
import re
import shutil
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, '..', '..', 'web'))

import browser  # noqa: E402
import firefox  # noqa: E402
import png  # noqa: E402
import serve  # noqa: E402

SETTLED = 2000  # the driver's idle measure: two idle waits, or as many quiet polls

# DevTools key descriptions: name -> (key, code, virtual key code, text)
NAMED_KEYS = {
    'enter': ('Enter', 'Enter', 13, '\r'), 'esc': ('Escape', 'Escape', 27, ''),
    'tab': ('Tab', 'Tab', 9, ''), 'space': (' ', 'Space', 32, ' '),
    'backspace': ('Backspace', 'Backspace', 8, ''), 'up': ('ArrowUp', 'ArrowUp', 38, ''),
    'down': ('ArrowDown', 'ArrowDown', 40, ''), 'left': ('ArrowLeft', 'ArrowLeft', 37, ''),
    'right': ('ArrowRight', 'ArrowRight', 39, ''), 'home': ('Home', 'Home', 36, ''),
    'end': ('End', 'End', 35, ''), 'pgup': ('PageUp', 'PageUp', 33, ''),
    'pgdn': ('PageDown', 'PageDown', 34, ''), 'ins': ('Insert', 'Insert', 45, ''),
    'del': ('Delete', 'Delete', 46, ''),
}
for n in range(1, 13):
    NAMED_KEYS['f%d' % n] = ('F%d' % n, 'F%d' % n, 111 + n, '')
MODIFIERS = {'alt': 1, 'ctrl': 2, 'shift': 8}
BUTTON_BITS = {'left': 1, 'right': 2, 'middle': 4}


def char_key(ch):
    """DevTools description of a key that types ch on a US layout."""
    if ch.isalpha() and ch.isascii():
        return ch, 'Key' + ch.upper(), ord(ch.upper())
    if ch.isdigit():
        return ch, 'Digit' + ch, ord(ch)
    return ch, '', 0


class Page:
    def __init__(self, b, url):
        self.b = b
        self.button = None  # the button a `press` holds
        self.pointer = (0, 0)
        b.navigate(url)
        if not b.wait_for('window.ombrix && (ombrix.frames > 0 || ombrix.ended)', timeout=30):
            raise RuntimeError('the page drew no frame: ' + self.status())
        if b.evaluate('ombrix.ended'):
            return  # ended at its start
        self.focused = b.evaluate('document.activeElement && document.activeElement.id')
        b.evaluate('document.getElementById("screen").focus()')
        self.rect = b.evaluate('(function(){var r=document.getElementById("screen")'
                               '.getBoundingClientRect();return [r.left,r.top,r.width];})()')
        self.settle()

    def status(self):
        return self.b.evaluate('document.getElementById("status").textContent + " | " + '
                               'document.getElementById("log").textContent')

    def settle(self):
        ok = self.b.wait_for(
            '(function(){var p=ombrix.probe();return ombrix.ended||(p&&p.head==p.tail&&'
            'p.settled>=%d&&p.frameSeq==p.takenSeq);})()' % SETTLED, timeout=20, poll=0.005)
        if not ok:
            raise RuntimeError('the program did not become idle: %s' %
                               self.b.evaluate('JSON.stringify(ombrix.probe())'))

    def at(self, x, y):
        left, top, width = self.rect
        scale = width / 640.0
        return left + (x + 0.5) * scale, top + (y + 0.5) * scale

    def command(self, line):
        # "# page: key=... code=..." gives the key event a layout would send instead.
        # A note of its own line before the command comes after a tab (a `type`
        # line takes a # as text).
        line, _, note = line.partition('\t')
        if not note and not line.startswith('type '):
            line, _, note = line.partition('#')
        page = (dict(w.split('=', 1) for w in note.split()[1:] if '=' in w)
                if 'page:' in note else {})
        words = line.split(None, 1)
        op, rest = words[0], (words[1] if len(words) > 1 else '')
        b = self.b
        notes = note.split()[1:]
        if 'skip' in notes:
            return  # the native run's part of what the page does in one
        if 'wheel' in page:
            self.wheel(page['wheel'])
            self.settle()
            return
        if op == 'key':
            parts = rest.strip().lower().split('+')
            mods = sum(MODIFIERS[m] for m in parts[:-1])
            name = parts[-1]
            if name in NAMED_KEYS:
                key, code, vk, text = NAMED_KEYS[name]
            else:
                key, code, vk = char_key(name)
                text = name
                if mods & 8:
                    key = text = name.upper()
            if mods & 3:
                text = ''
            key = page.get('key', key)
            code = page.get('code', code)
            copies = b.evaluate('ombrix.copies || 0')
            b.key(key, code, vk, mods, text, int(page.get('location', 0)))
            if 'copied' in page:
                # "# page: copied=TEXT": the key put TEXT onto the browser's clipboard.
                self.settle()
                b.wait_for('ombrix.copies > %d' % copies, timeout=5)
                got = b.clipboard_read()
                if got != page['copied']:
                    raise RuntimeError('the clipboard holds %r, not %r (the page copied %r)' %
                                       (got, page['copied'], b.evaluate('ombrix.copied')))
        elif op == 'type' and 'paste' in note.split():
            # "# page: paste": the text onto the browser's clipboard, then Shift+Ins
            # (firefox takes Ctrl+V: its WebDriver keys have no Shift+Ins binding).
            b.clipboard_write(rest)
            if getattr(b, 'name', '') == 'firefox':
                b.key('v', 'KeyV', 86, MODIFIERS['ctrl'])
            else:
                b.key('Insert', 'Insert', 45, MODIFIERS['shift'])
        elif op == 'type':
            for ch in rest:
                key, code, vk = char_key(ch)
                b.key(key, code, vk, 0, ch)
        elif op in ('move', 'click'):
            x, y = self.at(*map(int, rest.split()))
            # "# page: outside=N": N CSS pixels left of the canvas instead (the toolkit
            # sees its left edge).
            if 'outside' in page:
                x = self.rect[0] - int(page['outside'])
            b.mouse('mouseMoved', x, y, self.button or 'none', BUTTON_BITS.get(self.button, 0))
            self.pointer = (x, y)
            if op == 'click':
                b.mouse('mousePressed', x, y, 'left', 1, 1)
                b.mouse('mouseReleased', x, y, 'left', 0, 1)
        elif op in ('press', 'release'):
            button = (rest.strip() or 'left')
            x, y = self.pointer
            if op == 'press':
                self.button = button
                b.mouse('mousePressed', x, y, button, BUTTON_BITS[button], 1)
            else:
                self.button = None
                b.mouse('mouseReleased', x, y, button, 0, 1)
        elif op == 'break':
            b.key('Pause', 'Pause', 19, MODIFIERS['ctrl'])
        else:
            raise RuntimeError('command not supported on the page: ' + line)
        self.settle()

    def wheel(self, spec):
        """'DY' pixels (a mouse's notch is 100), 'DY*N' that N times (a touchpad's
        small deltas), 'DYlines' a wheel that counts in lines (DOM_DELTA_LINE)."""
        x, y = self.pointer
        if spec.endswith('lines'):
            self.b.evaluate('document.getElementById("screen").dispatchEvent(new WheelEvent('
                            '"wheel",{deltaY:%s,deltaMode:1,clientX:%f,clientY:%f,'
                            'bubbles:true,cancelable:true}))' % (spec[:-5], x, y))
            return
        dy, _, times = spec.partition('*')
        for _ in range(int(times or 1)):
            self.b.wheel(x, y, float(dy))

    def pixels(self):
        rgba = base64.b64decode(self.b.evaluate('ombrix.pixels()'))
        return b''.join(rgba[i:i + 3] for i in range(0, len(rgba), 4))


def check_page(b, base):
    """The canvas: focused on load, the largest whole-number scale that fits
    the window (also after a resize), crisp pixels, no host pointer over it."""
    failures = []
    page = Page(b, base + '?OMBRIX_CLOCK=virtual')
    if page.focused != 'screen':
        failures.append('page: the canvas has no focus on load (%r has)' % page.focused)
    style = b.evaluate('(function(){var s=getComputedStyle(document.getElementById("screen"));'
                       'return [s.imageRendering, s.cursor];})()')
    if style != ['pixelated', 'none']:
        failures.append('page: canvas rendering and cursor are %r' % style)
    for (w, h), scale in (((1400, 1100), 2), ((700, 600), 1), ((2600, 1600), 3), ((1400, 1100), 2)):
        b.resize(w, h)
        got = b.wait_for('(function(){var r=document.getElementById("screen")'
                         '.getBoundingClientRect();return r.width==%d&&r.height==%d&&r.width;})()'
                         % (640 * scale, 480 * scale), timeout=5)
        if not got:
            failures.append('page: at %dx%d the canvas is not %d times 640x480: %s' % (
                w, h, scale, b.evaluate('document.getElementById("screen").style.width')))
    # At a device pixel ratio of 1.25 or 1.5 (display scaling, zoom) the scale
    # counts device pixels: the canvas is 640 times a whole number of them wide
    # and starts on one.
    # (Each at a new size: the emulated ratio alone sends the page no event.)
    for w, h, ratio, scale in ((1410, 1100, 1.25, 2), (1400, 1100, 1.5, 3), (1000, 800, 1.5, 2),
                               (700, 600, 2, 2)):
        b.resize(w, h, ratio)
        js = ('(function(){var r=document.getElementById("screen").getBoundingClientRect();'
              'return [r.left*%s, r.width*%s, r.height*%s];})()' % (ratio, ratio, ratio))
        want = [None, 640 * scale, 480 * scale]
        got = None
        for _ in range(100):
            got = b.evaluate(js)
            if abs(got[1] - want[1]) < 0.05 and abs(got[2] - want[2]) < 0.05:
                break
            time.sleep(0.02)
        # (Layout rounds to 1/64 CSS pixel; painting snaps that to the device pixel.)
        if (abs(got[1] - want[1]) > 0.05 or abs(got[2] - want[2]) > 0.05 or
                abs(got[0] - round(got[0])) > 0.05):
            failures.append('page: at %dx%d, ratio %s, the canvas is at %r device pixels, not %d '
                            'times 640x480 from a whole pixel' % (w, h, ratio, got, scale))
    b.resize(1400, 1100)
    print('  page: focus, scale and rendering checked')
    return failures


PHONE_SCRIPT = ['key alt+d', 'key enter', 'click 240 183', 'type abc', 'snap typed',
                'click 330 300', 'key esc',
                'snap closed', 'key alt+d', 'key e', 'key enter']


def check_phone(args, b, base):
    """A phone (390x844 CSS pixels at ratio 3, touch): the canvas fills the
    width, a tap on the example dialog's edit line brings up the on-screen
    keyboard (the hidden input has the focus) and what it types reaches the
    edit line, a tap beside it takes the keyboard down, the key row's Esc
    closes the dialog; the pictures are the headless run's."""
    failures = []
    ref = os.path.join(args.work, 'phone')
    code, _, _ = reference_run(args, 'phone', PHONE_SCRIPT, os.path.join(ref, 'folder'),
                               'OMBRIX_CLOCK=virtual')
    b.call('Emulation.setTouchEmulationEnabled', enabled=True, maxTouchPoints=5)
    b.resize(390, 844, 3, mobile=True)
    try:
        page = Page(b, base + '?OMBRIX_CLOCK=virtual')
        width = b.evaluate('[document.getElementById("screen").getBoundingClientRect().width,'
                           'innerWidth]')
        if abs(width[0] - width[1]) > 1:
            failures.append('phone: the canvas is %r CSS pixels wide in a window of %r' %
                            (width[0], width[1]))
        row = b.evaluate('(function(){var r=document.getElementById("keyrow");return !r.hidden&&'
                         '[].map.call(r.querySelectorAll("button"),function(x){return x.textContent'
                         '})})()')
        if not row or not all(k in row for k in ('Esc', 'Tab', 'F1', 'Alt')):
            failures.append('phone: no key row with Esc, Tab, F1 and Alt: %r' % row)

        def tap(x, y):
            r = b.evaluate('(function(){var r=document.getElementById("screen")'
                           '.getBoundingClientRect();return [r.left,r.top,r.width];})()')
            px, py = r[0] + (x + 0.5) * r[2] / 640.0, r[1] + (y + 0.5) * r[2] / 640.0
            b.call('Input.dispatchTouchEvent', type='touchStart', touchPoints=[{'x': px, 'y': py}])
            b.call('Input.dispatchTouchEvent', type='touchEnd', touchPoints=[])
            page.settle()

        def focused():
            return b.wait_for('document.activeElement && document.activeElement.id == "keys"',
                              timeout=1)

        def compare(name):
            _, _, want = png.read_palette_png(os.path.join(ref, 'phone-%s.png' % name))
            if page.pixels() != want:
                failures.append('phone: snap %s differs from the headless driver\'s' % name)

        page.command('key alt+d')
        page.command('key enter')
        tap(240, 183)
        if not focused():
            failures.append('phone: a tap on the edit line brings up no keyboard (%r has the '
                            'focus)' % b.evaluate('document.activeElement.id'))
        b.call('Input.insertText', text='abc')  # as the on-screen keyboard types
        page.settle()
        compare('typed')
        tap(330, 300)  # the dialog beside its items
        if not b.wait_for('document.activeElement.id != "keys"', timeout=2):
            failures.append('phone: a tap beside the edit line leaves the keyboard up')
        b.evaluate('document.querySelector("#keyrow [data-key=Escape]").click()')
        page.settle()
        compare('closed')
        for line in PHONE_SCRIPT[-3:]:
            page.command(line)
        if b.wait_for('ombrix.ended && [ombrix.code]', timeout=15) != [code]:
            failures.append('phone: the program did not end with %s' % code)
    finally:
        b.call('Emulation.setTouchEmulationEnabled', enabled=False)
        b.resize(1400, 1100)
    print('  phone: width, keyboard and key row checked')
    return failures


def read_flow(path):
    """The flow's commands, and its page settings: a line "# page settings: A=B ..."
    (default OMBRIX_CLOCK=virtual, as the native run)."""
    lines, settings, note = [], 'OMBRIX_CLOCK=virtual', ''
    for raw in open(path, encoding='utf-8'):
        line = raw.strip()
        if line.startswith('# page browsers:'):
            lines.append('#browsers ' + line.split(':', 1)[1].split('(')[0].strip())
        elif line.startswith('# page settings:'):
            settings = '&'.join(line.split(':', 1)[1].split())
        elif line.startswith('# page:'):
            note = line[1:].strip()  # for the next command, on the page only
        elif line and not line.startswith('#'):
            lines.append(line + ('\t' + note if note else ''))
            note = ''
    return lines, settings


def reference_run(args, flow, lines, folder, settings):
    """The flow on the headless driver with the page's settings (but always the
    virtual clock); returns (exit code, stdout, stderr)."""
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(args.files, folder)
    program = os.path.join(folder, os.path.basename(args.program))
    shutil.copy(args.program, program)
    shutil.copy(args.headless_vdi, os.path.join(folder, 'WEB.VDI'))
    script = os.path.join(folder, '..', flow + '.script')
    with open(script, 'w') as f:
        for line in lines:
            line = line.partition('\t')[0]
            if line.startswith('snap '):
                line = 'snap ' + os.path.abspath(os.path.join(folder, '..', flow + '-' +
                                                              line[5:].strip() + '.png'))
            f.write(line + '\n')
    env = dict(os.environ)
    env.update(kv.split('=', 1) for kv in settings.split('&') if kv)
    env.update(OMBRIX_CLOCK='virtual', OMBRIX_SCRIPT=os.path.abspath(script))
    r = subprocess.run([program], cwd=folder, env=env, capture_output=True, text=True,
                       timeout=60, errors='replace')
    return r.returncode, r.stdout, r.stderr


def run_flow(args, b, base, flow):
    lines, settings = read_flow(os.path.join(args.flows, flow + '.txt'))
    # "# page browsers: chromium (why)": the flow runs only there.
    only = [l.split()[1:] for l in lines if l.startswith('#browsers ')]
    lines = [l for l in lines if not l.startswith('#browsers ')]
    if only and b.name not in ' '.join(only[0]).replace(',', ' ').split():
        print('  %s: not in %s (see the flow)' % (flow, b.name))
        return []
    ref = os.path.join(args.work, 'ref')
    code, out, err = reference_run(args, flow, lines, os.path.join(ref, 'folder'), settings)
    page = Page(b, base + ('?' + settings if settings else ''))
    failures = []
    for line in lines:
        if line.startswith('snap '):
            name = line[5:].strip()
            w, h, want = png.read_palette_png(os.path.join(ref, flow + '-' + name + '.png'))
            got = page.pixels()
            if got != want:
                diff = sum(1 for i in range(0, len(want), 3) if got[i:i + 3] != want[i:i + 3])
                failures.append('%s: snap %s: %d pixels differ from the headless driver\'s' %
                                (flow, name, diff))
                write_ppm(os.path.join(args.work, flow + '-' + name + '-web.ppm'), w, h, got)
            else:
                print('  %s: snap %s identical' % (flow, name))
        else:
            page.command(line)
    ended = b.wait_for('ombrix.ended && [ombrix.code, ombrix.out, ombrix.err]', timeout=15)
    if not ended:
        failures.append('%s: the program did not end on the page: %s' % (flow, page.status()))
    else:
        if ended[0] != code:
            failures.append('%s: exit code %s on the page, %s natively' % (flow, ended[0], code))
        if ended[1] != out:
            failures.append('%s: output %r on the page, %r natively' % (flow, ended[1], out))
        if ended[2] != err:
            failures.append('%s: messages %r on the page, %r natively' % (flow, ended[2], err))
        shown = b.evaluate('document.getElementById("status").textContent')
        if str(code) not in shown:
            failures.append('%s: the page does not show the end: %r' % (flow, shown))
        over = notice_over_canvas(b)
        if not over or 'beendet' not in over or str(code) not in over:
            failures.append('%s: the canvas is not dimmed with the end message over it: %r' %
                            (flow, over))
        print('  %s: ended with %s, output %r' % (flow, code, out))
    return failures


def notice_over_canvas(b):
    """The notice's text when it covers the canvas and dims it, else None."""
    return b.evaluate('''(function(){var n=document.getElementById("notice");
        if(!n||n.hidden)return null;var c=document.getElementById("screen").getBoundingClientRect(),
        r=n.getBoundingClientRect(),bg=getComputedStyle(n).backgroundColor;
        var m=/rgba\\(0, 0, 0, ([0-9.]+)\\)/.exec(bg);
        if(Math.abs(r.left-c.left)>1||Math.abs(r.top-c.top)>1||Math.abs(r.width-c.width)>1||
           Math.abs(r.height-c.height)>1||!m||+m[1]<0.3)return null;
        return n.textContent;})()''')


class PlainHandler(serve.http.server.SimpleHTTPRequestHandler):
    """A server without the isolation headers (python3 -m http.server)."""
    def log_message(self, *args):
        pass


class SlowHandler(serve.Handler):
    """The page's server at 1.6 Mbit/s (200 KB a second), nothing cached."""
    def end_headers(self):
        self.send_header('Cache-Control', 'no-store')
        super().end_headers()

    def copyfile(self, source, outputfile):
        while True:
            chunk = source.read(8192)
            if not chunk:
                return
            outputfile.write(chunk)
            outputfile.flush()
            time.sleep(len(chunk) / 200000.0)


def page_failures(args, b):
    """Failures said on the page, in German, with what to do: a missing .data
    or .wasm, a start error that ends the program, a slow connection's
    progress, no isolation headers, file://."""
    failures = []
    program = os.path.basename(args.program)
    work = os.path.join(args.work, 'failures')
    shutil.rmtree(work, ignore_errors=True)

    def site_copy(name, change):
        site = os.path.join(work, name)
        shutil.copytree(args.site, site)
        change(site)
        return site

    def open_site(site, handler=None, query=''):
        if handler:
            server = serve.http.server.ThreadingHTTPServer(
                ('127.0.0.1', 0), serve.functools.partial(handler, directory=site))
        else:
            server = serve.make_server(site)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        b.navigate('http://127.0.0.1:%d/index.html%s' % (server.server_address[1], query))
        return server

    def notice(what, words, forbidden=()):
        text = b.wait_for('window.ombrix && ombrix.ended && !document.getElementById("notice")'
                          '.hidden && document.getElementById("notice").textContent', timeout=20)
        if not text:
            failures.append('%s: no notice on the page: %r' % (what, b.evaluate(
                'document.body.innerText')))
            return None
        for w in words:
            if w not in text:
                failures.append('%s: the notice does not say %r: %r' % (what, w, text))
        page = b.evaluate('document.body.innerText')
        for w in forbidden:
            if w in page:
                failures.append('%s: the page says %r: %r' % (what, w, page))
        size = b.evaluate('parseFloat(getComputedStyle(document.querySelector("#notice h1"))'
                          '.fontSize)')
        if not size or size < 18:
            failures.append('%s: the notice is not prominent (title %r px)' % (what, size))
        print('  %s: %s' % (what, text[:100]))
        return text

    for part, words in (('data', ['%s.data' % program, 'fehlt', 'make web']),
                        ('wasm', ['%s.wasm' % program, 'fehlt', 'make web'])):
        site = site_copy('no-' + part, lambda s: os.remove(os.path.join(s, program + '.' + part)))
        server = open_site(site)
        notice('missing .' + part, words, forbidden=['RuntimeError', 'Aborted', 'Lade '])
        server.shutdown()

    # A start error (the menu file missing): the program ends on the page as natively.
    folder = os.path.join(work, 'native')
    shutil.copytree(args.files, folder)
    os.remove(os.path.join(folder, program + '.rsc'))
    shutil.copy(args.program, folder)
    shutil.copy(args.headless_vdi, os.path.join(folder, 'WEB.VDI'))
    r = subprocess.run([os.path.join(folder, program)], cwd=folder, capture_output=True, text=True,
                       timeout=60, errors='replace')

    def hide_menu(site):
        path = os.path.join(site, program + '.js')
        text = open(path, encoding='utf-8').read()
        open(path, 'w', encoding='utf-8').write(
            text.replace('"/%s/%s.rsc"' % (program, program), '"/%s/%s.rsx"' % (program, program)))
    server = open_site(site_copy('no-menu', hide_menu))
    text = notice('start error', ['beendet', 'Fehler: 20'])
    got = b.evaluate('[ombrix.code, ombrix.out]')
    if got != [r.returncode, r.stdout]:
        failures.append('start error: the page ended with %r, natively %r' %
                        (got, [r.returncode, r.stdout]))
    if text and not notice_over_canvas(b):
        failures.append('start error: the notice does not dim the canvas')
    server.shutdown()

    # A slow connection (1.6 Mbit/s): the status line counts the loading up.
    server = open_site(args.site, SlowHandler)
    seen = []
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        v = b.evaluate('window.ombrix ? [ombrix.frames, document.getElementById("status")'
                       '.textContent] : [0, ""]')
        if v[0]:
            break
        if v[1] and (not seen or seen[-1] != v[1]):
            seen.append(v[1])
        time.sleep(0.05)
    server.shutdown()
    counted = [s for s in seen if '%' in s]
    if len(counted) < 3:
        failures.append('slow connection: the loading shows no progress: %r' % seen)
    else:
        print('  slow connection: %d steps, %r ... %r' % (len(counted), counted[0], counted[-1]))

    # Without the isolation headers, and from a file: each cause with its command.
    server = open_site(args.site, PlainHandler)
    plain = notice('no isolation headers', ['Kopfzeilen', 'make web', 'serve.py'])
    server.shutdown()
    b.navigate('file://' + os.path.abspath(os.path.join(args.site, 'index.html')))
    local = notice('file://', ['file://', 'make web', 'serve.py'])
    if plain and local and plain == local:
        failures.append('file:// and missing headers give the same notice')
    return failures


def damage(data, at):
    """One byte of the driver module changed: its checksum no longer fits."""
    data[at] ^= 0x5A
    return data


def damaged_driver(args, b, base_dir):
    """A damaged WEB.VDI: the page shows the program's start-up line with
    error 11, as the native program prints it for the same damage."""
    at = 256 + 0x80 + 64  # inside the module, behind the image's header
    folder = os.path.join(args.work, 'damaged', 'folder')
    shutil.rmtree(os.path.dirname(folder), ignore_errors=True)
    shutil.copytree(args.files, folder)
    program = os.path.join(folder, os.path.basename(args.program))
    shutil.copy(args.program, program)
    vdi = bytearray(open(args.headless_vdi, 'rb').read())
    open(os.path.join(folder, 'WEB.VDI'), 'wb').write(damage(vdi, at))
    r = subprocess.run([program], cwd=folder, capture_output=True, text=True, timeout=60,
                       errors='replace')
    failures = []
    if ' 11' not in r.stdout:
        failures.append('damaged: the native program does not report error 11: %r' % r.stdout)
    # The same damage in the page's copy of WEB.VDI, inside the preloaded file package.
    site = os.path.join(args.work, 'damaged', 'site')
    shutil.copytree(args.site, site)
    program_name = os.path.basename(args.program)
    script = open(os.path.join(site, program_name + '.js'), encoding='utf-8').read()
    m = re.search(r'"filename":"/%s/WEB.VDI","start":(\d+),"end":(\d+)' % program_name, script)
    if not m:
        return failures + ['damaged: WEB.VDI not found in the page\'s file package']
    pack = os.path.join(site, program_name + '.data')
    data = bytearray(open(pack, 'rb').read())
    open(pack, 'wb').write(damage(data, int(m.group(1)) + at))
    server = serve.make_server(site)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        b.navigate('http://127.0.0.1:%d/index.html' % server.server_address[1])
        ended = b.wait_for('window.ombrix && ombrix.ended && [ombrix.code, ombrix.out, '
                           'document.getElementById("log").textContent, ombrix.frames]',
                           timeout=30)
    finally:
        server.shutdown()
    if not ended:
        return failures + ['damaged: the program did not end on the page']
    code, out, shown, frames = ended
    if code != r.returncode or out != r.stdout:
        failures.append('damaged: the page ended with %s %r, natively %s %r' %
                        (code, out, r.returncode, r.stdout))
    if r.stdout.strip() not in shown:
        failures.append('damaged: the page does not show %r' % r.stdout)
    if frames:
        failures.append('damaged: the page drew %d frames without a driver' % frames)
    print('  damaged WEB.VDI: ended with %s, shown %r' % (code, shown.strip()))
    return failures


def write_ppm(path, w, h, rgb):
    with open(path, 'wb') as f:
        f.write(b'P6\n%d %d\n255\n' % (w, h) + rgb)


def main():
    ap = argparse.ArgumentParser()
    for name in ('--site', '--files', '--program', '--headless-vdi', '--flows', '--work'):
        ap.add_argument(name, required=True)
    ap.add_argument('--only')
    ap.add_argument('--browser', choices=('chromium', 'firefox'), default='chromium')
    ap.add_argument('--damaged-driver', action='store_true',
                    help='instead of the flows: the page with a damaged WEB.VDI')
    ap.add_argument('--failures', action='store_true',
                    help='instead of the flows: failures said on the page')
    args = ap.parse_args()
    os.makedirs(args.work, exist_ok=True)
    server = serve.make_server(args.site)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = 'http://127.0.0.1:%d/index.html' % server.server_address[1]
    flows = sorted(f[:-4] for f in os.listdir(args.flows) if f.endswith('.txt'))
    if args.only:
        flows = [f for f in flows if f == args.only]
    failures = []
    if args.damaged_driver or args.failures:
        flows = []
    with (firefox.Firefox() if args.browser == 'firefox' else browser.Browser()) as b:
        b.name = args.browser
        if args.failures:
            failures += page_failures(args, b)
        elif args.damaged_driver:
            failures += damaged_driver(args, b, base)
        elif not args.only:
            failures += check_page(b, base)
            if args.browser == 'chromium':  # touch emulation: the DevTools protocol's
                try:
                    failures += check_phone(args, b, base)
                except Exception as e:
                    failures.append('phone: %s' % e)
        for flow in flows:
            print('flow %s' % flow, flush=True)
            # A flow that fails runs once more: input sent through a loaded browser's
            # remote protocol is now and then late or lost. Both runs are printed; only
            # a flow failing twice counts.
            for attempt in (1, 2):
                try:
                    got = run_flow(args, b, base, flow)
                except Exception as e:  # one broken flow must not hide the others
                    got = ['%s: %s' % (flow, e)]
                if not got or attempt == 2:
                    break
                print('  %s: failed on the first run, once more: %s' % (flow, '; '.join(got)),
                      flush=True)
            failures += got
    server.shutdown()
    for f in failures:
        print('FAILED ' + f)
    print('%d flows, %d failures' % (len(flows), len(failures)))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
