#!/usr/bin/env python3
"""A small forwarding HTTP proxy for tests, on 127.0.0.1 only.

Takes "GET http://127.0.0.1:<port>/path HTTP/1.x" requests, fetches them from that address
(127.0.0.1 only; anything else gets a 403) and passes the answer back, status, headers and body.
  GET /__log (asked directly, not through the proxy)  JSON list of the URLs forwarded so far
Prints "PORT <n>" on its first line once it listens; with --parent-fd, ends when that pipe's other
end closes.
"""
import argparse
import http.client
import json
import os
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LOCK = threading.Lock()
LOG = []
HOP_BY_HOP = {"connection", "keep-alive", "proxy-connection", "transfer-encoding", "te",
              "trailer", "upgrade", "proxy-authorization", "proxy-authenticate"}


class Proxy(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, fmt, *args):
        pass

    def do_GET(self):
        if self.path == "/__log":
            with LOCK:
                body = json.dumps(LOG).encode()
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        target = urllib.parse.urlsplit(self.path)
        if target.scheme != "http" or target.hostname != "127.0.0.1":
            self.send_error(403)
            return
        with LOCK:
            LOG.append(self.path)
        headers = {k: v for k, v in self.headers.items() if k.lower() not in HOP_BY_HOP}
        connection = http.client.HTTPConnection("127.0.0.1", target.port or 80, timeout=60)
        path = target.path + ("?" + target.query if target.query else "")
        try:
            connection.request("GET", path or "/", headers=headers)
            answer = connection.getresponse()
        except OSError:
            self.send_error(502)
            return
        self.send_response(answer.status, answer.reason)
        for name, value in answer.getheaders():
            if name.lower() not in HOP_BY_HOP:
                self.send_header(name, value)
        self.end_headers()
        try:
            while True:
                data = answer.read(65536)
                if not data:
                    break
                self.wfile.write(data)
        except OSError:
            pass
        connection.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--parent-fd", type=int)
    args = parser.parse_args()
    if args.parent_fd is not None:
        def watch(fd):
            while os.read(fd, 1):
                pass
            os._exit(0)
        threading.Thread(target=watch, args=(args.parent_fd,), daemon=True).start()
    server = ThreadingHTTPServer(("127.0.0.1", 0), Proxy)
    server.daemon_threads = True
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
