#!/usr/bin/env python3
"""Serves a web build's folder on 127.0.0.1 with the headers the page needs.

The program runs in a worker with shared memory, which a browser allows only
to a cross-origin isolated page: every answer carries
Cross-Origin-Opener-Policy and Cross-Origin-Embedder-Policy, and .wasm goes
out as application/wasm.

    serve.py FOLDER [PORT]     (port 0 or none: a free one)

Prints the address to open, then serves until interrupted.
"""
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.js': 'text/javascript'}

    def end_headers(self):
        self.send_header('Cross-Origin-Opener-Policy', 'same-origin')
        self.send_header('Cross-Origin-Embedder-Policy', 'require-corp')
        self.send_header('Cache-Control', 'no-cache')  # asked again, answered 304 if unchanged
        super().end_headers()

    def log_message(self, *args):
        pass


def make_server(folder, port=0):
    handler = functools.partial(Handler, directory=folder)
    return http.server.ThreadingHTTPServer(('127.0.0.1', port), handler)


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    server = make_server(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 0)
    print('Serving %s: open http://127.0.0.1:%d/ (Ctrl+C ends)' %
          (sys.argv[1], server.server_address[1]), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == '__main__':
    sys.exit(main())
