#!/usr/bin/python3
"""doc1 followed and driven over AT-SPI2 alone, as a screen reader does.

Run by run_atspi.sh inside a private session bus with the accessibility bus
and an X server: finds the application "doc1" on the accessibility bus,
reads its tree with pyatspi and acts through the tree's interfaces (the
action, the editable text) and keys sent through the registry. Exit code 0
when every check passed.
"""
import sys
import time

import pyatspi

failures = []


def check(ok, what):
    print('  %s %s' % ('ok  ' if ok else 'FAIL', what))
    if not ok:
        failures.append(what)


def nodes(o):
    yield o
    for i in range(o.childCount):
        c = o.getChildAtIndex(i)
        if c is not None:
            yield from nodes(c)


def find(app, role, name=None):
    for n in nodes(app):
        if n.getRoleName() == role and (name is None or n.name == name):
            return n
    return None


def has(n, state):
    return n is not None and n.getState().contains(state)


def text(n):
    t = n.queryText()
    return t.getText(0, -1)


def wait(what, test, timeout=20):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            r = test()
        except Exception:  # a node that went away while it was read
            r = None
        if r:
            return r
        time.sleep(0.05)
    raise AssertionError('not seen over AT-SPI: ' + what)


def focused(app):
    for n in nodes(app):
        if has(n, pyatspi.STATE_FOCUSED):
            return n
    return None


def activate(n):
    n.queryAction().doAction(0)


def key(sym):
    pyatspi.Registry.generateKeyboardEvent(sym, None, pyatspi.KEY_SYM)


def main():
    app = wait('the application doc1', lambda: next(
        (a for a in pyatspi.Registry.getDesktop(0) if a is not None and a.name == 'doc1'), None))
    datei = wait('the title Datei', lambda: find(app, 'menu', 'Datei'))
    check(not has(datei, pyatspi.STATE_EXPANDED), 'Datei closed at the start')
    check(datei.queryAction().getKeyBinding(0) == 'Alt+D', 'Datei has Alt+D')

    activate(datei)
    wait('the pull-down of Datei', lambda: find(app, 'menu item', 'Beispieldialog'))
    check(has(find(app, 'menu', 'Datei'), pyatspi.STATE_EXPANDED), 'Datei expanded')
    check(not has(find(app, 'menu item', 'Drucken'), pyatspi.STATE_ENABLED), 'Drucken disabled')
    wait('the focus on Beispieldialog', lambda: focused(app) and focused(app).name == 'Beispieldialog')
    activate(find(app, 'menu item', 'Beispieldialog'))

    edit = wait('the example dialog', lambda: find(app, 'entry', 'Dateiname:'))
    check(find(app, 'menu item', 'Beispieldialog') is None, 'the pull-down closed')
    check(has(find(app, 'dialog'), pyatspi.STATE_MODAL), 'a modal dialog')
    options = [n for n in nodes(app) if n.getRoleName() == 'list item']
    check(find(app, 'list box') is not None and len(options) >= 3, 'a list box with its entries')
    box = find(app, 'check box', 'auch HIDDEN')
    check(box is not None and not has(box, pyatspi.STATE_CHECKED), 'auch HIDDEN unchecked')
    check(find(app, 'push button', 'Ok') is not None, 'button Ok')

    edit.queryEditableText().setTextContents('BRIEF')
    wait('the value BRIEF, the focus on the edit line',
         lambda: text(find(app, 'entry', 'Dateiname:')) == 'BRIEF'
         and focused(app).getRoleName() == 'entry')
    check(True, 'the value set')
    key(ord('2'))
    wait('the key typed', lambda: text(find(app, 'entry', 'Dateiname:')) == 'BRIEF2')
    check(True, 'typed BRIEF2')

    third = [n for n in nodes(app) if n.getRoleName() == 'list item'][2]
    third_name = third.name
    activate(third)
    wait('the third entry selected', lambda: any(
        has(o, pyatspi.STATE_SELECTED) and o.name == third_name
        for o in nodes(app) if o.getRoleName() == 'list item'))
    desc = find(app, 'list box').description
    check(desc.startswith('3 von '), 'the list says "3 von n": %r' % desc)

    activate(find(app, 'check box', 'auch HIDDEN'))
    wait('auch HIDDEN checked', lambda: has(find(app, 'check box', 'auch HIDDEN'),
                                            pyatspi.STATE_CHECKED))
    check(True, 'auch HIDDEN checked')

    key(0xFFBE)  # F1: the dialog's help topic
    doc = wait('the help window', lambda: find(app, 'document text', 'Beispiel'))
    check('Beispieldialog zeigt die Dateien' in text(doc), 'the help text is read')
    ok = [n for n in nodes(app) if n.getRoleName() == 'push button' and n.name == 'OK']
    check(len(ok) == 1, 'the help window has its OK')
    activate(ok[0])
    wait('the help window closed', lambda: find(app, 'document text', 'Beispiel') is None)

    activate(find(app, 'push button', 'Ok'))
    alert = wait('the message box', lambda: find(app, 'alert'))
    check(alert.name == third_name, 'the alert says %r' % alert.name)
    activate(find(app, 'push button', 'OK'))
    wait('the dialogs closed', lambda: find(app, 'alert') is None
         and find(app, 'entry', 'Dateiname:') is None)

    activate(find(app, 'menu', 'Datei'))
    wait('the pull-down again', lambda: find(app, 'menu item', 'Ende'))
    activate(find(app, 'menu item', 'Ende'))
    button = wait('the closing dialog', lambda: find(app, 'dialog') and find(app, 'push button'))
    activate(button)
    print('%d failed' % len(failures) if failures else 'all passed')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
