#!/usr/bin/python3
"""Figures of the example in a web page (headless chromium on this machine,
then headless firefox where firefox-esr is installed):

- what the page loads, in bytes as served (no compression), all requests of
  one cold load: the page, its script, the program's files and workers;
- navigation to the first frame drawn on the canvas (median of cold loads);
- key to changed canvas: from the key event to the canvas drawn with the
  reaction (Down/Up in an open pull-down), median and 90th percentile;
- the browser's processor time while doc1 idles on its start screen, in
  per cent of one core (all of chromium's processes, and the page's own).

    measure_web.py SITE_DIR        (make measure-web)

Not a test: the numbers go to standard output, to be compared with the goals
(1.5 MB, 300 ms, one frame at 60 Hz = 16.7 ms, 1 % of a core).
"""
import os
import statistics
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'tests', 'web'))
sys.path.insert(0, os.path.join(HERE, '..', 'web'))

import browser  # noqa: E402
import firefox  # noqa: E402
import serve  # noqa: E402

LOADS = 5
KEYS = 60
IDLE_S = 20


class Counting(serve.Handler):
    sent = 0
    files = {}

    def end_headers(self):
        self.send_header('Cache-Control', 'no-store')  # every load a cold one
        super().end_headers()

    def copyfile(self, source, outputfile):
        data = source.read()
        Counting.sent += len(data)
        Counting.files[self.path] = Counting.files.get(self.path, 0) + len(data)
        outputfile.write(data)


def cpu_ticks(pids):
    total = 0
    for pid in pids:
        try:
            fields = open('/proc/%d/stat' % pid).read().rsplit(')', 1)[1].split()
            total += int(fields[11]) + int(fields[12])  # utime, stime
        except OSError:
            pass
    return total


def browser_pids(root):
    """root and all its descendants, with the page's processes (chromium's
    renderers, firefox's content processes) marked."""
    children = {}
    for d in os.listdir('/proc'):
        if d.isdigit():
            try:
                ppid = int(open('/proc/%s/stat' % d).read().rsplit(')', 1)[1].split()[1])
                children.setdefault(ppid, []).append(int(d))
            except OSError:
                pass
    out, todo = [], [root]
    while todo:
        p = todo.pop()
        out.append(p)
        todo += children.get(p, [])
    renderers = []
    for p in out:
        try:
            cmdline = open('/proc/%d/cmdline' % p, 'rb').read()
            if b'--type=renderer' in cmdline or b'-isForBrowser' in cmdline:
                renderers.append(p)
        except OSError:
            pass
    return out, renderers


def main():
    site = sys.argv[1] if len(sys.argv) > 1 else 'build-web/site'
    import functools
    import http.server
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0),
                                             functools.partial(Counting, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = 'http://127.0.0.1:%d/index.html' % server.server_address[1]
    measure(browser.Browser, 'chromium', url)
    if firefox.find_firefox():
        measure(firefox.Firefox, 'firefox', url)
    server.shutdown()
    return 0


def measure(make, name, url):
    print('== %s' % name)
    with make() as b:
        if name == 'chromium':
            b.call('Network.enable')
            b.call('Network.setCacheDisabled', cacheDisabled=True)
        first = []
        for i in range(LOADS):
            Counting.sent, Counting.files = 0, {}
            b.navigate(url)
            b.wait_for('window.ombrix && ombrix.frames > 0', timeout=30)
            first.append(b.evaluate('ombrix.firstFrameMs'))
            time.sleep(1)  # the workers' requests
            size, files = Counting.sent, dict(Counting.files)
        print('page download: %d bytes (%.2f MB) in %d requests: %s' %
              (size, size / 1e6, len(files),
               ', '.join('%s %d' % (k.lstrip('/'), v) for k, v in sorted(files.items()))))
        print('navigation to first frame: median %.0f ms (%s)' %
              (statistics.median(first), ', '.join('%.0f' % t for t in first)))

        # Idle: the start screen, real clock, nothing happening.
        b.navigate(url)
        b.wait_for('window.ombrix && ombrix.frames > 0', timeout=30)
        time.sleep(2)
        pids, renderers = browser_pids(b.proc.pid)
        hz = os.sysconf('SC_CLK_TCK')
        t0, a0, r0 = time.monotonic(), cpu_ticks(pids), cpu_ticks(renderers)
        time.sleep(IDLE_S)
        dt = time.monotonic() - t0
        all_pct = 100.0 * (cpu_ticks(pids) - a0) / hz / dt
        page_pct = 100.0 * (cpu_ticks(renderers) - r0) / hz / dt
        print('idle processor time: page %.2f %% of a core, all of %s %.2f %% (%d s)' %
              (page_pct, name, all_pct, IDLE_S))

        # Key to changed canvas: Down and Up in the open pull-down.
        b.evaluate('document.getElementById("screen").focus()')
        b.key('d', 'KeyD', 68, 1)
        time.sleep(0.3)
        b.evaluate('ombrix.keyToFrameMs = []')
        for i in range(KEYS):
            if i % 2:
                b.key('ArrowUp', 'ArrowUp', 38)
            else:
                b.key('ArrowDown', 'ArrowDown', 40)
            time.sleep(0.1)
        lat = sorted(b.evaluate('ombrix.keyToFrameMs'))
        print('key to changed canvas: median %.1f ms, 90th percentile %.1f ms (%d keys)' %
              (statistics.median(lat), lat[int(len(lat) * 0.9) - 1], len(lat)))


if __name__ == '__main__':
    sys.exit(main())
