"""A headless firefox driven over WebDriver BiDi (a websocket, python3-websockets),
with the calls of browser.Browser that the browser tests use: navigate,
evaluate, wait_for, resize, key and mouse input as the WebDriver actions
send it (real browser events reach the page), the wheel, the clipboard.
"""
import asyncio
import json
import os
import re
import shutil
import subprocess
import tempfile
import time

import websockets

from browser import RemoteBrowser, end_with_parent

# WebDriver key values of the named keys (the DOM key names the tests use).
KEYS = {'Enter': '\ue007', 'Escape': '\ue00c', 'Tab': '\ue004', 'Backspace': '\ue003',
        'ArrowUp': '\ue013', 'ArrowDown': '\ue015', 'ArrowLeft': '\ue012',
        'ArrowRight': '\ue014', 'Home': '\ue011', 'End': '\ue010', 'PageUp': '\ue00e',
        'PageDown': '\ue00f', 'Insert': '\ue016', 'Delete': '\ue017', 'Pause': '\ue00b',
        ' ': ' '}
for n in range(1, 13):
    KEYS['F%d' % n] = chr(0xE031 + n - 1)
MODIFIER_KEYS = ((1, '\ue00a'), (2, '\ue009'), (8, '\ue008'))  # Alt, Control, Shift
BUTTONS = {'left': 0, 'middle': 1, 'right': 2}

PREFS = {
    'browser.shell.checkDefaultBrowser': False,
    'browser.startup.homepage_override.mstone': 'ignore',
    'datareporting.policy.dataSubmissionEnabled': False,
    'toolkit.telemetry.reportingpolicy.firstRun': False,
    'app.normandy.enabled': False,
    'browser.newtabpage.enabled': False,
    'network.captive-portal-service.enabled': False,
    # The clipboard without a user's gesture or the paste menu (as a test grants it in chromium).
    'dom.events.testing.asyncClipboard': True,
    'dom.events.asyncClipboard.readText': True,
}


def find_firefox():
    for name in ('firefox-esr', 'firefox'):
        path = shutil.which(name)
        if path:
            return path
    return None


def value(remote):
    """A BiDi remote value as Python."""
    kind = remote.get('type')
    if kind in ('undefined', 'null'):
        return None
    if kind in ('string', 'boolean'):
        return remote['value']
    if kind == 'number':
        v = remote['value']
        if isinstance(v, str):  # NaN, -0, Infinity
            return float(v.replace('-0', '0')) if v != 'NaN' else float('nan')
        return v
    if kind == 'array':
        return [value(v) for v in remote.get('value', [])]
    if kind == 'object':
        return {k if isinstance(k, str) else value(k): value(v) for k, v in remote.get('value', [])}
    return remote.get('value')


class Firefox(RemoteBrowser):
    def __init__(self, width=1400, height=1100):
        self.profile = tempfile.mkdtemp(prefix='ombrix-firefox-')
        with open(os.path.join(self.profile, 'user.js'), 'w') as f:
            for k, v in PREFS.items():
                f.write('user_pref(%s, %s);\n' % (json.dumps(k), json.dumps(v)))
        env = dict(os.environ, MOZ_HEADLESS='1')
        self.proc = subprocess.Popen(
            [find_firefox(), '--headless', '--no-remote', '--remote-debugging-port=0',
             '--profile', self.profile, 'about:blank'],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, env=env,
            preexec_fn=end_with_parent)
        port = None
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            line = self.proc.stderr.readline()
            if not line:
                break
            m = re.search(r'WebDriver BiDi listening on ws://127\.0\.0\.1:(\d+)', line)
            if m:
                port = int(m.group(1))
                break
        if port is None:
            self.close()
            raise RuntimeError('firefox did not open its WebDriver BiDi port')
        self._drain = subprocess.Popen(['cat'], stdin=self.proc.stderr, stdout=subprocess.DEVNULL)
        self.loop = asyncio.new_event_loop()
        asyncio.set_event_loop(self.loop)
        self.ws = self.loop.run_until_complete(
            websockets.connect('ws://127.0.0.1:%d/session' % port, max_size=64 << 20))
        self.next_id = 0
        self.events = []
        self.call('session.new', capabilities={'alwaysMatch': {'unhandledPromptBehavior':
                                                               {'default': 'ignore'}}})
        tree = self.call('browsingContext.getTree')
        self.context = tree['contexts'][0]['context']
        self.resize(width, height)

    def failed(self, msg):
        return msg.get('type') == 'error' or 'error' in msg and msg.get('type') != 'success'


    def evaluate(self, expression):
        r = self.call('script.evaluate', expression=expression, awaitPromise=True,
                      target={'context': self.context}, resultOwnership='none')
        if r.get('type') == 'exception':
            raise RuntimeError('page: %s' % r.get('exceptionDetails', {}).get('text'))
        return value(r['result'])

    def resize(self, width, height, ratio=1, mobile=False):
        self.call('browsingContext.setViewport', context=self.context,
                  viewport={'width': width, 'height': height}, devicePixelRatio=ratio)

    def navigate(self, url):
        self.call('browsingContext.navigate', context=self.context, url=url, wait='none')

    def wait_for(self, expression, timeout=20, poll=0.01):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                v = self.evaluate(expression)
            except RuntimeError:
                v = None  # the page is being replaced
            if v:
                return v
            time.sleep(poll)
        return None

    # ---- the clipboard --------------------------------------------------------
    def clipboard_write(self, text):
        self.evaluate('navigator.clipboard.writeText(%s)' % json.dumps(text))

    def clipboard_read(self):
        return self.evaluate('navigator.clipboard.readText()')

    # ---- input ----------------------------------------------------------------
    def _actions(self, *sources):
        self.call('input.performActions', context=self.context, actions=list(sources))

    def key(self, key, code, vk, modifiers=0, text='', location=0):
        k = KEYS.get(key, key)
        mods = [m for bit, m in MODIFIER_KEYS if modifiers & bit]
        seq = [{'type': 'keyDown', 'value': m} for m in mods]
        seq += [{'type': 'keyDown', 'value': k}, {'type': 'keyUp', 'value': k}]
        seq += [{'type': 'keyUp', 'value': m} for m in reversed(mods)]
        self._actions({'type': 'key', 'id': 'keyboard', 'actions': seq})

    def mouse(self, kind, x, y, button='none', buttons=0, clicks=0):
        seq = [{'type': 'pointerMove', 'x': int(round(x)), 'y': int(round(y)),
                'origin': 'viewport'}]
        if kind == 'mousePressed':
            seq.append({'type': 'pointerDown', 'button': BUTTONS[button]})
        elif kind == 'mouseReleased':
            seq.append({'type': 'pointerUp', 'button': BUTTONS[button]})
        self._actions({'type': 'pointer', 'id': 'mouse', 'parameters': {'pointerType': 'mouse'},
                       'actions': seq})

    def wheel(self, x, y, dy):
        self._actions({'type': 'wheel', 'id': 'wheel', 'actions': [
            {'type': 'scroll', 'x': int(round(x)), 'y': int(round(y)), 'deltaX': 0,
             'deltaY': int(dy), 'origin': 'viewport'}]})
