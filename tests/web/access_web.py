#!/usr/bin/python3
"""doc1 followed and driven from the page's accessibility tree alone.

Headless chromium over its DevTools protocol: every check reads the tree that
a screen reader gets (Accessibility.getFullAXTree), every action is one that
a screen reader takes on a node of it (its element's click, focus, a new
value), plus keys typed where the page's focus is.

    access_web.py --site DIR

Exit code 0 when every check passed.
"""
import argparse
import os
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, '..', '..', 'web'))

import browser  # noqa: E402
import serve  # noqa: E402


class Tree:
    """One reading of the page's accessibility tree."""

    def __init__(self, nodes):
        self.nodes = [n for n in nodes if not n.get('ignored')]

    @staticmethod
    def role(n):
        return n.get('role', {}).get('value', '')

    @staticmethod
    def name(n):
        return n.get('name', {}).get('value', '')

    @staticmethod
    def prop(n, key):
        for p in n.get('properties', []):
            if p['name'] == key:
                return p['value'].get('value')
        return None

    @staticmethod
    def value(n):
        return n.get('value', {}).get('value', '')

    def find(self, role, name=None):
        for n in self.nodes:
            if self.role(n) == role and (name is None or self.name(n) == name):
                return n
        return None

    def all(self, role):
        return [n for n in self.nodes if self.role(n) == role]

    def focused(self):
        # The page's root says focused too while the page has the focus.
        found = None
        for n in self.nodes:
            if self.prop(n, 'focused') and self.role(n) != 'RootWebArea':
                found = n
        return found


class Reader:
    """What a screen reader does with the page."""

    def __init__(self, b):
        self.b = b
        b.call('DOM.enable')
        b.call('Accessibility.enable')

    def tree(self):
        return Tree(self.b.call('Accessibility.getFullAXTree')['nodes'])

    def wait(self, what, test, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            t = self.tree()
            r = test(t)
            if r:
                return t
            time.sleep(0.05)
        raise AssertionError('not seen in the accessibility tree: ' + what)

    def on(self, node, js):
        obj = self.b.call('DOM.resolveNode', backendNodeId=node['backendDOMNodeId'])['object']
        self.b.call('Runtime.callFunctionOn', objectId=obj['objectId'],
                    functionDeclaration='function () { %s }' % js)

    def activate(self, node):
        self.on(node, 'this.click();')

    def focus(self, node):
        self.on(node, 'this.focus();')

    def set_value(self, node, text):
        self.on(node, 'this.value = %r; this.dispatchEvent(new Event("input"));' % text)

    def type(self, text):
        for ch in text:
            code = 'Key' + ch.upper() if ch.isalpha() else 'Digit' + ch
            self.b.key(ch, code, ord(ch.upper()), text=ch)

    def key(self, key, code, vk):
        self.b.key(key, code, vk)


def check(failures, ok, what):
    print('  %s %s' % ('ok  ' if ok else 'FAIL', what))
    if not ok:
        failures.append(what)


def flow(r):
    failures = []
    T = Tree
    t = r.wait('the menu bar', lambda t: t.find('menubar') and t.find('menuitem', 'Datei'))
    datei = t.find('menuitem', 'Datei')
    check(failures, T.prop(datei, 'expanded') is False, 'Datei closed at the start')
    check(failures, T.prop(datei, 'keyshortcuts') == 'Alt+D', 'Datei has Alt+D')

    # The menu: Datei opened from the tree.
    r.activate(datei)
    t = r.wait('the pull-down of Datei', lambda t: t.find('menu', 'Datei'))
    check(failures, T.prop(t.find('menuitem', 'Datei'), 'expanded') is True, 'Datei expanded')
    drucken = t.find('menuitem', 'Drucken')
    check(failures, drucken is not None and T.prop(drucken, 'disabled') is True,
          'Drucken disabled')
    f = t.focused()
    check(failures, f is not None and T.name(f) == 'Beispieldialog',
          'the focus on the highlighted entry Beispieldialog')
    r.activate(t.find('menuitem', 'Beispieldialog'))

    # The example dialog.
    t = r.wait('the example dialog', lambda t: t.find('textbox', 'Dateiname:'))
    check(failures, t.find('menu', 'Datei') is None, 'the pull-down closed')
    dialog = t.find('dialog')
    check(failures, dialog is not None and T.prop(dialog, 'modal') is True, 'a modal dialog')
    listbox = t.find('listbox')
    options = t.all('option')
    check(failures, listbox is not None and len(options) >= 3, 'a list box with its entries')
    box = t.find('checkbox', 'auch HIDDEN')
    check(failures, box is not None and T.prop(box, 'checked') == 'false',
          'check box auch HIDDEN unchecked')
    ok = t.find('button', 'Ok')
    check(failures, ok is not None, 'button Ok')

    # Typing: a value set by the screen reader, then keys where the focus is.
    r.set_value(t.find('textbox', 'Dateiname:'), 'BRIEF')
    t = r.wait('the typed value, the focus on the edit line',
               lambda t: T.value(t.find('textbox', 'Dateiname:')) == 'BRIEF'
               and t.focused() is not None and T.role(t.focused()) == 'textbox')
    r.type('2')
    t = r.wait('the key typed', lambda t: T.value(t.find('textbox', 'Dateiname:')) == 'BRIEF2')
    check(failures, True, 'typed BRIEF2')

    # The list: the third entry chosen.
    third = t.all('option')[2]
    third_name = T.name(third)
    r.activate(third)
    t = r.wait('the third entry selected',
               lambda t: any(T.prop(o, 'selected') and T.name(o) == third_name
                             for o in t.all('option')))
    lb = t.find('listbox')
    desc = lb.get('description', {}).get('value', '') if lb else ''
    check(failures, desc.startswith('3 von '), 'the list says "3 von n": %r' % desc)

    # The check box switched.
    r.activate(t.find('checkbox', 'auch HIDDEN'))
    t = r.wait('auch HIDDEN checked',
               lambda t: T.prop(t.find('checkbox', 'auch HIDDEN'), 'checked') == 'true')
    check(failures, True, 'auch HIDDEN checked')

    # Help: F1 in the dialog shows its topic.
    r.key('F1', 'F1', 112)
    t = r.wait('the help window', lambda t: t.find('document', 'Beispiel'))
    text = ' '.join(T.name(n) for n in t.nodes if T.role(n) in ('StaticText', 'text'))
    check(failures, 'Beispieldialog zeigt die Dateien' in text, 'the help text is read')
    help_ok = [n for n in t.all('button') if T.name(n) == 'OK']
    check(failures, len(help_ok) == 1, 'the help window has its OK')
    r.activate(help_ok[0])
    t = r.wait('the help window closed', lambda t: t.find('document', 'Beispiel') is None)

    # Ok: the message box with the name, an alert.
    r.activate(t.find('button', 'Ok'))
    t = r.wait('the message box', lambda t: t.find('alertdialog'))
    alert = t.find('alertdialog')
    # Choosing an entry put its name into the edit line (doc1's own rule).
    check(failures, T.name(alert) == third_name, 'the alert says %r' % T.name(alert))
    r.activate(t.find('button', 'OK'))
    t = r.wait('the dialogs closed', lambda t: not t.find('alertdialog')
               and not t.find('textbox', 'Dateiname:'))

    # The end: Datei, Ende.
    r.activate(t.find('menuitem', 'Datei'))
    t = r.wait('the pull-down again', lambda t: t.find('menuitem', 'Ende'))
    r.activate(t.find('menuitem', 'Ende'))
    # The closing dialog of the application, with its one button.
    t = r.wait('the closing dialog', lambda t: t.find('dialog') and t.find('button'))
    r.activate(t.find('button'))
    ended = r.b.wait_for('ombrix.ended && [ombrix.code]', timeout=20)
    check(failures, ended == [0], 'the program ended with 0')
    t = r.tree()
    check(failures, t.find('menubar') is None, 'the mirror is empty at the end')
    return failures


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--site', required=True)
    args = ap.parse_args()
    server = serve.make_server(args.site)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        with browser.Browser() as b:
            b.navigate('http://127.0.0.1:%d/index.html' % server.server_address[1])
            if not b.wait_for('window.ombrix && ombrix.frames > 0', timeout=30):
                print('the page drew no frame')
                return 1
            failures = flow(Reader(b))
    finally:
        server.shutdown()
    print('%d failed' % len(failures) if failures else 'all passed')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
