#!/usr/bin/env python3
"""The shared test server (tests/http_test_server.py) for web pages.

The shared server labels every file application/octet-stream, which a browser
saves as a download instead of showing. This one labels files by their
extension (text/html for .html) and answers a POST to a file like a GET, so a
form can post to a page. Rules, the request log and the "PORT <n>" line are
those of the shared server.
"""
import argparse
import mimetypes
import os
import sys
import urllib.parse
from http.server import ThreadingHTTPServer

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import http_test_server  # noqa: E402


class PageHandler(http_test_server.Handler):
    def send_header(self, keyword, value):
        if keyword.lower() == "content-type" and value == "application/octet-stream":
            path = urllib.parse.urlsplit(self.path).path
            value = mimetypes.guess_type(path)[0] or value
        super().send_header(keyword, value)

    def do_POST(self):
        if self.path.startswith("/__"):
            super().do_POST()
            return
        length = int(self.headers.get("Content-Length", "0") or 0)
        if length:
            self.rfile.read(length)
        self.do_GET()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", args.port), PageHandler)
    server.daemon_threads = True
    server.root = os.path.abspath(args.root)
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
