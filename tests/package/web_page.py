#!/usr/bin/python3
"""Loads an application's web page (built against the installed package) in
headless chromium and drives it with the application's script: at every
`snap` the canvas must equal the picture the headless run took, and the
program must end on the page with 0.

    web_page.py SITE SCRIPT SNAPS
"""
import os
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'web'))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'web'))

import browser  # noqa: E402
import png  # noqa: E402
import serve  # noqa: E402
import web_e2e  # noqa: E402


def main():
    site, script, snaps = sys.argv[1:4]
    lines = [l.strip() for l in open(script, encoding='utf-8')
             if l.strip() and not l.startswith('#')]
    server = serve.make_server(site)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    failures = []
    try:
        with browser.Browser() as b:
            page = web_e2e.Page(b, 'http://127.0.0.1:%d/index.html?OMBRIX_CLOCK=virtual' %
                                server.server_address[1])
            for line in lines:
                if line.startswith('snap '):
                    name = line[5:].strip()
                    _, _, want = png.read_palette_png(os.path.join(snaps, name))
                    if page.pixels() != want:
                        failures.append('snap %s differs from the headless picture' % name)
                else:
                    page.command(line)
            ended = b.wait_for('ombrix.ended && [ombrix.code]', timeout=15)
            if not ended or ended[0] != 0:
                failures.append('the page did not end with 0: %s' % page.status())
    finally:
        server.shutdown()
    for f in failures:
        print('FAILED ' + f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
