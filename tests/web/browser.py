"""A headless chromium driven over its DevTools protocol (python3-websockets).

Browser(url) starts chromium with a fresh profile and a DevTools port of its
own, opens the page and gives synchronous calls: evaluate, key and mouse
input as the DevTools protocol sends it (real browser events reach the
page), and the window size.
"""
import asyncio
import ctypes
import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import urllib.request

import websockets


def end_with_parent():
    """In the child: a terminated test (a time-out) takes its browser along."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def find_chromium():
    for name in ('chromium', 'chromium-browser', 'google-chrome'):
        path = shutil.which(name)
        if path:
            return path
    return None


class RemoteBrowser:
    """What the chromium and firefox drivers share: a browser process with its
    own profile folder, spoken to over one websocket (self.ws on self.loop),
    each command answered by the message with its id; other messages are kept
    in self.events. A subclass says which answer is an error."""

    def failed(self, msg):
        return 'error' in msg

    def close(self):
        try:
            if getattr(self, 'ws', None):
                self.loop.run_until_complete(self.ws.close())
        except Exception:
            pass
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
        if getattr(self, '_drain', None):
            self._drain.wait()
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    async def _call(self, method, params):
        self.next_id += 1
        my = self.next_id
        await self.ws.send(json.dumps({'id': my, 'method': method, 'params': params}))
        while True:
            msg = json.loads(await self.ws.recv())
            if msg.get('id') == my:
                if self.failed(msg):
                    raise RuntimeError('%s: %s %s' % (method, msg.get('error'),
                                                      msg.get('message', '')))
                return msg.get('result', {})
            self.events.append(msg)

    def call(self, method, **params):
        return self.loop.run_until_complete(self._call(method, params))


class Browser(RemoteBrowser):
    def __init__(self, width=1400, height=1100):
        self.profile = tempfile.mkdtemp(prefix='ombrix-chromium-')
        args = [find_chromium(), '--headless', '--no-sandbox', '--disable-gpu',
                '--no-first-run', '--no-default-browser-check', '--disable-extensions',
                '--remote-debugging-port=0', '--remote-debugging-address=127.0.0.1',
                '--user-data-dir=' + self.profile, '--window-size=%d,%d' % (width, height),
                'about:blank']
        self.proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                     text=True, preexec_fn=end_with_parent)
        port = None
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            line = self.proc.stderr.readline()
            if not line:
                break
            m = re.search(r'DevTools listening on ws://127\.0\.0\.1:(\d+)/', line)
            if m:
                port = int(m.group(1))
                break
        if port is None:
            self.close()
            raise RuntimeError('chromium did not open its DevTools port')
        # The rest of chromium's messages must not fill the pipe.
        self._drain = subprocess.Popen(['cat'], stdin=self.proc.stderr,
                                       stdout=subprocess.DEVNULL)
        with urllib.request.urlopen('http://127.0.0.1:%d/json/list' % port) as r:
            pages = [t for t in json.load(r) if t['type'] == 'page']
        self.loop = asyncio.new_event_loop()
        asyncio.set_event_loop(self.loop)
        self.ws = self.loop.run_until_complete(
            websockets.connect(pages[0]['webSocketDebuggerUrl'], max_size=64 << 20))
        self.next_id = 0
        self.events = []
        self.call('Page.enable')
        self.call('Runtime.enable')
        # The page counts as focused, as the window a user types into (the clipboard asks).
        self.call('Emulation.setFocusEmulationEnabled', enabled=True)
        self.resize(width, height)


    def evaluate(self, expression):
        r = self.call('Runtime.evaluate', expression=expression, returnByValue=True,
                      awaitPromise=True)
        if 'exceptionDetails' in r:
            raise RuntimeError('page: %s' % r['exceptionDetails'])
        return r['result'].get('value')

    def resize(self, width, height, ratio=1, mobile=False):
        """The page's viewport in CSS pixels, ratio device pixels each."""
        self.call('Emulation.setDeviceMetricsOverride', width=width, height=height,
                  deviceScaleFactor=ratio, mobile=mobile)

    def navigate(self, url):
        self.call('Page.navigate', url=url)

    def wait_for(self, expression, timeout=20, poll=0.01):
        """Evaluates until the value is true; returns it, or None after the time-out."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            v = self.evaluate(expression)
            if v:
                return v
            time.sleep(poll)
        return None

    # ---- the clipboard ----------------------------------------------------------
    def _grant_clipboard(self):
        origin = self.evaluate('location.origin')
        self.call('Browser.grantPermissions', origin=origin,
                  permissions=['clipboardReadWrite', 'clipboardSanitizedWrite'])

    def clipboard_write(self, text):
        self._grant_clipboard()
        self.evaluate('navigator.clipboard.writeText(%s)' % json.dumps(text))

    def clipboard_read(self):
        self._grant_clipboard()
        return self.evaluate('navigator.clipboard.readText()')

    # ---- input --------------------------------------------------------------
    def key(self, key, code, vk, modifiers=0, text='', location=0):
        common = dict(key=key, code=code, windowsVirtualKeyCode=vk, nativeVirtualKeyCode=vk,
                      modifiers=modifiers, location=location)
        self.call('Input.dispatchKeyEvent', type='keyDown' if text else 'rawKeyDown',
                  text=text, unmodifiedText=text, **common)
        self.call('Input.dispatchKeyEvent', type='keyUp', **common)

    def wheel(self, x, y, dy):
        self.call('Input.dispatchMouseEvent', type='mouseWheel', x=x, y=y, deltaX=0, deltaY=dy)

    def mouse(self, kind, x, y, button='none', buttons=0, clicks=0):
        self.call('Input.dispatchMouseEvent', type=kind, x=x, y=y, button=button,
                  buttons=buttons, clickCount=clicks)
